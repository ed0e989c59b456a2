/*
 * Opens the contract windows for the navigator and holds the two function slots the contract
 * windows share: the document hook and the step navigator. A command first needs an open set and
 * the user's right; then it writes its log entry or passes the log id to a launcher, which creates
 * the window through the callbacks given here. The contract to show travels in the shared
 * ContractToOpen() record, which has to be filled before ShowContractDocument is called.
 * RegisterContractCommands ties the commands to their menu names and decides when two of them are
 * shown.
 */
#include "contacts/contracts/contract_commands.h"

#include "admin/rights.h"
#include "common/commands/command_table.h"
#include "common/messages.h"
#include "common/progress.h"
#include "contacts/contracts/contract_records.h"
#include "contacts/contracts/dlgFindVct.h"
#include "contacts/contracts/dlgEditContact.h"
#include "contacts/contracts/dlgListCtType.h"
#include "contacts/contracts/frmCTRpt.h"
#include "contacts/contracts/frmContract.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "db/scratch_db.h"
#include "db/schema/schema.h"

#include <new>

namespace qb::contacts {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The slot is a function-local static, built at first use, so it can be set at start-up whatever
// the order of static initialisation. It is empty until SetContractDocumentHook fills it.
std::function<void(bool)>& documentHook() {
    static std::function<void(bool)> hook;
    return hook;
}

ContractNavigator& navigatorSlot() {
    static ContractNavigator navigator;
    return navigator;
}

// Answers false without an open set too, so a caller cannot tell that case from an initialisation
// still open.
bool initClosedNow() {
    Db* db = db::CurrentDb();
    return db && ContractInitClosed(*db);
}

// The opening shared by OpenContractInit and OpenContractQuery. A null from create means that
// there is no scratch database, which the journal needs beside the set's own.
books::BookOpening<frmContract> journalOpening() {
    books::BookOpening<frmContract> o;
    o.create = [](Db& db) -> frmContract* {
        if (!db::TempDb())
            return nullptr;
        return new frmContract(db, *db::TempDb());
    };
    o.accepted = [](frmContract& w) {
        books::SettleAfterDialog();
        w.RefreshFromFilter();
    };
    return o;
}

}  // namespace

void RegisterContractScratchTables() {
    // The scratch copy is created from the current DDL of ContractShow, so its columns follow the
    // schema and are not listed a second time here.
    db::RegisterScratchTables(
        {QStringLiteral("contracts"), {{QStringLiteral("ContractShow"), db::CurrentTableDdl(QStringLiteral("ContractShow"))}}});
}

void SetContractDocumentHook(std::function<void(bool)> hook) {
    documentHook() = std::move(hook);
}

bool HasContractDocument() {
    return bool(documentHook());
}

void ShowContractDocument(bool atEntries) {
    if (!documentHook())
        return;
    common::BeginWait();
    try {
        // The hook is copied, so the function being run stays alive even if the slot is replaced
        // while the document is open. The wait ends before the call because the document is modal
        // and would otherwise run under it.
        const auto hook = documentHook();
        common::EndWait();
        hook(atEntries);
    } catch (const std::bad_alloc&) {
        common::EndWait();
        common::ReportError(u("内存不够！"));
    }
}

void SetContractNavigator(ContractNavigator navigator) {
    navigatorSlot() = std::move(navigator);
}

const ContractNavigator& CurrentContractNavigator() {
    return navigatorSlot();
}

void OpenContractTypes() {
    Db* db = db::CurrentDb();
    if (!db || !admin::HasAccess(3, 0, 2, true))
        return;
    db::WriteLog(*db, QStringLiteral("CT01"), db::LogState::Started);
    dlgListCtType list(*db);
    list.exec();
    // The dialog's result is not looked at: Succeeded here says that the list was shown and
    // closed, not that a type was changed.
    db::WriteLog(*db, QStringLiteral("CT01"), db::LogState::Succeeded);
}

void OpenNewContract() {
    Db* db = db::CurrentDb();
    if (!db || !HasContractDocument() || !admin::HasAccess(3, 0, 4, true))
        return;
    db::WriteLog(*db, QStringLiteral("CT03001"), db::LogState::Started);
    // The mode goes into the shared record before the document opens, since the document takes its
    // mode from there.
    ContractToOpen().mode = ContractMode::New;
    ShowContractDocument();
    db::WriteLog(*db, QStringLiteral("CT03001"), db::LogState::Succeeded);
}

void OpenContractInit() {
    Db* db = db::CurrentDb();
    if (!db || !admin::HasAccess(3, 0, 4, true))
        return;
    // A journal already open is brought forward before the log is touched, so CT02 records new
    // openings only.
    if (frmContract* open = ContractJournalLauncher::window()) {
        books::BringBookWindowForward(open);
        return;
    }
    db::WriteLog(*db, QStringLiteral("CT02"), db::LogState::Started);
    // The journal lists by the filter as it is when loaded, unshown.
    if (ContractJournalLauncher::openWithPreset({}, false, journalOpening()))
        db::WriteLog(*db, QStringLiteral("CT02"), db::LogState::Succeeded);
    else
        db::WriteLog(*db, QStringLiteral("CT02"), db::LogState::Failed);
}

void OpenContractQuery() {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    // Any one of the three rights is enough, so they are tested silently first. When all three are
    // missing, the first is asked again with its message, and the user sees one refusal instead of
    // three.
    if (!admin::HasAccess(3, 0, 8, false) && !admin::HasAccess(3, 0, 16, false) &&
        !admin::HasAccess(3, 0, 32, false)) {
        admin::HasAccess(3, 0, 8, true);  // the refusal
        return;
    }
    auto o = journalOpening();
    // Added here and not in journalOpening() because OpenContractInit shows no filter that could
    // be cancelled.
    o.cancelled = [] { ContractJournalLauncher::unloadFilterLater(); };
    ContractJournalLauncher::open({0, QStringLiteral("CT04"), QStringLiteral("frmContract")}, o);
}

void OpenContractReports(int report) {
    Db* db = db::CurrentDb();
    if (!db || report < 0 || report > 2)
        return;
    // Each report has its own right: report 0 asks for (113, 2, 2), report 2 for (113, 4, 2). The
    // range test above also keeps the index into kNames within its three names.
    if (!admin::HasAccess(113, 2 + report, 2, true))
        return;
    if (frmCTRpt* open = ContractReportLauncher::window()) {
        books::BringBookWindowForward(open);
        return;
    }
    static const char* const kNames[] = {"合同清单", "合同处理情况表", "合同汇总表"};
    // The filter counts reports from 1, this function from 0: report 1 gives lCTRptID 2 and the
    // name 合同处理情况表. Both are set before the filter is opened, and after the test for an open
    // window, so an open report's filter is not switched to another report.
    dlgFilterCTRpt& f = ContractReportLauncher::filter();
    f.lCTRptID = report + 1;
    f.strCTRptName = u(kNames[report]);
    books::BookOpening<frmCTRpt> o;
    o.create = [](Db& db) -> frmCTRpt* {
        if (!db::TempDb())
            return nullptr;
        return new frmCTRpt(db, *db::TempDb());
    };
    o.accepted = [](frmCTRpt& w) {
        books::SettleAfterDialog();
        // The window takes over the accepted filter before it builds the report from it.
        w.ReadReportFilter();
        w.BuildContractReport();
    };
    o.cancelled = [] { ContractReportLauncher::unloadFilterLater(); };
    ContractReportLauncher::open({0, QStringLiteral("CT05"), QStringLiteral("frmCTRpt")}, o);
}

void RegisterContractCommands() {
    SetContractDocumentHook(ShowContractDocumentWindow);
    const QString stm = QStringLiteral("STM");
    common::RegisterNavigatorCommand({stm, QStringLiteral("MnuMCTDefine"), u("合同类别(&U)"), [] { OpenContractTypes(); }});
    common::RegisterNavigatorCommand({stm, QStringLiteral("mnuMCTInit"), u("合同初始化(&I)"), [] { OpenContractInit(); }});
    common::RegisterNavigatorCommand({stm, QStringLiteral("mnuMCTAddNew"), u("合同输入(&A)"), [] { OpenNewContract(); }});
    common::RegisterNavigatorCommand({stm, QStringLiteral("MnuMCTLook"), u("合同查询及兑现(&L)"), [] { OpenContractQuery(); }});
    common::RegisterNavigatorCommand({stm, QStringLiteral("MnuMCTRpt"), u("合同报表(&R)"), [] { OpenContractReports(0); }});
    // These tests are run when the navigator asks, so they follow the set's state. Without an open
    // set initClosedNow() is false: 合同初始化 then counts as shown, 合同输入 as hidden.
    common::SetNavigatorCommandShown(QStringLiteral("mnuMCTInit"), [] { return !initClosedNow(); });
    // The new contract needs the document window.
    common::SetNavigatorCommandShown(QStringLiteral("mnuMCTAddNew"),
                                     [] { return HasContractDocument() && initClosedNow(); });
}

}  // namespace qb::contacts
