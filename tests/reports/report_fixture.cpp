/*
 * Gives each report test its own account set on disk and replaces the program's dialogs with
 * scripted behaviour. SetUp makes the set but leaves it closed, so a test calls openSet before the
 * helpers that read or write through db. Input boxes draw their answers from the queue m_inputs.
 * The input box answerer and the window launcher are installed program-wide, so TearDown takes
 * them back before the base fixture cleans up.
 */
#include "tests/reports/report_fixture.h"
#include "tests/admin/test_set.h"

#include "admin/account_set.h"
#include "admin/logon.h"
#include "admin/manager_db.h"
#include "common/input_box.h"
#include "db/current_db.h"
#include "db/schema/template.h"

#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>
#include <QPushButton>

namespace qb::test {

void ReportSetFixture::SetUp() {
    AdminFixture::SetUp();
    set = path("reports.AIS");
    ASSERT_TRUE(CreateSetAsManager(set, TestSetPlan(-1))) << ui.prompts().join("|").toStdString();
    common::SetInputBoxAnswerer([this](common::dlgInputBox& box) {
        const QString text = m_inputs.isEmpty() ? QString() : m_inputs.takeFirst();
        // A box with no answer left is cancelled just like one given an empty text, so an
        // unexpected box cannot hold up the test.
        if (text.isEmpty()) {
            box.btnCancel()->click();
            return;
        }
        box.txtInput()->setText(text);
        box.btnOK()->click();
    });
}

void ReportSetFixture::TearDown() {
    // Without this check a test that never called showOpenedWindows would install the empty
    // m_previousLauncher.
    if (m_launcherInstalled)
        common::InstallWindowLauncher(m_previousLauncher);
    common::SetInputBoxAnswerer({});
    admin::DetachAccountSet();
    AdminFixture::TearDown();
}

// Call this at most once in a test: a second call would save this launcher as the previous one,
// and TearDown would then put it back.
void ReportSetFixture::showOpenedWindows() {
    m_previousLauncher = common::InstallWindowLauncher([](const common::LaunchPlan& plan) {
        QWidget* w = plan.create();
        w->resize(900, 600);
        w->show();
        return common::LaunchOutcome::Opened;
    });
    m_launcherInstalled = true;
}

std::int64_t ReportSetFixture::count(const QString& sql, const Params& params) {
    auto v = db->scalar(sql, params);
    EXPECT_TRUE(v.ok()) << sql.toStdString();
    return v ? v->toInt() : -1;
}

QList<int> ReportSetFixture::logStates(const char* id) {
    QList<int> out;
    auto q = db->prepare("SELECT FStatement FROM GLLog WHERE FFunctionID = ? ORDER BY rowid");
    q->bind(1, QString::fromLatin1(id));
    (void)q->forEach([&] { out << int(q->getInt(0)); });
    return out;
}

void ReportSetFixture::writeReceivedTemplate(int periodsPerYear) {
    // Item 205 goes in before 201, so within group 2 the insertion order differs from the order of
    // the ids.
    for (const char* sql : {"INSERT INTO MMRptGroup (FRptGroupID, FRptGroupName) VALUES (1, '资产负债表')",
                            "INSERT INTO MMRptGroup (FRptGroupID, FRptGroupName) VALUES (2, '利润表')",
                            "INSERT INTO MMRptItem (FItemID, FItemName, FGroupID) VALUES ('101', '货币资金', 1)",
                            "INSERT INTO MMRptItem (FItemID, FItemName, FGroupID) VALUES ('102', '应收账款', 1)",
                            "INSERT INTO MMRptItem (FItemID, FItemName, FGroupID) VALUES ('205', '营业收入', 2)",
                            "INSERT INTO MMRptItem (FItemID, FItemName, FGroupID) VALUES ('201', '营业成本', 2)"})
        ASSERT_TRUE(db->exec(QString::fromUtf8(sql)).ok()) << sql;
    ASSERT_TRUE(db->exec("INSERT INTO MMVersion (FMotherID, FCsPeriodsPerYear) VALUES ('M01', ?)", {periodsPerYear})
                    .ok());
}

// A cell at row 2, column 3 named X with year 0, period 1, a nonzero FIsAccuAmt and real period 1
// gives "2,3 X 0 1 1 1".
QStringList ReportSetFixture::storedCellNames(int reportId, const std::function<int(int)>& real) {
    auto q = db->prepare("SELECT FRow, FCol, FCellName, FCellYear, FCellPeriod, FIsAccuAmt, FRealPeriod "
                         "FROM GLRptCells WHERE FRptID = ? ORDER BY FRow, FCol");
    EXPECT_TRUE(q.ok());
    QStringList stored;
    if (!q.ok())
        return stored;
    q->bind(1, reportId);
    (void)q->forEach([&] {
        const int realPeriod = int(q->getInt(6));
        stored << QStringLiteral("%1,%2 %3 %4 %5 %6 %7")
                      .arg(q->getInt(0))
                      .arg(q->getInt(1))
                      .arg(q->getText(2))
                      .arg(q->getInt(3))
                      .arg(q->getInt(4))
                      .arg(q->getInt(5) != 0)
                      .arg(real ? real(realPeriod) : realPeriod);
    });
    return stored;
}

bool ReportSetFixture::openSet() {
    if (!logOnAndOpen(set, QStringLiteral("Manager")))
        return false;
    db = db::CurrentDb();
    return db != nullptr;
}

// Replaces the answers still waiting instead of adding to them.
void ReportSetFixture::answerInputs(const QStringList& texts) {
    m_inputs = texts;
}

}  // namespace qb::test
