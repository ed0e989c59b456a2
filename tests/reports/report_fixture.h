#pragma once
// An account set made by CreateAccountSet with the first company type's
// preset chart (what "qbtool create --type 1" and the wizard make, its
// balance sheet in the old report layout), created by the manager
// database's "Manager".  `open()` logs him on and opens it; the first
// opening converts the report.

#include "admin/create_account_set.h"
#include "common/commands/launch_plan.h"
#include "platform/sql/db.h"
#include "tests/admin/admin_fixture.h"

#include <QList>
#include <cstdint>
#include <functional>

namespace qb::test {

class ReportSetFixture : public AdminFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    // The set file, made in SetUp and not yet opened.
    QString set;
    // Logs on as Manager and opens the set; db is then the open set.
    bool openSet();
    // Answers the next input boxes with these texts (OK), in order; an
    // empty text cancels.
    void answerInputs(const QStringList& texts);
    // From now on the windows the commands open come up shown (900 x 600);
    // TearDown brings the window runner before back.
    void showOpenedWindows();
    // A count the statement gives on the open set (-1 when it fails).
    std::int64_t count(const QString& sql, const Params& params = {});
    // The log states of a function id, in order.
    QList<int> logStates(const char* id);
    // The rows the receipt of a parent's template writes: the groups, the
    // items with FGroupID and the cycle in MMVersion.
    void writeReceivedTemplate(int periodsPerYear);
    // The report's stored cell names, one "row,col name year period
    // accumulated real" a cell in cell order; `real` maps FRealPeriod
    // (shown as stored when not given).
    QStringList storedCellNames(int reportId, const std::function<int(int)>& real = {});

    Db* db = nullptr;
    QStringList m_inputs;

private:
    common::WindowLauncher m_previousLauncher;
    bool m_launcherInstalled = false;
};

}  // namespace qb::test
