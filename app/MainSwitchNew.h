#pragma once
// MainSwitchNew: the navigator of the open account set, the working window
// inside the frame.  Its groups (Account, FA, Pay, STM, RPT, TR, MAIN) list
// the commands registered for them (a group without commands shows no page);
// a button runs its command through the group, as the frame's work menu does.  Its presence means "a set is open";
// its unload closes the set.

#include "platform/qt_fwd.h"

#include <QStringList>
#include <QWidget>

namespace qb::app {

class MainSwitchNew : public QWidget {
    Q_OBJECT
public:
    explicit MainSwitchNew(QWidget* parent = nullptr);

    QToolBox* groups() const { return m_groups; }
    // The group method: runs a command of the group; false when the group
    // has no such command.
    bool runGroup(const QString& group, const QString& name);
    // Rebuilds the group pages from the command table.
    void refreshCommands();
    // True once its unload has closed the set: the window is only waiting to
    // be deleted, and the next opening must make a new navigator.
    bool unloaded() const { return m_unloaded; }

protected:
    void showEvent(QShowEvent* event) override;
    // A letter alone runs the button of the current page that has it.
    void keyPressEvent(QKeyEvent* event) override;
    // Left and Right on a button: the previous or next module page.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The unload: closes the current account set.
    void closeEvent(QCloseEvent* event) override;

private:
    QToolBox* m_groups = nullptr;
    QStringList m_shown;  // the groups and commands the pages were built from
    bool m_built = false;
    bool m_unloaded = false;
};

}  // namespace qb::app
