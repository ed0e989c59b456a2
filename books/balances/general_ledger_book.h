#pragma once
// The general ledger's rows: one page per (account, item class, item,
// currency) group of GLBal rows in a period range, each page an opening row
// and a period total and a year-to-date row per period, and at the year end
// a row carried to the next year.  The book reads posted figures only.
//
// GeneralLedgerBook runs the query (bound values only) and keeps the
// selected balance rows in memory with the row index; the window answers
// the grid's row requests from it.  Everything here is plain data and text,
// so tests read the book without a window.

#include "books/balances/balance_books.h"
#include "books/shell/book_settings.h"

#include <QDate>
#include <vector>

namespace qb::common {
class PeriodCalendar;
}

namespace qb::books {

struct GeneralLedgerSettings {
    BookCyMode mode = BookCyMode::Base;
    QString cyCode;  // modes 0 and 1: the chosen currency
    QString cyName;
    // The currencies of the filter's list in list order, base first (the
    // blocks of mode 4).
    using Currency = BookCurrency;
    std::vector<Currency> currencies;
    int startPeriod = 0, endPeriod = 0;  // below 1: the current period
    QString fromAcct, toAcct;            // blank: no bound
    int acctLevel = 0;                   // below the chart's levels: deeper codes left out
    bool includeItems = false;
    bool onlyWithAmounts = false;        // "无发生额不显示"
    bool printByPage = false;            // "按科目分页打印"
    bool forwardLines = false;           // "打印“承前页/过次页”"
};

enum class GeneralLedgerOutcome { Done, QueryFailed, TooManyRows };

inline const QString kTooManyRowsText = QStringLiteral("所选记录数超过系统处理范围，请重新选择条件。");

// Row kinds within a page (k balance rows): 0 opening, 2j - 1 the j-th
// period total, 2j its year-to-date total, 2k + 1 carried to next year.
struct GeneralLedgerRowRef {
    int pos = 0;   // the balance row (0-based, in query order)
    int kind = 0;
    int pageRows = 0;  // k of the row's page
};

// "GLBaseCy", "CGLBaseCy" (period range), ... by mode; "" for modes 3 and others.
QString GeneralLedgerLayoutId(BookCyMode mode, bool periodRange);

// The voucher groups and numbers of the posted, not deleted vouchers of the
// period on the account or below it (and of the currency unless it is
// "*"): "记1～25,现3", groups in the order of the voucher-group list.
QString VoucherNumberCell(Db& db, int period, const QString& account, const QString& currency);

class GeneralLedgerBook {
public:
    static constexpr int kFixedRows = 2;

    // Runs the query.  QueryFailed keeps the former rows (the caller shows
    // kBadQueryText); TooManyRows leaves no body rows (kTooManyRowsText).
    // The set must outlive the book; the calendar is read here only.
    GeneralLedgerOutcome query(Db& db, const common::PeriodCalendar& calendar, const GeneralLedgerSettings& settings);

    const GeneralLedgerSettings& settings() const { return m_settings; }
    int startPeriod() const { return m_start; }
    int endPeriod() const { return m_end; }
    bool periodRange() const { return m_start != m_end; }
    bool yearEnd() const { return m_yearEnd; }
    int year() const { return m_prefs.currYear; }
    // First (or with `end` last) day of a period of the current year; null
    // for a period outside it.
    QDate periodDay(int period, bool end) const {
        const auto& days = end ? m_periodEnd : m_periodStart;
        return period >= 0 && std::size_t(period) < days.size() ? days[std::size_t(period)] : QDate();
    }
    QString layoutId() const { return GeneralLedgerLayoutId(m_settings.mode, periodRange()); }
    int blockCount() const;  // n of mode 4: the list's currencies and the total column
    int columnCount() const;  // 19, or 3n + 13 in mode 4
    int bodyRows() const { return int(m_index.size()); }
    int balanceRows() const { return int(m_rows.size()); }
    int pageCount() const { return int(m_pageFirst.size()); }
    // The first body row (1-based) of every page, in order.
    const std::vector<int>& pageFirstRows() const { return m_pageFirst; }
    const GeneralLedgerRowRef& rowRef(int bodyRow) const { return m_index[std::size_t(bodyRow - 1)]; }
    const BalanceRow& balanceRow(int pos) const { return m_rows[std::size_t(pos)]; }

    // Captions: "会计期间：2024年3月至5月", its tag (the caption alone),
    // "币别：人民币"; print lines 3 and 4.
    QString periodLabel() const { return m_periodLabel; }
    QString periodTag() const { return m_periodTag; }
    QString currencyLabel() const { return m_cyLabel; }
    QString printLine3() const { return QLatin1Char('|') + m_periodLabel + QLatin1Char('|'); }
    QString printLine4() const;
    QString titleSuffix() const { return m_titleSuffix; }  // "(未结账)" or ""

    // Heading row 1 (with the merge marks) or 2, as the grid's caption list.
    QString headerText(int row) const;
    // The cells of a body row (1-based), without separators.
    QStringList bodyCells(int bodyRow) const;
    // Whether the line under the body row is drawn.
    bool rowLine(int bodyRow) const;

private:
    struct Amounts;
    QStringList cellsOf(int bodyRow, int depth) const;
    std::optional<BalanceRow> lookup(const BalanceRow& row, const QString& cy, bool base) const;
    QStringList monthDayCells(int period, bool end) const;

    Db* m_db = nullptr;
    // First and last day of every period of the current year, read at the
    // query (index = period).
    std::vector<QDate> m_periodStart, m_periodEnd;
    GeneralLedgerSettings m_settings;
    BookPrefs m_prefs;
    BookLookups m_lookups;
    std::vector<BalanceRow> m_rows;
    std::vector<GeneralLedgerRowRef> m_index;
    std::vector<int> m_pageFirst;
    int m_start = 0, m_end = 0;
    bool m_yearEnd = false;
    QString m_periodLabel, m_periodTag, m_cyLabel, m_titleSuffix;
    mutable QHash<QString, bool> m_rights;
};

}  // namespace qb::books
