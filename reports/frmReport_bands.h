#pragma once
// The bands of the report window's command bar, named alike by each of the
// window's source files: the toolbar and the report's own menus.

namespace qb::reports::report_bands {

inline constexpr char kBar[] = "StandardToolBar";
inline constexpr char kFile[] = "mnuFile";
inline constexpr char kEdit[] = "mnuEdit";
inline constexpr char kView[] = "mnuView";
inline constexpr char kProp[] = "mnuProperty";
inline constexpr char kRun[] = "mnuRun";

}  // namespace qb::reports::report_bands
