#pragma once
// The figures of account formulas: which table a value type reads, which
// figure of a row, and a reader that fetches the rows of one request once
// per period (one range query over the request's accounts) instead of one
// seek per row.  Shared by the account formula, MATCHCHR and RPTDATE.

#include "platform/money.h"
#include "reports/report_lookups.h"

#include <QHash>
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace qb::reports {

enum class FigureSource { None, Balances, ProfitAndLoss, Quantities, Budget, BudgetCumulative };
enum class TypePeriods { None, From, To, Range, Single };

// What a value type (1..36, 48) reads.
struct ValueTypeInfo {
    FigureSource source = FigureSource::None;
    int column = 0;          // figure of the row (see FigureReader::Row)
    TypePeriods periods = TypePeriods::None;
    bool positivePart = false;  // JC, JY: the figure when above 0
    bool negativePart = false;  // DC, DY: minus the figure when below 0
    bool signByDirection = false;  // C, Y, SY, SL and their twins: turned for a credit account
    bool baseTwin = false;   // 16..29: the base-currency row of a foreign currency
    bool debitCredit = false;  // 2, 3, 10, 11 and twins: the balance by side
};
ValueTypeInfo InfoOfValueType(int type);

// An error code of ours for a failed read (a locked or damaged set), shown
// as "#错误" and the number: the database's error number when it has one.
int ReadErrorCode(const Error& e);

class FigureReader {
public:
    // The rows of `year` (the current year's tables, or the history tables
    // under that year), the simulation's copies when `simulated`; amounts in
    // `currency` ("*" all currencies in base currency) and its base row when
    // `baseRow`.
    FigureReader(ReportLookups& lookups, int year, bool simulated, const QString& currency, bool baseRow);
    ~FigureReader();

    // Reading fetches the rows of the accounts from `lo` to `hi` (codes in
    // any letter case); every row asked for must lie in between.
    void setAccountBounds(const QString& lo, const QString& hi);

    // The figure of the type for one row and period: the exact row, or for
    // the single-period types the latest row at or before it; a missing row
    // gives nothing (nullopt).
    Result<std::optional<Money>> figure(const ValueTypeInfo& type, const QString& account, std::int32_t cls,
                                        const QString& item, int period);

    struct Row {
        std::array<std::int64_t, 6> money{};  // ten-thousandths
        std::array<double, 6> qty{};
    };
    // The row, or nullptr.
    Result<const Row*> find(FigureSource source, const QString& account, std::int32_t cls, const QString& item,
                            int period);
    // The balance row of a period as find gives it; for a period between 1
    // and the first period of use of a set enabled later in the year, which
    // holds no rows, the balances period 1's row carries into it: its
    // closing as the period's opening and closing, no movements, its year
    // to date.
    Result<const Row*> findCarried(FigureSource source, const QString& account, std::int32_t cls,
                                   const QString& item, int period);

private:
    using Rows = QHash<QString, Row>;
    Result<const Rows*> rows(FigureSource source, int period);
    QString tableOf(FigureSource source) const;

    ReportLookups& m_l;
    int m_year;
    bool m_history, m_simulated;
    QString m_currency;
    bool m_base;
    QString m_lo, m_hi;
    std::map<std::pair<int, int>, std::unique_ptr<Rows>> m_cache;
    std::map<std::pair<int, QString>, Row> m_carried;
};

// The key of a row in the reader's maps.
QString FigureRowKey(const QString& account, std::int32_t cls, const QString& item);

// The year and period of a period number counted from a year: a period
// below 1 lies in an earlier year (0 is the last period of the year before,
// -n the last of two years before).  n must be above 0.
void MoveIntoYear(int& year, int& period, int n);

// A formula's year: below 1 an offset from the current year, 1 to 99 the
// years 1901 to 1999, else as written.
int FormulaYear(int year, int currentYear);

// The "@" part of a named function's data argument: "(year,period)",
// "year,period" or "period" (the parentheses optional), into `year` and
// `period`; a part without a comma leaves `year` as it came.
void ReadPeriodPart(const QString& periodPart, int& year, int& period);

// Runs one request of a named function on the set's lookups.  `run` works
// on copies of the number and text and answers whether they stand, or
// nothing when a read failed: then the text is kReadFailedText, after an
// overflow "#溢出", and the number stays as it came.
using FigureRequestRun = std::function<std::optional<bool>(ReportLookups& lookups, double& number, QString& text)>;
void RunFigureRequest(Db& db, double& number, QString& text, const FigureRequestRun& run);

}  // namespace qb::reports
