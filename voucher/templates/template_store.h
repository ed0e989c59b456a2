#pragma once
// Voucher templates (模式凭证) in their tables: GLVchTemplate (one header
// row, keyed by the automatic FID), GLVchTemplate1 (the entry lines by
// FGroupID and FIndex) and GLVchTemplateType (the types).
//
// A Null column means the template does not set that field.  Every writer
// here runs in one WriteTransaction; deleting a template or a type takes
// the lines along in the same transaction.  No function shows a dialog: the
// windows ask first and call these afterwards.

#include "platform/result.h"
#include "platform/value.h"
#include "voucher/store/voucher_record.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::voucher {

// The fields a voucher saved as a template may give it, in the order of the
// save dialog's list.
enum TemplateField {
    tfGroup, tfDate, tfAttachment, tfExp, tfAcct, tfObj, tfTrans, tfCy, tfRate, tfFcyAmt,
    tfQty, tfPrice, tfDebit, tfCredit, tfSettleCode, tfSettleNo, tfCust, tfDept, tfEmpl,
    kTemplateFieldCount
};
using TemplateFieldTicks = std::array<bool, kTemplateFieldCount>;
QString TemplateFieldCaption(int field);
// Date, foreign amount, quantity, debit, credit and settlement number start
// unticked.
TemplateFieldTicks DefaultTemplateFieldTicks();

// The name the save dialog proposes: the first summary trimmed and cut to
// 20 GBK bytes (never half a character), or group and number without a
// blank when that summary is blank.
QString ProposedTemplateName(const VoucherHeader& header, const std::vector<VoucherEntry>& entries);

// The template of that name (trimmed; names compare without case), 0 when none.
std::int64_t FindTemplateByName(Db& db, const QString& name);
bool TemplateExists(Db& db, std::int64_t id);

// Stores the voucher as a new template with the ticked fields; the id.
Result<std::int64_t> StoreVoucherAsTemplate(Db& db, const VoucherHeader& header,
                                            const std::vector<VoucherEntry>& entries, const QString& name,
                                            std::int64_t typeId, bool daily, const TemplateFieldTicks& ticks,
                                            const QString& creator);

// Fills a voucher from the template: the attachments always, the date and
// the group only when the template sets them (the period follows the
// date), the number proposed for the period and group; the lines become
// the entries.  False (voucher untouched) when the template is gone.
bool ReadTemplateIntoVoucher(Db& db, std::int64_t id, VoucherHeader& header, std::vector<VoucherEntry>& entries);

// True when the template was there and is gone with its lines.
Result<bool> DeleteTemplate(Db& db, std::int64_t id);

// Types.
struct TemplateType {
    std::int64_t id = 0;
    QString name;
};
std::vector<TemplateType> ListTemplateTypes(Db& db);  // by id
std::int64_t FindTemplateType(Db& db, const QString& name);  // 0 when none
Result<std::int64_t> AddTemplateType(Db& db, const QString& name);
Result<void> RenameTemplateType(Db& db, std::int64_t id, const QString& name);
// True when the type was there; its templates and their lines go with it.
Result<bool> DeleteTemplateType(Db& db, std::int64_t id);

// The list of templates, by id.
struct TemplateListRow {
    std::int64_t id = 0;
    QString name;
    QString group;
    QString creator;
    std::int64_t typeId = 0;
    QString typeName;  // empty for type 0 or a type that is gone
    bool typeFound = false;
    bool daily = false;
};
// The error when GLVchTemplate (or its types) cannot be read: an empty list
// would pass for a set without templates.
Result<std::vector<TemplateListRow>> ListTemplates(Db& db);
// Ids by FID: the first, the last, and the neighbours of `id` (nullopt when
// `id` is gone).
std::optional<std::int64_t> FirstTemplateId(Db& db, bool last);
std::optional<std::int64_t> NeighbourTemplateId(Db& db, std::int64_t id, bool next);

// The template as the editor shows it: the header and one row of the
// sixteen grid texts per line (currency as its name).
namespace TemplateCol {
constexpr int Exp = 0, Acct = 1, Obj = 2, Trans = 3, Cy = 4, Rate = 5, FcyAmt = 6, SettleCode = 7,
              SettleNo = 8, Qty = 9, Price = 10, Debit = 11, Credit = 12, Cust = 13, Dept = 14, Empl = 15;
constexpr int Count = 16;
}  // namespace TemplateCol
using TemplateRow = std::array<QString, TemplateCol::Count>;

struct TemplateDraft {
    QString name;
    QString group;
    QDate date;  // invalid: not set
    int attachment = 0;
    std::int64_t typeId = 0;
    bool daily = false;
    std::vector<TemplateRow> rows;
};
std::optional<TemplateDraft> LoadTemplateDraft(Db& db, std::int64_t id);

// The check of a draft before it is stored.  The hard stops come first and
// end the check; the soft problems are lines "分录" + row + text, the last
// one possibly "未选择模式凭证类别".  The check trims the account, item,
// currency and business-number texts and empties the customer, department
// and employee codes of rows whose account has no several classes, in the
// draft (the editor shows them).
struct TemplateCheckResult {
    enum Stop { None, BlankName, DuplicateName, BothSides } stop = None;
    int stopRow = -1;  // 0-based row of BothSides
    QStringList problems;
    bool passed() const { return stop == None && problems.isEmpty(); }
};
TemplateCheckResult CheckTemplateDraft(Db& db, std::int64_t id, bool isNew, TemplateDraft& draft);

// Stores the draft over the template `id` (its old lines replaced), or as a
// new template when `id` is 0 or gone; the id stored.
Result<std::int64_t> SaveTemplateDraft(Db& db, std::int64_t id, const TemplateDraft& draft, const QString& creator);

// Currency lookups of the editor: the id of a currency named `name`, or the
// name of the currency whose id is `id` (empty when none).
// What a template line needs of its account (GLAcct).  `found` is false
// when the account does not exist or cannot be read.
struct TemplateAccount {
    bool found = false;
    QString name;
    Value clsId;  // Null: no item class
    bool multi = false, customer = false, department = false, employee = false, trans = false, qty = false;
    std::int32_t classId() const { return clsId.isMissing() ? 0 : std::int32_t(clsId.toInt()); }
};
TemplateAccount ReadTemplateAccount(Db& db, const QString& code);

QString CurrencyIdOfName(Db& db, const QString& name);
QString CurrencyNameOfId(Db& db, const QString& id);

}  // namespace qb::voucher
