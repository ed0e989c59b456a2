#pragma once
// MainSwitchNew: the navigator of the open account set, the working window
// inside the frame.  Its menus come with the shell's command groups; here it
// is the window whose presence means "a set is open" and whose unload closes
// the set.

#include <QWidget>

namespace qb::app {

class MainSwitchNew : public QWidget {
    Q_OBJECT
public:
    explicit MainSwitchNew(QWidget* parent = nullptr);

protected:
    // The unload: closes the current account set.
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace qb::app
