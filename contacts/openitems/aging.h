#pragma once
// The aging analysis (账龄分析表): the amounts of one account and its
// sub-accounts still open on a cut-off date, spread over two to six age
// groups by the days from each line's own date to the cut-off.  Debit and
// credit lines are aged apart and never matched: a payment shows as a
// negative amount in the group of its own date.
//
// Lines: posted, not deleted voucher lines and opening rows, dated on or
// before the cut-off and not written off.  Amounts by currency mode: one
// currency (that currency's lines in their own amounts), composite (every
// currency in base amounts; an opening row's base balance shared in
// proportion to its debit or credit), or all currencies (each in its own).
// The crosstab sums the lines per item key and age group as they are read
// (no line goes through the scratch table).  A group no line falls into has
// no column.  Every amount shown is multiplied by
// the direction of the account (+1 for "D", else -1).

#include "contacts/openitems/open_item_key.h"
#include "platform/money.h"
#include "platform/result.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::contacts {

inline constexpr int kMaxAgingGroups = 6;
using AgingTexts = std::array<QString, kMaxAgingGroups>;

struct AgingGroups {
    int count = 0;                               // the open-ended group included
    std::array<int, kMaxAgingGroups> bounds{};   // upper bounds in days, groups 0..count-2
    AgingTexts titles;
};

// The groups as the build reads them: up to the box holding "...".  Nullopt
// when a days box is blank before it (the build then ends, changing nothing).
std::optional<AgingGroups> ReadAgingGroups(const AgingTexts& titles, const AgingTexts& days);

// The titles recomputed from the days after a key release in any box:
// "1至30天", "31至60天", ...; "..." gives "<n>天以上" and clears every box
// after it.  Box 5's title is never recomputed.
void RecomputeAgingTitles(AgingTexts& titles, AgingTexts& days);

// The check of the groups on OK; the message is already wrapped at 34
// bytes, `box` is the days box to focus.
struct AgingGroupRefusal {
    QString message;
    int box = 0;
};
std::optional<AgingGroupRefusal> CheckAgingGroups(const AgingTexts& titles, const AgingTexts& days);

enum class AgingCurrencyMode { One, Composite, All };

struct AgingFilter {
    QString acct;
    QDate cutoff;
    AgingCurrencyMode mode = AgingCurrencyMode::One;
    QString currency;  // the one currency
    AgingGroups groups;
};

struct AgingRow {
    ItemKey key;
    std::array<Money, kMaxAgingGroups> values{};
    std::array<bool, kMaxAgingGroups> has{};  // a line of the row lies in the group
    Money amount() const;
};

inline constexpr char kAgingFailedText[] = "在生成账龄分析的过程中发生了错误，请退出或检查条件重试。";

// The analysis of one build, and the texts of its grid.
class AgingReport {
public:
    // Builds anew under the window's key (its scratch rows replaced).
    Result<void> build(Db& db, Db& temp, std::int32_t key, const AgingFilter& filter);

    const AgingFilter& filter() const { return m_filter; }
    const std::vector<AgingRow>& rows() const { return m_rows; }
    // Whether the crosstab has a column for group g (from 0).
    bool groupOccurs(int g) const { return m_occurs[std::size_t(g)]; }
    Money groupTotal(int g) const { return m_totals[std::size_t(g)]; }
    Money grandTotal() const { return m_grand; }
    int direction() const { return m_direction; }
    int lineCount() const { return m_lines; }

    // Grid: columns 11 + groups; body rows, then the total and share rows.
    int columnCount() const { return 11 + m_filter.groups.count; }
    int bodyRows() const { return int(m_rows.size()); }
    QString heading() const { return m_heading; }
    // Which of columns 1..10 show, from the account; K the column of the
    // captions of the total and share rows.
    bool columnHidden(int col) const;
    int captionColumn() const { return m_k; }
    // The cells of body row i (from 0), of the total row and of the share row.
    QStringList bodyCells(int index) const;
    QStringList totalCells() const;
    QStringList shareCells() const;
    // The account's name path and the caption of the amount column.
    QString accountPath() const { return m_accountPath; }
    QString currencyName() const { return m_currencyName; }

private:
    QString money(Money m) const;
    QString itemName(std::int32_t cls, const QString& code) const;

    AgingFilter m_filter;
    std::vector<AgingRow> m_rows;
    std::array<bool, kMaxAgingGroups> m_occurs{};
    std::array<Money, kMaxAgingGroups> m_totals{};
    Money m_grand;
    int m_direction = 1;
    int m_lines = 0;
    int m_k = 2;
    std::array<bool, 10> m_hidden{};
    QString m_heading;
    QString m_accountPath;
    QString m_currencyName;
    QHash<QString, QString> m_names;  // "<class>\1<code>" folded -> name, and "\1<acct>" -> account name
};

}  // namespace qb::contacts
