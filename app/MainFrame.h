#pragma once
// MainFrame: the program's one top-level window.  A multiple-document frame
// whose status bar carries the message panel (first panel, "就绪" when idle)
// and, to its right, the progress bar of long runs.  The frame installs the
// Qt user-interface service and hands it these two widgets, so every
// message, status text and progress step of the program lands here.
//
// Its menus and tool bars are one CommandBar of named tools.  A click goes
// to onBarClick: the frame's own commands (files, view, window, help) run
// here, the navigator's commands go to their navigator group, the document
// commands (add, modify, delete, print, preview, filter, refresh,
// first/previous/next/last) go to the active child window, which also
// decides which of them are enabled, and the ledger commands (export, page
// setup, print setting, fonts, widths) run on the active ledger window.

#include "common/child_commands.h"
#include "common/toolbar_helpers.h"
#include "platform/qt_fwd.h"

#include <QMainWindow>
#include <QPointer>
#include <QHash>
#include <memory>

namespace qb {
class CommandBar;
}

namespace qb::common {
class LedgerWindow;
class QtUiService;
class UiService;
}  // namespace qb::common

namespace qb::app {

// Which kind of child window the tool bar serves (set by the active child).
using common::ActiveToolbarKind;

// The frame is the toolbar helpers' host (common/toolbar_helpers.h).
class MainFrame : public QMainWindow, public common::ToolbarHost {
    Q_OBJECT
public:
    explicit MainFrame(QWidget* parent = nullptr);
    ~MainFrame() override;

    QMdiArea* mdiArea() const { return m_mdi; }
    // The status bar's first panel (the message panel) and the progress bar.
    QLabel* statBar1() const { return m_messagePanel; }
    QProgressBar* progress() const { return m_progress; }
    CommandBar& bar() const { return *m_bar; }

    // The ledger page buttons and the filter button of the ledger tool bar;
    // they are enabled as the active child window answers, and the filter
    // button shows while the child offers a filter.
    QAction* btnMoveFirstLdg() const;
    QAction* btnMovePrevLdg() const;
    QAction* btnMoveNextLdg() const;
    QAction* btnMoveLastLdg() const;
    QAction* btnFilter() const;

    // Refreshes the status bar's fixed panels; kind 1 puts the user name and
    // the current year and period of the open set there.
    void GetStatus(int kind);
    QLabel* userPanel() const { return m_userPanel; }
    QLabel* periodPanel() const { return m_periodPanel; }

    // Merges a child window's bar into the frame's (nullptr: the frame's own
    // tools only).  Errors are ignored by the callers, so there are none.
    void SetToolBar(CommandBar* childBar);
    // The tool bar page shown (document windows ask for page 1 on activation).
    void ShowToolbarPage(int page);
    int toolbarPage() const { return m_toolbarPage; }

    // 0 cascade, 1 tile, 2 or 3 arrange icons.
    void ArrangeWindows(int mode);
    // 0 toggles the tool bars; any other index shows or hides the status bar
    // as the "MShowStatusBar" tool is ticked.
    void ToggleFrameBar(int index);
    bool toolbarsVisible() const;
    // Shows both bars as stored for the user (SysUsers flags).
    void applyBarFlags(bool toolbar, bool statusBar);
    // The display choices of this workstation's user (button captions, tool
    // bar, status bar), read when the frame loads; the caption and tool-bar
    // switches are stored again whenever the user turns them.
    void applyDisplayPrefs();

    // Adds the navigator's registered commands to the work menu.
    void refreshWorkMenu();

    // The frame's bar-click handler: true when the tool was handled.
    bool onBarClick(const QString& band, const QString& name);

    // Asks "是否确认退出" and closes the frame (which unloads the navigator).
    void ExitProgram();

    // Plain F10 in any document window: the menu bar opens its first menu.
    bool openMenuBar();
    // Ctrl+F4: closes the active document window (not the navigator);
    // false when there is none.
    bool closeActiveChild();

    // A document window is about to open: the window the user comes from
    // keeps the text its message panel shows, and the panel is left to the
    // new window's loading.  `statusLaunchCancelled` gives the text back
    // when no window opened after all.
    void keepStatusForLaunch();
    void statusLaunchCancelled();

    // ToolbarHost
    CommandBar* frameBar() override { return m_bar.get(); }
    void setToolBar(CommandBar* childBar) override { SetToolBar(childBar); }
    QList<CommandBar*> activeDocumentBars() override;
    bool navigatorActive() override;
    int loadedFormCount() override;
    bool toolAreaVisible() override { return toolbarsVisible(); }
    bool statusBarVisible() override;

protected:
    // Closing the frame unloads its windows first (the navigator closes the
    // account set); a window that refuses keeps the frame open.  A close the
    // user asked for through the window system asks first.
    void closeEvent(QCloseEvent* event) override;
    // The year and period panel follows the set: a close, a reverse close
    // or a year-end run in a dialog changes them while the frame waits.
    void changeEvent(QEvent* event) override;

private:
    void buildBars();
    void childActivated(QMdiSubWindow* sub);
    // The active document window, when it implements ChildCommands.
    common::ChildCommands* activeChild() const;
    common::LedgerWindow* activeLedgerWindow() const;
    // Enables each forwarded tool exactly when the active child can run it.
    void updateChildTools();
    bool forwardToChild(const QString& command);
    // The window menu's list of the open child windows ("&1 导航" ...),
    // the active one ticked; choosing one activates it.
    void updateWindowList();

    QMdiArea* m_mdi = nullptr;
    QLabel* m_messagePanel = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_periodPanel = nullptr;
    QLabel* m_userPanel = nullptr;
    std::unique_ptr<CommandBar> m_bar;
    std::unique_ptr<common::QtUiService> m_ui;
    common::UiService* m_previousUi = nullptr;
    common::ToolbarHost* m_previousHost = nullptr;
    class FrameKeys;
    FrameKeys* m_keys = nullptr;
    QPointer<QWidget> m_activeChild;
    // The window whose text the message panel shows.
    QPointer<QWidget> m_statusOwner;
    // The window whose text was kept when a window began to open.
    QPointer<QWidget> m_statusKept;
    // Frame tools ("band/name") hidden because the active child has its own,
    // with whether they were shown before.
    QHash<QString, bool> m_hiddenForChild;
    // The frame's menus the active child hides (HiddenFrameMenus), each with
    // the visibility it had before.
    QHash<QString, bool> m_menusHiddenForChild;
    QMetaObject::Connection m_childNotice;
    int m_toolbarPage = 0;
    bool m_exitConfirmed = false;
    bool m_viewSeparator = false;
};

// The frame of the running program (nullptr before it exists).
MainFrame* Frame();

}  // namespace qb::app
