#pragma once

#include "platform/qt_fwd.h"

class QString;

namespace qb::app {

// Called before the application object exists: the system locale Qt reads
// from the environment (dates and numbers of its file dialog, the session's
// date settings) becomes Chinese whatever the environment says.  A non-
// Chinese LC_ALL passes its value on to LANG, so the other categories keep
// it; LC_TIME, LC_NUMERIC and LC_MONETARY become zh_CN.UTF-8.
void UseChineseLocaleEnvironment();

// What the program reads once before the frame is shown: the application
// names, the date settings of the session (from the locale), the detailed-
// error switch of VxwinStd.ini and Qt's Chinese texts.
void InitProgramSettings();

// Makes Qt's own texts Chinese whatever the environment's language (LANG=C
// included): the default locale becomes zh_CN and Qt's Chinese catalogues
// (package qt6-translations-l10n) are installed, so message-box buttons,
// file, print and colour dialogs read as the rest of the program.  The
// installed catalogue (owned by the application), or nullptr when it was not
// found and Qt's English texts remain.  Called once, by InitProgramSettings.
QTranslator* InstallChineseTranslations();

// Records the data folder (the installed program's folder) as the value
// "path" of the program's key in the settings store, where the service-pack
// installer looks for it.  Called once, by InitProgramSettings.
bool RecordProgramFolder();

// Creates folder/Report when missing; false when it cannot be made.
bool EnsureReportFolder(const QString& folder);

}  // namespace qb::app
