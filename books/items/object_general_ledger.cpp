/*
 * Turns stored balances into a paged ledger, one item to a page and three text rows to an account.
 * A query finds the items that have a matching balance row, then loadPage reads all rows of one
 * item into memory, and the cells are drawn from there. loadPage depends on the source table,
 * settings and period that a successful query leaves behind. Headings, captions, column numbers
 * and cells follow one layout, set by the currency mode and, in mode 4, by the number of listed
 * currencies, so they have to change together.
 */
#include "books/items/object_general_ledger.h"

#include "admin/rights.h"
#include "basedata/init_item_rollup.h"
#include "books/shell/ledger_helpers.h"
#include "common/date_helpers.h"
#include "common/period_calendar.h"
#include "db/account_codes.h"
#include "db/column_values.h"
#include "platform/sql/db.h"

namespace qb::books {

namespace {

const QString kStar = QStringLiteral("*");

// Raw values from -49 to 49 count as zero; -50 and 50 do not.
bool IsZeroAmount(Money m) {
    return m.raw() > -50 && m.raw() < 50;
}

// Upper-casing both codes makes lookups ignore case, and the last part keeps a base-currency twin
// apart from the row it belongs to: account 1001.a in usd gives "1001.A|USD|0", its twin
// "1001.A|USD|1".
QString Key(const QString& acct, const QString& cy, bool base) {
    return acct.toUpper() + QLatin1Char('|') + cy.toUpper() + (base ? QStringLiteral("|1") : QStringLiteral("|0"));
}

// The caption of a row kind: opening, period totals, year to date.
QString KindCaption(int kind) {
    switch (kind) {
    case 0: return QStringLiteral("期 初 余 额");
    case 1: return QStringLiteral("本 期 合 计");
    default: return QStringLiteral("本 年 累 计");
    }
}

}  // namespace

// The column name goes into the SQL text itself, so it must come from code and not from input.
// Each fragment ends in a blank so that fragments can be chained, and values are pushed in the
// order of their placeholders. Two blank bounds add nothing.
void AppendCodeRange(QString& sql, Params& params, const QString& column, const QString& from, const QString& to) {
    const QString a = from.trimmed(), b = to.trimmed();
    // C01 with a blank end, or with c01, becomes "= C01"; C01 with C05 falls through to the two
    // bounds below.
    if (!a.isEmpty() && (b.isEmpty() || a.compare(b, Qt::CaseInsensitive) == 0)) {
        sql += QStringLiteral("AND %1 = ? ").arg(column);
        params.push_back(a);
        return;
    }
    if (!a.isEmpty()) {
        sql += QStringLiteral("AND %1 >= ? ").arg(column);
        params.push_back(a);
    }
    if (!b.isEmpty()) {
        sql += QStringLiteral("AND %1 <= ? ").arg(column);
        params.push_back(b);
    }
}

QString ItemLedgerLayoutId(BookCyMode mode) {
    switch (mode) {
    case BookCyMode::Base: return QStringLiteral("OGLBase");
    case BookCyMode::Foreign: return QStringLiteral("OGLFor");
    case BookCyMode::Composite: return QStringLiteral("OGLSumCy");
    case BookCyMode::AllColumns: return QStringLiteral("OGLAllCyMC");
    default: return QString();
    }
}


ItemLedgerOutcome ItemGeneralLedger::query(Db& db, const common::PeriodCalendar& calendar,
                                           const ItemLedgerSettings& s) {
    const BookPrefs prefs = ReadBookPrefs(db);
    const int period = s.period < 1 ? prefs.currPeriod : s.period;
    // The rows may be stored under another period than the one asked for. The roll-up, the page
    // query and loadPage must all use this one, or pages would be listed whose rows loadPage
    // cannot find.
    const int rowsPeriod = BalanceRowsPeriod(prefs, period);
    QString source = QStringLiteral("GLBal");
    // The book's own roll-up table, never the file's shared GLObjBal nor a
    // table another item book rolls up into: every page move reads it again.
    // A new one for every query, so a failed query keeps the pages shown.
    QString rollup;
    if (s.rollUp) {
        rollup = basedata::NewItemRollupTable();
        // The roll-up reports its own failure; nothing half-rolled is read.
        if (!basedata::RollUpItemBalances(db, rowsPeriod, rowsPeriod, rollup)) {
            basedata::DropItemRollupTable(db, rollup);
            // The former table is dropped while m_db still points to the database it was made in;
            // assigning m_db first would send the drop to the new one.
            dropRollupTable();
            m_db = &db;
            m_settings = s;
            // The source goes back to GLBal because the table of this roll-up has just been
            // dropped.
            m_source = QStringLiteral("GLBal");
            m_prefs = prefs;
            m_period = period;
            m_pages.clear();
            m_page = -1;
            m_rows.clear();
            m_all.clear();
            return ItemLedgerOutcome::RollUpFailed;
        }
        source = rollup;
    }
    // Each failure after the roll-up has to leave through here, otherwise the new table would stay
    // behind with no member holding its name. Without roll-up the name passed is empty.
    auto failed = [&] {
        basedata::DropItemRollupTable(db, rollup);
        return ItemLedgerOutcome::QueryFailed;
    };

    // An item gets a page when at least one of its rows in the account range, other than a
    // base-currency twin, is in the chosen currency or, in the modes without one, in "*".
    QString sql = QStringLiteral("SELECT DISTINCT FClsID, FObjID FROM %1 WHERE FPeriod = ? AND FClsID = ? ").arg(source);
    Params params{rowsPeriod, s.cls};
    AppendCodeRange(sql, params, QStringLiteral("FObjID"), s.fromObj, s.toObj);
    AppendCodeRange(sql, params, QStringLiteral("FAcctID"), s.fromAcct, s.toAcct);
    sql += QStringLiteral("AND FCyID = ? AND NOT COALESCE(FBase, 0) "
                          "AND ((FClsID = 0 AND FObjID = '*') OR (FClsID > 0 AND FObjID <> '*')) "
                          "ORDER BY FClsID, FObjID");
    const bool single = s.mode == BookCyMode::Base || s.mode == BookCyMode::Foreign;
    // The currency is pushed after the code ranges because its placeholder stands behind theirs in
    // the SQL.
    params.push_back(single ? s.cyCode : kStar);
    auto q = db.prepare(sql);
    if (!q)
        return failed();
    q->bindAll(params);
    // Pages and lookups are filled as locals, so a read that breaks off halfway leaves the members
    // as they were.
    std::vector<ItemLedgerPage> pages;
    if (auto r = q->forEach([&] { pages.push_back({std::int32_t(q->getInt(0)), q->getText(1)}); }); !r)
        return failed();
    BookLookups lookups;
    if (auto r = lookups.load(db); !r)
        return failed();

    // The query stands: from here the book is the new one.
    dropRollupTable();
    m_rollupTable = rollup;
    m_db = &db;
    m_settings = s;
    m_source = source;
    m_prefs = prefs;
    m_lookups = std::move(lookups);
    m_period = period;
    // Rights are asked anew after each query but kept across page moves.
    m_rights.clear();
    m_pages = std::move(pages);
    m_page = -1;
    m_rows.clear();
    m_all.clear();
    m_periodCaption = common::PeriodRangeCaption(calendar, prefs.currYear, period, period, true);
    m_titleSuffix = common::UnclosedSuffix(calendar, period);
    // This comes last because loadPage reads the source, settings, preferences and period assigned
    // above.
    if (!m_pages.empty())
        loadPage(0);
    return ItemLedgerOutcome::Done;
}

ItemGeneralLedger::~ItemGeneralLedger() {
    dropRollupTable();
}

void ItemGeneralLedger::dropRollupTable() {
    // m_db is null until a first query gets past its reads or fails in the roll-up, so a book that
    // was never queried has nothing to drop.
    if (m_db)
        basedata::DropItemRollupTable(*m_db, m_rollupTable);
    // Clearing the name keeps a later query or the destructor from dropping the same table again.
    m_rollupTable.clear();
}

bool ItemGeneralLedger::loadPage(int index) {
    if (!m_db || index < 0 || index >= pageCount())
        return false;
    const ItemLedgerPage& p = m_pages[std::size_t(index)];
    // Every row of the item in the period: the page's own rows and, in the
    // same read, the base-currency twins (mode 1) and the per-currency rows
    // (mode 4), so drawing a row never goes back to the file.
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE FPeriod = ? AND FClsID = ? AND FObjID = ? ")
                      .arg(BalanceColumns(), m_source);
    const int rowsPeriod = BalanceRowsPeriod(m_prefs, m_period);
    Params params{rowsPeriod, p.cls, p.obj};
    AppendCodeRange(sql, params, QStringLiteral("FAcctID"), m_settings.fromAcct, m_settings.toAcct);
    sql += QStringLiteral("ORDER BY FAcctID, FCyID, FBase");
    auto q = m_db->prepare(sql);
    if (!q)
        return false;
    q->bindAll(params);
    const bool single = m_settings.mode == BookCyMode::Base || m_settings.mode == BookCyMode::Foreign;
    const QString cy = single ? m_settings.cyCode : kStar;
    // Both containers replace the members only after the whole read succeeded, so a failed page
    // move leaves the current page intact.
    std::vector<BalanceRow> rows;
    QHash<QString, BalanceRow> all;
    auto r = q->forEach([&] {
        BalanceRow row = ReadBalanceRow(*q);
        // The adjustment runs before the row is stored, so m_rows and m_all hold the same figures.
        if (rowsPeriod != m_period)
            StandAtClosing(row, m_period);
        // Only these rows become account rows: an account with rows in other currencies alone is
        // kept in the hash but not listed. The copy is taken before the row is handed on to the
        // hash.
        if (!row.base && row.cy.compare(cy, Qt::CaseInsensitive) == 0)
            rows.push_back(row);
        all.insert(Key(row.acct, row.cy, row.base), std::move(row));
    });
    if (!r)
        return false;
    m_page = index;
    m_rows = std::move(rows);
    m_all = std::move(all);
    return true;
}

// Only the account of the given row is used. The pointer leads into m_all, so it must not be kept
// beyond the next page load or query; null means the page has no such row.
const BalanceRow* ItemGeneralLedger::find(const BalanceRow& row, const QString& cy, bool base) const {
    auto it = m_all.constFind(Key(row.acct, cy, base));
    return it == m_all.constEnd() ? nullptr : &it.value();
}

// Asks for the right once per account and remembers the answer in the mutable hash, since
// bodyCells comes here for each row it draws.
bool ItemGeneralLedger::accountAllowed(const QString& code) const {
    auto it = m_rights.constFind(code.toUpper());
    if (it == m_rights.constEnd())
        it = m_rights.insert(code.toUpper(), admin::HasAccountRight(code));
    return it.value();
}

int ItemGeneralLedger::fixedRows() const {
    return m_settings.mode == BookCyMode::Foreign || m_settings.mode == BookCyMode::AllColumns ? 2 : 1;
}

// Mode 4 has eight leading columns, n debits, n credits, the direction and n balances. With two
// listed currencies n is 3: debits in 9 to 11, credits in 12 to 14, the direction in 15 and
// balances in 16 to 18, which makes 18 columns.
int ItemGeneralLedger::columnCount() const {
    return m_settings.mode == BookCyMode::AllColumns ? 3 * blockCount() + 9 : kColumns;
}

int ItemGeneralLedger::directionColumn() const {
    return m_settings.mode == BookCyMode::AllColumns ? 2 * blockCount() + 9 : 13;
}

bool ItemGeneralLedger::isAmountColumn(int col) const {
    if (m_settings.mode == BookCyMode::AllColumns)
        return col >= 9 && col <= columnCount() && col != directionColumn();
    return col >= 9 && col <= 15 && col != 13;
}

// The leading separators skip the columns without a heading, so their number must match the cells
// that bodyCells puts in front: the second heading row starts its texts at column 9.
QString ItemGeneralLedger::headerText(int row) const {
    switch (m_settings.mode) {
    case BookCyMode::Foreign:
        if (row == 1)
            return QStringLiteral("||||科目代码$|科目名称$|币别$|摘要$|借方+||贷方+||余额+|+||");
        return QStringLiteral("||||||||原币|本位币|原币|本位币||原币|本位币|");
    case BookCyMode::AllColumns: {
        const int n = blockCount();
        if (row == 1)
            return QStringLiteral("||||科目代码$|科目名称$|币别$|摘要$|") +
                   CurrencyBlocksHeading(n, QStringLiteral("借方"), QStringLiteral("贷方"));
        QStringList names;
        for (const auto& c : m_settings.currencies)
            names << c.name;
        return QStringLiteral("||||||||") + CurrencyNamesUnderBlocks(names);
    }
    default:
        return row == 1 ? QStringLiteral("||||科目代码|科目名称|币别|摘要|借方+||贷方+||余额+|+||") : QString();
    }
}

QString ItemGeneralLedger::columnCaption(int col) const {
    switch (col) {
    case 5: return QStringLiteral("科目代码");
    case 6: return QStringLiteral("科目名称");
    case 7: return QStringLiteral("币别");
    case 8: return QStringLiteral("摘要");
    default: break;
    }
    // The direction has to be answered before the mode 4 blocks: with n = 3, column 15 would
    // otherwise reach the balance formula as 15 - 6 - 10 = -1 and index the currency list out of
    // range.
    if (col == directionColumn())
        return QStringLiteral("余额借贷");
    if (m_settings.mode == BookCyMode::AllColumns) {
        const int n = blockCount();
        if (col < 9 || col > columnCount())
            return QString();
        // The index one past the list is the last column of a block, which belongs to the "*" row.
        auto name = [&](int i) {
            return i < int(m_settings.currencies.size()) ? m_settings.currencies[std::size_t(i)].name
                                                         : QStringLiteral("本位币");
        };
        if (col <= n + 8)
            return name(col - 9) + QStringLiteral("借方");
        if (col <= 2 * n + 8)
            return name(col - n - 9) + QStringLiteral("贷方");
        // One more is subtracted than for the credits because the direction column lies in
        // between: with n = 3, column 16 gives index 0.
        return name(col - 2 * n - 10) + QStringLiteral("余额");
    }
    if (m_settings.mode == BookCyMode::Foreign) {
        switch (col) {
        case 9: return QStringLiteral("原币借方");
        case 10: return QStringLiteral("本位币借方");
        case 11: return QStringLiteral("原币贷方");
        case 12: return QStringLiteral("本位币贷方");
        case 14: return QStringLiteral("原币余额");
        case 15: return QStringLiteral("本位币余额");
        default: return QString();
        }
    }
    // Columns 9, 11 and 14 have no caption because bodyCells leaves them blank in these modes.
    switch (col) {
    case 10: return QStringLiteral("借方");
    case 12: return QStringLiteral("贷方");
    case 15: return QStringLiteral("余额");
    default: return QString();
    }
}

QString ItemGeneralLedger::itemLabel() const {
    if (m_page < 0)
        return QString();
    const ItemLedgerPage& p = m_pages[std::size_t(m_page)];
    if (!m_lookups.hasItem(p.cls, p.obj))
        return QString();
    QString cls = m_lookups.className(p.cls);
    // A class without a name is shown by its number.
    if (cls.isEmpty())
        cls = QString::number(p.cls);
    return QLatin1Char('(') + cls + QStringLiteral("：") + p.obj + QLatin1Char(')') + m_lookups.itemName(p.cls, p.obj);
}

QString ItemGeneralLedger::currencyLabel() const {
    switch (m_settings.mode) {
    case BookCyMode::AllColumns: return QStringLiteral("币别：所有货币");
    case BookCyMode::Composite: return QStringLiteral("币别：综合本位币");
    default: return QStringLiteral("币别：") + m_settings.cyName;
    }
}

QString ItemGeneralLedger::printLine3() const {
    return QStringLiteral("单位名称：") + m_prefs.company + QLatin1Char('|') + periodLabel() + QLatin1Char('|');
}

QString ItemGeneralLedger::printLine4() const {
    return QStringLiteral("核算项目：") + itemLabel() + QLatin1Char('|') + currencyLabel();
}

// Body rows run in threes per account: row 5 gives (5 - 1) / 3 = 1, the second account, and (5 -
// 1) % 3 = 1, its period totals. The list may be shorter than the column count, as year-to-date
// rows end before the direction.
QStringList ItemGeneralLedger::bodyCells(int bodyRow) const {
    QStringList cells;
    if (bodyRow < 1 || bodyRow > bodyRows() || !m_db)
        return cells;
    const BalanceRow& r = m_rows[std::size_t((bodyRow - 1) / 3)];
    const int kind = (bodyRow - 1) % 3;
    cells << r.acct << QString::number(r.cls) << r.obj << r.cy;
    if (kind == 0)
        cells << r.acct << db::AccountNamePath(*m_db, r.acct) << m_lookups.currencyName(r.cy);
    else
        cells << QString() << QString() << QString();
    // The balance side comes from the account record, so an account missing from the lookups stops
    // after its seven identifying cells.
    const BookAccount* account = m_lookups.account(r.acct);
    if (!account)
        return cells;
    cells << KindCaption(kind);

    if (!accountAllowed(r.acct)) {
        // The same masked cells in every mode.
        if (kind == 0)
            cells << QString() << QString() << QString() << QString();
        else
            cells << QString() << kNoRightAmount << QString() << kNoRightAmount;
        cells << kNoRightDirection << QString() << kNoRightAmount;
        return cells;
    }

    // The opening row prints neither debit nor credit and the year-to-date row no balance, so the
    // values picked here for those cases go unused.
    const Money debit = kind == 1 ? r.debit : r.ytdDebit;
    const Money credit = kind == 1 ? r.credit : r.ytdCredit;
    const Money balance = kind == 0 ? r.beg : r.end;

    if (m_settings.mode == BookCyMode::AllColumns) {
        // One column per currency of the list, then the "*" row's own.
        std::vector<const BalanceRow*> perCy;
        // A listed currency without a row stays in the list as null, which keeps the columns
        // aligned and prints as a zero amount.
        for (const auto& c : m_settings.currencies)
            perCy.push_back(find(r, c.code, false));
        auto block = [&](auto pick) {
            for (const BalanceRow* c : perCy)
                cells << AmountText(c ? pick(*c) : Money());
            cells << AmountText(pick(r));
        };
        if (kind == 0) {
            // Blanks fill both movement blocks so that the direction lands in column 2n + 9.
            for (int i = 0; i < 2 * blockCount(); ++i)
                cells << QString();
        } else {
            block([&](const BalanceRow& b) { return kind == 1 ? b.debit : b.ytdDebit; });
            block([&](const BalanceRow& b) { return kind == 1 ? b.credit : b.ytdCredit; });
        }
        if (kind == 2)
            return cells;
        bool flat = !(balance.raw() > 0);
        // A single listed currency beyond the zero threshold is enough to show a direction, even
        // when the "*" balance is zero.
        for (const BalanceRow* c : perCy)
            flat = flat && (!c || IsZeroAmount(kind == 0 ? c->beg : c->end));
        // The direction word follows the account's side and not the sign of the balance, so the
        // amount carries the sign: on a credit account raw -500 prints as 500 and raw 200 as -200,
        // both under 贷.
        const bool debitSide = account->debitSide;
        cells << (flat ? QStringLiteral("平") : debitSide ? QStringLiteral("借") : QStringLiteral("贷"));
        block([&](const BalanceRow& b) {
            const Money m = kind == 0 ? b.beg : b.end;
            return debitSide ? m : -m;
        });
        return cells;
    }

    const bool foreign = m_settings.mode == BookCyMode::Foreign;
    // Without a twin the base-currency cells stay blank rather than showing zero.
    const BalanceRow* twin = foreign ? find(r, r.cy, true) : nullptr;
    auto twinAmount = [&](auto pick) { return twin ? AmountText(pick(*twin)) : QString(); };
    if (kind == 0) {
        cells << QString() << QString() << QString() << QString();
    } else if (foreign) {
        cells << AmountText(debit)
              << twinAmount([&](const BalanceRow& t) { return kind == 1 ? t.debit : t.ytdDebit; });
        cells << AmountText(credit)
              << twinAmount([&](const BalanceRow& t) { return kind == 1 ? t.credit : t.ytdCredit; });
    } else {
        cells << QString() << AmountText(debit) << QString() << AmountText(credit);
    }
    if (kind == 2)
        return cells;
    const DirectedAmount d = BalanceDirection(balance, m_prefs.autoBalDC, account->debitSide);
    cells << d.direction;
    if (foreign) {
        // The base equivalent takes the sign treatment of the foreign balance.
        const bool negated = d.direction == QStringLiteral("贷");
        // The direction word decides the sign, not the twin's own balance, because one direction
        // cell serves both amounts: under 贷 a twin of raw -5000 prints as 5000.
        cells << AmountText(d.amount) << twinAmount([&](const BalanceRow& t) {
            const Money tb = kind == 0 ? t.beg : t.end;
            return negated ? -tb : tb;
        });
    } else {
        cells << QString() << AmountText(d.amount);
    }
    return cells;
}

}  // namespace qb::books
