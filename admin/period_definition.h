#pragma once
// A user-defined calendar: the periods of the first fiscal year, as the
// period definition dialog hands them to the wizard and the creation of a set.
// The rules of the dialog live here, below the window, as plain functions on
// a list of periods.

#include <QDate>
#include <QString>
#include <vector>

namespace qb::admin {

struct PeriodDef {
    int FYear = 0;
    int count = 0;  // the number of periods (carried by every element)
    int FPeriod = 0;
    QDate FStartDate;
    QDate FEndDate;
};

// The calendar last defined in this run of the program.
extern std::vector<PeriodDef> DefinedPeriods;

// One row of the dialog's grid.
struct PeriodRow {
    QDate start;
    QDate end;
};

// The default calendar of `count` periods for `year`: equal lengths of
// (days of the year - 1) / count - 1 days from 1 January, the last one ending
// on 31 December.
std::vector<PeriodRow> DefaultPeriods(int year, int count);

// Twelve periods of the natural month lengths, the first starting on `start`.
std::vector<PeriodRow> NaturalMonthPeriods(const QDate& start);

// Twelve periods of 30 or 31 days (D / 12 rounded half to even) starting at
// `start`, the last one ending D - 1 days after `start` (D: days of the year
// of `yearOfLengths`).
std::vector<PeriodRow> EvenTwelvePeriods(const QDate& start, int yearOfLengths);

// A change of the number of periods without natural months: fewer drops the
// last rows; more repeats the last row's length after it.
void ResizePeriods(std::vector<PeriodRow>& rows, int count);

enum class EditResult { Applied, StartAfterEnd, EndBeforeStart, NotADate };

// A start date edited in row r (0-based): refused and put back when it lies
// after the row's end; otherwise the earlier rows keep their lengths and move
// so that each ends the day before the next starts.
EditResult EditPeriodStart(std::vector<PeriodRow>& rows, int r, const QDate& start);
// An end date edited in row r: refused and put back when before the start;
// otherwise the later rows keep their lengths and follow on.
EditResult EditPeriodEnd(std::vector<PeriodRow>& rows, int r, const QDate& end);
// With natural months: an edit of row r's start or end fixes period 1's
// start, from which all twelve periods are laid out again.
void EditNaturalMonths(std::vector<PeriodRow>& rows, int r, bool startEdited, const QDate& date);
// A new fiscal year: period 1 moves to the same month and day of `year`
// keeping its length, and the later periods follow.
void MovePeriodsToYear(std::vector<PeriodRow>& rows, int year);

// The closing check of natural months: the day after the last end, one year
// earlier, is period 1's start.
bool PeriodsCloseTheYear(const std::vector<PeriodRow>& rows);

// The periods are those of fiscal year `year`: the year is that of period
// 1's start or of the last period's end (a fiscal year named after the year
// it begins or after the year it ends in).
bool PeriodsBelongToYear(const std::vector<PeriodRow>& rows, int year);

// The rows as DefinedPeriods elements of `year`.
std::vector<PeriodDef> ToPeriodDefs(const std::vector<PeriodRow>& rows, int year);

}  // namespace qb::admin
