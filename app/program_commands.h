#pragma once
// The hooks and navigator commands every module registers at start-up, in
// the order the program registers them.  The program calls it once; tests
// that walk the program's commands call it as the program does.

namespace qb::app {

void RegisterProgramCommands();

}  // namespace qb::app
