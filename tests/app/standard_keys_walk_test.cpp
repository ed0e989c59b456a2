// Every window a user can reach takes the program's standard keys: each
// registered command of the navigator is run as its button runs it, and in
// every dialog it shows and every window it opens F11 opens the calculator
// and F1 the window's help page (or a word that there is none), whatever
// control holds the focus.  A command that opens no window, shows no
// dialog and says nothing fails the walk.

#include "common/commands/command_table.h"
#include "common/form_helpers.h"
#include "common/os_services.h"
#include "tests/app/frame_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMap>
#include <QTimer>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace qb::app {
namespace {

class StandardKeysWalk : public test::FrameFixture {
protected:
    // F11 then F1 into the window's focus; the window's name when either
    // did nothing.
    QString pressKeys(QWidget* w) {
        QApplication::setActiveWindow(w->window());
        QWidget* target = w->focusWidget() ? w->focusWidget() : w;
        const int calculatorBefore = calculator;
        QTest::keyClick(target, Qt::Key_F11);
        const qsizetype helpBefore = qsizetype(help.size()) + ui.prompts().size();
        QTest::keyClick(target, Qt::Key_F1);
        QStringList missing;
        if (calculator == calculatorBefore)
            missing << QStringLiteral("F11");
        if (qsizetype(help.size()) + ui.prompts().size() == helpBefore)
            missing << QStringLiteral("F1");
        if (missing.isEmpty())
            return {};
        const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        return name + QLatin1Char('(') + missing.join(QLatin1Char('+')) + QLatin1Char(')');
    }

    // The frame's keys in a document window: F10 opens the menu bar, Esc
    // closes the window (or keeps it, when the window gives Esc a job of
    // its own), Ctrl+F4 closes it.  The faults, and in `keptByEsc` the
    // window's name when Esc left it open.
    QStringList frameKeys(QWidget* w, QStringList& keptByEsc) {
        QStringList faults;
        const QString name = w->objectName();
        QPointer<QWidget> window = w;
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        if (!sub)
            return faults;
        // A question a key raises is answered by the scripted UI; a modal
        // window it opens is closed.
        QTimer watchdog;
        watchdog.setInterval(20);
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        watchdog.start();
        auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
            frame->mdiArea()->setActiveSubWindow(sub);
            QApplication::setActiveWindow(frame.get());
            QApplication::processEvents();
            QWidget* target = window->focusWidget() ? window->focusWidget() : window.data();
            QTest::keyClick(target, key, modifiers);
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        auto gone = [&] { return !window || !window->isVisible(); };
        press(Qt::Key_F10, Qt::NoModifier);
        if (!frame->menuBar()->activeAction())
            faults << name + QStringLiteral("(F10)");
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        frame->menuBar()->setActiveAction(nullptr);
        QApplication::processEvents();
        if (gone()) {
            faults << name + QStringLiteral("(F10 closed it)");
            return faults;
        }
        press(Qt::Key_Escape, Qt::NoModifier);
        if (!gone()) {
            keptByEsc << name;
            press(Qt::Key_F4, Qt::ControlModifier);
            if (!gone())
                faults << name + QStringLiteral("(Ctrl+F4)");
        }
        return faults;
    }

    int calculator = 0;
    std::vector<QUrl> help;
};

TEST_F(StandardKeysWalk, F11AndF1InEveryDialogAndWindowOfEveryCommand) {
    const common::CalculatorHook previousCalculator = common::SetCalculatorHook([this] { ++calculator; });
    const common::UrlOpener previousOpener = common::InstallUrlOpener([this](const QUrl& url) {
        help.push_back(url);
        return true;
    });
    QStringList deaf;
    QStringList silent;
    QSet<QString> seen;
    int walked = 0;
    int dialogsShown = 0;
    // Presses the keys once per kind of window; `ownOnly` leaves out the
    // toolkit's own dialogs (the file chooser), which are not this
    // program's windows.
    const auto visit = [&](QWidget* w, const QString& where, bool ownOnly) {
        const QString key = QString::fromLatin1(w->metaObject()->className()) + w->objectName();
        if (seen.contains(key) || (ownOnly && !key.startsWith(QLatin1String("qb::"))))
            return;
        seen.insert(key);
        ++walked;
        const QString fault = pressKeys(w);
        if (!fault.isEmpty())
            deaf << where + fault;
    };
    onModal = [&](QDialog* dialog) {
        ++dialogsShown;
        visit(dialog, QString(), true);
    };
    for (const QString& group : common::NavigatorGroups()) {
        for (const common::NavigatorCommand& command : common::CommandsOfGroup(group)) {
            // Each command starts from the navigator alone, so that a window
            // it would only bring to the front is opened again.
            for (QMdiSubWindow* sub : frame->mdiArea()->subWindowList())
                if (sub->widget() && sub->widget()->objectName() != QLatin1String("MainSwitchNew"))
                    sub->close();
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QSet<QWidget*> topBefore;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    topBefore.insert(w);
            QSet<QWidget*> before;
            for (const QPointer<QWidget>& w : setWindows())
                before.insert(w.data());
            const int dialogsBefore = dialogsShown;
            const qsizetype promptsBefore = ui.prompts().size();
            run(group, command.name);
            bool answered = dialogsShown != dialogsBefore || ui.prompts().size() != promptsBefore;
            // A window of its own beside the frame (a dialog left open).
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible() || topBefore.contains(w))
                    continue;
                answered = true;
                visit(w, command.name + QLatin1Char(':'), true);
            }
            for (const QPointer<QWidget>& w : setWindows()) {
                if (!w || before.contains(w.data()))
                    continue;
                answered = true;
                visit(w.data(), command.name + QLatin1Char(':'), false);
            }
            // A command that opens no window, shows no dialog and says
            // nothing did nothing the user can see.
            if (!answered)
                silent << group + QLatin1Char('/') + command.name;
        }
    }
    onModal = nullptr;
    common::SetCalculatorHook(previousCalculator);
    common::InstallUrlOpener(previousOpener);
    EXPECT_GE(walked, 40);
    EXPECT_TRUE(deaf.isEmpty()) << deaf.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(silent.isEmpty()) << "commands that showed nothing: " << silent.join(QLatin1Char(' ')).toStdString();
}

// Every document window a navigator command opens takes the frame's keys:
// plain F10 opens the menu bar, Ctrl+F4 closes the window, and Esc closes
// it unless the window gives Esc a job of its own (listed with the job).
TEST_F(StandardKeysWalk, F10CtrlF4AndEscInEveryDocumentWindow) {
    // Windows whose Esc does something else than closing, by design.
    const QMap<QString, QString> escJob{
        // Esc in the cell-formula box takes back the cell's stored formula.
        {QStringLiteral("frmReport"), QStringLiteral("GetCellFormula")},
    };
    QStringList faults;
    QStringList keptByEsc;
    QSet<QString> seen;
    int windows = 0;
    for (const QString& group : common::NavigatorGroups()) {
        for (const common::NavigatorCommand& command : common::CommandsOfGroup(group)) {
            for (QMdiSubWindow* sub : frame->mdiArea()->subWindowList())
                if (sub->widget() && sub->widget()->objectName() != QLatin1String("MainSwitchNew"))
                    sub->close();
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QSet<QWidget*> before;
            for (const QPointer<QWidget>& w : setWindows())
                before.insert(w.data());
            run(group, command.name);
            for (const QPointer<QWidget>& w : setWindows()) {
                if (!w || before.contains(w.data()) || !w->isVisible())
                    continue;
                const QString key = QString::fromLatin1(w->metaObject()->className()) + w->objectName();
                if (seen.contains(key))
                    continue;
                seen.insert(key);
                ++windows;
                faults << frameKeys(w.data(), keptByEsc);
            }
        }
    }
    EXPECT_GE(windows, 20);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char(' ')).toStdString();
    QStringList unexpected;
    for (const QString& name : keptByEsc)
        if (!escJob.contains(name))
            unexpected << name;
    EXPECT_TRUE(unexpected.isEmpty()) << "Esc left open: " << unexpected.join(QLatin1Char(' ')).toStdString();
}

}  // namespace
}  // namespace qb::app
