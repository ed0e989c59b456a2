#pragma once
// The period calendar of the open account set as the helpers of common/ see
// it.  The database module implements it over GLPref and GLPeriod; tests
// give a small fake.

#include <QDate>

namespace qb::common {

class PeriodCalendar {
public:
    virtual ~PeriodCalendar() = default;
    virtual int currentYear() const = 0;    // FCurrYear
    virtual int currentPeriod() const = 0;  // FCurrPeriod
    // The fiscal year is the calendar year in calendar months.
    virtual bool isNaturalYearMonthly() const = 0;
    // First day of a period of a year; invalid when it cannot be computed.
    virtual QDate periodStart(int year, int period) const = 0;
    // Last day of a period: by default the day before the next period
    // begins (the calendar counts periods past the year's last into the
    // next year).
    virtual QDate periodEnd(int year, int period) const {
        const QDate next = periodStart(year, period + 1);
        return next.isValid() ? next.addDays(-1) : QDate();
    }
};

}  // namespace qb::common
