// The road of the automatic upgrade: trigger, question, notice, error
// policy, stamps, and a second run that changes nothing.

#include "tests/db/support_upgrade.h"

#include "db/upgrade/auto_upgrade.h"
#include "db/upgrade/upgrade_notice.h"
#include "db/upgrade/upgrade_run.h"
#include "common/progress.h"
#include "tests/support/scripted_ui.h"

#include <gmock/gmock.h>

namespace qb::test {
namespace {

using db::UpgradeOutcome;
namespace MsgResult = qb::common::MsgResult;

// Takes the place of the upgrade notice and counts its showings and closings, so a test can tell
// an upgrade that asked first from a silent one.
class RecordingNotice : public db::UpgradeNotice {
public:
    void show() override { ++shown; }
    void setStep(const QString& text) override {
        if (!text.isEmpty())
            steps << text;
    }
    void close() override { ++closed; }
    int shown = 0;
    int closed = 0;
    QStringList steps;
};

// A reported failure at a place of the sequence, switched by the test.
bool g_failStep12 = false;
void installFailingAction() {
    // The action stays registered for the rest of the process, so it is added once however many
    // tests run. Added twice, it would fail twice in one forced run, and the test that counts a
    // single error box would break.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    db::AddUpgradeStepAction(12, [](db::UpgradeRun& run) {
        run.act([]() -> Result<void> {
            // The switch is read when the step runs, not when the action is added, so a test can
            // fail one run and let the next one pass on the same file.
            if (g_failStep12)
                return Error{3260, QStringLiteral("table locked")};
            return {};
        });
    });
}

class UpgradeSequence : public UpgradeFixture {
protected:
    void SetUp() override {
        UpgradeFixture::SetUp();
        installFailingAction();
        g_failStep12 = false;
        // Only a pointer to the member is installed, so TearDown must put the previous notice back
        // before this fixture is destroyed.
        m_previousNotice = db::InstallUpgradeNotice(&notice);
    }
    void TearDown() override {
        db::InstallUpgradeNotice(m_previousNotice);
        g_failStep12 = false;
        UpgradeFixture::TearDown();
    }
    ScriptedUi ui;
    // Declared after ui because it refers to it: members are built in this order and destroyed in
    // reverse.
    ScopedUi installed{ui};
    RecordingNotice notice;

private:
    db::UpgradeNotice* m_previousNotice = nullptr;
};

TEST_F(UpgradeSequence, TemplateMadeSetUpgradesWithoutQuestionAndEndsStamped) {
    const QString set = newSetFromTemplate();
    EXPECT_TRUE(stamp(set).isEmpty());  // the template has no stamp column

    EXPECT_EQ(db::UpgradeAccountSetIfNeeded(set), UpgradeOutcome::Upgraded);

    EXPECT_TRUE(ui.boxes().empty());
    EXPECT_EQ(notice.shown, 0);
    auto db = open(set);
    EXPECT_EQ(db->scalar("SELECT LastAppWriterID FROM GLPref")->toInt(), db::kCurrentWriterStamp);
    EXPECT_EQ(db->scalar("SELECT FDBName FROM GLPref")->toText(), "Plume");
    // The last steps of the sequence and the three late tables ran.
    EXPECT_TRUE(db->columnExists("GLLog", "FComputer"));
    for (const char* table : {"GLAcctCheck1", "GLCustType", "GLUnit", "GLVchCheck", "GLAcctWarning"})
        EXPECT_TRUE(db->tableExists(table)) << table;
    EXPECT_EQ(db->scalar("SELECT YesNoVal FROM GLOptions WHERE OptionName = 'GL_VchUseDetailObj'")->toInt(), 1);
    // Closes this connection before expectSound opens its own on the same file.
    db.reset();
    expectSound(set);
    // The status text of files that had the bank salary table is not shown.
    EXPECT_FALSE(ui.statusHistory().contains(QString::fromUtf8(db::kUpgradeStatusText)));
}

struct StampCase {
    const char* name;
    std::int64_t stamp;  // -1: no stamp column
    const char* upgradeAis;
    bool asks;
    UpgradeOutcome outcome;
};
// gtest finds this overload by the argument's type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const StampCase& c, std::ostream* os) { *os << c.name; }

class UpgradeTrigger : public UpgradeSequence, public ::testing::WithParamInterface<StampCase> {};

// The file's stamp decides: below 19900101, or without one, the upgrade runs silently; from
// 19900101 on it asks first; from 20060418 on it does not run. UpgradeAIS set to "1" overrides
// this, so even a current file is asked about and upgraded.
TEST_P(UpgradeTrigger, AsksOnlyAfterAReleaseThatAsked) {
    const StampCase& c = GetParam();
    setUpgradeAis(QString::fromUtf8(c.upgradeAis));
    const QString set = newSetFromTemplate();
    // A stamp of -1 leaves the column out and 0 adds it holding 0, so two different files are
    // tested for the same silent upgrade.
    if (c.stamp >= 0)
        setStamp(set, c.stamp);
    // Queued in every case; where no question is due, the check for empty boxes below proves that
    // none was put.
    ui.answer(MsgResult::Yes);

    EXPECT_EQ(db::UpgradeAccountSetIfNeeded(set), c.outcome);

    if (c.asks) {
        ASSERT_EQ(ui.boxes().size(), 1u);
        EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8(db::kUpgradeQuestion));
        EXPECT_EQ(ui.lastBox().title, QString::fromUtf8("系统提示"));
        EXPECT_EQ(notice.shown, 1);
        EXPECT_EQ(notice.closed, 1);
    } else {
        EXPECT_TRUE(ui.boxes().empty());
        EXPECT_EQ(notice.shown, 0);
    }
    // A file that needs no upgrade keeps its own stamp: "newer" must still read 20070101 and not
    // be lowered to the current value. The -1 of "no_column" is not compared, as that case ends
    // Upgraded.
    const std::int64_t expected = c.outcome == UpgradeOutcome::Upgraded ? db::kCurrentWriterStamp : c.stamp;
    EXPECT_EQ(stamp(set).toInt(), expected);
}

// The cases sit on both sides of each limit: 19900100 against 19900101 for the question, and "1"
// against "2" for the forcing value.
INSTANTIATE_TEST_SUITE_P(
    Stamps, UpgradeTrigger,
    ::testing::Values(StampCase{"no_column", -1, "", false, UpgradeOutcome::Upgraded},
                      StampCase{"stamp_0", 0, "", false, UpgradeOutcome::Upgraded},
                      StampCase{"stamp_19900100", 19900100, "", false, UpgradeOutcome::Upgraded},
                      StampCase{"stamp_19900101", 19900101, "", true, UpgradeOutcome::Upgraded},
                      StampCase{"current", 20060418, "", false, UpgradeOutcome::NotNeeded},
                      StampCase{"newer", 20070101, "", false, UpgradeOutcome::NotNeeded},
                      StampCase{"current_forced", 20060418, "1", true, UpgradeOutcome::Upgraded},
                      StampCase{"forced_other_value", 20060418, "2", false, UpgradeOutcome::NotNeeded}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpgradeSequence, AnsweringNoLeavesTheFileUntouched) {
    const QString set = newSetFromTemplate();
    setStamp(set, 19900101);
    // Taken after setStamp, which itself changes the file, so a difference can only come from the
    // upgrade call.
    const QString before = DumpText(set);
    ui.answer(MsgResult::No);

    EXPECT_EQ(db::UpgradeAccountSetIfNeeded(set), UpgradeOutcome::Declined);

    EXPECT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(notice.shown, 0);
    EXPECT_EQ(DumpText(set), before);
}

TEST_F(UpgradeSequence, ReportedErrorStopsWithOldStampAndNextOpeningCompletes) {
    const QString set = newSetFromTemplate();
    g_failStep12 = true;

    EXPECT_EQ(db::UpgradeAccountSetIfNeeded(set), UpgradeOutcome::Failed);

    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8(db::kUpgradeErrorText));
    // The stamp column may be missing here, since an empty Value also reads as 0; what matters is
    // that the next opening sees a file still to be upgraded.
    EXPECT_EQ(stamp(set).toInt(), 0);
    {
        auto db = open(set);
        // Work done before the failing step stays in the file, so the second run below has to cope
        // with columns that already exist.
        EXPECT_TRUE(db->columnExists("GLPref", "FPrintJnl"));          // before the failure
        EXPECT_FALSE(db->columnExists("GLVchGroup", "FGroupType"));   // after it
        EXPECT_FALSE(db->tableExists("GLAcctCheck1"));                // the late tables wait too
    }

    g_failStep12 = false;
    // Without this the error box of the first run would still be listed and the check for no boxes
    // would fail.
    ui.clearRecords();
    EXPECT_EQ(db::UpgradeAccountSetIfNeeded(set), UpgradeOutcome::Upgraded);
    EXPECT_TRUE(ui.boxes().empty());
    EXPECT_EQ(stamp(set).toInt(), db::kCurrentWriterStamp);
    EXPECT_TRUE(open(set)->columnExists("GLVchGroup", "FGroupType"));
    expectSound(set);
}

// Unlike the unforced run above, a failing step here costs one error box only: the later steps
// run, the outcome is Upgraded and the stamp is written.
TEST_F(UpgradeSequence, ForcedUpgradeReportsEachFailureAndGoesOn) {
    setUpgradeAis("1");
    const QString set = newSetFromTemplate();
    g_failStep12 = true;
    ui.answer(MsgResult::Yes);

    EXPECT_EQ(db::UpgradeAccountSetIfNeeded(set), UpgradeOutcome::Upgraded);

    // Counted by text because the prompts also hold the upgrade question.
    EXPECT_EQ(ui.prompts().count(QString::fromUtf8(db::kUpgradeErrorText)), 1);
    EXPECT_EQ(stamp(set).toInt(), db::kCurrentWriterStamp);
    EXPECT_TRUE(open(set)->columnExists("GLVchGroup", "FGroupType"));
}

TEST_F(UpgradeSequence, SecondRunChangesNothing) {
    const QString set = newSetFromTemplate();
    {
        auto db = open(set);
        // Rows that the steps convert or rewrite on every run.
        ASSERT_TRUE(db->execScript(
                          "INSERT INTO GLObj (FClsID, FObjID, FObjName, FDeleted, FParentID, FLevel, FDetail) "
                          "VALUES (3, '001', '张三', 0, '*', 1, 1);"
                          "INSERT INTO GLEmp (FClsID, FObjID, FDuty, FId) VALUES (3, '001', '会计', '123456789012345');"
                          "INSERT INTO GLAcct (FAcctID, FAcctName, FClsID) VALUES ('102', '银行存款', 0);")
                        .ok());
    }
    ASSERT_EQ(db::UpgradeAccountSetIfNeeded(set), UpgradeOutcome::Upgraded);
    {
        // What a user then sets: vouchers may take parent items (advanced
        // options), the receipt voucher prints on a registered form.  A
        // forced upgrade at the next opening keeps both.
        auto db = open(set);
        // The upgrade sets this option to 1, as the first test shows, so 0 is a value that a step
        // rewriting it blindly would change.
        ASSERT_TRUE(db->execScript("UPDATE GLOptions SET YesNoVal = 0 WHERE OptionName = 'GL_VchUseDetailObj';"
                                   "UPDATE GLNoteType SET FInUse = 1, FNotePrintID = 2 WHERE FID = 24;")
                        .ok());
    }
    // Dumped after the user's edits, so the comparison catches a lost edit as well as a row
    // converted twice.
    const QString first = DumpText(set);

    // Without forcing, the current stamp would end the second call as NotNeeded and the steps
    // would not be run again.
    setUpgradeAis("1");
    ui.answer(MsgResult::Yes);
    ASSERT_EQ(db::UpgradeAccountSetIfNeeded(set), UpgradeOutcome::Upgraded);

    EXPECT_EQ(DumpText(set), first);
    expectSound(set);
}

TEST_F(UpgradeSequence, BankSalaryTableShowsTheUpgradeStatusText) {
    const QString set = newSetFromTemplate();
    // An empty table with one column is enough: its presence alone brings up the text, which the
    // template-made set in the first test does not show.
    ASSERT_TRUE(open(set)->execScript("CREATE TABLE BankPayFile (FID INTEGER)").ok());

    ASSERT_EQ(db::UpgradeAccountSetIfNeeded(set), UpgradeOutcome::Upgraded);

    // Looked up in the history because the ready text has replaced it by the time the call
    // returns.
    EXPECT_TRUE(ui.statusHistory().contains(QString::fromUtf8(db::kUpgradeStatusText)));
    EXPECT_EQ(ui.statusText(), QString::fromUtf8(qb::common::kReadyText));  // reset at the end
}

}  // namespace
}  // namespace qb::test

namespace qb::test {
namespace {

// The first opening of a new set shows where the upgrade is: a bar over its
// steps and the name of each named step in the status panel.
class UpgradeProgress : public UpgradeFixture {
protected:
    ScriptedUi ui;
    ScopedUi installed{ui};
};

TEST_F(UpgradeProgress, FirstOpeningShowsTheStepsAndABarThatReachesItsEnd) {
    const QString set = newSetFromTemplate();

    ASSERT_EQ(db::UpgradeAccountSetIfNeeded(set), UpgradeOutcome::Upgraded);

    const QStringList& texts = ui.statusHistory();
    for (const char* text : {db::kUpgradeNoticeText, "往glPrnformat增加列", "增加：GLOptions",
                             "升级GLcls中定义的核算项目表格过程", "往GLObj增加列", "创建GLAcctCheck1"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;
    // In the order they run: the column step before the main sequence.
    EXPECT_LT(texts.indexOf(QString::fromUtf8("往glPrnformat增加列")), texts.indexOf(QString::fromUtf8("增加：GLOptions")));
    // Also guards the next check, which a bar that was never started could pass with 0 equal to 0.
    EXPECT_GT(ui.progressMax(), 60);
    EXPECT_EQ(ui.progressValue(), ui.progressMax());
    EXPECT_FALSE(ui.progressVisible());
    EXPECT_EQ(ui.statusText(), QString::fromUtf8(qb::common::kReadyText));
}

}  // namespace
}  // namespace qb::test
