#pragma once
// The contract document's rules below its window (dlgEditContact): who may
// edit the header and the execution entries, how the entry rows are checked
// and collected into ContractLine records, the balance shown while entries
// are typed, the refusals of deleting an entry, the check, cashier
// signature and close written straight into Contract, the hand-over of an
// entry to the voucher window, and the print fields of a contract.
//
// Every value reaches SQL as a bound parameter; messages go through the UI
// service.

#include "contacts/contracts/contract_records.h"

#include <QDate>
#include <QString>
#include <utility>
#include <vector>

namespace qb::voucher {
struct ContactVoucherLinkRecord;
}

namespace qb::contacts {

// Columns of the entry grid.
namespace EntryCol {
enum : int {
    Deposit = 1,  // 押金, a tick
    Date,         // 日期, YYYY-MM-DD
    Exp,          // 摘要
    VchText,      // 凭证信息, always locked
    Acct,         // 对方科目
    Received,     // 收款金额
    Paid,         // 付款金额
    Period,       // 期间
    Num,          // 凭证号
    Group,        // 凭证字
    Company,      // 公司代码 (not kept)
    Init,         // 初始化记录
    Year,         // 凭证年, always locked
};
}
inline constexpr int kEntryColumns = 13;
QStringList EntryColumnCaptions();

// One row of the entry grid as the window reads it.
struct EntryRowValues {
    bool deposit = false;
    QDate date;  // null: none
    QString exp, acct;
    Money received, paid;
    int period = 0;
    std::int32_t num = 0;
    QString group, company;
    bool init = false;
    int year = 0;

    bool hasAmount() const { return !received.isZero() || !paid.isZero(); }
    // Date, summary, counter account or an amount.
    bool holdsData() const { return date.isValid() || !exp.trimmed().isEmpty() || !acct.trimmed().isEmpty() || hasAmount(); }
};

// year + "年" + period + "期 " + group + "-" + number; "" without a number.
QString EntryVoucherText(int year, int period, const QString& group, std::int32_t num);

// Who may edit what.  `mode` is ContractToOpen()'s; `checked` and `closed`
// the contract's state as the window shows it.
bool CanEditContractHeader(int mode, bool checked, bool closed);
// For the grid as a whole (modes 1 and 2 while the initialisation is open,
// mode 7 always, never for a closed contract).
bool CanEditContractEntries(int mode, bool closed, bool initClosed);
// A row's voucher is still open to change: no voucher number, the voucher
// gone, or neither checked nor posted.
bool EntryVoucherOpen(Db& db, int period, const QString& group, std::int32_t num);

// A counter account: found by its code or helper code, and the text itself
// a detail account the user may use.
bool IsValidCounterAccount(Db& db, const QString& text);

// Received and paid of the rows that are no deposits.
std::pair<Money, Money> SumExecuted(const std::vector<EntryRowValues>& rows);

// The balance shown while entries are typed: the total less the receipts,
// or the payments when nothing was received, or the total when neither
// was; unchanged with both.
enum class ShownBalance { Unchanged, Set, Exceeded };
ShownBalance ShownContractBalance(Money total, Money received, Money paid, Money& balance);
inline constexpr char kBalanceExceededText[] = "合同输入的兑现金额已经大于合同总额！";

// Reads the data rows into the entries (positions 0, 1, …; every entry an
// opening record while the initialisation is open) and sets the header's
// count and entries-changed flag.  False after a message: a row without
// counter account and amount; with `vouchersRequired` (FCTVch on and a
// voucher asked for) an entry that is neither an opening record nor has a
// voucher.
bool CollectEntries(const std::vector<EntryRowValues>& rows, bool initClosed, bool vouchersRequired,
                    int currentYear, ContractHeader& header, std::vector<ContractLine>& entries);

// Why an entry may not be deleted ("" when it may): the contract checked,
// a voucher recorded (whether or not it still exists), an opening record
// once the initialisation is over.
QString EntryDeleteRefusal(Db& db, bool checked, const EntryRowValues& row, bool initClosed);

// The stamps written straight into Contract, each in a transaction that
// reads the stored row again.
enum class StampOutcome { Done, Gone, NotChecked, AlreadyClosed, Failed };
QString ContractGoneText(const QString& number);
// FChecker (or FCasher with `cashier`) := value.
StampOutcome StampContract(Db& db, const QString& number, bool cashier, const QString& value);
// Whether the contract may be closed: Gone, NotChecked, AlreadyClosed or Done.
StampOutcome ContractCloseState(Db& db, const QString& number);
// Closes it on `day` after testing the stored row again.
StampOutcome CloseContractRow(Db& db, const QString& number, const QDate& day);

// The voucher hand-over of an entry: state 1, the counter account first
// (with its item class), the execution account of the type second,
// received, paid, summary and date.
void FillEntryVoucherLink(Db& db, const EntryRowValues& row, const QString& executionAccount,
                          voucher::ContactVoucherLinkRecord& link);
// The execution account of a type ("" when the type is unknown).
QString ContractTypeAccount(Db& db, int typeId);
// "凭证没有找到，请查看第" + period + "期" + group + "-" + number + "号是否已经被删除？"
QString EntryVoucherMissingText(int period, const QString& group, std::int32_t num);
bool VoucherExists(Db& db, int period, const QString& group, std::int32_t num);

// The text a pre-printed layout field prints for the contract: header
// fields the same on every row, entry fields of entry `entry` (0-based; out
// of range leaves them as they came), any other name its own name.
void ContractPrintField(Db& db, const QString& name, int entry, const ContractHeader& header,
                        const std::vector<ContractLine>& entries, QString& value);

}  // namespace qb::contacts
