#include "exchange/description_import.h"

#include "admin/account_set_version.h"
#include "admin/admin_globals.h"
#include "common/messages.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "db/schema/rights_catalogue.h"
#include "exchange/consolidation_items.h"
#include "platform/sql/db.h"
#include "exchange/report_import.h"
#include "reports/report_dialogs.h"
#include "voucher/descriptions/dlgFindExp.h"

#include <QApplication>
#include <QFileDialog>
#include <vector>

namespace qb::exchange {

namespace {

SourceSetChooser& chooser() {
    static SourceSetChooser c = [](const QString& title) {
        return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, QString(),
                                            QStringLiteral("账套文件 (*.AIS *.ais);;所有文件 (*)"));
    };
    return c;
}

struct SourceGroup {
    qint64 id = 0;
    QString name;
};

void fail(Db& db, int state) {
    common::Ui().setStatusText(QString());
    db::WriteLog(db, QStringLiteral("K005"), state);
}

}  // namespace

void SetSourceSetChooser(SourceSetChooser c) { chooser() = std::move(c); }

QString ChooseSourceSet(const QString& title) { return chooser()(title); }

bool ImportDescriptionsFromSet(Db& target, const QString& sourcePath) {
    db::WriteLog(target, QStringLiteral("K005"), 1);
    common::Ui().setStatusText(QStringLiteral("正在引入摘要..."));
    if (sourcePath.trimmed().isEmpty()) {
        fail(target, 4);
        return false;
    }
    Db::Options options;
    options.mode = Db::Mode::ReadOnly;
    auto source = Db::open(sourcePath, options);
    if (!source) {
        common::ReportError(source.error().text);
        fail(target, 4);
        return false;
    }
    Db& src = **source;
    std::vector<SourceGroup> groups;
    std::vector<std::pair<qint64, QString>> descriptions;  // group id, text
    if (src.tableExists(QStringLiteral("GLExpGroup"))) {
        if (auto q = src.prepare(QStringLiteral("SELECT FExpGroupID, FExpGroupName FROM GLExpGroup "
                                                "ORDER BY FExpGroupName, FExpGroupID")))
            (void)q->forEach([&] { groups.push_back({q->getInt(0), q->getText(1).trimmed()}); });
    }
    if (src.tableExists(QStringLiteral("GLExp"))) {
        if (auto q = src.prepare(QStringLiteral("SELECT FExpGroupID, FExp FROM GLExp ORDER BY FExpID")))
            (void)q->forEach([&] { descriptions.emplace_back(q->getInt(0), q->getText(1)); });
    }
    if (groups.empty() && descriptions.empty()) {
        common::ShowInfo(QStringLiteral("源账套摘要库为空。"));
        fail(target, 2);
        return false;
    }
    common::Ui().setWaitCursor(true);
    bool ok = true;
    {
        WriteTransaction t(target);
        ok = t.active();
        for (const SourceGroup& g : groups) {
            if (!ok)
                break;
            auto existing =
                target.scalar(QStringLiteral("SELECT FExpGroupID FROM GLExpGroup WHERE FExpGroupName = ? "
                                             "ORDER BY FExpGroupID LIMIT 1"),
                              {g.name});
            if (!existing) {
                ok = false;
                break;
            }
            qint64 id = 0;
            if (existing->isMissing()) {
                ok = target.exec(QStringLiteral("INSERT INTO GLExpGroup (FExpGroupName) VALUES (?)"), {g.name}).ok();
                id = target.lastInsertId();
            } else {
                id = existing->toInt();
            }
            // Descriptions whose group the source does not know stay behind.
            for (const auto& [group, text] : descriptions) {
                if (group != g.id || !ok)
                    continue;
                ok = target.exec(QStringLiteral("INSERT INTO GLExp (FExp, FExpGroupID) VALUES (?, ?)"), {text, id})
                         .ok();
            }
        }
        if (ok)
            ok = t.commit().ok();
    }
    common::Ui().setWaitCursor(false);
    common::Ui().setStatusText(QString());
    if (!ok) {
        common::ReportError(QStringLiteral("引入摘要过程中遇到错误。"));
        db::WriteLog(target, QStringLiteral("K005"), 2);
        return false;
    }
    common::Ui().beep();
    common::ShowMessageBox(QStringLiteral("引入摘要成功。"), common::MsgStyle::Information,
                           QStringLiteral("信息提示"));
    db::WriteLog(target, QStringLiteral("K005"), 3);
    return true;
}

bool StartDescriptionImport(QString& groupName) {
    Q_UNUSED(groupName);  // only the older libraries arrive under a new group
    Db* db = db::CurrentDb();
    if (!db)
        return false;
    const QString chosen = chooser()(QStringLiteral("引入摘要的源账套"));
    if (chosen.isEmpty())
        return false;
    QString probe = chosen;
    const int version = admin::DetectAccountSetVersion(probe);
    if ((version >= 512 && version <= 800) || version == 1024 || version == 1280)
        return ImportDescriptionsFromSet(*db, chosen);
    common::ShowInfo(chosen + QStringLiteral("不是一个") + admin::ProductTitle() + QStringLiteral("的账套文件。"));
    return false;
}

void RegisterExchangeModule() {
    db::RegisterLogFunctionNames({{"K005", "从其他账套引入摘要"}});
    voucher::SetDescriptionImportHook([](QString& name) { return StartDescriptionImport(name); });
    reports::SetReportImportHook([] { return StartReportImport(); });
    RegisterConsolidationItems();
}

}  // namespace qb::exchange
