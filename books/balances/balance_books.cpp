/*
 * Reads GLBal rows into memory and supplies the names, preferences, rights and amount texts that
 * go with them. BalanceColumns() and ReadBalanceRow() are a pair joined by column position.
 * BookLookups needs load() first: it fills the chart, class and currency maps and keeps the
 * database pointer that later item look-ups query through. The values from ReadBookPrefs() feed
 * the period rule and the choice between debit and credit, while the right and item caches fill as
 * they are asked.
 */
#include "books/balances/balance_books.h"
#include "admin/rights.h"

#include "books/shell/book_settings.h"
#include "common/app_session.h"
#include "db/calendar.h"
#include "db/column_values.h"
#include "db/glpref.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"

#include <algorithm>
#include <optional>

namespace qb::books {

// Every %1 takes the same prefix: alias "b" gives "b.FPeriod, b.FAcctID" and so on, and an empty
// alias leaves the bare column names.
QString BalanceColumns(const QString& alias) {
    const QString p = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    return QStringLiteral("%1FPeriod, %1FAcctID, %1FClsID, %1FObjID, %1FCyID, %1FBase, %1FBegBal, %1FDebit, "
                          "%1FCredit, %1FYtdDebit, %1FYtdCredit, %1FEndBal")
        .arg(p);
}

BalanceRow ReadBalanceRow(const Query& q) {
    BalanceRow r;
    r.period = int(q.getInt(0));
    r.acct = q.getText(1);
    r.cls = std::int32_t(q.getInt(2));
    // A null and an empty item both become "*", so callers have a single mark to test for rows
    // without an item.
    r.obj = q.isNull(3) ? QStringLiteral("*") : q.getText(3);
    if (r.obj.isEmpty())
        r.obj = QStringLiteral("*");
    // The fields fill in order from column 4 to column 11, so this list and BalanceColumns() must
    // change together.
    ReadColumns(q, 4, r.cy, r.base, r.beg, r.debit, r.credit, r.ytdDebit, r.ytdCredit, r.end);
    return r;
}

Result<void> BookLookups::load(Db& db) {
    m_db = &db;
    m_accounts.clear();
    m_classes.clear();
    m_items.clear();
    m_currencies.clear();
    // Older layouts lack the multi-class flag: asked for directly (a catalogue
    // look-up at every query cost more than the chart itself), its absence
    // makes the statement fail and the flag reads 0.
    const QString sql = QStringLiteral("SELECT FAcctID, FAcctName, FDC, FGroup, %1, FClsID FROM GLAcct ORDER BY FAcctID");
    // The guard lives only inside this lambda and covers the first attempt; if the fallback
    // prepare fails too, its error is the one returned.
    auto q = [&] {
        db::KeepCurrentError keep;
        return db.prepare(sql.arg(QStringLiteral("FMutiCls")));
    }();
    if (!q)
        q = db.prepare(sql.arg(QStringLiteral("0")));
    if (!q)
        return q.error();
    // Only the row just before is compared: 100101 after 1001 marks 1001 as not detail, while 1002
    // after 100101 marks nothing. Without the ORDER BY this test would miss parents.
    QString previous;
    BookAccount* previousAccount = nullptr;
    if (auto r = q->forEach([&] {
            const QString code = q->getText(0);
            // Key order puts the accounts below a code right after it.
            if (previousAccount && code.startsWith(previous, Qt::CaseInsensitive) && code.size() > previous.size())
                previousAccount->detail = false;
            BookAccount a;
            a.name = q->getText(1);
            a.debitSide = q->getText(2).trimmed().compare(QStringLiteral("D"), Qt::CaseInsensitive) == 0;
            a.group = int(q->getInt(3));
            a.multiClass = q->getBool(4) || q->getInt(4) != 0;
            a.cls = q->isNull(5) ? 0 : std::int32_t(q->getInt(5));
            previous = code;
            // The pointer into the hash is used on the next row before that row's insert, which
            // may rehash and move the entries.
            previousAccount = &m_accounts.insert(code.toUpper(), a).value();
        });
        !r)
        return r;
    auto c = db.prepare(QStringLiteral("SELECT FClsID, FClsName FROM GLCls"));
    if (!c)
        return c.error();
    if (auto r = c->forEach([&] { m_classes.insert(std::int32_t(c->getInt(0)), c->getText(1)); }); !r)
        return r;
    auto y = db.prepare(QStringLiteral("SELECT FCyID, FCyName FROM GLCy"));
    if (!y)
        return y.error();
    return y->forEach([&] { m_currencies.insert(y->getText(0).toUpper(), y->getText(1)); });
}

const BookAccount* BookLookups::account(const QString& code) const {
    auto it = m_accounts.constFind(code.toUpper());
    return it == m_accounts.constEnd() ? nullptr : &it.value();
}

// Misses are cached as nullopt just like hits, so an item is queried once until load() clears the
// map. Before any load() there is no database and the answer is false.
bool BookLookups::hasItem(std::int32_t cls, const QString& obj) const {
    const QString key = QString::number(cls) + QLatin1Char('|') + obj.toUpper();
    auto it = m_items.constFind(key);
    if (it != m_items.constEnd())
        return it->has_value();
    std::optional<QString> name;
    if (m_db) {
        db::KeepCurrentError keep;
        auto q = m_db->prepare(QStringLiteral("SELECT FObjName FROM GLObj WHERE FClsID = ? AND FObjID = ?"));
        if (q) {
            q->bind(1, cls).bind(2, obj);
            if (q->next().valueOr(false))
                name = q->getText(0);
        }
    }
    m_items.insert(key, name);
    return name.has_value();
}

QString BookLookups::itemName(std::int32_t cls, const QString& obj) const {
    if (!hasItem(cls, obj))
        return QString();
    // hasItem() has just stored this key, so both methods must build it in the same way.
    return m_items.value(QString::number(cls) + QLatin1Char('|') + obj.toUpper()).value_or(QString());
}

DirectedAmount BalanceDirection(Money balance, bool autoBalDC, bool debitAccount) {
    // raw() counts ten-thousandths, so 50 stands for 0.005: raw 49 is level, raw 50 already takes
    // a direction.
    if (balance.raw() > -50 && balance.raw() < 50)
        return {QStringLiteral("平"), balance};
    // With autoBalDC off, a credit account at -100 shows "贷" 100, while a debit account at -100
    // stays "借" -100.
    const bool debit = autoBalDC ? !balance.isNegative() : debitAccount;
    if (debit)
        return {QStringLiteral("借"), balance};
    return {QStringLiteral("贷"), -balance};
}

BalanceSides SplitBalance(Money balance, bool autoBalDC, bool debitAccount) {
    BalanceSides s;
    // There is no 0.005 band here: with autoBalDC on, raw 30 lands in the debit cell and an exact
    // zero in the credit cell. The other cell stays empty.
    if ((debitAccount && !autoBalDC) || (autoBalDC && balance.raw() > 0))
        s.debit = balance;
    else
        s.credit = -balance;
    return s;
}

QString AmountText(Money m) {
    const std::int64_t raw = m.raw();
    const bool negative = raw < 0;
    // Negating in unsigned arithmetic also covers the lowest int64 value, whose positive
    // counterpart does not fit a signed one.
    const std::uint64_t a = negative ? std::uint64_t(0) - std::uint64_t(raw) : std::uint64_t(raw);
    QString text = QString::number(a / 10000);
    std::uint64_t frac = a % 10000;
    if (frac) {
        // The padding keeps the leading zeros of the fraction: raw 10500 leaves 500, written
        // "0500" and cut to "05", so the text is "1.05".
        QString f = QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0'));
        while (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        text += QLatin1Char('.') + f;
    }
    return negative ? QLatin1Char('-') + text : text;
}

// Spellings that differ only in case or outer blanks share one entry, and an answer stands until
// clear().
bool AccountRightCache::allowed(const QString& code) const {
    const QString key = code.trimmed().toUpper();
    auto it = m_rights.constFind(key);
    if (it == m_rights.constEnd())
        it = m_rights.insert(key, admin::HasAccountRight(code.trimmed()));
    return it.value();
}

// With startPeriod 5 in the first year, periods 2 to 4 give 1, while period 1 and periods from 5
// on give themselves.
int BalanceRowsPeriod(const BookPrefs& p, int period) {
    const bool firstYear = p.currYear == p.startYear && p.startPeriod > 1;
    return firstYear && period > 1 && period < p.startPeriod ? 1 : period;
}

void StandAtClosing(BalanceRow& row, int period) {
    row.period = period;
    row.beg = row.end;
    row.debit = Money();
    row.credit = Money();
}

BookPrefs ReadBookPrefs(Db& db) {
    // One read of the parameter row: the books ask at every query, and a
    // catalogue look-up per column cost more than the balance rows.  A
    // column an older layout lacks reads as missing.
    std::optional<Query> row;
    {
        db::KeepCurrentError keep;
        auto q = db.prepare(QStringLiteral("SELECT * FROM GLPref LIMIT 1"));
        // The query is moved out of the block so that its row can still be read after the guard
        // has ended.
        if (q && q->next().valueOr(false))
            row.emplace(std::move(*q));
    }
    // A missing column and an empty table both yield a default Value, so the conversions below
    // need no test of their own.
    auto column = [&](const char* name) {
        const int i = row ? row->columnIndex(QString::fromLatin1(name)) : -1;
        return i < 0 ? Value() : row->value(i);
    };
    BookPrefs p;
    p.autoBalDC = column("FAutoBalDC").toBool();
    p.enabled = column("FClosed").toBool();
    p.vchNeedDecimal = db::VchNeedDecimalValue(column("FVchNeedDecimal"));
    p.currYear = int(column("FCurrYear").toInt());
    p.currPeriod = int(column("FCurrPeriod").toInt());
    p.startYear = int(column("FStartYear").toInt());
    p.startPeriod = int(column("FStartPeriod").toInt());
    p.company = column("FCompany").toText();
    p.baseCy = column("FBaseCy").toText().trimmed();
    int year = 0;
    const int perYear = db::PeriodsInYear(db, year);
    p.periodsPerYear = perYear > 0 ? perYear : 12;
    return p;
}

int LevelCodeLength(int level) {
    const auto& s = common::CurrentSession;
    // Level 1 is index 0. Both the configured level count and the list's real size are checked, so
    // the index stays inside the list.
    if (level < 1 || level > s.codeLevels || level > int(s.codeLengths.size()))
        return 0;
    return s.codeLengths[std::size_t(level - 1)];
}

// The separator also follows the last cell: "a" and "b" with "|" give "a|b|", and an empty list
// gives an empty text.
QString JoinCells(const QStringList& cells, QChar separator) {
    QString text;
    for (const QString& c : cells) {
        text += c;
        text += separator;
    }
    return text;
}

}  // namespace qb::books
