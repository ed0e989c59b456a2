/*
 * Gives the open-item readers one way to compare item keys, to express the amounts of voucher and
 * opening rows in SQL, and to find the period of a date. The SQL functions return text with a
 * column or table alias filled in; the voucher amounts also need the caller to bind :base, for
 * which BaseCurrencyOf reads the value. SameItemKey, ItemKeyLess and FoldedKey serve comparing,
 * sorting and hashing, so a new key field must reach all three.
 */
#include "contacts/openitems/open_item_key.h"

#include "db/calendar.h"
#include "platform/sql/db.h"

namespace qb::contacts {

bool SameCode(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool SameItemKey(const ItemKey& a, const ItemKey& b) {
    return a.cls == b.cls && SameCode(a.acct, b.acct) && SameCode(a.obj, b.obj) && SameCode(a.cust, b.cust) &&
           SameCode(a.dept, b.dept) && SameCode(a.empl, b.empl) && SameCode(a.cy, b.cy);
}

QString StarCode(const QString& code) {
    // Trimming serves the test alone; a code with blanks around it comes back with them.
    return code.trimmed().isEmpty() ? QStringLiteral("*") : code;
}

QString ShownCode(const QString& code) {
    return code == QLatin1String("*") ? QString() : code;
}

QString StarSql(const QString& column) {
    return QStringLiteral("(CASE WHEN %1 IS NULL OR TRIM(%1) = '' THEN '*' ELSE %1 END)").arg(column);
}

QString ZeroSql(const QString& column) {
    return QStringLiteral("COALESCE(%1, 0)").arg(column);
}

QString ItemDebitSql(const QString& a) {
    // A foreign line with FDebit 700 and FFcyAmt 100 counts 100 here and 0 as a credit, provided
    // its FCredit is 0.
    return QStringLiteral("(CASE WHEN %1.FCyID = :base COLLATE NOCASE THEN COALESCE(%1.FDebit, 0) "
                          "WHEN COALESCE(%1.FDebit, 0) <> 0 THEN COALESCE(%1.FFcyAmt, 0) ELSE 0 END)")
        .arg(a);
}

QString ItemCreditSql(const QString& a) {
    return QStringLiteral("(CASE WHEN %1.FCyID = :base COLLATE NOCASE THEN COALESCE(%1.FCredit, 0) "
                          "WHEN COALESCE(%1.FCredit, 0) <> 0 THEN COALESCE(%1.FFcyAmt, 0) ELSE 0 END)")
        .arg(a);
}

namespace {

// No earlier opening row of the same business (the key of GLTrans, so the
// primary key finds it): the row is its business's first.
QString firstOpeningRowSql(const QString& a) {
    // The alias passed in must not be p: the inner table has that name, and the row would then be
    // compared with itself.
    return QStringLiteral("NOT EXISTS (SELECT 1 FROM GLTrans p WHERE p.FAcctID = %1.FAcctID AND p.FClsID = %1.FClsID "
                          "AND p.FObjID = %1.FObjID AND p.FCustID = %1.FCustID AND p.FDeptID = %1.FDeptID AND "
                          "p.FEmplID = %1.FEmplID AND p.FCyID = %1.FCyID AND p.FTransID = %1.FTransID AND "
                          "(p.FDate < %1.FDate OR (p.FDate = %1.FDate AND p.FSerialNum < %1.FSerialNum)))")
        .arg(a);
}

}  // namespace

QString OpeningDebitSql(const QString& a) {
    // A first row with FBal 500 and no debit or credit reads as a debit of 500; with FDebit 300 it
    // reads as 300, whatever FBal holds.
    return QStringLiteral("(CASE WHEN COALESCE(%1.FBal, 0) > 0 AND COALESCE(%1.FDebit, 0) - COALESCE(%1.FCredit, 0) "
                          "= 0 AND %2 THEN %1.FBal ELSE COALESCE(%1.FDebit, 0) END)")
        .arg(a, firstOpeningRowSql(a));
}

QString OpeningCreditSql(const QString& a) {
    // The mirror case: FBal -500 becomes a credit of 500, with the sign turned.
    return QStringLiteral("(CASE WHEN COALESCE(%1.FBal, 0) < 0 AND COALESCE(%1.FDebit, 0) - COALESCE(%1.FCredit, 0) "
                          "= 0 AND %2 THEN -%1.FBal ELSE COALESCE(%1.FCredit, 0) END)")
        .arg(a, firstOpeningRowSql(a));
}

QString OpeningBalanceSql(const QString& a) {
    // After a first row of 500, a later row with debit 200, credit 50 and FBal 650 brings 150;
    // taking its FBal would count the 500 twice.
    return QStringLiteral("(CASE WHEN %2 THEN COALESCE(%1.FBal, 0) ELSE COALESCE(%1.FDebit, 0) - "
                          "COALESCE(%1.FCredit, 0) END)")
        .arg(a, firstOpeningRowSql(a));
}

QString BaseCurrencyOf(Db& db) {
    auto v = db.scalar(QStringLiteral("SELECT FBaseCy FROM GLPref"));
    return v ? v->toText().trimmed() : QString();
}

PeriodIndex::PeriodIndex(Db& db) : m_db(db) {
    const db::CalendarSettings s = db::ReadCalendarSettings(db);
    m_year = s.currentYear;
    m_mode = s.mode;
    m_beginMonth = s.beginMonth;
    m_beginDay = s.beginDay;
    m_days = s.daysPerPeriod;
    m_periods = s.periodsPerYear;
    if (m_mode == db::kCalendarFreePeriods) {
        // The year's rows are the truth in this mode, as PeriodOfDate reads them.
        auto n = db.scalar(QStringLiteral("SELECT COUNT(FYear) FROM GLPeriod WHERE FYear = ?"), {m_year});
        // With no rows for the year, or a failed count, the number from the settings stays.
        if (n && n->toInt() > 0)
            m_periods = int(n->toInt());
    }
}

int PeriodIndex::periodOf(const QDate& date) {
    // Period 0 stands for no valid date and is not cached.
    if (!date.isValid())
        return 0;
    const qint64 day = date.toJulianDay();
    auto it = m_cache.constFind(day);
    if (it != m_cache.constEnd())
        return it.value();
    const int p = db::PeriodOfDateByCalendar(&m_db, date, m_year, m_mode, m_beginMonth, m_beginDay, m_days,
                                             m_periods);
    m_cache.insert(day, p);
    return p;
}

bool ItemKeyLess::operator()(const ItemKey& a, const ItemKey& b) const {
    if (int c = a.acct.compare(b.acct, Qt::CaseInsensitive))
        return c < 0;
    if (a.cls != b.cls)
        return a.cls < b.cls;
    for (auto m : {&ItemKey::obj, &ItemKey::cust, &ItemKey::dept, &ItemKey::empl, &ItemKey::cy})
        if (int c = (a.*m).compare(b.*m, Qt::CaseInsensitive))
            return c < 0;
    return false;
}

QString FoldedKey(const ItemKey& k) {
    // The separator keeps field borders apart: item "1" with customer "23" would otherwise give
    // the same text as "12" with "3".
    const QString key = k.acct + QChar(1) + QString::number(k.cls) + QChar(1) + k.obj + QChar(1) + k.cust + QChar(1) +
                        k.dept + QChar(1) + k.empl + QChar(1) + k.cy;
    return key.toCaseFolded();
}

}  // namespace qb::contacts
