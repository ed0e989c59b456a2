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
// In a set without voucher groups a link's blank word matches whichever
// blanks it is stored with (the vouchers keep four, the entry dialogs one or
// none).  A voucher moved into another period is renumbered, and its row
// keeps the old link: an entry without a row is first offered the row whose
// voucher is gone (no voucher entry of its link at all) that has the entry's
// account, currency, word and entry number (AskMoved, asked whatever the
// overwrite option says); 是 takes the row over for the entry's link, date
// and amounts, 否 adds the entry as a new row.  A closed or reconciled row
// so offered cannot be taken over: 是 then leaves the entry out.
// A new row takes the entry's own-currency amount (FFcyAmt) on the side of
// its base amount and the next order number of its date; an existing row is
// overwritten (account, currency, summary, amounts, and the date with the
// next order number of that date when the voucher's date moved) after a
// question, or silently with TR_OverWriteTrRecOnImp, unless it is closed
// (FBeenClosed, or dated on or before the last cashier close) or would move
// onto a closed day: such a row is never touched.  Nor is a reconciled bank
// row (its match stands on its amount; the bank journal window refuses to
// change it): one the entry would change is counted (ReconciledRow) and the
// run says how many it left.  A closed day takes no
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
#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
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
        ClosedRow,      // an existing closed row, or a reconciled one the entry leaves as it is: left alone
        ReconciledRow,  // an existing reconciled bank row the entry would change: left alone, counted
        AskMoved,       // no row, but the row of a voucher gone: VoucherImportPlan::movedQuestion()
        TakeMoved,      // AskMoved answered 是: the row `movedRow` taken over (written as such when asked too)
    };
    Action action = Action::Add;
    QDate date;
    int period = 0, number = 0, entry = 0;
    QString group;  // shared among the plan's entries
    std::int64_t movedRow = 0;  // AskMoved, TakeMoved: the row offered (rowid)
    // "第p期<word>字n号第e条分录已经存在对应日记账记录，是否覆盖，请确认？"
    QString question() const;
};

// A journal row whose voucher is gone, as the plan offered it.
struct MovedJournalRow {
    int period = 0, number = 0, entry = 0;
    QString group;
    QDate date;
    bool locked = false;  // closed or reconciled: it cannot be taken over
    bool reconciled = false;
};

inline constexpr char kReconciledRowsText[] = "条分录对应的银行日记账记录已经勾对，没有覆盖。";

struct VoucherImportPlan {
    std::vector<VoucherImportEntry> entries;  // in date and voucher order, within the period window
    int selected = 0;                          // entries the query gave (0: "没有符合条件的数据供引入！")
    QDate closedDate;                          // the last cashier close (invalid when none)
    QHash<std::int64_t, MovedJournalRow> movedRows;  // the rows AskMoved entries are offered, by rowid
    // "第P期<W>字N号第E条分录的日记账记录（<date>）已找不到对应的凭证，第p期<w>字n号第e条分录是否就是该凭证
    // 移来的？选“是”用本分录覆盖该记录，选“否”作为新记录引入。" (a closed or reconciled row: "该记录已轧账
    // （已勾对），不能覆盖：选“是”不引入本分录，选“否”作为新记录引入。")
    QString movedQuestion(const VoucherImportEntry& e) const;
    // The answer to movedQuestion: the entry as the write takes it (TakeMoved
    // or Add), or nothing when 是 leaves it out.
    std::optional<VoucherImportEntry> movedAnswer(const VoucherImportEntry& e, bool yes) const;
};
Result<VoucherImportPlan> PlanVoucherImport(Db& db, JournalKind kind, const QString& currency, const QDate& start,
                                            const basedata::BoundSql& filter);

// "n条分录的日期小于或等于系统轧账日期( <date> )，没有引入。"
QString ClosedDateNotice(int entries, const QDate& closed);

// "n条分录对应的银行日记账记录已经勾对，没有覆盖。"
QString ReconciledRowsNotice(int entries);

// Writes the accepted entries (Add as new rows, Overwrite and AskOverwrite
// as overwrites, TakeMoved and AskMoved as the take-over of their row, each
// row checked again: still open, unreconciled and without voucher) in one
// transaction; the number written.
// `step(done, total)` before each entry: false cancels the run, which rolls
// back and gives -1.
using ImportStep = std::function<bool(int done, int total)>;
Result<int> WriteVoucherImport(Db& db, JournalKind kind, const std::vector<VoucherImportEntry>& accepted,
                               const ImportStep& step = {});

// "引入了n条日记账资料（只引入扎账期数后的一期或二期期间数据）。"
QString VoucherImportDoneText(int written);

}  // namespace qb::cashier
