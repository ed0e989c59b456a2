// The windows of an account set go with it: opening the set again (or
// another one) while windows of it are open leaves none of them holding the
// closed database, whichever road the opening takes.  Every registered
// command's window is opened, as the navigator's buttons open them.

#include "admin/account_set.h"
#include "app/MainSwitchNew.h"
#include "app/start_road.h"
#include "common/commands/command_table.h"
#include "db/current_db.h"
#include "tests/app/frame_fixture.h"
#include "voucher/journal/frmJournal.h"

#include <QApplication>
#include <QPointer>
#include <QSet>
#include <gtest/gtest.h>

namespace qb::app {
namespace {

class SetWindows : public test::FrameFixture {};

// The journal of the first report: the set opened again by the File menu's
// road closes it, and it is gone (its last writes done) before the old
// connection closes, not at some later turn of the event loop.
TEST_F(SetWindows, TheJournalGoesBeforeItsSetCloses) {
    run(QStringLiteral("Account"), QStringLiteral("mnuWVchView"));
    QPointer<voucher::frmJournal> journal = frame->findChild<voucher::frmJournal*>();
    ASSERT_TRUE(journal);
    ASSERT_TRUE(admin::OpenAccountSet(file, true));
    EXPECT_TRUE(journal.isNull());

    // The road that keeps the windows (an opening from a data-exchange
    // wizard) takes them with the old set too.
    ShowNavigator(*frame);
    run(QStringLiteral("Account"), QStringLiteral("mnuWVchView"));
    journal = frame->findChild<voucher::frmJournal*>();
    ASSERT_TRUE(journal);
    ASSERT_TRUE(admin::OpenAccountSet(file, false));
    EXPECT_TRUE(journal.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(frame->findChild<MainSwitchNew*>(), nullptr);
}

// Every command of every navigator group opens its window; the set is
// opened again under all of them at once; none is left, the navigator
// works on the set that is open now.
TEST_F(SetWindows, EveryCommandsWindowGoesWithItsSet) {
    QStringList opened;
    QList<QPointer<QWidget>> windows;
    for (const QString& group : common::NavigatorGroups()) {
        for (const common::NavigatorCommand& command : common::CommandsOfGroup(group)) {
            QSet<QWidget*> before;
            for (const QPointer<QWidget>& w : setWindows())
                before.insert(w.data());
            run(group, command.name);
            ASSERT_TRUE(admin::IsAccountSetOpen()) << command.name.toStdString();
            for (const QPointer<QWidget>& w : setWindows())
                if (w && !before.contains(w.data())) {
                    windows << w;
                    opened << command.name + QStringLiteral("=") + w->objectName();
                }
        }
    }
    // The families of windows: the books, the journal, the lists, the
    // cashier's, the assets', the payroll's, the reports.
    EXPECT_GE(windows.size(), 20) << opened.join(QLatin1Char(' ')).toStdString();

    ASSERT_TRUE(admin::OpenAccountSet(file, false));
    EXPECT_TRUE(names(windows).isEmpty()) << names(windows).join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(setWindows().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    ASSERT_NE(db::CurrentDb(), nullptr);
    EXPECT_EQ(db::CurrentDb()->path(), file);
}

}  // namespace
}  // namespace qb::app
