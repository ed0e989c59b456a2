#include "app/MainSwitchNew.h"

#include "admin/account_set.h"
#include "admin/shell_hooks.h"
#include "app/MainFrame.h"
#include "app/product.h"
#include "db/lookups.h"

#include <QCloseEvent>
#include <QLabel>
#include <QStatusBar>
#include <QVBoxLayout>

namespace qb::app {

MainSwitchNew::MainSwitchNew(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MainSwitchNew"));
    setWindowTitle(QString::fromUtf8("导航"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(admin::CurrentAccountSetPath(), this);
    label->setObjectName(QStringLiteral("lblAccountSet"));
    layout->addWidget(label);
    layout->addStretch();
}

void MainSwitchNew::closeEvent(QCloseEvent* event) {
    // The other windows go first: they may still need the set.
    if (!admin::Shell().closeOtherWindows(true)) {
        event->ignore();
        return;
    }
    db::ReleasePickerWindows();
    admin::CloseCurrentAccountSet(admin::Shell().toolbarVisible(), admin::Shell().statusBarVisible());
    if (auto* frame = qobject_cast<MainFrame*>(window()))
        frame->setWindowTitle(ProductTitle());
    event->accept();
}

}  // namespace qb::app
