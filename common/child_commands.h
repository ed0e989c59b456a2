#pragma once
// ChildCommands: what a document window offers the frame.  A document window
// is a QWidget implementing this interface, with a command bar of its own
// (childBar()) that the frame merges into its menus and tool bars while the
// window is active.
//
// The frame's add, modify, delete, print, preview, filter, refresh and
// first/previous/next/last buttons run the same-named command of the active
// child window.  The frame enables each of them exactly when the active
// child says it can run it (childCommandEnabled), read when the window is
// activated and again whenever the window signals a change through its
// notifier; with no child window active they are all disabled.

#include <QObject>
#include <QString>
#include <array>

namespace qb {
class CommandBar;
}

namespace qb::common {

// The command names the frame forwards; they are the frame's tool names.
namespace ChildCommand {
inline constexpr char Add[] = "Add";
inline constexpr char Modify[] = "Modify";
inline constexpr char Delete[] = "Delete";
inline constexpr char Print[] = "Print";
inline constexpr char PrintPreview[] = "PrintPre";
inline constexpr char Filter[] = "Filter";
inline constexpr char Refresh[] = "Refresh";
inline constexpr char First[] = "First";
inline constexpr char Prev[] = "Prev";
inline constexpr char Next[] = "Next";
inline constexpr char Last[] = "Last";
}  // namespace ChildCommand

// True for the names above.
bool IsChildCommand(const QString& name);

// What a window calls the pages its First, Prev, Next and Last step through
// (科目, 职员, 固定资产, ...): the captions of the frame's View-menu items,
// the tips of its page buttons and the status-bar texts of both, in that
// order.  Empty: the frame's own generic texts.
struct PageMoveTexts {
    std::array<QString, 4> captions, tips, status;
    bool empty() const { return captions[0].isEmpty(); }
};

// Which kind of child window the frame's tool bar serves.
enum class ToolbarKind { Ordinary = 0, Report = 1, Entry = 2 };

// Carries a child window's "my enabled commands changed" to the frame.
class ChildCommandsNotifier : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void enabledChanged();
};

class ChildCommands {
public:
    virtual ~ChildCommands() = default;
    // Runs the command; false when the window has no such command (or
    // cannot run it now).
    virtual bool runChildCommand(const QString& command) = 0;
    // Whether the window can run the command now.
    virtual bool childCommandEnabled(const QString& command) const = 0;
    // The window's own bar, merged into the frame's while it is active.
    virtual CommandBar* childBar() = 0;
    virtual ToolbarKind toolbarKind() const { return ToolbarKind::Ordinary; }
    // Whether the frame's filter button shows while the window is active.
    virtual bool offersFilter() const { return childCommandEnabled(QString::fromLatin1(ChildCommand::Filter)); }
    // The texts of the frame's page moves while the window is active; the
    // window signals a change through the notifier.
    virtual PageMoveTexts pageMoveTexts() const { return {}; }
    // One of the frame's menus ("mnuFile", "mnuEdit", "mnuView", ...) is
    // about to open while the window is active: the window brings the
    // states of its tools in that menu up to date.
    virtual void bandOpened(const QString& band) { (void)band; }

    ChildCommandsNotifier* commandsNotifier() { return &m_notifier; }

protected:
    // The window calls it after any change of childCommandEnabled's answers.
    void notifyChildCommandsChanged() { Q_EMIT m_notifier.enabledChanged(); }

private:
    ChildCommandsNotifier m_notifier;
};

}  // namespace qb::common
