#pragma once
// How the navigator and the drill-downs open a book window.  Each kind of
// book window has one launcher, BookLauncher<Window, Dialog>, which holds
// the filter dialog the windows of that kind share and the window opened
// last:
//
//   filter()            the shared dialog, made on first use by
//                       Window::makeFilterDialog();
//   filterLoaded()      whether it is made now;
//   unloadFilter()      deletes it; unloadFilterLater() after the event
//                       that runs (a window that closes may be inside the
//                       dialog's exec);
//   window()            the window opened last (of a single-instance kind:
//                       the one open), forget() when it unloads;
//   open()              the navigator's command: the right (110, object, 2)
//                       with its refusal; a single-instance window already
//                       open comes forward (or `whenOpen` handles it);
//                       else the frame's runner logs the start, makes the
//                       window, runs the dialog modally and, on OK,
//                       `accepted` builds the window's first page before it
//                       shows (logged 3; Cancel 2; a window not made 4);
//   openWithPreset()    a book opened from another one: `prepare` presets
//                       the dialog, which shows only when asked, and the
//                       window opens without a right or a log of its own.
//
// A window that keeps the dialog (the item and balance books) takes it over
// as its child when it is made (openOwningFilter), so the dialog goes with
// the window.

#include "common/commands/launch_plan.h"
#include "db/current_db.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

namespace qb {
class Db;
}

namespace qb::books {

struct BookLaunch {
    std::int32_t object = 0;  // the right (110, object, 2); 0 asks none
    QString functionId;       // the runner's log: 1, then 3 opened, 2 cancelled, 4 not made
    QString windowName;       // the window's object name
    bool single = true;       // one window at a time: an open one comes forward
};

// What the launcher calls while it opens a window of kind Window.
template <class Window>
struct BookOpening {
    // Makes the window (not shown yet); nullptr: nothing opens (logged 4).
    std::function<Window*(Db& db)> create;
    // After OK, before the window shows: the first page.
    std::function<void(Window& window)> accepted;
    // After Cancel, before the window goes.
    std::function<void()> cancelled;
    // A single-instance window is open: true when this handled it; false
    // brings the window forward.
    std::function<bool(Window& window)> whenOpen;
};

// HasAccess(110, object, 2) with the refusal's message.
bool AskBookRight(std::int32_t object);
// Brings an open document window (or its MDI frame) to the front.
void BringBookWindowForward(QWidget* window);
// Lets the events the dialog left run (user input excluded) before a build.
void SettleAfterDialog();

// Shows a filter dialog modally with its tag cleared; true when it was left
// with "OK".
template <class Dialog>
bool RunBookFilter(Dialog& dialog) {
    dialog.setTag(QString());
    dialog.exec();
    return dialog.tag() == QLatin1String("OK");
}

template <class Window, class Dialog>
class BookLauncher {
public:
    static Dialog& filter() {
        if (!s_filter)
            s_filter = Window::makeFilterDialog();
        return *s_filter;
    }
    static bool filterLoaded() { return !s_filter.isNull(); }
    static void unloadFilter() {
        delete s_filter.data();
        s_filter = nullptr;
    }
    static void unloadFilterLater() {
        if (s_filter)
            s_filter->deleteLater();
        s_filter = nullptr;
    }

    static Window* window() { return s_window.data(); }
    static void forget(const Window* window) {
        if (s_window.data() == window)
            s_window = nullptr;
    }

    static common::LaunchOutcome open(const BookLaunch& launch, const BookOpening<Window>& opening) {
        Db* db = db::CurrentDb();
        if (!db)
            return common::LaunchOutcome::Failed;
        // Asked here, so the rule holds whatever runner is installed.
        if (launch.object != 0 && !AskBookRight(launch.object))
            return common::LaunchOutcome::Refused;
        if (launch.single) {
            if (Window* open = window()) {
                if (!opening.whenOpen || !opening.whenOpen(*open))
                    BringBookWindowForward(open);
                return common::LaunchOutcome::BroughtToFront;
            }
        }
        common::LaunchPlan plan;
        plan.functionId = launch.functionId;
        plan.windowName = launch.windowName;
        plan.create = [db, create = opening.create]() -> QWidget* { return made(create(*db)); };
        plan.filter = [accepted = opening.accepted, cancelled = opening.cancelled](QWidget* window) {
            auto* w = static_cast<Window*>(window);
            if (!RunBookFilter(filter())) {
                if (cancelled)
                    cancelled();
                return false;
            }
            if (accepted)
                accepted(*w);
            return true;
        };
        return common::LaunchWindow(plan);
    }

    // The usual book: made around the shared dialog, which it takes over
    // (Window(Db&, Dialog*)); `accepted` builds the first page.
    static common::LaunchOutcome openOwningFilter(const BookLaunch& launch,
                                                  std::function<void(Window& window)> accepted) {
        BookOpening<Window> o;
        o.create = [](Db& db) { return new Window(db, &filter()); };
        o.accepted = std::move(accepted);
        return open(launch, o);
    }

    // The window opened, or nullptr (the dialog cancelled, no window made).
    static Window* openWithPreset(const std::function<void(Dialog&)>& prepare, bool showDialog,
                                  const BookOpening<Window>& opening) {
        Db* db = db::CurrentDb();
        if (!db)
            return nullptr;
        Dialog& dialog = filter();
        if (prepare)
            prepare(dialog);
        if (showDialog && !RunBookFilter(dialog))
            return nullptr;
        Window* opened = nullptr;
        common::LaunchPlan plan;
        plan.create = [db, create = opening.create]() -> QWidget* { return made(create(*db)); };
        plan.filter = [&opened, accepted = opening.accepted](QWidget* window) {
            auto* w = static_cast<Window*>(window);
            if (accepted)
                accepted(*w);
            opened = w;
            return true;
        };
        common::LaunchWindow(plan);
        return opened;
    }

private:
    static Window* made(Window* window) {
        if (window)
            s_window = window;
        return window;
    }

    inline static QPointer<Dialog> s_filter;
    inline static QPointer<Window> s_window;
};

}  // namespace qb::books
