/*
 * Converts amounts between a foreign currency and the base currency for one voucher entry.
 * Currency rows and period rates come from bound queries, and the conversions give nullopt instead
 * of an amount that cannot be used. MoveEntryToCurrency joins the parts: it looks the currency up,
 * picks the rate for the voucher's period and derives the foreign amount from the entry's amount.
 */
#include "voucher/entry_currency.h"

#include "platform/sql/db.h"

#include <cmath>

namespace qb::voucher {

std::optional<CurrencyRow> SeekCurrency(Db& db, const QString& code) {
    auto q = db.prepare(QStringLiteral("SELECT FCyID, FOper, FBegRate FROM GLCy WHERE FCyID = ?"));
    if (!q)
        return std::nullopt;
    q->bind(1, code.trimmed());
    auto more = q->next();
    if (!more || !*more)
        return std::nullopt;
    return CurrencyRow{q->getText(0), q->getText(1).trimmed(), q->isNull(2) ? 0.0 : q->getDouble(2)};
}

std::optional<double> PeriodRate(Db& db, const QString& code, int period) {
    // Every value bound: a code typed into the cell never becomes SQL.
    auto q = db.prepare(QStringLiteral("SELECT FBegRate FROM GLRate WHERE FCyID = ? AND FPeriod = ?"));
    if (!q)
        return std::nullopt;
    q->bind(1, code.trimmed()).bind(2, period);
    auto more = q->next();
    if (!more || !*more)
        return std::nullopt;
    return q->isNull(0) ? 0.0 : q->getDouble(0);
}

Money ConversionLimit() { return Money::fromRaw(99999999999999900); }  // 9999999999999.99

// The rate is not tested here: dividing by 0 gives infinity or NaN, and the finite test turns both
// into nullopt.
std::optional<Money> ConvertByRate(Money amount, double rate, bool multiply) {
    const long double units = (long double)amount.raw() / Money::Scale;
    const long double converted = multiply ? units * rate : units / rate;
    if (!std::isfinite(double(converted)))
        return std::nullopt;
    return Money::fromDouble(double(converted), 2, Rounding::HalfAwayFromZero);
}

// An operator other than "*" is taken as "/". At rate 8 with "/", a foreign 100 becomes 12.50 and
// a base 12.50 becomes 100 again. The test !(rate > 0) refuses NaN as well as zero and negative
// rates.
std::optional<Money> ConvertAmount(Money source, double rate, const QString& oper, bool fromForeign) {
    if (!(rate > 0))
        return std::nullopt;
    // "*" multiplies on the way to the base amount, so the way back divides.
    const auto result = ConvertByRate(source, rate, (oper == QLatin1String("*")) == fromForeign);
    if (!result || *result > ConversionLimit() || *result < -ConversionLimit())
        return std::nullopt;
    return result;
}

bool ConversionGoesToDebit(Money debit, Money credit, int gridRow) {
    if (!debit.isZero())
        return true;
    if (!credit.isZero())
        return false;
    return gridRow == 0;
}

QString FormatRate(double rate) {
    // 7.1 starts as "7.10000000" and loses zeros until "7.10", where the point stands third from
    // the end.
    QString text = QString::number(rate, 'f', 8);
    // Trailing zeros go, down to two decimals.
    while (text.endsWith(QLatin1Char('0')) && text.indexOf(QLatin1Char('.')) < text.size() - 3)
        text.chop(1);
    return text;
}

bool IsForeignCurrency(const QString& code, const QString& baseCurrency) {
    const QString c = code.trimmed();
    return !c.isEmpty() && c.compare(baseCurrency.trimmed(), Qt::CaseInsensitive) != 0;
}

double VoucherPeriodRate(Db& db, const CurrencyRow& currency, int period, int currentPeriod) {
    if (period != currentPeriod) {
        // A period rate stored as 0 or Null counts as missing, so the currency's own rate is used.
        if (const auto rate = PeriodRate(db, currency.code, period); rate && *rate > 0)
            return *rate;
    }
    return currency.begRate;
}

bool MoveEntryToCurrency(Db& db, VoucherEntry& entry, const QString& currency, const QString& baseCurrency,
                         int period, int currentPeriod) {
    // One side of an entry is normally zero, so the sum is the amount whichever side holds it.
    const Money amount = entry.FDebit + entry.FCredit;
    if (!IsForeignCurrency(currency, baseCurrency)) {
        entry.FCyID = baseCurrency;
        entry.FExchRate = 1;
        entry.FFcyAmt = amount;
        return true;
    }
    const auto row = SeekCurrency(db, currency);
    if (!row)
        return false;
    entry.FCyID = row->code;
    entry.FExchRate = VoucherPeriodRate(db, *row, period, currentPeriod);
    const auto foreign = ConvertAmount(amount, entry.FExchRate, row->oper, false);
    // A rate that converts nothing leaves the foreign amount at 0; the currency is still changed
    // and the result is true.
    entry.FFcyAmt = foreign ? *foreign : Money();
    return true;
}

}  // namespace qb::voucher
