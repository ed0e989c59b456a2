/*
 * Builds, edits and checks lists of accounting periods as plain date arithmetic. Both dates of a
 * row belong to the period, so a neighbour starts the day after an end, and a kept length is the
 * day difference between start and end. Start edits push changes towards the first row and end
 * edits towards the last. The functions work only on the list they are given; none of them writes
 * DefinedPeriods.
 */
#include "admin/period_definition.h"

#include <cmath>

namespace qb::admin {

std::vector<PeriodDef> DefinedPeriods;

namespace {

int daysInYear(int year) {
    return QDate::isLeapYear(year) ? 366 : 365;
}

// Needs from to be at least 1, because the row before it is read; from equal to the size does
// nothing. Each length is taken before the start is overwritten.
void followOn(std::vector<PeriodRow>& rows, int from) {
    for (int k = from; k < int(rows.size()); ++k) {
        PeriodRow& row = rows[std::size_t(k)];
        const qint64 len = row.start.daysTo(row.end);
        row.start = rows[std::size_t(k - 1)].end.addDays(1);
        row.end = row.start.addDays(len);
    }
}

}  // namespace

std::vector<PeriodRow> DefaultPeriods(int year, int count) {
    std::vector<PeriodRow> rows;
    if (count <= 0)
        return rows;
    const int d = daysInYear(year) - 1;
    // An offset, so each period has s + 1 days. For 2023 and 12 periods, d is 364 and s is 29:
    // periods of 30 days, with the last stretched to 27 November to 31 December.
    const int s = d / count - 1;
    QDate start(year, 1, 1);
    for (int i = 0; i < count; ++i) {
        rows.push_back({start, start.addDays(s)});
        start = rows.back().end.addDays(1);
    }
    rows.back().end = QDate(year, 12, 31);
    return rows;
}

std::vector<PeriodRow> NaturalMonthPeriods(const QDate& start) {
    std::vector<PeriodRow> rows;
    QDate s = start;
    for (int i = 0; i < 12; ++i) {
        // Uses the length of the month in which the period starts: 15 January runs to 14 February.
        // A late start can drift: 31 January 2023 runs to 2 March, so the next period starts on 3
        // March.
        const QDate e = s.addDays(s.daysInMonth() - 1);
        rows.push_back({s, e});
        s = e.addDays(1);
    }
    return rows;
}

std::vector<PeriodRow> EvenTwelvePeriods(const QDate& start, int yearOfLengths) {
    const int days = daysInYear(yearOfLengths);
    const int len = int(std::nearbyint(days / 12.0));  // half to even: 30 for both
    std::vector<PeriodRow> rows;
    for (int i = 0; i < 12; ++i) {
        const QDate s = start.addDays(qint64(i) * len);
        rows.push_back({s, s.addDays(len - 1)});
    }
    // The last period absorbs the rounding: eleven periods of 30 days leave 35 days, or 36 in a
    // leap year.
    rows.back().end = start.addDays(days - 1);
    return rows;
}

void ResizePeriods(std::vector<PeriodRow>& rows, int count) {
    if (count < 0)
        count = 0;
    if (int(rows.size()) > count) {
        rows.resize(std::size_t(count));
        return;
    }
    // With no row there is no length to repeat, so an empty list stays empty whatever the count.
    if (rows.empty())
        return;
    const qint64 len = rows.back().start.daysTo(rows.back().end);
    while (int(rows.size()) < count) {
        const QDate s = rows.back().end.addDays(1);
        rows.push_back({s, s.addDays(len)});
    }
}

EditResult EditPeriodStart(std::vector<PeriodRow>& rows, int r, const QDate& start) {
    if (r < 0 || r >= int(rows.size()))
        return EditResult::NotADate;
    if (!start.isValid())
        return EditResult::NotADate;
    PeriodRow& row = rows[std::size_t(r)];
    if (row.end.isValid() && start > row.end) {
        // The start is recomputed, not restored from its earlier value. Row 0 gets one month up to
        // its end: 31 January gives 1 January.
        row.start = r == 0 ? row.end.addMonths(-1).addDays(1) : rows[std::size_t(r - 1)].end.addDays(1);
        return EditResult::StartAfterEnd;
    }
    row.start = start;
    // Walks backwards because each end depends on the start of the row after it, which must
    // already be final.
    for (int k = r - 1; k >= 0; --k) {
        PeriodRow& earlier = rows[std::size_t(k)];
        const qint64 len = earlier.start.daysTo(earlier.end);
        earlier.end = rows[std::size_t(k + 1)].start.addDays(-1);
        earlier.start = earlier.end.addDays(-len);
    }
    return EditResult::Applied;
}

EditResult EditPeriodEnd(std::vector<PeriodRow>& rows, int r, const QDate& end) {
    if (r < 0 || r >= int(rows.size()))
        return EditResult::NotADate;
    if (!end.isValid())
        return EditResult::NotADate;
    PeriodRow& row = rows[std::size_t(r)];
    if (row.start.isValid() && end < row.start) {
        // The last row has no successor to end before, so it gets one month: a start of 1 December
        // gives 31 December.
        row.end = r + 1 == int(rows.size()) ? row.start.addMonths(1).addDays(-1)
                                            : rows[std::size_t(r + 1)].start.addDays(-1);
        return EditResult::EndBeforeStart;
    }
    row.end = end;
    followOn(rows, r + 1);
    return EditResult::Applied;
}

void EditNaturalMonths(std::vector<PeriodRow>& rows, int r, bool startEdited, const QDate& date) {
    if (!date.isValid())
        return;
    QDate first;
    if (startEdited) {
        first = date.addMonths(-r);
    } else {
        // Back over the month of the end date and the r months before it.
        QDate d = date;
        // For r = 2 and 31 March 2023 this takes off 31, 28 and 31 days, reaching 31 December, so
        // period 1 starts on 1 January.
        for (int k = 0; k <= r; ++k)
            d = d.addDays(-date.addMonths(-k).daysInMonth());
        first = d.addDays(1);
    }
    rows = NaturalMonthPeriods(first);
}

void MovePeriodsToYear(std::vector<PeriodRow>& rows, int year) {
    if (rows.empty() || !rows[0].start.isValid())
        return;
    const QDate old = rows[0].start;
    QDate moved(year, old.month(), old.day());
    // 29 February has no counterpart in a common year and becomes the 28th.
    if (!moved.isValid())
        moved = QDate(year, old.month(), 28);
    const qint64 len = old.daysTo(rows[0].end);
    rows[0].start = moved;
    rows[0].end = moved.addDays(len);
    followOn(rows, 1);
}

bool PeriodsCloseTheYear(const std::vector<PeriodRow>& rows) {
    if (rows.empty())
        return false;
    return rows.back().end.addDays(1).addYears(-1) == rows.front().start;
}

bool PeriodsBelongToYear(const std::vector<PeriodRow>& rows, int year) {
    if (rows.empty() || !rows.front().start.isValid() || !rows.back().end.isValid())
        return false;
    // A calendar from 1 July 2023 to 30 June 2024 passes for both 2023 and 2024.
    return rows.front().start.year() == year || rows.back().end.year() == year;
}

std::vector<PeriodDef> ToPeriodDefs(const std::vector<PeriodRow>& rows, int year) {
    std::vector<PeriodDef> defs;
    for (std::size_t k = 0; k < rows.size(); ++k)
        defs.push_back({year, int(rows.size()), int(k) + 1, rows[k].start, rows[k].end});
    return defs;
}

}  // namespace qb::admin
