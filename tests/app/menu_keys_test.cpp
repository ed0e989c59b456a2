// Menus a keyboard can drive: within every menu of the frame, with each
// child window the navigator opens merged into it, of the entry window and
// of every navigator page, no two items share a mnemonic letter; the window
// menu lists the open child windows and activates the one chosen.

#include "admin/account_set.h"
#include "admin/admin_commands.h"
#include "admin/password.h"
#include "admin/shell_hooks.h"
#include "assets/journal/frmFAJournal.h"
#include "app/MainFrame.h"
#include "app/MainSwitchNew.h"
#include "app/entry_window_hooks.h"
#include "app/launcher.h"
#include "app/options/options_commands.h"
#include "app/start_road.h"
#include "basedata/basedata_commands.h"
#include "basedata/lookup_lists.h"
#include "books/balances/frmGenLdg.h"
#include "books/counter/frmSideAcctSum.h"
#include "books/daily/frmDayRpt.h"
#include "books/items/frmObjGenLdg.h"
#include "books/items/frmObjItemBalRpt.h"
#include "books/items/frmObjSubRpt.h"
#include "books/subledger/frmSubLdg.h"
#include "books/subledger/subledger_print_hooks.h"
#include "common/commands/command_table.h"
#include "common/commands/launch_plan.h"
#include "common/progress.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "db/scratch_db.h"
#include "period/dlgPosting.h"
#include "platform/command_bar/command_bar.h"
#include "tests/admin/admin_fixture.h"
#include "voucher/frmVoucher.h"
#include "voucher/voucher_commands.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QPointer>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolBox>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace qb::app {
namespace {

// The items of one menu (or menu bar, or navigator page) that share a
// letter, as "path: caption, caption" lines.
QStringList SharedLetters(const QStringList& captions, const QString& path) {
    QMap<QChar, QStringList> byLetter;
    for (const QString& caption : captions)
        if (const QChar letter = MnemonicOf(caption); !letter.isNull())
            byLetter[letter] << caption;
    QStringList out;
    for (auto it = byLetter.cbegin(); it != byLetter.cend(); ++it)
        if (it.value().size() > 1)
            out << path + QStringLiteral(": ") + it.value().join(QStringLiteral(", "));
    // Nor does one menu show one command twice (a child's own beside the
    // frame's of the same caption).
    QSet<QString> plain;
    for (const QString& caption : captions) {
        QString bare = caption;
        bare.remove(QRegularExpression(QStringLiteral("\\(&.\\)|&|\\.\\.\\.$")));
        if (!bare.isEmpty() && plain.contains(bare))
            out << path + QStringLiteral(": twice ") + bare;
        plain.insert(bare);
    }
    return out;
}

// Walks a menu bar or menu and every submenu as a user opening them would
// (each menu is about to show before its items are read).
QStringList WalkMenus(QWidget* menuOrBar, const QString& path, int* menus) {
    if (auto* menu = qobject_cast<QMenu*>(menuOrBar))
        Q_EMIT menu->aboutToShow();
    ++*menus;
    QStringList captions, out;
    for (QAction* action : menuOrBar->actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        captions << action->text();
        if (action->menu())
            out << WalkMenus(action->menu(), path + QStringLiteral(" > ") + action->text(), menus);
    }
    out << SharedLetters(captions, path);
    return out;
}

class MenuKeys : public test::AdminFixture {
protected:
    void SetUp() override {
        test::AdminFixture::SetUp();
        admin::InitPasswordHashing();
        // The commands the program registers at start-up.
        InstallEntryWindowHooks();
        basedata::RegisterBaseDataPickers();
        InstallFrameLauncher();
        basedata::RegisterBaseDataCommands();
        voucher::RegisterVoucherCommands();
        admin::RegisterAdminCommands();
        RegisterOptionsCommands();
        period::RegisterPeriodCommands();
        books::RegisterBooksCommands();
        books::InstallSubLedgerPrinting();
        books::RegisterBalanceBookCommands();
        books::RegisterSideAcctSumCommands();
        books::RegisterItemGeneralLedgerCommands();
        books::RegisterItemDetailReportCommands();
        books::RegisterItemBalanceCommands();
        books::RegisterDailyReportCommand();
        // The books write their lines into the scratch database, as at start-up.
        ASSERT_TRUE(db::OpenScratchDatabase(QFileInfo(path(QStringLiteral("x"))).absolutePath() + QLatin1Char('/')).ok());
        file = createSet(QStringLiteral("keys.AIS"));
        frame = std::make_unique<MainFrame>();
        common::InstallUiService(&ui);
        shell = std::make_unique<FrameShell>(*frame);
        admin::InstallShellWindows(shell.get());
        frame->resize(1280, 800);
        frame->show();
        ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
        ShowNavigator(*frame);
    }
    void TearDown() override {
        frame.reset();
        db::CloseScratchDatabase();
        admin::CloseCurrentAccountSet(true, true);
        admin::InstallShellWindows(nullptr);
        test::AdminFixture::TearDown();
    }
    QMdiArea* mdi() const { return frame->findChild<QMdiArea*>(); }

    // Runs a navigator command as its button does.  Its filter dialog is
    // confirmed; any other modal window is looked at by `modal` and then
    // cancelled, so no command runs to its end.
    void run(const QString& group, const QString& name, const std::function<void(QWidget*)>& modal) {
        static const QStringList filters{"dlgFindVch", "dlgVchSum", "dlgVchcheckFilter", "dlgSLFilter",
                                         "dlgGLFilter", "dlgAcctBalFLT", "dlgTBFilter", "dlgSideAcSumFlt",
                                         "dlgAGLFilter", "dlgObjFLT", "dlgObjBalFLT", "dlgLine"};
        QSet<QDialog*> confirmed;  // filters already confirmed: a refusal is not pressed again
        QSet<QDialog*> looked;     // modal windows looked at and being closed
        QTimer watchdog;
        watchdog.setInterval(20);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeModalWidget();
            auto* dialog = qobject_cast<QDialog*>(w);
            if (!dialog)
                return;
            if (filters.contains(dialog->objectName())) {
                QPushButton* ok = dialog->findChild<QPushButton*>(QStringLiteral("btnOK"));
                for (QPushButton* b : dialog->findChildren<QPushButton*>())
                    if (!ok && b->text() == QString::fromUtf8("确定"))
                        ok = b;
                if (ok && ok->isEnabled() && !confirmed.contains(dialog)) {
                    confirmed.insert(dialog);
                    ok->click();
                    return;
                }
            }
            if (looked.contains(dialog)) {
                if (dialog->isVisible())
                    dialog->close();
                return;
            }
            looked.insert(dialog);
            modal(dialog);
            dialog->reject();
            if (dialog->isVisible())
                dialog->close();  // the entry window leaves by its close box only
        });
        watchdog.start();
        common::RunGroupCommand(group, name);
        watchdog.stop();
        QApplication::processEvents();
    }

    QString file;
    std::unique_ptr<MainFrame> frame;
    std::unique_ptr<FrameShell> shell;
};

TEST_F(MenuKeys, NoMenuOfTheFrameOrOfAnyWindowGivesOneLetterToTwoItems) {
    QStringList shared;
    int menus = 0;
    QStringList windows;
    // The frame with the navigator, and the navigator's pages.
    shared << WalkMenus(frame->menuBar(), QStringLiteral("导航"), &menus);
    auto* navigator = frame->findChild<MainSwitchNew*>();
    ASSERT_TRUE(navigator);
    auto* pages = navigator->findChild<QToolBox*>();
    ASSERT_TRUE(pages);
    for (int i = 0; i < pages->count(); ++i) {
        QStringList captions;
        for (QToolButton* b : pages->widget(i)->findChildren<QToolButton*>())
            captions << b->text();
        shared << SharedLetters(captions, QStringLiteral("导航 page ") + pages->itemText(i));
    }

    // Every command: the frame's menus with the window it opened merged,
    // and the menus of a modal window it showed.
    for (const QString& group : common::NavigatorGroups()) {
        for (const common::NavigatorCommand& command : common::CommandsOfGroup(group)) {
            const auto before = mdi()->subWindowList();
            run(group, command.name, [&](QWidget* dialog) {
                for (QMenuBar* bar : dialog->findChildren<QMenuBar*>()) {
                    windows << dialog->objectName();
                    shared << WalkMenus(bar, dialog->objectName(), &menus);
                }
            });
            for (QMdiSubWindow* sub : mdi()->subWindowList()) {
                if (before.contains(sub))
                    continue;
                mdi()->setActiveSubWindow(sub);
                QApplication::processEvents();
                windows << sub->widget()->objectName();
                shared << WalkMenus(frame->menuBar(), sub->windowTitle(), &menus);
            }
        }
    }
    EXPECT_TRUE(shared.isEmpty()) << shared.join("\n").toStdString();
    // The walk met the windows of the road.
    for (const char* name : {"frmJournal", "frmSubLdg", "frmGenLdg", "frmTrialBal", "frmVoucher"})
        EXPECT_TRUE(windows.contains(QString::fromLatin1(name))) << name << " in " << windows.join(",").toStdString();
    EXPECT_GT(menus, 50);
}

// On a navigator page a letter alone runs the button that has it, also
// where Alt with that letter opens a menu of the frame (凭证查询(V) beside
// 查看(V)); a letter no button has does nothing.
TEST_F(MenuKeys, ALetterAloneRunsTheNavigatorButtonThatHasIt) {
    auto* navigator = frame->findChild<MainSwitchNew*>();
    ASSERT_TRUE(navigator);
    QToolBox* pages = navigator->groups();
    for (int i = 0; i < pages->count(); ++i)
        if (pages->widget(i)->objectName() == QLatin1String("Account"))
            pages->setCurrentIndex(i);
    auto* query = pages->currentWidget()->findChild<QToolButton*>(QStringLiteral("mnuWVchView"));
    ASSERT_TRUE(query);
    ASSERT_EQ(MnemonicOf(query->text()), QLatin1Char('V'));
    auto* first = pages->currentWidget()->findChildren<QToolButton*>().first();
    first->setFocus();
    QApplication::processEvents();
    QStringList shown;
    QTimer watchdog;
    watchdog.setInterval(20);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            shown << dialog->objectName();
            dialog->reject();
        }
    });
    watchdog.start();
    QTest::keyClick(first, Qt::Key_Q);  // no button has Q
    QTest::keyClick(first, Qt::Key_V);
    watchdog.stop();
    EXPECT_EQ(shown, QStringList{QStringLiteral("dlgFindVch")}) << ui.prompts().join("|").toStdString();
}

// Alt with a letter of a menu opens that menu at once while the navigator
// has the focus, also where a navigator button shows the same letter
// (凭证录入(E) beside 编辑(E)); a letter no menu takes runs the button.
TEST_F(MenuKeys, AltWithAMenusLetterOpensTheMenuAtOnceFromTheNavigator) {
    auto* navigator = frame->findChild<MainSwitchNew*>();
    ASSERT_TRUE(navigator);
    QToolBox* pages = navigator->groups();
    for (int i = 0; i < pages->count(); ++i)
        if (pages->widget(i)->objectName() == QLatin1String("Account"))
            pages->setCurrentIndex(i);
    QToolButton* first = pages->currentWidget()->findChildren<QToolButton*>().first();
    QApplication::setActiveWindow(frame.get());
    first->setFocus();
    QApplication::processEvents();
    QStringList menuLetters;
    for (QAction* menu : frame->menuBar()->actions())
        if (menu->isVisible() && !MnemonicOf(menu->text()).isNull())
            menuLetters << MnemonicOf(menu->text());
    ASSERT_TRUE(menuLetters.contains(QStringLiteral("E")));
    QStringList clashing;  // the page's buttons that share a menu's letter
    for (QToolButton* b : pages->currentWidget()->findChildren<QToolButton*>())
        if (menuLetters.contains(MnemonicOf(b->text())))
            clashing << b->text();
    ASSERT_FALSE(clashing.isEmpty());
    for (const QString& letter : menuLetters) {
        const auto before = mdi()->subWindowList().size();
        QTest::keyClick(first, Qt::Key(Qt::Key_A + (letter.at(0).unicode() - u'A')), Qt::AltModifier);
        QAction* open = frame->menuBar()->activeAction();
        ASSERT_TRUE(open) << "Alt+" << letter.toStdString() << " opened no menu (" << clashing.join(",").toStdString() << ")";
        EXPECT_EQ(MnemonicOf(open->text()), letter.at(0));
        EXPECT_EQ(mdi()->subWindowList().size(), before);
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        frame->menuBar()->setActiveAction(nullptr);
        first->setFocus();
        QApplication::processEvents();
    }
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
}

// Left and Right change the navigator's module page; Up and Down stay the
// buttons' own.
TEST_F(MenuKeys, LeftAndRightChangeTheNavigatorsPage) {
    auto* navigator = frame->findChild<MainSwitchNew*>();
    ASSERT_TRUE(navigator);
    QToolBox* pages = navigator->groups();
    ASSERT_GE(pages->count(), 2);
    pages->setCurrentIndex(0);
    QApplication::setActiveWindow(frame.get());
    QToolButton* first = pages->widget(0)->findChildren<QToolButton*>().first();
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Right);
    EXPECT_EQ(pages->currentIndex(), 1);
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_TRUE(pages->widget(1)->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_EQ(pages->currentIndex(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);  // round to the last page
    EXPECT_EQ(pages->currentIndex(), pages->count() - 1);
}

// Plain F10 opens the frame's menu bar and Ctrl+F4 closes the active
// document window, whatever control of it has the focus; the window the
// user came from comes back, and its status text with it.
TEST_F(MenuKeys, F10OpensTheMenuBarAndCtrlF4ClosesTheWindowTheUserCameFromReturns) {
    run(QStringLiteral("Account"), QStringLiteral("mnuWVchView"), [](QWidget*) {});
    ASSERT_TRUE(mdi()->activeSubWindow());
    QWidget* journal = mdi()->activeSubWindow()->widget();
    ASSERT_EQ(journal->objectName(), QStringLiteral("frmJournal"));
    common::SetStatusText(QStringLiteral("序时簿的话"));
    run(QStringLiteral("Account"), QStringLiteral("mnuWSubLdg"), [](QWidget*) {});
    QWidget* ledger = mdi()->activeSubWindow()->widget();
    ASSERT_EQ(ledger->objectName(), QStringLiteral("frmSubLdg")) << ui.prompts().join("|").toStdString();
    common::SetStatusText(QStringLiteral("查询完毕，共8条记录"));

    QApplication::setActiveWindow(frame.get());
    QWidget* focus = ledger->focusWidget() ? ledger->focusWidget() : ledger;
    QTest::keyClick(focus, Qt::Key_F10);
    ASSERT_TRUE(frame->menuBar()->activeAction());
    EXPECT_EQ(frame->menuBar()->activeAction(), frame->menuBar()->actions().first());
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    frame->menuBar()->setActiveAction(nullptr);
    QApplication::processEvents();

    QPointer<QWidget> closed = ledger;
    focus = ledger->focusWidget() ? ledger->focusWidget() : ledger;
    QTest::keyClick(focus, Qt::Key_F4, Qt::ControlModifier);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(!closed || !closed->isVisible());
    ASSERT_TRUE(mdi()->activeSubWindow());
    EXPECT_EQ(mdi()->activeSubWindow()->widget(), journal);
    EXPECT_EQ(common::Ui().statusText(), QStringLiteral("序时簿的话"));

    // The navigator is the set's working window: Ctrl+F4 leaves it alone.
    QTest::keyClick(journal->focusWidget() ? journal->focusWidget() : journal, Qt::Key_F4, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_TRUE(mdi()->activeSubWindow());
    EXPECT_EQ(mdi()->activeSubWindow()->widget()->objectName(), QStringLiteral("MainSwitchNew"));
    EXPECT_EQ(common::Ui().statusText(), QStringLiteral("就绪"));
    QWidget* navigator = mdi()->activeSubWindow()->widget();
    QTest::keyClick(navigator->focusWidget() ? navigator->focusWidget() : navigator, Qt::Key_F4, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(mdi()->subWindowList().size(), 1);
    EXPECT_TRUE(admin::IsAccountSetOpen());
}

// A window's loading writes the message panel before the window shows:
// that text is the new window's, the window it was opened from keeps its
// own for its return, and an opening given up gives the text back.
TEST_F(MenuKeys, AnOpeningWindowsTextIsItsOwnAndTheWindowItCameFromKeepsItsText) {
    run(QStringLiteral("Account"), QStringLiteral("mnuWVchView"), [](QWidget*) {});
    ASSERT_EQ(mdi()->activeSubWindow()->widget()->objectName(), QStringLiteral("frmJournal"));
    common::SetStatusText(QStringLiteral("序时簿的话"));
    common::LaunchPlan plan;
    plan.windowName = QStringLiteral("frmProbe");
    plan.create = [] {
        common::SetStatusText(QStringLiteral("查询完毕，共3条记录"));
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("frmProbe"));
        return w;
    };
    ASSERT_EQ(common::LaunchWindow(plan), common::LaunchOutcome::Opened);
    ASSERT_EQ(mdi()->activeSubWindow()->widget()->objectName(), QStringLiteral("frmProbe"));
    EXPECT_EQ(common::Ui().statusText(), QStringLiteral("查询完毕，共3条记录"));
    mdi()->activeSubWindow()->close();
    QApplication::processEvents();
    ASSERT_EQ(mdi()->activeSubWindow()->widget()->objectName(), QStringLiteral("frmJournal"));
    EXPECT_EQ(common::Ui().statusText(), QStringLiteral("序时簿的话"));

    plan.filter = [](QWidget*) { return false; };
    EXPECT_EQ(common::LaunchWindow(plan), common::LaunchOutcome::Cancelled);
    EXPECT_EQ(common::Ui().statusText(), QStringLiteral("序时簿的话"));
    mdi()->activeSubWindow()->close();
    QApplication::processEvents();
    EXPECT_EQ(common::Ui().statusText(), QStringLiteral("就绪"));  // the navigator's, not the journal's
}

// The voucher journal's and the asset change journal's own bars carry
// print, preview, new, modify and delete: while one is active the frame's buttons of them are left out, and
// they come back for a window without them.
TEST_F(MenuKeys, TheJournalsOwnBarsLeaveOutTheFramesDocumentTools) {
    const QStringList tools{"Print", "PrintPre", "Add", "Modify", "Delete"};
    auto shown = [&] {
        QStringList on;
        for (const QString& tool : tools)
            if (frame->bar().isVisible(QStringLiteral("Standard"), tool))
                on << tool;
        return on;
    };
    EXPECT_EQ(shown(), tools);
    run(QStringLiteral("Account"), QStringLiteral("mnuWVchView"), [](QWidget*) {});
    ASSERT_TRUE(mdi()->activeSubWindow());
    ASSERT_EQ(mdi()->activeSubWindow()->widget()->objectName(), QStringLiteral("frmJournal"));
    EXPECT_EQ(shown(), QStringList());
    run(QStringLiteral("Account"), QStringLiteral("mnuWSubLdg"), [](QWidget*) {});
    ASSERT_EQ(mdi()->activeSubWindow()->widget()->objectName(), QStringLiteral("frmSubLdg"));
    EXPECT_EQ(shown(), tools);
    // The asset change journal's bar carries them too.
    assets::OpenFAJournal(QStringLiteral("FAEntry"));
    QApplication::processEvents();
    ASSERT_TRUE(mdi()->activeSubWindow());
    ASSERT_EQ(mdi()->activeSubWindow()->widget()->objectName(), QStringLiteral("frmFAJournalFAEntry"));
    EXPECT_EQ(shown(), QStringList());
}

// The year and period panel reads the set again when a modal dialog goes:
// a close or a reverse close runs in one while the frame waits.
TEST_F(MenuKeys, ThePeriodPanelFollowsAPeriodChangedInAModalDialog) {
    const QString before = frame->periodPanel()->text();
    ASSERT_TRUE(before.contains(QStringLiteral("第1期"))) << before.toStdString();
    QDialog dialog(frame.get());
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(db::CurrentDb()->exec(QStringLiteral("UPDATE GLPref SET FCurrPeriod = 2")).ok());
        dialog.accept();
    });
    dialog.exec();
    QApplication::processEvents();
    EXPECT_TRUE(frame->periodPanel()->text().contains(QStringLiteral("第2期"))) << frame->periodPanel()->text().toStdString();
}

// The window menu lists the open child windows; choosing one activates it.
TEST_F(MenuKeys, TheWindowMenuListsTheOpenWindowsAndActivatesTheChosenOne) {
    run(QStringLiteral("Account"), QStringLiteral("mnuWVchView"), [](QWidget*) {});
    run(QStringLiteral("Account"), QStringLiteral("mnuWSubLdg"), [](QWidget*) {});
    const auto windows = mdi()->subWindowList();
    ASSERT_EQ(windows.size(), 3) << ui.prompts().join("|").toStdString();  // the navigator, the journal, the detail ledger
    QMenu* menu = frame->bar().menu(QStringLiteral("mnuWindow"));
    ASSERT_TRUE(menu);
    Q_EMIT menu->aboutToShow();
    QStringList listed;
    QAction* journal = nullptr;
    for (QAction* action : menu->actions()) {
        if (!action->isVisible() || !action->objectName().startsWith(QLatin1String("Window")))
            continue;
        listed << action->text();
        if (action->text().contains(QStringLiteral("会计分录序时簿")))
            journal = action;
    }
    ASSERT_EQ(listed.size(), 3) << listed.join("|").toStdString();
    EXPECT_TRUE(listed[0].startsWith(QStringLiteral("&1 ")));
    EXPECT_TRUE(listed[2].startsWith(QStringLiteral("&3 ")));
    ASSERT_TRUE(journal);
    EXPECT_FALSE(journal->isChecked());  // the detail ledger, opened last, is active
    journal->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(mdi()->activeSubWindow());
    EXPECT_EQ(mdi()->activeSubWindow()->widget()->objectName(), QStringLiteral("frmJournal"));
    Q_EMIT menu->aboutToShow();
    EXPECT_TRUE(journal->isChecked());
}

}  // namespace
}  // namespace qb::app
