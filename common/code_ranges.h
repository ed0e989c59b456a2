#pragma once
// Code-range lists such as "101-109,203", taken off one range at a time.
//
//   CodeRangeList ranges;
//   if (ranges.begin(text))
//       while (ranges.next(from, to)) ...;   // 101..109, then 203..203
//
// BeginCodeRanges / NextCodeRange work on one shared list for callers that
// keep no state of their own.

#include <QString>

namespace qb::common {

class CodeRangeList {
public:
    // Stores the list; false, and nothing stored, for a blank list.
    bool begin(const QString& list);
    // The next range: "-" separates from- and to-code, "," ends a range.
    // Without "-" from equals to.  Both are trimmed; false when the list is
    // used up or the range is empty.  "101-" gives from "101", to "".
    bool next(QString& from, QString& to);

private:
    QString m_rest;
};

bool BeginCodeRanges(const QString& list);
bool NextCodeRange(QString& from, QString& to);

}  // namespace qb::common
