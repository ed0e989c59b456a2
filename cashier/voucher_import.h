#pragma once
// Taking voucher entries over into the cash or bank journal (从凭证引入现金
// 日记账 / 银行日记账), free of widgets.
//
// The entries: those of every cash account (under GLPref FCashAc) or every
// bank account (GLAcct FIsBankAc) in the window's currency, dated from the
// cashier start on, not deleted, not of a rate-adjustment voucher ("RA"),
// chosen by the voucher filter (posting, checking, up to six condition rows,
// the preparer limit of the user), and of the one or two periods after the
// last closed cashier period L: up to L + 2, or up to L + 1 and not after the
// current fiscal year when L + 1 is the year's last period.
//
// An entry has its journal row when a row carries its voucher link (period,
// voucher word, number and entry number), whatever the row's date: a voucher
// whose date changed after an import is the same entry, never a second row.
// A new row takes the entry's own-currency amount (FFcyAmt) on the side of
// its base amount and the next order number of its date; an existing row is
// overwritten (account, currency, summary, amounts, and the date with the
// next order number of that date when the voucher's date moved) after a
// question, or silently with TR_OverWriteTrRecOnImp, unless it is closed
// (FBeenClosed, or dated on or before the last cashier close) or would move
// onto a closed day: such a row is never touched.  A closed day takes no
// new row: an entry dated on or before the last close is passed over, and
// the run says how many were.
//
// The command asks first (PlanVoucherImport gives every question), then
// writes the accepted rows in one transaction, each checked again under it
// (WriteVoucherImport); only rows written count.

#include "basedata/query_wizard.h"
#include "cashier/journal_helpers.h"
#include "platform/money.h"
#include "platform/result.h"
#include "voucher/journal/journal_conditions.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::cashier {

inline constexpr char kImportNothingToTakeText[] = "没有符合条件的数据供引入！";

// The filter part of the selection: " (P K R) " and the preparer limit.
struct VoucherImportFilter {
    int post = 0;   // voucher::PostFilter
    int check = 2;  // voucher::CheckFilter
    voucher::ConditionRows conditions;
};
basedata::BoundSql JournalImportCondition(const VoucherImportFilter& filter,
                                          const std::vector<voucher::QueryField>& fields);

// One entry of the plan: its key, its amounts and what the run does with
// it.  The texts (account, currency, summary, settlement) are read again by
// the write, so a plan of 100,000 entries stays small.
struct VoucherImportEntry {
    enum class Action : std::uint8_t {
        Add,            // a new row dated after the last close
        ClosedDate,     // no row yet, dated on or before the last close: not taken
        Overwrite,      // an existing open row, TR_OverWriteTrRecOnImp on
        AskOverwrite,   // an existing open row: question()
        ClosedRow,      // an existing closed row: left alone
    };
    Action action = Action::Add;
    QDate date;
    int period = 0, number = 0, entry = 0;
    QString group;  // shared among the plan's entries
    // "第p期<word>字n号第e条分录已经存在对应日记账记录，是否覆盖，请确认？"
    QString question() const;
};

struct VoucherImportPlan {
    std::vector<VoucherImportEntry> entries;  // in date and voucher order, within the period window
    int selected = 0;                          // entries the query gave (0: "没有符合条件的数据供引入！")
    QDate closedDate;                          // the last cashier close (invalid when none)
};
Result<VoucherImportPlan> PlanVoucherImport(Db& db, JournalKind kind, const QString& currency, const QDate& start,
                                            const basedata::BoundSql& filter);

// "n条分录的日期小于或等于系统轧账日期( <date> )，没有引入。"
QString ClosedDateNotice(int entries, const QDate& closed);

// Writes the accepted entries (Add as new rows, Overwrite
// and AskOverwrite as overwrites) in one transaction; the number written.
// `step(done, total)` before each entry: false cancels the run, which rolls
// back and gives -1.
using ImportStep = std::function<bool(int done, int total)>;
Result<int> WriteVoucherImport(Db& db, JournalKind kind, const std::vector<VoucherImportEntry>& accepted,
                               const ImportStep& step = {});

// "引入了n条日记账资料（只引入扎账期数后的一期或二期期间数据）。"
QString VoucherImportDoneText(int written);

}  // namespace qb::cashier
