#pragma once
// The account balance sheet's rows: GLBal rows of a period range of the
// current year by account (and on request by item and class total) and
// currency, with opening, period, year-to-date and closing figures, and a
// total row.  With unposted vouchers the selected rows are copied into
// memory and the unposted lines of the periods are added to the copy; the
// account set is never written.

#include "books/balances/balance_books.h"

#include <array>
#include <vector>

namespace qb::common {
class PeriodCalendar;
}

namespace qb::books {

struct AccountBalanceSettings {
    BookCyMode mode = BookCyMode::Base;  // 0 to 3
    QString cyCode, cyName;
    int firstPeriod = 0, lastPeriod = 0;     // below 1: the current period
    QString startAcct, endAcct;
    int acctLevel = 0;
    bool includeItems = false;
    bool includeUnposted = false;
    bool includeZeroRows = false;  // rows without closing balance and period movement
    bool accountFirst = false;     // order "科目,期间"
};

// "GLACBaseCy2" ... by mode; "" for another value.
QString BalanceLayoutId(int mode);
// The caption of a column 1 to 12 ("期间" ... "期末余额(贷方)").
QString BalanceColumnCaption(int col);

enum class AccountBalanceOutcome { Done, QueryFailed };

class AccountBalanceBook {
public:
    static constexpr int kFixedRows = 2;
    static constexpr int kCols = 12;

    // Runs the query.  A failure (reading or the replay) keeps the former
    // rows, totals and captions; the caller shows kBadQueryText.
    AccountBalanceOutcome query(Db& db, const common::PeriodCalendar& calendar, const AccountBalanceSettings& s);

    const AccountBalanceSettings& settings() const { return m_settings; }
    int recordCount() const { return int(m_rows.size()); }
    bool hasTotalRow() const { return m_settings.mode != BookCyMode::All; }
    int bodyRows() const { return recordCount() + (hasTotalRow() ? 1 : 0); }
    const BalanceRow& row(int pos) const { return m_rows[std::size_t(pos)]; }
    // Opening debit, opening credit, period debit, period credit,
    // year-to-date debit and credit, closing debit and credit.
    const std::array<Money, 8>& totals() const { return m_totals; }

    QString periodLabel() const { return m_periodLabel; }
    QString periodCaption() const { return m_periodCaption; }  // without "会计期间："
    QString currencyLabel() const { return m_cyLabel; }
    bool showPeriodColumn() const { return m_showPeriod; }
    QString titleSuffix() const { return m_titleSuffix; }
    QString printLine4() const;

    static QString headerText(int row);
    // The cells of a body row (1-based; the last is the total row outside
    // mode 3).  Empty when the row's account (mode 3: currency) is unknown.
    QStringList bodyCells(int bodyRow) const;

private:
    QString indentedName(const BalanceRow& r) const;
    static QString codeKey(const BalanceRow& r);

    Db* m_db = nullptr;
    AccountBalanceSettings m_settings;
    BookPrefs m_prefs;
    BookLookups m_lookups;
    std::vector<BalanceRow> m_rows;
    AccountRightCache m_rights;
    bool m_totalsMasked = false;  // a counted account the user may not see
    std::array<Money, 8> m_totals{};
    QString m_periodLabel, m_periodCaption, m_cyLabel, m_titleSuffix;
    bool m_showPeriod = false;
};

}  // namespace qb::books
