// The tests of this executable that need a set made and opened the way the
// program makes and opens one use the administration fixture, which the
// other test executables build from its own file.
#include "tests/admin/admin_fixture.cpp"
