/*
 * Prepares, reads and stores the opening balances of the cashier's accounts for one period. A
 * dialog opening first takes its period from OpeningPeriod, then has InitOpeningBalanceRows create
 * the zero rows, and passes the rows that gives to OpeningBalanceRows, whose made flags decide in
 * ReadOpeningFigures between the stored figure and the ledger's offer. The calls share no state
 * but the database and those flags. OpeningSaveRefusal has to be asked before SaveOpeningBalance,
 * which doesn't check the close itself.
 */
#include "cashier/opening_balances.h"

#include "books/shell/book_settings.h"
#include "cashier/cashier_lookups.h"
#include "cashier/day_close.h"
#include "cashier/journal_helpers.h"
#include "db/calendar.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"

#include <QSet>

namespace qb::cashier {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Keeps three outcomes apart: a failed read, no row (an empty optional) and a stored figure. A
// zero row counts as stored, so this alone can't tell a zero the user saved from one the dialog
// has just made; the callers need the made flags for that. The table name is put into the text
// because SQL can't bind one.
Result<std::optional<Money>> storedOpening(Db& db, const char* table, const OpeningRow& row, int period) {
    auto q = db.prepare(QStringLiteral("SELECT FBegBal FROM %1 WHERE FPeriod = ? AND FAcctID = ? AND FCyID = ? AND "
                                       "FBase = 0")
                            .arg(QLatin1String(table)));
    if (!q)
        return q.error();
    q->bindAll({period, row.account, row.currency});
    auto found = q->next();
    if (!found)
        return found.error();
    if (!*found)
        return std::optional<Money>();
    return std::optional<Money>(q->getMoney(0));
}

// The ledger's opening balance of the account, offered for a row not stored.
Result<Money> ledgerOpening(Db& db, const OpeningRow& row, int period) {
    auto v = db.scalar(QStringLiteral("SELECT FBegBal FROM GLBal WHERE FPeriod = ? AND FAcctID = ? AND FClsID = 0 AND "
                                      "FObjID = '*' AND FCyID = ? AND FBase = 0"),
                       {period, row.account, row.currency});
    if (!v)
        return v.error();
    return v->toMoney();
}

// Tests by currency and not by account: one row of any account on or after the start date is
// enough. LIMIT 1 stops at the first hit, and a result without a row comes back as a missing
// value, which means false.
Result<bool> hasRowsFrom(Db& db, const char* table, const QDate& start, const QString& currency) {
    auto v = db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE FDate >= ? AND FCyID = ? LIMIT 1").arg(QLatin1String(table)),
                       {start, currency});
    if (!v)
        return v.error();
    return !v->isMissing();
}

}  // namespace

Result<int> OpeningPeriod(Db& db) {
    // A missing option counts the same as a set one, so both give period 1 without looking at the
    // start date.
    const Value moved = books::OptionValue(db, "GL_TRClosedCheck", true);
    if (moved.isMissing() || moved.toBool())
        return 1;
    auto start = CashierStartDate(db);
    if (!start || !start->isValid()) {
        // Falling back to period 1 is a normal answer here, so the error of a failed date read is
        // cleared and not left for a later caller to find.
        ClearCurrentError();
        return 1;
    }
    return db::ReadPeriodOfDate(db, *start);
}

// Finds the rows it made by comparing the keys of both tables before and after the work, so the
// helpers needn't report what they inserted. Everything between the two snapshots runs in one
// transaction, and the result is built only once the commit has succeeded.
Result<std::vector<OpeningRow>> InitOpeningBalanceRows(Db& db, bool bank, int period) {
    auto codes = bank ? BankAccountCodes(db) : CashAccountCodes(db);
    if (!codes)
        return codes.error();
    const QString journals = QStringLiteral("TRBankJnlBal"), statements = QStringLiteral("TRBankChkBal");
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // Runs before the first snapshot, so rows of non-detail accounts are in neither set.
    for (const QString& table : {journals, statements})
        if (auto r = DeleteNonDetailBalanceRows(db, table); !r)
            return r.error();
    // The rows there were before, to tell the ones made now.
    auto stored = [&](const QString& table) -> Result<QSet<QString>> {
        // Account and currency are joined by a line feed, which keyOf splits again. Both are in
        // upper case so that spelling differences don't make a row look new; the rows returned
        // therefore carry upper-case codes.
        auto keys = TextColumn(db,
                               QStringLiteral("SELECT UPPER(FAcctID) || char(10) || UPPER(FCyID) FROM %1 WHERE "
                                              "FPeriod = ? AND IFNULL(FBase, 0) = 0")
                                   .arg(table),
                               {period});
        if (!keys)
            return keys.error();
        return QSet<QString>(keys->begin(), keys->end());
    };
    auto journalsBefore = stored(journals);
    if (!journalsBefore)
        return journalsBefore.error();
    auto statementsBefore = stored(statements);
    if (!statementsBefore)
        return statementsBefore.error();
    for (const QString& code : *codes) {
        if (auto r = EnsureBalanceRows(db, journals, period, code); !r)
            return r.error();
        // In bank mode each code is a bank account already, so the flag is looked up only in cash
        // mode, where a cash account may be flagged as a bank account too and then needs statement
        // rows as well.
        if (bank || IsFlaggedBankAccount(db, code)) {
            if (auto r = EnsureBalanceRows(db, statements, period, code); !r)
                return r.error();
            continue;
        }
        // A cash account that is no bank account gets no new statement rows; only its rows in
        // currencies outside its set are removed.
        auto set = AccountCurrencies(db, code);
        if (!set)
            return set.error();
        if (auto r = DropOtherCurrencyBalanceRows(db, statements, period, code, *set); !r)
            return r.error();
    }
    auto journalsAfter = stored(journals);
    if (!journalsAfter)
        return journalsAfter.error();
    auto statementsAfter = stored(statements);
    if (!statementsAfter)
        return statementsAfter.error();
    if (auto r = tx.commit(); !r)
        return r.error();
    std::vector<OpeningRow> made;
    auto keyOf = [](const QString& key, OpeningRow& row) {
        const int cut = key.indexOf(QLatin1Char('\n'));
        row.account = key.left(cut);
        row.currency = key.mid(cut + 1);
    };
    // A key new in both tables becomes one row with both flags set. The sets have no fixed order,
    // so neither has the result.
    for (const QString& key : *journalsAfter - *journalsBefore) {
        OpeningRow row;
        keyOf(key, row);
        row.journalMade = true;
        row.statementMade = statementsAfter->contains(key) && !statementsBefore->contains(key);
        made.push_back(row);
    }
    for (const QString& key : *statementsAfter - *statementsBefore) {
        // Takes only the keys new in the statements alone, such as a bank account whose journal
        // row was there before; the others were added above and would appear twice.
        if (!(*journalsAfter - *journalsBefore).contains(key)) {
            OpeningRow row;
            keyOf(key, row);
            row.statementMade = true;
            made.push_back(row);
        }
    }
    return made;
}

Result<std::vector<OpeningRow>> OpeningBalanceRows(Db& db, bool bank, const std::vector<OpeningRow>& made) {
    auto codes = bank ? BankAccountCodes(db) : CashAccountCodes(db);
    if (!codes)
        return codes.error();
    std::vector<OpeningRow> rows;
    for (const QString& code : *codes) {
        auto set = AccountCurrencies(db, code);
        if (!set)
            return set.error();
        QStringList sorted = *set;
        sorted.sort(Qt::CaseInsensitive);
        for (const QString& cy : sorted) {
            OpeningRow row{code, cy};
            // Case is ignored because the made rows carry upper-case codes, while the row itself
            // keeps the account's and currency's own spelling. Without a match both flags stay
            // false.
            for (const OpeningRow& m : made)
                if (m.account.compare(code, Qt::CaseInsensitive) == 0 && m.currency.compare(cy, Qt::CaseInsensitive) == 0) {
                    row.journalMade = m.journalMade;
                    row.statementMade = m.statementMade;
                }
            rows.push_back(row);
        }
    }
    return rows;
}

// For type 0 the side picks the column, and anything but "D" reads the credits; for type 1 it is
// matched against FDC. The date itself is included, so a caller wanting only the items before the
// start passes the day before it.
Money GetJnlChkDeCr(Db& db, int type, const QString& account, const QString& currency, const QDate& byDate,
                    const QString& dc) {
    // The sum as stored (ten-thousandths): a SUM has no column type that
    // would read it as money.
    Result<Money> v = type == 0
                          ? SumOfMoney(db,
                                       QStringLiteral("SELECT SUM(%1) FROM TRBankJnl WHERE FAcctID = ? AND FCyID = ? AND "
                                                      "FDate <= ? AND %1 <> 0")
                                           .arg(dc == QLatin1String("D") ? QStringLiteral("FDebit")
                                                                         : QStringLiteral("FCredit")),
                                       {account, currency, byDate})
                          : SumOfMoney(db,
                                       QStringLiteral("SELECT SUM(FAmount) FROM TRBankChkNote WHERE FAcctID = ? AND "
                                                      "FCyID = ? AND FDate <= ? AND FDC = ?"),
                                       {account, currency, byDate, dc});
    if (!v) {
        ClearCurrentError();
        return Money();
    }
    return *v;
}

Result<OpeningFigures> ReadOpeningFigures(Db& db, bool bank, const OpeningRow& row, int period) {
    OpeningFigures f;
    auto start = CashierStartDate(db);
    if (!start)
        return start.error();
    auto journal = storedOpening(db, "TRBankJnlBal", row, period);
    if (!journal)
        return journal.error();
    // A row made by this opening holds only a placeholder zero, so the ledger's figure is offered
    // instead. A zero stored earlier has no made flag and is shown as 0.
    if (*journal && !row.journalMade) {
        f.journalOpening = **journal;
    } else {
        auto offer = ledgerOpening(db, row, period);
        if (!offer)
            return offer.error();
        f.journalOpening = *offer;
    }
    auto locked = hasRowsFrom(db, bank ? "TRBankJnl" : "TRCashJnl", *start, row.currency);
    if (!locked)
        return locked.error();
    f.journalLocked = *locked;
    // In cash mode the statement figures and the four sums stay at their defaults.
    if (!bank)
        return f;
    auto statement = storedOpening(db, "TRBankChkBal", row, period);
    if (!statement)
        return statement.error();
    if (*statement && !row.statementMade) {
        f.statementOpening = **statement;
    } else {
        auto offer = ledgerOpening(db, row, period);
        if (!offer)
            return offer.error();
        f.statementOpening = *offer;
    }
    auto chkLocked = hasRowsFrom(db, "TRBankChkNote", *start, row.currency);
    if (!chkLocked)
        return chkLocked.error();
    f.statementLocked = *chkLocked;
    // With a start on 1 March the sums run through the last day of February. For example, a
    // journal opening of 1000 with bank credits of 200 and bank debits of 50 adjusts to 1150, and
    // a statement opening of 1100 with book debits of 80 and book credits of 30 also gives 1150,
    // so the two sides agree.
    const QDate before = start->addDays(-1);
    f.bankCredits = GetJnlChkDeCr(db, 1, row.account, row.currency, before, QStringLiteral("C"));
    f.bankDebits = GetJnlChkDeCr(db, 1, row.account, row.currency, before, QStringLiteral("D"));
    f.bookDebits = GetJnlChkDeCr(db, 0, row.account, row.currency, before, QStringLiteral("D"));
    f.bookCredits = GetJnlChkDeCr(db, 0, row.account, row.currency, before, QStringLiteral("C"));
    return f;
}

Result<std::optional<SaveRefusal>> OpeningSaveRefusal(Db& db, int period) {
    auto closed = CashierClosedDate(db);
    if (!closed)
        return closed.error();
    auto start = CashierStartDate(db);
    if (!start)
        return start.error();
    auto closedPeriod = PeriodOfDateOrNone(db, *closed);
    if (!closedPeriod)
        return closedPeriod.error();
    const int a = *closedPeriod;
    // A close in a later period than the one edited is refused first, with a plain message; a
    // close within the same period passes here and is caught by the date test below.
    if (period < a)
        return std::optional<SaveRefusal>(SaveRefusal{
            u("最后轧账日期所在期间与出纳系统的启用期间不一致!") + QStringLiteral("\r\r") +
                u("如果您要更改出纳的初始余额，必需调整出纳系统启用期间，或者将最后轧账期间调整到出纳系统启用期间。"),
            false});
    // Storing is allowed only while the last close is the day before the start: start 1 March and
    // close on the last of February pass, a close on 5 March doesn't. A missing date on either
    // side refuses too.
    if (!closed->isValid() || !start->isValid() || *start != closed->addDays(1))
        return std::optional<SaveRefusal>(SaveRefusal{
            u("提醒：出纳系统已经使用，如果您要更改出纳的初始余额，请在账套选项中调整出纳系统启用期间!"), true});
    return std::optional<SaveRefusal>();
}

// The row's made flags aren't changed here, so ReadOpeningFigures called with the same row still
// offers the ledger's figure until the caller clears them. In cash mode the statement amount is
// ignored.
Result<void> SaveOpeningBalance(Db& db, bool bank, const OpeningRow& row, int period, Money journal, Money statement) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    auto stored = storedOpening(db, "TRBankJnlBal", row, period);
    if (!stored)
        return stored.error();
    // A missing row is inserted even for a zero amount; an equal stored amount leaves the whole
    // row untouched.
    if (!*stored || **stored != journal) {
        // An opening of -250 gives FYtdDebit 0 and FYtdCredit 250, while FBegBal and FEndBal keep
        // -250.
        const Money ytdDebit = journal.isNegative() ? Money() : journal;
        const Money ytdCredit = journal.isNegative() ? -journal : Money();
        // FDebit and FCredit are set to 0 only on insert; an update leaves them as they are. The
        // conflict clause needs a unique key over exactly these four columns.
        auto r = db.exec(QStringLiteral("INSERT INTO TRBankJnlBal (FPeriod, FAcctID, FCyID, FBase, FBegBal, FDebit, "
                                        "FCredit, FYtdDebit, FYtdCredit, FEndBal) VALUES (?1, ?2, ?3, 0, ?4, 0, 0, ?5, ?6, ?4) "
                                        "ON CONFLICT (FPeriod, FAcctID, FCyID, FBase) DO UPDATE SET FBegBal = ?4, "
                                        "FYtdDebit = ?5, FYtdCredit = ?6, FEndBal = ?4"),
                         {period, row.account, row.currency, journal, ytdDebit, ytdCredit});
        if (!r)
            return r.error();
    }
    if (bank) {
        auto r = db.exec(QStringLiteral("INSERT INTO TRBankChkBal (FPeriod, FAcctID, FCyID, FBase, FBegBal, FDebit, "
                                        "FCredit, FYtdDebit, FYtdCredit, FEndBal) VALUES (?1, ?2, ?3, 0, ?4, 0, 0, ?4, ?4, ?4) "
                                        "ON CONFLICT (FPeriod, FAcctID, FCyID, FBase) DO UPDATE SET FBegBal = ?4, "
                                        "FYtdDebit = ?4, FYtdCredit = ?4, FEndBal = ?4"),
                         {period, row.account, row.currency, statement});
        if (!r)
            return r.error();
    }
    return tx.commit();
}

}  // namespace qb::cashier
