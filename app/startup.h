#pragma once

namespace qb::app {

// What the program reads once before the frame is shown: the application
// names, the date settings of the session (from the locale) and the
// detailed-error switch of VxwinStd.ini.
void InitProgramSettings();

}  // namespace qb::app
