/*
 * Turns value-type numbers into amounts read from the ledger and budget tables. InfoOfValueType
 * maps a number to a table, a figure column and a way of using periods; FigureReader::figure takes
 * that description, gets the row through find or findCarried, and picks or splits the figure. The
 * rows come from a cache that loads one period of one source at a time for the account bounds, so
 * setAccountBounds must be called before the first read. RunFigureRequest is the frame around such
 * a request: it refreshes the lookups and turns failed reads and overflows into texts.
 */
#include "reports/formula_figures.h"

#include "reports/report_functions.h"
#include "reports/simulated_posting.h"

#include <stdexcept>

namespace qb::reports {

// Starts from an entry with source None, which is also the answer for an unknown number. Types 16
// to 29 are worked out as types 1 to 14 with baseTwin set: 17 becomes base 2, the opening balance
// when above zero, and 25 becomes base 10, the same for the closing balance.
ValueTypeInfo InfoOfValueType(int type) {
    ValueTypeInfo t;
    if (type == 48) {
        t.source = FigureSource::BudgetCumulative;
        t.periods = TypePeriods::Range;
        return t;
    }
    if (type >= 31 && type <= 36) {
        t.source = FigureSource::Quantities;
        static const int columns[] = {0, 1, 2, 3, 4, 5};
        static const TypePeriods periods[] = {TypePeriods::From, TypePeriods::Range, TypePeriods::Range,
                                              TypePeriods::Single, TypePeriods::Single, TypePeriods::To};
        // Both tables are indexed by the type less 31, so their entries must stay in step: type 34
        // gives column 3 (FYTDDebit) and a single period.
        t.column = columns[type - 31];
        t.periods = periods[type - 31];
        return t;
    }
    int base = type;
    if (type >= 16 && type <= 29) {
        base = type - 15;
        t.baseTwin = true;
    }
    switch (base) {
    case 1: case 2: case 3: case 4:
        t.source = FigureSource::Balances;
        t.column = 0;  // FBegBal
        t.periods = TypePeriods::From;
        break;
    case 5: case 6:
        t.source = FigureSource::Balances;
        t.column = base == 5 ? 1 : 2;
        t.periods = TypePeriods::Range;
        break;
    case 7: case 8:
        t.source = FigureSource::Balances;
        t.column = base == 7 ? 3 : 4;
        t.periods = TypePeriods::Single;
        break;
    case 9: case 10: case 11: case 12:
        t.source = FigureSource::Balances;
        t.column = 5;  // FEndBal
        t.periods = TypePeriods::To;
        break;
    case 13:
        t.source = FigureSource::ProfitAndLoss;
        t.column = 0;
        t.periods = TypePeriods::Range;
        break;
    case 14:
        t.source = FigureSource::ProfitAndLoss;
        t.column = 1;
        t.periods = TypePeriods::Single;
        break;
    case 15:
        if (t.baseTwin)
            return ValueTypeInfo{};  // 30 has no meaning
        t.source = FigureSource::Budget;
        t.periods = TypePeriods::Range;
        break;
    default:
        return ValueTypeInfo{};
    }
    // The flags test base and not type, so that a twin behaves like its plain type: 18 has base 3
    // and gets negativePart and debitCredit. Bases 4 and 12 match none of these tests and keep the
    // stored sign.
    t.positivePart = base == 2 || base == 10;
    t.negativePart = base == 3 || base == 11;
    t.debitCredit = t.positivePart || t.negativePart;
    t.signByDirection = base == 1 || base == 9 || base == 13 || base == 14;
    return t;
}

// Only a code of exactly 0 is replaced; a negative one goes through unchanged.
int ReadErrorCode(const Error& e) {
    return e.code != 0 ? e.code : 3000;
}

QString FigureRowKey(const QString& account, std::int32_t cls, const QString& item) {
    // Upper case lets codes that differ only in letter case share a row. The separator keeps the
    // parts apart: without it account 10 with class 11 and account 101 with class 1 would both
    // begin 1011.
    return account.toUpper() + QChar(0x1f) + QString::number(cls) + QChar(0x1f) + item.toUpper();
}

void ReadPeriodPart(const QString& periodPart, int& year, int& period) {
    QString inner = periodPart;
    if (inner.startsWith(u'('))
        inner = inner.mid(1, inner.size() - 2);
    // "(2024,3)" has become "2024,3" here and gives year 2024 and period 3. Text that is not a
    // whole number reads as 0, so ",3" gives year 0, which FormulaYear turns into the current
    // year.
    const qsizetype comma = inner.indexOf(u',');
    if (comma >= 0) {
        year = inner.left(comma).trimmed().toInt();
        period = inner.mid(comma + 1).trimmed().toInt();
    } else {
        period = inner.trimmed().toInt();
    }
}

void RunFigureRequest(Db& db, double& number, QString& text, const FigureRequestRun& run) {
    LookupsUse l(db);
    if (auto r = l->refresh(); !r) {
        text = QString::fromUtf8(kReadFailedText);
        return;
    }
    double result = number;
    QString answer = text;
    try {
        const std::optional<bool> stands = run(*l, result, answer);
        if (!stands) {
            text = QString::fromUtf8(kReadFailedText);
            return;
        }
        if (!*stands)
            return;
    } catch (const std::overflow_error&) {
        // Only std::overflow_error becomes a text; another exception leaves the function with
        // number and text unchanged.
        text = QStringLiteral("#溢出");
        return;
    }
    number = result;
    text = answer;
}

void MoveIntoYear(int& year, int& period, int n) {
    if (period >= 1 || n <= 0)
        return;
    const int q = period / n;  // truncated toward zero
    const int r = period % n;
    // With n = 12 a period of -1 gives q = 0 and r = -1, so period 11 of the year before; -12
    // gives q = -1 and r = 0, so period 12 two years before.
    year += q - 1;
    period = n + r;
}

int FormulaYear(int year, int currentYear) {
    if (year < 1)
        return currentYear + year;
    if (year <= 99)
        return 1900 + year;
    return year;
}

// A simulation applies only to the current year: for another year m_simulated stays false and the
// history tables are read. m_simulated and m_history are therefore never both true.
FigureReader::FigureReader(ReportLookups& lookups, int year, bool simulated, const QString& currency, bool baseRow)
    : m_l(lookups),
      m_year(year),
      m_history(year != lookups.currentYear()),
      m_simulated(simulated && year == lookups.currentYear()),
      m_currency(currency),
      m_base(baseRow) {}

FigureReader::~FigureReader() = default;

void FigureReader::setAccountBounds(const QString& lo, const QString& hi) {
    // New bounds make the cached rows incomplete, so they are dropped. That also ends the life of
    // the row pointers find has returned; bounds that differ only in letter case keep the cache.
    if (lo.toUpper() != m_lo || hi.toUpper() != m_hi)
        m_cache.clear();
    m_lo = lo.toUpper();
    m_hi = hi.toUpper();
}

QString FigureReader::tableOf(FigureSource source) const {
    switch (source) {
    case FigureSource::Balances:
        return m_simulated ? QString::fromLatin1(kSimBalances)
                           : m_history ? QStringLiteral("GLBalHist") : QStringLiteral("GLBal");
    case FigureSource::ProfitAndLoss:
        return m_simulated ? QString::fromLatin1(kSimProfitAndLoss)
                           : m_history ? QStringLiteral("GLPnLHist") : QStringLiteral("GLPnL");
    case FigureSource::Quantities:
        return m_simulated ? QString::fromLatin1(kSimQuantities)
                           : m_history ? QStringLiteral("GLQtyBalHist") : QStringLiteral("GLQtyBal");
    case FigureSource::Budget:
    case FigureSource::BudgetCumulative:
        return m_history ? QStringLiteral("GLBudgetHist") : QStringLiteral("GLBudget");
    case FigureSource::None:
        break;
    }
    return {};
}

Result<const FigureReader::Rows*> FigureReader::rows(FigureSource source, int period) {
    if (source == FigureSource::BudgetCumulative)
        source = FigureSource::Budget;
    const auto key = std::make_pair(int(source), period);
    if (auto it = m_cache.find(key); it != m_cache.end())
        return it->second.get();

    QString columns;
    bool currencyRows = true, quantities = false;
    switch (source) {
    case FigureSource::Balances:
        columns = QStringLiteral("FBegBal, FDebit, FCredit, FYtdDebit, FYtdCredit, FEndBal");
        break;
    case FigureSource::ProfitAndLoss:
        columns = QStringLiteral("fAmt, FYTD");
        break;
    case FigureSource::Quantities:
        columns = QStringLiteral("FBegQty, FDebit, FCredit, FYTDDebit, FYTDCredit, FEndQty");
        currencyRows = false;
        quantities = true;
        break;
    default:
        columns = m_l.budgetAdjust(m_history) ? QStringLiteral("IFNULL(FBudget, 0) + IFNULL(FAdjust, 0)")
                                              : QStringLiteral("IFNULL(FBudget, 0)");
        break;
    }
    // The key's leading columns (year, period, account) make this a range
    // read of the request's accounts.
    QString sql = QStringLiteral("SELECT FAcctID, FClsID, FObjID, %1 FROM %2 WHERE %3FPeriod = ? AND FAcctID >= ? AND "
                                 "FAcctID <= ?")
                      .arg(columns, tableOf(source), m_history ? QStringLiteral("FYear = ? AND ") : QString());
    if (currencyRows)
        sql += QStringLiteral(" AND FCyID = ? AND FBase = ?");
    auto q = m_l.statement(sql);
    if (!q)
        return q.error();
    Query& st = **q;
    // Binding follows the order of the question marks in the SQL: the year only for history
    // tables, then period and bounds, then currency and base flag only where those conditions were
    // added. A new condition needs its bind at the matching place.
    int i = 1;
    if (m_history)
        st.bind(i++, m_year);
    st.bind(i++, period);
    st.bind(i++, m_lo);
    st.bind(i++, m_hi);
    if (currencyRows) {
        // Budgets are read in their own currency rows.
        const bool base = source == FigureSource::Budget ? false : m_base;
        st.bind(i++, m_currency);
        st.bind(i++, base);
    }
    auto rows = std::make_unique<Rows>();
    // The first three columns form the key and the rest are figures: six for balances and
    // quantities, two for profit and loss, one for budgets. The limit of 6 keeps them inside the
    // arrays of Row.
    const int n = st.columnCount() - 3;
    auto r = st.forEach([&] {
        Row row;
        for (int c = 0; c < n && c < 6; ++c) {
            if (quantities)
                row.qty[size_t(c)] = st.isNull(3 + c) ? 0.0 : st.getDouble(3 + c);
            else
                row.money[size_t(c)] = st.getMoney(3 + c).raw();
        }
        rows->insert(FigureRowKey(st.getText(0), std::int32_t(st.getInt(1)), st.getText(2)), row);
    });
    st.reset();
    if (!r)
        return r.error();
    // The pointer is taken before ownership moves into the map. The rows stay at that address
    // while other periods are added, until the cache is cleared. A failed read is not stored, so
    // the next call tries again.
    const Rows* out = rows.get();
    m_cache.emplace(key, std::move(rows));
    return out;
}

Result<const FigureReader::Row*> FigureReader::find(FigureSource source, const QString& account, std::int32_t cls,
                                                    const QString& item, int period) {
    auto rs = rows(source, period);
    if (!rs)
        return rs.error();
    // A missing row is a success holding nullptr, which callers must tell apart from an error.
    const auto it = (*rs)->constFind(FigureRowKey(account, cls, item));
    return it == (*rs)->constEnd() ? nullptr : &it.value();
}

Result<const FigureReader::Row*> FigureReader::findCarried(FigureSource source, const QString& account,
                                                           std::int32_t cls, const QString& item, int period) {
    auto row = find(source, account, cls, item, period);
    if (!row || *row)
        return row;
    // With a first use in period 7, period 4 can borrow from period 1, while periods 1 and 7 keep
    // find's answer. A first period of 0 turns carrying off.
    const int first = m_l.firstPeriodOfUse(m_year);
    if (first == 0 || period < 2 || period >= first ||
        (source != FigureSource::Balances && source != FigureSource::Quantities))
        return row;
    auto bucket = find(source, account, cls, item, 1);
    if (!bucket || !*bucket)
        return bucket;
    const Row& b = **bucket;
    Row carried;
    // A period 1 closing of 500 with year-to-date debit 800 and credit 300 gives {500, 0, 0, 800,
    // 300, 500}.
    carried.money = {b.money[5], 0, 0, b.money[3], b.money[4], b.money[5]};
    carried.qty = {b.qty[5], 0, 0, b.qty[3], b.qty[4], b.qty[5]};
    // Source times 1000 plus period puts both into one integer: Balances, value 1, in period 4
    // gives 1004. A std::map keeps its elements in place, so the returned address survives later
    // insertions.
    const auto key = std::make_pair(int(source) * 1000 + period, FigureRowKey(account, cls, item));
    auto [it, added] = m_carried.insert_or_assign(key, carried);
    (void)added;
    return &it->second;
}

namespace {

Money fromQuantity(double q) {
    // A quantity that fromDouble cannot convert becomes zero instead of an error.
    return Money::fromDouble(q, Money::Decimals, Rounding::HalfAwayFromZero).value_or(Money());
}

}  // namespace

Result<std::optional<Money>> FigureReader::figure(const ValueTypeInfo& type, const QString& account, std::int32_t cls,
                                                  const QString& item, int period) {
    if (type.source == FigureSource::None)
        return std::optional<Money>();
    // The cumulative budget adds periods 1 to period and skips missing rows. With no row at all it
    // answers zero, where the other types answer nothing.
    if (type.source == FigureSource::BudgetCumulative) {
        std::optional<Money> sum;
        for (int p = 1; p <= period; ++p) {
            auto row = find(FigureSource::Budget, account, cls, item, p);
            if (!row)
                return row.error();
            if (*row)
                sum = sum.value_or(Money()) + Money::fromRaw((*row)->money[0]);
        }
        return std::optional<Money>(sum.value_or(Money()));
    }
    const Row* found = nullptr;
    if (type.periods == TypePeriods::Single) {
        // With rows in periods 2 and 5, a request for period 4 walks back past 3 and takes the row
        // of period 2.
        for (int p = period; p >= 1 && !found; --p) {
            auto row = find(type.source, account, cls, item, p);
            if (!row)
                return row.error();
            found = *row;
        }
    } else {
        // An opening or closing balance of a period before the first
        // period of use is the balance carried from period 1's rows.
        const bool balance = type.periods == TypePeriods::From || type.periods == TypePeriods::To;
        // A range type gets the row of this one period only: figure adds no span together, nor
        // does it apply signByDirection.
        auto row = balance ? findCarried(type.source, account, cls, item, period)
                           : find(type.source, account, cls, item, period);
        if (!row)
            return row.error();
        found = *row;
    }
    if (!found)
        return std::optional<Money>();
    if (type.source == FigureSource::Quantities)
        return std::optional<Money>(fromQuantity(found->qty[size_t(type.column)]));
    Money v = Money::fromRaw(found->money[size_t(type.column)]);
    // For a stored -300 a positivePart type gives 0 and a negativePart type gives 300. That zero
    // counts as found, unlike a missing row.
    if (type.positivePart)
        v = v.raw() > 0 ? v : Money();
    else if (type.negativePart)
        v = v.raw() < 0 ? -v : Money();
    return std::optional<Money>(v);
}

}  // namespace qb::reports
