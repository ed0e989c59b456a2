#pragma once
// Whole vouchers on the clipboard: the journal copies a stored voucher as
// text in the clipboard format "Voucher" and pastes such a text back as a
// new voucher, in this account set or in another one open in another running
// copy of the program.
//
// The text is GBK; every field is followed by a TAB and the whole is ended
// by a NUL: entry count, group, number, attachments, then 17 fields per
// entry (summary, account, item class, item, customer, department,
// employee, currency, rate, foreign amount, business number, debit, credit,
// quantity, price, settlement code and number), blanks written as empty
// text, class 0, item "*" and numbers 0.  Period, date, serial number and
// the people are not carried: the paste gives the voucher its own.
//
// The clipboard is outside input: DecodeClipVoucher refuses anything that
// is not exactly 4 + 17n fields with whole numbers and amounts where they
// belong, and the paste checks the voucher as a save does before it writes.

#include "platform/money.h"
#include "platform/result.h"
#include "voucher/store/voucher_record.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::voucher {

inline constexpr char kVoucherClipboardFormat[] = "Voucher";
// The MIME type under which the "Voucher" format is put on the clipboard.
QString VoucherClipboardFormat();

inline constexpr char kBadClipboardText[] = "裁剪板中的凭证含有错误，不能粘贴。";
inline constexpr char kCopyAssetText[] = "不能复制或剪切有关固定资产和累计折旧的记账凭证。";
inline constexpr char kCopyPurchaseText[] = "不能复制或剪切有关购货的记账凭证。";
inline constexpr char kCopySalesText[] = "不能复制或剪切有关销售的记账凭证。";
inline constexpr char kCopyInventoryText[] = "不能复制或剪切有关存货的记账凭证。";
inline constexpr char kCopyMachineText[] = "不能复制或剪切机制凭证。";

struct ClipVoucher {
    QString group;
    int number = 0;
    int attachments = 0;
    // Entries as the paste writes them: FClsID Null for class 0, FObjID
    // empty for "*", FQty and FPrice Null for 0.
    std::vector<VoucherEntry> entries;
};

// The stored voucher as it would be copied.  `refusal` is set (and no
// voucher given) for a voucher that may not be copied, in this order:
// fixed-asset, purchase, sales and inventory records linked to it, then an
// entry 0 made by a module.  Neither: a voucher that is not stored.
struct ClipCopy {
    std::optional<ClipVoucher> voucher;
    QString refusal;
};
ClipCopy ReadVoucherForClipboard(Db& db, int period, const QString& group, int number);

// The clipboard bytes (GBK text ended by NUL).
QByteArray EncodeClipVoucher(const ClipVoucher& voucher);
// The voucher of clipboard bytes; nullopt for anything malformed.
std::optional<ClipVoucher> DecodeClipVoucher(const QByteArray& bytes);

struct PasteRequest {
    QDate date;
    QString group;  // "    " in a set without voucher groups
    // The text of an entry check code (the entry window's), for refusals.
    std::function<QString(int code, const VoucherEntry& entry)> entryText;
};
struct PastedVoucher {
    int period = 0;
    QString group;
    int number = 0;
    std::int32_t serial = 0;
};
// Writes the voucher as a new one of the date and group: number = the
// counter of that period and group + 1 (1, and a new counter row, without
// one), entries 0 to n-1, unchecked, unposted, the current user as
// preparer, a new serial number (reserved first, so a failed paste leaves a
// gap).  Checked first as a save checks: every entry (account, detail
// account, right, items, amounts, currency), the balance, the group rules
// and, when they apply, the counter-account restrictions; then the key lock
// is taken.  The error's text is the message to show (empty when the
// refusal was shown already, as the key lock's is); nothing is written
// unless everything is.
Result<PastedVoucher> PasteClipVoucher(Db& db, const ClipVoucher& voucher, const PasteRequest& request);

}  // namespace qb::voucher
