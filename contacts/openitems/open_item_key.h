#pragma once
// The vocabulary every open-item reader shares.
//
// An item key is (account, user-defined class and item, customer,
// department, employee, currency).  GLTrans stores "*" for a missing code;
// GLVch stores Null (or blanks), which every reader turns into "*", and a
// Null class into 0, before comparing.  Codes, business numbers and
// currencies compare without regard to case.
//
// Amounts of a business are in the item's own currency: a voucher line in
// the set's base currency counts with FDebit and FCredit; a line in another
// currency counts its foreign amount FFcyAmt on the side whose base amount
// is not 0.  GLTrans amounts are in the item's currency already.

#include <QDate>
#include <QHash>
#include <QString>
#include <cstdint>

namespace qb {
class Db;
}

namespace qb::contacts {

struct ItemKey {
    QString acct;
    std::int32_t cls = 0;
    QString obj = QStringLiteral("*");
    QString cust = QStringLiteral("*");
    QString dept = QStringLiteral("*");
    QString empl = QStringLiteral("*");
    QString cy;
};

// Codes compared as the open-item code compares them: without case.
bool SameCode(const QString& a, const QString& b);
bool SameItemKey(const ItemKey& a, const ItemKey& b);
// "*" for an empty or blank code, else the code as it is.
QString StarCode(const QString& code);
// "" for "*", else the code: what the grids show.
QString ShownCode(const QString& code);

// SQL pieces of our own (column names from our code, never user text): the
// column read as "*" when Null or blank, and a class read as 0 when Null.
QString StarSql(const QString& column);
QString ZeroSql(const QString& column);
// A voucher line's debit, credit in the item's currency; `base` is the
// name of a bound parameter holding the base currency (":base").
QString ItemDebitSql(const QString& alias);
QString ItemCreditSql(const QString& alias);

// Opening rows (GLTrans) of one business: the first, by date and serial,
// carries the business's balance in FBal, alone when its debit equals its
// credit (an opening entered as a balance); each later row counts its
// debit less its credit, while its FBal is the balance run on to it (the
// year-end, the opening sums and the imports write it so).  A later row
// with neither debit nor credit, such as a carried exchange difference,
// adds nothing.  The debit and credit an opening row of alias `alias` is
// read with, FBal on its side for the first row of equal sides.
QString OpeningDebitSql(const QString& alias);
QString OpeningCreditSql(const QString& alias);
// The balance an opening row brings when it begins a run: FBal for the
// business's first row, else its debit less its credit.
QString OpeningBalanceSql(const QString& alias);

// The base currency of the set (GLPref.FBaseCy, trimmed).
QString BaseCurrencyOf(Db& db);

// PeriodOfDate with the calendar read once: the builders ask it for every
// line, mostly for the same few dates.
class PeriodIndex {
public:
    explicit PeriodIndex(Db& db);
    int periodOf(const QDate& date);

private:
    Db& m_db;
    int m_year = 0, m_mode = 0, m_beginMonth = 0, m_beginDay = 0, m_days = 0, m_periods = 0;
    QHash<qint64, int> m_cache;
};

// Item keys in the order of their columns, codes without case.
struct ItemKeyLess {
    bool operator()(const ItemKey& a, const ItemKey& b) const;
};

// The text key of an item key (codes folded to lower case), for hashing.
QString FoldedKey(const ItemKey& key);

}  // namespace qb::contacts
