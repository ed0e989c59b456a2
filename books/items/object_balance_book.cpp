#include "books/items/object_balance_book.h"

#include "books/items/unposted_item_lines.h"
#include "books/subledger/subledger_pages.h"

#include "common/app_session.h"
#include "common/date_helpers.h"
#include "common/period_calendar.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"

#include <map>
#include <tuple>

namespace qb::books {

namespace {

// A piece of SQL and the values its placeholders take, in order.
struct Sql {
    QString text;
    Params params;
    void add(const QString& t, const Params& values = {}) {
        text += t;
        params.insert(params.end(), values.begin(), values.end());
    }
    void add(const Sql& other) { add(other.text, other.params); }
};

enum class Part { Balance, Unposted };

// The chosen currency line: one currency in modes 0 and 1, the composite
// "*" in mode 2, every currency in mode 3.
Sql CurrencyCondition(const ItemBalanceSettings& s, const QString& table) {
    Sql c;
    if (s.mode == BookCyMode::Base || s.mode == BookCyMode::Foreign)
        c.add(QStringLiteral("AND %1.FCyID = ? ").arg(table), {s.cyCode});
    else if (s.mode == BookCyMode::Composite)
        c.add(QStringLiteral("AND %1.FCyID = '*' ").arg(table));
    return c;
}

// The filter's conditions on one part of the union; `withCurrency` off for
// the unposted lines, whose parts each take their own.
Sql Conditions(Db& db, const ItemBalanceSettings& s, int p0, int p1, Part part, bool withCurrency) {
    const QString t = part == Part::Balance ? QStringLiteral("GLBal") : QStringLiteral("GLVch");
    Sql c;
    if (part == Part::Unposted && p0 != p1)
        // Over several periods a walk of the whole table beats the period
        // index, which would fetch every line of the range row by row.
        c.add(QStringLiteral("AND +GLVch.FPeriod >= ? AND +GLVch.FPeriod <= ? "), {p0, p1});
    else
        c.add(QStringLiteral("AND %1.FPeriod >= ? AND %1.FPeriod <= ? ").arg(t), {p0, p1});
    c.add(QStringLiteral("AND (GLObj.FLevel <= ? OR GLObj.FLevel IS NULL) "), {s.itemLevel});
    if (const QString a = s.account.trimmed(); !a.isEmpty())
        c.add(QStringLiteral("AND substr(%1.FAcctID, 1, ?) = ? COLLATE NOCASE ").arg(t), {int(a.size()), a});
    // An item's line adds up its accounts: those the user may not see are
    // left out, as the detail ledger leaves them out.
    if (const basedata::BoundSql rights = AccountRightsClause(db, t + QStringLiteral(".FAcctID")); !rights.isEmpty())
        c.add(rights.sql + QLatin1Char(' '), rights.params);
    const QString start = s.startItem.trimmed(), end = s.endItem.trimmed();
    if (!start.isEmpty() && !end.isEmpty())
        c.add(QStringLiteral("AND GLObj.FObjID >= ? AND GLObj.FObjID <= ? "), {start, end});
    else if (!start.isEmpty())
        c.add(QStringLiteral("AND substr(GLObj.FObjID, 1, ?) = ? COLLATE NOCASE "), {int(start.size()), start});
    if (s.cls > 0)
        c.add(QStringLiteral("AND GLObj.FClsID = ? "), {s.cls});
    if (withCurrency)
        c.add(CurrencyCondition(s, t));
    return c;
}

// How an unposted line reaches its item: its own class and item, or the
// customer, department or employee it names (classes 1, 2 and 3).  With the
// class known the item code is one of two values of the line, which the
// item table's key finds.
Sql ItemJoin(std::int32_t cls) {
    Sql j;
    const char* extra = cls == 1 ? "FCustID" : cls == 2 ? "FDeptID" : cls == 3 ? "FEmplID" : nullptr;
    if (cls > 0 && extra) {
        j.add(QStringLiteral("GLObj.FClsID = ? AND GLObj.FObjID IN (CASE WHEN GLVch.FClsID = ? THEN GLVch.FObjID END, "
                             "GLVch.%1)")
                  .arg(QLatin1String(extra)),
              {cls, cls});
    } else if (cls > 0) {
        j.add(QStringLiteral("GLObj.FClsID = ? AND GLVch.FClsID = ? AND GLObj.FObjID = GLVch.FObjID"), {cls, cls});
    } else {
        j.add(QStringLiteral("(GLObj.FObjID = GLVch.FObjID AND GLObj.FClsID = GLVch.FClsID) OR "
                             "(GLObj.FObjID = GLVch.FCustID AND GLObj.FClsID = 1) OR "
                             "(GLObj.FObjID = GLVch.FDeptID AND GLObj.FClsID = 2) OR "
                             "(GLObj.FObjID = GLVch.FEmplID AND GLObj.FClsID = 3)"));
    }
    return j;
}

// The whole grouped query: posted balances, then the unposted parts.  Every
// part gives signed opening and closing balances per account; an item's
// balance on one account (its posted balance and its unposted lines) is
// netted and then stated on its debit or credit side, and the item's line
// sums those sides over its accounts.
Sql ItemBalanceSql(Db& db, const ItemBalanceSettings& s, int p0, int p1, const QString& baseCy) {
    Sql parts;
    parts.add(QStringLiteral(
        "SELECT GLBal.FPeriod AS FPeriod, GLObj.FObjID AS FObjID, GLObj.FObjName AS FObjName, "
        "CASE WHEN COALESCE(GLBal.FBase, 0) THEN '-1' ELSE GLBal.FCyID END AS FCyID, "
        "CASE WHEN COALESCE(GLBal.FBase, 0) THEN COALESCE(GLCy.FCyName, GLBal.FCyID) || '(折合本位币)' "
        "WHEN GLBal.FCyID = '*' THEN '综合本位币' ELSE COALESCE(GLCy.FCyName, GLBal.FCyID) || '(原币)' END AS FCyName, "
        "GLBal.FAcctID AS FAcctID, COALESCE(GLBal.FBegBal, 0) AS beg, "
        "COALESCE(GLBal.FDebit, 0) AS dPeriod, COALESCE(GLBal.FCredit, 0) AS cPeriod, "
        "COALESCE(GLBal.FYtdDebit, 0) AS dYtd, COALESCE(GLBal.FYtdCredit, 0) AS cYtd, "
        "COALESCE(GLBal.FEndBal, 0) AS bal "
        // Sets keep no currency row for "*", the composite's code.
        "FROM GLBal LEFT JOIN GLCy ON GLCy.FCyID = GLBal.FCyID "
        "INNER JOIN GLObj ON GLObj.FClsID = GLBal.FClsID AND GLObj.FObjID = GLBal.FObjID "
        "INNER JOIN GLAcct ON GLAcct.FAcctID = GLBal.FAcctID "
        "WHERE GLObj.FObjID <> '*' "));
    parts.add(Conditions(db, s, p0, p1, Part::Balance, true));
    // Base-currency equivalents of foreign balances only where a currency
    // column shows which line is which.
    if (s.mode == BookCyMode::Base || s.mode == BookCyMode::Composite)
        parts.add(QStringLiteral("AND NOT COALESCE(GLBal.FBase, 0) "));

    Sql unposted;  // the unposted lines of the periods, read once for every part
    if (s.includeUnposted) {
        // The items a line books, as posting books them: its own, or those
        // of its breakdown (a module's line on a multi-class account), with
        // the breakdown's amounts on the line's side.
        const UnpostedItemLines rule = ReadUnpostedItemLines(db);
        const QString unpostedLine = QStringLiteral(
            " INNER JOIN GLAcct ON GLAcct.FAcctID = GLVch.FAcctID "
            "WHERE NOT COALESCE(GLVch.FPosted, 0) AND NOT COALESCE(GLVch.FDeleted, 0) AND GLObj.FObjID <> '*' AND ");
        unposted.add(QStringLiteral(
            "WITH u AS MATERIALIZED (SELECT GLVch.FPeriod AS FPeriod, GLObj.FObjID AS FObjID, "
            "GLObj.FObjName AS FObjName, GLVch.FCyID AS FCyID, GLCy.FCyName AS FCyName, GLVch.FAcctID AS FAcctID, "
            "COALESCE(GLVch.FDebit, 0) AS d, COALESCE(GLVch.FCredit, 0) AS c, COALESCE(GLVch.FFcyAmt, 0) AS f, "
            "CASE WHEN COALESCE(GLVch.FDebit, 0) <> 0 THEN 'D' WHEN COALESCE(GLVch.FCredit, 0) <> 0 THEN 'C' END "
            "AS side FROM GLVch INNER JOIN GLCy ON GLCy.FCyID = GLVch.FCyID INNER JOIN GLObj ON "));
        unposted.add(ItemJoin(s.cls));
        unposted.add(unpostedLine + rule.ownItems(QStringLiteral("GLVch")) + QLatin1Char(' '));
        unposted.add(Conditions(db, s, p0, p1, Part::Unposted, false));
        if (rule.byBreakdown) {
            unposted.add(QStringLiteral(
                "UNION ALL SELECT GLVch.FPeriod, GLObj.FObjID, GLObj.FObjName, GLVch.FCyID, GLCy.FCyName, "
                "GLVch.FAcctID, CASE WHEN COALESCE(GLVch.FDebit, 0) <> 0 THEN COALESCE(dt.FAmt, 0) ELSE 0 END, "
                "CASE WHEN COALESCE(GLVch.FDebit, 0) <> 0 THEN 0 ELSE COALESCE(dt.FAmt, 0) END, "
                "COALESCE(dt.FFcyAmt, 0), CASE WHEN COALESCE(GLVch.FDebit, 0) <> 0 THEN 'D' ELSE 'C' END "
                "FROM GLVch INNER JOIN GLVchDetail AS dt ON dt.FID = GLVch.FID "
                "INNER JOIN GLCy ON GLCy.FCyID = GLVch.FCyID "
                "INNER JOIN GLObj ON GLObj.FClsID = dt.FClsID AND GLObj.FObjID = dt.FObjID"));
            unposted.add(unpostedLine + rule.breakdownItems(QStringLiteral("GLVch")) + QLatin1Char(' '));
            unposted.add(Conditions(db, s, p0, p1, Part::Unposted, false));
        }
        unposted.add(QStringLiteral(") "));

        // A line's amounts `dr` and `cr`: no opening, the period's and the
        // year's movements, and the closing balance.
        auto amounts = [](const QString& dr, const QString& cr) {
            return QStringLiteral("0, %1, %2, %1, %2, %1 - %2 FROM u ").arg(dr, cr);
        };
        // The line's own currency: its foreign amount on its side.
        parts.add(QStringLiteral(" UNION ALL SELECT FPeriod, FObjID, FObjName, FCyID, FCyName || '(原币)', FAcctID, ") +
                  amounts(QStringLiteral("(CASE WHEN side = 'D' THEN f ELSE 0 END)"),
                          QStringLiteral("(CASE WHEN side = 'C' THEN f ELSE 0 END)")) +
                  QStringLiteral("WHERE 1 = 1 "));
        parts.add(CurrencyCondition(s, QStringLiteral("u")));

        const QString baseAmounts = amounts(QStringLiteral("d"), QStringLiteral("c"));
        // Base-currency equivalents of foreign lines, foreign as posting
        // takes it: any currency but the base one.
        parts.add(QStringLiteral(" UNION ALL SELECT FPeriod, FObjID, FObjName, '-1', FCyName || '(折合本位币)', FAcctID, ") +
                      baseAmounts + QStringLiteral("WHERE FCyID <> ? COLLATE NOCASE "),
                  {baseCy});
        parts.add(CurrencyCondition(s, QStringLiteral("u")));
        if (s.mode == BookCyMode::Composite || s.mode == BookCyMode::All)
            parts.add(QStringLiteral(" UNION ALL SELECT FPeriod, FObjID, FObjName, '*', '综合本位币', FAcctID, ") +
                      baseAmounts);
    }

    Sql q = unposted;
    q.add(QStringLiteral(
        "SELECT FPeriod, FObjID, FObjName, FCyID, FCyName, SUM(CASE WHEN beg > 0 THEN beg ELSE 0 END), "
        "SUM(CASE WHEN beg < 0 THEN -beg ELSE 0 END), SUM(dPeriod), SUM(cPeriod), SUM(dYtd), SUM(cYtd), "
        "SUM(CASE WHEN bal > 0 THEN bal ELSE 0 END), SUM(CASE WHEN bal < 0 THEN -bal ELSE 0 END) FROM ("
        "SELECT FPeriod, FObjID, FObjName, FCyID, FCyName, SUM(beg) AS beg, SUM(dPeriod) AS dPeriod, "
        "SUM(cPeriod) AS cPeriod, SUM(dYtd) AS dYtd, SUM(cYtd) AS cYtd, SUM(bal) AS bal FROM ("));
    q.add(parts);
    q.add(QStringLiteral(") GROUP BY FPeriod, FObjID, FObjName, FCyID, FCyName, FAcctID) "
                         "GROUP BY FPeriod, FObjID, FObjName, FCyID, FCyName "));
    QStringList having;
    // A closing side is not zero when the balance on one of the accounts
    // is not.
    if (s.hideZeroBalance)
        having << QStringLiteral("SUM(CASE WHEN bal <> 0 THEN 1 ELSE 0 END) > 0");
    if (s.hideZeroMovement)
        having << QStringLiteral("(SUM(dPeriod) <> 0 OR SUM(cPeriod) <> 0)");
    if (!having.isEmpty())
        q.add(QStringLiteral("HAVING ") + having.join(QStringLiteral(" AND ")) + QLatin1Char(' '));
    q.add(QStringLiteral("ORDER BY FPeriod, FObjID, FObjName, FCyName"));
    return q;
}

}  // namespace

QString ItemBalanceLayoutId(int mode) {
    switch (mode) {
    case 0: return QStringLiteral("GLObjACBaseCy2");
    case 1: return QStringLiteral("GLObjACForCy2");
    case 2: return QStringLiteral("GLObjACSumCy2");
    case 3: return QStringLiteral("GLObjACAllCy2");
    default: return QString();
    }
}

QString ItemBalanceColumnCaption(int col) {
    static const char* const captions[] = {"期间", "项目代码", "项目名称", "币别", "期初余额(借方)", "期初余额(贷方)",
                                           "本期发生额(借方)", "本期发生额(贷方)", "本年累计发生额(借方)",
                                           "本年累计发生额(贷方)", "期末余额(借方)", "期末余额(贷方)"};
    return col >= 1 && col <= 12 ? QString::fromUtf8(captions[col - 1]) : QString();
}

ItemBalanceOutcome ItemBalanceBook::query(Db& db, const common::PeriodCalendar& calendar,
                                          const ItemBalanceSettings& s) {
    const BookPrefs prefs = ReadBookPrefs(db);
    const int p0 = s.firstPeriod < 1 ? prefs.currPeriod : s.firstPeriod;
    const int p1 = s.lastPeriod < 1 ? prefs.currPeriod : s.lastPeriod;
    // A range wholly between period 1 and the first period of use reads
    // period 1's rows at their closing (balance_books.h); nothing moves in it.
    const bool quiet = p0 > 1 && BalanceRowsPeriod(prefs, p0) == 1 && BalanceRowsPeriod(prefs, p1) == 1;
    const Sql sql = ItemBalanceSql(db, s, quiet ? 1 : p0, quiet ? 1 : p1, common::CurrentSession.baseCurrency);
    auto q = db.prepare(sql.text);
    if (!q)
        return ItemBalanceOutcome::QueryFailed;
    q->bindAll(sql.params);
    std::vector<ItemBalanceRow> rows;
    const auto read = q->forEach([&] {
        ItemBalanceRow r;
        ReadColumns(*q, 0, r.period, r.obj, r.objName, r.cy, r.cyName);
        for (std::size_t i = 0; i < r.amounts.size(); ++i)
            r.amounts[i] = q->getMoney(int(5 + i));
        if (quiet) {
            if (s.hideZeroMovement)
                return;
            r.period = p1;
            r.amounts[0] = r.amounts[6];
            r.amounts[1] = r.amounts[7];
            r.amounts[2] = r.amounts[3] = Money();
        }
        rows.push_back(std::move(r));
    });
    if (!read)
        return ItemBalanceOutcome::QueryFailed;
    // One total per currency line, in the order of the names.  Over several
    // periods an item has a line per period: its opening sides are those of
    // its first period, its year to date and closing sides those of its
    // last (the rows come in period order); only the movements add up.
    std::map<QString, ItemBalanceAmounts> sums;
    std::map<std::tuple<QString, QString, QString>, ItemBalanceAmounts> items;  // currency line, item, name
    for (const ItemBalanceRow& r : rows) {
        const auto key = std::make_tuple(r.cyName, r.obj, r.objName);
        auto [it, first] = items.try_emplace(key, ItemBalanceAmounts{});
        ItemBalanceAmounts& item = it->second;
        if (first) {
            item[0] = r.amounts[0];
            item[1] = r.amounts[1];
        }
        item[2] += r.amounts[2];
        item[3] += r.amounts[3];
        for (std::size_t i = 4; i < r.amounts.size(); ++i)
            item[i] = r.amounts[i];
    }
    for (const auto& [key, item] : items) {
        ItemBalanceAmounts& total = sums[std::get<0>(key)];
        for (std::size_t i = 0; i < item.size(); ++i)
            total[i] += item[i];
    }

    m_settings = s;
    m_settings.firstPeriod = p0;
    m_settings.lastPeriod = p1;
    m_prefs = prefs;
    m_rows = std::move(rows);
    m_totals.clear();
    for (const auto& [name, amounts] : sums)
        m_totals.push_back({name, amounts});

    const QString first = common::PeriodRangeCaption(calendar, prefs.currYear, p0, p0, true);
    const QString last = common::PeriodRangeCaption(calendar, prefs.currYear, p1, p1, true);
    m_showPeriod = first != last;
    m_periodLabel = QStringLiteral("会计期间：") + first;
    if (m_showPeriod)
        m_periodLabel += QLatin1Char('-') + last;
    if (!prefs.enabled)
        m_periodLabel += QStringLiteral("初始数据");
    if (s.mode == BookCyMode::All)
        m_cyLabel = QStringLiteral("币别：所有货币");
    else if (s.mode == BookCyMode::Composite)
        m_cyLabel = QStringLiteral("币别：综合本位币");
    else
        m_cyLabel = QStringLiteral("币别：") + s.cyName;
    m_titleSuffix = common::UnclosedSuffix(calendar, p0);
    return ItemBalanceOutcome::Done;
}

QString ItemBalanceBook::printLine4() const {
    return QStringLiteral("单位：") + m_prefs.company + QLatin1Char('|') + m_cyLabel;
}

QString ItemBalanceBook::headerText(int row) {
    if (row == 1)
        return QStringLiteral("期间$|项目代码$|项目名称$|币别$|期初余额+||本期发生额+||本年累计发生额+||期末余额+||");
    return QStringLiteral("||||借方|贷方|借方|贷方|借方|贷方|借方|贷方|");
}

bool ItemBalanceBook::IsRepeatedItemRow(int pos) const {
    if (pos <= 0 || pos >= recordCount())
        return false;
    const ItemBalanceRow& r = m_rows[std::size_t(pos)];
    const ItemBalanceRow& above = m_rows[std::size_t(pos - 1)];
    return r.period == above.period && r.obj == above.obj && r.objName == above.objName;
}

QStringList ItemBalanceBook::bodyCells(int bodyRow) const {
    QStringList cells;
    if (bodyRow < 1 || bodyRow > bodyRows())
        return cells;
    if (bodyRow > recordCount()) {
        const ItemBalanceTotal& t = m_totals[std::size_t(bodyRow - recordCount() - 1)];
        cells << QString() << QString() << QStringLiteral("   合    计  ") << QStringLiteral("   ") + t.cyName;
        for (const Money& m : t.amounts)
            cells << AmountText(m);
        return cells;
    }
    const int pos = bodyRow - 1;
    const ItemBalanceRow& r = m_rows[std::size_t(pos)];
    if (showCurrencyColumn()) {
        if (IsRepeatedItemRow(pos))
            cells << QString() << QString() << QString();
        else
            cells << QString::number(r.period) << r.obj << r.objName;
        cells << r.cyName;
    } else {
        cells << QString::number(r.period) << r.obj << r.objName << QString();
    }
    for (const Money& m : r.amounts)
        cells << AmountText(m);
    return cells;
}

}  // namespace qb::books
