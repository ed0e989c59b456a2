#pragma once
// Path helpers.  Paths may be written with "/" or "\\" between folders and
// a drive or device prefix ending in ":"; all three count as separators.
// Pure text functions, except FileExists.

#include <QString>

namespace qb::common {

// The path up to and including its last separator; "" when it has none.
QString FolderOfPath(const QString& path);
// The part after the last separator; the whole path when it has none
// ("C:" gives "").
QString FileNameOfPath(const QString& path);
// The path without trailing blanks and without the extension of its last
// component; "" for a blank path.  A "." before the last separator is
// part of a folder name and stays.
QString StripFileExtension(const QString& path);
// The text before its last / first "."; the whole text when it has none.
QString TextBeforeLastDot(const QString& text);
QString TextBeforeFirstDot(const QString& text);
// True when the path names an existing file (hidden and read-only files
// too); false for a folder, a missing file, wildcards or an unusable path.
bool FileExists(const QString& path);

}  // namespace qb::common
