/*
 * Builds the rows of the fund daily and period reports from the journals and balance tables, and
 * supplies the headers, cells, column names and layout ids for showing them. BuildFundReport makes
 * a Builder, whose run calls prepare first and then fillRow for each account it keeps; fillRow
 * relies on the currency list, rates and balance period that prepare leaves in the members. Kinds
 * 0 and 1 work in a single currency, the others over all currencies, and only kind 4 keeps amounts
 * per currency. The Fund functions share no state but must agree on one column order for each
 * kind.
 */
#include "cashier/fund_report.h"

#include "cashier/cashier_prefs.h"
#include "cashier/journal_helpers.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "platform/sql/db.h"

#include <QHash>
#include <algorithm>
#include <map>
#include <tuple>

namespace qb::cashier {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Codes beginning with a code, as an index range.
const char kUnder[] = "FAcctID >= ? AND FAcctID < ?";

// The upper bound is the code followed by U+FFFF, so 1001 takes in 1001 and 100101 but not 1002.
// The two values must be bound in the order of the placeholders in kUnder.
Params under(const QString& code) {
    return {Value(code), Value(QString(code + QChar(0xFFFF)))};
}

// Lookups in m_divides and m_periodRates go through this form, so " usd" and "USD" meet in one
// entry.
QString key(const QString& code) {
    return code.trimmed().toUpper();
}

// One Builder serves one run: prepare appends to the currency list and the factor lists, and run
// moves the report out. The database and the settings are held by reference and must outlive it.
class Builder {
public:
    Builder(Db& db, const FundReportSettings& s) : m_db(db), m_s(s) {}

    Result<FundReport> run(const FundProgress& progress);

private:
    Result<void> prepare();
    Result<double> factor(const QString& currency, double rate);
    Result<double> periodRate(int period, const QString& currency);
    // The rates of the first and the last period of a period report.
    Result<std::pair<double, double>> rangeRates(const QString& currency);
    Result<Money> balanceBefore(bool cash, const QString& account, const QString& currency);
    Result<void> fillRow(DailyReportRow& row, bool cash);
    // amount x factor rounded to the cent; a whole-cent amount at factor 1
    // is itself.
    static Money convert(Money amount, double f) {
        // At factor 1 an amount with parts of a cent is still rounded: 12.345 becomes 12.35 and
        // -12.345 becomes -12.35.
        if (f == 1.0 && amount.raw() % 100 == 0)
            return amount;
        return amount.scaled(f, Rounding::HalfAwayFromZero, 2);
    }
    // Searches the first m_n entries, so the combined "*" entry is never found. -1 means a
    // currency that is not in the list; callers must test for it before indexing.
    int entryOf(const QString& currency) const {
        const QString c = currency.trimmed();
        for (int i = 0; i < m_n; ++i)
            if (c.compare(m_report.currencies[size_t(i)].code.trimmed(), Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    // The factor of a row's currency: entry i (or -1, the row's own code)
    // at the rate of the report (daily) or of the row's period.
    Result<double> rowFactor(int i, const QString& currency, int period);

    Db& m_db;
    const FundReportSettings& m_s;
    FundReport m_report;
    CashierPrefs m_prefs;
    // The number of real currencies. m_report.currencies holds one more once prepare has added the
    // combined entry at the end.
    int m_n = 0;
    // By key(): true where the currency's rate divides instead of multiplies.
    QHash<QString, bool> m_divides;
    // The daily report's rates of its period: the rate of the report
    // currency, per entry, and whether any rate row exists.
    double m_rate = 1;
    std::vector<double> m_rates;
    bool m_anyRate = false;
    // Rates already read by periodRate, by period and key(); a fallback rate of 1 is kept here as
    // well.
    std::map<std::pair<int, QString>, double> m_periodRates;
    // Period report: the factor of entry i in period p at [i][p - Ps].
    std::vector<std::vector<double>> m_periodFactors;
    // Daily report: the factor of entry i at its rate (kinds 2, 4) or at
    // the report currency's rate (kinds 0, 1).
    std::vector<double> m_dayFactors;
    // The balance base: first day of the balance period, its number.
    QDate m_from, m_to;  // daily: D; period: Ds .. De
    int m_balancePeriod = 1;
    QDate m_balanceFrom;
    int m_reportPeriod = 0;  // daily P, period Pe
};

// The order of the steps matters: the currency list and m_n come before the rates, which entryOf
// places by entry; m_from comes before the balance period; the factors come last, as they need
// both the rates and m_divides.
Result<void> Builder::prepare() {
    auto prefs = ReadCashierPrefs(m_db);
    if (!prefs)
        return prefs.error();
    m_prefs = *prefs;
    // The currency list.
    auto base = m_db.scalar(QStringLiteral("SELECT FCyName FROM GLCy WHERE FCyID = ?"), {m_prefs.baseCurrency});
    if (!base)
        return base.error();
    // The base currency goes in first, so it is entry 0 even when GLCy has no row for it; its name
    // is then empty.
    m_report.currencies.push_back({m_prefs.baseCurrency, base->isMissing() ? QString() : base->toText()});
    auto q = m_db.prepare(QStringLiteral("SELECT FCyID, FCyName, FOper FROM GLCy WHERE FCyID <> '*'"));
    if (!q)
        return q.error();
    if (auto r = q->forEach([&] {
            const QString code = q->getText(0);
            // An operator other than "*", a blank one included, marks the rate as a divisor. The
            // base currency is recorded too, although it is not listed a second time below.
            m_divides.insert(key(code), q->getText(2).trimmed() != QLatin1String("*"));
            if (key(code) != key(m_prefs.baseCurrency))
                m_report.currencies.push_back({code, q->getText(1)});
        });
        !r)
        return r.error();
    // Counted before the combined entry is added, so loops up to m_n cover real currencies only,
    // while the combined entry stays last, where FundHeaderRow2 expects it.
    m_n = int(m_report.currencies.size());
    m_report.currencies.push_back({QStringLiteral("*"), u("综合本位币")});

    if (m_s.periodReport) {
        m_from = db::PeriodDate(m_db, m_prefs.currentYear, m_s.startPeriod, 1);
        m_to = db::PeriodDate(m_db, m_prefs.currentYear, m_s.endPeriod, 2);
        m_reportPeriod = m_s.endPeriod;
        // Whether any rate lies in the range.
        QString sql = QStringLiteral("SELECT 1 FROM GLRate WHERE FPeriod >= ? AND FPeriod <= ?");
        Params p{m_s.startPeriod, m_s.endPeriod};
        // "*" stands for all currencies, so the rate query is narrowed only for a single one.
        if (m_s.currency != QLatin1String("*")) {
            sql += QStringLiteral(" AND FCyID = ?");
            p.push_back(m_s.currency);
        }
        auto any = m_db.scalar(sql + QStringLiteral(" LIMIT 1"), p);
        if (!any)
            return any.error();
        // In the kinds over all currencies fillRow leaves movements unconverted when this is
        // false.
        m_anyRate = !any->isMissing();
    } else {
        m_from = m_to = m_s.date;
        auto reportPeriod = db::ReadPeriodOfDate(m_db, m_s.date);
        if (!reportPeriod)
            return reportPeriod.error();
        m_reportPeriod = *reportPeriod;
        QString sql = QStringLiteral("SELECT FCyID, FBegRate FROM GLRate WHERE FPeriod = ?");
        Params p{m_reportPeriod};
        if (m_s.currency != QLatin1String("*")) {
            sql += QStringLiteral(" AND FCyID = ?");
            p.push_back(m_s.currency);
        }
        auto r = m_db.prepare(sql);
        if (!r)
            return r.error();
        r->bindAll(p);
        // A currency without a rate row in the period keeps the rate 1.
        m_rates.assign(size_t(m_n), 1.0);
        bool first = true;
        if (auto w = r->forEach([&] {
                m_anyRate = true;
                const double rate = r->isNull(1) ? 0 : r->getDouble(1);
                // With one currency chosen the query returns only its rows, so the first row gives
                // the report's rate. A null or zero rate counts as 1, and with no row m_rate keeps
                // its initial 1.
                if (first) {
                    m_rate = rate == 0 ? 1 : rate;
                    first = false;
                }
                const int i = entryOf(r->getText(0));
                if (i >= 0)
                    m_rates[size_t(i)] = rate == 0 ? 1 : rate;
            });
            !w)
            return w.error();
    }
    // The balance period of the journals' own balance rule.
    auto last = m_db.scalar(QStringLiteral("SELECT MAX(FPeriod) FROM TRBankJnlBal"));
    if (!last)
        return last.error();
    auto fromPeriod = db::ReadPeriodOfDate(m_db, m_from);
    if (!fromPeriod)
        return fromPeriod.error();
    // The latest period with balances, but not later than the period of the first report day and
    // not below 1. With balances up to period 7 and a first day in period 5 this is 5; with
    // balances up to period 3 it is 3.
    m_balancePeriod = std::max(1, std::min(int(last->toInt()), *fromPeriod));
    m_balanceFrom = db::PeriodDate(m_db, m_prefs.currentYear, m_balancePeriod, 1);
    const bool single = m_s.kind == 0 || m_s.kind == 1;
    // The factors are worked out once here, so that walking the journal rows needs no rate query
    // for listed currencies within the range.
    for (int i = 0; i < m_n; ++i) {
        const QString code = m_report.currencies[size_t(i)].code;
        if (m_s.periodReport) {
            std::vector<double> f;
            for (int p = m_s.startPeriod; p <= m_s.endPeriod; ++p) {
                auto rate = periodRate(p, code);
                if (!rate)
                    return rate.error();
                // The result of factor is used without a check here and in fillRow because factor
                // has no failing path. If it ever gets one, these places need the check.
                f.push_back(*factor(code, *rate));
            }
            m_periodFactors.push_back(std::move(f));
        } else {
            // Kinds 0 and 1 apply the report currency's rate to every entry; the other kinds take
            // each entry's own rate. Whether to multiply or divide still depends on the entry's
            // code.
            m_dayFactors.push_back(*factor(code, single ? m_rate : m_rates[size_t(i)]));
        }
    }
    return {};
}

// Picks the factor for one journal row, from the lists of prepare where it can. With a start
// period of 3, a row of period 5 reads position 2 of its currency's list.
Result<double> Builder::rowFactor(int i, const QString& currency, int period) {
    if (m_s.periodReport) {
        if (i >= 0 && period >= m_s.startPeriod && period <= m_s.endPeriod)
            return m_periodFactors[size_t(i)][size_t(period - m_s.startPeriod)];
        // A currency outside the list, or a row whose FPeriod lies outside the range although its
        // date lies within, gets its rate from periodRate.
        auto rate = periodRate(period, currency);
        if (!rate)
            return rate.error();
        return factor(currency, *rate);
    }
    if (i >= 0)
        return m_dayFactors[size_t(i)];
    const bool single = m_s.kind == 0 || m_s.kind == 1;
    // For kinds over all currencies an unlisted currency counts at rate 1.
    return factor(currency, single ? m_rate : 1.0);
}

// Turns a rate into the number to multiply by. A rate of 4 gives 4 for a multiplying currency and
// 0.25 for a dividing one. A currency missing from m_divides multiplies, and a zero rate gives 0
// rather than a division by zero.
Result<double> Builder::factor(const QString& currency, double rate) {
    auto it = m_divides.find(key(currency));
    if (it == m_divides.end() || !it.value())
        return rate;
    return rate == 0 ? 0.0 : 1.0 / rate;
}

// Takes the first rate at or after the period, so a period without a rate borrows from the next
// one that has it: with rates in periods 2 and 5, period 3 gets the rate of 5. With none later, or
// a zero rate, the result is 1.
Result<double> Builder::periodRate(int period, const QString& currency) {
    const auto k = std::make_pair(period, key(currency));
    if (auto it = m_periodRates.find(k); it != m_periodRates.end())
        return it->second;
    auto v = m_db.scalar(QStringLiteral("SELECT FBegRate FROM GLRate WHERE FCyID = ? AND FPeriod >= ? "
                                        "ORDER BY FPeriod LIMIT 1"),
                         {currency, period});
    if (!v)
        return v.error();
    double rate = v->isMissing() ? 0 : v->toDouble();
    if (rate == 0)
        rate = 1;
    m_periodRates[k] = rate;
    return rate;
}

// The journal balance of the account (and every code below it) in the
// currency before the first report day: the opening of the balance period
// plus the rows from its first day.
Result<std::pair<double, double>> Builder::rangeRates(const QString& currency) {
    auto opening = periodRate(m_s.startPeriod, currency);
    auto closing = periodRate(m_s.endPeriod, currency);
    if (!opening)
        return opening.error();
    if (!closing)
        return closing.error();
    return std::make_pair(*opening, *closing);
}

// The opening comes from TRBankJnlBal for cash and bank accounts alike; only the movements come
// from the journal that the cash flag selects. The report day itself is left out, because fillRow
// adds its movements afterwards.
Result<Money> Builder::balanceBefore(bool cash, const QString& account, const QString& currency) {
    Params p{m_balancePeriod};
    const Params acct = under(account);
    p.insert(p.end(), acct.begin(), acct.end());
    p.push_back(currency);
    auto opening = SumOfMoney(m_db,
                         QStringLiteral("SELECT SUM(FBegBal) FROM TRBankJnlBal WHERE FPeriod = ? AND %1 AND FCyID = ? "
                                        "AND IFNULL(FBase, 0) = 0")
                             .arg(QLatin1String(kUnder)),
                         p);
    if (!opening)
        return opening.error();
    // The rows between the balance period's first day and the report day.
    // A day of a year before lies before the first balance period (the
    // year-end close carried that year's closing into period 1): its
    // balance is that opening less the rows from the day on.
    const bool before = m_from < m_balanceFrom;
    // The dates are swapped when the day lies before the balance period, so the earlier one is
    // always the lower bound. The values must keep the order of the placeholders: code range,
    // currency, from, to.
    Params r = acct;
    r.push_back(currency);
    r.push_back(before ? m_from : m_balanceFrom);
    r.push_back(before ? m_balanceFrom : m_from);
    auto moves = SumOfMoney(m_db,
                       QStringLiteral("SELECT SUM(IFNULL(FDebit, 0) - IFNULL(FCredit, 0)) FROM %1 WHERE %2 AND "
                                      "FCyID = ? AND FDate >= ? AND FDate < ?")
                           .arg(cash ? QStringLiteral("TRCashJnl") : QStringLiteral("TRBankJnl"), QLatin1String(kUnder)),
                       r);
    if (!moves)
        return moves.error();
    // With an opening of 1000 and net movements of 200 between the two days, a later report day
    // gives 1200 and an earlier one 800. When both days are the same the range is empty and the
    // opening stands.
    return before ? *opening - *moves : *opening + *moves;
}

// Fills a row whose account is already set. The opening is also the starting value of the closing,
// the movements are then added to the closing, and the signs are turned into directions last;
// turning them earlier would make the movements add to the wrong side.
Result<void> Builder::fillRow(DailyReportRow& row, bool cash) {
    const QString a = row.account.trimmed();
    const int kind = m_s.kind;
    const bool single = kind == 0 || kind == 1;
    std::vector<DailyAmounts>& work = row.perCurrency;
    // One slot more than the real currencies. The last slot stays zero, as the combined amounts
    // are kept in the Base fields of the row.
    work.assign(size_t(m_n + 1), DailyAmounts{});
    // 1. The balance period of the account.
    Params bp = under(a);
    bp.push_back(m_reportPeriod);
    auto b = m_db.scalar(QStringLiteral("SELECT MAX(FPeriod) FROM TRBankJnlBal WHERE %1 AND FPeriod <= ?")
                             .arg(QLatin1String(kUnder)),
                         bp);
    if (!b)
        return b.error();
    // An account without a balance row gets 0, so the period condition of the daily query below
    // does not hold back its movements.
    const int B = b->isMissing() ? 0 : int(b->toInt());
    // 3. The opening: the journal's balance before the first report day, as
    // the journals read it, whether or not the account has a balance row of
    // its own (one added after the opening balances has none).
    {
        if (single) {
            auto bal = balanceBefore(cash, a, m_s.currency);
            if (!bal)
                return bal.error();
            row.opening = row.closing = *bal;
            double rOpen = m_rate, rClose = m_rate;
            if (m_s.periodReport) {
                auto rates = rangeRates(m_s.currency);
                if (!rates)
                    return rates.error();
                std::tie(rOpen, rClose) = *rates;
            }
            auto fo = factor(m_s.currency, rOpen);
            auto fc = factor(m_s.currency, rClose);
            // The same balance is valued at two rates in a period report: 100 at 7.0 opens with
            // 700, and at 7.1 the closing starts from 710. The closing in base currency therefore
            // need not equal opening plus receipts less payments.
            row.openingBase = convert(*bal, *fo);
            row.closingBase = convert(*bal, *fc);
        } else {
            // Every currency; without any rate row its rates count as 1, as
            // the movements below do.
            for (int i = 0; i < m_n; ++i) {
                const QString code = m_report.currencies[size_t(i)].code;
                auto bal = balanceBefore(cash, a, code);
                if (!bal)
                    return bal.error();
                double rOpen = 1, rClose = 1;
                if (m_s.periodReport) {
                    auto rates = rangeRates(code);
                    if (!rates)
                        return rates.error();
                    std::tie(rOpen, rClose) = *rates;
                } else {
                    rOpen = rClose = m_rates[size_t(i)];
                }
                // Each currency is converted and rounded to the cent before it is added, so the
                // total is a sum of rounded amounts.
                row.openingBase += convert(*bal, *factor(code, rOpen));
                row.closingBase += convert(*bal, *factor(code, rClose));
                work[size_t(i)].opening = work[size_t(i)].closing = *bal;
            }
        }
    }
    // 4. The movements.
    Params p = under(a);
    QString sql = QStringLiteral("SELECT FCyID, FDebit, FCredit, FPeriod FROM %1 WHERE %2")
                      .arg(cash ? QStringLiteral("TRCashJnl") : QStringLiteral("TRBankJnl"), QLatin1String(kUnder));
    if (m_s.periodReport) {
        sql += QStringLiteral(" AND FDate >= ? AND FDate <= ?");
        p.push_back(m_from);
        p.push_back(m_to);
    } else {
        // The daily report reads a single day, and only rows from the account's own balance period
        // B on.
        sql += QStringLiteral(" AND FPeriod >= ? AND FDate = ?");
        p.push_back(B);
        p.push_back(m_from);
    }
    if (m_s.currency != QLatin1String("*")) {
        sql += QStringLiteral(" AND FCyID = ?");
        p.push_back(m_s.currency);
    }
    auto q = m_db.prepare(sql);
    if (!q)
        return q.error();
    q->bindAll(p);
    // The row callback returns nothing, so a rate error is kept here, the remaining rows are
    // passed over, and the error is returned after the walk.
    std::optional<Error> failed;
    auto walked = q->forEach([&] {
        if (failed)
            return;
        const QString cy = q->getText(0);
        const Money debit = q->getMoney(1);
        // A non-zero debit makes the row a receipt and its credit is not read. Every other row
        // counts as a payment of its credit.
        const bool receipt = !debit.isZero();
        const Money amount = receipt ? debit : q->getMoney(2);
        const int i = entryOf(cy);
        Money base = amount;
        // Over all currencies with no rate row found, the base amount is the amount itself. Kinds
        // 0 and 1 always convert, at rate 1 if nothing better is known.
        if (single || m_anyRate) {
            auto f = rowFactor(i, cy, int(q->getInt(3)));
            if (!f) {
                failed = f.error();
                return;
            }
            base = convert(amount, *f);
        }
        if (receipt) {
            row.receiptsBase += base;
            row.closingBase += base;
            ++row.receiptCount;
            if (single) {
                row.receipts += amount;
                // Opening, receipts and payments in the original currency are kept in the row
                // itself only for kinds 0 and 1. The other kinds use the slots, and a currency
                // outside the list then reaches only the base totals and the counts.
                row.closing += amount;
            } else if (i >= 0) {
                work[size_t(i)].receipts += amount;
                work[size_t(i)].closing += amount;
            }
        } else {
            row.paymentsBase += base;
            row.closingBase -= base;
            ++row.paymentCount;
            if (single) {
                row.payments += amount;
                row.closing -= amount;
            } else if (i >= 0) {
                work[size_t(i)].payments += amount;
                work[size_t(i)].closing -= amount;
            }
        }
    });
    if (!walked)
        return walked.error();
    if (failed)
        return *failed;
    // 5. Directions.
    auto direction = [](Money v) { return v.isZero() ? u("平") : v.isNegative() ? u("贷") : u("借"); };
    // The sign of the base total decides the direction, and a negative total is shown as a
    // positive amount on the credit side. A total of -300 becomes 贷 300; the currency amounts turn
    // with it, so -50 becomes 50 and 20 becomes -20.
    row.openingDirection = direction(row.openingBase);
    if (row.openingBase.isNegative()) {
        row.openingBase = -row.openingBase;
        if (kind == 4) {
            for (int i = 0; i < m_n; ++i)
                work[size_t(i)].opening = -work[size_t(i)].opening;
        } else {
            row.opening = -row.opening;
        }
    }
    // The closing is judged by its own sign, so a row can open on 借 and close on 贷.
    row.closingDirection = direction(row.closingBase);
    if (row.closingBase.isNegative()) {
        row.closingBase = -row.closingBase;
        if (kind == 4) {
            for (int i = 0; i < m_n; ++i)
                work[size_t(i)].closing = -work[size_t(i)].closing;
        } else {
            row.closing = -row.closing;
        }
    }
    // Only kind 4 shows currency columns, so the other kinds hand on an empty list.
    if (kind != 4)
        work.clear();
    return {};
}

Result<FundReport> Builder::run(const FundProgress& progress) {
    if (auto r = prepare(); !r)
        return r.error();
    // Every account code, to tell detail accounts.
    auto all = m_db.prepare(QStringLiteral("SELECT FAcctID FROM GLAcct ORDER BY FAcctID"));
    if (!all)
        return all.error();
    QStringList codes;
    if (auto r = all->forEach([&] { codes << all->getText(0); }); !r)
        return r.error();
    // Looks at the first code after the given one; if that begins with the code, the account has
    // accounts below it. Among 1001, 100101 and 1002, 1001 is not a detail account and 1002 is.
    // The binary search needs the codes sorted in the same order as its comparison, without regard
    // to case.
    auto isDetail = [&](const QString& code) {
        auto it = std::upper_bound(codes.begin(), codes.end(), code,
                                   [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        return it == codes.end() || !it->startsWith(code, Qt::CaseInsensitive);
    };
    const QString cash = m_prefs.cashAccount.trimmed();
    // Accepts accounts under the cash code and accounts marked as bank accounts. The test for an
    // empty cash code is needed because a prefix of length zero would match every account.
    auto q = m_db.prepare(QStringLiteral("SELECT FAcctID, FAcctName, FForCy FROM GLAcct WHERE "
                                         "((? <> '' AND substr(FAcctID, 1, length(?)) = ? COLLATE NOCASE) OR "
                                         "IFNULL(FIsBankAc, 0) <> 0) AND FAcctID >= ? AND FAcctID <= ? "
                                         "ORDER BY FAcctID"));
    if (!q)
        return q.error();
    // The cash code fills three placeholders, then come the bounds of the range. The bounds
    // compare whole codes, so an end of 1002 takes in 1002 but not 100201.
    q->bindAll({cash, cash, cash, m_s.startAccount.trimmed(), m_s.endAccount.trimmed()});
    struct Account {
        QString code, name, forCy;
    };
    std::vector<Account> accounts;
    // The accounts are read in full before fillRow runs its own queries, which also gives the
    // total that progress reports.
    if (auto r = q->forEach([&] { accounts.push_back({q->getText(0), q->getText(1), q->getText(2)}); }); !r)
        return r.error();
    q->reset();
    const int total = int(accounts.size());
    m_report.rows.reserve(101);
    int done = 0;
    for (const Account& a : accounts) {
        ++done;
        // A daily report in one currency leaves out detail accounts kept in another. An account
        // with others below it stays, as those may hold the currency. A blank FForCy means the
        // base currency, and "*" fits any currency.
        if (!m_s.periodReport && (m_s.kind == 0 || m_s.kind == 1) && isDetail(a.code)) {
            const QString forCy = a.forCy.trimmed().isEmpty() ? m_prefs.baseCurrency : a.forCy.trimmed();
            if (forCy != QLatin1String("*") && key(forCy) != key(m_s.currency)) {
                // A skipped account still counts as done, so progress reaches the total, and the
                // user can stop here as well.
                if (progress && !progress(done, total)) {
                    m_report.stopped = true;
                    break;
                }
                continue;
            }
        }
        DailyReportRow row;
        row.account = row.shownCode = a.code;
        // Two spaces for each level, with at least one level: level 1 is indented by 2 and level 3
        // by 6. FundRowCells cuts only trailing spaces, so the indent survives.
        row.shownName = QString(2 * std::max(1, db::AccountLevelOfCode(a.code)), QLatin1Char(' ')) + a.name;
        // An account under the cash code reads the cash journal even if it is also marked as a
        // bank account.
        if (auto r = fillRow(row, !cash.isEmpty() && a.code.startsWith(cash, Qt::CaseInsensitive)); !r)
            return r.error();
        if (m_report.rows.size() == m_report.rows.capacity())
            m_report.rows.reserve(m_report.rows.capacity() + 100);
        m_report.rows.push_back(std::move(row));
        // Asked after the row is stored, so a stopped report keeps the finished rows and is marked
        // as stopped.
        if (progress && !progress(done, total)) {
            m_report.stopped = true;
            break;
        }
    }
    // A member is not moved on return by itself; the explicit move avoids copying all the rows and
    // leaves the Builder spent.
    return std::move(m_report);
}

QString amountText(Money m) {
    return m.toString(2);
}

}  // namespace

// An empty progress is allowed. Otherwise it receives the accounts done and their total, and
// returns false to stop.
Result<FundReport> BuildFundReport(Db& db, const FundReportSettings& settings, const FundProgress& progress) {
    Builder b(db, settings);
    return b.run(progress);
}

// Here n leaves out the combined entry. Kind 4 has 3 leading columns, 4 groups of n + 1, the
// closing direction and 2 counts: 22 columns for n = 3. The headers, cells and names below must
// give the same number.
int FundColumnCount(int kind, int n) {
    if (kind == 1)
        return 14;
    if (kind == 4)
        return 4 * n + 10;
    return 10;
}

// Each bar ends one column, so the bars must add up to FundColumnCount. In kind 1 they come to 3 +
// 2 + 2 + 3 + 2 + 2 = 14.
QString FundHeaderRow1(bool periodReport, int kind, int n) {
    const QString open = u(periodReport ? "期初余额" : "昨日余额");
    const QString debit = u(periodReport ? "本期借方" : "今日借方");
    const QString credit = u(periodReport ? "本期贷方" : "今日贷方");
    const QString close = u(periodReport ? "期末余额" : "今日余额");
    const QString head = u("科目编码$|科目名称$|方$|");
    const QString tail = u("借方$|贷方$|");
    if (kind == 1)
        return head + open + u("+||") + debit + u("+||") + credit + u("+||方$|") + close + u("+||") + tail;
    if (kind == 4) {
        // These n bars and the one added after them make the n + 1 columns of a group.
        const QString g = QStringLiteral("+|").repeated(n);
        return head + open + g + QLatin1Char('|') + debit + g + QLatin1Char('|') + credit + g + u("|方$|") + close +
               g + QLatin1Char('|') + tail;
    }
    return head + open + u("$|") + debit + u("$|") + credit + u("$|方$|") + close + u("$|") + tail;
}

// The second header line, with as many bars as the first. Its 向 stands below the 方 of the first
// line, so together they read 方向.
QString FundHeaderRow2(int kind, const std::vector<FundCurrency>& currencies) {
    if (kind == 1)
        return u("||向|原币|本位币|原币|本位币|原币|本位币|向|原币|本位币|笔数|笔数|");
    if (kind == 4) {
        QString s;
        // Stops before the last entry, the combined one, whose caption is written after the loop.
        // Written as i + 1 < size, the test also holds for an empty list, where size - 1 would
        // wrap round.
        for (size_t i = 0; i + 1 < currencies.size(); ++i)
            s += currencies[i].name.trimmed() + QLatin1Char('|');
        s += u("综合本位币|");
        return u("||向|") + s + s + s + u("向|") + s + u("笔数|笔数|");
    }
    return u("||向||||向||笔数|笔数|");
}

// Gives the cells in the column order of the headers. A new column must be added here, in both
// header lines, in the names and in FundColumnCount together.
QStringList FundRowCells(const FundReport& report, int kind, const DailyReportRow& r) {
    QString name = r.shownName;
    while (name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    QStringList c{r.shownCode, name, r.openingDirection};
    const int n = report.n();
    // Writes one amount per currency, picked by the member pointer, and then the base total. A
    // currency without a slot in the row gives an empty cell, so the later columns keep their
    // places.
    auto group = [&](Money DailyAmounts::*field, Money base) {
        for (int i = 0; i < n; ++i)
            c << (size_t(i) < r.perCurrency.size() ? amountText(r.perCurrency[size_t(i)].*field) : QString());
        c << amountText(base);
    };
    if (kind == 1) {
        c << amountText(r.opening) << amountText(r.openingBase) << amountText(r.receipts) << amountText(r.receiptsBase)
          << amountText(r.payments) << amountText(r.paymentsBase) << r.closingDirection << amountText(r.closing)
          << amountText(r.closingBase);
    } else if (kind == 4) {
        group(&DailyAmounts::opening, r.openingBase);
        group(&DailyAmounts::receipts, r.receiptsBase);
        group(&DailyAmounts::payments, r.paymentsBase);
        c << r.closingDirection;
        group(&DailyAmounts::closing, r.closingBase);
    } else {
        c << amountText(r.openingBase) << amountText(r.receiptsBase) << amountText(r.paymentsBase) << r.closingDirection
          << amountText(r.closingBase);
    }
    c << QString::number(r.receiptCount) << QString::number(r.paymentCount);
    return c;
}

// Kind 4 puts the number of currencies in the id, for example TRDayRptAllCy3, because its column
// count changes with that number.
QString FundLayoutId(bool periodReport, int kind, int n, const QString& currencyName) {
    const QString stem = QString::fromLatin1(periodReport ? "TRPRpt" : "TRDayRpt");
    if (kind == 4)
        return stem + QStringLiteral("AllCy") + QString::number(n);
    return stem + currencyName;
}

namespace {

// Replaces the daily wording wherever it stands in a name, so compound names follow too: 原币昨日余额
// becomes 原币期初余额.
QString periodName(bool periodReport, const QString& dailyName) {
    if (!periodReport)
        return dailyName;
    QString s = dailyName;
    s.replace(u("昨日余额"), u("期初余额"));
    s.replace(u("今日借方"), u("本期借方"));
    s.replace(u("今日贷方"), u("本期贷方"));
    s.replace(u("今日余额"), u("期末余额"));
    return s;
}

// What the export and the page setup call the columns differently.
struct FundNaming {
    const char* code;         // the account code column
    const char* openingSide;  // the direction of the opening balance
    const char* closingSide;  // the direction of the closing balance
    bool currencyFirst;       // a currency's column: its name, then the caption
};

// Names the columns in grid order, first in the wording of the daily report; the last loop turns
// them into the period wording.
QStringList fundColumnNames(bool periodReport, int kind, const std::vector<FundCurrency>& currencies,
                            const FundNaming& naming) {
    QStringList d;
    if (kind == 1) {
        d = {u(naming.code),      u("科目名称"),       u(naming.openingSide), u("原币昨日余额"),   u("本位币昨日余额"),
             u("原币今日借方"),   u("本位币今日借方"), u("原币今日贷方"),     u("本位币今日贷方"), u(naming.closingSide),
             u("原币今日余额"),   u("本位币今日余额"), u("借方笔数"),         u("贷方笔数")};
    } else if (kind == 4) {
        d = {u(naming.code), u("科目名称"), u(naming.openingSide)};
        auto group = [&](const char* caption) {
            // Runs over the whole list with the combined entry, so each group gets n + 1 names,
            // such as 美元昨日余额 with the currency first or 昨日余额美元 without.
            for (const FundCurrency& c : currencies)
                d << (naming.currencyFirst ? c.name.trimmed() + u(caption) : u(caption) + c.name.trimmed());
        };
        group("昨日余额");
        group("今日借方");
        group("今日贷方");
        d << u(naming.closingSide);
        group("今日余额");
        d << u("借方笔数") << u("贷方笔数");
    } else {
        d = {u(naming.code), u("科目名称"),         u(naming.openingSide), u("昨日余额"), u("今日借方"),
             u("今日贷方"),  u(naming.closingSide), u("今日余额"),         u("借方笔数"), u("贷方笔数")};
    }
    for (QString& s : d)
        s = periodName(periodReport, s);
    return d;
}

}  // namespace

QStringList FundExportNames(bool periodReport, int kind, const std::vector<FundCurrency>& currencies) {
    // The two direction names differ by a space, which keeps the columns apart by name.
    return fundColumnNames(periodReport, kind, currencies, {"科目代码", "方向", "方 向", true});
}

QStringList FundPageSetupNames(bool periodReport, int kind, const std::vector<FundCurrency>& currencies) {
    return fundColumnNames(periodReport, kind, currencies, {"科目编号", "昨日余额方向", "今日余额方向", false});
}

// Columns count from 1. Besides the first three, the closing direction is text; in kind 4 it
// follows 3 columns and 3 groups of n + 1, which makes 3n + 7, or 16 for n = 3.
bool FundTextColumn(int kind, int n, int column) {
    if (column <= 3)
        return true;
    if (kind == 1)
        return column == 10;
    if (kind == 4)
        return column == 3 * n + 7;
    return column == 7;
}

// The receipt and payment counts are the last two columns in every kind, 13 and 14 in kind 1.
bool FundCountColumn(int kind, int n, int column) {
    return column > FundColumnCount(kind, n) - 2;
}

}  // namespace qb::cashier
