#include "admin/sample_set.h"

#include "admin/account_register.h"
#include "common/app_session.h"
#include "common/messages.h"
#include "db/schema/template.h"
#include "platform/profile/app_paths.h"
#include "platform/sql/db.h"

#include <QDate>
#include <QFileInfo>

namespace qb::admin {

QString SampleAccountSetPath() { return DataFolder() + QStringLiteral("Sample.ais"); }

NewAccountSetPlan SampleAccountSetPlan(int year) {
    NewAccountSetPlan plan;
    plan.company = QStringLiteral("样例公司");
    plan.baseCyID = QStringLiteral("RMB");
    plan.baseCyName = QStringLiteral("人民币");
    plan.codeLevels = 3;
    plan.levelLengths = {4, 2, 2};
    plan.startYear = year;
    plan.startPeriod = 1;
    return plan;
}

Result<void> CreateAccountSetAsManager(Db& manager, const QString& path, const NewAccountSetPlan& plan) {
    auto failed = [](const QString& text) -> Result<void> {
        common::ShowInfo(text);
        return Error{0, text};
    };
    QString registerPath;
    if (!GetManagerDbLocation(manager, registerPath)) {
        registerPath = DataFolder() + QStringLiteral("VxAisMng.QVM");
        if (auto r = EnsureRegisterFile(registerPath); !r)
            return failed(r.error().text);
        if (auto r = SetManagerDbLocation(manager, registerPath); !r)
            return failed(r.error().text);
    }
    if (auto t = db::EnsureTemplateAccountSet(); !t)
        return failed(QStringLiteral("找不到账套模板文件，不能创建新账套。"));

    auto user = manager.prepare(QStringLiteral("SELECT FUser, FbinPID FROM SysUsers WHERE FUser = ?"));
    if (!user)
        return failed(user.error().text);
    user->bind(1, QStringLiteral("Manager"));
    if (auto found = user->next(); !found || !*found)
        return failed(QStringLiteral("管理数据库中没有用户 Manager，不能创建账套。"));
    CreationContext ctx;
    ctx.manager = &manager;
    ctx.templatePath = db::TemplateAccountSetPath();
    ctx.userName = user->getText(0);
    ctx.userId = user->getBlob(1);
    user->reset();
    // The regime follows the company type, as the wizard's choice gives it.
    ctx.driftRegime = FollowsSmallEnterpriseRegime(manager, plan.companyType + 1);

    // The creation logs and stamps as the current user: the creator, for its time.
    common::AppSession& session = common::CurrentSession;
    const QString userBefore = session.userName;
    const QByteArray idBefore = session.FbinPID;
    session.userName = ctx.userName;
    session.FbinPID = ctx.userId;
    const bool ok = CreateAccountSet(path, plan, ctx);
    session.userName = userBefore;
    session.FbinPID = idBefore;
    if (!ok)
        return Error{0, QStringLiteral("不能创建账套 %1").arg(path)};
    return {};
}

bool EnsureSampleAccountSet(Db& manager, bool firstStart) {
    if (!firstStart)
        return true;
    const QString path = SampleAccountSetPath();
    // A sample left by a first start cut off before its end is proposed as
    // it stands.
    if (!QFileInfo::exists(path) &&
        !CreateAccountSetAsManager(manager, path, SampleAccountSetPlan(QDate::currentDate().year())))
        return false;
    // The first logon proposes the sample to the built-in user, as a later
    // one proposes the last set used.
    auto last = manager.scalar(QStringLiteral("SELECT COUNT(*) FROM SysUsers WHERE FLastUser = 1"));
    if (last && last->toInt() == 0)
        (void)manager.exec(QStringLiteral("UPDATE SysUsers SET FLastUser = 1, FLastDb = ? WHERE FUser = ?"),
                           {path, QStringLiteral("Manager")});
    return true;
}

}  // namespace qb::admin
