#pragma once
// The navigator commands of the options dialogs (group "系统维护"): the
// account-set options and the system settings.

namespace qb::app {

void RegisterOptionsCommands();

}  // namespace qb::app
