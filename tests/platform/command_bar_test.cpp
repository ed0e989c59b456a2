/*
 * Checks CommandBar in its two roles: the bar of a QMainWindow frame, and a bar without a window
 * that a child lends to the frame. The fixture declares bands first and then puts tools in them,
 * because a tool added to an unknown band is refused. The tests then compare the bar's own answers
 * with the Qt menus, tool bars and actions behind them. The merge tests record the frame's state,
 * pass it a child bar, and expect the recorded state back once the child is taken out, replaced or
 * destroyed.
 */
#include "platform/command_bar/command_bar.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace qb {
namespace {

using Kind = CommandBar::BandKind;

// Hidden menus are left out and the order on the menu bar is kept, so one comparison covers both
// visibility and position.
QStringList menuTitles(QMainWindow& window) {
    QStringList titles;
    for (QAction* action : window.menuBar()->actions())
        if (action->isVisible())
            titles << action->text();
    return titles;
}

// Hidden actions stay in this list, unlike in menuTitles. A separator becomes "|", so a group
// border left behind by a merge shows up in the comparison.
QStringList actionTexts(QWidget* widget) {
    QStringList texts;
    for (QAction* action : widget->actions())
        texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
    return texts;
}

// A frame with a file menu, a view menu with a submenu, a window menu kept
// last and a standard tool bar.
struct FrameBar : ::testing::Test {
    // Declared before the bar, so it is destroyed after it: the bar holds a pointer to this
    // window.
    QMainWindow window;
    CommandBar bar{&window};
    // A fatal failure in here makes gtest skip the test body, so no test runs on a half-built
    // frame.
    void SetUp() override {
        ASSERT_TRUE(bar.addBand("mnuFile", QString::fromUtf8("文件(&F)"), Kind::Menu));
        ASSERT_TRUE(bar.addBand("mnuView", QString::fromUtf8("查看(&V)"), Kind::Menu));
        // The fourth argument names the parent band. It has to be declared by now, since an
        // unknown parent is refused.
        ASSERT_TRUE(bar.addBand("mnuToolbars", QString::fromUtf8("工具栏"), Kind::Menu, "mnuView"));
        ASSERT_TRUE(bar.addBand("mnuWindow", QString::fromUtf8("窗口(&W)"), Kind::Menu));
        ASSERT_TRUE(bar.addBand("Standard", QString::fromUtf8("标准"), Kind::ToolBar));
        bar.addTool("mnuFile", "Print", QString::fromUtf8("打印(&P)"), "File");
        bar.addTool("mnuFile", "ExitSystem", QString::fromUtf8("退出(&X)"), "File");
        // The final true makes the tool checkable; a trigger then flips its check as well as
        // reporting a click.
        bar.addTool("mnuToolbars", "MShowToolBar", QString::fromUtf8("工具栏"), "View", true);
        // Added after the submenu, which therefore stays the first entry of the view menu.
        bar.addTool("mnuView", "First", QString::fromUtf8("首页"), "View");
        bar.addTool("mnuWindow", "Cascade", QString::fromUtf8("层叠"), "Window");
        bar.addTool("Standard", "Print", QString::fromUtf8("打印"), "File");
        // Menus that a merged child brings are inserted before this one, so the order becomes
        // file, view, child's menu, window.
        bar.setMergeAnchor("mnuWindow");
    }
};

TEST_F(FrameBar, BuildsMenusAndToolBarsFromTheDeclaredBands) {
    // The submenu's title is missing from the expected list because a band with a parent gets no
    // entry on the menu bar.
    EXPECT_EQ(menuTitles(window), (QStringList{QString::fromUtf8("文件(&F)"), QString::fromUtf8("查看(&V)"),
                                               QString::fromUtf8("窗口(&W)")}));
    EXPECT_EQ(actionTexts(bar.menu("mnuFile")),
              (QStringList{QString::fromUtf8("打印(&P)"), QString::fromUtf8("退出(&X)")}));
    ASSERT_NE(bar.toolBar("Standard"), nullptr);
    // Being owned by the window is what lets the merge test count tool bars with findChildren.
    EXPECT_EQ(bar.toolBar("Standard")->parentWidget(), &window);
    // The submenu hangs in its parent menu.
    EXPECT_EQ(bar.menu("mnuView")->actions().first(), bar.menu("mnuToolbars")->menuAction());
    // The same tool name in two bands gives two tools.
    EXPECT_NE(bar.tool("mnuFile", "Print"), bar.tool("Standard", "Print"));
    // Print stands in two bands. The lookup by name alone gives the one in mnuFile, which was
    // declared and filled before Standard.
    EXPECT_EQ(bar.findTool("Print"), bar.tool("mnuFile", "Print"));
    EXPECT_EQ(bar.category("mnuView", "First"), QStringLiteral("View"));
}

TEST_F(FrameBar, RefusesDuplicatesAndUnknownBands) {
    EXPECT_FALSE(bar.addBand("mnuFile", "x", Kind::Menu));
    EXPECT_FALSE(bar.addBand("sub", "x", Kind::Menu, "nowhere"));
    EXPECT_FALSE(bar.addBand("sub", "x", Kind::Menu, "Standard"));  // a tool bar holds no submenu
    // The name identifies a tool within its band; a different caption does not make it a new one.
    EXPECT_EQ(bar.addTool("mnuFile", "Print", "again"), nullptr);
    EXPECT_EQ(bar.addTool("nowhere", "Print", "x"), nullptr);
    EXPECT_FALSE(bar.setEnabled("mnuFile", "Nothing", false));
    // A missing tool reads as disabled, with an empty caption. A caller that must tell "missing"
    // from "disabled" needs tool() or the result of the setter.
    EXPECT_FALSE(bar.isEnabled("mnuFile", "Nothing"));
    EXPECT_TRUE(bar.caption("nowhere", "Print").isEmpty());
}

TEST_F(FrameBar, ToolStateIsAddressedByBandAndName) {
    EXPECT_TRUE(bar.setEnabled("mnuView", "First", false));
    EXPECT_FALSE(bar.isEnabled("mnuView", "First"));
    EXPECT_TRUE(bar.isEnabled("Standard", "Print"));

    EXPECT_TRUE(bar.setVisible("mnuFile", "Print", false));
    // The window is not shown in this test, so the answer has to come from the state set on the
    // tool, not from whether it is on screen.
    EXPECT_FALSE(bar.isVisible("mnuFile", "Print"));
    EXPECT_TRUE(bar.isVisible("Standard", "Print"));

    EXPECT_TRUE(bar.setCaption("mnuView", "First", QString::fromUtf8("第一页")));
    EXPECT_EQ(bar.caption("mnuView", "First"), QString::fromUtf8("第一页"));

    // Ticking is not a click.
    QSignalSpy clicks(&bar, &CommandBar::toolClicked);
    EXPECT_TRUE(bar.setChecked("mnuToolbars", "MShowToolBar", true));
    EXPECT_TRUE(bar.isChecked("mnuToolbars", "MShowToolBar"));
    EXPECT_EQ(clicks.count(), 0);

    EXPECT_TRUE(bar.setBandVisible("mnuView", false));
    EXPECT_FALSE(bar.isBandVisible("mnuView"));
    EXPECT_EQ(menuTitles(window), (QStringList{QString::fromUtf8("文件(&F)"), QString::fromUtf8("窗口(&W)")}));
}

TEST_F(FrameBar, AClickNamesItsBandAndTool) {
    // The spy starts after the fixture has built the bar and sees just the two triggers below.
    QSignalSpy clicks(&bar, &CommandBar::toolClicked);
    bar.tool("Standard", "Print")->trigger();
    bar.tool("mnuToolbars", "MShowToolBar")->trigger();
    ASSERT_EQ(clicks.count(), 2);
    // The signal carries the band first and the tool second. The tool name alone would not do, as
    // Print exists in two bands.
    EXPECT_EQ(clicks[0], (QList<QVariant>{QStringLiteral("Standard"), QStringLiteral("Print")}));
    EXPECT_EQ(clicks[1], (QList<QVariant>{QStringLiteral("mnuToolbars"), QStringLiteral("MShowToolBar")}));
    // Nothing ticked this tool beforehand; the trigger itself turned the check on.
    EXPECT_TRUE(bar.isChecked("mnuToolbars", "MShowToolBar"));
}

// A child window's bar: tools for the frame's file menu, a band of its own
// and a tool bar of its own.
struct ChildBar {
    // Built without a window, so its bands stand by themselves until a frame merges them.
    CommandBar bar;
    // The caption differs from child to child while the band names stay the same, so a test can
    // tell from the menu bar which child is merged.
    ChildBar(const char* menuCaption) {
        bar.addBand("mnuFile", "file", Kind::Menu);
        bar.addTool("mnuFile", "Export", QString::fromUtf8("引出(&E)"));
        bar.addBand("mnuEdit", QString::fromUtf8(menuCaption), Kind::Menu);
        bar.addTool("mnuEdit", "Modify", QString::fromUtf8("修改"));
        // The frame has no band of this name, so merging brings in a whole tool bar instead of
        // adding to an existing one.
        bar.addBand("LedgerBar", "ledger", Kind::ToolBar);
        bar.addTool("LedgerBar", "Filter", QString::fromUtf8("过滤"));
    }
};

TEST_F(FrameBar, AMergedChildJoinsSameNamedBandsAndAddsItsOwnUntilTakenOut) {
    const QStringList fileBefore = actionTexts(bar.menu("mnuFile"));
    const QStringList menusBefore = menuTitles(window);
    // findChildren sees tool bars below the window in the object tree. The number rises when the
    // child's tool bar is taken in and falls again when it is given back.
    const int toolBarsBefore = window.findChildren<QToolBar*>().size();
    ChildBar child("编辑(&E)");

    bar.merge(&child.bar);
    // A band known to both gets a separator and then the child's tools: two entries become four.
    EXPECT_EQ(actionTexts(bar.menu("mnuFile")), fileBefore + (QStringList{"|", QString::fromUtf8("引出(&E)")}));
    // Its own menu goes before the window menu.
    EXPECT_EQ(menuTitles(window), (QStringList{QString::fromUtf8("文件(&F)"), QString::fromUtf8("查看(&V)"),
                                               QString::fromUtf8("编辑(&E)"), QString::fromUtf8("窗口(&W)")}));
    EXPECT_EQ(window.findChildren<QToolBar*>().size(), toolBarsBefore + 1);
    // Its tools are reached through the frame, and their clicks reach the child.
    ASSERT_NE(bar.tool("mnuEdit", "Modify"), nullptr);
    // The frame passes the call on to the child's tool, so the child's own bar reads the same
    // state afterwards.
    EXPECT_TRUE(bar.setEnabled("mnuEdit", "Modify", false));
    EXPECT_FALSE(child.bar.isEnabled("mnuEdit", "Modify"));
    QSignalSpy frameClicks(&bar, &CommandBar::toolClicked);
    QSignalSpy childClicks(&child.bar, &CommandBar::toolClicked);
    // The tool hangs in the frame's menu but still belongs to the child. One click must give one
    // signal, from the owner, or both windows would act on it.
    bar.tool("mnuFile", "Export")->trigger();
    EXPECT_EQ(frameClicks.count(), 0);
    EXPECT_EQ(childClicks.count(), 1);

    // Merging null takes the child out while it is still alive. Menus, tool bars and the lookup by
    // name must all go back, not just what is visible.
    bar.merge(nullptr);
    EXPECT_EQ(actionTexts(bar.menu("mnuFile")), fileBefore);
    EXPECT_EQ(menuTitles(window), menusBefore);
    EXPECT_EQ(window.findChildren<QToolBar*>().size(), toolBarsBefore);
    EXPECT_EQ(bar.tool("mnuEdit", "Modify"), nullptr);
}

TEST_F(FrameBar, ASecondChildReplacesTheFirstAndADestroyedChildLeavesNothing) {
    const QStringList fileBefore = actionTexts(bar.menu("mnuFile"));
    ChildBar first("编辑一");
    bar.merge(&first.bar);
    {
        // Lives in the inner block, so it is destroyed while still merged and without a call to
        // merge(nullptr).
        ChildBar second("编辑二");
        // The first child is not taken out by hand; this call has to do it.
        bar.merge(&second.bar);
        EXPECT_EQ(bar.mergedChild(), &second.bar);
        EXPECT_FALSE(menuTitles(window).contains(QString::fromUtf8("编辑一")));
        EXPECT_TRUE(menuTitles(window).contains(QString::fromUtf8("编辑二")));
        // Two more entries are one separator and one Export. If the first child's tools had
        // stayed, there would be four more.
        EXPECT_EQ(bar.menu("mnuFile")->actions().size(), fileBefore.size() + 2);
    }
    // The frame must drop its pointer when the child dies. The list comparison below also proves
    // that the separator went with the tools.
    EXPECT_EQ(bar.mergedChild(), nullptr);
    EXPECT_EQ(actionTexts(bar.menu("mnuFile")), fileBefore);
    EXPECT_FALSE(menuTitles(window).contains(QString::fromUtf8("编辑二")));
}

TEST_F(FrameBar, AMergedChildsShortcutsAnswerWhileItsToolsAreShown) {
    bar.setShortcutCode("mnuFile", "Print", 16);
    ChildBar child("编辑(&E)");
    child.bar.setShortcutCode("mnuFile", "Export", 5);
    child.bar.setShortcutCode("LedgerBar", "Filter", 6);
    EXPECT_EQ(child.bar.shortcutCode("mnuFile", "Export"), 5);
    EXPECT_EQ(bar.findToolByShortcutCode(5), nullptr);  // not merged yet
    bar.merge(&child.bar);
    EXPECT_EQ(bar.findToolByShortcutCode(16), bar.tool("mnuFile", "Print"));
    // The frame hands back the child's own QAction, not a copy, so triggering it clicks in the
    // child.
    EXPECT_EQ(bar.findToolByShortcutCode(5), child.bar.tool("mnuFile", "Export"));
    EXPECT_EQ(bar.findToolByShortcutCode(6), child.bar.tool("LedgerBar", "Filter"));
    // The frame's file menu hidden: neither its own tools nor the child's
    // tools in it answer; the child's tool bar still does.
    bar.setBandVisible("mnuFile", false);
    EXPECT_EQ(bar.findToolByShortcutCode(16), nullptr);
    EXPECT_EQ(bar.findToolByShortcutCode(5), nullptr);
    EXPECT_NE(bar.findToolByShortcutCode(6), nullptr);
    bar.merge(nullptr);
    EXPECT_EQ(bar.findToolByShortcutCode(6), nullptr);
}

TEST_F(FrameBar, AToolsLookReachesItsButtonsAlsoOnTheFramesToolBars) {
    // Display style 2 shows as an icon without text, and the size becomes the button's minimum
    // size.
    ASSERT_TRUE(bar.setToolLook("Standard", "Print", 2, 0, QSize(20, 20)));
    // A QAction carries neither button style nor size. Both live on the button that the tool bar
    // makes for the action, so the check has to fetch that button.
    auto* button = qobject_cast<QToolButton*>(bar.toolBar("Standard")->widgetForAction(bar.tool("Standard", "Print")));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(button->minimumSize(), QSize(20, 20));
    EXPECT_EQ(bar.displayStyle("Standard", "Print"), 2);
    EXPECT_EQ(bar.toolSize("Standard", "Print"), QSize(20, 20));
    EXPECT_FALSE(bar.setToolLook("Standard", "NoSuchTool", 2, 0, QSize(20, 20)));

    // A child's tool set before the merge looks the same in the frame's tool bar.
    CommandBar child;
    child.addBand("Standard", "standard", Kind::ToolBar);
    child.addTool("Standard", "Percent", "%");
    // Set while the tool has a button in the child's tool bar alone. The look must be kept with
    // the tool, because the frame's tool bar makes another button for the same action on merging.
    child.setToolLook("Standard", "Percent", 3, 4, QSize(32, 34));
    bar.merge(&child);
    auto* merged = qobject_cast<QToolButton*>(bar.toolBar("Standard")->widgetForAction(child.tool("Standard", "Percent")));
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(merged->minimumSize(), QSize(32, 34));
}

TEST(CommandBarBands, KindCaptionAndTheShownStateOfABarWithoutHost) {
    CommandBar child;
    child.addBand("mnuWork", "work", Kind::Menu);
    child.addBand("Tools", "tools", Kind::ToolBar);
    EXPECT_EQ(child.bandKind("mnuWork"), Kind::Menu);
    EXPECT_EQ(child.bandKind("Tools"), Kind::ToolBar);
    // An unknown band gives an empty optional, so it cannot be mistaken for a menu or a tool bar.
    EXPECT_FALSE(child.bandKind("none").has_value());
    EXPECT_TRUE(child.setBandCaption("mnuWork", "Menu"));
    EXPECT_EQ(child.menu("mnuWork")->title(), "Menu");
    EXPECT_FALSE(child.setBandCaption("none", "x"));
    // A tool bar of a bar without host counts as shown until hidden, and
    // showing it again never opens it as a window of its own.
    EXPECT_TRUE(child.isBandVisible("Tools"));
    child.setBandVisible("Tools", false);
    EXPECT_FALSE(child.isBandVisible("Tools"));
    child.setBandVisible("Tools", true);
    EXPECT_TRUE(child.isBandVisible("Tools"));
    // The band counts as shown although the widget is not visible. Showing a tool bar without a
    // parent would open a top-level window, so the two states have to be kept apart.
    EXPECT_FALSE(child.toolBar("Tools")->isVisible());
}

// A tool bar shows a separator only between two visible tools: a window
// that hides a group of its tools leaves no bare separators behind.
TEST(CommandBarBands, AToolBarsSeparatorsStandOnlyBetweenVisibleTools) {
    CommandBar bar;
    bar.addBand("Tools", "tools", Kind::ToolBar);
    bar.addTool("Tools", "A", "a");
    bar.addSeparator("Tools");
    bar.addTool("Tools", "B", "b");
    bar.addSeparator("Tools");
    bar.addTool("Tools", "C", "c");
    // No tool follows this separator, so it must stay hidden even when all three tools are
    // visible: the first case expects "a|b|c", without a bar at the end.
    bar.addSeparator("Tools");
    // Joins the visible actions into one string. A stray separator would appear as a leading,
    // trailing or doubled "|".
    const auto shown = [&bar] {
        QString s;
        for (QAction* a : bar.toolBar("Tools")->actions())
            if (a->isVisible())
                s += a->isSeparator() ? QStringLiteral("|") : a->text();
        return s;
    };
    struct Case {
        bool a, b, c;
        const char* expected;
    };
    // With B hidden, the separators on both sides of it would meet; one has to go, which gives
    // "a|c" and not "a||c".
    const Case cases[] = {
        {true, true, true, "a|b|c"}, {true, false, true, "a|c"}, {false, false, true, "c"},
        {true, true, false, "a|b"},  {false, true, false, "b"},  {false, false, false, ""},
    };
    // The same bar runs through all the cases, so separators hidden for "c" must come back for
    // "a|b".
    for (const Case& c : cases) {
        bar.setVisible("Tools", "A", c.a);
        bar.setVisible("Tools", "B", c.b);
        bar.setVisible("Tools", "C", c.c);
        EXPECT_EQ(shown(), QString::fromLatin1(c.expected)) << c.a << c.b << c.c;
    }
}

}  // namespace
}  // namespace qb
