#pragma once
// The hooks and navigator commands every module registers at start-up, in
// the order the program registers them.  The program calls it once; tests
// that walk the program's commands call it as the program does.

namespace qb::app {

void RegisterProgramCommands();
// The navigator's own commands over functions of the modules (the method tab
// of the pay items); part of RegisterProgramCommands.
void RegisterNavigatorOwnCommands();

}  // namespace qb::app
