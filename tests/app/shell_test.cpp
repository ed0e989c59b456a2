// The shell around an open account set: the navigator's groups, the one
// road from a bar click to a launcher, the refusal without a right, the
// child-command forwarding, the bars, the close of the set and the exit.
#include "admin/account_set.h"
#include "admin/admin_commands.h"
#include "admin/frmOperationLog.h"
#include "admin/key_lock.h"
#include "admin/password.h"
#include "admin/rights.h"
#include "admin/shell_hooks.h"
#include "app/MainFrame.h"
#include "app/MainSwitchNew.h"
#include "app/launcher.h"
#include "app/options/options_commands.h"
#include "basedata/basedata_commands.h"
#include "app/product.h"
#include "app/shell_commands.h"
#include "app/start_road.h"
#include "common/app_session.h"
#include "db/glpref.h"
#include "common/child_commands.h"
#include "common/commands/command_table.h"
#include "common/commands/launch_plan.h"
#include "common/export/export_protocol.h"
#include "common/file_dialogs.h"
#include "common/help.h"
#include "common/messages.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "platform/command_bar/command_bar.h"
#include "tests/admin/admin_fixture.h"
#include "tests/admin/test_set.h"

#include "app_test_paths.h"  // the build's folders, written by CMake

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSet>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <functional>

// A module as every later one is built: it opens its window through the
// launcher and registers its one navigator command.
namespace qb::probe {

inline constexpr char kProbeFunction[] = "T900";

common::LaunchOutcome OpenProbeWindow() {
    common::LaunchPlan plan;
    plan.objectType = admin::kShowLogObjectType;
    plan.object = admin::kShowLogObject;
    plan.accessMask = admin::kShowLogMask;
    plan.functionId = QString::fromLatin1(kProbeFunction);
    plan.windowName = QStringLiteral("frmProbe");
    plan.create = [] {
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("frmProbe"));
        return w;
    };
    return common::LaunchWindow(plan);
}

void RegisterProbeCommands() {
    common::RegisterNavigatorCommand({"RPT", "mnuProbe", QString::fromUtf8("探针(&P)..."), [] { OpenProbeWindow(); }});
}

}  // namespace qb::probe

namespace qb::app {
namespace {

std::vector<std::int64_t> logStates(const QString& functionId) {
    std::vector<std::int64_t> states;
    auto q = db::CurrentDb()->prepare(
        QStringLiteral("SELECT FStatement FROM GLLog WHERE FFunctionID = ? ORDER BY rowid"));
    if (!q.ok())
        return states;
    q->bind(1, functionId);
    while (q->next().valueOr(false)) states.push_back(q->getInt(0));
    return states;
}

// A frame with the set open and its navigator shown, the scripted UI in
// place of the frame's own, and the shell's commands registered.
class Shell : public test::AdminFixture {
protected:
    void SetUp() override {
        test::AdminFixture::SetUp();
        admin::InitPasswordHashing();
        // The command table belongs to the process: run together with other
        // suites, this frame starts from the commands its own modules register.
        for (const QString& group : common::NavigatorGroups())
            for (const common::NavigatorCommand& command : common::CommandsOfGroup(group))
                common::UnregisterNavigatorCommand(command.name);
        InstallFrameLauncher();
        basedata::RegisterBaseDataCommands();
        admin::RegisterAdminCommands();
        RegisterOptionsCommands();
        file = newSet();
        frame = std::make_unique<MainFrame>();
        common::InstallUiService(&ui);  // the frame installs the Qt service: record boxes instead
        shell = std::make_unique<FrameShell>(*frame);
        admin::InstallShellWindows(shell.get());
        frame->show();
        ASSERT_TRUE(admin::OpenAccountSet(file, true));
        ShowNavigator(*frame);
        // The viewer opens straight away unless a test installs a filter.
        admin::frmShowLog::InstallFilterDialog({});
    }
    void TearDown() override {
        admin::frmShowLog::InstallFilterDialog({});
        frame.reset();
        admin::CloseCurrentAccountSet(true, true);
        admin::InstallShellWindows(nullptr);
        test::AdminFixture::TearDown();
    }
    MainSwitchNew* navigator() const {
        return frame->findChild<MainSwitchNew*>(QStringLiteral("MainSwitchNew"));
    }
    // The road a user takes: the work menu's tool for the log viewer.
    void clickShowLog() { frame->bar().tool("mnuGroupMAIN", "mnuWAdminLog")->trigger(); }
    admin::frmShowLog* openLog() const { return frame->findChild<admin::frmShowLog*>(); }
    void grantLogRight() {
        if (admin::HasAccess(admin::kShowLogObjectType, admin::kShowLogObject, admin::kShowLogMask, false))
            return;
        // Granted as the rights manager grants it.
        ASSERT_TRUE(test::SaveUserAccess(*db::CurrentDb(), common::CurrentSession.userName,
                                         {{admin::kShowLogObjectType, admin::kShowLogObject, admin::kShowLogMask}}, {}));
        ASSERT_TRUE(admin::HasAccess(admin::kShowLogObjectType, admin::kShowLogObject, admin::kShowLogMask, false));
    }

    QString file;
    std::unique_ptr<MainFrame> frame;
    std::unique_ptr<FrameShell> shell;
};

TEST_F(Shell, TheNavigatorShowsItsGroupsAndTheWorkMenuItsCommands) {
    ASSERT_NE(navigator(), nullptr);
    QToolBox* groups = navigator()->groups();
    QStringList captions;
    for (int i = 0; i < groups->count(); ++i) captions << groups->itemText(i);
    // Only the groups with commands have a page: no empty page, no dead end.
    EXPECT_EQ(captions, (QStringList{"账务处理", "工资核算", "系统维护"}));
    // The MAIN page carries the log button; the same command is in the work menu.
    EXPECT_NE(groups->widget(2)->findChild<QWidget*>(QStringLiteral("mnuWAdminLog")), nullptr);
    EXPECT_TRUE(frame->bar().isBandVisible("mnuWork"));
    ASSERT_NE(frame->bar().tool("mnuGroupMAIN", "mnuWAdminLog"), nullptr);
    // Groups with nothing built stay out of the work menu.
    EXPECT_FALSE(frame->bar().menu("mnuGroupFA")->menuAction()->isVisible());
    // The status bar names the user and the set's current period.
    EXPECT_EQ(frame->userPanel()->text(), QStringLiteral("Manager"));
    EXPECT_TRUE(frame->periodPanel()->text().contains(QString::fromUtf8("期")));
}

// The frame's consolidation tool stands beside the navigator's 上报数据: shown
// only while the open set takes part in a consolidation.
TEST_F(Shell, TheConsolidationToolShowsOnlyWhileTheSetTakesPart) {
    QAction* tool = frame->bar().tool("Standard", "MCsExport");
    ASSERT_NE(tool, nullptr);
    EXPECT_FALSE(tool->isVisible());
    ASSERT_TRUE(db::SetPref(49, true));
    common::RefreshNavigator();
    EXPECT_TRUE(tool->isVisible());
    ASSERT_TRUE(db::SetPref(49, false));
    common::RefreshNavigator();
    EXPECT_FALSE(tool->isVisible());
}

TEST_F(Shell, ThePeriodPanelFollowsTheSetWhenTheFrameIsActivatedAgain) {
    // A closing dialog moved the set on while the frame waited behind it.
    ASSERT_TRUE(db::SetPref(6, 7));
    QApplication::setActiveWindow(frame.get());
    ASSERT_TRUE(frame->isActiveWindow());
    QEvent activation(QEvent::ActivationChange);
    QApplication::sendEvent(frame.get(), &activation);
    EXPECT_TRUE(frame->periodPanel()->text().endsWith(QString::fromUtf8("第7期")))
        << frame->periodPanel()->text().toStdString();
}

TEST_F(Shell, WindowCommandsArrangeTheChildrenAndHelpWithoutPagesSaysSo) {
    for (int i = 0; i < 2; ++i) {
        auto* w = new QWidget;
        w->setMinimumSize(100, 80);
        frame->mdiArea()->addSubWindow(w)->show();
    }
    frame->bar().tool("mnuWindow", "Tile")->trigger();
    QSet<QPoint> tiled;
    for (QMdiSubWindow* sub : frame->mdiArea()->subWindowList()) {
        EXPECT_FALSE(sub->isMaximized());
        tiled.insert(sub->pos());
    }
    EXPECT_EQ(tiled.size(), frame->mdiArea()->subWindowList().size());  // side by side, none on another

    const QString helpBefore = common::HelpFolder();
    common::SetHelpFolder(path(QStringLiteral("nohelp/")));
    frame->bar().tool("mnuHelp", "HelpContents")->trigger();
    common::SetHelpFolder(helpBefore);
    ASSERT_FALSE(ui.boxes().empty());
    EXPECT_TRUE(ui.lastBox().prompt.contains(QStringLiteral("nohelp")));
}

struct FilterCase {
    const char* name;
    bool confirm;
    std::vector<std::int64_t> states;
    bool opened;
};
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class ShellFilter : public Shell, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(ShellFilter, TheLogViewerIsLaunchedThroughItsGroupAndLogged) {
    grantLogRight();
    int asked = 0;
    admin::frmShowLog::InstallFilterDialog([&](admin::LogFilter&) {
        ++asked;
        return GetParam().confirm;
    });
    clickShowLog();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(logStates(admin::kShowLogFunctionId), GetParam().states);
    EXPECT_EQ(openLog() != nullptr, GetParam().opened);
    if (!GetParam().opened)
        return;
    // A second command brings the open viewer to the front: no new window, no new log rows.
    auto* sub = frame->mdiArea()->activeSubWindow();
    frame->mdiArea()->activatePreviousSubWindow();
    navigator()->runGroup("MAIN", "mnuWAdminLog");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(frame->findChildren<admin::frmShowLog*>().size(), 1);
    EXPECT_EQ(frame->mdiArea()->activeSubWindow(), sub);
    EXPECT_EQ(logStates(admin::kShowLogFunctionId), GetParam().states);
}

INSTANTIATE_TEST_SUITE_P(Filter, ShellFilter,
                         ::testing::Values(FilterCase{"confirmed", true, {1, 3}, true},
                                           FilterCase{"cancelled", false, {1, 2}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Shell, TheLauncherLogsAFailedWindowAndOpensOneWithoutFilterAtOnce) {
    LaunchPlan broken;
    broken.functionId = QStringLiteral("T001");
    broken.windowName = QStringLiteral("frmBroken");
    broken.create = [] { return nullptr; };
    EXPECT_EQ(LaunchWindow(frame->mdiArea(), broken), LaunchOutcome::Failed);
    EXPECT_EQ(logStates("T001"), (std::vector<std::int64_t>{1, 4}));

    LaunchPlan plain;
    plain.functionId = QStringLiteral("T002");
    plain.windowName = QStringLiteral("frmPlain");
    plain.create = [] {
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("frmPlain"));
        return w;
    };
    EXPECT_EQ(LaunchWindow(frame->mdiArea(), plain), LaunchOutcome::Opened);
    EXPECT_EQ(LaunchWindow(frame->mdiArea(), plain), LaunchOutcome::BroughtToFront);
    EXPECT_EQ(logStates("T002"), (std::vector<std::int64_t>{1, 3}));
    EXPECT_EQ(frame->mdiArea()->activeSubWindow()->widget()->objectName(), QStringLiteral("frmPlain"));
}

TEST_F(Shell, AModulesCommandRunsAlikeFromTheNavigatorTheWorkMenuAndTheLauncher) {
    probe::RegisterProbeCommands();
    navigator()->refreshCommands();
    frame->refreshWorkMenu();
    EXPECT_EQ(navigator()->groups()->itemText(2), QString::fromUtf8("报表分析"));  // the group has a page now
    struct Road {
        const char* name;
        std::function<void()> run;
    };
    const Road roads[] = {
        {"navigator", [&] { navigator()->findChild<QToolButton*>(QStringLiteral("mnuProbe"))->click(); }},
        {"work menu", [&] { frame->bar().tool("mnuGroupRPT", "mnuProbe")->trigger(); }},
        {"launcher", [] { probe::OpenProbeWindow(); }},
    };
    auto probeWindow = [&] { return frame->findChild<QWidget*>(QStringLiteral("frmProbe")); };
    grantLogRight();
    std::vector<std::int64_t> expected;
    for (const Road& road : roads) {
        road.run();
        QWidget* w = probeWindow();
        ASSERT_NE(w, nullptr) << road.name;
        expected.insert(expected.end(), {1, 3});
        EXPECT_EQ(logStates(probe::kProbeFunction), expected) << road.name;
        w->parentWidget()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Without the right every road is refused the same way, and nothing is logged.
    common::CurrentSession.FbinPID = QByteArray("no such user");
    for (const Road& road : roads) {
        const std::size_t boxes = ui.boxes().size();
        road.run();
        ASSERT_EQ(ui.boxes().size(), boxes + 1) << road.name;
        EXPECT_TRUE(ui.lastBox().prompt.startsWith(QString::fromUtf8("没有权限［"))) << road.name;
        EXPECT_EQ(probeWindow(), nullptr) << road.name;
    }
    EXPECT_EQ(logStates(probe::kProbeFunction), expected);
    common::UnregisterNavigatorCommand(QStringLiteral("mnuProbe"));
}

// A click on a navigator button opens a window that takes the maximised
// place, which shows the navigator again while the button is still handling
// its mouse release: that button must outlive its own click.  When the
// commands did change meanwhile, the new page is there at once.
TEST_F(Shell, ANavigatorButtonOutlivesTheClickThatShowsTheNavigatorAgain) {
    probe::RegisterProbeCommands();
    navigator()->refreshCommands();
    grantLogRight();
    QPointer<QToolButton> button = navigator()->findChild<QToolButton*>(QStringLiteral("mnuProbe"));
    ASSERT_NE(button, nullptr);
    QToolBox* groups = navigator()->groups();
    groups->setCurrentIndex(groups->indexOf(button->parentWidget()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    ASSERT_TRUE(button->isVisible());

    int shows = 0;
    struct ShowCounter : QObject {
        int* count;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Show)
                ++*count;
            return false;
        }
    } counter;
    counter.count = &shows;
    navigator()->installEventFilter(&counter);
    QTest::mouseClick(button, Qt::LeftButton);
    navigator()->removeEventFilter(&counter);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QWidget* opened = frame->findChild<QWidget*>(QStringLiteral("frmProbe"));
    ASSERT_NE(opened, nullptr);
    EXPECT_GT(shows, 0);  // the road this test is about was taken
    EXPECT_FALSE(button.isNull());
    opened->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A command shown from now on: the pages are built again, without a
    // second copy of the old ones left among the navigator's children.
    common::RegisterNavigatorCommand({"RPT", "mnuProbe2", QString::fromUtf8("探针二"), [] {}});
    navigator()->refreshCommands();
    EXPECT_NE(navigator()->findChild<QToolButton*>(QStringLiteral("mnuProbe2")), nullptr);
    EXPECT_EQ(navigator()->findChildren<QToolButton*>(QStringLiteral("mnuProbe")).size(), 1);
    common::UnregisterNavigatorCommand(QStringLiteral("mnuProbe2"));
    common::UnregisterNavigatorCommand(QStringLiteral("mnuProbe"));
}

class ScriptedFiles : public common::FileDialogService {
public:
    common::FileDialogAnswer ask(const common::FileDialogRequest&) override {
        common::FileDialogAnswer answer;
        answer.status = common::FileDialogAnswer::Status::Chosen;
        answer.fileName = next;
        return answer;
    }
    QString next;
};

TEST_F(Shell, TheLogViewersExportWritesCsvAndXlsxFromTheFrameMenuAndShowsAFailedWrite) {
    grantLogRight();
    clickShowLog();
    ASSERT_NE(openLog(), nullptr);
    ScriptedFiles files;
    common::FileDialogService* previous = common::InstallFileDialogService(&files);
    QAction* exportTool = frame->bar().tool("mnuFile", "Export");
    ASSERT_NE(exportTool, nullptr);

    files.next = path(QStringLiteral("log.csv"));
    ui.answer(common::MsgResult::No);  // UTF-8
    exportTool->trigger();
    QFile csv(files.next);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(csv.readAll());
    EXPECT_TRUE(text.contains(QString::fromUtf8("日期/时间"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("打开账套"))) << text.toStdString();  // the opening's log row

    files.next = path(QStringLiteral("log.xlsx"));
    const std::size_t boxes = ui.boxes().size();
    frame->bar().tool("LedgerBar", "Export")->trigger();
    QFile xlsx(files.next);
    ASSERT_TRUE(xlsx.open(QIODevice::ReadOnly));
    EXPECT_EQ(xlsx.read(2), QByteArray("PK"));
    EXPECT_EQ(ui.boxes().size(), boxes);  // no message on success

    // A folder nobody may write into (and, for root, a folder that is missing in it).
    const QString locked = path(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    files.next = locked + QStringLiteral("/missing/log.xlsx");
    exportTool->trigger();
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_EQ(ui.boxes().size(), boxes + 1);
    EXPECT_TRUE(ui.lastBox().prompt.startsWith(QString::fromUtf8(common::kExportFailedText)));
    EXPECT_GT(ui.lastBox().prompt.size(), QString::fromUtf8(common::kExportFailedText).size());  // with its cause
    EXPECT_FALSE(QFile::exists(files.next));
    common::InstallFileDialogService(previous);
}

TEST_F(Shell, AUserWithoutTheRightIsRefusedAndNothingOpens) {
    common::CurrentSession.FbinPID = QByteArray("no such user");
    clickShowLog();
    ASSERT_FALSE(ui.boxes().empty());
    EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8("没有权限［系统 - 上机日志］！"));
    EXPECT_EQ(openLog(), nullptr);
    EXPECT_TRUE(logStates(admin::kShowLogFunctionId).empty());
}

TEST_F(Shell, ACommandOfAnotherGroupIsNotRunByThisGroup) {
    EXPECT_FALSE(common::RunGroupCommand("Account", "mnuWAdminLog"));
    EXPECT_FALSE(common::RunGroupCommand("MAIN", "NoSuchCommand"));
    EXPECT_FALSE(common::RegisterNavigatorCommand({"Nowhere", "x", "x", [] {}}));
    EXPECT_EQ(openLog(), nullptr);
}

// A document window that records the commands the frame forwards and
// enables the ones a test gives it.
class RecordingWindow : public QWidget, public common::ChildCommands {
public:
    explicit RecordingWindow(QStringList enabledCommands) : enabled(std::move(enabledCommands)) {
        bar.addBand("mnuEdit", "edit", CommandBar::BandKind::Menu);
        bar.addTool("mnuEdit", "Check", QString::fromUtf8("审核"));
    }
    bool runChildCommand(const QString& command) override {
        commands << command;
        return true;
    }
    bool childCommandEnabled(const QString& command) const override { return enabled.contains(command); }
    CommandBar* childBar() override { return &bar; }
    common::ToolbarKind toolbarKind() const override { return common::ToolbarKind::Entry; }
    common::PageMoveTexts pageMoveTexts() const override { return moves; }
    void bandOpened(const QString& band) override { bands << band; }
    void setEnabledCommands(QStringList now) {
        enabled = std::move(now);
        notifyChildCommandsChanged();
    }
    QStringList enabled;
    QStringList commands;
    QStringList bands;
    CommandBar bar;
    common::PageMoveTexts moves;
};

// Whether every frame tool of that name (menus and tool bars) is enabled.
bool FrameToolEnabled(const CommandBar& bar, const QString& name) {
    bool found = false, enabled = true;
    for (const QString& band : bar.bandNames())
        if (bar.toolNames(band).contains(name)) {
            found = true;
            enabled = enabled && bar.isEnabled(band, name);
        }
    return found && enabled;
}

TEST_F(Shell, FrameButtonsRunTheActiveChildsCommandAndItsBarIsMergedWhileActive) {
    auto* child = new RecordingWindow({"Print", "PrintPre", "Add", "Modify", "Delete", "First", "Filter"});
    QMdiSubWindow* sub = frame->mdiArea()->addSubWindow(child);
    sub->show();
    frame->mdiArea()->setActiveSubWindow(sub);
    EXPECT_EQ(ActiveToolbarKind, common::ToolbarKind::Entry);
    EXPECT_TRUE(frame->btnFilter()->isVisible());
    EXPECT_EQ(frame->toolbarPage(), 1);
    ASSERT_NE(frame->bar().tool("mnuEdit", "Check"), nullptr);
    EXPECT_FALSE(FrameToolEnabled(frame->bar(), "Refresh"));
    EXPECT_FALSE(frame->btnMoveNextLdg()->isEnabled());

    for (const char* tool : {"Print", "PrintPre", "Add", "Modify", "Delete", "Refresh"})
        frame->bar().tool("Standard", tool) ? frame->bar().tool("Standard", tool)->trigger()
                                            : frame->bar().tool("mnuView", tool)->trigger();
    frame->btnMoveFirstLdg()->trigger();
    frame->btnMoveNextLdg()->trigger();  // disabled: never reaches the window
    frame->btnFilter()->trigger();
    EXPECT_EQ(child->commands, (QStringList{"Print", "PrintPre", "Add", "Modify", "Delete", "First", "Filter"}));

    // Opening a menu of the frame tells the active window which one.
    Q_EMIT frame->bar().menu("mnuFile")->aboutToShow();
    Q_EMIT frame->bar().menu("mnuEdit")->aboutToShow();
    EXPECT_EQ(child->bands, (QStringList{"mnuFile", "mnuEdit"}));

    // The window changes its mind: the frame follows at once.
    child->setEnabledCommands({"Refresh"});
    EXPECT_FALSE(FrameToolEnabled(frame->bar(), "Add"));
    EXPECT_FALSE(FrameToolEnabled(frame->bar(), "Print"));
    EXPECT_TRUE(FrameToolEnabled(frame->bar(), "Refresh"));

    // Back to the navigator: the child's tools leave the frame's bar.
    frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(navigator()->parentWidget()));
    EXPECT_EQ(ActiveToolbarKind, common::ToolbarKind::Ordinary);
    EXPECT_EQ(frame->bar().tool("mnuEdit", "Check"), nullptr);
    EXPECT_FALSE(frame->btnFilter()->isVisible());
    for (const char* tool : {"Add", "Modify", "Delete", "Print", "PrintPre", "Filter", "Refresh", "First"})
        EXPECT_FALSE(FrameToolEnabled(frame->bar(), tool)) << tool;
    frame->bar().tool("Standard", "Print")->trigger();
    EXPECT_EQ(child->commands.size(), 7);  // the navigator has no print
}

// The page moves take the names the active window gives its pages, and the
// frame's own again when a window without them is active.
TEST_F(Shell, PageMovesCarryTheActiveWindowsNamesForItsPages) {
    auto* child = new RecordingWindow({"First", "Next"});
    child->moves.captions = {QString::fromUtf8("第一科目(&I)"), QString::fromUtf8("上一科目(&P)"),
                             QString::fromUtf8("下一科目(&N)"), QString::fromUtf8("最末科目(&L)")};
    child->moves.tips = {QString::fromUtf8("第一科目"), QString::fromUtf8("上一科目"), QString::fromUtf8("下一科目"),
                         QString::fromUtf8("最末科目")};
    child->moves.status[3] = QString::fromUtf8("显示最末一个科目");
    QMdiSubWindow* sub = frame->mdiArea()->addSubWindow(child);
    sub->show();
    frame->mdiArea()->setActiveSubWindow(sub);
    EXPECT_EQ(frame->bar().caption("mnuView", "First"), QString::fromUtf8("第一科目(&I)"));
    EXPECT_EQ(frame->bar().caption("mnuView", "Last"), QString::fromUtf8("最末科目(&L)"));
    EXPECT_EQ(frame->btnMoveNextLdg()->toolTip(), QString::fromUtf8("下一科目"));
    EXPECT_EQ(frame->btnMoveLastLdg()->statusTip(), QString::fromUtf8("显示最末一个科目"));
    frame->bar().tool("mnuView", "Next")->trigger();
    EXPECT_EQ(child->commands, QStringList{"Next"});

    frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(navigator()->parentWidget()));
    EXPECT_EQ(frame->bar().caption("mnuView", "First"), QString::fromUtf8("第一页"));
    EXPECT_EQ(frame->btnMoveNextLdg()->toolTip(), QString::fromUtf8("下页"));
    EXPECT_TRUE(frame->btnMoveLastLdg()->statusTip().isEmpty());
}

// A child with its own print, preview or print set-up (the book windows,
// the journal): the file menu shows that one alone while it is active, the
// frame's again afterwards.
TEST_F(Shell, AChildsOwnPrintToolsReplaceTheFramesWhileActive) {
    struct Case {
        const char* tool;
        const char* caption;
    };
    for (const Case& c : {Case{"Print", "打印(&P)..."}, Case{"PrintPre", "打印预览(&V)"},
                          Case{"PrintSetup", "打印设置(&R)..."}}) {
        SCOPED_TRACE(c.tool);
        const QString caption = QString::fromUtf8(c.caption);
        const auto shown = [&] {
            QList<QAction*> list;
            for (QAction* a : frame->bar().menu("mnuFile")->actions())
                if (a->isVisible() && a->text() == caption)
                    list << a;
            return list;
        };
        ASSERT_EQ(shown().size(), 1);
        QAction* frameOwn = shown().front();

        auto* child = new RecordingWindow({});
        child->bar.addBand("mnuFile", "file", CommandBar::BandKind::Menu);
        QAction* childOwn = child->bar.addTool("mnuFile", c.tool, caption);
        QMdiSubWindow* sub = frame->mdiArea()->addSubWindow(child);
        sub->show();
        frame->mdiArea()->setActiveSubWindow(sub);
        EXPECT_EQ(shown(), QList<QAction*>{childOwn});

        frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(navigator()->parentWidget()));
        EXPECT_EQ(shown(), QList<QAction*>{frameOwn});
        delete sub;
    }
}

TEST_F(Shell, WithoutAChildTheDocumentToolsAreOffAndTheLogViewerEnablesItsOwn) {
    for (const char* tool : {"Add", "Modify", "Delete", "Print", "PrintPre", "Filter", "Refresh"})
        EXPECT_FALSE(FrameToolEnabled(frame->bar(), tool)) << tool;
    EXPECT_FALSE(frame->bar().isVisible("mnuFile", "Export"));
    EXPECT_FALSE(frame->bar().isVisible("mnuView", "PageSetup"));

    grantLogRight();
    clickShowLog();
    ASSERT_NE(openLog(), nullptr);
    for (const char* tool : {"Print", "PrintPre", "Filter", "Refresh"})
        EXPECT_TRUE(FrameToolEnabled(frame->bar(), tool)) << tool;
    for (const char* tool : {"Add", "Modify", "Delete", "First", "Next"})
        EXPECT_FALSE(FrameToolEnabled(frame->bar(), tool)) << tool;
    EXPECT_TRUE(frame->btnFilter()->isVisible());
    // The shared ledger commands show while the viewer is active; its own
    // bar adds its close command and the window menu's 工具条, which shows
    // its tool strip (关闭 only: the frame's buttons filter and print).
    for (const char* tool : {"PageSetup", "TitleFont", "Font", "ColWidth"})
        EXPECT_TRUE(frame->bar().isVisible("mnuView", tool)) << tool;
    EXPECT_TRUE(frame->bar().isVisible("mnuFile", "Export"));
    EXPECT_TRUE(frame->bar().isVisible("LedgerBar", "Export"));
    ASSERT_NE(frame->bar().tool("mnuFile", "Close"), nullptr);
    ASSERT_NE(frame->bar().tool("mnuWindow", "ToolStrip"), nullptr);
    QStringList strip;
    for (const QAbstractButton* b : openLog()->findChildren<QAbstractButton*>())
        strip << b->text();
    EXPECT_EQ(strip.join(QLatin1Char(',')), QStringLiteral("关闭"));

    frame->bar().tool("mnuFile", "Close")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(openLog(), nullptr);
    EXPECT_FALSE(FrameToolEnabled(frame->bar(), "Print"));
    EXPECT_FALSE(frame->bar().isVisible("mnuFile", "Export"));
}

struct LockCase {
    const char* name;
    bool ours;           // taken by this workstation, else by another
    std::int64_t after;  // SYS_KeyLock once the set is closed
};
void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

class ShellClose : public Shell, public ::testing::WithParamInterface<LockCase> {};

TEST_P(ShellClose, ClosingTheNavigatorLogsO001AndReleasesOnlyOurOwnLock) {
    if (GetParam().ours) {
        ASSERT_TRUE(admin::AcquireKeyLock(false));
    } else {
        ASSERT_TRUE(db::CurrentDb()
                        ->exec(QStringLiteral("UPDATE GLOptions SET LongNumVal = 1 WHERE OptionName = 'SYS_KeyLock'"))
                        .ok());
    }
    frame->ToggleFrameBar(0);  // the user hid the tool bar: stored with the set's close
    EXPECT_FALSE(frame->toolbarsVisible());
    ASSERT_TRUE(navigator()->parentWidget()->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(db::CurrentDb(), nullptr);
    EXPECT_EQ(navigator(), nullptr);
    EXPECT_EQ(frame->windowTitle(), ProductTitle());
    EXPECT_FALSE(frame->bar().isBandVisible("mnuWork"));

    auto set = open(file);
    EXPECT_EQ(set->scalar(QStringLiteral("SELECT FStatement FROM GLLog WHERE FFunctionID = 'O001'"))->toInt(), 1);
    EXPECT_EQ(set->scalar(QStringLiteral("SELECT LongNumVal FROM GLOptions WHERE OptionName = 'SYS_KeyLock'"))->toInt(),
              GetParam().after);
    EXPECT_EQ(set->scalar(QStringLiteral("SELECT FShowToolbar FROM SysUsers WHERE FUser = ?"),
                          {common::CurrentSession.userName})
                  ->toInt(),
              0);
}

INSTANTIATE_TEST_SUITE_P(Lock, ShellClose,
                         ::testing::Values(LockCase{"ours", true, 0}, LockCase{"another", false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Shell, TheNextOpeningShowsTheBarsAsTheUserLeftThem) {
    frame->applyBarFlags(false, false);
    ASSERT_TRUE(navigator()->parentWidget()->close());
    ASSERT_TRUE(admin::OpenAccountSet(file, true));
    frame->applyBarFlags(true, true);
    ShowNavigator(*frame);
    EXPECT_FALSE(frame->toolbarsVisible());
    EXPECT_FALSE(frame->bar().toolBar("Standard")->isVisibleTo(frame.get()));
    EXPECT_FALSE(frame->statusBar()->isVisibleTo(frame.get()));
}

TEST_F(Shell, LeavingAsksFirstAndNoKeepsTheProgram) {
    ui.answer(common::MsgResult::No);
    frame->ExitProgram();
    ASSERT_FALSE(ui.boxes().empty());
    EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8("是否确认退出"));
    EXPECT_TRUE(frame->isVisible());
    EXPECT_NE(db::CurrentDb(), nullptr);

    // Yes ends the program's loop with 0.  Run inside the loop as the
    // program does: ending it outside any loop would leave every later
    // dialog of this process returning at once.
    ui.answer(common::MsgResult::Yes);
    QTimer::singleShot(0, frame.get(), [&] { frame->ExitProgram(); });
    QTimer giveUp;  // stopped with the test, so it cannot end a later loop
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    giveUp.start(5000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    giveUp.stop();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(db::CurrentDb(), nullptr);  // the navigator's unload closed the set
    // The frame was hidden first; the bars the user had are stored all the same.
    auto set = open(file);
    auto flags = set->prepare(QStringLiteral("SELECT FShowToolbar, FShowStatusBar FROM SysUsers WHERE FUser = ?"));
    ASSERT_TRUE(flags.ok());
    flags->bind(1, common::CurrentSession.userName);
    ASSERT_TRUE(flags->next().valueOr(false));
    EXPECT_EQ(flags->getInt(0), 1);
    EXPECT_EQ(flags->getInt(1), 1);
}

// A work window that counts its closes and notes whether the set was still
// open at each.
struct CloseCount {
    int closes = 0;
    bool setOpenAtEach = true;
};
class CountingWindow : public QWidget {
public:
    explicit CountingWindow(CloseCount& count) : m_count(count) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        ++m_count.closes;
        m_count.setOpenAtEach = m_count.setOpenAtEach && db::CurrentDb() != nullptr;
        event->accept();
    }

private:
    CloseCount& m_count;
};

TEST_F(Shell, LeavingClosesEachWindowOnceWhileTheSetIsOpen) {
    // The navigator closes the other windows and the set; the frame must not
    // close them again afterwards.
    CloseCount count;
    QMdiSubWindow* sub = frame->mdiArea()->addSubWindow(new CountingWindow(count));
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    ui.answer(common::MsgResult::Yes);
    QTimer::singleShot(0, frame.get(), [&] { frame->ExitProgram(); });
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    giveUp.start(5000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    giveUp.stop();
    EXPECT_EQ(count.closes, 1);
    EXPECT_TRUE(count.setOpenAtEach);
    EXPECT_EQ(db::CurrentDb(), nullptr);
}

TEST_F(Shell, AScreenshotOfTheFrameShowsTheMenusAndTheNavigator) {
    frame->resize(900, 600);
    QTest::qWait(50);
    const QImage shot = frame->grab().toImage();
    const QString png = QDir(QStringLiteral(QB_TEST_OUTPUT_DIR)).filePath(QStringLiteral("frame_with_navigator.png"));
    ASSERT_TRUE(shot.save(png));
    // Not blank: the menu bar's text and the navigator's groups give many colours.
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2) colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 8);
    // The menu bar's first title is drawn: its strip holds more than the background.
    const QRect menuStrip = frame->menuBar()->geometry();
    QSet<QRgb> menuColours;
    for (int y = menuStrip.top(); y < menuStrip.bottom(); ++y)
        for (int x = menuStrip.left(); x < menuStrip.left() + 200; ++x) menuColours.insert(shot.pixel(x, y));
    EXPECT_GT(menuColours.size(), 2);
}

}  // namespace
}  // namespace qb::app
