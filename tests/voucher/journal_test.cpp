// The voucher journal on a set made by CreateAccountSet, with vouchers saved
// through SaveVoucher: the selection with its positive and negative
// conditions, the grid, the navigation protocol, the commands, the batch
// check and the filter dialog with its schemes.

#include "common/app_session.h"
#include "common/child_commands.h"
#include "common/commands/command_table.h"
#include "common/commands/launch_plan.h"
#include "common/dlgNoteEdit.h"
#include "common/dlgSaveQueryScheme.h"
#include "common/toolbar_helpers.h"
#include "common/messages.h"
#include "db/gloptions.h"
#include "db/oplog.h"
#include "platform/command_bar/command_bar.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "admin/account_set.h"
#include "admin/admin_globals.h"
#include "admin/create_account_set.h"
#include "admin/logon.h"
#include "admin/rights.h"
#include "admin/manager_db.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "tests/admin/admin_fixture.h"
#include "tests/admin/test_set.h"
#include "tests/voucher/store_fixture.h"
#include "tests/support/painted_cells.h"
#include "common/ledger_layouts.h"
#include "common/page_setup.h"
#include "voucher/frmVoucher.h"
#include "voucher/journal/dlgFindVch.h"
#include "voucher/journal/dlgVchGoto.h"
#include "voucher/journal/dlgVchPaste.h"
#include "voucher/journal/frmJournal.h"
#include "voucher/journal/journal_commands.h"
#include "voucher/journal/journal_selection.h"
#include "voucher/store/voucher_store.h"
#include "voucher/templates/template_dialogs.h"
#include "voucher/voucher_commands.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace qb::test {
namespace {

using namespace qb::voucher;

// A set made as the program makes one (the manager database's Manager
// creates it) and opened after a real logon, so the rights are the ones a
// user really holds.
class JournalTest : public AdminFixture {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        file = createSet(QStringLiteral("journal.AIS"));
        ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
        db = db::CurrentDb();
        ASSERT_TRUE(db);
        for (const auto& [code, name] : {std::pair{"1001", "库存现金"}, std::pair{"6602", "管理费用"}})
            ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FDepartment) "
                                 "VALUES (?, ?, 1, 1, 'D', ?)",
                                 {QString::fromLatin1(code), QString::fromUtf8(name), QString::fromLatin1(code) == "6602"})
                            .ok());
        ASSERT_TRUE(db->exec("INSERT OR IGNORE INTO GLVchGroup (FGroup, FOrder) VALUES (?, 9)", {QStringLiteral("记")}).ok());
        ASSERT_TRUE(db->exec("INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName) VALUES (2, 'D01', '财务部')").ok());
        setPref("FAutoNum", false);
        setPref("FVchNeedDecimal", true);
        setPref("FCheckAcctInVoucher", false);
        VoucherToOpen = {};
        ui.clearRecords();
        fields = BuildQueryFieldList(*db);
        QueryFieldList = fields;
    }
    void TearDown() override {
        InstallJournalVoucherOpener({});
        admin::DetachAccountSet();
        AdminFixture::TearDown();
    }

    void setPref(const char* column, const Value& value) {
        ASSERT_TRUE(db->exec(QStringLiteral("UPDATE GLPref SET %1 = ?").arg(QString::fromUtf8(column)), {value}).ok());
    }
    std::int64_t count(const QString& sql) {
        auto v = db->scalar(sql);
        EXPECT_TRUE(v.ok()) << sql.toStdString();
        return v ? v->toInt() : -1;
    }
    int save(int mode, VoucherHeader& h, std::vector<VoucherEntry>& e) {
        VoucherKey key;
        key.mode = mode;
        return SaveVoucher(*db, key, h, e);
    }
    static VoucherHeader header(const QString& group, int number) {
        return VoucherStoreFixture::header(group, number);
    }
    static VoucherEntry entry(const QString& account, Money debit, Money credit) {
        return VoucherStoreFixture::entry(account, debit, credit);
    }

    // Saves voucher 记-number with the entries (debit, credit) of the texts.
    void saveVoucher(int number, const std::vector<std::pair<QString, QString>>& entries,
                     const QString& preparer = QString(), const QDate& date = QDate()) {
        auto h = header(QStringLiteral("记"), number);
        if (date.isValid())
            h.FDate = date;
        std::vector<VoucherEntry> e;
        for (size_t i = 0; i < entries.size(); ++i) {
            e.push_back(entry(i + 1 < entries.size() ? QStringLiteral("6602") : QStringLiteral("1001"),
                              i + 1 < entries.size() ? Money::units(10) : Money::units(10 * std::int64_t(i)),
                              i + 1 < entries.size() ? Money() : Money()));
            e.back().FExp = entries[i].first;
            e.back().FDeptID = entries[i].second;
        }
        // The last entry balances the others on the credit side.
        e.back().FDebit = Money();
        e.back().FCredit = Money::units(10 * std::int64_t(entries.size() - 1));
        const QString user = common::CurrentSession.userName;
        if (!preparer.isEmpty())
            common::CurrentSession.userName = preparer;
        const Value old = *db->scalar("SELECT fModifyVchNum FROM GLPref");
        setPref("fModifyVchNum", true);
        const int saved = save(VoucherMode::New, h, e);
        setPref("fModifyVchNum", old);
        common::CurrentSession.userName = user;
        ASSERT_EQ(saved, 0) << ui.prompts().join("|").toStdString();
    }

    FilterCondition row(int field, int compare, const QString& value, int joiner = 0) {
        FilterCondition c;
        c.field = field;
        c.compare = compare;
        c.value = value;
        c.joiner = joiner;
        const auto list = ComparisonsOfType(fields[size_t(field)].dataType);
        c.comparePos = int(std::find(list.begin(), list.end(), compare) - list.begin());
        return c;
    }

    std::vector<int> selectedNumbers(const JournalOptions& options) {
        auto key = ReserveJournalKey(*db, 4711);
        EXPECT_TRUE(key.ok());
        auto r = SelectJournalVouchers(*db, *key, options, fields);
        EXPECT_TRUE(r.ok()) << (r ? "" : r.error().text.toStdString());
        std::vector<int> out;
        for (const auto& v : JournalVouchers(*db, *key, SortOrder::ByGroupAndNumber))
            out.push_back(v.number);
        ReleaseJournalKey(*db, *key);
        return out;
    }

    std::vector<int> logStates(const char* id) {
        std::vector<int> out;
        auto q = db->prepare("SELECT FStatement FROM GLLog WHERE FFunctionID = ? ORDER BY FLogID");
        if (!q) return out;
        q->bind(1, QString::fromLatin1(id));
        (void)q->forEach([&] { out.push_back(int(q->getInt(0))); });
        return out;
    }

    std::vector<QueryField> fields;
    Db* db = nullptr;
    QString file;
};

TEST_F(JournalTest, SelectionKeepsWholeVouchersAndRechecksNegativeConditions) {
    saveVoucher(1, {{"办公费", ""}, {"办公费", ""}, {"付款", ""}});
    saveVoucher(2, {{"差旅费", "D01"}, {"付款", ""}});
    saveVoucher(3, {{"O'Brien 50%", ""}, {"付款", ""}});

    JournalOptions options;
    options.check = CheckFilter::All;
    // A positive condition met by two entries: one row, all three entries shown.
    options.conditions[0] = row(5, Comparison::Equal, QStringLiteral("办公费"));
    EXPECT_EQ(selectedNumbers(options), std::vector<int>{1});
    // 不等于 on 摘要 drops every voucher with an entry of that text.
    options.conditions[0] = row(5, Comparison::NotEqual, QStringLiteral("办公费"));
    EXPECT_EQ(selectedNumbers(options), (std::vector<int>{2, 3}));
    // 为空值 on the department code drops vouchers with a department on any entry.
    const int deptField = int(std::find_if(fields.begin(), fields.end(), [](const QueryField& f) {
                                  return f.classId == 2;
                              }) - fields.begin());
    ASSERT_LT(deptField, int(fields.size()));
    options.conditions[0] = row(deptField, Comparison::IsEmpty, QString());
    EXPECT_EQ(selectedNumbers(options), (std::vector<int>{1, 3}));
    // A value with a quote and LIKE characters is bound and escaped.
    options.conditions[0] = row(5, Comparison::Contains, QStringLiteral("'Brien 50%"));
    EXPECT_EQ(selectedNumbers(options), std::vector<int>{3});
    options.conditions[0] = row(5, Comparison::Contains, QStringLiteral("0%%"));
    EXPECT_TRUE(selectedNumbers(options).empty());
    // 或 inside the group.
    options.conditions[0] = row(4, Comparison::Equal, QStringLiteral("1"));
    options.conditions[1] = row(4, Comparison::Equal, QStringLiteral("3"), 1);
    EXPECT_EQ(selectedNumbers(options), (std::vector<int>{1, 3}));
    // A number field with a value that is no number contributes nothing.
    options.conditions[1] = row(4, Comparison::Greater, QStringLiteral("abc"));
    EXPECT_EQ(selectedNumbers(options), std::vector<int>{1});
    // Posted vouchers only.
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FPosted = 1 WHERE FNum = 2").ok());
    options.conditions = {};
    options.post = PostFilter::Posted;
    EXPECT_EQ(selectedNumbers(options), std::vector<int>{2});
}

// A negative condition gives the same vouchers whether they are few (each
// judged by its own entries) or many (judged in one pass over the period's
// entries): every voucher with an entry of the text is dropped, the others
// stay whole.
TEST_F(JournalTest, NegativeConditionsJudgeFewAndManyVouchersAlike) {
    JournalOptions options;
    options.check = CheckFilter::All;
    options.conditions[0] = row(5, Comparison::NotEqual, QStringLiteral("办公费"));
    std::vector<int> expected;
    int saved = 0;
    for (const int upTo : {5, 70}) {
        for (int n = saved + 1; n <= upTo; ++n) {
            if (n % 7 == 0)
                saveVoucher(n, {{"付款", ""}, {"办公费", ""}});
            else
                saveVoucher(n, {{"付款", ""}, {"差旅费", ""}});
            if (n % 7 != 0)
                expected.push_back(n);
        }
        saved = upTo;
        EXPECT_EQ(selectedNumbers(options), expected) << upTo << " vouchers";
    }
}

// A set whose periods run from the 26th shows the current period beside the
// count of a journal of posted vouchers; a set of calendar months does not.
TEST_F(JournalTest, PeriodCaptionBesideTheCountOnlyWhenPeriodsAreNotMonths) {
    saveVoucher(1, {{"办公用品", ""}, {"付现金", ""}});
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FPosted = 1").ok());
    auto caption = [](Db&) {
        frmJournal journal(*db::CurrentDb());
        journal.filterDialog().setPostOption(PostFilter::Posted);
        journal.BuildVoucherJournal();
        auto* label = journal.findChild<QLabel*>(QStringLiteral("lblDateRange"));
        EXPECT_TRUE(label);
        return label && !label->isHidden() ? label->text() : QString();
    };
    EXPECT_EQ(caption(*db), QString());
    // The wizard's road for a set whose periods begin on the 26th.
    admin::DetachAccountSet();
    const QString other = path(QStringLiteral("day26.AIS"));
    admin::NewAccountSetPlan plan = test::TestSetPlan();
    plan.beginDay = 26;
    ASSERT_TRUE(test::CreateSetAsManager(other, plan));
    ASSERT_TRUE(logOnAndOpen(other, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
    db = db::CurrentDb();
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC) VALUES "
                         "('1001', '库存现金', 1, 1, 'D'), ('6602', '管理费用', 1, 1, 'D')")
                    .ok());
    ASSERT_TRUE(db->exec("INSERT OR IGNORE INTO GLVchGroup (FGroup, FOrder) VALUES (?, 9)", {QStringLiteral("记")}).ok());
    // A date inside the first period (the save refuses a date of the year before).
    int year = 0;
    ASSERT_GT(db::PeriodsInYear(*db, year), 0);
    const QDate lastOfFirst = db::PeriodDate(*db, year, 1, 0);
    ASSERT_TRUE(lastOfFirst.isValid());
    saveVoucher(1, {{"办公用品", ""}, {"付现金", ""}}, QString(), lastOfFirst);
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FPosted = 1").ok());
    EXPECT_EQ(caption(*db), QStringLiteral("(2024年1月)"));
}

// One tool bar with the journal's sixteen tools and their tips, on a row of
// its own; the frame's filter button stays hidden (the bar has 过滤).  The
// default columns are never narrower than their headings.
TEST_F(JournalTest, TheToolBarHoldsTheJournalsToolsWithTheirTipsAndHeadingsShowWhole) {
    saveVoucher(1, {{"办公用品", "D01"}, {"付现金", ""}});
    InstallJournalVoucherOpener([](QPushButton*) {});
    frmJournal journal(*db);
    journal.BuildVoucherJournal();
    CommandBar* bar = journal.childBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->toolNames(QStringLiteral("JournalToolbar")).join(QLatin1Char(' ')),
              QStringLiteral("Print PrintPre PrintVch Cut Copy Paste New Delete Undelete Modify Check CheckAll "
                             "Find Filter Refresh Close"));
    ASSERT_TRUE(bar->toolBar(QStringLiteral("JournalToolbar")));
    EXPECT_TRUE(bar->toolBar(QStringLiteral("JournalToolbar"))->property("qbOwnRow").toBool());
    EXPECT_FALSE(journal.offersFilter());
    const struct {
        const char* band;
        const char* tool;
        const char* caption;
        const char* tip;
    } tools[] = {
        {"JournalToolbar", "PrintVch", "凭证", "打印凭证"},
        {"JournalToolbar", "New", "新增", "新增凭证"},
        {"JournalToolbar", "Delete", "删除", "删除凭证"},
        {"JournalToolbar", "CheckAll", "批审", "审核或取消审核所有凭证"},
        {"JournalToolbar", "Find", "查找", "查找凭证"},
        {"mnuEdit", "congx", "冲销(&E)", "冲销当前凭证"},
        {"mnuEdit", "BatchUnCheck", "成批销章(&U)", "成批销章已审核但未过帐的凭证"},
        {"mnuView", "FindNext", "继续查找(&N)", "查找下一个满足条件的凭证"},
        {"mnuFile", "PrintSetup", "打印设置(&R)...", "Print Setup"},
    };
    for (const auto& t : tools) {
        QAction* a = bar->tool(QLatin1String(t.band), QLatin1String(t.tool));
        ASSERT_TRUE(a) << t.band << " " << t.tool;
        EXPECT_EQ(a->text(), QString::fromUtf8(t.caption)) << t.tool;
        EXPECT_EQ(a->toolTip(), QString::fromUtf8(t.tip)) << t.tool;
    }
    EXPECT_TRUE(journal.childCommandEnabled(QLatin1String(common::ChildCommand::Add)));

    journal.resetColumnWidths();
    LedgerGrid& g = journal.grid();
    QFont bold = g.bodyFont();
    bold.setBold(true);
    const QFontMetricsF metrics(bold, &g);
    const QStringList headings = QString::fromUtf8(kJournalHeading).split(QLatin1Char('|'));
    for (int c = 1; c <= 31; ++c) {
        if (g.colHidden(c) || headings[c - 1].isEmpty())
            continue;
        const double px = double(g.colWidth(c)) * g.logicalDpiX() / 1440.0;
        EXPECT_GE(px, metrics.horizontalAdvance(headings[c - 1])) << headings[c - 1].toStdString();
    }
}

// The File menu ends with 退出 after a separator, below the journal's own
// items, as a book window's does (the frame hides its own 退出 while the
// journal is active); it leaves through the frame's command.
TEST_F(JournalTest, TheFileMenuEndsWithExitWhichLeavesThroughTheFrame) {
    frmJournal journal(*db);
    CommandBar* bar = journal.childBar();
    QMenu* file = bar->menu(QStringLiteral("mnuFile"));
    ASSERT_TRUE(file);
    const QList<QAction*> actions = file->actions();
    QAction* exit = bar->tool(QStringLiteral("mnuFile"), QStringLiteral("ExitSystem"));
    ASSERT_TRUE(exit);
    ASSERT_GE(actions.size(), 3);
    EXPECT_EQ(actions.last(), exit);
    EXPECT_TRUE(actions.at(actions.size() - 2)->isSeparator());
    EXPECT_EQ(exit->text(), QStringLiteral("退出(&X)"));
    for (const char* own : {"ImportVch", "Print", "PrintVch", "ExportJnl", "Close"})
        EXPECT_LT(actions.indexOf(bar->tool(QStringLiteral("mnuFile"), QLatin1String(own))), actions.indexOf(exit))
            << own;

    struct FrameStandIn : common::ToolbarHost {
        CommandBar frameBar_;
        CommandBar* frameBar() override { return &frameBar_; }
        void setToolBar(CommandBar*) override {}
        QList<CommandBar*> activeDocumentBars() override { return {}; }
        bool navigatorActive() override { return false; }
        int loadedFormCount() override { return 1; }
        bool toolAreaVisible() override { return true; }
        bool statusBarVisible() override { return true; }
    } frame;
    common::ToolbarHost* previous = common::InstallToolbarHost(&frame);
    QStringList clicked;
    QObject::connect(&frame.frameBar_, &CommandBar::toolClicked,
                     [&](const QString& band, const QString& tool) { clicked << band + QLatin1Char('/') + tool; });
    exit->trigger();
    common::InstallToolbarHost(previous);
    EXPECT_EQ(clicked, QStringList{QStringLiteral("mnuFile/ExitSystem")});
}

// The module submenus of 查看(&V) run the navigator's commands and list only
// those the program offers.
TEST_F(JournalTest, TheViewMenusModuleItemsRunTheNavigatorsCommands) {
    const QString name = QStringLiteral("mnuWVchSum"), absent = QStringLiteral("mnuWFADepr");
    // The registrations this test changes come back as they were.
    std::vector<common::NavigatorCommand> kept;
    for (const QString& n : {name, absent})
        if (const common::NavigatorCommand* c = common::FindNavigatorCommand(n))
            kept.push_back(*c);
    int runs = 0;
    ASSERT_TRUE(common::RegisterNavigatorCommand(
        {QStringLiteral("Account"), name, QStringLiteral("凭证汇总(&S)"), [&] { ++runs; }}));
    common::UnregisterNavigatorCommand(absent);
    {
        frmJournal journal(*db);
        CommandBar* bar = journal.childBar();
        QAction* item = bar->tool(QStringLiteral("mnuViewVch"), name);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->text(), QStringLiteral("凭证汇总(&S)"));
        EXPECT_TRUE(bar->isVisible(QStringLiteral("mnuViewVch"), name));
        item->trigger();
        EXPECT_EQ(runs, 1);
        // A command the program does not have is neither shown nor run.
        EXPECT_FALSE(bar->isVisible(QStringLiteral("mnuViewFA"), absent));
        EXPECT_FALSE(journal.runModuleCommand(absent));
    }
    common::UnregisterNavigatorCommand(name);
    for (const common::NavigatorCommand& c : kept)
        common::RegisterNavigatorCommand(c);
}

// The printed journal names the company on its third text line; with
// GL_MasOverLongNumInLdg on, the four amount columns mask numbers too long
// for their cells (from the first body row on), and without it they do not.
TEST_F(JournalTest, ThePrintNamesTheCompanyAndTheOptionMasksLongAmounts) {
    saveVoucher(1, {{"办公用品", "D01"}, {"付现金", ""}});
    const QString company = db->scalar("SELECT FCompany FROM GLPref")->toText();
    for (const int option : {0, 1}) {
        ASSERT_TRUE(db::SetOption(QStringLiteral("GL_MasOverLongNumInLdg"), Value(option)));
        frmJournal journal(*db);
        journal.BuildVoucherJournal();
        EXPECT_EQ(journal.grid().textLineText(3), QStringLiteral("单位名称：") + company + QLatin1Char('|'));
        ASSERT_FALSE(journal.rowText(2).isEmpty());
        for (int c = 19; c <= 22; ++c)
            EXPECT_EQ(journal.grid().colMaskOverflow(c), option == 1) << "column " << c << " option " << option;
    }
}

// Page setup and the two fonts are logged: page setup as run whatever the
// dialog answers, a font as chosen or cancelled.
TEST_F(JournalTest, PageSetupAndFontsAreLogged) {
    frmJournal journal(*db);
    journal.BuildVoucherJournal();
    auto previousPage = common::InstallPageSetupAnswer([](common::dlgPageSetup& d) { d.btnCancel->click(); });
    bool choose = true;
    auto previousFont = common::InstallFontChooser([&choose](QFont& font) {
        font.setPointSize(12);
        return choose;
    });
    EXPECT_TRUE(journal.runCommand(QStringLiteral("PageSetup")));
    EXPECT_TRUE(journal.runCommand(QStringLiteral("TitleFont")));
    choose = false;
    EXPECT_TRUE(journal.runCommand(QStringLiteral("Font")));
    common::InstallPageSetupAnswer(previousPage);
    common::InstallFontChooser(previousFont);
    EXPECT_EQ(logStates("F001002"), (std::vector<int>{1, 3}));
    EXPECT_EQ(logStates("F001003"), (std::vector<int>{1, 3}));
    EXPECT_EQ(logStates("F001004"), (std::vector<int>{1, 2}));
}

// The journal's dates, numbers and amounts show whole on screen at the
// default font and after the user chose a larger one.
TEST_F(JournalTest, DatesAndAmountsShowWholeAtEveryFontSize) {
    for (int n = 1; n <= 6; ++n)
        saveVoucher(n, {{"办公用品", ""}, {"付现金", ""}});
    frmJournal journal(*db);
    journal.BuildVoucherJournal();
    journal.resize(1200, 500);
    journal.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&journal));
    LedgerGrid& g = journal.grid();
    g.setCurrentRow(g.rows());
    test::ExpectWholeNumbersAtSmallAndLargeFonts(g, 6);  // dates, voucher amounts at least
}

// 科目名称 shows a long name path whole: the column is widened, never
// narrowed, to the longest name the list shows.
TEST_F(JournalTest, AccountNamesShowWhole) {
    // A three-level account; the account editor would ask for each level in
    // turn, its rows are the same.
    for (const auto& [code, name, level, detail] :
         {std::tuple{"2221", "应交税费", 1, false}, std::tuple{"222101", "应交增值税", 2, false},
          std::tuple{"22210102", "销项税额", 3, true}})
        ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC) VALUES (?, ?, ?, ?, 'C')",
                             {QString::fromLatin1(code), QString::fromUtf8(name), level, detail})
                        .ok());
    auto h = header(QStringLiteral("记"), 1);
    std::vector<VoucherEntry> e{entry("1001", Money::units(113), Money()), entry("22210102", Money(), Money::units(113))};
    ASSERT_EQ(save(VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
    frmJournal journal(*db);
    journal.BuildVoucherJournal();
    LedgerGrid& g = journal.grid();
    const QString longest = QStringLiteral("应交税费 - 应交增值税 - 销项税额");
    ASSERT_EQ(SplitRowText(journal.rowText(3)).value(11), longest);
    const double px = double(g.colWidth(12)) * g.logicalDpiX() / 1440.0;
    EXPECT_GE(px, QFontMetricsF(g.bodyFont(), &g).horizontalAdvance(longest) + 6);
    // A short name keeps the default width.
    journal.resetColumnWidths();
    const int reset = g.colWidth(12);
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FAcctName = ? WHERE FAcctID IN ('2221', '222101')", {QStringLiteral("税")}).ok());
    journal.BuildVoucherJournal();
    EXPECT_EQ(g.colWidth(12), reset);
}

TEST_F(JournalTest, TwoJournalsDrawingTheSameStartGetDifferentKeys) {
    auto a = ReserveJournalKey(*db, 500);
    auto b = ReserveJournalKey(*db, 500);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_NE(*a, *b);
    ReleaseJournalKey(*db, *a);
    auto c = ReserveJournalKey(*db, 500);
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(*c, *a);
}

TEST_F(JournalTest, GridShowsVouchersAsBlocksAndAnswersNavigation) {
    saveVoucher(1, {{"a", ""}, {"b", ""}, {"c", ""}});
    saveVoucher(2, {{"d", ""}, {"e", ""}});
    frmJournal journal(*db);
    journal.BuildVoucherJournal();
    EXPECT_EQ(journal.tag(), QStringLiteral("VchEntry"));
    EXPECT_EQ(journal.voucherCount(), 2);
    EXPECT_EQ(journal.voucherCountLabel()->text(), QStringLiteral("凭证张数：2"));
    ASSERT_EQ(journal.grid().rows(), 6);
    QColor back;
    const QStringList first = SplitRowText(journal.rowText(2, &back));
    EXPECT_EQ(back, QColor(0xF1, 0xF2, 0xFD));  // &HFDF2F1
    journal.rowText(3, &back);
    EXPECT_EQ(back, QColor(Qt::white));
    ASSERT_EQ(first.size(), 31);
    EXPECT_EQ(first[7], QStringLiteral("2024/01/15"));
    EXPECT_EQ(first[8], QStringLiteral("记-1"));
    EXPECT_EQ(journal.grid().displayText(2, 21), QStringLiteral("10.00"));
    const QStringList second = SplitRowText(journal.rowText(3));
    EXPECT_TRUE(second[7].isEmpty());
    EXPECT_TRUE(second[8].isEmpty());
    EXPECT_EQ(SplitRowText(journal.rowText(5))[8], QStringLiteral("记-2"));

    journal.grid().setCurrentRow(3);
    EXPECT_EQ(journal.navigate(QStringLiteral("Prev")), QStringLiteral("BOF"));
    EXPECT_EQ(journal.navigate(QStringLiteral("Next")), QStringLiteral("OK"));
    EXPECT_EQ(VoucherToOpen.FNum, 2);
    EXPECT_EQ(journal.navigate(QStringLiteral("Next")), QStringLiteral("EOF"));
    EXPECT_EQ(journal.navigate(QStringLiteral("Prev")), QStringLiteral("OK"));
    EXPECT_EQ(VoucherToOpen.FNum, 1);
    EXPECT_EQ(journal.navigate(QStringLiteral("Last")), QStringLiteral("OK"));
    EXPECT_EQ(journal.grid().currentRow(), 5);
}

// A failure of the database while the list is selected is told in the
// words of its kind, never as the statement: a duplicate key as the network
// conflict, a lock is waited out, anything else as an unknown error; the
// list then shows what the journal's key still holds.  Only a statement the
// engine refuses is the conditions' fault, and leaves the old list.
TEST_F(JournalTest, DatabaseFailuresWhileSelectingAreToldByTheirKind) {
    common::SetDbConflictRetryTiming(std::chrono::milliseconds(2000), std::chrono::milliseconds(0));
    struct Case {
        const char* name;
        int failure;         // SQLite code of the selection's first step
        const char* prompt;  // nullptr: none
        bool newOneListed;   // the voucher saved since the last build
    };
    const Case cases[] = {
        {"duplicate key", SQLITE_CONSTRAINT_PRIMARYKEY, common::kNetworkConflictText, false},
        {"damaged file", SQLITE_CORRUPT, kJournalUnknownErrorText, false},
        {"lock", SQLITE_BUSY, nullptr, true},
        {"refused", SQLITE_ERROR, kBadQueryText, false},
    };
    int number = 0;
    saveVoucher(++number, {{"a", ""}, {"b", ""}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmJournal journal(*db);
        journal.BuildVoucherJournal();
        const int before = journal.voucherCount();
        ASSERT_EQ(before, number);
        saveVoucher(++number, {{"c", ""}, {"d", ""}});
        ui.clearRecords();
        // The selection's first step comes after the reads of the
        // preparer limit.
        const std::uint64_t stepsBefore = Db::successfulSteps();
        (void)admin::PreparerFilterClause(QStringLiteral("GLVch"));
        db->injectFailure(c.failure, int(Db::successfulSteps() - stepsBefore) + 1);
        journal.BuildVoucherJournal();
        EXPECT_EQ(ui.prompts(), c.prompt ? QStringList{QString::fromUtf8(c.prompt)} : QStringList());
        EXPECT_EQ(ui.beeps(), 1);  // the message's, or the lock's
        const int listed = before + (c.newOneListed ? 1 : 0);
        EXPECT_EQ(journal.voucherCount(), listed);
        EXPECT_EQ(journal.grid().rows(), 1 + 2 * listed);
        for (const QString& p : ui.prompts())
            EXPECT_FALSE(p.contains(QLatin1String("SELECT"), Qt::CaseInsensitive)) << p.toStdString();
    }
    common::SetDbConflictRetryTiming(std::chrono::milliseconds(10000), std::chrono::milliseconds(100));
}

TEST_F(JournalTest, BatchCheckReportsEachVoucherAndWritesEveryEntry) {
    common::CurrentSession.userName = QStringLiteral("Manager");
    saveVoucher(7, {{"x", ""}, {"y", ""}});
    std::vector<std::pair<QString, QString>> ten(10, {QStringLiteral("z"), QString()});
    saveVoucher(8, ten, QStringLiteral("张三"));
    auto key = ReserveJournalKey(*db, 1);
    ASSERT_TRUE(key.ok());
    ASSERT_TRUE(SelectJournalVouchers(*db, *key, JournalOptions{}, fields).ok());
    auto report = BatchCheckVouchers(*db, *key, SortOrder::ByGroupAndNumber, true, QStringLiteral("Manager"), false);
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(report->successes, 1);
    EXPECT_EQ(report->failures, 1);
    EXPECT_TRUE(report->lines.contains(QStringLiteral("凭证:1期记7号  失败(制单与审核为同一人)!")))
        << report->lines.toStdString();
    EXPECT_TRUE(report->text(true).startsWith(QStringLiteral("批量审核完成:\n凭证张数:2  已有审核凭证:0\n成功:1 失败:1\n")));
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FNum = 8 AND FChecker = 'Manager'"), 10);
    // Uncheck; a voided voucher is skipped.
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FDeleted = 1 WHERE FNum = 7").ok());
    report = BatchCheckVouchers(*db, *key, SortOrder::ByGroupAndNumber, false, QStringLiteral("Manager"), true);
    ASSERT_TRUE(report.ok());
    EXPECT_TRUE(report->lines.contains(QStringLiteral("记7号  失败(已作废)!")));
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FNum = 8 AND FChecker = ''"), 10);
}

TEST_F(JournalTest, BatchCheckOfOwnVoucherThroughTheWindowLogsFailure) {
    saveVoucher(7, {{"x", ""}, {"y", ""}});
    frmJournal journal(*db);
    journal.BuildVoucherJournal();
    ui.clearRecords();
    ui.answer(common::MsgResult::Yes);
    ASSERT_TRUE(journal.runCommand(QStringLiteral("CheckAll")));
    auto* report = journal.findChild<common::dlgNoteEdit*>();
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->reportText().contains(QStringLiteral("成功:0 失败:1")));
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("批量审核完成! 请查看批量审核报告!"));
    EXPECT_EQ(ui.lastBox().style, common::MsgStyle::Information);
    EXPECT_EQ(logStates("F001024"), (std::vector<int>{1, 4}));
}

// After the closing notice the report is the active window: Enter closes it
// and never opens the voucher under the journal's current row.
TEST_F(JournalTest, AfterABatchCheckTheReportIsActiveAndEnterClosesIt) {
    saveVoucher(7, {{"x", ""}, {"y", ""}});
    frmJournal journal(*db);
    journal.show();
    journal.BuildVoucherJournal();
    journal.activateWindow();
    QApplication::processEvents();
    ui.answer(common::MsgResult::Yes);
    // A real box hands the activation back to the window under it, the
    // journal, when it closes.
    ui.whileBoxOpen([&](const QString& prompt) {
        if (prompt.contains(QStringLiteral("报告"))) {
            journal.activateWindow();
            QApplication::processEvents();
        }
    });
    ASSERT_TRUE(journal.runCommand(QStringLiteral("CheckAll")));
    auto* report = journal.findChild<common::dlgNoteEdit*>();
    ASSERT_TRUE(report);
    // The activation is queued: wait for it (on a loaded machine one pass
    // of the event loop may not reach it).
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == report; }, 5000));
    ASSERT_TRUE(QApplication::focusWidget());
    ASSERT_EQ(QApplication::focusWidget()->window(), report);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(report->isVisible());
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && qobject_cast<frmVoucher*>(w)) << "an entry window opened";
}

TEST_F(JournalTest, DeleteOfPostedVoucherOnlyShowsTheRefusal) {
    saveVoucher(1, {{"x", ""}, {"y", ""}});
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FPosted = 1").ok());
    frmJournal journal(*db);
    journal.filterDialog().setPostOption(PostFilter::All);
    journal.BuildVoucherJournal();
    journal.grid().setCurrentRow(2);
    // A posted current row switches to VchView: Delete is off there, so the
    // command is driven as the store sees it.
    EXPECT_EQ(journal.tag(), QStringLiteral("VchView"));
    EXPECT_FALSE(journal.childCommandEnabled(QStringLiteral("Delete")));
}

TEST_F(JournalTest, DeletingADepreciationVoucherResetsTheAssetBalances) {
    saveVoucher(1, {{"x", ""}, {"y", ""}});
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FModule = 'FD'").ok());
    ASSERT_TRUE(db->exec("INSERT INTO FABal (FPeriod, FAssetID, FDepr) VALUES (0, 'A1', 5), (1, 'A1', 5), (2, 'A1', 5)").ok());
    ASSERT_TRUE(db->exec("INSERT INTO FABalDept (FPeriod, FAssetID, FDeptID, FDepr) "
                         "VALUES (1, 'A1', 'D1', 5), (2, 'A1', 'D1', 5)").ok());
    ASSERT_TRUE(db->exec("INSERT INTO FABalExpense (FPeriod, FAssetID, FExpenseAcctID, FExpenseObjID, FDepr) "
                         "VALUES (1, 'A1', '5501', '*', 5), (2, 'A1', '5501', '*', 5)").ok());
    ui.answer({common::MsgResult::Yes, common::MsgResult::Yes});
    ASSERT_TRUE(DeleteVoucher(*db, 1, QStringLiteral("记"), 1, true, true, true, true,
                              [](Db& d) { return ResetAssetBalancesAfterDeletion(d, QStringLiteral("FD")); }))
        << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FABal WHERE FDepr = 0"), 2);
    // The department and expense shares of the current period are reset too.
    EXPECT_EQ(count("SELECT COUNT(*) FROM FABalDept WHERE FDepr = 0"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FABalExpense WHERE FDepr = 0"), 1);
    EXPECT_EQ(count("SELECT FDeprMade FROM GLPref"), 0);
}

TEST_F(JournalTest, RestoreRefusesNonDetailAccountsAndNonAdministrators) {
    saveVoucher(1, {{"x", ""}, {"y", ""}});
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FDeleted = 1").ok());
    common::CurrentSession.FRole = 1;
    ASSERT_TRUE(db->exec("INSERT INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC) VALUES ('100101', '库存现金明细', 2, 1, 'D')").ok());
    EXPECT_EQ(RestoreVoidedVoucher(*db, 1, QStringLiteral("记"), 1),
              QStringLiteral("该凭证中的科目代码：1001不是最明细科目，该凭证无法恢复！"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FDeleted = 1"), 2);
    ASSERT_TRUE(db->exec("DELETE FROM GLAcct WHERE FAcctID = '100101'").ok());
    EXPECT_TRUE(RestoreVoidedVoucher(*db, 1, QStringLiteral("记"), 1).isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FDeleted = 1"), 0);
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FDeleted = 1").ok());
    common::CurrentSession.FRole = 0;
    EXPECT_EQ(RestoreVoidedVoucher(*db, 1, QStringLiteral("记"), 1), QString::fromUtf8(kRestoreNotAllowedText));
}

TEST_F(JournalTest, SaveAsTemplateStoresTheCurrentVoucher) {
    saveVoucher(7, {{QStringLiteral("房租"), ""}, {"y", ""}});
    frmJournal journal(*db);
    journal.BuildVoucherJournal();
    journal.grid().setCurrentRow(2);
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<voucher::dlgVchTempSave*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->txtName->text(), QStringLiteral("房租"));
        d->lstType->setCurrentIndex(0);  // "（无）"
        d->btnOK->click();
    });
    ASSERT_TRUE(journal.runCommand(QStringLiteral("SaveVchTemp")));
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM GLVchTemplate WHERE FName = ?", {QStringLiteral("房租")})->toInt(), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVchTemplate1 WHERE FAcctID IN ('6602', '1001')"), 2);
    EXPECT_EQ(logStates("F001026"), (std::vector<int>{1, 3}));
}

TEST_F(JournalTest, ModifyOfCheckedVoucherAnsweredNoOpensNothing) {
    saveVoucher(1, {{"x", ""}, {"y", ""}});
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FChecker = 'someone'").ok());
    int opened = 0;
    InstallJournalVoucherOpener([&](QPushButton*) { ++opened; });
    frmJournal journal(*db);
    journal.BuildVoucherJournal();
    ui.answer(common::MsgResult::No);
    ASSERT_TRUE(journal.runCommand(QStringLiteral("Modify")));
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(logStates("F001010"), (std::vector<int>{1, 2}));
}

TEST_F(JournalTest, DoubleClickOpensAnUnpostedVoucherForEditingAndKeepsVoucherToOpen) {
    saveVoucher(3, {{"x", ""}, {"y", ""}});
    VoucherKey seen;
    InstallJournalVoucherOpener([&](QPushButton* nav) {
        seen = VoucherToOpen;
        EXPECT_EQ(nav->objectName(), QStringLiteral("btnNav"));
    });
    VoucherToOpen = VoucherKey{VoucherMode::View, 9, QStringLiteral("x"), 99};
    frmJournal journal(*db);
    journal.BuildVoucherJournal();
    ASSERT_TRUE(journal.runCommand(QStringLiteral("DoubleClick")));
    EXPECT_EQ(seen.mode, VoucherMode::Edit);
    EXPECT_EQ(seen.FNum, 3);
    EXPECT_EQ(VoucherToOpen.FNum, 99);

    // Enter on the row opens it once, as a double click does.
    int opened = 0;
    InstallJournalVoucherOpener([&](QPushButton*) { ++opened; });
    auto* grid = journal.findChild<LedgerGrid*>(QStringLiteral("ldg"));
    ASSERT_TRUE(grid);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(grid, &enter);
    EXPECT_EQ(opened, 1);
}

TEST_F(JournalTest, FilterDialogSchemesAndRowChecks) {
    dlgFindVch dialog(*db);
    dialog.framePost->show();
    dialog.frameCheck->show();
    // First activation: the default scheme of a user without schemes.
    QTimer::singleShot(0, &dialog, [&] { dialog.btnCancel->click(); });
    EXPECT_FALSE(dialog.run());
    EXPECT_EQ(dialog.comboScheme->currentText(), QString::fromUtf8(db::kDefaultQuerySchemeName));
    EXPECT_TRUE(dialog.optUnPosted->isChecked());
    EXPECT_TRUE(dialog.optCAll->isChecked());

    // "大于" on 凭证号 with "abc" keeps the dialog.
    dialog.lstField[0]->setCurrentIndex(4);
    EXPECT_TRUE(dialog.lstField[1]->isEnabled());
    EXPECT_EQ(dialog.lstMore[1]->currentText(), QStringLiteral("且"));
    dialog.lstCompare[0]->setCurrentIndex(2);
    dialog.txtValue[0]->setText(QStringLiteral("abc"));
    QTimer::singleShot(0, &dialog, [&] {
        dialog.btnOK->click();
        dialog.btnCancel->click();
    });
    EXPECT_FALSE(dialog.run());
    EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8(kNumberRequiredText));

    // "(无)" in row 1 of three used rows moves row 2 up.
    dialog.txtValue[0]->setText(QStringLiteral("5"));
    dialog.lstField[1]->setCurrentIndex(5);
    dialog.txtValue[1]->setText(QStringLiteral("one"));
    dialog.lstField[2]->setCurrentIndex(12);
    dialog.lstMore[2]->setCurrentIndex(1);
    dialog.txtValue[2]->setText(QStringLiteral("two"));
    dialog.lstField[1]->setCurrentIndex(0);
    EXPECT_EQ(dialog.lstField[1]->currentIndex(), 12);
    EXPECT_EQ(dialog.txtValue[1]->text(), QStringLiteral("two"));
    EXPECT_EQ(dialog.lstMore[1]->currentIndex(), 1);
    EXPECT_EQ(dialog.lstField[2]->currentIndex(), 0);

    // A scheme named with a quote saves and applies.
    const auto rows = dialog.conditions();
    db::QuerySchemeStore store(*db, QString::fromUtf8(db::kVoucherQuerySchemeType), common::CurrentSession.userNumber);
    ASSERT_TRUE(store.save(QStringLiteral("方案'1"), dialog.currentScheme()));
    dialog.clearAll();
    EXPECT_EQ(dialog.lstField[0]->currentIndex(), 0);
    ASSERT_TRUE(dialog.applyScheme(QStringLiteral("方案'1")));
    EXPECT_EQ(dialog.lstField[0]->currentIndex(), 4);
    EXPECT_EQ(dialog.txtValue[0]->text(), QStringLiteral("5"));
    EXPECT_EQ(dialog.lstField[1]->currentIndex(), 12);
    EXPECT_EQ(dialog.conditions()[1].value, rows[1].value);
}

// 另存为 that cannot write keeps the schemes as they were, says so with the
// error icon and shows the scheme of before again.
TEST_F(JournalTest, AFailedSchemeSaveIsAnErrorAndKeepsTheSchemeShown) {
    dlgFindVch dialog(*db);
    QTimer::singleShot(0, &dialog, [&] { dialog.btnCancel->click(); });
    EXPECT_FALSE(dialog.run());
    const QString shown = dialog.comboScheme->currentText();
    ASSERT_EQ(shown, QString::fromUtf8(db::kDefaultQuerySchemeName));
    ui.clearRecords();
    db->injectFailure(SQLITE_FULL, 2);  // BEGIN, then the delete fails
    QTimer::singleShot(0, &dialog, [] {
        auto* ask = qobject_cast<common::dlgSaveQueryScheme*>(QApplication::activeModalWidget());
        ASSERT_TRUE(ask);
        ask->txtName()->setText(QStringLiteral("月末"));
        ask->btnOK()->click();
    });
    dialog.saveSchemeAs();
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("方案保存失败"));
    EXPECT_EQ(ui.lastBox().title, QStringLiteral("信息提示"));
    EXPECT_EQ(ui.lastBox().style & 0x70, common::MsgStyle::Critical);
    EXPECT_EQ(dialog.comboScheme->currentText(), shown);
    EXPECT_EQ(dialog.comboScheme->findText(QStringLiteral("月末")), -1);
}

TEST_F(JournalTest, NavigatorCommandOpensTheFilterAndACancelIsLogged) {
    RegisterVoucherCommands();
    saveVoucher(1, {{"x", ""}, {"y", ""}});
    // Without the frame the launcher is a small stand-in of the shell's.
    common::WindowLauncher previous = common::InstallWindowLauncher([](const common::LaunchPlan& plan) {
        db::WriteLog(db::CurrentDb(), plan.functionId, 1);
        QWidget* w = plan.create();
        if (!plan.filter(w)) {
            delete w;
            db::WriteLog(db::CurrentDb(), plan.functionId, 2);
            return common::LaunchOutcome::Cancelled;
        }
        db::WriteLog(db::CurrentDb(), plan.functionId, 3);
        delete w;
        return common::LaunchOutcome::Opened;
    });
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<dlgFindVch*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("凭证过滤"));
        EXPECT_TRUE(d->optUnChecked->isChecked());
        d->btnCancel->click();
    });
    EXPECT_TRUE(common::RunGroupCommand(QStringLiteral("Account"), QStringLiteral("mnuWVchAuditing")));
    EXPECT_EQ(logStates("F001001"), (std::vector<int>{1, 2}));
    common::InstallWindowLauncher(previous);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVchFilter"), 0);
}

TEST_F(JournalTest, GotoFindsTheVoucherOfAnyGroupAndAsksForAMissingOne) {
    saveVoucher(4, {{"x", ""}, {"y", ""}});
    dlgVchGoto go(*db);
    go.cmbPeriod->setEditText(QStringLiteral("1"));
    go.cmbVchGroup->setEditText(QString());
    go.txtVchNum->setText(QStringLiteral("4"));
    go.onOk();
    EXPECT_EQ(go.tag(), QStringLiteral("OK"));
    EXPECT_EQ(go.cmbVchGroup->currentText(), QStringLiteral("记"));

    dlgVchGoto missing(*db);
    missing.cmbPeriod->setEditText(QStringLiteral("1"));
    missing.txtVchNum->setText(QStringLiteral("99"));
    ui.answer(common::MsgResult::No);
    missing.onOk();
    EXPECT_TRUE(missing.tag().isEmpty());
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("未找到符合条件的凭证,是否新增凭证 ?"));
    EXPECT_EQ(ui.lastBox().title, QStringLiteral("凭证跳转"));
}

TEST_F(JournalTest, PasteRefusesADateOfAClosedPeriod) {
    ASSERT_TRUE(db->exec("UPDATE GLPref SET FCurrPeriod = 2").ok());
    dlgVchPaste paste(*db);
    paste.txtDate->setText(QStringLiteral("2024-01-20"));
    paste.onOk();
    EXPECT_TRUE(paste.tag().isEmpty());
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("2024年1月已结账，不能再输入记账凭证。"));
    paste.txtDate->setText(QStringLiteral("2024-02-03"));
    paste.onOk();
    EXPECT_EQ(paste.tag(), QStringLiteral("OK"));
    EXPECT_EQ(paste.date(), QDate(2024, 2, 3));
}

TEST_F(JournalTest, WithAccountRightsAVoucherNeedsTheRightOnEveryEntryToBeListedOrReached) {
    saveVoucher(1, {{"x", ""}, {"y", ""}});
    const bool old = admin::AcctRightsOn;
    admin::AcctRightsOn = true;
    const bool byIdentity = db->columnExists("GLAcctRight", "FBinUser");
    const auto grant = [&](const char* account, bool right) {
        ASSERT_TRUE((byIdentity
                         ? db->exec("INSERT OR REPLACE INTO GLAcctRight (FID, FBinUser, FAcctID, FRight) VALUES (?, ?, ?, ?)",
                                    {common::CurrentSession.userNumber, common::CurrentSession.FbinPID,
                                     QString::fromLatin1(account), right})
                         : db->exec("INSERT OR REPLACE INTO GLAcctRight (FID, FAcctID, FRight) VALUES (?, ?, ?)",
                                    {common::CurrentSession.userNumber, QString::fromLatin1(account), right}))
                        .ok());
    };
    grant("6602", true);
    grant("1001", true);
    EXPECT_EQ(selectedNumbers(JournalOptions{}), std::vector<int>{1});
    grant("1001", false);
    EXPECT_TRUE(selectedNumbers(JournalOptions{}).empty());
    // The entry window's go-to refuses what the journal hides: the user
    // stays in the dialog with the ledgers' refusal.
    dlgVchGoto go(*db);
    go.cmbPeriod->setEditText(QStringLiteral("1"));
    go.cmbVchGroup->setEditText(QString());
    go.txtVchNum->setText(QStringLiteral("1"));
    go.onOk();
    EXPECT_TRUE(go.tag().isEmpty());
    EXPECT_EQ(ui.prompts().last(), QStringLiteral("在第1期 记字第1号凭证中有您无权使用的科目。"));
    grant("1001", true);
    go.onOk();
    EXPECT_EQ(go.tag(), QStringLiteral("OK"));
    admin::AcctRightsOn = old;
}

}  // namespace
}  // namespace qb::test
