/*
 * Turns the filter's settings into a list of pages, one per item, currency and base flag, and
 * reads the account rows and totals of one page at a time. queryPages() must come first: it sets
 * the pages, the roll-up table and the unposted flag that buildPage() reads by. Plain pages come
 * straight from the balance table; pages summed by account level or with unposted vouchers go
 * through a temporary table, filled once per set of conditions and grouped in memory. bodyCells()
 * and totalCells() then format what buildPage() left in m_rows and m_totals, and hide amounts the
 * user has no right to see.
 */
#include "books/items/item_detail_report.h"

#include "basedata/init_item_rollup.h"
#include "books/items/unposted_item_lines.h"
#include "basedata/item_tree.h"
#include "common/date_helpers.h"
#include "db/account_codes.h"
#include "db/db_utils.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"

#include <QHash>
#include <algorithm>
#include <map>

namespace qb::books {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

Params& operator<<(Params& params, const Value& v) {
    params.push_back(v);
    return params;
}

// SQL parameters count from 1, the list from 0. Values are bound by position alone, so every piece
// of SQL text with a question mark must add its value in the same order as it joins the statement.
void BindAll(Query& q, const Params& params) {
    for (std::size_t i = 0; i < params.size(); ++i)
        q.bind(int(i) + 1, params[i]);
}

// The voucher column that carries the item of a class: customers,
// departments and employees have columns of their own.
QString ItemColumn(std::int32_t cls) {
    switch (cls) {
    case 1:
        return QStringLiteral("FCustID");
    case 2:
        return QStringLiteral("FDeptID");
    case 3:
        return QStringLiteral("FEmplID");
    default:
        return QStringLiteral("FObjID");
    }
}

// Periods and accounts, the same in every query of the report.  The
// voucher table's period index is worth following only for a few periods:
// over more of the year it costs a row lookup for nearly every line, far
// more than reading the table straight through, so the voucher queries
// then write the period as an expression the index does not serve.
void AddRangeConditions(const ItemDetailSettings& s, QString& where, Params& params, bool vouchers = false) {
    constexpr int kIndexedPeriods = 3;
    // Both ends count: periods 1 to 3 are three and keep the index, while 1 to 4 are four and read
    // the table through. The unary plus changes how the rows are found, not which rows match.
    const bool scan = vouchers && s.endPeriod - s.startPeriod + 1 > kIndexedPeriods;
    where += scan ? QStringLiteral(" +FPeriod >= ? AND +FPeriod <= ?") : QStringLiteral(" FPeriod >= ? AND FPeriod <= ?");
    params << Value(s.startPeriod) << Value(s.endPeriod);
    if (!s.startAcct.trimmed().isEmpty()) {
        where += QStringLiteral(" AND FAcctID >= ?");
        params << Value(s.startAcct.trimmed());
    }
    if (!s.endAcct.trimmed().isEmpty()) {
        where += QStringLiteral(" AND FAcctID <= ?");
        // The added Z takes in the accounts below the end account: with an end of 101 the limit is
        // 101Z, and 10199 sorts before it because digits come before letters. The start needs no
        // such addition, since a parent code sorts before its children.
        params << Value(s.endAcct.trimmed() + QLatin1Char('Z'));
    }
}

// A range wholly between period 1 and the first period of use reads period
// 1's rows, which stand at their closing there (balance_books.h).
bool QuietRange(const BookPrefs& p, const ItemDetailSettings& s) {
    // Both ends must map to period 1. If 2 and 4 both do, the range 2 to 4 is quiet; a start at
    // period 1 is excluded because its rows are read as they are.
    return s.startPeriod > 1 && BalanceRowsPeriod(p, s.startPeriod) == 1 && BalanceRowsPeriod(p, s.endPeriod) == 1;
}

// Works on a copy, so the caller keeps the periods the user asked for. The result serves for
// reading rows, the caller's own settings for captions and labels.
ItemDetailSettings RowsRange(const BookPrefs& p, ItemDetailSettings s) {
    if (QuietRange(p, s))
        s.startPeriod = s.endPeriod = 1;
    return s;
}

// The end item gets no suffix, unlike the end account: with an end of 01 the code 0101 sorts after
// it and stays out.
void AddItemRange(const ItemDetailSettings& s, const QString& column, QString& where, Params& params) {
    if (!s.startObj.trimmed().isEmpty()) {
        where += QStringLiteral(" AND %1 >= ?").arg(column);
        params << Value(s.startObj.trimmed());
    }
    if (!s.endObj.trimmed().isEmpty()) {
        where += QStringLiteral(" AND %1 <= ?").arg(column);
        params << Value(s.endObj.trimmed());
    }
}

// The currency of the chosen entry: "*" for the composite, none for all.
void AddCurrency(const ItemDetailSettings& s, QString& where, Params& params) {
    if (s.mode == BookCyMode::All)
        return;
    where += QStringLiteral(" AND FCyID = ?");
    params << Value(s.mode == BookCyMode::Composite ? QStringLiteral("*") : s.cyCode);
}

// The same on voucher lines, which never carry "*": the composite takes
// the lines of every currency (in base amounts) and files them under "*".
void AddLineCurrency(const ItemDetailSettings& s, QString& where, Params& params) {
    if (s.mode == BookCyMode::All || s.mode == BookCyMode::Composite)
        return;
    // Pages may spell the currency in another case than the filter.
    where += QStringLiteral(" AND FCyID = ? COLLATE NOCASE");
    params << Value(s.cyCode);
}
// Gives the SQL expression to select, not a value to bind. Filing composite lines under the
// literal '*' gives them the currency of the composite balance rows, so both fall on the same
// page.
QString LineCurrency(const ItemDetailSettings& s) {
    return s.mode == BookCyMode::Composite ? QStringLiteral("'*'") : QStringLiteral("FCyID");
}

// Gives "?, ?, ?" for 3, one mark for each value of an IN list; the caller must bind exactly that
// many.
QString Placeholders(int n) {
    QStringList marks;
    for (int i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

}  // namespace

QString ItemDetailLayoutId(int mode) {
    static const char* const ids[] = {"GLObjBaseCy", "GLObjForCy", "GLObjSumCy", "GLObjAllCy", "GLObjAllCyMC"};
    // The window passes the currency mode as a number, so the order of the ids must follow the
    // values of BookCyMode. A mode outside 0 to 4 gives an empty id.
    return mode >= 0 && mode <= 4 ? QString::fromLatin1(ids[mode]) : QString();
}

QString ItemDetailColumnCaption(int col) {
    static const char* const captions[] = {"期间",
                                           "科目代码",
                                           "科目名称",
                                           "期初余额(借方)",
                                           "期初余额(贷方)",
                                           "本期发生额(借方)",
                                           "本期发生额(贷方)",
                                           "本期累计发生额(借方)",
                                           "本期累计发生额(贷方)",
                                           "期末余额(借方)",
                                           "期末余额(贷方)"};
    // Columns count from 1. The list needs an entry for each column up to kCols, since the check
    // here is made against kCols and not against the length of the list.
    return col >= 1 && col <= ItemDetailReport::kCols ? u(captions[col - 1]) : QString();
}

// The scratch key in the table's name keeps several open reports from sharing one work table. A
// failed load of the lookups is passed over here because queryPages() loads them again.
ItemDetailReport::ItemDetailReport(Db& db)
    : m_db(db),
      m_prefs(ReadBookPrefs(db)),
      m_workTable(QStringLiteral("Tmp_") + QString::number(db::NewScratchKey(QStringLiteral("ObjSubRpt"), db))) {
    (void)m_lookups.load(db);
}

// The roll-up table is dropped here and when a later query replaces it, but not in
// dropWorkTable(), as every page of the current query may still read it.
ItemDetailReport::~ItemDetailReport() {
    dropWorkTable();
    basedata::DropItemRollupTable(m_db, m_rollupTable);
}

void ItemDetailReport::dropWorkTable() {
    // The key has to go with the table. If it stayed, fillWorkTable() would take the table for
    // filled and the next grouped page would select from one that no longer exists.
    m_filledFor.clear();
    (void)m_db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(m_workTable));
}

QString ItemDetailReport::balanceTable() const {
    return m_rollUp ? m_rollupTable : QStringLiteral("GLBal");
}

QString ItemDetailReport::headerText(int row) {
    return row == 1 ? u("期间$|科目代码$|科目名称$|期初余额+||本期发生额+||本年累计发生额+||期末余额+||")
                    : u("|||借方|贷方|借方|贷方|借方|贷方|借方|贷方|");
}

bool ItemDetailReport::queryPages(const common::PeriodCalendar& calendar, const ItemDetailSettings& s) {
    m_prefs = ReadBookPrefs(m_db);
    // The range goes into the SQL, while s keeps the periods asked for, which the captions and
    // page labels below use.
    const ItemDetailSettings range = RowsRange(m_prefs, s);
    (void)m_lookups.load(m_db);
    const bool rollUp = s.rollUp;
    // The report's own roll-up table, a new one for every query: pages read
    // it again at every move, and another item book rolling up meanwhile
    // must not replace its rows.  A failed roll-up has been reported; the
    // report goes on with what the table then holds (nothing).
    QString rollup;
    if (rollUp) {
        rollup = basedata::NewItemRollupTable();
        (void)basedata::RollUpItemBalances(m_db, range.startPeriod, range.endPeriod, rollup);
    }
    // Only the new roll-up table is dropped. The old one, with the old pages, is still held by the
    // members, so a failed query leaves the previous pages readable.
    auto failed = [&] {
        basedata::DropItemRollupTable(m_db, rollup);
        return false;
    };

    // This list of pages grows by UNION below, so each part must select the same five columns in
    // the same order.
    QString posted = QStringLiteral("SELECT DISTINCT FPeriod, FClsID, FObjID, FCyID, FBase FROM %1 WHERE")
                         .arg(rollUp ? rollup : QStringLiteral("GLBal"));
    Params params;
    AddRangeConditions(range, posted, params);
    posted += QStringLiteral(" AND FClsID = ?");
    params << Value(s.cls);
    AddItemRange(s, QStringLiteral("FObjID"), posted, params);
    AddCurrency(s, posted, params);
    // With one currency or the composite, only rows with the base flag off count. For all
    // currencies both kinds are kept, and the flag becomes part of what tells pages apart.
    if (s.mode != BookCyMode::All)
        posted += QStringLiteral(" AND FBase = 0");
    // Rows filed under item '*' make no page of their own.
    posted += QStringLiteral(" AND FObjID <> '*'");
    QString sql = posted;
    // An item may have voucher lines in the range but no balance row; without this part it would
    // have no page at all.
    if (s.unposted) {
        const UnpostedItemLines lines = ReadUnpostedItemLines(m_db);
        const QString col = ItemColumn(s.cls);
        QString vouchers = QStringLiteral("SELECT DISTINCT FPeriod, ? AS FClsID, %1 AS FObjID, %2 AS FCyID, 0 AS FBase "
                                          "FROM GLVch WHERE")
                               .arg(col, LineCurrency(s));
        // The class is added before the range because its question mark stands in the select list,
        // ahead of the WHERE.
        params << Value(s.cls);
        AddRangeConditions(range, vouchers, params, true);
        // Classes 1 to 3 have a column each, so a filled column is enough to know the class. The
        // other classes share FObjID and need FClsID to tell them apart.
        if (s.cls >= 1 && s.cls <= 3) {
            vouchers += QStringLiteral(" AND %1 IS NOT NULL AND %1 <> ''").arg(col);
        } else {
            vouchers += QStringLiteral(" AND FClsID = ? AND FObjID IS NOT NULL AND FObjID <> ''");
            params << Value(s.cls);
        }
        AddItemRange(s, col, vouchers, params);
        AddLineCurrency(s, vouchers, params);
        vouchers += QStringLiteral(" AND COALESCE(FDeleted, 0) = 0 AND ") + lines.ownItems(QStringLiteral("GLVch"));
        sql += QStringLiteral(" UNION ") + vouchers;
        if (lines.byBreakdown) {
            // The items of a module's line on a multi-class account are
            // those of its breakdown.
            QString split = QStringLiteral("SELECT DISTINCT GLVch.FPeriod, ? AS FClsID, dt.FObjID AS FObjID, %1 AS "
                                           "FCyID, 0 AS FBase FROM GLVch INNER JOIN GLVchDetail AS dt ON dt.FID = "
                                           "GLVch.FID WHERE")
                                .arg(LineCurrency(s));
            params << Value(s.cls);
            // The shared helpers write FPeriod, FAcctID and FCyID without a table name. In this
            // join that holds only as long as GLVchDetail has no columns of those names; FObjID is
            // in both tables and is therefore written as dt.FObjID.
            AddRangeConditions(range, split, params, true);
            split += QStringLiteral(" AND dt.FClsID = ?");
            params << Value(s.cls);
            AddItemRange(s, QStringLiteral("dt.FObjID"), split, params);
            AddLineCurrency(s, split, params);
            split += QStringLiteral(" AND COALESCE(GLVch.FDeleted, 0) = 0 AND ") +
                     lines.breakdownItems(QStringLiteral("GLVch"));
            sql += QStringLiteral(" UNION ") + split;
        }
    }
    // Every page shows the item's rows of the whole period range, so an item
    // is one page however many periods it has rows in; the page keeps the
    // first of them as the label of its grouped rows.
    sql = QStringLiteral("SELECT MIN(FPeriod), FClsID, FObjID, FCyID, FBase FROM (%1) GROUP BY FClsID, FObjID, "
                         "FCyID COLLATE NOCASE, FBase ORDER BY FClsID, FObjID, FCyID COLLATE NOCASE, FBase")
              .arg(sql);

    // Pages are gathered in a local list and moved into the member after the last step that can
    // fail.
    std::vector<ItemDetailPage> pages;
    auto q = m_db.prepare(sql);
    if (!q)
        return failed();
    BindAll(*q, params);
    auto read = q->forEach([&] {
        ItemDetailPage p;
        // A quiet range finds its rows under period 1, which is not what the user asked for: for
        // periods 2 to 4 the page is labelled 2. Otherwise the label is the first period that has
        // rows.
        p.period = range.startPeriod == s.startPeriod ? int(q->getInt(0)) : s.startPeriod;
        p.cls = std::int32_t(q->getInt(1));
        ReadColumns(*q, 2, p.obj, p.cy, p.base);
        pages.push_back(p);
    });
    if (!read)
        return failed();

    // From here on nothing can fail, so the old roll-up table may go and the members change
    // together. balanceTable() and the row queries depend on the table name, the roll-up flag and
    // the pages belonging to one query.
    basedata::DropItemRollupTable(m_db, m_rollupTable);
    m_rollupTable = rollup;
    m_rollUp = rollUp;
    m_unposted = s.unposted;
    // The balances or vouchers may have changed since the last fill.
    m_filledFor.clear();
    // The tree belongs to one class and may be out of date; pageItems() builds a new one when a
    // rolled-up page needs it.
    m_tree.reset();
    m_pages = std::move(pages);
    // Without pages the current page is -1, which the window's drill-down tests for. The rows,
    // totals and captions are cleared as well, so nothing of the earlier query can be shown.
    m_current = m_pages.empty() ? -1 : 0;
    m_rows.clear();
    m_totals = {};
    m_itemCaption.clear();
    m_classItemCaption.clear();

    const int year = m_prefs.currYear;
    const QString first = common::PeriodRangeCaption(calendar, year, s.startPeriod, s.startPeriod, true);
    const QString last = common::PeriodRangeCaption(calendar, year, s.endPeriod, s.endPeriod, true);
    // The captions are compared, not the period numbers. If they are equal, one caption stands for
    // the range and the period column is hidden; otherwise the two are joined with a dash.
    m_showPeriodColumn = first != last;
    m_periodCaption = u("会计期间：") + first + (m_showPeriodColumn ? QStringLiteral("-") + last : QString());
    if (!m_prefs.enabled)
        m_periodCaption += u("初始数据");
    if (s.mode == BookCyMode::All)
        m_cyCaption = u("币别：所有货币");
    else if (s.mode == BookCyMode::Composite)
        m_cyCaption = u("币别：综合本位币");
    else
        m_cyCaption = u("币别：") + s.cyName;
    m_title = s.clsName + u("明细表") + common::UnclosedSuffix(calendar, s.startPeriod);
    return true;
}

namespace {

// What the work table's contents depend on, beyond the query's own flags.
QString FillKey(const ItemDetailSettings& s, bool rollUp, bool unposted) {
    // The separator keeps neighbouring values apart: periods 1 and 12 would otherwise give the
    // same text as 11 and 2. The account level is left out because accounts are summed after the
    // table is read, so another level can use the same contents.
    return QStringList{QString::number(s.startPeriod), QString::number(s.endPeriod), QString::number(s.cls),
                       s.startObj.trimmed(), s.endObj.trimmed(), s.startAcct.trimmed(), s.endAcct.trimmed(),
                       QString::number(int(s.mode)), s.cyCode, QString::number(rollUp), QString::number(unposted)}
        .join(QChar(0x1f));
}

}  // namespace

// Fills the table for the whole item range, not for one page, so moving between pages under
// unchanged conditions costs no second fill. The settings come from readRangeRows() with a quiet
// range already replaced by period 1.
Result<void> ItemDetailReport::fillWorkTable(const ItemDetailSettings& s) {
    const QString key = FillKey(s, m_rollUp, m_unposted);
    if (m_filledFor == key)
        return {};
    // Cleared before the table is touched and set again after the commit: if a step in between
    // fails, the next page fills the table anew and does not read half of it.
    m_filledFor.clear();
    const QString table = QStringLiteral("temp.") + m_workTable;
    WriteTransaction tx(m_db);
    if (!tx.active())
        return tx.beginError();
    // FCyID keeps the voucher column's exact comparison; balance rows are
    // matched on it case-blind, as in their own table.
    const QStringList steps = {
        QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (FAcctID TEXT COLLATE NOCASE, FKind INTEGER, FPeriod "
                       "INTEGER, FObjID TEXT COLLATE NOCASE, FCyID TEXT, FBase YESNO, FBegBal MONEY, FDebit MONEY, "
                       "FCredit MONEY, FYtdDebit MONEY, FYtdCredit MONEY, FEndBal MONEY)")
            .arg(m_workTable),
        QStringLiteral("CREATE INDEX IF NOT EXISTS temp.Idx%1 ON %1 (FObjID)").arg(m_workTable),
        QStringLiteral("DELETE FROM %1").arg(table),
    };
    // The table survives from one fill to the next, so its old rows must be deleted before new
    // ones go in.
    for (const QString& st : steps) {
        if (auto r = m_db.exec(st); !r)
            return r.error();
    }
    if (m_unposted) {
        // A foreign-currency report takes the foreign amount of a converted
        // line's side.
        auto side = [&](const char* column) {
            const QString c = QString::fromLatin1(column);
            if (s.mode != BookCyMode::Foreign)
                return QStringLiteral("COALESCE(%1, 0)").arg(c);
            // The foreign amount goes to the side that has a base amount: a line with debit 700,
            // credit 0, rate 7 and foreign amount 100 gives 100 for the debit and 0 for the
            // credit. A line at rate 1 keeps its own amounts.
            return QStringLiteral("CASE WHEN COALESCE(FExchRate, 1) <> 1 AND COALESCE(%1, 0) <> 0 THEN "
                                  "COALESCE(FFcyAmt, 0) ELSE COALESCE(%1, 0) END")
                .arg(c);
        };
        const QString col = ItemColumn(s.cls);
        // Only lines not yet posted are taken, as they are added to the balance rows of the same
        // accounts later on.
        QString where = QStringLiteral(" COALESCE(FPosted, 0) = 0 AND COALESCE(FDeleted, 0) = 0 AND");
        Params params;
        AddRangeConditions(s, where, params, true);
        AddLineCurrency(s, where, params);
        if (s.cls < 1 || s.cls > 3) {
            where += QStringLiteral(" AND FClsID = ?");
            params << Value(s.cls);
        }
        where += QStringLiteral(" AND %1 IS NOT NULL AND %1 <> ''").arg(col);
        // A rolled-up page takes the lines of items below it, which may lie
        // outside the item range.
        if (!m_rollUp)
            AddItemRange(s, col, where, params);
        const UnpostedItemLines lines = ReadUnpostedItemLines(m_db);
        where += QStringLiteral(" AND ") + lines.ownItems(QStringLiteral("GLVch"));
        // Voucher rows are kind 1. The inner select works out both sides once, and the outer one
        // uses them as movement and as year to date: a debit of 100 gives 100, 0, 100, 0 and a
        // closing of 100. The opening is 0, since a line only brings movement.
        const QString sql = QStringLiteral(
                                "INSERT INTO %1 (FAcctID, FKind, FPeriod, FObjID, FCyID, FBase, FBegBal, FDebit, "
                                "FCredit, FYtdDebit, FYtdCredit, FEndBal) SELECT FAcctID, 1, FPeriod, %2, FCyID, 0, 0, "
                                "D, C, D, C, D - C FROM (SELECT FAcctID, FPeriod, %2, %6 AS FCyID, %3 AS D, %4 AS C "
                                "FROM GLVch WHERE%5)")
                                .arg(table, col, side("FDebit"), side("FCredit"), where, LineCurrency(s));
        if (auto r = m_db.exec(sql, params); !r)
            return r.error();
        if (lines.byBreakdown) {
            // A module's line on a multi-class account books the items of
            // its breakdown, each amount on the line's side (in a foreign
            // report the breakdown's foreign amount of a converted line).
            const QString amount = s.mode == BookCyMode::Foreign
                                       ? QStringLiteral("CASE WHEN COALESCE(GLVch.FExchRate, 1) <> 1 THEN "
                                                        "COALESCE(dt.FFcyAmt, 0) ELSE COALESCE(dt.FAmt, 0) END")
                                       : QStringLiteral("COALESCE(dt.FAmt, 0)");
            QString splitWhere =
                QStringLiteral(" COALESCE(GLVch.FPosted, 0) = 0 AND COALESCE(GLVch.FDeleted, 0) = 0 AND");
            Params splitParams;
            AddRangeConditions(s, splitWhere, splitParams, true);
            AddLineCurrency(s, splitWhere, splitParams);
            splitWhere += QStringLiteral(" AND dt.FClsID = ?");
            splitParams << Value(s.cls);
            if (!m_rollUp)
                AddItemRange(s, QStringLiteral("dt.FObjID"), splitWhere, splitParams);
            splitWhere += QStringLiteral(" AND ") + lines.breakdownItems(QStringLiteral("GLVch"));
            // The voucher line decides the side and the breakdown gives the amounts: a line with
            // debit 500 split into 300 and 200 gives two debit rows. If the line's debit is zero,
            // the whole breakdown goes to the credit side.
            const QString split =
                QStringLiteral("INSERT INTO %1 (FAcctID, FKind, FPeriod, FObjID, FCyID, FBase, FBegBal, FDebit, "
                               "FCredit, FYtdDebit, FYtdCredit, FEndBal) SELECT FAcctID, 1, FPeriod, FObjID, FCyID, "
                               "0, 0, D, C, D, C, D - C FROM (SELECT GLVch.FAcctID AS FAcctID, GLVch.FPeriod AS "
                               "FPeriod, dt.FObjID AS FObjID, %2 AS FCyID, CASE WHEN COALESCE(GLVch.FDebit, 0) <> 0 "
                               "THEN %3 ELSE 0 END AS D, CASE WHEN COALESCE(GLVch.FDebit, 0) <> 0 THEN 0 ELSE %3 END "
                               "AS C FROM GLVch INNER JOIN GLVchDetail AS dt ON dt.FID = GLVch.FID WHERE%4)")
                    .arg(table, LineCurrency(s), amount, splitWhere);
            if (auto r = m_db.exec(split, splitParams); !r)
                return r.error();
        }
    }
    QString where;
    Params params;
    AddRangeConditions(s, where, params);
    where += QStringLiteral(" AND FClsID = ?");
    params << Value(s.cls);
    // Balance rows keep to the item range even when rolled up, because a page takes them for its
    // own item alone; only the voucher lines are gathered from the items below.
    AddItemRange(s, QStringLiteral("FObjID"), where, params);
    AddCurrency(s, where, params);
    if (s.mode != BookCyMode::All)
        where += QStringLiteral(" AND FBase = 0");
    if (auto r = m_db.exec(QStringLiteral("INSERT INTO %1 (FAcctID, FKind, FPeriod, FObjID, FCyID, FBase, FBegBal, "
                                          "FDebit, FCredit, FYtdDebit, FYtdCredit, FEndBal) SELECT FAcctID, 0, "
                                          "FPeriod, FObjID, FCyID, FBase, FBegBal, FDebit, FCredit, FYtdDebit, "
                                          "FYtdCredit, FEndBal FROM %2 WHERE%3")
                               .arg(table, balanceTable(), where),
                           params);
        !r)
        return r.error();
    if (auto r = tx.commit(); !r)
        return r;
    m_filledFor = key;
    return {};
}

// Gives the items whose voucher lines belong on the page. The tree is built at the first rolled-up
// page and kept until the next query; one tree is enough, as all pages of a query have the same
// class. If it cannot be built, the page takes the lines of its own item and the next page tries
// again.
QStringList ItemDetailReport::pageItems(const ItemDetailPage& p) {
    if (!m_rollUp)
        return {p.obj};
    if (!m_tree) {
        auto tree = std::make_unique<basedata::CObjsTree>();
        if (!tree->GenerateTree(m_db, p.cls))
            return {p.obj};
        m_tree = std::move(tree);
    }
    return m_tree->ItemAndDescendants(p.obj);
}

Result<void> ItemDetailReport::readRows(const ItemDetailSettings& s, const ItemDetailPage& p) {
    // The end period is passed on its own because a quiet range loses it: 2 to 4 is read as 1 to
    // 1, while the rows must still be labelled 4.
    auto read = readRangeRows(RowsRange(m_prefs, s), s.endPeriod, p);
    // Rows taken from period 1 for a quiet range are adjusted to the end period asked for, and
    // only after a successful read.
    if (read && QuietRange(m_prefs, s))
        for (BalanceRow& r : m_rows)
            StandAtClosing(r, s.endPeriod);
    return read;
}

Result<void> ItemDetailReport::readRangeRows(const ItemDetailSettings& s, int endPeriod, const ItemDetailPage& p) {
    QString where;
    Params params;
    AddRangeConditions(s, where, params);
    where += QStringLiteral(" AND FClsID = ? AND FObjID = ? AND FCyID = ? AND FBase = ?");
    params << Value(p.cls) << Value(p.obj) << Value(p.cy) << Value(p.base);

    std::vector<BalanceRow> rows;
    // Without grouping each balance row is shown as it stands, one per account and period, so the
    // database does the sorting. The work table is not touched.
    if (!s.sumAccounts && !m_unposted) {
        auto q = m_db.prepare(
            QStringLiteral("SELECT %1 FROM %2 WHERE%3 ORDER BY %4")
                .arg(BalanceColumns(), balanceTable(), where,
                     s.accountFirst ? QStringLiteral("FAcctID, FPeriod") : QStringLiteral("FPeriod, FAcctID")));
        if (!q)
            return q.error();
        BindAll(*q, params);
        if (auto r = q->forEach([&] { rows.push_back(ReadBalanceRow(*q)); }); !r)
            return r;
        m_rows = std::move(rows);
        return {};
    }

    // Grouped rows go through the work table.
    if (auto r = fillWorkTable(s); !r)
        return r;
    // The number of leading characters that form the group code; 0 means that accounts are not
    // cut.
    const int n = s.sumAccounts ? LevelCodeLength(s.acctLevel) : 0;
    const int label = m_unposted ? p.period : endPeriod;
    Params pick;
    // The order follows the question marks: item, currency and base flag for the balance rows,
    // then the currency and the list of items for the voucher rows.
    pick << Value(p.obj) << Value(p.cy) << Value(p.base) << Value(p.cy);
    const QStringList items = pageItems(p);
    for (const QString& i : items)
        pick << Value(i);
    // The loop below depends on this order: an account's balance rows come together, oldest period
    // first, followed by its voucher rows. In any other order the opening and closing would be
    // taken from the wrong periods.
    auto q = m_db.prepare(QStringLiteral("SELECT FAcctID, FKind, FBegBal, FDebit, FCredit, FYtdDebit, FYtdCredit, "
                                         "FEndBal FROM temp.%1 WHERE (FKind = 0 AND FObjID = ? AND FCyID = ? COLLATE "
                                         "NOCASE AND FBase = ?) OR (FKind = 1 AND FCyID = ? AND FObjID IN (%2)) "
                                         "ORDER BY FAcctID, FKind, FPeriod")
                              .arg(m_workTable, Placeholders(int(items.size()))));
    if (!q)
        return q.error();
    BindAll(*q, pick);
    std::map<QString, BalanceRow> groups;  // by upper-case group code
    QString lastAcct;
    bool lastWasBalance = false;
    BalanceRow pending;  // the balance rows of one account, folded
    // Adds the account in hand to its group. It adds rather than assigns because several accounts
    // can fall into one group: with a length of 3, both 10101 and 10102 go to 101. With nothing in
    // hand it does nothing, so it may be called freely.
    auto flush = [&] {
        if (!lastWasBalance)
            return;
        const QString key = n > 0 ? pending.acct.left(n) : pending.acct;
        BalanceRow& g = groups[key.toUpper()];
        g.acct = key;
        g.beg += pending.beg;
        g.debit += pending.debit;
        g.credit += pending.credit;
        g.ytdDebit += pending.ytdDebit;
        g.ytdCredit += pending.ytdCredit;
        g.end += pending.end;
        lastWasBalance = false;
    };
    auto read = q->forEach([&] {
        const QString acct = q->getText(0);
        const bool voucher = q->getInt(1) != 0;
        if (voucher) {
            // The account's balance is put away first, then the line is added to the group. An
            // unposted line changes movement, year to date and closing but not the opening: a
            // closing of 130 with a debit of 50 becomes 180.
            flush();
            const QString key = n > 0 ? acct.left(n) : acct;
            BalanceRow& g = groups[key.toUpper()];
            g.acct = key;
            const Money d = q->getMoney(3), c = q->getMoney(4);
            g.debit += d;
            g.credit += c;
            g.ytdDebit += d;
            g.ytdCredit += c;
            g.end += d - c;
            return;
        }
        // A new account starts here, and its first row gives the opening. With openings 100 and
        // 110, debits 10 and 20 and closings 110 and 130 over two periods, the account ends up
        // with opening 100, debit 30 and closing 130.
        if (!lastWasBalance || acct.compare(lastAcct, Qt::CaseInsensitive) != 0) {
            flush();
            pending = {};
            pending.acct = acct;
            pending.beg = q->getMoney(2);  // the first period's opening
            lastWasBalance = true;
            lastAcct = acct;
        }
        pending.debit += q->getMoney(3);
        pending.credit += q->getMoney(4);
        pending.ytdDebit = q->getMoney(5);  // the last period's year to date and closing
        pending.ytdCredit = q->getMoney(6);
        pending.end = q->getMoney(7);
    });
    if (!read)
        return read;
    // The last account has no following row to put it away, so without this call its balance would
    // be missing.
    flush();
    for (auto& [key, g] : groups) {
        (void)key;
        // The work table query returns amounts and accounts only. Class, item and the rest come
        // from the page, and the captions, name lookups and drill-down rely on them.
        g.period = label;
        g.cls = p.cls;
        g.obj = p.obj;
        g.cy = p.cy;
        g.base = p.base;
        rows.push_back(g);
    }
    m_rows = std::move(rows);
    return {};
}

// Returns false for a page outside the list, a failed read or a page without rows. The totals are
// cleared before any of these checks, so none are carried over from the page before.
bool ItemDetailReport::buildPage(const ItemDetailSettings& s, int page) {
    m_totals = {};
    m_totalsMasked = false;
    if (page < 0 || page >= pageCount())
        return false;
    // Set before the rows are read, so a valid page stays the current one even if it turns out to
    // have none.
    m_current = page;
    const ItemDetailPage p = m_pages[std::size_t(page)];
    if (!readRows(s, p) || m_rows.empty())
        return false;

    const BalanceRow& first = m_rows.front();
    const QString name = m_lookups.itemName(first.cls, first.obj);
    m_itemCaption = first.obj == QLatin1String("*") ? name : first.obj + QStringLiteral(" - ") + name;
    m_classItemCaption = m_lookups.className(first.cls) + QStringLiteral(":") + m_itemCaption;

    // Over several periods an account has a row per period: its opening is
    // that of its first period, its year to date and closing those of its
    // last; only the movements add up.
    struct Span {
        const BalanceRow* first = nullptr;
        const BalanceRow* last = nullptr;
        Money debit, credit;
    };
    // Accounts are told apart without regard to case and handled in the order they first appear.
    // The spans point into m_rows, which must not change until the totals are done.
    std::vector<QString> order;
    QHash<QString, Span> spans;
    for (const BalanceRow& r : m_rows) {
        const QString key = r.acct.toUpper();
        auto it = spans.find(key);
        if (it == spans.end()) {
            order.push_back(key);
            it = spans.insert(key, Span{&r, &r, {}, {}});
        }
        Span& sp = *it;
        // The rows may be sorted by account or by period, so first and last are found by
        // comparing. With debits 10 and 20 and years to date 10 and 30, the totals take a movement
        // of 30 and a year to date of 30; adding both years to date would give 40.
        if (r.period < sp.first->period)
            sp.first = &r;
        if (r.period >= sp.last->period)
            sp.last = &r;
        sp.debit += r.debit;
        sp.credit += r.credit;
    }
    for (const QString& key : order) {
        const Span& sp = spans[key];
        // A total that holds an account the user may not see would tell it.
        if (!m_rights.allowed(sp.first->acct))
            m_totalsMasked = true;
        const BookAccount* a = m_lookups.account(sp.first->acct);
        // An account the lookups do not know counts as a debit account when balances are placed
        // automatically. Without that setting its opening and closing stay out of the totals,
        // while its movements are still added below.
        if (m_prefs.autoBalDC || a) {
            const bool debitSide = a ? a->debitSide : true;
            // Opening and closing go through the same steps, each into its own pair of totals.
            // SplitBalance() may leave a side empty, and then nothing is added to it.
            for (const auto& [bal, debitTotal, creditTotal] :
                 {std::tuple{sp.first->beg, &m_totals.begDebit, &m_totals.begCredit},
                  std::tuple{sp.last->end, &m_totals.endDebit, &m_totals.endCredit}}) {
                const BalanceSides sides = SplitBalance(bal, m_prefs.autoBalDC, debitSide);
                if (sides.debit)
                    *debitTotal += *sides.debit;
                if (sides.credit)
                    *creditTotal += *sides.credit;
            }
        }
        m_totals.debit += sp.debit;
        m_totals.credit += sp.credit;
        m_totals.ytdDebit += sp.last->ytdDebit;
        m_totals.ytdCredit += sp.last->ytdCredit;
    }
    return true;
}

QStringList ItemDetailReport::bodyCells(int i) const {
    if (i < 0 || i >= rowCount())
        return {};
    const BalanceRow& r = m_rows[std::size_t(i)];
    const BookAccount* a = m_lookups.account(r.acct);
    // An unknown account, or an item the lookups do not have, gives no cells. The row still counts
    // in rowCount(), so the window shows a blank line and the rows after it keep their places.
    if (!a)
        return {};
    if (r.obj != QLatin1String("*") && !m_lookups.hasItem(r.cls, r.obj))
        return {};
    QStringList cells{QString::number(r.period), r.acct, db::AccountNamePath(m_db, r.acct)};
    if (!m_rights.allowed(r.acct)) {
        // Neither the amounts nor the sides of an account the user may not see.
        for (int c = 4; c <= kCols; ++c)
            cells << kNoRightAmount;
        return cells;
    }
    // Appends two cells at a time, debit then credit, so the calls must follow the order of the
    // columns: opening, the four movement cells, then closing.
    auto sides = [&](Money bal) {
        const BalanceSides s = SplitBalance(bal, m_prefs.autoBalDC, a->debitSide);
        cells << (s.debit ? AmountText(*s.debit) : QString()) << (s.credit ? AmountText(*s.credit) : QString());
    };
    sides(r.beg);
    cells << AmountText(r.debit) << AmountText(r.credit) << AmountText(r.ytdDebit) << AmountText(r.ytdCredit);
    sides(r.end);
    return cells;
}

QStringList ItemDetailReport::totalCells() const {
    const ItemDetailTotals& t = m_totals;
    // One account without the right hides every amount of the total row. With the other rows
    // visible, a total of 500 over a shown 300 would give away the missing 200.
    if (m_totalsMasked) {
        QStringList cells{QStringLiteral(" "), QStringLiteral(" "), u("   合  计")};
        for (int c = 4; c <= kCols; ++c)
            cells << kNoRightAmount;
        return cells;
    }
    return {QStringLiteral(" "),      QStringLiteral(" "),     u("   合  计"),       AmountText(t.begDebit),
            AmountText(t.begCredit),  AmountText(t.debit),     AmountText(t.credit), AmountText(t.ytdDebit),
            AmountText(t.ytdCredit),  AmountText(t.endDebit),  AmountText(t.endCredit)};
}

}  // namespace qb::books
