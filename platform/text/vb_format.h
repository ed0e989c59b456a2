#pragma once
// The one number and date formatter of the program: the Visual Basic
// `Format` patterns the windows name, used by grids, printing, spreadsheets
// and exports alike.
//
// Numbers: up to three sections separated by ";" (positive; negative; zero).
// A negative value formatted with its own section loses its sign (the
// section supplies it, e.g. "-#,##0.00" or "(#,##0.00)"); with one section
// the "-" is put in front.  A zero section of " " shows a blank.  "0" is a
// digit placeholder that shows a zero, "#" one that shows nothing, "," among
// the integer placeholders groups by thousands, "." the decimal point, "%"
// multiplies by 100, "\\x" and "..." are literals, other characters are
// copied.  Rounding to the pattern's decimals is half away from zero on the
// decimal text of the value (2.345 with "0.00" is "2.35").  Named formats:
// "Standard" (#,##0.00), "Fixed" (0.00), "Percent" (0.00%), "General Number",
// "Currency" (the Chinese workstation's money form: "¥1,234.50", "¥-1,234.50").
//
// Dates: "yyyy" four-digit year, "yy" two digits, "m"/"mm" month (as a month
// when not after an "h"), "d"/"dd" day, "h"/"hh", "n"/"nn" minutes, "s"/"ss",
// other characters, including Chinese, are copied:
// "yyyy年m月d日" -> "2005年3月1日".

#include "platform/money.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace qb {

QString VbFormat(double value, const QString& pattern);
QString VbFormat(Money value, const QString& pattern);  // exact, no double on the way
QString VbFormatDate(const QDate& date, const QString& pattern);
QString VbFormatDateTime(const QDateTime& dateTime, const QString& pattern);

}  // namespace qb
