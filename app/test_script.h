#pragma once
// A keyboard script for end-to-end tests of the program as a process: the
// environment variable QUILLBOOK_TEST_SCRIPT holds steps separated by
// blanks, run one after another while the program runs (in modal dialogs
// too):
//
//   wait:<name>        until a visible window or control whose object name
//                      or class is <name> is there (e.g. wait:dlgLogon,
//                      wait:MainSwitchNew, wait:QMessageBox)
//   key:<key>          presses and releases a key, in QKeySequence's portable
//                      text ("Return", "Escape", "Tab"), on the control that
//                      has the focus in the active dialog or window
//   tool:<band>/<name> runs a tool of the frame's bar as a click on its menu
//                      item does (e.g. tool:mnuFile/ExitSystem)
//
// Each step is written to the standard error as "test-script: <step>" when
// it runs.  A step that waits longer than 60 seconds ends the script with
// "test-script: timed out at <step>".  Without the variable nothing happens;
// the script can do nothing the user at the keyboard could not.
//
//   QUILLBOOK_TEST_SCRIPT="wait:dlgLogon key:Return wait:MainSwitchNew
//                          tool:mnuFile/ExitSystem wait:QMessageBox key:Return"

class QString;

namespace qb::app {

class MainFrame;

// Starts the script of QUILLBOOK_TEST_SCRIPT, when set, for the frame.
void StartTestScript(MainFrame& frame);
// Starts a given script (the parsing and running behind StartTestScript).
void StartTestScript(MainFrame& frame, const QString& script);

}  // namespace qb::app
