/*
 * Prepares a process so that fuzz targets can work on real account sets without a screen or a
 * person answering. StartWithSets comes first: it builds the application, installs the answering
 * UI and fills the session that later calls run under. CreateSet then writes a set file, and
 * OpenSet makes it the current database, which CloseSet detaches. MakeSourceSet chains these and
 * adds posted vouchers.
 */
#include "tests/fuzz/fuzz_set_support.h"

#include "admin/account_register.h"
#include "admin/account_set.h"
#include "admin/manager_db.h"
#include "admin/sample_set.h"
#include "common/app_session.h"
#include "common/silent_ui_service.h"
#include "db/current_db.h"
#include "modules/module_list.h"
#include "period/entries_import.h"
#include "period/posting_run.h"
#include "platform/sql/db.h"
#include "tests/fuzz/fuzz_support.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

namespace qb::fuzz {
namespace {

// Says yes to every question, so the readers' replace and go-on questions
// let the run reach the file's contents; otherwise shows nothing.
class QuietUi : public common::SilentUiService {
public:
    int messageBox(const QString& prompt, int style, const QString& title) override {
        // The low three bits carry the button choice, so other flags in the style do not disturb
        // the comparison.
        const int buttons = style & 7;
        if (buttons == common::MsgStyle::YesNo || buttons == common::MsgStyle::YesNoCancel)
            return common::MsgResult::Yes;
        return SilentUiService::messageBox(prompt, style, title);
    }
};

// Never destroyed, like the application object (see fuzz_support.cpp).
QuietUi* g_ui = nullptr;
bool g_open = false;

}  // namespace

void StartWithSets(int* argc, char*** argv) {
    if (g_ui)
        return;
    // Qt reads the platform name while the application is constructed, so this must be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
    Start(argc, argv);  // keeps the application made above
    modules::RegisterModules();
    g_ui = new QuietUi;
    common::InstallUiService(g_ui);
    (void)admin::OpenManagerDb();
    (void)admin::EnsureRegisterLocation();
    auto manager = admin::OpenManagerDatabase();
    // g_ui is already set here, so a later call returns at once and does not retry the logon.
    if (!manager)
        return;
    auto q = (*manager)->prepare(QStringLiteral("SELECT FUser, FbinPID FROM SysUsers WHERE FUser = ?"));
    if (!q)
        return;
    q->bind(1, QStringLiteral("Manager"));
    if (q->next().valueOr(false)) {
        common::CurrentSession.userName = q->getText(0);
        common::CurrentSession.FbinPID = q->value(1).toBlob();
    }
}

bool CreateSet(const QString& path) {
    auto manager = admin::OpenManagerDatabase();
    if (!manager)
        return false;
    admin::NewAccountSetPlan plan;
    plan.company = QStringLiteral("样例公司");
    plan.baseCyID = QStringLiteral("RMB");
    plan.baseCyName = QStringLiteral("人民币");
    plan.codeLevels = 3;
    // One length per code level, so the count must match codeLevels: full codes run to 4, 6 and 8
    // characters.
    plan.levelLengths = {4, 2, 2};
    plan.startYear = 2024;
    plan.startPeriod = 1;
    return admin::CreateAccountSetAsManager(**manager, path, plan).ok();
}

Db* OpenSet(const QString& path) {
    // Closing comes before the existence check, so even a failed open invalidates the Db pointer
    // handed out earlier.
    CloseSet();
    if (!QFileInfo::exists(path))
        return nullptr;
    g_open = admin::OpenAccountSet(path, false);
    return g_open ? db::CurrentDb() : nullptr;
}

void CloseSet() {
    // Also a set another call made current (an import into a new set).
    if (g_open || db::CurrentDb())
        admin::DetachAccountSet();
    g_open = false;
}

Db* MakeSourceSet(const QString& path) {
    if (!CreateSet(path))
        return nullptr;
    Db* db = OpenSet(path);
    if (!db)
        return nullptr;
    const QString csv = ScratchFolder() + QStringLiteral("entries.csv");
    QFile f(csv);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return nullptr;
    // Three vouchers, each balanced over entries 0 and 1 (500, 80.25 and 20). The last summary
    // holds a comma, hence its quotes.
    f.write("period,group,num,entry,date,account,debit,credit,summary\n"
            "1,记,1,0,2024-01-10,6602,500,0,办公费\n"
            "1,记,1,1,2024-01-10,2202,0,500,办公费\n"
            "1,收,1,0,2024-01-12,1001,80.25,0,销售收款\n"
            "1,收,1,1,2024-01-12,6001,0,80.25,销售收款\n"
            "1,记,2,0,2024-01-20,6602,20,0,\"差旅费, 市内\"\n"
            "1,记,2,1,2024-01-20,1001,0,20,\"差旅费, 市内\"\n");
    // Flushes the rows to disk before the import reads the file by its path.
    f.close();
    if (!period::ImportEntriesCsv(*db, csv, common::CurrentSession.userName).ok())
        return nullptr;
    period::PostingRequest posting;
    posting.ignoreCheckRule = true;
    // A failure here or in the import returns nullptr but leaves the set open until the next
    // CloseSet or OpenSet.
    if (period::RunPosting(*db, posting).outcome != period::PostingOutcome::Posted)
        return nullptr;
    return db;
}

}  // namespace qb::fuzz
