#pragma once
// The period calendar of an account set: period numbers to dates and back.
//
// Period numbers are relative to the current fiscal year FCurrYear: 1..N are
// its periods, N + 1 and up belong to the following years, 0 and below to the
// previous ones.  Three calendar modes (GLPref FPeriodByMonth):
//   -1  natural months from the begin day of a month to the day before the
//       begin day of the next month, 12 periods;
//    0  FPeriodsPerYear periods of FDaysPerPeriod days, the last one running
//       to the day before the next fiscal year begins;
//    1  periods stored one by one in GLPeriod (FYear, FPeriod, FStartDate,
//       FEndDate).
// Any mode value other than -1 and 1 is read as 0.
//
// A calendar that cannot work (no periods per year, no days per period) is
// refused with kBadCalendarText instead of looping, and every search over
// years is bounded by the years GLPeriod holds.

#include "common/period_calendar.h"
#include "platform/result.h"

#include <QDate>
#include <QString>

namespace qb {
class Db;
}

namespace qb::db {

inline constexpr int kCalendarNaturalMonths = -1;
inline constexpr int kCalendarFixedDays = 0;
inline constexpr int kCalendarFreePeriods = 1;

inline constexpr char kFreePeriodErrorText[] =
    "系统在计算当前账套的自定义会计期间日期时出现了错误。";
inline constexpr char kDateOutsidePeriodsText[] =
    "不在所定义的年度-期间内,请定义好相应年度的期间后再继续！";
inline constexpr char kBadCalendarText[] =
    "当前账套的会计期间设置不正确（每年的期间数和每期的天数必须大于零），请检查账套的会计期间。";

// The calendar settings of a set, read from GLPref (a setting that cannot be
// read counts as 0).
struct CalendarSettings {
    int currentYear = 0;     // FCurrYear
    int currentPeriod = 0;   // FCurrPeriod
    int mode = 0;            // FPeriodByMonth
    int daysPerPeriod = 0;   // FDaysPerPeriod
    int periodsPerYear = 0;  // FPeriodsPerYear (mode 0 only)
    int beginMonth = 0;      // FAcctYearBeginMonth
    int beginDay = 0;        // FAcctYearBeginDay
};
CalendarSettings ReadCalendarSettings(Db& db);

// The flag of CalcPeriodDate and PeriodDate: 1 asks for the first day of
// the period, any other value for the last.  Callers name it with these.
inline constexpr int kPeriodStart = 1;
inline constexpr int kPeriodEnd = 0;

// The first day (startOrEnd = kPeriodStart) or the last day (any other
// value, kPeriodEnd) of a period under explicit settings; an invalid date
// (Empty) when there is none.
// `db` is the set whose GLPeriod is read in mode 1; it may be null in the
// other modes.  In mode 1 a year before the first or after the last year
// GLPeriod defines takes the periods of the nearest defined year, moved by
// whole years (a period ending on the last day of a month ends on the last
// day of that month), as the year-end close defines the next year; the
// periods PeriodOfDate gives such dates are the same.
QDate CalcPeriodDate(int year, int period, int startOrEnd, int mode, int daysPerPeriod,
                     int periodsPerYear, int beginMonth, int beginDay, Db* db);

// CalcPeriodDate under the settings of `db`; the periods per year are those
// of the current year (PeriodsInYear).
QDate PeriodDate(Db& db, int year, int period, int startOrEnd);

// The period of a date under explicit settings; 0 when it cannot be told.
// `db` is read in mode 1 only.
int PeriodOfDateByCalendar(Db* db, const QDate& date, int currentYear, int mode, int beginMonth,
                           int beginDay, int daysPerPeriod, int periodsPerYear);
int PeriodOfDate(Db& db, const QDate& date);
// The period of a date where 0 and below are periods of earlier years, not
// an answer for "unknown": a date the calendar cannot place (no date, a
// calendar that cannot work, a free-period date outside the defined ones,
// a parameter or period row that cannot be read) is an error, which the
// caller reports instead of storing a period.
Result<int> ReadPeriodOfDate(Db& db, const QDate& date);

// Periods of a fiscal year; year 0 stands for the current year and is
// replaced by it.  In mode 1 a year without GLPeriod rows is announced and
// given one placeholder period (1 January to 1 January), so the result is 1.
int PeriodsInYear(Db& db, int& year);

// The fiscal year begins on 1 January and its periods are natural months.
bool IsNaturalYearMonthly(Db& db);

// The calendar of an open set for the helpers of common/ (period captions).
class AccountSetCalendar : public common::PeriodCalendar {
public:
    explicit AccountSetCalendar(Db& db) : m_db(db) {}
    int currentYear() const override;
    int currentPeriod() const override;
    bool isNaturalYearMonthly() const override;
    QDate periodStart(int year, int period) const override;
    QDate periodEnd(int year, int period) const override;

private:
    Db& m_db;
};

}  // namespace qb::db
