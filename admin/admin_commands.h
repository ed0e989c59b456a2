#pragma once
// The navigator commands of account-set administration: the operation-log
// viewer, the change of operator and the backup (group "系统维护").

namespace qb::admin {

void RegisterAdminCommands();

// Function id and right of the operation-log viewer.
inline constexpr char kShowLogFunctionId[] = "A009";
inline constexpr int kShowLogObjectType = 90;
inline constexpr int kShowLogObject = 0;
inline constexpr int kShowLogMask = 256;
// Opens the viewer through the window launcher (right check, filter, log).
void ShowOperationLog();

}  // namespace qb::admin
