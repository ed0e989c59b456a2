#pragma once
// Where the program's help pages are.  They ship with the program (the
// folder app/help of the sources): copied beside the executable in the
// build tree and installed into share/quillbook/help.  A folder "help" in the
// data folder, when it holds the start page, takes their place (a site's own
// manual).

#include <QString>

namespace qb::app {

// The first of: the data folder's help/, programDir/help/,
// programDir/../share/quillbook/help/ that holds the start page, ending in
// "/"; "" when none does.
QString FindHelpFolder(const QString& programDir);
// Points the help helpers at FindHelpFolder(the executable's folder) when
// one is found; otherwise they keep their default (and say the page is missing).
void InitHelpFolder();

}  // namespace qb::app
