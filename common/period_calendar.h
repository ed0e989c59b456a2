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
};

}  // namespace qb::common
