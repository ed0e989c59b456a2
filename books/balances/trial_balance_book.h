#pragma once
// The trial balance's rows: one period's GLBal rows by account (and on
// request by item), off-balance accounts (group 600) left out, and a total
// row of the first-level account rows.

#include "books/balances/balance_books.h"

#include <array>
#include <vector>

namespace qb::common {
class PeriodCalendar;
}

namespace qb::books {

struct TrialBalanceSettings {
    int period = 0;       // below 1: the current period
    int acctLevel = 1;    // below 1: 1
    bool composite = true;  // "(综合本位币)"; otherwise the currency below
    QString cyCode, cyName;
    bool includeItems = false;
};

QString TrialBalanceColumnCaption(int col);  // 1 to 8

class TrialBalanceBook {
public:
    static constexpr int kFixedRows = 2;
    static constexpr int kCols = 8;

    // False when the query fails (the former rows stay).
    bool query(Db& db, const common::PeriodCalendar& calendar, const TrialBalanceSettings& s);

    const TrialBalanceSettings& settings() const { return m_settings; }
    int recordCount() const { return int(m_rows.size()); }
    int bodyRows() const { return recordCount() + 1; }  // with the total row
    const BalanceRow& row(int pos) const { return m_rows[std::size_t(pos)]; }
    // Opening debit and credit, period debit and credit, closing debit and credit.
    const std::array<Money, 6>& totals() const { return m_totals; }

    QString periodLabel() const { return m_periodLabel; }
    QString periodCaption() const { return m_periodCaption; }
    QString currencyLabel() const { return m_cyLabel; }
    QString titleSuffix() const { return m_titleSuffix; }
    QString printLine3() const;

    static QString headerText(int row);
    QStringList bodyCells(int bodyRow) const;
    // The ten export fields of a body row: period, currency name, the eight
    // cells (an empty amount cell gives "0").
    QStringList exportFields(int bodyRow) const;

private:
    TrialBalanceSettings m_settings;
    BookPrefs m_prefs;
    BookLookups m_lookups;
    std::vector<BalanceRow> m_rows;
    std::array<Money, 6> m_totals{};
    AccountRightCache m_rights;
    bool m_totalsMasked = false;  // a counted account the user may not see
    QString m_periodLabel, m_periodCaption, m_cyLabel, m_titleSuffix;
};

}  // namespace qb::books
