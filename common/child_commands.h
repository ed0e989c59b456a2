#pragma once
// ChildCommands: what a document window offers the frame.  The frame's
// add, modify, delete, print, preview, filter, refresh and
// first/previous/next/last buttons run the same-named command of the active
// child window through this interface; a window that lacks a command answers
// false and nothing happens.  While the window is active the frame merges its
// command bar (when it has one) and sets ActiveToolbarKind to its kind.

#include <QString>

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

// Which kind of child window the frame's tool bar serves.
enum class ToolbarKind { Ordinary = 0, Report = 1, Entry = 2 };

class ChildCommands {
public:
    virtual ~ChildCommands() = default;
    // Runs the command; false when the window has no such command.
    virtual bool runChildCommand(const QString& command) = 0;
    // The window's own bar, merged into the frame's while it is active.
    virtual CommandBar* childBar() { return nullptr; }
    virtual ToolbarKind toolbarKind() const { return ToolbarKind::Ordinary; }
    // Whether the frame's filter button shows while the window is active.
    virtual bool offersFilter() const { return false; }
};

}  // namespace qb::common
