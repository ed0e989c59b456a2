#include "app/MainSwitchNew.h"

#include "admin/account_set.h"
#include "admin/shell_hooks.h"
#include "app/MainFrame.h"
#include "app/product.h"
#include "common/commands/command_table.h"
#include "common/form_helpers.h"
#include "db/current_db.h"
#include "db/glpref.h"
#include "db/lookups.h"
#include "platform/command_bar/command_bar.h"
#include "voucher/account_alert.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>
#include <vector>

namespace qb::app {

MainSwitchNew::MainSwitchNew(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MainSwitchNew"));
    setWindowTitle(QString::fromUtf8("导航"));
    // The set's switch of the warnings at a voucher's save.
    if (Db* db = db::CurrentDb())
        voucher::LoadAccountAlert(*db);
    auto* layout = new QVBoxLayout(this);
    // The company the set keeps the books of; its file in the tip (the
    // title bar names the file too).
    Db* set = db::CurrentDb();
    auto* label = new QLabel(set ? db::GetPrefOfDatabase(*set, 2).toText().trimmed() : QString(), this);
    label->setObjectName(QStringLiteral("lblAccountSet"));
    label->setToolTip(admin::CurrentAccountSetPath());
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    layout->addWidget(label);
    m_groups = new QToolBox(this);
    m_groups->setObjectName(QStringLiteral("tbGroups"));
    layout->addWidget(m_groups, 1);
    refreshCommands();
    common::PrepareForm(this, 0);
}

void MainSwitchNew::refreshCommands() {
    // This runs on every show, and a show comes from inside a click of one
    // of these very buttons (the window it opens takes the maximised place
    // and the navigator is shown again).  Pages that would look the same
    // stay; pages that go are deleted later, once that click is handled.
    std::vector<std::pair<QString, std::vector<common::NavigatorCommand>>> groups;
    QStringList shown;
    for (const QString& group : common::NavigatorGroups()) {
        // A group with nothing built shows no page: no dead end.
        auto commands = common::CommandsOfGroup(group);
        if (commands.empty())
            continue;
        shown << group;
        for (const common::NavigatorCommand& command : commands)
            shown << command.name + QLatin1Char('\n') + command.caption;
        groups.emplace_back(group, std::move(commands));
    }
    if (m_built && shown == m_shown)
        return;
    m_built = true;
    m_shown = shown;
    const int current = m_groups->currentIndex();
    while (m_groups->count() > 0) {
        QWidget* page = m_groups->widget(0);
        m_groups->removeItem(0);
        page->hide();
        page->setParent(nullptr);  // out of the navigator at once
        page->deleteLater();
    }
    for (const auto& [group, commands] : groups) {
        auto* page = new QWidget;
        page->setObjectName(group);
        auto* column = new QVBoxLayout(page);
        // One page is one menu to the keyboard: no two buttons share a letter.
        QStringList captions;
        for (const common::NavigatorCommand& command : commands)
            captions << command.caption;
        const QStringList shown = UniqueMnemonics(captions);
        for (std::size_t i = 0; i < commands.size(); ++i) {
            const common::NavigatorCommand& command = commands[i];
            auto* button = new QToolButton(page);
            button->setObjectName(command.name);
            button->setText(shown.at(qsizetype(i)));
            // The letter shows, but Alt with it is no shortcut of the
            // button: Alt with a menu's letter opens the menu at once (two
            // shortcuts of one key would take turns), and a button of a page
            // not shown, or of the navigator behind another window, takes
            // nothing.  keyPressEvent runs the button by its letter.
            button->setShortcut(QKeySequence());
            button->installEventFilter(this);
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            const QString name = command.name;
            connect(button, &QToolButton::clicked, this, [this, group, name] { runGroup(group, name); });
            column->addWidget(button);
        }
        column->addStretch();
        m_groups->addItem(page, common::GroupCaption(group));
    }
    if (current >= 0 && current < m_groups->count())
        m_groups->setCurrentIndex(current);
}

bool MainSwitchNew::runGroup(const QString& group, const QString& name) {
    return common::RunGroupCommand(group, name);
}

void MainSwitchNew::keyPressEvent(QKeyEvent* event) {
    // A page is a menu: while the navigator has the focus, a button's
    // letter alone runs it, and so does Alt with a letter that no menu of
    // the menu bar takes (the menu bar's letters are its shortcuts and never
    // get here: 文件(F), 编辑(E) ... share letters with the pages).
    const Qt::KeyboardModifiers chord = Qt::ControlModifier | Qt::MetaModifier;
    const int key = event->key();
    // Alt with a menu's letter opens that menu, also where the menu bar's
    // own shortcut did not take the key first (the frame not yet the
    // active window): a button with the letter never runs in its place.
    if (event->modifiers() & Qt::AltModifier) {
        int menuKey = key;
        Qt::KeyboardModifiers modifiers = event->modifiers();
        if (common::PassMenuKey(this, menuKey, modifiers)) {
            event->accept();
            return;
        }
    }
    QWidget* page = m_groups->currentWidget();
    if (page && !(event->modifiers() & chord) && key >= Qt::Key_A && key <= Qt::Key_Z) {
        const QChar letter = QChar(u'A' + (key - Qt::Key_A));
        for (QToolButton* button : page->findChildren<QToolButton*>()) {
            if (button->isVisible() && button->isEnabled() && MnemonicOf(button->text()) == letter) {
                event->accept();
                button->click();
                return;
            }
        }
    }
    QWidget::keyPressEvent(event);
}

bool MainSwitchNew::eventFilter(QObject* watched, QEvent* event) {
    // Left and Right change the module page, Up and Down (the buttons' own
    // arrows) move within one.
    if (event->type() == QEvent::KeyPress && qobject_cast<QToolButton*>(watched)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int step = key->key() == Qt::Key_Right ? 1 : key->key() == Qt::Key_Left ? -1 : 0;
        if (step != 0 && key->modifiers() == Qt::NoModifier && m_groups->count() > 1) {
            const int page = (m_groups->currentIndex() + step + m_groups->count()) % m_groups->count();
            m_groups->setCurrentIndex(page);
            if (QWidget* current = m_groups->currentWidget()) {
                const auto buttons = current->findChildren<QToolButton*>();
                if (!buttons.isEmpty())
                    buttons.first()->setFocus(Qt::TabFocusReason);
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainSwitchNew::showEvent(QShowEvent* event) {
    refreshCommands();
    if (MainFrame* frame = Frame())
        frame->refreshWorkMenu();
    QWidget::showEvent(event);
}

void MainSwitchNew::closeEvent(QCloseEvent* event) {
    // The other windows go first: they may still need the set.
    if (!admin::Shell().closeOtherWindows(true)) {
        event->ignore();
        return;
    }
    db::ReleasePickerWindows();
    admin::CloseCurrentAccountSet(admin::Shell().toolbarVisible(), admin::Shell().statusBarVisible());
    if (auto* frame = qobject_cast<MainFrame*>(window())) {
        frame->setWindowTitle(ProductTitle());
        frame->refreshWorkMenu();
    }
    m_unloaded = true;
    event->accept();
}

}  // namespace qb::app
