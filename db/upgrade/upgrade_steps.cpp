// The main upgrade sequence as a table: number, step texts, error mode and
// the actions at that place.  Places without actions are kept for the
// modules whose tables they change; they add their actions at start-up.

#include "db/upgrade/steps_internal.h"
#include "db/upgrade/steps_subledger.h"
#include "db/upgrade/upgrade_notice.h"

#include "common/messages.h"
#include "common/progress.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "platform/sql/db_error.h"

#include <sqlite3.h>

namespace qb::db {

using namespace steps;

// A run begins with no batch open and not stopped. With continueOnError set, failed() still
// reports each error it does not drop, but the actions after it go on.
UpgradeRun::UpgradeRun(Db& db, bool continueOnError) : m_db(db), m_continue(continueOnError) {}

// A batch still open when the run ends is committed, not rolled back, so completed actions are
// kept. A destructor has nobody to return an error to, so a failed commit only has its current
// error cleared.
UpgradeRun::~UpgradeRun() {
    if (m_batch && !m_batch->commit())
        ClearCurrentError();
}

// Calling this again while a batch is open changes nothing, so successive actions share one write
// transaction until leaveBatch() or failed() closes it. A stopped run opens no new one.
void UpgradeRun::enterBatch() {
    if (m_batch || m_stopped)
        return;
    auto batch = std::make_unique<WriteTransaction>(m_db);
    if (!batch->active()) {
        // Nothing can be written now: the first action meets the same
        // condition and reports it.
        ClearCurrentError();
        return;
    }
    // Only an active transaction is stored, so a set m_batch means that there is something to
    // commit.
    m_batch = std::move(batch);
}

// True also when no batch is open. A failed commit goes through failed(), which applies the step's
// error mode and may stop the run.
bool UpgradeRun::leaveBatch() {
    if (!m_batch)
        return true;
    // Moving the batch out empties m_batch first. Otherwise failed() below would find it and try
    // to commit the same transaction again.
    std::unique_ptr<WriteTransaction> batch = std::move(m_batch);
    if (auto r = batch->commit(); !r) {
        batch.reset();  // rolled back
        failed(r.error());
        return false;
    }
    return true;
}

// Actions return nothing: they report through failed(), and this loop sees only the stopped flag.
// The batch is left open on return so that the next step can join it; EndUpgradeRun() closes the
// last one. An empty action list succeeds and still advances the progress.
bool RunUpgradeActions(UpgradeRun& run, const std::vector<UpgradeAction>& actions) {
    for (const UpgradeAction& action : actions) {
        if (run.stopped())
            break;
        // Asked before each action because failed() may have closed the batch during the previous
        // one; in a continuing run the next action then gets a fresh transaction.
        run.enterBatch();
        action(run);
    }
    // Repeated after the loop because the last action may have stopped the run, and a stopped step
    // must not advance the progress.
    if (run.stopped())
        return false;
    AdvanceUpgradeProgress();
    return true;
}

// The last commit can itself fail and stop the run, so the batch is closed first and stopped() is
// read only at the end.
bool EndUpgradeRun(UpgradeRun& run) {
    run.leaveBatch();
    common::EndWait();
    common::SetStatusText(QString());
    return !run.stopped();
}

// The text is shown in the notice and also kept, because failed() hands it to messageFor along
// with the error.
void UpgradeRun::setStep(const QString& text) {
    m_step = text;
    CurrentUpgradeNotice().setStep(text);
}

// Separates conditions of the moment, such as a lock, a full disk or a read-only file, from errors
// in the change itself. failed() reports the former even for steps whose errors are ignored.
bool IsPassingFailure(const Error& error) {
    if (DbErrc::isLock(error.code) || error.code == DbErrc::OpenedExclusively ||
        error.code == DbErrc::PermissionDenied)
        return true;
    // Codes below OtherBase carry no SQLite code. Without this test the mask could turn one into a
    // match: OtherBase - 251 gives -251, and -251 & 0xff is 5, which is SQLITE_BUSY.
    if (error.code < DbErrc::OtherBase)
        return false;
    // The low byte of an extended SQLite code is its primary code: SQLITE_IOERR_READ is 266, and
    // 266 & 0xff is 10, SQLITE_IOERR.
    switch ((error.code - DbErrc::OtherBase) & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL:
        return true;
    default:
        return false;
    }
}

// An ignored error leaves the batch open and is not counted. Any other error closes the batch, is
// counted and shown, and stops the run unless it was told to continue.
void UpgradeRun::failed(const Error& error) {
    if (m_errors == StepErrors::Ignored && !IsPassingFailure(error)) {
        ClearCurrentError();
        return;
    }
    // What completed stays in the file before the user is told; no
    // transaction stays open across the box.
    if (m_batch) {
        // Taken out of m_batch before the commit, so the next enterBatch() starts a new
        // transaction whatever the commit returns.
        std::unique_ptr<WriteTransaction> batch = std::move(m_batch);
        if (!batch->commit())
            ClearCurrentError();
    }
    ++m_reported;
    // Set after the commit above, whose own error was cleared, so the current error is the one
    // that the action met.
    SetCurrentError(error);
    if (messageFor)
        common::ShowInfo(messageFor(m_step, error));
    else
        common::ShowInfo(QString::fromUtf8(kUpgradeErrorText));
    if (!m_continue)
        m_stopped = true;
}

namespace {

using S = UpgradeStep;
constexpr StepErrors I = StepErrors::Ignored;
constexpr StepErrors R = StepErrors::Reported;

// RegisterOptions stands in steps 5 and 61, so a run over both calls it twice and it must bear
// repetition. Within a step the actions run in the order written here.
std::vector<UpgradeStep> makeSteps() {
    std::vector<UpgradeStep> s = {
        S{1, {}, I, {BankPayFileStatus}},
        S{2, {"增加：FAEndBal"}, I, {FixedAssetEndBal}},
        S{3, {"增加：GLOptions"}, I, {OptionsTable}},
        S{4, {}, I, {Regions}},
        S{5, {"往GLOptions增加记录过程"}, I, {RegisterOptions}},
        S{6, {}, I, {PrefFirstGroup, InventoryColumns}},
        S{7, {"删除：Cstm_???过程"}, I, {DropUserClassRelations}},
        S{8, {"增加：SysUsers"}, I, {SysUsersTable}},
        S{9, {"更改：GLNotePrint"}, R, {NotePrintSetting}},
        S{10, {"往表GLPref增加字段过程"}, R, {PrefAutoNum}},
        S{11, {}, I, {CashierRightsWord, BankAccountDate}},
        S{12, {}, R, {PrefAndLedgerPage}},
        S{13, {"往表GLVch增加字段过程"}, R, {VoucherInternalId}},
        S{14, {"去除表GlMclData的SecKey"}, R, {MclDataSecondaryKey}},
        S{15, {"往GLVchGroup增加列"}, R, {VoucherGroupTypes}},
        S{16, {"创建：GLVchMaxNum"}, R, {VoucherMaxNumbers}},
        S{17, {"更改GLVchTemplate的列"}, R, {TemplateColumns}},
        S{18, {"增加GLVchTemplateType"}, R, {TemplateTypes}},
        S{19, {}, R, {LedgerToItemColumns}},
        S{20, {}, R,
          {ShowTransQuantity, AccountHelperCodeAndBank, VoucherQuantityToDouble,
           QuantityColumnsToDouble}},
        S{21, {}, R, {PrefHelperAndBill, AssetCardProduceColumns, VoucherSettleNoAndClasses}},
        S{22, {"往GLCust增加列"}, R, {CustomerFax}},
        S{23, {"往GLAcct增加FIsCash"}, R, {AccountIsCash}},
        S{24, {"往GLEmp增加FBankAccount"}, R, {EmployeeBankAccount}},
        S{25, {"职员身份证号码升位，更改GLEmp的FId列宽度不成功"}, R, {EmployeeIdWidth}},
        S{26, {"创建并填充：GLDuty"}, I, {DutyList}},
        S{27, {"创建：GLEmpFilter", "创建：BankPayFile", "创建：LdgDblHead"}, I, {PayrollTables}},
        S{28, {}, I, {CashierTables}},
        S{29, {"创建：qryValidVch", "创建：qryValidVoucher"}, I, {VoucherQueries}},
        S{30, {"重创建查询：GLEmployee"}, I, {EmployeeQuery}},
        S{31, {"重创建查询：PADataEmp", "创建：PADataTemp", "重创建查询：PADataTextCross"}, I, {PayrollQueries}},
        S{32, {"往GLLdgCol增加FColHidden"}, I, {LedgerColumnHidden}},
        S{33, {"为TRBankJnl增加列", "为TRBankChkNote增加列", "为TRBankJnl增加FSettleDate"}, I, {CashierDateColumns}},
        S{34, {"为GLVchDetail增加列"}, I, {VoucherDetailQuantity}},
        S{35, {"更新GLRight", "更新GLRptRight", "更新GlTransBal的主键"}, I,
          {RightsBinaryUser, ReportRightsBinaryUser, TransBalKey}},
        S{36, {"往GLPref增加列"}, I, {PrefTaxRate}},
        S{37, {"创建IcNegQty", "更新GLLdgPage"}, I, {InventoryNegativeQty, LedgerPageMode}},
        S{38, {}, I, {}},
        S{39, {"创建GLVchCheck", "创建GLVchMaxNumCheck"}, I, {VoucherCheckTables}},
        S{40, {"往TRCashJnl增加列", "往TRBankChkNote增加列", "往TRBankJnl增加列"}, I, {CashierClosedFlags}},
        S{41, {"往GLPrnFormat增加列", "往GLPrnFormatSave增加列"}, I, {PrintFormatLevelColumns}},
        S{42, {"创建GLAcctWarning"}, I, {AccountWarningTable}},
        S{43, {"升级GLcls中定义的核算项目表格过程"}, I, {ClassPropertiesToItemTables}},
        S{44,
          {"凭证摘要升位，更改GLVch的FExp列宽度", "凭证摘要升位，更改GLVchCheck的FExp列宽度",
           "凭证摘要升位，更改GLVchTemplate1的FExp列宽度"},
          I, {VoucherTextWidth}},
        S{45, {"往GLObj增加列"}, I, {ItemFullPaths}},
        S{46, {"往GLObj增加列"}, I, {ItemPeriodFlags}},
        S{47, {"更改GLRateAdjHist的列"}, I, {RateHistoryToDouble}},
        S{48, {"往GLVc增加列FDC"}, I, {VoucherDebitCredit}},
        S{49, {}, I, {ContractAndImpairment}},
        S{50, {}, I,
          {FixedAssetCountsToDouble, OrphanAssetRows, OpeningAmountsToDouble, ItemOpeningToDouble, GraphShowMode,
           PrefCompanyWidths, SettleCodeWidth}},
        S{51, {}, I, {FundReportFunctions}},
        S{52, {"往GLLog增加列FOS和FComputer"}, I, {LogColumns}},
        S{53, {"增加出纳并发支持"}, I, {CashierWorkTables}},
        S{54, {}, I, {TailColumns}},
        S{55, {"往GLRptCells增加列FRealPeriod"}, I, {ReportCellRealPeriod}},
        S{56, {}, I, {InventorySigners}},
        S{57, {"往来业务表摘要升位，更改GLTrans的FExp列宽度"}, I, {TransTextWidth}},
        S{58, {"明细账临时表摘要升位，更改GLSubLdg的FExp列宽度"}, I, {SubLedgerTextWidth}},
        S{59, {"对旧版程序可能产生的工资数据错误进行自动纠正"}, I, {PayDataCorrection}},
        S{60, {"对旧版程序可能产生的空凭证字错误进行自动纠正"}, I, {BlankVoucherGroups}},
        S{61,
          {"往GLOptions增加记录[对多核算项目进行精确调汇]",
           "往GLOptions增加记录[允许损益类科目同时核算数量和外币（初始化结束后）]",
           "往GLOptions增加记录[需要ReCalc工资数据]"},
          I, {RegisterOptions}},
    };
    return s;
}

// Built on first use, so a module that adds its actions during static initialization finds the
// table ready whatever the order of the source files.
std::vector<UpgradeStep>& stepList() {
    static std::vector<UpgradeStep> list = makeSteps();
    return list;
}

}  // namespace

const std::vector<UpgradeStep>& MainUpgradeSteps() {
    return stepList();
}

// An added action runs after those already in the step, and a number not in the table changes
// nothing. Don't call this while that step's actions are running: push_back may move the vector
// that RunUpgradeActions() is iterating.
void AddUpgradeStepAction(int number, UpgradeAction action) {
    for (UpgradeStep& s : stepList()) {
        if (s.number == number) {
            s.actions.push_back(std::move(action));
            return;
        }
    }
}

}  // namespace qb::db
