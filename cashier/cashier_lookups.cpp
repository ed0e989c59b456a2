/*
 * Answers which accounts are cash or bank accounts, lists them, and tests cheque numbers against a
 * bank account's ranges. Cash accounts are recognised by comparing the first-level part of a code
 * with the FCashAc preference, bank accounts by a flag on the account row. The yes-or-no account
 * tests and the single-code lookups turn a failed read into false or an empty text and clear the
 * current error, while the two list functions pass the error to the caller. The range test works
 * on text alone and needs no database.
 */
#include "cashier/cashier_lookups.h"

#include "cashier/cashier_prefs.h"
#include "cashier/journal_helpers.h"
#include "common/app_session.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"

namespace qb::cashier {

namespace {

int firstLevelLength() {
    return common::CurrentSession.codeLengths[0];
}

bool hasRow(Db& db, const QString& sql, const Params& params) {
    // A failed query and a query without a row both give false.
    auto v = db.scalar(sql, params);
    return v && !v->isMissing();
}

// The codes of the query that are detail accounts, in the query's order.
Result<QStringList> detailCodes(Db& db, const QString& sql, const Params& params) {
    // The next code in code order begins with a parent's code.
    return TextColumn(db,
                      QStringLiteral("SELECT a.FAcctID FROM (%1) AS a WHERE IFNULL((SELECT substr(b.FAcctID, 1, "
                                     "length(a.FAcctID)) = a.FAcctID COLLATE NOCASE FROM GLAcct AS b WHERE "
                                     "b.FAcctID > a.FAcctID ORDER BY b.FAcctID LIMIT 1), 0) = 0 ORDER BY a.FAcctID")
                          .arg(sql),
                      params);
}

long long leadingNumber(const QString& text) {
    const QString t = text.trimmed();
    int i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        ++i;
    // Stops after 18 digits, so the value fits a long long; a longer number is cut to its first
    // 18. "12A" gives 12 and "A12" gives 0.
    int digits = i;
    while (digits < t.size() && t[digits].isDigit() && digits - i < 18)
        ++digits;
    if (digits == i)
        return 0;
    return t.left(digits).toLongLong();
}

bool pieceHolds(long long number, const QString& piece) {
    // The first dash decides the form: "-50" is up to 50, "200-" is from 200, "100-199" lies
    // between. A dash in front therefore marks an open lower end and not a negative number.
    const int dash = piece.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return leadingNumber(piece) == number;
    if (dash == 0)
        return number <= leadingNumber(piece.mid(1));
    if (dash == piece.size() - 1)
        return number >= leadingNumber(piece.left(dash));
    return number >= leadingNumber(piece.left(dash)) && number <= leadingNumber(piece.mid(dash + 1));
}

}  // namespace

bool AccountExists(Db& db, const QString& code) {
    const bool found = hasRow(db, QStringLiteral("SELECT 1 FROM GLAcct WHERE FAcctID = ?"), {code});
    ClearCurrentError();
    return found;
}

bool IsCashAccount(Db& db, const QString& code) {
    auto cash = PrefValue(db, "FCashAc");
    if (!cash) {
        ClearCurrentError();
        return false;
    }
    const QString head = cash->toText().trimmed();
    // With a first level of 4 and FCashAc "1001", code "100102" is cut to "1001" and matches. The
    // empty test matters, since an empty code would equal an empty preference.
    return !head.isEmpty() && code.left(firstLevelLength()).compare(head, Qt::CaseInsensitive) == 0;
}

bool IsFlaggedBankAccount(Db& db, const QString& code) {
    const bool found =
        hasRow(db, QStringLiteral("SELECT 1 FROM GLAcct WHERE FAcctID = ? AND IFNULL(FIsBankAc, 0) <> 0"), {code});
    ClearCurrentError();
    return found;
}

QString FirstCashAccount(Db& db) {
    auto cash = PrefValue(db, "FCashAc");
    const QString head = cash ? cash->toText().trimmed() : QString();
    // An unset preference and a failed read both land here and give an empty text.
    if (head.isEmpty()) {
        ClearCurrentError();
        return {};
    }
    auto v = db.scalar(QStringLiteral("SELECT FAcctID FROM GLAcct WHERE substr(FAcctID, 1, ?) = ? COLLATE NOCASE "
                                      "ORDER BY FAcctID LIMIT 1"),
                       {firstLevelLength(), head});
    ClearCurrentError();
    return v ? v->toText() : QString();
}

QString LastBankAccountId(Db& db) {
    auto v = db.scalar(
        QStringLiteral("SELECT FAcctID FROM GLAcct WHERE IFNULL(FIsBankAc, 0) <> 0 ORDER BY FAcctID DESC LIMIT 1"));
    ClearCurrentError();
    return v ? v->toText() : QString();
}

Result<QStringList> CashAccountCodes(Db& db) {
    auto cash = PrefValue(db, "FCashAc");
    if (!cash)
        return cash.error();
    const QString head = cash->toText().trimmed();
    // No preference is a valid state: the result is an empty list, not an error.
    if (head.isEmpty())
        return QStringList();
    return detailCodes(db,
                       QStringLiteral("SELECT DISTINCT FAcctID FROM GLAcct WHERE substr(FAcctID, 1, ?) = ? "
                                      "COLLATE NOCASE"),
                       {firstLevelLength(), head});
}

Result<QStringList> BankAccountCodes(Db& db) {
    return detailCodes(db, QStringLiteral("SELECT DISTINCT FAcctID FROM GLAcct WHERE IFNULL(FIsBankAc, 0) <> 0"), {});
}

bool IsChequeNoInRanges(const QString& chequeNo, const QString& ranges) {
    if (ranges.trimmed().isEmpty())
        return false;
    // A cheque number without leading digits counts as 0, so it can still fall into a piece such
    // as "-50". With ranges "100-199,300", number 150 is found in the first piece and 250 in
    // neither.
    const long long number = leadingNumber(chequeNo);
    for (const QString& piece : ranges.split(QLatin1Char(','))) {
        if (piece.trimmed().isEmpty())
            continue;
        if (pieceHolds(number, piece.trimmed()))
            return true;
    }
    return false;
}

std::vector<SortKey> BankSortKeys() {
    // The numbers become the item data in FillBankSortItemCombo, so they identify a key
    // independently of its position in the list.
    return {{"日期", 0}, {"结算方式", 1}, {"结算号", 2}, {"金额", 3}, {"结算日期", 4}};
}

}  // namespace qb::cashier
