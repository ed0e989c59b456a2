#pragma once
// The item general ledger (核算项目总账): one period, one page per item of
// one item class, and on a page three rows per account the item has a
// balance row for: the opening balance, the period's totals and the
// year-to-date totals, each with the balance direction.  Posted figures
// only.  With "汇总下级项目" the rows come from the book's own rolled-up
// copy of GLBal (a parent item carries the sums of its descendants), and so
// do the base-currency twins and the per-currency rows; the shared GLObjBal
// of the file is never written.
//
// ItemGeneralLedger runs the page query and reads one page at a time into
// memory (codes bound, never pasted into SQL); the window answers the grid's
// row requests from it.  Plain data and text: tests read it without a window.

#include "books/balances/balance_books.h"
#include "books/balances/general_ledger_book.h"
#include "platform/sql/db.h"

#include <QHash>
#include <optional>
#include <vector>

namespace qb::common {
class PeriodCalendar;
}

namespace qb::books {

struct ItemLedgerSettings {
    int period = 0;         // below 1: the current period
    std::int32_t cls = 0;   // the item class (never 0 from the dialog)
    QString fromObj, toObj;  // item codes; blank: no bound
    QString fromAcct, toAcct;
    BookCyMode mode = BookCyMode::Base;  // 0, 1, 2 or 4
    QString cyCode, cyName;              // modes 0 and 1: the chosen currency
    // The currencies of the filter's list in list order, base first (the
    // columns of mode 4).
    std::vector<GeneralLedgerSettings::Currency> currencies;
    bool rollUp = false;  // "汇总下级项目"
};

// A code range as the item ledger reads it: a start alone (end blank or
// equal) selects that one code; otherwise start and end bound it where they
// are not blank.  Appends "AND <column> ..." with bound values.
void AppendCodeRange(QString& sql, Params& params, const QString& column, const QString& from, const QString& to);

// "OGLBase", "OGLFor", "OGLSumCy", "OGLAllCyMC"; "" for mode 3.
QString ItemLedgerLayoutId(BookCyMode mode);

enum class ItemLedgerOutcome { Done, QueryFailed, RollUpFailed };

struct ItemLedgerPage {
    std::int32_t cls = 0;
    QString obj;
};

class ItemGeneralLedger {
public:
    static constexpr int kColumns = 15;  // modes 0, 1 and 2

    ItemGeneralLedger() = default;
    ~ItemGeneralLedger();  // drops the book's roll-up table
    ItemGeneralLedger(const ItemGeneralLedger&) = delete;
    ItemGeneralLedger& operator=(const ItemGeneralLedger&) = delete;

    // Runs the page query and loads the first page.  QueryFailed keeps the
    // former pages and rows (the caller shows kBadQueryText); RollUpFailed
    // means the roll-up reported its own message and the book is empty.
    // The set must outlive the book.
    ItemLedgerOutcome query(Db& db, const common::PeriodCalendar& calendar, const ItemLedgerSettings& settings);

    const ItemLedgerSettings& settings() const { return m_settings; }
    int period() const { return m_period; }
    int pageCount() const { return int(m_pages.size()); }
    int pageIndex() const { return m_page; }  // -1 without pages
    const ItemLedgerPage& page(int index) const { return m_pages[std::size_t(index)]; }
    // Reads the rows of a page (0-based) and makes it current; false when
    // out of range or the rows cannot be read (the page shown stays).
    bool loadPage(int index);

    int fixedRows() const;  // 2 in modes 1 and 4, else 1
    int blockCount() const { return int(m_settings.currencies.size()) + 1; }  // n of mode 4
    int columnCount() const;  // 15, or 3n + 9 in mode 4
    int accountRows() const { return int(m_rows.size()); }
    int bodyRows() const { return 3 * accountRows(); }
    // The balance row of an account of the page (0-based).
    const BalanceRow& accountRow(int index) const { return m_rows[std::size_t(index)]; }

    // Heading row 1 (with merge marks) or 2, as the grid's caption list.
    QString headerText(int row) const;
    // The cells of a body row (1-based), without separators.
    QStringList bodyCells(int bodyRow) const;
    // The caption of a column (export and page setup).
    QString columnCaption(int col) const;
    bool isAmountColumn(int col) const;
    int directionColumn() const;

    // "会计期间：2024年3月"; "(客户：C01)甲公司" (empty without a page or
    // item); "币别：人民币"; print lines 3 and 4; "(未结账)" or "".
    QString periodCaption() const { return m_periodCaption; }
    QString periodLabel() const { return QStringLiteral("会计期间：") + m_periodCaption; }
    QString itemLabel() const;
    QString currencyLabel() const;
    QString printLine3() const;
    QString printLine4() const;
    QString titleSuffix() const { return m_titleSuffix; }

private:
    const BalanceRow* find(const BalanceRow& row, const QString& cy, bool base) const;
    void dropRollupTable();
    bool accountAllowed(const QString& code) const;

    Db* m_db = nullptr;
    ItemLedgerSettings m_settings;
    QString m_source = QStringLiteral("GLBal");  // or the rolled-up copy
    QString m_rollupTable;                       // the book's own, when rolled up
    BookPrefs m_prefs;
    BookLookups m_lookups;
    int m_period = 0;
    QString m_periodCaption, m_titleSuffix;
    std::vector<ItemLedgerPage> m_pages;
    int m_page = -1;
    // The page's rows in the chosen currency (or "*"), by account code, and
    // every row of the page's item (twins and other currencies) by key.
    std::vector<BalanceRow> m_rows;
    QHash<QString, BalanceRow> m_all;
    mutable QHash<QString, bool> m_rights;
};

}  // namespace qb::books
