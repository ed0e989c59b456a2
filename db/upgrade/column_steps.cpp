/*
 * Brings an older account set up to the latest columns and tables by working through a numbered
 * table of items in list order. The table is built on first use and shared by the whole program,
 * so actions that other modules append by number run together with the ones listed here.
 * RunColumnSteps passes one UpgradeRun through the items; it carries the database, the error
 * policy and the current step text. That text goes into the message for a failure, so an action
 * covering several tables changes it as it moves on.
 */
#include "db/upgrade/column_steps.h"

#include "db/schema/template.h"
#include "db/upgrade/access_tables.h"
#include "db/upgrade/steps_internal.h"
#include "db/upgrade/steps_subledger.h"
#include "db/upgrade/upgrade_notice.h"

#include "common/progress.h"

namespace qb::db {

using namespace steps;

namespace {

void transColumns(UpgradeRun& run) {
    AddCol(run, "GLTrans", "FBaseCyBal", "MONEY");
    AddCol(run, "GLTrans", "FQty", "DOUBLE", "0");
    AddCol(run, "GLTrans", "FPrice", "MONEY", "0");
}

// The default 3 matches the one the GLMcLdg rebuild in schema_additions.cpp declares; change both
// together.
void multiColumnRowDistance(UpgradeRun& run) {
    AddCol(run, "GLMcLdg", "FRowDistance", "SMALLINT", "3");
}

void prefSingleEntryAndRegime(UpgradeRun& run) {
    AddColFilled(run, "GLPref", "ChkSngEntryVch", "YESNO", {{QStringLiteral("UPDATE GLPref SET ChkSngEntryVch = 1")}});
    run.setStep(QString::fromUtf8("往GLPref里加入字段FIsDriftVer"));
    // The order of the two fills matters: the first sets every row to 0, the second raises rows
    // with FProgramVersion 22 to 1. Swapped, the blanket 0 would wipe out the 1.
    AddColFilled(run, "GLPref", "FIsDriftVer", "YESNO",
                 {{QStringLiteral("UPDATE GLPref SET FIsDriftVer = 0")},
                  {QStringLiteral("UPDATE GLPref SET FIsDriftVer = 1 WHERE FProgramVersion = 22")}});
}

void prefLedgerRightsDecimals(UpgradeRun& run) {
    AddCol(run, "GLPref", "FSubLdgMoreSideAcRecord", "YESNO");
    // From here a failure is named after GLRight; the text returns to GLPref before the last
    // column.
    run.setStep(QString::fromUtf8("往GLRight增加列"));
    AddColFilled(run, "GLRight", "FChkAcctRht", "YESNO", {{QStringLiteral("UPDATE GLRight SET FChkAcctRht = 0")}});
    run.setStep(QString::fromUtf8("往GLPref增加列"));
    AddColFilled(run, "GLPref", "FVchNeedDecimal", "YESNO", {{QStringLiteral("UPDATE GLPref SET FVchNeedDecimal = 1")}});
}

void settleDates(UpgradeRun& run) {
    const char* const steps[][2] = {{"GLVch", "为GLVch增加FSettleDate"},
                                    {"GLVchTemplate", "为GLVchTemplate增加FSettleDate"},
                                    {"GLVchTemplate1", "为GLVchTemplate1增加FSettleDate"}};
    for (const auto& s : steps) {
        run.setStep(QString::fromUtf8(s[1]));
        AddCol(run, QString::fromUtf8(s[0]), "FSettleDate", "DATE");
    }
}

void useMode(UpgradeRun& run) {
    // Version 31 gives mode 3; any other version, 22 or Null included, falls to ELSE and gives 1.
    AddColFilled(run, "GLPref", "FUseMode", "INTEGER",
                 {{QStringLiteral("UPDATE GLPref SET FUseMode = CASE WHEN FProgramVersion = 31 THEN 3 ELSE 1 END")}});
}

void accessTables(UpgradeRun& run) {
    // The catalogue is copied from the template through ATTACH, which a
    // transaction does not allow.
    if (!run.leaveBatch())
        return;
    run.act([&] { return CreateAccessTables(run.db(), TemplateAccountSetPath()); });
}

void transBaseColumns(UpgradeRun& run) {
    for (const char* column : {"FDebitBase", "FCreditBase", "FBalBase"})
        AddCol(run, "GLTrans", column, "MONEY");
}

// Position decides the run order, while the number is only the key for AddColumnStepAction. Items
// 14, 17 and 19 have no name and start under the text left by the item before; settleDates then
// sets its own for each table.
std::vector<ColumnStepItem> makeItems() {
    using I = ColumnStepItem;
    return {
        I{2, {"往glPrnformat增加列"}, {PrintFormatColumns}},
        I{3, {"往GLTrans增加列"}, {transColumns}},
        I{4, {"往GLMcLdg增加列"}, {multiColumnRowDistance}},
        I{5, {"往GLPref增加列"}, {prefSingleEntryAndRegime}},
        I{6, {"将GLNoteType的FID改为长整型", "往GLNoteType增加收付转凭证格式记录"}, {NoteTypes}},
        I{7, {"往GLPref增加列"}, {prefLedgerRightsDecimals}},
        I{8, {"往GLMclData增加列"}, {MclDataColumns}},
        I{9, {"往FACard增加列"}, {AssetCardAccounts}},
        I{10, {"创建GLRptCellData及其Relation"}, {ReportCellData}},
        I{11, {"为GLShowTrans增加列"}, {ShowTransQuantity}},
        I{12, {"创建GLNoteFile"}, {NoteFile}},
        I{13, {"更改GLBudget及GLBudgetHist"}, {BudgetAdjust}},
        I{14, {}, {settleDates}},
        I{15, {"为GLVchDetail增加列"}, {VoucherDetailQuantity}},
        I{16, {"创建GLQueryScheme", "为GLQueryScheme增加列"}, {QueryScheme}},
        I{17, {}, {ReportTypes}},
        I{18, {"给GLPref增加FUseMode字段"}, {useMode}},
        I{19, {}, {accessTables}},
        I{20, {"往GLTrans增加列"}, {transBaseColumns}},
    };
}

std::vector<ColumnStepItem>& items() {
    static std::vector<ColumnStepItem> list = makeItems();
    return list;
}

}  // namespace

const std::vector<ColumnStepItem>& ColumnStepItems() {
    return items();
}

// The action goes behind those the item already has. A number with no item leaves the table
// unchanged, and an action added after the run has passed its item is not executed.
void AddColumnStepAction(int number, UpgradeAction action) {
    for (ColumnStepItem& i : items()) {
        if (i.number == number) {
            i.actions.push_back(std::move(action));
            return;
        }
    }
}

QString ColumnStepErrorText(const QString& step, const QString& description) {
    return QString::fromUtf8("账套自动升级过程中发生错误：出错在Auto...InNeed，位于[") + step +
           QString::fromUtf8("]附近") + QStringLiteral("\r\n") + QString::fromUtf8("错误明细：") + description;
}

bool RunColumnSteps(Db& db, bool continueOnError) {
    UpgradeRun run(db, continueOnError);
    run.setErrors(StepErrors::Reported);
    run.messageFor = [](const QString& step, const Error& e) { return ColumnStepErrorText(step, e.text); };
    common::BeginWait();
    for (const ColumnStepItem& item : items()) {
        // The step text stays until an item names another.
        if (!item.names.isEmpty())
            run.setStep(item.names.first());
        // Leaves the loop rather than the function, so EndUpgradeRun also closes a run that
        // stopped early and supplies the result.
        if (!RunUpgradeActions(run, item.actions))
            break;
    }
    return EndUpgradeRun(run);
}

}  // namespace qb::db
