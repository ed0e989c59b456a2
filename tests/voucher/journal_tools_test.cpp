// The journal's tools on a set made by CreateAccountSet and opened after a
// real logon: the voucher check report, the voucher summary (rule and
// window), whole vouchers on the clipboard (encoding, strict decoding, the
// paste with its checks), find with its left-to-right conditions, the
// journal's export and the voucher print fonts.

#include "admin/account_set.h"
#include "admin/rights.h"
#include "common/app_session.h"
#include "common/commands/command_table.h"
#include "common/commands/launch_plan.h"
#include "common/export/export_protocol.h"
#include "common/ledger_layouts.h"
#include "common/messages.h"
#include "db/current_db.h"
#include "db/ini_settings.h"
#include "db/oplog.h"
#include "db/scratch_db.h"
#include "platform/command_bar/command_bar.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/text/gbk_text.h"
#include "tests/voucher/store_fixture.h"
#include "voucher/journal/dlgFindVch.h"
#include "voucher/journal/dlgVchPaste.h"
#include "voucher/journal/dlgVchSum.h"
#include "voucher/journal/frmJournal.h"
#include "voucher/journal/frmVchSum.h"
#include "voucher/journal/dlgVchcheckFilter.h"
#include "voucher/journal/frmVchcheck.h"
#include "voucher/print/note_setup.h"
#include "tests/voucher/recording_print_host.h"
#include "common/note_print_setup.h"
#include "voucher/journal/journal_find.h"
#include "voucher/journal/journal_tools.h"
#include "voucher/journal/voucher_check.h"
#include "voucher/journal/voucher_clipboard.h"
#include "voucher/journal/voucher_summary.h"
#include "voucher/store/voucher_store.h"
#include "voucher/voucher_commands.h"
#include "voucher/voucher_groups.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace qb::test {
namespace {

using namespace qb::voucher;

// Runs the tools against a real account set in a temporary directory. The fixture reduces the
// chart to two plain accounts and opens a scratch database, where the summary keeps its result
// rows. The tests store small balanced vouchers, bend the tables with direct SQL where a state
// could not come from a normal save, run a tool, and compare its texts, the message boxes recorded
// by ui, and the states written to GLLog.
class JournalToolsTest : public VoucherStoreFixture {
protected:
    // The order matters: the base opens the set and logs on, then accounts and preferences are
    // written to that set, and the records are cleared last.
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        // An ASSERT in the base SetUp leaves just that function, so its failure has to be asked
        // for here before db is used.
        if (HasFatalFailure())
            return;
        // Two detail accounts of the first level: nothing may sit below them.
        ASSERT_TRUE(db->exec("DELETE FROM GLAcct WHERE FAcctID LIKE '1001_%' OR FAcctID LIKE '5501_%'").ok());
        // In the pattern above the underscore stands for one character, so 100101 is deleted while
        // 1001 itself does not match. The names given here are the ones the summary tests expect
        // back.
        addAccount("1001", QStringLiteral("库存现金"));
        addAccount("5501", QStringLiteral("管理费用"));
        // Fixed starting values, so that a test depends on a preference just where it sets one
        // itself, as the paste test does with FGroupVch.
        setPref("fCheckVch", false);
        setPref("FCheckAcctInPosting", false);
        setPref("FGroupVch", true);
        // The directory has to exist before the scratch database can be created in it.
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("scratch"))));
        ASSERT_TRUE(db::OpenScratchDatabase(path(QStringLiteral("scratch"))).ok());
        // Prompts recorded during logon and preparation go, because some tests expect no prompt or
        // count them from the first.
        ui.clearRecords();
    }
    // The scratch database is closed before the base takes down the account set, the reverse of
    // the order in SetUp.
    void TearDown() override {
        db::CloseScratchDatabase();
        VoucherStoreFixture::TearDown();
    }

    // Stores 记 vouchers with the numbers: 5501 debit 10, 1001 credit 10.
    void store(std::initializer_list<int> numbers, const QString& group = QStringLiteral("记")) {
        // The numbers are typed by the caller, gaps included, so typed numbers are allowed while
        // the vouchers are saved and forbidden again afterwards.
        setPref("fModifyVchNum", true);
        for (int n : numbers) {
            auto h = header(group, n);
            // Two rows per voucher: FEntryID 0 is the debit and 1 the credit. N vouchers therefore
            // give 2N rows in GLVch and N times 10 on either side, which the totals and row counts
            // in the tests rely on.
            std::vector<VoucherEntry> e = {entry("5501", Money::units(10), {}), entry("1001", {}, Money::units(10))};
            ASSERT_EQ(save(VoucherMode::New, h, e), 0) << n << ui.prompts().join("|").toStdString();
        }
        setPref("fModifyVchNum", false);
    }
    // Returns the states logged for one function in the order they were written. A run that goes
    // through leaves 1 then 3, a cancelled or fruitless one 1 then 2, a failed one 1 then 4; two
    // runs follow each other in the same list.
    std::vector<int> logStates(const char* id) {
        std::vector<int> out;
        auto q = db->prepare("SELECT FStatement FROM GLLog WHERE FFunctionID = ? ORDER BY FLogID");
        if (!q)
            return out;
        q->bind(1, QString::fromLatin1(id));
        (void)q->forEach([&] { out.push_back(int(q->getInt(0))); });
        return out;
    }
    // The flag for posted vouchers keeps its default, which leaves them out; a test that wants
    // them sets includePosted on its copy.
    static VoucherCheckFilter january() {
        VoucherCheckFilter f;
        f.start = QDate(2024, 1, 1);
        f.end = QDate(2024, 1, 31);
        return f;
    }
};

// Builds the closing lines of a balanced report. The marker %2 stands twice in the text and one
// arg call fills both places, so this fits just reports whose debit and credit are equal.
QString Totals(int count, const char* amount) {
    return QStringLiteral("共检查 %1 张记账凭证\r\n  借方金额合计：%2\r\n  贷方金额合计：%2\r\n").arg(count).arg(QLatin1String(amount));
}

// --- voucher check -----------------------------------------------------------

TEST_F(JournalToolsTest, CheckReportsANumberGapThatAVoidVoucherCloses) {
    // The missing numbers 3 and 4 are one gap and give one line, which names the voucher after the
    // gap. Three vouchers of 10 make the 30.00.
    store({1, 2, 5});
    auto report = RunVoucherCheck(*db, january());
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(*report, QStringLiteral("记字第 5 号凭证的凭证号不连续。\r\n") + Totals(3, "30.00"));

    // A void voucher 4 holds its number but is neither examined nor counted.
    store({3, 4});
    // Five vouchers are stored now, but 4 is void, so the count is 4 and the sum 40.00, with no
    // gap line between 3 and 5.
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FDeleted = 1 WHERE FNum = 4").ok());
    report = RunVoucherCheck(*db, january());
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(*report, Totals(4, "40.00"));
}

TEST_F(JournalToolsTest, CheckExaminesPostedVouchersOnlyWhenAsked) {
    store({1, 2});
    // The last number is the posted one, so leaving it out opens no gap and the report consists of
    // the totals alone.
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FPosted = 1 WHERE FNum = 2").ok());
    VoucherCheckFilter f = january();
    EXPECT_EQ(*RunVoucherCheck(*db, f), Totals(1, "10.00"));
    f.includePosted = true;
    EXPECT_EQ(*RunVoucherCheck(*db, f), Totals(2, "20.00"));
}

TEST_F(JournalToolsTest, CheckOfNothingAndAQuotedPreparerGiveTheEmptyReport) {
    // The same text is expected in two cases: a set without vouchers, and a filter that matches
    // none of them.
    const QString nothing = QStringLiteral("没有需要检查的记账凭证。\r\n");
    EXPECT_EQ(*RunVoucherCheck(*db, january()), nothing);
    store({1});
    VoucherCheckFilter f = january();
    // The apostrophe would end a string literal if the name were put into the SQL text as it is.
    // The check has to take it as plain data: no error, no prompt, simply no match for the stored
    // voucher.
    f.preparer = QStringLiteral("A'01");
    const auto report = RunVoucherCheck(*db, f);
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(*report, nothing);
    EXPECT_TRUE(ui.prompts().isEmpty());
}

TEST_F(JournalToolsTest, CheckReportsAnUnbalancedVoucherAndTheGrandTotals) {
    store({1, 2});
    // The credit entry of voucher 2 drops from 10 to 7 behind the back of save. Debits stay 10 +
    // 10 = 20.00, credits become 10 + 7 = 17.00, so both the voucher's own line and the grand
    // total line appear before the closing counts.
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FCredit = ? WHERE FNum = 2 AND FEntryID = 1", {Money::units(7)}).ok());
    EXPECT_EQ(*RunVoucherCheck(*db, january()),
              QStringLiteral("记字第2号凭证借方合计10.00不等于贷方合计7.00。\r\n"
                             "借贷总计不等：借方：20.00, 贷方：17.00。\r\n"
                             "共检查 2 张记账凭证\r\n  借方金额合计：20.00\r\n  贷方金额合计：17.00\r\n"));
}

TEST_F(JournalToolsTest, CheckReportsABrokenGroupRuleOnTwoRows) {
    store({1});
    // 借方必无 5501: the voucher's debit entry breaks it.
    ASSERT_TRUE(db->exec(QStringLiteral("UPDATE GLVchGroup SET %1 = '5501' WHERE FGroup = '记'")
                             .arg(QString::fromUtf8(RangeColumn(3))))
                    .ok());
    // One broken rule takes two lines: the first names the voucher and the offending account, the
    // second the rule. For the second just the opening words are compared.
    const QStringList lines = ReportLines(*RunVoucherCheck(*db, january()));
    // A fatal check, because the lines are indexed below.
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("凭证 记字第1号 凭证(记-1) 包括科目(5501)"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("不符合 "))) << lines[1].toStdString();
}

TEST_F(JournalToolsTest, CheckReportsAccountsAndItemsThatDoNotFit) {
    // The account is kept by item, so an entry on it needs a class and an object. The update below
    // clears both, which yields two separate lines for the same entry.
    addAccount("1122", QStringLiteral("应收账款"), 1, true);  // customers
    store({1});
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FAcctID = '1122', FClsID = NULL, FObjID = NULL WHERE FEntryID = 1").ok());
    // Added after the voucher was stored: the child turns 1001 into a parent, and the entry moved
    // onto it is then reported as not being on a detail account.
    addAccount("100101", QStringLiteral("子目"));  // 1001 is no longer a detail account
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FAcctID = '1001' WHERE FEntryID = 0").ok());
    const QString report = *RunVoucherCheck(*db, january());
    const QStringList lines = ReportLines(report);
    // The report counts entries from 1 while FEntryID counts from 0, so the row with FEntryID 0 is
    // entry 1 here. QStringList::value gives an empty string past the end, so a short report fails
    // the comparison instead of stopping the program.
    EXPECT_EQ(lines.value(0), QStringLiteral("凭证 记字第1号中第1条分录：1001 科目不是一个明细科目代码。"));
    EXPECT_EQ(lines.value(1), QStringLiteral("凭证 记字第1号中第2条分录：1122 科目未下设核算项目"));
    EXPECT_EQ(lines.value(2), QStringLiteral("凭证 记字第1号中第2条分录：核算项目代码为空! "));
}

// --- voucher summary ---------------------------------------------------------

TEST(VoucherSummaryTexts, DateRanges) {
    // The end of the range leaves out what it shares with the start: the year and month within one
    // month, the year within one year, nothing across a year's end. A range of one day is written
    // as a single date.
    const struct {
        QDate start, end;
        const char* text;
    } cases[] = {
        {{2003, 1, 1}, {2003, 1, 31}, "2003年1月1日至31日"},
        {{2003, 1, 1}, {2003, 2, 28}, "2003年1月1日至2月28日"},
        {{2003, 12, 1}, {2004, 1, 31}, "2003年12月1日至2004年1月31日"},
        {{2003, 5, 7}, {2003, 5, 7}, "2003年5月7日"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SummaryDateRangeText(c.start, c.end), QString::fromUtf8(c.text)) << c.text;
}

TEST_F(JournalToolsTest, SummaryOfOneGroupNamesItsNumbersAndAttachments) {
    store({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    // Six vouchers with 2 attachments and six with 3 make 12 + 18 = 30. Both rows of a voucher
    // carry the number, so a sum over rows would give 60; the expected text proves that it is
    // taken once per voucher.
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FAttachment = CASE WHEN FNum <= 6 THEN 2 ELSE 3 END").ok());
    VoucherSummaryFilter f;
    f.start = QDate(2024, 1, 1);
    f.end = QDate(2024, 1, 31);
    f.group = QStringLiteral("记");
    f.startNumber = 1;
    f.range = SummaryRange::Unposted;
    // The 77 is the key under which the result rows are stored in the scratch database; the
    // summary window uses a key of its own in the same way.
    const auto s = BuildVoucherSummary(*db, *db::TempDb(), 77, f, 4);
    ASSERT_TRUE(s.ok()) << s.error().text.toStdString();
    EXPECT_EQ(s->voucherRangeText, QStringLiteral("记字第 1 号至 12 号未过账凭证  共12张 附件共30张 "));
    EXPECT_EQ(s->dateRangeText, QStringLiteral("2024年1月1日至31日"));
    // One row per account, not per entry: 24 entries fall on 5501 and 1001, and 12 vouchers of 10
    // make 120 on either side.
    EXPECT_EQ(s->rows, 2);
    EXPECT_EQ(s->totalDebit, Money::units(120));
    EXPECT_EQ(s->totalCredit, Money::units(120));

    // Across two periods the numbers are not tracked: the group list.
    f.end = QDate(2024, 2, 29);
    // No voucher lies in February, so the vouchers are the same twelve and the counts stay at 12
    // and 30. The wording alone changes.
    EXPECT_EQ(BuildVoucherSummary(*db, *db::TempDb(), 77, f, 4)->voucherRangeText,
              QStringLiteral("记:12张(1-12);   共12张 附件共30张 "));
}

TEST_F(JournalToolsTest, SummarySumsSubAccountsIntoTheirFirstLevelAndLeavesVoidedVouchersOut) {
    addAccount("100101", QStringLiteral("人民币"));
    addAccount("100102", QStringLiteral("美元"));
    auto h = header(QStringLiteral("记"), 1);
    // The credits of 10 and 5 sit on two accounts below 1001 and must come out as one row of 15
    // under the parent's code and name.
    std::vector<VoucherEntry> e = {entry("100101", {}, Money::units(10)), entry("100102", {}, Money::units(5)),
                                   entry("5501", Money::units(15), {})};
    setPref("fModifyVchNum", true);
    ASSERT_EQ(save(VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
    // The voucher of 99 is balanced and saved normally, then voided. If it were counted, both
    // result rows and the number of vouchers would be wrong.
    auto voided = header(QStringLiteral("记"), 2);
    std::vector<VoucherEntry> v = {entry("5501", Money::units(99), {}), entry("100101", {}, Money::units(99))};
    ASSERT_EQ(save(VoucherMode::New, voided, v), 0);
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FDeleted = 1 WHERE FNum = 2").ok());

    VoucherSummaryFilter f;
    f.start = QDate(2024, 1, 1);
    f.end = QDate(2024, 1, 31);
    const auto s = BuildVoucherSummary(*db, *db::TempDb(), 5, f, 4);
    ASSERT_TRUE(s.ok());
    ASSERT_EQ(s->rows, 2);
    // Reads back just the rows stored under the key 5 that was passed to the build. FRID counts
    // from 0 in the order of the account codes.
    auto q = db::TempDb()->prepare("SELECT FRID, FAcctID, FAcctName, FDebit, FCredit FROM GLVchSum WHERE FUID = 5 "
                                   "ORDER BY FRID");
    ASSERT_TRUE(q.ok());
    QStringList rows;
    (void)q->forEach([&] {
        // The four texts go in through a single arg call, which fills the markers together, so a
        // percent sign inside an account name could not be taken for a marker.
        rows << QStringLiteral("%1 %2 %3 %4 %5").arg(q->getInt(0)).arg(q->getText(1), q->getText(2),
                                                                         q->getMoney(3).toString(), q->getMoney(4).toString());
    });
    EXPECT_EQ(rows, (QStringList{QStringLiteral("0 1001 库存现金 0.00 15.00"), QStringLiteral("1 5501 管理费用 15.00 0.00")}));
    EXPECT_EQ(s->voucherRangeText, QStringLiteral("记:1张(1-1);   共1张 附件共1张 "));
}

TEST_F(JournalToolsTest, SummaryOfAnEmptyRangeSaysSoByTheRange) {
    // No voucher is stored at all. An empty result is a success with 0 rows, and the text that
    // replaces the numbers depends on the range asked for.
    VoucherSummaryFilter f;
    f.start = QDate(2024, 3, 1);
    f.end = QDate(2024, 3, 31);
    const struct {
        int range;
        const char* text;
    } cases[] = {{SummaryRange::All, " (没有指定的凭证)"},
                 {SummaryRange::Unposted, " (没有指定的未过账凭证)"},
                 {SummaryRange::Posted, " (没有指定的已过账凭证)"}};
    for (const auto& c : cases) {
        f.range = c.range;
        const auto s = BuildVoucherSummary(*db, *db::TempDb(), 9, f, 4);
        ASSERT_TRUE(s.ok());
        EXPECT_EQ(s->rows, 0);
        EXPECT_EQ(s->voucherRangeText, QString::fromUtf8(c.text));
    }
}

// A stand-in of the shell's window runner: the filter, then the window.
struct Launched {
    // Owned here so that a test can still look at the window after the command has returned. It
    // stays empty when the launch is refused or the filter is cancelled.
    std::unique_ptr<QWidget> window;
    // The launcher found at the start, put back by the destructor so that later tests are not
    // affected.
    common::WindowLauncher previous;
    Launched() {
        // The callback keeps a pointer to this object, so the object must stay in place and
        // outlive the commands run through it. Its unique_ptr and its own destructor rule out
        // copying and moving.
        previous = common::InstallWindowLauncher([this](const common::LaunchPlan& plan) {
            // The right is checked before anything is logged or created, so a refusal leaves no
            // trace in GLLog from here.
            if (plan.accessMask && !admin::HasAccess(plan.objectType, plan.object, plan.accessMask, true))
                return common::LaunchOutcome::Refused;
            db::WriteLog(db::CurrentDb(), plan.functionId, 1);
            std::unique_ptr<QWidget> w(plan.create());
            // The filter runs on a window that exists but is not yet shown. On cancel the local
            // pointer destroys that window, and state 2 takes the place of 3.
            if (plan.filter && !plan.filter(w.get())) {
                db::WriteLog(db::CurrentDb(), plan.functionId, 2);
                return common::LaunchOutcome::Cancelled;
            }
            w->show();
            db::WriteLog(db::CurrentDb(), plan.functionId, 3);
            window = std::move(w);
            return common::LaunchOutcome::Opened;
        });
    }
    ~Launched() {
        // The window goes first, while the databases are still open: a Launched is local to its
        // test, so this runs before TearDown, and the summary window deletes its rows from the
        // scratch database as it closes.
        window.reset();
        common::InstallWindowLauncher(previous);
    }
};

TEST_F(JournalToolsTest, SummaryCommandOpensTheWindowWithItsTotalsRowAndExportsSixColumns) {
    // Needed before RunGroupCommand below, which looks the command up by its group and name.
    RegisterVoucherCommands();
    // A third account, freed of its children as in SetUp, so that the list has three account rows:
    // 1001, 1002 and 5501.
    addAccount("1002", QStringLiteral("银行存款"));
    ASSERT_TRUE(db->exec("DELETE FROM GLAcct WHERE FAcctID LIKE '1002_%'").ok());
    auto h = header(QStringLiteral("记"), 1);
    std::vector<VoucherEntry> e = {entry("5501", Money::units(30), {}), entry("1001", {}, Money::units(10)),
                                   entry("1002", {}, Money::units(20))};
    ASSERT_EQ(save(VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
    Launched launched;
    // The filter is modal and blocks the command until it is closed, so its answer must be queued
    // beforehand. The zero timer fires inside the dialog's own event loop, where the dialog is the
    // active modal widget.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<dlgVchSum*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("凭证汇总"));
        d->btnOK->click();
    });
    ASSERT_TRUE(common::RunGroupCommand(QStringLiteral("Account"), QStringLiteral("mnuWVchSum")));
    auto* w = qobject_cast<frmVchSum*>(launched.window.get());
    ASSERT_TRUE(w);
    EXPECT_EQ(logStates("F001017"), (std::vector<int>{1, 3}));
    // The grid counts its header as row 1. The accounts take rows 2 to 4 and the totals row 5,
    // which is why the rows 5 and 2 are read below.
    ASSERT_EQ(w->grid().rows(), 1 + 3 + 1);
    QColor back;
    // The text is returned and the background colour is delivered through the pointer; the totals
    // row is recognised by both.
    const QString total = w->rowText(5, &back);
    EXPECT_EQ(back, QColor(0xFF, 0xFF, 0xC0));
    EXPECT_TRUE(total.contains(QString::fromUtf8(kSummaryTotalText)));
    EXPECT_EQ(w->grid().cellText(2, 1), QStringLiteral("1001"));

    common::ExpData exp;
    w->describeExport(exp);
    ASSERT_EQ(exp.ColumnCount(), 6);
    EXPECT_EQ(exp.ColumnCaption(1), QStringLiteral("凭证范围"));
    EXPECT_EQ(exp.ColumnCaption(6), QStringLiteral("贷方金额"));
    // The export counts without the header: three accounts and the totals, so its row 4 is the
    // grid's row 5.
    ASSERT_EQ(exp.RowCount(), 4);
    // Both range texts are repeated in each exported row, the totals row included, so that a row
    // makes sense by itself.
    for (int r = 1; r <= 4; ++r) {
        common::ColData data(6);
        w->ExpData_LoadData(r, data);
        EXPECT_EQ(std::get<QString>(data.value(1)), w->summary().voucherRangeText);
        EXPECT_EQ(std::get<QString>(data.value(2)), QStringLiteral("2024年1月1日至31日"));
    }
    common::ColData last(6);
    w->ExpData_LoadData(4, last);
    // Column 5 of the totals row is the debit, here the whole 30 from 5501.
    EXPECT_EQ(std::get<Money>(last.value(5)), Money::units(30));

    // The summary's rows go with the window.
    const std::int32_t key = w->summaryKey();
    launched.window.reset();
    EXPECT_EQ(db::TempDb()->scalar("SELECT COUNT(*) FROM GLVchSum WHERE FUID = ?", {key})->toInt(), 0);
}

TEST_F(JournalToolsTest, SummaryWithoutThePrintRightDisablesPrintAndExport) {
    // The row is removed before the window is made, so the window starts its life without the
    // right.
    ASSERT_TRUE(db->exec("DELETE FROM GLUserAccess WHERE FBinUser = ? AND FObjectTypeID = 110 AND FObjectID = 7 "
                         "AND FAccessMask = 256",
                         {common::CurrentSession.FbinPID})
                    .ok());
    frmVchSum w(*db, *db::TempDb(), new dlgVchSum(*db));
    w.show();
    for (const char* tool : {"Print", "PrintPre", "PrintSetup", "Export"})
        EXPECT_FALSE(w.bar()->isEnabled(QStringLiteral("mnuFile"), QString::fromLatin1(tool))) << tool;
    // The refusal has to hold by both roads, the window's own command and the frame's child
    // command, not just in the look of the buttons. Refresh below still works, so the lack of the
    // right does not lock the window as a whole.
    EXPECT_FALSE(w.runCommand(QStringLiteral("Export")));
    EXPECT_FALSE(w.childCommandEnabled(QStringLiteral("Print")));
    EXPECT_TRUE(w.runCommand(QStringLiteral("Refresh")));
}

TEST_F(JournalToolsTest, SummaryMenuPreviewUsesTheSummaryFormWhenItIsInUse) {
    store({1, 2, 3});
    RecordingPrintHost host;
    // The host is a local object installed by its address, so the previous one must be put back
    // before it goes out of scope.
    LedgerPrintHost* previous = InstallLedgerPrintHost(&host);
    frmVchSum w(*db, *db::TempDb(), new dlgVchSum(*db));
    w.show();
    ASSERT_EQ(w.summary().rows, 2);
    ASSERT_TRUE(w.runCommand(QStringLiteral("PrintPre")));
    // The recorder keeps two lists: gridActions for output of the grid and pages for output
    // through a form. Which one grows shows the road taken.
    EXPECT_EQ(host.gridActions.size(), 1u);  // no form in use: the grid
    EXPECT_TRUE(host.pages.empty());

    // The layouts are set up first, then the summary's type is marked as in use. From here on the
    // same PrintPre command must produce a page from the form.
    ASSERT_TRUE(AutoSetNote(*db, path(QStringLiteral("layouts")), true));
    common::SetNoteTypeInUse(*db, QString::fromLatin1(kSummaryNoteType), true);
    ASSERT_TRUE(w.runCommand(QStringLiteral("PrintPre")));
    // Fatal, because the first page is taken by index below.
    ASSERT_EQ(host.pages.size(), 1u) << ui.prompts().join("|").toStdString();
    const LedgerPage& page = host.pages[0];
    for (const QString& text : {QStringLiteral("1001"), QStringLiteral("库存现金"), QStringLiteral("5501"),
                                QStringLiteral("管理费用"), QStringLiteral("30.00"), QStringLiteral("合计"),
                                w.summary().dateRangeText, w.summary().voucherRangeText})
        EXPECT_TRUE(page.findText(text)) << text.toStdString();
    // The account rows in code order, the totals line after them.
    const auto y = [&](const QString& text) { return page.findText(text)->rect.top(); };
    // The top edge grows downwards on the page, so a smaller value means higher up.
    EXPECT_LT(y(QStringLiteral("1001")), y(QStringLiteral("5501")));
    EXPECT_LT(y(QStringLiteral("5501")), y(QStringLiteral("合计")));

    // The frame's preview button always previews the grid.
    EXPECT_TRUE(w.runChildCommand(QString::fromLatin1(common::ChildCommand::PrintPreview)));
    // The count rises from 1 to 2 although the form is in use, so this command did not follow the
    // form as PrintPre did.
    EXPECT_EQ(host.gridActions.size(), 2u);
    InstallLedgerPrintHost(previous);
}

TEST_F(JournalToolsTest, SummaryFilterRefusesRangesOutOfOrder) {
    dlgVchSum d(*db);
    // The last day before the first: refused with the message on dates, and the dialog does not
    // take the tag OK.
    d.txtStartDate->setText(QStringLiteral("2024-01-31"));
    d.txtEndDate->setText(QStringLiteral("2024-01-01"));
    d.onOk();
    EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8(kSummaryDateOrderText));
    // Start and end on the same day are accepted, so the next refusal can come just from the
    // numbers 5 to 3.
    d.txtEndDate->setText(QStringLiteral("2024-01-31"));
    d.lstVchGroup->setCurrentIndex(d.lstVchGroup->findText(QStringLiteral("记")));
    d.txtStartNum->setValue(5);
    d.txtEndNum->setValue(3);
    d.onOk();
    EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8(kSummaryNumberOrderText));
    EXPECT_NE(d.tag(), QStringLiteral("OK"));
    // Taken as a number, 0 would be below the start of 5 and refused as out of order. As the open
    // end it passes.
    d.txtEndNum->setValue(0);  // no upper bound
    d.onOk();
    EXPECT_EQ(d.tag(), QStringLiteral("OK"));
    EXPECT_EQ(d.filter().group, QStringLiteral("记"));
}

// --- clipboard ---------------------------------------------------------------

TEST(VoucherClipboardText, OneEntryOfJi3IsTwentyOneFieldsAndANul) {
    // Pins down the text layout byte by byte, since vouchers copied earlier must stay readable:
    // the number of entries first, then group and number, then the fields of the entry.
    ClipVoucher v;
    v.group = QStringLiteral("记");
    v.number = 3;
    VoucherEntry e;
    e.FAcctID = QStringLiteral("1001");
    e.FCyID = QStringLiteral("RMB");
    e.FExchRate = 1;
    // Money holds four decimal places in its raw value: 105000 / 10000 = 10.5. The text carries it
    // without padding zeros.
    e.FDebit = Money::fromRaw(105000);  // 10.5
    v.entries.push_back(e);
    const QByteArray bytes = EncodeClipVoucher(v);
    EXPECT_TRUE(bytes.startsWith(ToGbk(QStringLiteral("1\t记\t3\t0\t"))));
    // The length is given because the literal contains a NUL, at which the constructor without a
    // length would stop.
    ASSERT_TRUE(bytes.endsWith(QByteArray("\t\0", 2)));
    // A tab closes each field, the last one too, so the 21 fields give 21 tabs and not 20.
    EXPECT_EQ(bytes.count('\t'), 21);
    // The closing NUL is cut off before the text is converted from GBK.
    EXPECT_EQ(FromGbk(bytes.left(bytes.size() - 1)),
              QStringLiteral("1\t记\t3\t0\t\t1001\t0\t*\t\t\t\tRMB\t1\t0\t\t10.5\t0\t0\t0\t\t\t"));
    // The way back must undo the substitutes: a null class is written as 0 and an empty object as
    // an asterisk, and they have to return as null and empty, not as 0 and an asterisk.
    const auto back = DecodeClipVoucher(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->entries.at(0).FDebit, Money::fromRaw(105000));
    EXPECT_TRUE(back->entries.at(0).FClsID.isNull());
    EXPECT_TRUE(back->entries.at(0).FObjID.isEmpty());
}

TEST(VoucherClipboardText, MalformedTextsAreRefused) {
    const QString good = QStringLiteral("1\t记\t3\t0\t\t1001\t0\t*\t\t\t\tRMB\t1\t0\t\t10\t0\t0\t0\t\t\t");
    // The unchanged text must be accepted first; otherwise the refusals below would prove nothing
    // about the one change made in each case.
    ASSERT_TRUE(DecodeClipVoucher(ToGbk(good) + QByteArray(1, '\0')));
    // Each case alters one spot. The searched texts include the neighbouring tabs, so the 10 in
    // the account 1001 is not hit by the change to the amount 10. Removing the last character
    // removes the last tab and leaves 20 fields.
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"a field missing", QString(good).remove(good.size() - 1, 1)},
        {"an amount abc", QString(good).replace(QStringLiteral("\t10\t"), QStringLiteral("\tabc\t"))},
        {"an amount with a separator", QString(good).replace(QStringLiteral("\t10\t"), QStringLiteral("\t1,0\t"))},
        {"a count of two", QString(good).replace(0, 1, QStringLiteral("2"))},
        {"a count of none", QString(good).replace(0, 1, QStringLiteral("0"))},
        {"a class in words", QString(good).replace(QStringLiteral("\t0\t*"), QStringLiteral("\tx\t*"))},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(DecodeClipVoucher(ToGbk(c.text) + QByteArray(1, '\0'))) << c.name;
    // The terminator is part of the format: the same text that was accepted above fails without
    // it.
    EXPECT_FALSE(DecodeClipVoucher(ToGbk(good))) << "no NUL";
}

TEST_F(JournalToolsTest, CopyRefusesMachineVouchers) {
    store({1});
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FModule = 'FD' WHERE FNum = 1").ok());
    // The arguments after the database are period, group and number. A refusal comes back as text
    // beside an empty voucher, so the caller decides how to show it.
    const ClipCopy c = ReadVoucherForClipboard(*db, 1, QStringLiteral("记"), 1);
    EXPECT_FALSE(c.voucher);
    EXPECT_EQ(c.refusal, QString::fromUtf8(kCopyMachineText));
}

TEST_F(JournalToolsTest, PasteNumbersAfterTheCounterAndWritesAFreshVoucher) {
    // With the number 0 the store assigns the next one itself, here 1, which is read back below.
    auto h = header(QStringLiteral("记"), 0);
    // The account 1001 occurs twice on purpose: the paste has to keep three entries and not merge
    // the two credits.
    std::vector<VoucherEntry> e = {entry("5501", Money::units(30), {}), entry("1001", {}, Money::units(10)),
                                   entry("1001", {}, Money::units(20))};
    ASSERT_EQ(save(VoucherMode::New, h, e), 0);
    const ClipCopy copied = ReadVoucherForClipboard(*db, 1, QStringLiteral("记"), 1);
    ASSERT_TRUE(copied.voucher);
    // Sent through the text form and back, so the paste works on exactly what the clipboard can
    // carry.
    const auto clip = DecodeClipVoucher(EncodeClipVoucher(*copied.voucher));
    ASSERT_TRUE(clip);
    const std::int64_t serialBefore = count("SELECT MAX(FSerialNum) FROM GLVch");

    PasteRequest request;
    // The period follows from the date of the request, not from the copied voucher: 10 February
    // falls into period 2.
    request.date = QDate(2024, 2, 10);
    request.group = QStringLiteral("记");
    const auto pasted = PasteClipVoucher(*db, *clip, request);
    ASSERT_TRUE(pasted.ok()) << pasted.error().text.toStdString();
    EXPECT_EQ(pasted->period, 2);
    EXPECT_EQ(pasted->number, 1);  // no counter row in period 2: 1, and a new row
    EXPECT_EQ(count("SELECT FNum FROM GLVchMaxNum WHERE FPeriod = 2 AND FGroup = '记'"), 1);
    EXPECT_GT(pasted->serial, serialBefore);
    // The pasted voucher inherits neither posting nor checker, and its preparer is the user logged
    // on. Its three rows share one new serial number.
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FPeriod = 2 AND FNum = 1 AND FEntryID IN (0, 1, 2) "
                    "AND FPosted = 0 AND FChecker IS NULL AND FPreparer = 'Manager' AND FSerialNum = " +
                    QString::number(pasted->serial)),
              3);

    // Pasted again into period 1: the counter + 1.
    request.date = QDate(2024, 1, 20);
    const auto again = PasteClipVoucher(*db, *clip, request);
    ASSERT_TRUE(again.ok());
    // Voucher 1 is the copied one itself, so the counter of period 1 stands at 1 and the paste
    // takes 2.
    EXPECT_EQ(again->number, 2);
    EXPECT_EQ(count("PRAGMA integrity_check"), 0);
}

TEST_F(JournalToolsTest, PasteRefusesAnUnbalancedOrUnknownVoucherAndWritesNothing) {
    ClipVoucher v;
    v.group = QStringLiteral("记");
    // The debit of 30 against a credit of 20 triggers the refusal for the voucher as a whole,
    // which has a fixed text.
    v.entries = {entry("5501", Money::units(30), {}), entry("1001", {}, Money::units(20))};
    PasteRequest request;
    request.date = QDate(2024, 1, 20);
    request.group = QStringLiteral("记");
    // An entry is refused with a code, and the caller supplies the wording. This one echoes the
    // code and the account, so the test sees what was handed over.
    request.entryText = [](int code, const VoucherEntry& e) { return QStringLiteral("code %1 %2").arg(code).arg(e.FAcctID); };
    const std::int64_t rows = count("SELECT COUNT(*) FROM GLVch");
    auto r = PasteClipVoucher(*db, v, request);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text, QStringLiteral("记账凭证借贷不平衡。"));

    // Balanced first, so that the next refusal can come just from the unknown account.
    v.entries[1].FCredit = Money::units(30);
    v.entries[1].FAcctID = QStringLiteral("9999");
    r = PasteClipVoucher(*db, v, request);
    ASSERT_FALSE(r.ok());
    // The faulty entry is entries[1]; the message counts from 1 and says 2. The 2 after "code" is
    // the refusal code and has nothing to do with that position.
    EXPECT_EQ(r.error().text, QStringLiteral("第2条分录：code 2 9999"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch"), rows);
    // A refused paste must not use up a number either, so no counter row for the group exists.
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVchMaxNum WHERE FGroup = '记'"), 0);
}

TEST_F(JournalToolsTest, PasteOntoATakenNumberRollsEverythingBack) {
    store({1, 2});
    // The counter says 1 while number 2 is stored (typed numbers).
    ASSERT_TRUE(db->exec("UPDATE GLVchMaxNum SET FNum = 1 WHERE FPeriod = 1 AND FGroup = '记'").ok());
    const auto clip = ReadVoucherForClipboard(*db, 1, QStringLiteral("记"), 1).voucher;
    ASSERT_TRUE(clip);
    PasteRequest request;
    request.date = QDate(2024, 1, 20);
    request.group = QStringLiteral("记");
    // The counter gives 1 + 1 = 2, and that number is stored already, so the failure comes during
    // the write and not in the checks before it.
    const auto r = PasteClipVoucher(*db, *clip, request);
    ASSERT_FALSE(r.ok());
    // The general message comes first and may be followed by the detail of the failed write, hence
    // the comparison of the beginning.
    EXPECT_TRUE(r.error().text.startsWith(QString::fromUtf8(kBadClipboardText)));
    // Counter and rows have to be undone together: still 1, and still 2 vouchers of 2 entries.
    EXPECT_EQ(count("SELECT FNum FROM GLVchMaxNum WHERE FPeriod = 1 AND FGroup = '记'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch"), 4);
}

// --- the journal window's tools -----------------------------------------------

class JournalWindowTools : public JournalToolsTest {
protected:
    // The choice is set in the filter's dialog without showing it, and must be there before the
    // build that reads it. The records are cleared last, so a test sees just the prompts of its
    // own commands.
    void openJournal(int post = PostFilter::Unposted) {
        journal = std::make_unique<frmJournal>(*db);
        journal->filterDialog().setPostOption(post);
        journal->BuildVoucherJournal();
        ui.clearRecords();
    }
    void TearDown() override {
        // Comes before the base TearDown, which closes the set.
        journal.reset();  // it stores its layout in the set while that is open
        JournalToolsTest::TearDown();
    }
    // Empty until a test calls openJournal, because the vouchers have to be stored before the list
    // is built.
    std::unique_ptr<frmJournal> journal;
};

TEST_F(JournalWindowTools, CopyThenPasteThroughTheJournalInASetWithoutGroups) {
    // Stored while groups are still in use, so the copied voucher belongs to 记 and the paste has
    // to move it into the blank group.
    store({1});
    setPref("FGroupVch", false);
    openJournal();
    ASSERT_FALSE(journal->listEmpty());
    ASSERT_TRUE(journal->runCommand(QStringLiteral("Copy")));
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data && data->hasFormat(VoucherClipboardFormat()));
    // The paste dialog is modal, so the answer is queued before the command. Just the date is
    // entered, since the set works without groups.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<dlgVchPaste*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        d->txtDate->setText(QStringLiteral("2024-01-25"));
        d->onOk();
    });
    ASSERT_TRUE(journal->runCommand(QStringLiteral("Paste")));
    // The blank group is four spaces. It has its own numbering, so the pasted voucher is number 1
    // there, and the 2 counts its two entries.
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FGroup = '    ' AND FNum = 1"), 2);
    EXPECT_EQ(logStates("F001032"), (std::vector<int>{1, 3}));
    EXPECT_EQ(logStates("F001033"), (std::vector<int>{1, 3}));
}

// A paste whose write fails (the number after the counter is taken by a
// typed number) is reported as an error; its technical detail follows only
// with the detail switch on.  Nothing is stored.
TEST_F(JournalWindowTools, APasteThatCannotBeWrittenIsReportedAsAnError) {
    store({1, 2});
    ASSERT_TRUE(db->exec("UPDATE GLVchMaxNum SET FNum = 1 WHERE FPeriod = 1 AND FGroup = '记'").ok());
    openJournal();
    ASSERT_TRUE(journal->runCommand(QStringLiteral("Copy")));
    // A global switch, kept here and put back after the loop.
    const std::int16_t detail = common::ShowDetailErrors;
    for (const std::int16_t on : {0, 1}) {
        common::ShowDetailErrors = on;
        ui.clearRecords();
        // A single-shot timer serves one dialog, so it is set again in each round.
        QTimer::singleShot(0, [] {
            auto* d = qobject_cast<dlgVchPaste*>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            d->lstVchGroup->setCurrentText(QStringLiteral("记"));
            d->txtDate->setText(QStringLiteral("2024-01-20"));
            d->onOk();
        });
        ASSERT_TRUE(journal->runCommand(QStringLiteral("Paste")));
        ASSERT_FALSE(ui.boxes().empty()) << on;
        const QString prompt = ui.lastBox().prompt;
        // With the switch on, the prompt must be longer than the fixed text it starts with; with
        // it off, it must be that text and nothing more.
        if (on)
            EXPECT_TRUE(prompt.startsWith(QString::fromUtf8(kBadClipboardText)) &&
                        prompt.size() > QString::fromUtf8(kBadClipboardText).size())
                << prompt.toStdString();
        else
            EXPECT_EQ(prompt, QString::fromUtf8(kBadClipboardText));
    }
    common::ShowDetailErrors = detail;
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch"), 4);
    // The counter is unchanged after two attempts, which is also why the second round ran into the
    // same taken number as the first.
    EXPECT_EQ(count("SELECT FNum FROM GLVchMaxNum WHERE FPeriod = 1 AND FGroup = '记'"), 1);
    EXPECT_EQ(logStates("F001033"), (std::vector<int>{1, 4, 1, 4}));
}

TEST_F(JournalWindowTools, AMalformedClipboardIsRefusedWithItsMessage) {
    store({1});
    openJournal();
    // The clipboard takes ownership of the object in setMimeData, so it is not deleted here.
    auto* data = new QMimeData;
    // The format is the right one, so the command goes ahead, but the text breaks off after four
    // fields. No timer answers a dialog here: the refusal has to come before the paste dialog
    // would open and block the test.
    data->setData(VoucherClipboardFormat(), ToGbk(QStringLiteral("1\t记\t3\t0\t")) + QByteArray(1, '\0'));
    QApplication::clipboard()->setMimeData(data);
    ASSERT_TRUE(journal->runCommand(QStringLiteral("Paste")));
    EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8(kBadClipboardText));
    EXPECT_EQ(logStates("F001033"), (std::vector<int>{1, 4}));
}

TEST_F(JournalWindowTools, CutOfAPostedVoucherCopiesItAndLeavesIt) {
    store({1});
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FPosted = 1").ok());
    // The default of openJournal lists unposted vouchers, and the list would be empty.
    openJournal(PostFilter::All);
    ASSERT_FALSE(journal->listEmpty());
    // A posted list is a view: cut is not offered there.
    EXPECT_FALSE(journal->runCommand(QStringLiteral("Cut")));
    // Called directly, past the command that was just refused, to reach the cut itself.
    journal->tools()->cut();  // Delete, which follows the copy, is not offered for it either
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch"), 2);
    // The copy half succeeded, so the run is logged as finished although the voucher stays.
    EXPECT_EQ(logStates("F001031"), (std::vector<int>{1, 3}));
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(VoucherClipboardFormat()));
}

TEST_F(JournalWindowTools, FindNextOnTheLastVoucherAsksAndStartsOver) {
    store({1, 2, 3});
    openJournal();
    // Row 1 is the header and three vouchers of two entries fill rows 2 to 7, so the last row is
    // 7. No conditions are set, so any voucher matches.
    journal->grid().setCurrentRow(journal->grid().rows());  // last entry of 记-3
    ui.answer(common::MsgResult::Yes);
    ASSERT_TRUE(journal->runCommand(QStringLiteral("FindNext")));
    EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8(kFindWrapQuestion));
    // After the question the search begins again at the top: row 2 is the first entry of 记-1, and
    // the next step goes to row 4, the first entry of 记-2, skipping the second entry in row 3.
    EXPECT_EQ(journal->grid().currentRow(), 2);
    // No question in the middle of the list: the next voucher's first entry.
    ASSERT_TRUE(journal->runCommand(QStringLiteral("FindNext")));
    EXPECT_EQ(journal->grid().currentRow(), 4);
    EXPECT_EQ(logStates("F001008"), (std::vector<int>{1, 3, 1, 3}));
}

// Searching again from the top and finding nothing either says so, and the
// current row stays where it was.
TEST_F(JournalWindowTools, FindNextWithoutAMatchAnywhereSaysSo) {
    store({1, 2});
    openJournal();
    // The conditions refer to a field by its place in this list, so the place is looked up by name
    // and not written as a number.
    const std::vector<QueryField> fields = BuildQueryFieldList(*db);
    int exp = -1;
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].field == QLatin1String("FExp"))
            exp = int(i);
    ASSERT_GT(exp, 0);
    ConditionRows rows;
    rows[0].field = exp;
    rows[0].compare = Comparison::Equal;
    rows[0].value = QString::fromUtf8("没有这样的摘要");
    // Passed to the tools directly, without the find dialog; FindNext then uses them.
    journal->tools()->setFindConditions(rows, fields);
    // The second entry of the first voucher. The row must be neither the first nor the last, so
    // that an unwanted jump would show.
    journal->grid().setCurrentRow(3);
    ui.answer(common::MsgResult::Yes);
    ASSERT_TRUE(journal->runCommand(QStringLiteral("FindNext")));
    // The question about starting over comes first and is answered with yes; the second prompt
    // appears after the search from the top has failed as well. The run then ends in state 2, not
    // 3.
    ASSERT_EQ(ui.prompts().size(), 2);
    EXPECT_EQ(ui.prompts()[0], QString::fromUtf8(kFindWrapQuestion));
    EXPECT_EQ(ui.prompts()[1], QString::fromUtf8(kFindNothingText));
    EXPECT_EQ(journal->grid().currentRow(), 3);
    EXPECT_EQ(logStates("F001008"), (std::vector<int>{1, 2}));
}

TEST_F(JournalWindowTools, ExportSendsEveryEntryAsTwentySevenValues) {
    // Ten vouchers of two entries give the 20 export rows; the header is not among them.
    store({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    openJournal();
    common::ExpData exp;
    journal->describeExport(exp);
    ASSERT_EQ(exp.ColumnCount(), 27);
    ASSERT_EQ(exp.RowCount(), 20);
    EXPECT_EQ(exp.ColumnCaption(1), QStringLiteral("期间"));
    EXPECT_EQ(exp.ColumnCaption(2), QStringLiteral("过账"));
    EXPECT_EQ(exp.ColumnCaption(27), QStringLiteral("单价"));
    EXPECT_EQ(exp.ColumnType(18), common::ExportType::Currency);  // 借方金额
    EXPECT_EQ(exp.ColumnType(16), common::ExportType::Text);      // 汇率
    // Rows and columns count from 1. No value may be left unset, so columns without data in the
    // entry still have to be given a value of their type.
    for (int r = 1; r <= 20; ++r) {
        common::ColData data(27);
        journal->ExpData_LoadData(r, data);
        for (int c = 1; c <= 27; ++c)
            EXPECT_FALSE(std::holds_alternative<std::monostate>(data.value(c))) << r << ":" << c;
        if (r == 1) {
            // The first row is the debit entry of voucher 1, so column 18 holds its 10.
            EXPECT_EQ(std::get<Money>(data.value(18)), Money::units(10));
        }
    }
}

TEST_F(JournalWindowTools, VoucherPrintFontsAreWrittenOnlyWhenConfirmed) {
    openJournal();
    // Stands for a font dialog closed with cancel. The previous chooser is returned and kept for
    // the end of the test.
    auto previous = common::InstallFontChooser([](QFont&) { return false; });
    ASSERT_TRUE(journal->runCommand(QStringLiteral("VoucherFont")));
    // The default "none" comes back, which shows that the cancelled choice left no such key in the
    // settings.
    EXPECT_EQ(db::ReadStdIni(QStringLiteral("凭证设置"), QStringLiteral("字体名称"), QStringLiteral("none")),
              QStringLiteral("none"));
    EXPECT_EQ(logStates("F001030"), (std::vector<int>{1, 4}));
    common::InstallFontChooser([](QFont& f) {
        f.setFamily(QStringLiteral("宋体"));
        f.setPointSize(12);
        f.setBold(true);
        return true;
    });
    ASSERT_TRUE(journal->runCommand(QStringLiteral("VchTitFont")));
    common::InstallFontChooser(previous);
    // The title font has keys of its own beside those of the voucher font, and the size is stored
    // as text.
    EXPECT_EQ(db::ReadStdIni(QStringLiteral("凭证设置"), QStringLiteral("标题字体名称"), QString()), QStringLiteral("宋体"));
    EXPECT_EQ(db::ReadStdIni(QStringLiteral("凭证设置"), QStringLiteral("标题字体大小"), QString()), QStringLiteral("12"));
    EXPECT_EQ(logStates("F001027"), (std::vector<int>{1, 3}));
}

// --- find conditions -----------------------------------------------------------

TEST_F(JournalToolsTest, FindConditionsCombineFromLeftToRightAndTheClassMeansTheItemKind) {
    const std::vector<QueryField> fields = BuildQueryFieldList(*db);
    // Gives the place of the first field with that name, or -1, which the checks below turn into a
    // failure before it is used.
    const auto fieldOf = [&](const char* name, int classId = 0) {
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i].field == QLatin1String(name) && (classId == 0 || fields[i].classId == classId))
                return int(i);
        return -1;
    };
    const int exp = fieldOf("FExp"), cls = fieldOf("FClsID");
    ASSERT_GT(exp, 0);
    ASSERT_GT(cls, 0);
    // A row's joiner ties it to the result of the rows before it: 0 is 且 (and), 1 is 或 (or).
    const auto row = [](int field, int compare, const char* value, int joiner = 0) {
        FilterCondition c;
        c.field = field;
        c.compare = compare;
        c.value = QString::fromUtf8(value);
        c.joiner = joiner;
        return c;
    };
    QHash<QString, Value> entry{{QStringLiteral("fexp"), QStringLiteral("差旅费")},
                                {QStringLiteral("fdeptid"), QStringLiteral("D01")},
                                {QStringLiteral("fclsid"), Value::null()}};
    // Stands in for the columns of a journal entry. Names are compared in lower case, an unknown
    // one gives null, and the entry is held by reference, so the change made to it further down is
    // seen.
    const EntryColumn column = [&](const QString& name) { return entry.value(name.toLower(), Value::null()); };

    // A (true) 或 B (false) 且 C (false): (A or B) and C is false; with
    // precedence A or (B and C) would be true.
    ConditionRows rows;
    rows[0] = row(exp, Comparison::Contains, "差旅");
    rows[1] = row(exp, Comparison::Equal, "x", 1);
    rows[2] = row(exp, Comparison::Equal, "y", 0);
    EXPECT_FALSE(FindConditionsHold(rows, fields, column));
    // With C now true, (A or B) and C becomes true, so the false result before it came from C
    // alone.
    rows[2] = row(exp, Comparison::NotEqual, "y", 0);
    EXPECT_TRUE(FindConditionsHold(rows, fields, column));

    ConditionRows byClass;
    // The entry's FClsID is null, yet the condition for class 2 holds, because the entry has a
    // department in FDeptID. The condition asks whether an item of that kind is present, not what
    // the class column says.
    byClass[0] = row(cls, Comparison::Equal, "2");
    EXPECT_TRUE(FindConditionsHold(byClass, fields, column));
    // An empty text counts as no department, just like null, so the same condition fails now.
    entry[QStringLiteral("fdeptid")] = QString();
    EXPECT_FALSE(FindConditionsHold(byClass, fields, column));
    EXPECT_TRUE(FindConditionsHold(ConditionRows{}, fields, column));  // no rows: every entry
}

// --- the journal's print right -------------------------------------------------

// Printing the listed vouchers (and the list itself) takes the print right
// and a list that holds something: a clerk without the right finds every
// print tool disabled and the command refused, however full the list.
TEST_F(JournalToolsTest, PrintingFromTheJournalTakesThePrintRightAndAList) {
    store({1, 2});
    {
        // Before the first build the list is empty: nothing to print.
        frmJournal empty(*db);
        EXPECT_FALSE(empty.bar()->isEnabled(QStringLiteral("JournalToolbar"), QStringLiteral("PrintVch")));
        EXPECT_FALSE(empty.runCommand(QStringLiteral("PrintVch")));
        frmJournal full(*db);
        full.BuildVoucherJournal();
        ASSERT_FALSE(full.listEmpty());
        EXPECT_TRUE(full.bar()->isEnabled(QStringLiteral("JournalToolbar"), QStringLiteral("PrintVch")));
    }
    // Both journals ended with the block above, while the set they belong to was still open. The
    // set is detached next, so no window on it may be left.
    addUserThroughUsersWindow(QStringLiteral("录入员"), {2, 4, 8});
    admin::DetachAccountSet();
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("录入员"))) << ui.prompts().join("|").toStdString();
    // The set was opened anew, so the fixture's pointer and the global field list have to be
    // renewed before a journal is built on them.
    db = db::CurrentDb();
    QueryFieldList = BuildQueryFieldList(*db);
    frmJournal journal(*db);
    journal.BuildVoucherJournal();
    ASSERT_FALSE(journal.listEmpty());
    // The print tools appear in the menu and on the toolbar, and each place has its own enabled
    // state, so both are listed.
    const struct {
        const char* band;
        const char* tool;
    } printTools[] = {
        {"mnuFile", "Print"},          {"mnuFile", "PrintPre"},         {"mnuFile", "PrintVch"},
        {"mnuFile", "PrintSetup"},     {"mnuFile", "ExportJnl"},        {"JournalToolbar", "Print"},
        {"JournalToolbar", "PrintPre"}, {"JournalToolbar", "PrintVch"},
    };
    for (const auto& t : printTools)
        EXPECT_FALSE(journal.bar()->isEnabled(QLatin1String(t.band), QLatin1String(t.tool))) << t.band << " " << t.tool;
    EXPECT_FALSE(journal.runCommand(QStringLiteral("PrintVch")));
    // The refusal comes before the command starts, so not even state 1 is logged.
    EXPECT_TRUE(logStates("F001015").empty());
    EXPECT_TRUE(journal.bar()->isEnabled(QStringLiteral("JournalToolbar"), QStringLiteral("Copy")));  // the clerk's own rights

    // The import from another set is offered in an entry journal, but only an
    // administrator runs it: the clerk is told so in a notice.
    int imports = 0;
    // The hook refers to the local counter, so it must be removed again before the test ends.
    SetVoucherImportHook([&] { return ++imports > 0; });
    journal.BuildVoucherJournal();
    ASSERT_EQ(journal.tag(), QStringLiteral("VchEntry"));
    ui.clearRecords();
    // True means that the command was taken, not that anything was imported: the refusal is given
    // by the command itself in its notice, and the hook is not reached.
    EXPECT_TRUE(journal.runCommand(QStringLiteral("ImportVch")));
    SetVoucherImportHook({});
    EXPECT_EQ(imports, 0);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("您不是系统管理员，不能引入凭证。"));
    EXPECT_EQ(ui.lastBox().title, QStringLiteral("信息提示"));
    // Compared under a mask, so the other parts of the style do not matter here.
    EXPECT_EQ(ui.lastBox().style & 0x70, common::MsgStyle::Information);
}

// Esc closes the summary as it closes the journal.
TEST_F(JournalToolsTest, EscClosesTheSummary) {
    store({1});
    frmVchSum w(*db, *db::TempDb(), new dlgVchSum(*db));
    w.show();
    ASSERT_TRUE(w.isVisible());
    // The key goes to the grid and not to the window, since the grid is the place where a user's
    // keystrokes arrive.
    QTest::keyClick(&w.grid(), Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

// The summary's and the voucher check's filters come up in the middle of the
// screen even before their window has been shown (the navigator's first road).
TEST_F(JournalToolsTest, TheFirstSummaryAndCheckFiltersAreCentred) {
    frmVchSum summary(*db, *db::TempDb(), new dlgVchSum(*db));
    frmVchcheck check(*db, new dlgVchcheckFilter(*db));
    // The type of the list is written out because the two dialogs are of different classes; a
    // plain list in braces would have no common type to deduce.
    for (QDialog* filter : std::initializer_list<QDialog*>{&summary.filterDialog(), &check.filterDialog()}) {
        QPoint centre;
        QTimer::singleShot(0, [&] {
            auto* shown = QApplication::activeModalWidget();
            ASSERT_EQ(shown, filter);
            // Measured while the dialog is on the screen and with its frame included. The
            // variables captured by reference are still alive, as exec below does not return
            // before reject.
            centre = shown->frameGeometry().center();
            static_cast<QDialog*>(shown)->reject();
        });
        filter->exec();
        const QPoint screen = filter->screen()->geometry().center();
        // A few pixels are allowed for, since halving odd sizes already shifts a centre by a
        // pixel.
        EXPECT_LE((centre - screen).manhattanLength(), 4) << filter->objectName().toStdString() << " at "
                                                          << centre.x() << "," << centre.y();
    }
}

}  // namespace
}  // namespace qb::test
