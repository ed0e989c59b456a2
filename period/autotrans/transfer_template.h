#pragma once
// Automatic transfer templates (自动转账凭证): a voucher the period-end run
// builds again in every period its period list names.  The stored form is
// GLRecur (one row per template) and GLRecurEntry (its entries, numbered
// from 0); TransferTemplate is what the editor loads, edits and saves.

#include "platform/result.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace qb {
class Db;
}

namespace qb::period {

// Transfer types (FTransType) and their texts.
namespace TransferType {
constexpr int In = 0;             // 转入
constexpr int OutBalance = 1;     // 按比例转出余额
constexpr int OutOccurrence = 2;  // 按比例转出发生额
constexpr int OutFormula = 3;     // 按公式转出
constexpr int InFormula = 4;      // 按公式转入
}  // namespace TransferType
// The text of a type, "" for none.
QString TransferTypeText(int type);
// The type of a text, -1 when none.
int TransferTypeOfText(const QString& text);
inline bool IsTransferIn(int type) {
    return type == TransferType::In || type == TransferType::InFormula;
}

struct TransferTemplateEntry {
    int edited = 0;       // -1 while the row is being edited and not stored back
    int checkCode = 0;    // 0 passes; else a code of the template checks
    QString checkDetail;  // the text of a formula that failed
    QString exp;
    QString account;
    QString item;
    QString dc;           // "D" / "C"
    int type = -1;        // -1 not chosen
    int isNew = 0;        // -1: the figures include the period's unposted vouchers
    double ratio = 0;     // percent
    QString currency;
    QString amountForFormula;
    QString amountFormula;
    QString qtyFormula;
};

// A new row: everything empty or zero, the explanation three blanks.
TransferTemplateEntry BlankTransferEntry();

struct TransferTemplate {
    std::int32_t recurId = 0;  // 0: not stored yet
    QString name;
    int no = 0;                // place in the list
    QString group;             // voucher word, "    " without voucher words
    QString periods;           // period list text
    std::vector<TransferTemplateEntry> entries;

    // Entries of types 0 and 4.
    int transInCount() const;
};

// The tables of the module's template contribution (the schema repair adds
// them to older sets).
void RegisterAutoTransferTables();

// Period flags are indexed 1 .. N (index 0 unused): ParsePeriodList clears
// 1 .. N and marks the periods of a list text ("1,3-5"); FormatPeriodList
// writes the canonical text of the marked ones ("1-3,5,7,8").
void ParsePeriodList(std::vector<bool>& flags, const QString& text);
QString FormatPeriodList(const std::vector<bool>& flags);
// Whether the list marks the period (a blank list marks none).
bool IsTemplateDueInPeriod(const QString& text, int period, int periodsPerYear);
// "1-" followed by N.
QString DefaultPeriodList(int periodsPerYear);

// Reads the template; false when it does not exist.  Entries are read from
// FEntryID 0 up to the first missing number.
Result<bool> LoadTransferTemplate(Db& db, std::int32_t recurId, TransferTemplate& t);

// The list window's rows, in FNo order.
struct TemplateListRow {
    std::int32_t id = 0;
    QString periods;
    QString name;
};
Result<std::vector<TemplateListRow>> ReadTemplateList(Db& db);

// The id of the template of that name (names compare without letter case),
// 0 when none.
Result<std::int32_t> FindTemplateByName(Db& db, const QString& name);
// Deletes the template and its entries in one transaction (nothing when it
// is gone already).
Result<void> DeleteTransferTemplate(Db& db, std::int32_t recurId);
// Writes FNo 0, 1, 2 ... in the order of the ids, in one transaction.
Result<void> StoreTemplateOrder(Db& db, const std::vector<std::int32_t>& ids);

// Writes the template in one transaction: its GLRecur row (a stored one
// keeps its place; a new one, or one another user deleted meanwhile, goes
// last) and all entry rows.  A single transfer-in entry is stored with ratio
// 0, a blank currency as the base currency; an entry with an item stores its
// account's class.  Sets recurId.  A missing account fails the write.
Result<void> WriteTransferTemplate(Db& db, TransferTemplate& t, const QString& baseCurrency);

}  // namespace qb::period
