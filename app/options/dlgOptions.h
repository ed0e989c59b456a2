#pragma once
// The account-set options dialog "账套选项".

namespace qb::app {

// Shows the options dialog of the open account set modally.
void OpenAccountSetOptions();

}  // namespace qb::app
