// A small window on the book-window shell, set up as a sub-ledger window
// would be: no print right asked, its own log ids, Add/Modify/Delete
// handlers, no cover tools.  Each setting must take effect for a clerk who
// holds no right of the general books.

#include "admin/account_set.h"
#include "admin/frmOperationLog.h"
#include "admin/rights.h"
#include "admin/manager_db.h"
#include "admin/users_groups.h"
#include "books/balances/balance_filters.h"
#include "books/balances/frmAcctBal.h"
#include "books/balances/frmGenLdg.h"
#include "books/counter/frmSideAcctSum.h"
#include "books/items/dlgAGLFilter.h"
#include "books/items/frmObjGenLdg.h"
#include "books/multicol/dlgListMCLdg.h"
#include "books/multicol/frmMCLdg.h"
#include "books/quantity/dlgQGLFilter.h"
#include "books/quantity/dlgQSLFilter.h"
#include "books/quantity/frmQtyGenLdg.h"
#include "books/quantity/frmQtySubLdg.h"
#include "books/shell/book_window.h"
#include "books/subledger/dlgSLFilter.h"
#include "books/subledger/frmSubLdg.h"
#include "common/export/export_protocol.h"
#include "common/ledger_headers.h"
#include "common/toolbar_helpers.h"
#include "platform/command_bar/command_bar.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/ledger_grid/ledger_print_layout.h"
#include "tests/books/ledger_fixture.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace qb::books {
namespace {

struct RecordingHost : LedgerPrintHost {
    std::vector<int> actions;
    bool pageSetup(LedgerGrid&) override { return true; }
    bool print(LedgerGrid&, int action) override {
        actions.push_back(action);
        return true;
    }
    void preview(LedgerGrid&) override { actions.push_back(PrintAction::Preview); }
};

// What a sub-ledger window gives the shell, in the smallest form.
class TestBookWindow : public BookWindow {
public:
    static BookWindowSetup Setup() {
        BookWindowSetup s;
        s.windowName = QStringLiteral("frmShellTest");
        s.printRight = BookPrintRight::none();
        s.log.print = QStringLiteral("Z001001");
        s.tools.cover = false;
        return s;
    }
    explicit TestBookWindow(Db& db) : BookWindow(db, Setup()) {
        setWindowTitle(QStringLiteral("测试账"));
        ldg->setCols(2);
        ldg->setRows(4);
        ldg->setFixedRows(1);
        ldg->setRowRequest([](int row, QString& text, QColor&) { text = QStringLiteral("|%1").arg(row); });
        setRowCommands({[this] { ++added; }, [this] { ++modified; }, [this] { ++deleted; },
                        [this](const QString& command) { return command != QLatin1String("Delete") || canDelete; }});
        addContentTool(QLatin1String(kFileBand), QStringLiteral("Export"), QStringLiteral("引出..."));
    }
    int exportNow() {
        return exportBook(QStringLiteral("测试账"), QStringLiteral("Z001002"),
                          [this](common::ExpData& exp) {
                              exp.SetColumnCount(1);
                              exp.SetRowCount(ldg->rows() - ldg->fixedRows());
                          },
                          [](std::int32_t row, common::ColData& data) { data.setValue(1, QString::number(row)); });
    }

    int added = 0, modified = 0, deleted = 0;
    bool canDelete = true;

protected:
    bool runContentCommand(const QString& tool) override { return tool == QLatin1String("Export") && exportNow() >= 0; }
    bool contentToolEnabled(const QString& tool) const override {
        return tool == QLatin1String("Export") && printRight();
    }
};

class BookShell : public test::LedgerFixture {
protected:
    void SetUp() override {
        LedgerFixture::SetUp();
        previousHost = InstallLedgerPrintHost(&host);
    }
    void TearDown() override {
        window.reset();
        InstallLedgerPrintHost(previousHost);
        LedgerFixture::TearDown();
    }
    std::vector<int> states(const char* id) {
        std::vector<int> out;
        auto q = db->prepare(QStringLiteral("SELECT FStatement FROM GLLog WHERE FFunctionID = ? ORDER BY rowid"));
        q->bind(1, QString::fromLatin1(id));
        while (q->next().valueOr(false))
            out.push_back(int(q->getInt(0)));
        return out;
    }

    RecordingHost host;
    LedgerPrintHost* previousHost = nullptr;
    std::unique_ptr<TestBookWindow> window;
};

TEST_F(BookShell, NoPrintRightAskedAndTheRightCanChangeWhileOpen) {
    logOnAsClerk();  // of the ordinary users' group: no right of the general books
    ASSERT_FALSE(admin::HasAccess(110, 4, 256, false));
    window = std::make_unique<TestBookWindow>(*db);
    window->show();
    ui.clearRecords();
    for (const char* t : {"Print", "PrintPre", "PrintSetup", "PrintCurr", "Export"})
        EXPECT_TRUE(window->toolEnabled(QLatin1String(t))) << t;
    ASSERT_TRUE(window->Bar_Click(QStringLiteral("PrintPre")));
    EXPECT_EQ(host.actions, std::vector<int>{PrintAction::Preview});
    EXPECT_TRUE(ui.boxes().empty());

    // A report switched to one that needs a right the clerk lacks.
    window->setPrintRight(BookPrintRight::book(4));
    EXPECT_FALSE(window->toolEnabled(QStringLiteral("Print")));
    EXPECT_FALSE(window->bar()->isEnabled(QLatin1String(kFileBand), QStringLiteral("Export")));
    EXPECT_FALSE(window->Bar_Click(QStringLiteral("Print")));
    EXPECT_EQ(host.actions.size(), 1u);
    // A test of the window's own decides as it answers now.
    bool allowed = false;
    window->setPrintRight(BookPrintRight::test([&allowed] { return allowed; }));
    EXPECT_FALSE(window->toolEnabled(QStringLiteral("PrintPre")));
    allowed = true;
    EXPECT_TRUE(window->toolEnabled(QStringLiteral("PrintPre")));
}

TEST_F(BookShell, PrintsAndExportsUnderItsOwnLogIds) {
    window = std::make_unique<TestBookWindow>(*db);
    ASSERT_TRUE(window->Bar_Click(QStringLiteral("Print")));
    EXPECT_EQ(states("Z001001"), (std::vector<int>{1, 3}));
    EXPECT_TRUE(states("F003010").empty());

    // The ids change with the report while the window stays open.
    BookLogIds ids = window->setup().log;
    ids.print = QStringLiteral("Z002001");
    window->setLogIds(ids);
    ASSERT_TRUE(window->Bar_Click(QStringLiteral("PrintCurr")));
    EXPECT_EQ(states("Z002001"), (std::vector<int>{1, 3}));
    EXPECT_EQ(states("Z001001").size(), 2u);

    // Export: written, cancelled and failed, each logged and the failure shown.
    std::vector<QString> firstCells;
    window->exportRun = [&](common::ExpData& exp, const QString& title) -> Result<int> {
        EXPECT_EQ(title, QStringLiteral("测试账"));
        common::ColData data(exp.ColumnCount());
        exp.LoadData(1, data);
        firstCells.push_back(std::get<QString>(data.value(1)));
        return 1;
    };
    EXPECT_EQ(window->exportNow(), 1);
    EXPECT_EQ(firstCells, std::vector<QString>{QStringLiteral("1")});
    window->exportRun = [](common::ExpData&, const QString&) -> Result<int> { return 0; };
    EXPECT_EQ(window->exportNow(), 0);
    ui.clearRecords();
    window->exportRun = [](common::ExpData&, const QString&) -> Result<int> { return Error{3044, QStringLiteral("x")}; };
    EXPECT_EQ(window->exportNow(), -1);
    ASSERT_FALSE(ui.boxes().empty());
    EXPECT_TRUE(ui.lastBox().prompt.startsWith(QString::fromUtf8(common::kExportFailedText)));
    EXPECT_EQ(states("Z001002"), (std::vector<int>{1, 3, 1, 2, 1, 4}));
}

TEST_F(BookShell, RowCommandsReachTheirHandlersFromTheFrameAndTheDeleteKey) {
    window = std::make_unique<TestBookWindow>(*db);
    window->show();
    common::ChildCommands& child = *window;
    QSignalSpy changed(child.commandsNotifier(), &common::ChildCommandsNotifier::enabledChanged);
    for (const char* c : {"Add", "Modify", "Delete"})
        EXPECT_TRUE(child.childCommandEnabled(QLatin1String(c))) << c;
    EXPECT_TRUE(child.runChildCommand(QStringLiteral("Add")));
    EXPECT_TRUE(child.runChildCommand(QStringLiteral("modify")));
    EXPECT_EQ(window->added, 1);
    EXPECT_EQ(window->modified, 1);
    EXPECT_GE(changed.count(), 1);  // the frame reads the tools again after a command

    // The Delete key on the grid reaches the delete handler; other keys do not.
    window->screenGrid().setFocus();
    QTest::keyClick(&window->screenGrid(), Qt::Key_Delete);
    EXPECT_EQ(window->deleted, 1);
    QTest::keyClick(&window->screenGrid(), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(window->deleted, 1);

    // A handler that says no: the frame's tool is off and the key does nothing.
    window->canDelete = false;
    EXPECT_FALSE(child.childCommandEnabled(QStringLiteral("Delete")));
    EXPECT_FALSE(child.runChildCommand(QStringLiteral("Delete")));
    QTest::keyClick(&window->screenGrid(), Qt::Key_Delete);
    EXPECT_EQ(window->deleted, 1);

    // Without handlers the commands do not exist.
    window->setRowCommands({});
    for (const char* c : {"Add", "Modify", "Delete"})
        EXPECT_FALSE(child.childCommandEnabled(QLatin1String(c))) << c;
    EXPECT_FALSE(window->Bar_Click(QStringLiteral("Add")));
    EXPECT_EQ(window->added, 1);
}

TEST_F(BookShell, ToolsTheWindowDoesWithoutAreNotThere) {
    window = std::make_unique<TestBookWindow>(*db);
    for (const char* t : {"PrintCover", "PrintPreviewCover"}) {
        EXPECT_EQ(window->bar()->tool(QLatin1String(kFileBand), QLatin1String(t)), nullptr) << t;
        EXPECT_FALSE(window->Bar_Click(QLatin1String(t))) << t;
    }
    for (const char* t : {"CoverTitleFont", "CoverFont"})
        EXPECT_EQ(window->bar()->tool(QLatin1String(kViewBand), QLatin1String(t)), nullptr) << t;
    EXPECT_TRUE(host.actions.empty());
    // The page tools stay.
    EXPECT_NE(window->bar()->tool(QLatin1String(kFileBand), QStringLiteral("PrintCurr")), nullptr);
    EXPECT_NE(window->bar()->tool(QLatin1String(kViewBand), QStringLiteral("PageSetup")), nullptr);
}

// A cancelled font dialog logs the state each book gives it: a cancel in
// most, a failure for the detail ledger's cover fonts and the general
// ledger's table and cover title fonts; the counter-account summary's cover
// title font logs no start.
TEST_F(BookShell, EachBookLogsACancelledFontDialogItsOwnWay) {
    const common::FontChooser previous = common::InstallFontChooser([](QFont&) { return false; });
    using Log = std::vector<std::pair<QString, int>>;
    auto entries = [](const char* id, std::initializer_list<int> states) {
        Log out;
        for (int s : states)
            out.emplace_back(QString::fromLatin1(id), s);
        return out;
    };
    Db& temp = *scratch;
    const struct {
        const char* book;
        std::function<BookWindow*()> make;
        Log title, font, coverTitle, coverFont;  // empty: the book has no such tool
    } cases[] = {
        {"frmSubLdg", [&] { return new frmSubLdg(*db, temp); }, entries("F003008", {1, 2}),
         entries("F003009", {1, 2}), entries("F003037", {1, 4}), entries("F003038", {1, 4})},
        {"frmSideAcctSum", [&] { return new frmSideAcctSum(*db, temp); }, entries("F003008", {1, 2}),
         entries("F003009", {1, 2}), entries("F003008", {2}), entries("F003009", {1, 2})},
        {"frmGenLdg", [&] { return new frmGenLdg(*db, frmGenLdg::makeFilterDialog()); }, entries("F003003", {1, 2}),
         entries("F003034", {1, 4}), entries("F003033", {1, 4}), entries("F003009", {1, 2})},
        {"frmObjGenLdg", [&] { return new frmObjGenLdg(*db, frmObjGenLdg::makeFilterDialog()); },
         entries("F003013", {1, 2}), entries("F003014", {1, 2}), entries("F003055", {1, 2}),
         entries("F003056", {1, 2})},
        {"frmQtySubLdg", [&] { return new frmQtySubLdg(*db, temp, frmQtySubLdg::makeFilterDialog()); },
         entries("F003028", {1, 2}), entries("F003029", {1, 2}), entries("F003051", {1, 2}),
         entries("F003052", {1, 2})},
        {"frmQtyGenLdg", [&] { return new frmQtyGenLdg(*db, frmQtyGenLdg::makeFilterDialog()); },
         entries("F003023", {1, 2}), entries("F003024", {1, 2}), entries("F003047", {1, 2}),
         entries("F003048", {1, 2})},
        {"frmMCLdg", [&] { return new frmMCLdg(*db, temp, frmMCLdg::makeFilterDialog()); },
         entries("F003018", {1, 2}), entries("F003019", {1, 2}), entries("F003043", {1, 4}),
         entries("F003044", {1, 4})},
        {"frmAcctBal", [&] { return new frmAcctBal(*db, frmAcctBal::makeFilterDialog()); },
         entries("F004018", {1, 2}), entries("F004019", {1, 2}), {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.book);
        std::unique_ptr<BookWindow> w(c.make());
        ASSERT_EQ(w->objectName(), QString::fromLatin1(c.book));
        const std::pair<const char*, const Log*> commands[] = {
            {"TitleFont", &c.title}, {"Font", &c.font}, {"CoverTitleFont", &c.coverTitle}, {"CoverFont", &c.coverFont}};
        for (const auto& [tool, want] : commands) {
            SCOPED_TRACE(tool);
            const std::int64_t mark = db->scalar("SELECT COALESCE(MAX(rowid), 0) FROM GLLog")->toInt();
            if (want->empty()) {
                EXPECT_EQ(w->bar()->tool(QLatin1String(kViewBand), QLatin1String(tool)), nullptr);
                continue;
            }
            ASSERT_TRUE(w->Bar_Click(QLatin1String(tool)));
            Log logged;
            auto q = db->prepare("SELECT FFunctionID, FStatement FROM GLLog WHERE rowid > ? ORDER BY rowid");
            q->bind(1, mark);
            while (q->next().valueOr(false))
                logged.emplace_back(q->getText(0), int(q->getInt(1)));
            EXPECT_EQ(logged, *want);
        }
    }
    common::InstallFontChooser(previous);
}

// The frame shows the window's File menu in place of its own items of the
// same name: the window's menu must end with 退出, after the window's own
// items, and 退出 leaves through the frame's command.
struct FrameStandIn : common::ToolbarHost {
    CommandBar bar;
    CommandBar* frameBar() override { return &bar; }
    void setToolBar(CommandBar*) override {}
    QList<CommandBar*> activeDocumentBars() override { return {}; }
    bool navigatorActive() override { return false; }
    int loadedFormCount() override { return 1; }
    bool toolAreaVisible() override { return true; }
    bool statusBarVisible() override { return true; }
};

TEST_F(BookShell, TheFileMenuEndsWithExitWhichLeavesThroughTheFrame) {
    window = std::make_unique<TestBookWindow>(*db);
    QMenu* file = window->bar()->menu(QLatin1String(kFileBand));
    ASSERT_TRUE(file);
    const QList<QAction*> actions = file->actions();
    QAction* exit = window->bar()->tool(QLatin1String(kFileBand), QStringLiteral("ExitSystem"));
    ASSERT_TRUE(exit);
    ASSERT_GE(actions.size(), 3);
    EXPECT_EQ(actions.last(), exit);
    EXPECT_TRUE(actions.at(actions.size() - 2)->isSeparator());
    EXPECT_LT(actions.indexOf(window->bar()->tool(QLatin1String(kFileBand), QStringLiteral("Export"))),
              actions.indexOf(exit));
    EXPECT_EQ(exit->text(), QString::fromUtf8("退出(&X)"));

    FrameStandIn frame;
    common::ToolbarHost* previous = common::InstallToolbarHost(&frame);
    QSignalSpy clicked(&frame.bar, &CommandBar::toolClicked);
    EXPECT_TRUE(window->Bar_Click(QStringLiteral("exitsystem")));
    common::InstallToolbarHost(previous);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toString(), QLatin1String(kFileBand));
    EXPECT_EQ(clicked.at(0).at(1).toString(), QStringLiteral("ExitSystem"));
}

// A print job and its preview carry the book's name (the window's caption
// before any " : " detail) when the window did not name its grids.
TEST_F(BookShell, PrintedGridsCarryTheBooksName) {
    window = std::make_unique<TestBookWindow>(*db);
    window->setWindowTitle(QString::fromUtf8("测试账 : 1001"));
    ASSERT_TRUE(window->Bar_Click(QStringLiteral("PrintPre")));
    ASSERT_TRUE(window->Bar_Click(QStringLiteral("PrintCurr")));
    EXPECT_EQ(window->printGrid().ledgerName(), QString::fromUtf8("测试账"));
    EXPECT_EQ(window->screenGrid().ledgerName(), QString::fromUtf8("测试账"));
    // A name the window gave stays.
    window->screenGrid().setLedgerName(QString::fromUtf8("明细账"));
    ASSERT_TRUE(window->Bar_Click(QStringLiteral("PrintCurr")));
    EXPECT_EQ(window->screenGrid().ledgerName(), QString::fromUtf8("明细账"));
}

// The log viewer lists what the posting run and a ledger wrote, by the names
// their modules registered; a set opened again names what it lacks and keeps
// the names it holds.
TEST_F(BookShell, TheLogViewerListsThePostingRunAndTheLedger) {
    voucher(1, 1, {{"1001", 100, 0}, {"6001", 0, 100}});
    post(1);
    {
        SubLedgerLauncher::filter().applySnapshot(filter("1001", "1001", 1, 1));
        frmSubLdg ledger(*db, *scratch);
        ledger.takeFilter();
        ledger.RefreshSubLedger(0);
        ASSERT_TRUE(ledger.Bar_Click(QStringLiteral("PrintPre")));
    }
    SubLedgerLauncher::unloadFilter();
    auto listed = [this] {
        admin::frmShowLog viewer(*db);
        QStringList names;
        for (int r = viewer.ledger().fixedRows() + 1; r <= viewer.ledger().rows(); ++r)
            names << viewer.ledger().cellText(r, 3) + QLatin1Char('/') + viewer.ledger().cellText(r, 4);
        return names;
    };
    QStringList names = listed();
    EXPECT_TRUE(names.contains(QString::fromUtf8("过账/操作成功"))) << names.join(' ').toStdString();
    EXPECT_TRUE(names.contains(QString::fromUtf8("打印明细分类账/开始"))) << names.join(' ').toStdString();
    EXPECT_TRUE(names.contains(QString::fromUtf8("打印明细分类账/操作成功"))) << names.join(' ').toStdString();

    // A set of an older build: one name missing, one its users changed.
    ASSERT_TRUE(db->exec("DELETE FROM GLFunction WHERE FFunctionID = 'F003010'").ok());
    ASSERT_TRUE(db->exec("UPDATE GLFunction SET FFunctionName = ? WHERE FFunctionID = 'F001016'",
                         {QString::fromUtf8("记账")})
                    .ok());
    names = listed();
    EXPECT_TRUE(names.contains(QStringLiteral("F003010/") + QString::fromUtf8("操作成功"))) << names.join(' ').toStdString();
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager")));
    db = db::CurrentDb();
    names = listed();
    EXPECT_TRUE(names.contains(QString::fromUtf8("打印明细分类账/操作成功"))) << names.join(' ').toStdString();
    EXPECT_TRUE(names.contains(QString::fromUtf8("记账/操作成功"))) << names.join(' ').toStdString();
}

}  // namespace
}  // namespace qb::books
