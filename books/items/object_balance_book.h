#pragma once
// The item balance sheet's rows: every item of one class with its opening
// balance, movements of the period and of the year to date and closing
// balance, one line per period, item and currency line, and one total line
// per currency line.
//
// One grouped query over the posted balances (GLBal) and, on request, the
// unposted, undeleted voucher lines of the periods sums everything in the
// database; the totals are summed from its rows: over several periods an
// item's opening sides from its first period, its year to date and closing
// sides from its last, its movements added up.  A balance goes to the
// debit side when positive and to the credit side (negated) when negative,
// whatever the account's direction: per account, and the item's line sums
// the sides of its accounts.  Unposted lines count in the movements and in
// the closing balance of their account, netted with its posted balance.
// Every typed value is bound.

#include "books/balances/balance_books.h"

#include <array>
#include <vector>

namespace qb::common {
class PeriodCalendar;
}

namespace qb::books {

struct ItemBalanceSettings {
    int firstPeriod = 0, lastPeriod = 0;  // below 1: the current period
    int itemLevel = 1;                    // highest item level shown (items without a level always)
    QString account;                      // prefix: the account and those below it; blank: all
    QString startItem, endItem;           // a start alone is a prefix; an end alone is ignored
    std::int32_t cls = 0;                 // 0: no class chosen, no class condition
    BookCyMode mode = BookCyMode::Base;   // 0 to 3
    QString cyCode, cyName;               // modes 0 and 1
    bool includeUnposted = false;
    bool hideZeroBalance = false;   // drop lines whose closing balance is zero
    bool hideZeroMovement = false;  // drop lines without movement in the period
};

// Opening debit, opening credit, period debit, period credit, year-to-date
// debit and credit, closing debit and credit.
using ItemBalanceAmounts = std::array<Money, 8>;

struct ItemBalanceRow {
    int period = 0;
    QString obj, objName;
    QString cy;      // the currency; "-1" for a base-currency equivalent, "*" the composite
    QString cyName;  // "美元(原币)", "美元(折合本位币)", "综合本位币"
    ItemBalanceAmounts amounts{};
};

struct ItemBalanceTotal {
    QString cyName;
    ItemBalanceAmounts amounts{};
};

// "GLObjACBaseCy2" ... by mode 0 to 3; "" for another value.
QString ItemBalanceLayoutId(int mode);
// The caption of a column 1 to 12 ("期间" ... "期末余额(贷方)").
QString ItemBalanceColumnCaption(int col);

enum class ItemBalanceOutcome { Done, QueryFailed };

class ItemBalanceBook {
public:
    static constexpr int kFixedRows = 2;
    static constexpr int kCols = 12;

    // Runs the query.  A failure keeps the former rows and captions; the
    // caller shows kBadQueryText.
    ItemBalanceOutcome query(Db& db, const common::PeriodCalendar& calendar, const ItemBalanceSettings& s);

    const ItemBalanceSettings& settings() const { return m_settings; }
    int recordCount() const { return int(m_rows.size()); }
    int totalCount() const { return int(m_totals.size()); }
    int bodyRows() const { return recordCount() + totalCount(); }
    const ItemBalanceRow& row(int pos) const { return m_rows[std::size_t(pos)]; }
    const ItemBalanceTotal& total(int pos) const { return m_totals[std::size_t(pos)]; }

    QString periodLabel() const { return m_periodLabel; }
    QString currencyLabel() const { return m_cyLabel; }
    bool showPeriodColumn() const { return m_showPeriod; }
    QString titleSuffix() const { return m_titleSuffix; }
    QString printLine4() const;
    // Columns 1 and 4 are shown in the modes that list several currency lines.
    bool showCurrencyColumn() const { return m_settings.mode == BookCyMode::Foreign || m_settings.mode == BookCyMode::All; }

    static QString headerText(int row);
    // The twelve cells of a body row (1-based: result rows, then one total
    // row per currency line); empty outside.
    QStringList bodyCells(int bodyRow) const;
    // Whether a result row repeats the period, code and name of the row
    // before it (the first row never does).
    bool IsRepeatedItemRow(int pos) const;

private:
    ItemBalanceSettings m_settings;
    BookPrefs m_prefs;
    std::vector<ItemBalanceRow> m_rows;
    std::vector<ItemBalanceTotal> m_totals;
    QString m_periodLabel, m_cyLabel, m_titleSuffix;
    bool m_showPeriod = false;
};

}  // namespace qb::books
