#include "tests/reports/report_fixture.h"

#include "admin/account_set.h"
#include "admin/logon.h"
#include "admin/manager_db.h"
#include "common/input_box.h"
#include "db/current_db.h"
#include "db/schema/template.h"

#include <QLineEdit>
#include <QPushButton>

namespace qb::test {

void ReportSetFixture::SetUp() {
    AdminFixture::SetUp();
    admin::NewAccountSetPlan plan;
    plan.company = QStringLiteral("测试公司");
    plan.presetChart = -1;
    plan.companyType = 0;
    plan.baseCyID = "RMB";
    plan.baseCyName = QStringLiteral("人民币");
    plan.codeLevels = 3;
    plan.levelLengths = {4, 2, 2};
    plan.startYear = 2024;
    plan.startPeriod = 1;
    set = path("reports.AIS");
    ASSERT_TRUE(db::EnsureTemplateAccountSet().ok());
    const common::AppSession saved = common::CurrentSession;
    admin::VerifiedUser manager;
    ASSERT_TRUE(admin::ReadVerifiedUser(*admin::ManagerDb(), QStringLiteral("Manager"), &manager));
    admin::ApplyVerifiedUser(manager);
    ASSERT_TRUE(admin::CreateAccountSet(set, plan, false)) << ui.prompts().join("|").toStdString();
    common::CurrentSession = saved;
    common::SetInputBoxAnswerer([this](common::dlgInputBox& box) {
        const QString text = m_inputs.isEmpty() ? QString() : m_inputs.takeFirst();
        if (text.isEmpty()) {
            box.btnCancel()->click();
            return;
        }
        box.txtInput()->setText(text);
        box.btnOK()->click();
    });
}

void ReportSetFixture::TearDown() {
    common::SetInputBoxAnswerer({});
    admin::DetachAccountSet();
    AdminFixture::TearDown();
}

bool ReportSetFixture::openSet() {
    if (!logOnAndOpen(set, QStringLiteral("Manager")))
        return false;
    db = db::CurrentDb();
    return db != nullptr;
}

void ReportSetFixture::answerInputs(const QStringList& texts) {
    m_inputs = texts;
}

}  // namespace qb::test
