#pragma once
// Date helpers: dates written and read in the user's date order
// (CurrentSession.dateOrder / dateSeparator / dateFormat), the number fields
// of typed dates, period captions and period bounds.  Pure functions
// without widgets (ApplyDateFormat and the QDateEdit reader live in
// widget_helpers.h).

#include "common/period_calendar.h"
#include "platform/value.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <vector>

namespace qb::common {

// The value (a date, a date-time or a date text) in the current date format;
// "" when it is no date.
QString FormatDate(const Value& value);
QString FormatDate(const QDate& date);
// "YYYY-MM-DD"; "" when the value is no date.
QString FormatDateYmd(const Value& value);
QString FormatDateYmd(const QDate& date);

// Reads back a date the program wrote with FormatDate (or an ISO date): the
// three number fields in the current date order, a two-digit year expanded.
// Invalid when the text holds no date.
QDate ParseDateText(const QString& text);

// The date typed in a date box whose display order is `order` (0 or 1 day,
// month, year; 2 month, day, year; 3 year, month, day), read from number
// fields 1 to 3 of its text; invalid for any other order.
QDate ReadDateEditValue(const QString& text, int order);

// The n-th run of digits of the text (n below 2: the first): the field
// begins right after the (n-1)-th non-digit character, so two separators in
// a row enclose an empty field.  0 for an empty run or one beyond 16 bits.
int NumberField(const QString& text, int n);

// 100 and above unchanged; 51..99 -> 1951..1999; 50 and below -> 2000 + year.
int ExpandTwoDigitYear(int year);

// "2005年3月至5月" on a natural-month set; otherwise the from-period's start
// month, with "(第3至5期)" when withPeriodNumbers.  Year 0 is the current
// year, period 0 the current period, a to-period of 0 the from-period.
QString PeriodRangeCaption(const PeriodCalendar& calendar, int year, int fromPeriod,
                           int toPeriod, bool withPeriodNumbers);

// "2005年3月1日至5月31日": the first day of the from-period to the last day
// of the to-period, the year written again after "至" only when the last
// day lies in another year.  Year 0 is the current year, period 0 the
// current period, a to-period of 0 the from-period.  "" when the calendar
// gives no date.
QString PeriodDateRangeCaption(const PeriodCalendar& calendar, int year, int fromPeriod, int toPeriod);

// "(未结账)" for a period after the current one, else "".
QString UnclosedSuffix(const PeriodCalendar& calendar, int period);

// The text a date box of display order `order` shows for the date: 0
// "DD/M/YYYY", 1 "DD/MM/YYYY", 2 "MM/DD/YYYY", 3 "YYYY/MM/DD"; "" for another
// order or an invalid date (the box is then left as it is).
QString DateEditText(const QDate& date, int order);

// The parameter values the period bounds below read.
struct PeriodPrefs {
    int currentYear = 0;       // FCurrYear
    int yearBeginMonth = 1;    // FAcctYearBeginMonth
    int yearBeginDay = 1;      // FAcctYearBeginDay
    int periodByMonth = -1;    // FPeriodByMonth: -1 natural months
    int daysPerPeriod = 0;     // FDaysPerPeriod
};

// Start and end of period p of the current year straight from the
// parameters.  In natural months p is capped at 12 (the caller's p
// changes) and the bounds are calendar months counted from the begin month;
// otherwise periods of daysPerPeriod days from the begin day.
QDate PeriodStartFromPrefs(int& period, const PeriodPrefs& prefs);
QDate PeriodEndFromPrefs(int& period, const PeriodPrefs& prefs);

// "n" sets flags[n]; "a-b" sets flags[a..b] (none when b < a).  Each number
// is the leading number of its part; flags outside the array are left out.
void MarkPeriodRange(std::vector<bool>& flags, const QString& text);

}  // namespace qb::common
