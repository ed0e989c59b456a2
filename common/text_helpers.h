#pragma once
// Text helpers measured in GBK bytes (platform/text/gbk_text.h): the
// program's names, codes and printed columns count a Chinese character as two
// bytes.  Pure functions without widgets; none fails.
//
// "Blank" means an unset or null value, or a text that is empty once leading
// and trailing blanks (spaces) are removed.

#include "platform/text/gbk_text.h"
#include "platform/value.h"

#include <QString>
#include <functional>

namespace qb::common {

using qb::ByteLen;
using qb::LeftBytes;
using qb::MidBytes;
using qb::RightBytes;

// The text without leading and trailing spaces (only spaces, as the program
// has always trimmed).
QString TrimBlanks(const QString& text);

// True for Empty, Null, or a value whose text is blank; a number is never
// blank (0 reads "0").
bool IsBlank(const Value& value);
bool IsBlank(const QString& text);
// The default when the value is Null or a blank text; otherwise the value
// itself (Empty comes back Empty).
Value BlankToDefault(const Value& value, const Value& defaultValue);

// SQL text literals for SQL our own code composes from its own constants
// (names of work tables, fixed conditions).  Values typed by users, read
// from files or taken from tables are never quoted into SQL: they are bound
// as parameters (platform/sql/db.h).
QString SqlQuote(const QString& text);          // O'Neil -> 'O''Neil'
QString EscapeSqlQuotes(const QString& text);   // O'Neil -> O''Neil

// True when no character is double-byte; true for "".
bool IsSingleByteText(const QString& text);
// Non-overlapping occurrences of part, left to right, ignoring letter case;
// 0 for an empty part.
int CountOccurrences(const QString& text, const QString& part);
// The text padded with blanks and cut to exactly width characters (not bytes).
QString PadToWidth(const QString& text, int width);
// At the first ":" left gets the trimmed text before it, right the trimmed
// text after it; without ":" both get the whole trimmed text.
void SplitAtColon(const QString& text, QString& left, QString& right);
// Keeps what stands before the first NUL character.
void CutAtNul(QString& text);

// Breaks a text into lines of about n GBK bytes joined by CR LF (no CR LF at
// the end).  A line ends at a character boundary once it holds n bytes or
// more, so a line ending in a double-byte character across the mark is
// n + 1 bytes; a run of ASCII letters and digits that began inside the line
// moves whole to the next line, unless it is longer than n bytes.
QString WrapText(const QString& text, int n);

// Takes off the front of `text` the longest head (whole characters) whose
// width, as measureTwips reports it, is at most widthTwips, and returns it;
// `text` keeps the rest.  When not even the first character fits the result
// is "" and `text` is unchanged.  Widths are assumed to grow with the head.
QString TakeFittingText(QString& text, int widthTwips,
                        const std::function<int(const QString& head)>& measureTwips);

}  // namespace qb::common
