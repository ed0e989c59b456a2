#include "db/calendar.h"

#include "common/messages.h"
#include "common/ui_service.h"
#include "db/glpref.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace qb::db {

namespace {

using common::ShowInfo;

constexpr int kPrefCurrYear = 5;
constexpr int kPrefCurrPeriod = 6;
constexpr int kPrefPeriodByMonth = 7;
constexpr int kPrefDaysPerPeriod = 8;
constexpr int kPrefPeriodsPerYear = 9;
constexpr int kPrefBeginMonth = 10;
constexpr int kPrefBeginDay = 11;
constexpr int kPrefTRClosedDate = 65;

// The calendar's years stay inside what QDate and the program's date texts
// can hold; a period number that would leave them gives no date.
constexpr std::int64_t kMinYear = 1;
constexpr std::int64_t kMaxYear = 9999;

int normalisedMode(int mode) {
    return mode == kCalendarNaturalMonths || mode == kCalendarFreePeriods ? mode
                                                                          : kCalendarFixedDays;
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// The date of (year, month, day) where a month beyond 12 or below 1 runs into
// the neighbouring years and a day beyond the month or below 1 runs into the
// neighbouring months (day 0 is the last day of the previous month).
QDate dateSerial(std::int64_t year, std::int64_t month, std::int64_t day) {
    const std::int64_t m0 = month - 1;
    const std::int64_t y = year + floorDiv(m0, 12);
    const int m = int(m0 - floorDiv(m0, 12) * 12) + 1;
    if (y < kMinYear || y > kMaxYear) return QDate();
    const QDate first(int(y), m, 1);
    if (day - 1 > 400000 || day - 1 < -400000) return QDate();
    const QDate d = first.addDays(day - 1);
    if (!d.isValid() || d.year() < kMinYear || d.year() > kMaxYear) return QDate();
    return d;
}

Value ReadPrefValue(Db& db, int index) { return GetPrefOfDatabase(db, index); }

int prefInt(Db& db, int index) { return int(ReadPrefValue(db, index).toInt()); }

// Rows of GLPeriod are matched on their dates without time of day.
QDate readDate(const Value& v) {
    if (v.type() == Value::Type::DateTime) return v.toDateTime().date();
    return v.toDate();
}

struct YearSpan {
    bool any = false;
    int minYear = 0;
    int maxYear = 0;
};

YearSpan definedYears(Db& db) {
    YearSpan span;
    auto q = db.prepare(QStringLiteral("SELECT min(FYear), max(FYear) FROM GLPeriod"));
    if (!q) return span;
    auto row = q->next();
    if (!row || !*row || q->isNull(0)) return span;
    span.any = true;
    span.minYear = int(q->getInt(0));
    span.maxYear = int(q->getInt(1));
    return span;
}

int countPeriodsOfYear(Db& db, int year) {
    auto v = db.scalar(QStringLiteral("SELECT COUNT(FYear) FROM GLPeriod WHERE FYear = ?"),
                       {Value(year)});
    return v ? int(v->toInt()) : 0;
}

// The bounds of a defined period moved by whole years: the same month and
// day, except that a period ending on the last day of its month ends on the
// last day of that month in the other year (February has 28 or 29 days).
QDate shiftStart(const QDate& d, std::int64_t years) {
    if (!d.isValid() || years == 0) return d;
    const std::int64_t y = d.year() + years;
    if (y < kMinYear || y > kMaxYear) return QDate();
    return d.addYears(int(years));
}

QDate shiftEnd(const QDate& d, std::int64_t years) {
    if (!d.isValid() || years == 0) return d;
    const std::int64_t y = d.year() + years;
    if (y < kMinYear || y > kMaxYear) return QDate();
    if (d.day() == d.daysInMonth()) {
        const QDate first(int(y), d.month(), 1);
        return first.addDays(first.daysInMonth() - 1);
    }
    return d.addYears(int(years));
}

// Mode 1: the stored start or end of (year, period).  A year before the
// first or after the last defined one takes the periods of that nearest
// defined year, moved by whole years, as the year-end close defines a new
// year from the old one; so the dates of a period and the period of a date
// agree in every year.
QDate freePeriodDate(Db& db, std::int64_t year, std::int64_t period, bool start) {
    const YearSpan span = definedYears(db);
    std::int64_t shift = 0;
    if (span.any) {
        const std::int64_t defined = std::clamp<std::int64_t>(year, span.minYear, span.maxYear);
        shift = year - defined;
        year = defined;
    }
    if (year < kMinYear || year > kMaxYear) return QDate();
    auto q = db.prepare(QStringLiteral(
        "SELECT FStartDate, FEndDate FROM GLPeriod WHERE FYear = ? AND FPeriod = ?"));
    if (!q) return QDate();
    q->bind(1, Value(std::int64_t(year))).bind(2, Value(period));
    auto row = q->next();
    if (!row || !*row) return QDate();
    const Value v = q->value(start ? 0 : 1);
    if (v.isMissing()) {
        q->reset();
        ShowInfo(QString::fromUtf8(kFreePeriodErrorText));
        return readDate(ReadPrefValue(db, kPrefTRClosedDate));
    }
    return start ? shiftStart(readDate(v), shift) : shiftEnd(readDate(v), shift);
}

}  // namespace

CalendarSettings ReadCalendarSettings(Db& db) {
    CalendarSettings s;
    s.currentYear = prefInt(db, kPrefCurrYear);
    s.currentPeriod = prefInt(db, kPrefCurrPeriod);
    s.mode = prefInt(db, kPrefPeriodByMonth);
    s.daysPerPeriod = prefInt(db, kPrefDaysPerPeriod);
    s.periodsPerYear = prefInt(db, kPrefPeriodsPerYear);
    s.beginMonth = prefInt(db, kPrefBeginMonth);
    s.beginDay = prefInt(db, kPrefBeginDay);
    return s;
}

QDate CalcPeriodDate(int year, int period, int startOrEnd, int mode, int daysPerPeriod,
                     int periodsPerYear, int beginMonth, int beginDay, Db* db) {
    mode = normalisedMode(mode);
    const bool start = startOrEnd == 1;
    const std::int64_t n = periodsPerYear;
    if (n <= 0 || (mode == kCalendarFixedDays && daysPerPeriod <= 0)) {
        ShowInfo(QString::fromUtf8(kBadCalendarText));
        return QDate();
    }
    std::int64_t y = year;
    std::int64_t p = period;
    // Carry whole years in one step: a far-off period must not loop.
    if (p > n) {
        const std::int64_t k = (p - 1) / n;
        y += k;
        p -= k * n;
    }
    if (p < 1 && mode != kCalendarFreePeriods) {
        const std::int64_t k = (n - p) / n;  // ceil((1 - p) / n)
        y -= k;
        p += k * n;
    }

    switch (mode) {
    case kCalendarNaturalMonths:
        return start ? dateSerial(y, std::int64_t(beginMonth) + p - 1, beginDay)
                     : dateSerial(y, std::int64_t(beginMonth) + p, std::int64_t(beginDay) - 1);
    case kCalendarFixedDays: {
        const QDate yearStart = dateSerial(y, beginMonth, beginDay);
        if (!yearStart.isValid()) return QDate();
        if (start) {
            const QDate d = yearStart.addDays((p - 1) * daysPerPeriod);
            return d.isValid() && d.year() <= kMaxYear ? d : QDate();
        }
        if (p == n) return dateSerial(y + 1, beginMonth, std::int64_t(beginDay) - 1);
        const QDate d = yearStart.addDays(p * daysPerPeriod - 1);
        return d.isValid() && d.year() <= kMaxYear ? d : QDate();
    }
    default:
        break;
    }

    if (!db) return QDate();
    if (p < 1) {
        // Before the first period of a year: carry into the previous defined
        // years while they have periods; with none, the first period of the
        // year stands in for it, and with no first period at all the
        // calendar is broken.
        const YearSpan span = definedYears(*db);
        while (p < 1 && span.any && y - 1 >= span.minYear) {
            const int count = countPeriodsOfYear(*db, int(y - 1));
            if (count <= 0) break;
            --y;
            p += count;
        }
        if (p < 1) {
            auto firsts = db->scalar(
                QStringLiteral("SELECT COUNT(*) FROM GLPeriod WHERE FPeriod = 1"));
            if (!firsts || firsts->toInt() == 0) {
                ShowInfo(QString::fromUtf8(kFreePeriodErrorText));
                return readDate(ReadPrefValue(*db, kPrefTRClosedDate));
            }
            if (span.any && y - 1 < span.minYear) {
                // Before every defined year: the years before take the
                // periods of the first one, a year earlier each time.
                const std::int64_t k = (n - p) / n;  // ceil((1 - p) / n)
                y -= k;
                p += k * n;
            } else {
                p = 1;
            }
        }
    }
    return freePeriodDate(*db, y, p, start);
}

QDate PeriodDate(Db& db, int year, int period, int startOrEnd) {
    const CalendarSettings s = ReadCalendarSettings(db);
    int current = 0;
    const int periods = PeriodsInYear(db, current);
    return CalcPeriodDate(year, period, startOrEnd, s.mode, s.daysPerPeriod, periods,
                          s.beginMonth, s.beginDay, &db);
}

namespace {

bool spanHolds(const QDate& from, const QDate& to, const QDate& t) {
    return from.isValid() && to.isValid() && from <= t && t <= to;
}

void warnOutsidePeriods() {
    common::ShowMessageBox(QString::fromUtf8(kDateOutsidePeriodsText),
                           common::MsgStyle::Exclamation, QStringLiteral("信息提示"));
}

std::optional<int> freePeriodOfDate(Db& db, const QDate& t, int y, int beginDay, int n) {
    const Value tv(t);
    // A period of the current year holds the date.
    auto inYear = db.scalar(QStringLiteral("SELECT COUNT(*) FROM GLPeriod WHERE FYear = ? "
                                           "AND date(FStartDate) <= ? AND date(FEndDate) >= ?"),
                            {Value(y), tv, tv});
    if (!inYear) return std::nullopt;
    if (inYear->toInt() > 0) {
        auto p = db.scalar(QStringLiteral("SELECT FPeriod FROM GLPeriod WHERE date(FStartDate) "
                                          "<= ? AND date(FEndDate) >= ? ORDER BY FYear, FPeriod "
                                          "LIMIT 1"),
                           {tv, tv});
        if (p && !p->isMissing()) return int(p->toInt());
        warnOutsidePeriods();
        return std::nullopt;
    }

    const int dayBonus = t.day() >= beginDay ? 1 : 0;
    const QDate s = readDate(db.scalar(QStringLiteral("SELECT FStartDate FROM GLPeriod WHERE "
                                                      "FYear = ? AND FPeriod = 1"),
                                       {Value(y)})
                                 .valueOr(Value()));
    const QDate f = readDate(db.scalar(QStringLiteral("SELECT FEndDate FROM GLPeriod WHERE "
                                                      "FYear = ? AND FPeriod = ?"),
                                       {Value(y), Value(n)})
                                 .valueOr(Value()));
    if (!s.isValid() || !f.isValid()) {
        warnOutsidePeriods();
        return std::nullopt;
    }

    if (spanHolds(s, f, t)) {
        // The date falls into a gap between the year's periods: look for a
        // period by month and day alone, including periods across New Year.
        const QString md = t.toString(QStringLiteral("MM/dd"));
        const QString dd = t.toString(QStringLiteral("dd"));
        auto p = db.scalar(
            QStringLiteral(
                "SELECT FPeriod FROM GLPeriod WHERE "
                "(strftime('%m/%d', FStartDate) <= ?1 AND strftime('%m/%d', FEndDate) >= ?1) "
                "OR (strftime('%m/%d', FEndDate) < strftime('%m/%d', FStartDate) "
                "AND (?2 <= strftime('%d', FEndDate) OR ?2 >= strftime('%d', FStartDate))) "
                "ORDER BY FYear, FPeriod LIMIT 1"),
            {Value(md), Value(dd)});
        // Counted as the shifted years below count it: the period found,
        // less one, plus one when the date is on or after the begin day.
        if (p && !p->isMissing()) return int(p->toInt()) - 1 + dayBonus;
        warnOutsidePeriods();
        return std::nullopt;
    }

    // The date lies in another year: shift the current year's span by whole
    // years until it holds the date.  The span moves one year per step, so the
    // search ends after the distance in years plus one.  A year ending on the
    // last day of February ends there in every year, so the shifted spans
    // follow one another without a gap and the first that holds the date is
    // its year.
    const bool backwards = t.year() < y || (t.year() == y && s.year() == y);
    const int limit = std::abs(t.year() - s.year()) + 2;
    int h = 0;
    int l = 1;
    for (; l <= limit; ++l) {
        const int shift = backwards ? -l : l;
        const QDate s2 = shiftStart(s, shift);
        const QDate f2 = shiftEnd(f, shift);
        if (s2.isValid() && f2.isValid() && s2 <= t && t <= f2) {
            h = shift;
            break;
        }
    }
    if (h == 0) {
        warnOutsidePeriods();
        return std::nullopt;
    }

    const int from = (t.year() < y ? t.year() - 1 : y) - l;
    const int to = (t.year() < y ? y : t.year()) + l;
    auto q = db.prepare(QStringLiteral("SELECT FPeriod FROM GLPeriod WHERE date(FStartDate) <= ?1 "
                                       "AND ?1 <= date(FEndDate) ORDER BY FYear, FPeriod LIMIT 1"));
    if (!q) return std::nullopt;
    for (int g = from; g <= to; ++g) {
        const QDate probe(g, t.month(), t.day());
        if (!probe.isValid()) continue;  // 29 February of a common year
        q->reset();
        q->bind(1, Value(probe));
        auto row = q->next();
        if (row && *row) return n * h + int(q->getInt(0)) - 1 + dayBonus;
    }
    return std::nullopt;
}

}  // namespace

namespace {

// The period of a date, or nothing when the calendar cannot tell it.
std::optional<int> periodOf(Db* db, const QDate& date, int currentYear, int mode, int beginMonth, int beginDay,
                            int daysPerPeriod, int periodsPerYear) {
    if (!date.isValid()) return std::nullopt;
    mode = normalisedMode(mode);
    const QDate& t = date;
    switch (mode) {
    case kCalendarNaturalMonths:
        return 12 * (t.year() - currentYear) + t.month() - beginMonth +
               (t.day() >= beginDay ? 1 : 0);
    case kCalendarFixedDays: {
        if (periodsPerYear <= 0 || daysPerPeriod <= 0) {
            ShowInfo(QString::fromUtf8(kBadCalendarText));
            return std::nullopt;
        }
        int e = t.year();
        QDate yearStart = dateSerial(e, beginMonth, beginDay);
        if (!yearStart.isValid()) return std::nullopt;
        std::int64_t k = yearStart.daysTo(t);
        if (k < 0) {
            --e;
            yearStart = dateSerial(e, beginMonth, beginDay);
            if (!yearStart.isValid()) return std::nullopt;
            k = yearStart.daysTo(t);
        }
        const std::int64_t inYear = std::min<std::int64_t>(periodsPerYear, k / daysPerPeriod + 1);
        return int(std::int64_t(periodsPerYear) * (e - currentYear) + inYear);
    }
    default:
        if (!db) return std::nullopt;
        if (periodsPerYear <= 0) {
            ShowInfo(QString::fromUtf8(kBadCalendarText));
            return std::nullopt;
        }
        return freePeriodOfDate(*db, t, currentYear, beginDay, periodsPerYear);
    }
}

}  // namespace

int PeriodOfDateByCalendar(Db* db, const QDate& date, int currentYear, int mode, int beginMonth,
                           int beginDay, int daysPerPeriod, int periodsPerYear) {
    return periodOf(db, date, currentYear, mode, beginMonth, beginDay, daysPerPeriod, periodsPerYear).value_or(0);
}

namespace {

std::optional<int> periodOfDateOf(Db& db, const QDate& date) {
    const CalendarSettings s = ReadCalendarSettings(db);
    // A parameter row that cannot be read gives year 0, which no set has.
    if (s.currentYear <= 0) return std::nullopt;
    int periods = s.periodsPerYear;
    // Free periods: the year's rows are the truth; FPeriodsPerYear belongs to
    // the fixed-days mode and may be empty here.
    if (normalisedMode(s.mode) == kCalendarFreePeriods) {
        const int defined = countPeriodsOfYear(db, s.currentYear);
        if (defined > 0) periods = defined;
    }
    return periodOf(&db, date, s.currentYear, s.mode, s.beginMonth, s.beginDay, s.daysPerPeriod, periods);
}

}  // namespace

int PeriodOfDate(Db& db, const QDate& date) { return periodOfDateOf(db, date).value_or(0); }

Result<int> ReadPeriodOfDate(Db& db, const QDate& date) {
    if (auto p = periodOfDateOf(db, date)) return *p;
    return RaiseError(Error::data(QStringLiteral("无法确定日期“%1”所在的会计期间，请检查账套的会计期间设置。")
                                      .arg(date.isValid() ? date.toString(Qt::ISODate) : QString())));
}

int PeriodsInYear(Db& db, int& year) {
    const Value modeValue = ReadPrefValue(db, kPrefPeriodByMonth);
    if (year == 0) year = prefInt(db, kPrefCurrYear);
    if (modeValue.isMissing() || !modeValue.isNumeric()) return 0;
    const int mode = int(modeValue.toInt());
    if (mode == kCalendarNaturalMonths) return 12;
    if (mode == kCalendarFixedDays) return prefInt(db, kPrefPeriodsPerYear);
    if (mode != kCalendarFreePeriods) return 0;

    const int count = countPeriodsOfYear(db, year);
    if (count != 0) return count;
    ShowInfo(QStringLiteral("请定义“") + QString::number(year) +
             QStringLiteral("”年度的会计期间后再继续！"));
    const QDate newYear(year, 1, 1);
    // The placeholder keeps the callers going; the year's real periods are
    // defined later in the period dialog.
    (void)db.exec(QStringLiteral("INSERT INTO GLPeriod (FYear, FPeriod, FStartDate, FEndDate) "
                                 "VALUES (?, 1, ?, ?)"),
                  {Value(year), Value(newYear), Value(newYear)});
    return 1;
}

bool IsNaturalYearMonthly(Db& db) {
    const Value month = ReadPrefValue(db, kPrefBeginMonth);
    const Value day = ReadPrefValue(db, kPrefBeginDay);
    const Value mode = ReadPrefValue(db, kPrefPeriodByMonth);
    if (month.isMissing() || day.isMissing() || mode.isMissing()) return false;
    return month.toInt() == 1 && day.toInt() == 1 && mode.toInt() == kCalendarNaturalMonths;
}

int AccountSetCalendar::currentYear() const { return prefInt(m_db, kPrefCurrYear); }
int AccountSetCalendar::currentPeriod() const { return prefInt(m_db, kPrefCurrPeriod); }
bool AccountSetCalendar::isNaturalYearMonthly() const { return IsNaturalYearMonthly(m_db); }
QDate AccountSetCalendar::periodStart(int year, int period) const {
    return PeriodDate(m_db, year, period, kPeriodStart);
}
QDate AccountSetCalendar::periodEnd(int year, int period) const {
    return PeriodDate(m_db, year, period, kPeriodEnd);
}

}  // namespace qb::db
