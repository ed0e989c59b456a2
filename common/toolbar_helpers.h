#pragma once
// Shared routines over the command bars of the frame and of document
// windows: handing a child's bar to the frame, hiding a child's own bands,
// tool shortcuts typed in a window, and the user's two view switches on the
// frame's bar ("MShowToolBar": tool bands shown, "MShowBtnCaption": buttons
// show captions) applied to every bar.
//
// Shortcut codes number the keys as the tool definitions do:
//   Ctrl+A .. Ctrl+Z            1 .. 26
//   F1 .. F10                   27 .. 36     F11, F12               37, 38
//   Ctrl+F1 .. Ctrl+F10         39 .. 48     Ctrl+F11, Ctrl+F12     49, 50
//   Shift+F1 .. Shift+F10       51 .. 60     Shift+F11, Shift+F12   61, 62
//   Ctrl+Shift+F1 .. F10        63 .. 72     Ctrl+Shift+F11, F12    73, 74
//   Ctrl+Insert 75, Shift+Insert 76, Delete 77, Shift+Delete 78,
//   Alt+Backspace 79; every other key 0 (no shortcut).
// F11 and F12 take the numbers left free between the blocks, so no key
// shares its number with another.

#include "common/child_commands.h"
#include "platform/qt_fwd.h"

#include <QList>
#include <Qt>
#include <functional>

namespace qb {
class CommandBar;
}

namespace qb::common {

// Which kind of child window the frame's tool bar serves; the frame sets it
// when a child window becomes active.
extern ToolbarKind ActiveToolbarKind;

// What the helpers need of the frame; the frame installs itself.
class ToolbarHost {
public:
    virtual ~ToolbarHost() = default;
    virtual CommandBar* frameBar() = 0;
    // Merges a child window's bar into the frame's (nullptr: none).
    virtual void setToolBar(CommandBar* childBar) = 0;
    // The bars of the active document window (none when no document window
    // is active).
    virtual QList<CommandBar*> activeDocumentBars() = 0;
    // The navigator is the active window.
    virtual bool navigatorActive() = 0;
    // Windows loaded, the frame included.
    virtual int loadedFormCount() = 0;
    // The frame's tool-bar area and status bar are shown.
    virtual bool toolAreaVisible() = 0;
    virtual bool statusBarVisible() = 0;
};
// Returns the host installed before; nullptr uninstalls.
ToolbarHost* InstallToolbarHost(ToolbarHost* host);
ToolbarHost* CurrentToolbarHost();

// Hands the child's bar to the frame; nothing without a frame.
void SetFrameToolBar(CommandBar* childBar);

// A child window calls it when it loads (the frame shows its tools): hides
// every shown band; a menu band is captioned "Menu".  Nothing for nullptr.
void HideFormBands(CommandBar* bar);

// The shortcut code of a key (Qt::Key) with its modifiers; the keypad
// modifier is ignored.
int ShortcutCode(int key, Qt::KeyboardModifiers modifiers);
// The first tool carrying the code on a shown band (nullptr for code 0).
QAction* FindToolByShortcut(const CommandBar* bar, int code);
// A key pressed in a window: runs the tool of its code as a click would
// and clears key and modifiers, so the key goes no further.  False (and
// nothing changed) for a key without a tool.
bool HandleBarShortcut(const CommandBar* bar, int& key, Qt::KeyboardModifiers& modifiers);
// Sends the key presses of the window and its controls through
// HandleBarShortcut on the bar the function gives at that moment; a key
// that runs a tool never reaches the focused control.
void InstallBarShortcuts(QWidget* window, std::function<const CommandBar*()> bar);

// Every tool band of the bar shown or hidden.  Without arguments the frame's
// "MShowToolBar" decides (nothing happens without a frame).
void SetToolBandsVisible(CommandBar& bar, bool shown);
void SetToolBandsVisible(CommandBar& bar);

// Every tool of every tool band with captions (display style 3, caption
// position 4) or pictures only (style 2), sized by the kind of window:
//   captions, report window: 32 wide for "Percent", "Thousand", "Currency",
//     "AlignmentLeft", "AlignmentRight", 24 for the others; 34 high;
//   captions, voucher or contact entry: 32 for "Calculator", 24 others; 34 high;
//   captions, other windows: 34 x 34;
//   pictures only: 18 x 18 in a report window, 20 x 20 elsewhere.
// Without the switch the frame's "MShowBtnCaption" and ActiveToolbarKind
// decide (nothing happens without a frame).
void ApplyButtonCaptions(CommandBar& bar, bool captions, ToolbarKind kind);
void ApplyButtonCaptions(CommandBar& bar);

// SetToolBandsVisible / ApplyButtonCaptions on the bars of the active
// document window and, while the navigator is the active window, on the
// frame's bar; only when more than the frame is loaded.
void RefreshToolBarVisibility();
void RefreshButtonCaptions();

// Ticks the child window's own menu checks "mnuWShowBar0" (tool-bar area)
// and "mnuWShowBar1" (status bar) after the frame's bars.
void SyncBarMenuChecks(CommandBar& childBar);

}  // namespace qb::common
