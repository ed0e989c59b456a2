// The navigator's own road into the pay items' method tab from the payroll
// page; and the frame's shared Edit menu names its add command 新增.

#include "common/commands/command_table.h"
#include "platform/command_bar/command_bar.h"
#include "tests/app/frame_fixture.h"

#include <QTabWidget>
#include <gtest/gtest.h>

namespace qb::app {
namespace {

// Checks that two pay commands of the navigator's table open one dialog on different tabs, and how
// the frame's bars caption the shared add command. The fixture's onModal hook looks at the dialog
// while it is up, so it has to be set before run() starts the command.
class NavigatorCommands : public test::FrameFixture {
protected:
    static QStringList names(const QString& group) {
        QStringList out;
        for (const common::NavigatorCommand& c : common::CommandsOfGroup(group))
            out << c.name;
        return out;
    }
};

TEST_F(NavigatorCommands, ThePayPagesSecondButtonOpensThePayItemsOnTheMethodTab) {
    const QStringList pay = names(QStringLiteral("Pay"));
    ASSERT_TRUE(pay.contains(QStringLiteral("mnuWPayMethod")));
    // Order in the table counts: with the items command at index 0, the method command must be at
    // 1.
    EXPECT_EQ(pay.indexOf(QStringLiteral("mnuWPayMethod")), pay.indexOf(QStringLiteral("mnuWPayItems")) + 1);
    for (const auto& [command, tab] : {std::pair{"mnuWPayItems", 0}, std::pair{"mnuWPayMethod", 1}}) {
        // Neither start value is an expected one, so a command that opens no dialog fails below.
        int shownTab = -1;
        QString shown;
        onModal = [&](QDialog* dialog) {
            shown = dialog->objectName();
            if (auto* tabs = dialog->findChild<QTabWidget*>())
                shownTab = tabs->currentIndex();
        };
        run(QStringLiteral("Pay"), QString::fromLatin1(command));
        // The hook refers to this round's locals, so it is cleared before they go.
        onModal = nullptr;
        EXPECT_EQ(shown, QStringLiteral("dlgPayItem")) << command << ui.prompts().join("|").toStdString();
        EXPECT_EQ(shownTab, tab) << command;
    }
}

TEST_F(NavigatorCommands, TheSharedEditMenuSaysNew) {
    EXPECT_EQ(frame->bar().caption(QStringLiteral("mnuEdit"), QStringLiteral("Add")), QStringLiteral("新增(&A)"));
    EXPECT_EQ(frame->bar().caption(QStringLiteral("Standard"), QStringLiteral("Add")), QStringLiteral("新增"));
}

}  // namespace
}  // namespace qb::app
