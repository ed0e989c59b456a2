#pragma once
// The cashier's opening balances (现金余额初始录入, 银行存款初始录入), free
// of widgets.
//
// Each cash account (cash mode) or bank account (bank mode) has, per
// currency of its set, an opening balance of its journal in TRBankJnlBal
// and, in bank mode, of its bank statement in TRBankChkBal: the rows of the
// opening period (period 1 once the ledger's year-end has moved the cashier
// balances, GL_TRClosedCheck; else the period of the cashier start date).
//
// Opening the dialog makes the opening period's rows of the mode's accounts
// (InitOpeningBalanceRows), whether or not the user then stores anything:
// the journals, the close and the fund reports take their opening balances
// from them, and the cashier counts as enabled once they exist.  Reading a
// row writes nothing; a row still missing, or made by this opening of the
// dialog, shows the ledger's opening balance of the account (GLBal, class 0,
// item "*") as its offer.  Saving writes the row (made when missing) in one
// transaction, and only while no cashier close has been made since the
// start.

#include "platform/money.h"
#include "platform/result.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::cashier {

inline constexpr char kUnequalAdjustedText[] = "调整后余额不相等，是否继续？";

// 1 after the ledger's year-end moved the cashier balances (or when the
// option cannot be read), else the period of the cashier start date.
Result<int> OpeningPeriod(Db& db);

struct OpeningRow {
    QString account;
    QString currency;
    // The zero rows the dialog's opening made just now (nothing stored for
    // them yet): they offer the ledger's opening balance.
    bool journalMade = false;
    bool statementMade = false;
};

// The dialog's first step, taken before it waits for the user, in one
// transaction: the rows of TRBankJnlBal and TRBankChkBal (every period) whose
// account is no detail account are deleted; each detail account of the mode
// (cash: under FCashAc; bank: FIsBankAc) gets a zero row of the period for
// each currency of its set in TRBankJnlBal, and in TRBankChkBal when it is a
// bank account; its rows of the period in the other currencies of GLCy go
// from both tables.  Stored balances stay as they are.  Gives the rows it
// made (the account and currency of each, with its made flags).
Result<std::vector<OpeningRow>> InitOpeningBalanceRows(Db& db, bool bank, int period);
// The detail accounts of the mode with each currency of their set, by code
// and currency; a row also in `made` takes its made flags.
Result<std::vector<OpeningRow>> OpeningBalanceRows(Db& db, bool bank, const std::vector<OpeningRow>& made = {});

// What the dialog shows for a row.
struct OpeningFigures {
    Money journalOpening;    // stored FBegBal, or the ledger's offer
    Money statementOpening;  // bank mode
    Money bankCredits;       // 加：银收企未收 (opening statement lines, bank's credit side)
    Money bankDebits;        // 减：银付企未付
    Money bookDebits;        // 加：企收银未收 (opening journal debits)
    Money bookCredits;       // 减：企付银未付
    bool journalLocked = false;    // the journal has rows from the start date on in the currency
    bool statementLocked = false;  // the same for the statement lines
    Money journalAdjusted() const { return journalOpening + bankCredits - bankDebits; }
    Money statementAdjusted() const { return statementOpening + bookDebits - bookCredits; }
};
Result<OpeningFigures> ReadOpeningFigures(Db& db, bool bank, const OpeningRow& row, int period);

// The sum of one side up to a date: type 0 the bank journal's debits ("D")
// or credits ("C"), type 1 the statement lines of that direction.  A failed
// read gives 0, as the dialog shows it.
Money GetJnlChkDeCr(Db& db, int type, const QString& account, const QString& currency, const QDate& byDate,
                    const QString& dc);

// Why the balances may not be stored now: after a cashier close.  `box`:
// shown in an information box titled "信息提示" rather than as a plain
// message.  Nothing when storing is allowed.
struct SaveRefusal {
    QString message;
    bool box = false;
};
Result<std::optional<SaveRefusal>> OpeningSaveRefusal(Db& db, int period);

// Stores the row's journal opening (when it differs from the stored one:
// FBegBal, FEndBal, and the year-to-date debit for a positive or the negated
// credit for a negative opening, the other side 0) and, in bank mode, the
// statement opening (always rewritten: FBegBal, both year-to-date figures
// and FEndBal), in one transaction.
Result<void> SaveOpeningBalance(Db& db, bool bank, const OpeningRow& row, int period, Money journal,
                                Money statement);

}  // namespace qb::cashier
