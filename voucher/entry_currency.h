#pragma once
// Currency arithmetic of the voucher entry window: the currency's operator
// and rates, the conversion between a foreign and a base amount, the side a
// converted amount goes to, and the rate of a voucher's own period.  No
// widgets: the window's cells (frmVoucher_currency.cpp) and tests call these.

#include "platform/money.h"
#include "voucher/store/voucher_record.h"

#include <QString>
#include <optional>

namespace qb {
class Db;
}

namespace qb::voucher {

// A currency's row of GLCy: the code as stored, the operator that turns a
// foreign amount into a base amount ("*": base = foreign x rate, "/": base =
// foreign / rate) and the rate of the current period.
struct CurrencyRow {
    QString code;
    QString oper;
    double begRate = 0;
};
// The currency's GLCy row (codes compare without regard to case); nullopt
// when it is missing.
std::optional<CurrencyRow> SeekCurrency(Db& db, const QString& code);

// The rate of the currency in the period as GLRate keeps it (a stored Null
// reads as 0); nullopt when the table has no row for them.
std::optional<double> PeriodRate(Db& db, const QString& code, int period);

// A converted amount past this, either way, is not written.
Money ConversionLimit();

// amount x rate (multiply) or amount / rate, rounded to cents half away
// from zero; nullopt when the result is no amount.
std::optional<Money> ConvertByRate(Money amount, double rate, bool multiply);

// The base amount of a foreign amount (fromForeign) or the foreign amount of
// a base amount (!fromForeign), rounded to cents.  nullopt when the rate is
// not positive or the result passes the limit.
std::optional<Money> ConvertAmount(Money source, double rate, const QString& oper, bool fromForeign);

// Which amount cell a conversion writes: the side that holds an amount, the
// debit first; with neither, the debit in grid row 0 and the credit below.
bool ConversionGoesToDebit(Money debit, Money credit, int gridRow);

// The rate as the rate cell shows it: at least two, at most eight decimals.
QString FormatRate(double rate);

// True when the code names a currency other than the base one (blank means
// the base currency).
bool IsForeignCurrency(const QString& code, const QString& baseCurrency);

// The rate of the currency on a voucher of `period`: the period's rate of
// GLRate while the period is not the current one (and GLRate has it), else
// the currency's rate of GLCy.
double VoucherPeriodRate(Db& db, const CurrencyRow& currency, int period, int currentPeriod);

// Puts the entry into `currency` (blank: the base currency), as an account
// kept in that one currency asks when it is typed over the entry: the
// amount stays, so the voucher stays balanced and an account typed on
// through other codes ends where typing it at once ends; the rate is the
// currency's for the voucher's period (1 for the base currency) and the
// foreign amount follows from the amount.  False, the entry unchanged,
// for a currency GLCy lacks.
bool MoveEntryToCurrency(Db& db, VoucherEntry& entry, const QString& currency, const QString& baseCurrency,
                         int period, int currentPeriod);

}  // namespace qb::voucher
