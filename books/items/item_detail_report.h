#pragma once
// The item detail report (核算项目明细表): for one item at a time, the
// balance figures of every account that carries it, per period of a range
// of the current year, each balance on its debit or credit side, with eight
// column totals: over several periods each account's opening from its
// first period, its year to date and closing from its last, the movements
// added up.  In 综合本位币 the unposted lines of every currency count, in
// base amounts.
//
// Pages are the distinct (period, class, item, currency, base) entries of
// the balances and, with unposted vouchers, of the voucher lines; a page's
// rows always cover the whole period range.  With "汇总下级项目" the balances
// come from the report's own rolled-up table (RollUpItemBalances over the
// whole range), never from the file's shared GLObjBal.  Unposted voucher
// lines (deleted vouchers left out) go with the balance rows into a TEMP
// work table of the connection, dropped with the report.  The table is
// filled once for every page of a query (the voucher table has no index on
// the item columns, so each fill reads all of it) and each page then picks
// its own item, currency and base out of it.
//
// Grouped rows (accounts summed to a level, or unposted vouchers included)
// take per account the opening of its first period, the movements summed,
// and the year-to-date and closing of its last period; unposted amounts add
// to the movements, the year-to-date and the closing.
//
// Every typed code is bound, never pasted into SQL.  The end account takes
// "Z" after it, so that its sub-accounts fall inside the range.

#include "books/balances/balance_books.h"
#include "platform/sql/db.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace qb::basedata {
class CObjsTree;
}
namespace qb::common {
class PeriodCalendar;
}

namespace qb::books {

inline constexpr char kItemDetailCaption[] = "核算项目明细表";

struct ItemDetailSettings {
    int startPeriod = 0, endPeriod = 0;
    std::int32_t cls = 0;
    QString clsName;
    QString startObj, endObj;   // blank: open
    QString startAcct, endAcct; // blank: open
    BookCyMode mode = BookCyMode::Base;  // 0, 1, 2 (3 handled too)
    QString cyCode, cyName;
    bool accountFirst = false;  // order "科目,期间"
    bool sumAccounts = false;   // "汇总到第" acctLevel "级科目"
    int acctLevel = 1;
    bool rollUp = false;        // "汇总下级项目"
    bool unposted = false;      // "包括未过账凭证"
};

struct ItemDetailPage {
    int period = 0;
    std::int32_t cls = 0;
    QString obj;
    QString cy;
    bool base = false;
};

struct ItemDetailTotals {
    Money begDebit, begCredit, debit, credit, ytdDebit, ytdCredit, endDebit, endCredit;
};

// "GLObjBaseCy", "GLObjForCy", "GLObjSumCy", "GLObjAllCy", "GLObjAllCyMC" for
// modes 0 to 4; empty for any other.
QString ItemDetailLayoutId(int mode);
// Captions of the columns 1 to 11 (export, page setup); empty outside.
QString ItemDetailColumnCaption(int col);

class ItemDetailReport {
public:
    static constexpr int kCols = 11;

    // The work table's name is fixed here ("Tmp_" + a scratch key).
    explicit ItemDetailReport(Db& db);
    ~ItemDetailReport();  // drops the work table
    ItemDetailReport(const ItemDetailReport&) = delete;
    ItemDetailReport& operator=(const ItemDetailReport&) = delete;

    // Rebuilds the page set and the captions.  False when the database
    // refuses the query: the previous pages, rows and captions stay.
    bool queryPages(const common::PeriodCalendar& calendar, const ItemDetailSettings& s);
    // Builds the rows and totals of a page (0-based).  False when the page
    // does not exist or its rows cannot be read (totals 0, rows as before).
    bool buildPage(const ItemDetailSettings& s, int page);

    int pageCount() const { return int(m_pages.size()); }
    const ItemDetailPage& page(int i) const { return m_pages.at(std::size_t(i)); }
    int currentPage() const { return m_current; }
    int rowCount() const { return int(m_rows.size()); }
    const BalanceRow& row(int i) const { return m_rows.at(std::size_t(i)); }
    const ItemDetailTotals& totals() const { return m_totals; }

    // The cells of row i (0-based); empty when the row's account, or its
    // item other than "*", is unknown.
    QStringList bodyCells(int i) const;
    QStringList totalCells() const;
    static QString headerText(int row);  // rows 1 and 2

    QString periodCaption() const { return m_periodCaption; }  // "会计期间：..."
    QString currencyCaption() const { return m_cyCaption; }    // "币别：..."
    QString title() const { return m_title; }                  // class name + "明细表" + unclosed mark
    bool showPeriodColumn() const { return m_showPeriodColumn; }
    QString itemCaption() const { return m_itemCaption; }       // "01 - 甲公司"
    QString classItemCaption() const { return m_classItemCaption; }
    QString workTable() const { return m_workTable; }
    // Drops the work table now (a later build makes it again).
    void dropWorkTable();
    const BookLookups& lookups() const { return m_lookups; }

private:
    QString balanceTable() const;
    Result<void> readRows(const ItemDetailSettings& s, const ItemDetailPage& p);
    // The rows of the range `s` reads (grouped rows labelled endPeriod).
    Result<void> readRangeRows(const ItemDetailSettings& s, int endPeriod, const ItemDetailPage& p);
    // Fills the work table for every page of the settings, unless it
    // already holds them.
    Result<void> fillWorkTable(const ItemDetailSettings& s);
    QStringList pageItems(const ItemDetailPage& p);

    Db& m_db;
    BookPrefs m_prefs;
    BookLookups m_lookups;
    QString m_workTable;
    bool m_rollUp = false;
    QString m_rollupTable;  // the report's own rolled-up balances
    bool m_unposted = false;
    std::vector<ItemDetailPage> m_pages;
    int m_current = -1;
    std::vector<BalanceRow> m_rows;
    ItemDetailTotals m_totals;
    AccountRightCache m_rights;
    bool m_totalsMasked = false;  // the page holds an account the user may not see
    QString m_periodCaption, m_cyCaption, m_title, m_itemCaption, m_classItemCaption;
    bool m_showPeriodColumn = false;
    QString m_filledFor;  // the settings the work table holds; empty: none
    std::unique_ptr<basedata::CObjsTree> m_tree;  // the class's items, for the roll-up's pages
};

}  // namespace qb::books
