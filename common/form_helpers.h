#pragma once
// What every dialog and document window does when it loads and while it
// runs: PrepareForm (the standard keys, centring, title-bar buttons, date
// boxes), safe focus and read-only handling of edit controls, and the
// refresh of open windows after a batch run.
//
// Standard keys, active in every prepared window whatever control has the
// focus:
//   F1   opens the window's help topic (SetFormHelpTopic; by default the
//        window's objectName) and is consumed;
//   F11  runs the calculator hook, when the shell has registered one;
//   F12  pastes a number from the clipboard into the focused editable line
//        edit or spin box; a clipboard text that is no number changes nothing.
// F11 and F12 still reach the window afterwards.

#include "platform/qt_fwd.h"

#include <QString>
#include <QStringList>
#include <Qt>
#include <cstdint>
#include <functional>

namespace qb {
class EntryGrid;
}

namespace qb::common {

namespace FormFlags {
// Title bar keeps only the close button (no minimise, maximise or help).
constexpr std::int32_t TrimSystemMenu = 0x100;
constexpr std::int32_t Centre = 0x200;
// Date boxes (QDateEdit) show and accept dates in the session's date order.
constexpr std::int32_t DateOrder = 0x400;
// What dialogs pass: trimmed title bar and centred.
constexpr std::int32_t Dialog = 818;
}  // namespace FormFlags

// Called once from the window's constructor, after its controls exist (the
// date-order flag acts on the QDateEdits present at that moment).  Centring
// is repeated when the window is first shown, once its final size is known.
void PrepareForm(QWidget* form, std::int32_t flags);
// Moves the window to the middle of its screen.
void CentreForm(QWidget* form);

// The help topic that F1 opens for the window: topic + suffix in the
// help-topic INI (see help.h).  Windows that show several help pages (a
// find mode) change the suffix as they switch.
void SetFormHelpTopic(QWidget* form, const QString& topic, const QString& suffix = QString());

// F1 with the given topic: opens help and returns true (the caller drops the
// key); other keys: false.  An empty topic opens the help's start page.
bool HelpOnF1(int key, const QString& topic, const QString& suffix);
// The menu keys of a document window: plain F10, and Alt with a letter (or
// Alt with a key already cleared to 0), go to the menu bar of the window's
// main window, which opens the matching menu (F10 and a cleared key its
// first).  Key and modifiers are then cleared and the result is true; other
// keys, Ctrl+F10 among them, pass untouched.
bool PassMenuKey(QWidget* window, int& key, Qt::KeyboardModifiers& modifiers);
// F11 and F12 as described above; true when the key was one of them and
// acted.  `form` is the window whose focused control F12 fills.
bool HandleCalculatorKeys(QWidget* form, int key);

// F12 in an entry grid, for the windows whose grid takes it: pastes a
// number from the clipboard into the active cell when that is a number cell
// that is not locked, as if it were typed there (the column's range holds
// and the grid reports the edit); while the cell's editor is open, into the
// editor.  True when the text changed.  The form-level F12 above fills
// focused boxes only: a grid without an open editor is not one.
bool PasteNumberIntoActiveCell(EntryGrid& grid);

// The calculator that F11 opens, registered by the shell; returns the one
// registered before.  Until one is registered F11 does nothing.
using CalculatorHook = std::function<void()>;
CalculatorHook SetCalculatorHook(CalculatorHook hook);

// Read-only state of an edit control (line edit, spin box, plain or rich
// text edit); false when the widget is none of these.
bool SetReadOnly(QWidget* control, bool readOnly);
bool IsReadOnlyTextBox(const QWidget* control);
// Selects the whole text of a line edit (or spin box).
void SelectAllText(QWidget* control);
// Whole text selected already: caret to the end, nothing selected;
// otherwise selects the whole text.
void ToggleSelectAll(QWidget* control);
// Enables or disables the control; when the style's disabled text would be
// invisible on a button face, the control stays enabled and only its text
// turns grey.
void EnableOrGrey(QWidget* control, bool enabled);
// Shows or hides the control only when that changes something.
void SetVisible(QWidget* control, bool visible);
// Gives the control the focus only when it is enabled and shown (or will be
// shown with its window).
void SafeSetFocus(QWidget* control);
// Flag 8: gives a panel that serves as a wizard page or a tool strip the
// sunken panel frame of such pages.
void StylePageWindow(QWidget* page, std::int32_t flags);

// After a batch run (posting, depreciation, deleting vouchers), lets the
// first open window whose "Tag" property equals the tag show the new state:
// the active window presses its "btnRefresh" button, any other its
// "btnDelayRefresh" (it then refreshes when next activated).  Windows are
// searched in the frame's creation order of its document windows, then the
// other top-level windows.
void RefreshWindowByTag(const QString& tag);

// Whole menus of the frame (band names: "mnuEdit", "mnuView", "mnuTools",
// "mnuWindow" ...) that a document window hides while it is the active one,
// as the report window does while it shows no report.  The window tells the
// frame of a change through its child-commands notifier; the frame shows
// the menus again as they were once the window no longer hides them or
// another becomes active.
void SetHiddenFrameMenus(QWidget* window, const QStringList& bands);
QStringList HiddenFrameMenus(const QWidget* window);

// Calls `activated` each time the document window `window` (the widget of a
// sub-window of the frame's window area) becomes the active one.  Call it
// once the window is placed, e.g. from its first show; false while it is
// not in a window area yet, so the caller tries again at the next show.
bool NotifyOnActivation(QWidget* window, std::function<void()> activated);

}  // namespace qb::common
