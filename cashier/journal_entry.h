#pragma once
// Saving one row of the cash or bank journal, as the entry dialogs
// (dlgEditCashJnl, dlgEditBankJnl) do it.  The dialog reads its boxes into a
// JournalEntry, asks its two questions about a blank handler and
// description, and calls:
//
//   1. CheckJournalEntry: the open cashier periods, the cashier start date,
//      exactly one of debit and credit, a voucher number of at least 1;
//   2. SaveJournalEntry: in one transaction the key check, the voucher-link
//      check, the closed-day rule, the row to modify, the write.
//
// A closed day (on or before FTRClosedDate) takes no row: a new row, or an
// open row moved onto it, is refused ("当前日期已经轧账。 "), Ctrl held or
// not.  A row added there after the close would stand outside the closed
// day's totals and the balance carried into the next period.  A closed row
// changed in place (the windows' Ctrl override) stays where it is.  Bank
// opening items (dated before the cashier start) lie on closed days by
// nature and are taken.

#include "cashier/journal_helpers.h"
#include "platform/money.h"

#include <QDate>
#include <QString>
#include <optional>

namespace qb {
class Db;
}

namespace qb::cashier {

inline constexpr char kKeyClashText[] = "该日该序号的记录与以前重复。请更改。";
inline constexpr char kKeyTakenMeanwhileText[] = "该日该序号的记录与以前重复。将更改为当日最大号。";
inline constexpr char kLinkClashText[] = "凭证字号、分录号与以前重复。请更改。";
inline constexpr char kDateClosedText[] = "当前日期已经轧账。 ";
inline constexpr char kRowGoneOnSaveText[] = "原记录未找到或已经被其他操作员删除。";
inline constexpr char kSaveFailedText[] = "保存出错。";
inline constexpr char kBothZeroText[] = "借方金额与贷方金额不能同时为零。";
inline constexpr char kBothGivenText[] = "借方金额与贷方金额不能同时存在。";
inline constexpr char kBeforeStartText[] = "日期不能在出纳系统启用日期之前。";
inline constexpr char kOpeningAfterStartText[] = "初始资料日期不能大于出纳系统启用日期。";
inline constexpr char kNumberBelowOneText[] = "凭证号不能小于1。";
inline constexpr char kBlankHandlerQuestion[] = "经手人为空，要保存当前日记账吗？";
inline constexpr char kBlankDescriptionQuestion[] = "日记账摘要为空，要保存当前日记账吗？";
inline constexpr char kRowGoneOnLoadText[] = "对应记录未找到。";
inline constexpr char kCheckLinkOption[] = "TR_CheckTRJnlVchGroupNum";

// "期间[n]没有扎账，只能输入本期或下期期间现金日记账" and the message of the
// year's last period, for the cash (true) or bank journal.
QString OpenPeriodsText(bool cash, int firstOpenPeriod);
QString LastPeriodOfYearText(bool cash, int firstOpenPeriod);

struct JournalEntry {
    JournalKind kind = JournalKind::Cash;  // Cash or Bank
    bool modify = false;
    bool openingItems = false;  // bank opening items (dated before the cashier start)

    QString account;
    QString currency;
    QDate date;
    int order = 0;
    // The voucher entry the row names.  firstGroup: the list's first entry
    // ("(无)" or "无") is selected; groupChosen false (bank): no entry at all.
    bool groupChosen = true;
    bool firstGroup = true;
    QString group;
    int number = 0;
    int entry = 0;
    Money debit;
    Money credit;
    QString handler;
    QString description;
    // Bank only.  settleNone: "(无)" is the settlement method.
    QDate settleDate;
    bool settleNone = true;
    QString settleCode;
    QString settleNo;

    // Modify: the stored key and voucher link the window handed in.
    QString oldAccount;
    QString oldCurrency;
    QDate oldDate;
    int oldOrder = 0;
    QString oldGroup;
    int oldNumber = 0;
    int oldEntry = 0;
};

// Which box a refusal puts the focus on.
enum class EntryField { None, Date, Order, Debit, Number, Handler, Description };

struct EntryOutcome {
    enum class Kind {
        Passed,     // CheckJournalEntry: go on
        Saved,
        Refused,    // message shown, focus on `focus`, nothing written
        RowGone,    // the row to modify is gone: message, the dialog closes
        Failed,     // message shown, nothing written
    };
    Kind kind = Kind::Passed;
    QString message;
    EntryField focus = EntryField::None;
    std::optional<QDate> resetDate;    // the date box goes back to this
    std::optional<int> proposedOrder;  // the order box gets this
};

// Checks that need neither a question nor a transaction (open periods,
// start date, amounts, voucher number), in that order.
EntryOutcome CheckJournalEntry(Db& db, const JournalEntry& e);

// What those checks read of the set, read once for a run that checks many
// rows (the journal file imports), and the checks against it for a row
// whose date lies in `datePeriod` (db::ReadPeriodOfDate).  The refusal
// carries no date to go back to.
struct JournalEntryRules {
    JournalKind kind = JournalKind::Cash;
    int lastClosed = 0;  // LastClosedCashierPeriod of the journal in the current year
    int periodsPerYear = 12;
    QDate cashierStart;
    bool checkLink = false;  // TR_CheckTRJnlVchGroupNum
};
Result<JournalEntryRules> ReadJournalEntryRules(Db& db, JournalKind kind);
// The date's period lies beyond the one or two periods after the last closed
// one (only the next when it is the year's last) that take rows.
bool OutsideOpenPeriods(const JournalEntryRules& rules, int datePeriod);
EntryOutcome CheckJournalEntryAgainst(const JournalEntryRules& rules, const JournalEntry& e, int datePeriod);

// Writes the row in one transaction (see the top of this file).
EntryOutcome SaveJournalEntry(Db& db, const JournalEntry& e);
// The form with the former closed-day confirmation, kept for callers not yet
// moved over: the flag changes nothing, a closed day takes no row.
inline EntryOutcome SaveJournalEntry(Db& db, const JournalEntry& e, bool /*closedConfirmed*/) {
    return SaveJournalEntry(db, e);
}

}  // namespace qb::cashier
