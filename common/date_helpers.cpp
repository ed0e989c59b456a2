/*
 * Turns dates into text and back, and works out where accounting periods begin and end. Parsing
 * cuts the text into digit runs with NumberField, completes short years with ExpandTwoDigitYear
 * where the user's order applies, and lets dateFromParts refuse impossible dates. Failure travels
 * as an invalid QDate, which the formatters turn into an empty text. FormatDate and ParseDateText
 * read the format and order from CurrentSession, whereas the date-edit pair takes the order as an
 * argument.
 */
#include "common/date_helpers.h"

#include "common/app_session.h"
#include "common/text_helpers.h"
#include "platform/text/vb_format.h"

#include <limits>

namespace qb::common {
namespace {

// Texts follow the rules of ParseDateText. Other types, numbers included, give an invalid date and
// so an empty caption.
QDate dateOf(const Value& value) {
    switch (value.type()) {
    case Value::Type::Date:
    case Value::Type::DateTime: return value.toDate();
    case Value::Type::Text: return ParseDateText(value.toText());
    default: return QDate();
    }
}

// A missing month or day arrives from NumberField as 0 and is refused here, as is 30 February.
QDate dateFromParts(int year, int month, int day) {
    return QDate::isValid(year, month, day) ? QDate(year, month, day) : QDate();
}

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// VB's Val on the front of a text: blanks, an optional sign and digits.
int leadingNumber(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' ')) ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        negative = text.at(i++) == QLatin1Char('-');
    long long value = 0;
    while (i < text.size() && isDigit(text.at(i)) && value < 1000000000)
        value = value * 10 + (text.at(i++).unicode() - u'0');
    return int(negative ? -value : value);
}

}  // namespace

QString FormatDate(const QDate& date) {
    if (!date.isValid()) return QString();
    return VbFormatDate(date, CurrentSession.dateFormat);
}

QString FormatDate(const Value& value) { return FormatDate(dateOf(value)); }

QString FormatDateYmd(const QDate& date) {
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString FormatDateYmd(const Value& value) { return FormatDateYmd(dateOf(value)); }

QDate ParseDateText(const QString& text) {
    const QString t = TrimBlanks(text);
    if (t.isEmpty()) return QDate();
    // A text that begins with a four-digit year is year-month-day whatever
    // the user's order (ISO dates, the program's own stored texts).
    if (t.size() >= 5 && isDigit(t[0]) && isDigit(t[1]) && isDigit(t[2]) && isDigit(t[3]) &&
        !isDigit(t[4]))
        return dateFromParts(NumberField(t, 1), NumberField(t, 2), NumberField(t, 3));
    // "05/03/24" is 5 March 2024 under order 1, 3 May 2024 under order 2 and 24 March 2005
    // otherwise.
    switch (CurrentSession.dateOrder) {
    case 1: return dateFromParts(ExpandTwoDigitYear(NumberField(t, 3)), NumberField(t, 2), NumberField(t, 1));
    case 2: return dateFromParts(ExpandTwoDigitYear(NumberField(t, 3)), NumberField(t, 1), NumberField(t, 2));
    default: return dateFromParts(ExpandTwoDigitYear(NumberField(t, 1)), NumberField(t, 2), NumberField(t, 3));
    }
}

// These order codes belong with DateEditText and differ from CurrentSession.dateOrder: 0 is day
// first here, but year first in ParseDateText.
QDate ReadDateEditValue(const QString& text, int order) {
    const int f1 = NumberField(text, 1);
    const int f2 = NumberField(text, 2);
    const int f3 = NumberField(text, 3);
    switch (order) {
    case 0:
    case 1: return dateFromParts(ExpandTwoDigitYear(f3), f2, f1);
    case 2: return dateFromParts(ExpandTwoDigitYear(f3), f1, f2);
    case 3: return dateFromParts(ExpandTwoDigitYear(f1), f2, f3);
    default: return QDate();
    }
}

// Fields are runs of digits parted by exactly one non-digit, and n counts from 1. "2024年3月5日"
// holds 2024, 3 and 5. Two separators in a row enclose an empty field, read as 0; a leading blank
// likewise makes field 1 empty, which is why ParseDateText trims first.
int NumberField(const QString& text, int n) {
    qsizetype i = 0;
    for (int skipped = 0; skipped < n - 1; ++skipped) {
        while (i < text.size() && isDigit(text.at(i))) ++i;
        if (i >= text.size()) return 0;
        ++i;  // the non-digit that ends the previous field
    }
    int value = 0;
    for (; i < text.size() && isDigit(text.at(i)); ++i) {
        value = value * 10 + (text.at(i).unicode() - u'0');
        // Leaving at once above 32767 keeps the int from overflowing, however long the run of
        // digits.
        if (value > std::numeric_limits<std::int16_t>::max()) return 0;
    }
    return value;
}

// 0 to 50 become 2000 to 2050, and 51 to 99 become 1951 to 1999. An empty year field, read as 0,
// therefore becomes 2000.
int ExpandTwoDigitYear(int year) {
    if (year >= 100) return year;
    if (year >= 51) return 1900 + year;
    return 2000 + year;
}

QString PeriodRangeCaption(const PeriodCalendar& calendar, int year, int fromPeriod,
                           int toPeriod, bool withPeriodNumbers) {
    if (year == 0) year = calendar.currentYear();
    if (fromPeriod == 0) fromPeriod = calendar.currentPeriod();
    // Must come after fromPeriod is settled, so that a 0 here takes the resolved period.
    if (toPeriod == 0) toPeriod = fromPeriod;

    if (calendar.isNaturalYearMonthly()) {
        QString caption = QString::number(year) + QStringLiteral("年") +
                          QString::number(fromPeriod) + QStringLiteral("月");
        if (toPeriod != fromPeriod)
            caption += QStringLiteral("至") + QString::number(toPeriod) + QStringLiteral("月");
        return caption;
    }
    // Periods that are not calendar months are named by the month the first one starts in. With a
    // start on 26 January 2024, periods 1 to 3 and numbers wanted, the result is "2024年1月
    // (第1至3期)".
    const QDate start = calendar.periodStart(year, fromPeriod);
    if (!start.isValid()) return QString();
    QString caption = QString::number(start.year()) + QStringLiteral("年") +
                      QString::number(start.month()) + QStringLiteral("月");
    if (withPeriodNumbers) {
        caption += QStringLiteral(" (第") + QString::number(fromPeriod);
        if (toPeriod != fromPeriod) caption += QStringLiteral("至") + QString::number(toPeriod);
        caption += QStringLiteral("期)");
    }
    return caption;
}

QString PeriodDateRangeCaption(const PeriodCalendar& calendar, int year, int fromPeriod, int toPeriod) {
    if (year == 0) year = calendar.currentYear();
    if (fromPeriod == 0) fromPeriod = calendar.currentPeriod();
    if (toPeriod == 0) toPeriod = fromPeriod;
    const QDate first = calendar.periodStart(year, fromPeriod);
    const QDate last = calendar.periodEnd(year, toPeriod);
    if (!first.isValid() || !last.isValid()) return QString();
    const auto monthDay = [](const QDate& d) -> QString {
        return QString::number(d.month()) + QStringLiteral("月") + QString::number(d.day()) + QStringLiteral("日");
    };
    QString caption = QString::number(first.year()) + QStringLiteral("年") + monthDay(first) + QStringLiteral("至");
    // The second year appears only when it differs: "2024年12月26日至2025年1月25日".
    if (last.year() != first.year())
        caption += QString::number(last.year()) + QStringLiteral("年");
    return caption + monthDay(last);
}

// Only period numbers are compared, so the period has to lie in the calendar's current year. The
// current period itself gets no suffix.
QString UnclosedSuffix(const PeriodCalendar& calendar, int period) {
    return period > calendar.currentPeriod() ? QStringLiteral("(未结账)") : QString();
}

// Orders 0 and 1 differ only in the month's leading zero, so ReadDateEditValue reads both alike.
QString DateEditText(const QDate& date, int order) {
    if (!date.isValid()) return QString();
    switch (order) {
    case 0: return date.toString(QStringLiteral("dd/M/yyyy"));
    case 1: return date.toString(QStringLiteral("dd/MM/yyyy"));
    case 2: return date.toString(QStringLiteral("MM/dd/yyyy"));
    case 3: return date.toString(QStringLiteral("yyyy/MM/dd"));
    default: return QString();
    }
}

namespace {
// The first day of the m-th month counted from January of year y (m may run
// past 12 or below 1).
QDate firstOfMonth(int y, int m) {
    if (y < 1 || y > 9999) return QDate();
    // addMonths carries into other years: month 14 of 2024 is 1 February 2025.
    return QDate(y, 1, 1).addMonths(m - 1);
}
}  // namespace

// Only -1 selects monthly periods, which ignore yearBeginDay. There a period above 12 is lowered
// to 12 in the caller's variable too. With a year beginning in April 2024, period 10 is month 13
// and starts on 1 January 2025.
QDate PeriodStartFromPrefs(int& period, const PeriodPrefs& prefs) {
    if (prefs.periodByMonth == -1) {
        if (period > 12) period = 12;
        return firstOfMonth(prefs.currentYear, prefs.yearBeginMonth + period - 1);
    }
    const QDate begin = dateFromParts(prefs.currentYear, prefs.yearBeginMonth, prefs.yearBeginDay);
    return begin.isValid() ? begin.addDays(qint64(period - 1) * prefs.daysPerPeriod) : QDate();
}

// Each branch ends one day before the next period starts, so periods neither overlap nor leave
// gaps. With 28-day periods from 1 January 2024, period 2 runs from 29 January to 25 February.
QDate PeriodEndFromPrefs(int& period, const PeriodPrefs& prefs) {
    if (prefs.periodByMonth == -1) {
        if (period > 12) period = 12;
        const QDate next = firstOfMonth(prefs.currentYear, prefs.yearBeginMonth + period);
        return next.isValid() ? next.addDays(-1) : QDate();
    }
    const QDate begin = dateFromParts(prefs.currentYear, prefs.yearBeginMonth, prefs.yearBeginDay);
    return begin.isValid() ? begin.addDays(qint64(period) * prefs.daysPerPeriod - 1) : QDate();
}

// Sets flags but clears none, so several calls add up. "3-5" marks 3, 4 and 5, "8" marks 8, and a
// reversed range such as "5-3" marks nothing.
void MarkPeriodRange(std::vector<bool>& flags, const QString& text) {
    if (IsBlank(text)) return;
    auto mark = [&flags](int n) {
        if (n >= 0 && n < int(flags.size())) flags[size_t(n)] = true;
    };
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    if (dash < 0) {
        mark(leadingNumber(text));
        return;
    }
    const int a = leadingNumber(text.left(dash));
    const int b = leadingNumber(text.mid(dash + 1));
    // Both ends are held inside the vector, so a huge upper number costs no extra steps.
    for (int n = std::max(a, 0); n <= b && n < int(flags.size()); ++n) mark(n);
}

}  // namespace qb::common
