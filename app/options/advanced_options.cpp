/*
 * Loads, confirms and saves the advanced options, and handles the key lock button. One table
 * describes the plain options; loading and saving both walk it and convert each value by its shape
 * between the stored form and the int a control shows. The pay calculation setting and the
 * depreciation switch are handled beside the table. ConfirmAdvancedOptions has to run before
 * SaveAdvancedOptions, because it compares the edited values with those still stored.
 */
#include "app/options/advanced_options.h"

#include "admin/key_lock.h"
#include "admin/rights.h"
#include "app/options/advanced_sysopt.h"
#include "common/app_session.h"
#include "common/messages.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "db/gloptions.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"

namespace qb::app {

namespace {

using S = OptionShape;

// A row added here is loaded and saved without further code. The option name is also the key in
// AdvancedOptions::values, so it must be unique: two rows with one name would share a single
// value. Rows without a caption use nullptr.
constexpr AdvancedOptionField kFields[] = {
    {0, "chkObjCanMLevel", "允许核算项目分级显示(&L)", "GL_ObjCanMLevel", S::Flag, false, false},
    {0, "chkPLQty", "允许损益类科目同时核算数量和外币（初始化结束后）", "GL_PLQty", S::Flag, false, false},
    {1, "IntNo", nullptr, "GL_QtyNum", S::Number, false, false},
    {1, "chkVchNoExp", "凭证没有摘要不能保存", "GL_VchNoExpNoSave", S::Stored01, false, true},
    {1, "chkVchPrintBef", "打印凭证前保存凭证", "GL_BefPntVchSave", S::Stored01, false, true},
    {1, "chkVchPntAcctID", "打印凭证时显示科目代码", "GL_PrintAcctIdInVch", S::Flag, false, false},
    {1, "chkVchUseShou", "可以生成凭证收据", "GL_VchCanMakeReceipt", S::Stored01, false, false},
    {1, "chkVchUseTong", "可以生成凭证通知单", "GL_VchCanMakeReq", S::Stored01, false, false},
    {1, "chkShowVchBottom", "预览和打印凭证时显示底部信息", "GL_ShowVchBottom", S::Flag, false, false},
    {1, "chkAutoCalcVchEntPrice", "在录入数量金额业务时自动计算", "GL_AutoCalcVchEntPrice", S::Flag, false, false},
    {1, "chkUnChkMySelfVch", "只能销章本人审核的凭证", "GL_OnlyUnCheckMySelfVch", S::Flag, false, true},
    {1, "chkUseInputMobjForJZVch", "机制凭证使用手工修改录入的多核算项目信息", "GL_UseInputMobjForJZVch",
     S::YesNoText, true, true},
    {1, "chkAcctMutiCls", "科目允许设置为多核算", "GL_AcctMutiCls", S::Flag, false, false},
    {1, "chkVchUseDetailObj", "凭证输入时不能输入非明细核算项目", "GL_VchUseDetailObj", S::Flag, false, true},
    {1, "chkModifyBillVch", "允许修改业务凭证", "ICModifyBillVch", S::Flag, true, false},
    {2, "chkMastNumOverLong", "数字显示长度溢出时用符号 # 掩盖", "GL_MasOverLongNumInLdg", S::Stored01, false, false},
    {2, "chkTableOutside", "使用表外科目", "GL_TableOutside", S::Flag, false, true},
    {2, "chkSimulatePost", "在计算自定义报表时允许模拟过账(&P)", "RPT_CanSimulatePost", S::Flag, true, false},
    {2, "chkMLCdgQtyShow", "多栏式明细账中显示数量信息", "RPT_MCLdgQtyShow", S::Flag, false, false},
    {2, "chkShowZeroRecOnLdg", "在账簿中显示总发生额和余额都为零的记录", "GL_ShowZeroRecOnLdg", S::Flag, false,
     false},
    {3, "chkTransferIsPlus", "结转损益产生凭证的金额保持为正数", "GL_TransferIsPlus", S::Flag, true, false},
    {3, "fraYearEnd", nullptr, "SYS_HandleOnYearEndErr", S::YearEnd, false, false},
    {3, "chkNotUseTrans", "在年结时不采用事务机制", "SYS_NotUseTransOnYearClose", S::Flag, false, false},
    {3, "chkAutoDeleteCust", "年结后删除余额为零的往来单位", "SYS_AutoDeleteCustAfterYearClose", S::Flag, false,
     false},
    {3, "chkMultiClsAccuAdjER", "对多核算项目进行精确调汇(不按比例分摊)", "GL_MultiClsAccuAdjER", S::Flag, false,
     false},
    {3, "chkICNoClose", "进销存模块未结账，同期总账不能结账", "ICNoClose", S::Flag, true, false},
    {3, "chkPeriodEndBack", "期末结账时强制备份", "PeriodEndBack", S::Flag, false, false},
    {4, "chkJudgeDeptLevel", "工资核算时区分职员所在部门的级别层次", "PA_JudegDeptLevel", S::Flag, false, false},
    {6, "chkAutoImpJnlRec", "编辑出纳日记账记录时可以自动从账务引入数据", "TR_CanAutoImpJnlRecOnEdit", S::Flag,
     false, true},
    {6, "chkCanImpCashJnl", "可以从凭证引入现金日记账", "TR_CanImpCashJnlFromVch", S::Flag, false, true},
    {6, "chkCanImpBankJnl", "可以从凭证引入银行存款日记账", "TR_CanImpBankJnlFromVch", S::Flag, false, true},
    {6, "chkCheckTRJnlVchGN", "编辑日记账记录时，检测凭证字号是否重复", "TR_CheckTRJnlVchGroupNum", S::Flag, false,
     false},
    {6, "chkOverWriteTrRec", "从凭证引入日记账时覆盖出纳中相同的记录", "TR_OverWriteTrRecOnImp", S::Flag, false,
     true},
};

QString u8(const char* text) {
    return QString::fromUtf8(text);
}

// Turns a stored value into what the control shows. Stored01 accepts exactly 1, so a stored 2
// shows as off, and YesNoText accepts exactly "YES", so "yes" shows as off as well.
int shownValue(const AdvancedOptionField& field, const Value& stored) {
    switch (field.shape) {
    case S::Flag: return stored.toBool() ? 1 : 0;
    case S::Stored01: return !stored.isMissing() && stored.toInt() == 1 ? 1 : 0;
    case S::YesNoText: return stored.toText() == QLatin1String("YES") ? 1 : 0;
    case S::Number: return int(stored.toInt());
    case S::YearEnd: {
        const auto n = stored.toInt();
        // Values outside 1 to 3 show as 0, meaning no valid choice is stored.
        return n >= 1 && n <= 3 ? int(n) : 0;
    }
    }
    return 0;
}

// The way back from shownValue, in the form each option is kept in. It does not always restore the
// old value: a stored Stored01 value of 2 shows as 0 and is saved as 0.
Value storedValue(const AdvancedOptionField& field, int shown) {
    switch (field.shape) {
    case S::Flag: return Value(shown != 0);
    case S::Stored01: return Value(shown != 0 ? 1 : 0);
    case S::YesNoText: return Value(shown != 0 ? QStringLiteral("YES") : QStringLiteral("NO"));
    case S::Number: return Value(shown);
    // Falls back to 1 when nothing valid is shown: a stored 7 loads as 0 and is saved as 1.
    case S::YearEnd: return Value(shown >= 1 && shown <= 3 ? shown : 1);
    }
    return {};
}

bool storedFlag(const char* option) {
    return db::GetOption(QLatin1String(option)).toBool();
}

}  // namespace

std::span<const AdvancedOptionField> AdvancedOptionFields() {
    return kFields;
}

// An option that is not in the map reads as 0, the same as one that is off.
int AdvancedOptions::value(const char* option) const {
    const auto it = values.find(QLatin1String(option));
    return it == values.end() ? 0 : it->second;
}

// Fills one entry for each table row, so the result is complete enough to be edited and passed to
// SaveAdvancedOptions.
AdvancedOptions LoadAdvancedOptions(bool smallEnterprise) {
    AdvancedOptions o;
    for (const AdvancedOptionField& field : kFields)
        o.values[QLatin1String(field.option)] = shownValue(field, db::GetOption(QLatin1String(field.option)));
    o.calcAllPayText = ReadCalcAllPayText();
    o.calcAllPay = ReadCalcAllPay();
    if (smallEnterprise) {
        o.noDepreciation = storedFlag(kNoDepreciationOption);
        // Locked when the option is already stored or the session has depreciation off.
        // ConfirmAdvancedOptions then leaves out its question, as there is no new decision to
        // make.
        o.noDepreciationLocked = o.noDepreciation || common::CurrentSession.depreciationOn == 0;
    }
    ClearCurrentError();  // a missing option is no failure here
    return o;
}

// Each note appears only when its option goes from off to on, so a later OK with the option still
// on stays quiet. The notes just inform; the depreciation question alone can make this return
// false.
bool ConfirmAdvancedOptions(const AdvancedOptions& edited, bool smallEnterprise) {
    if (edited.value("GL_ObjCanMLevel") != 0 && !storedFlag("GL_ObjCanMLevel"))
        common::ShowInfo(u8("系统在当前的版本中只有核算项目总账和核算项目明细表支持真正的核算项目分级汇总，"
                            "其他账表中涉及同类的所有核算项目仅作为平级关系处理。"));
    if (edited.value("GL_PLQty") != 0 && !storedFlag("GL_PLQty"))
        common::ShowInfo(smallEnterprise
                             ? u8("系统在当前的版本中数量仅记本位币账，如果您选择[允许收支类科目同时核算数量和外币"
                                  "（初始化结束后）]，则查看账簿的外币数量时会得到零或本位币数量。")
                             : u8("系统在当前的版本中数量仅记本位币账，如果您选择[允许损益类科目同时核算数量和外币"
                                  "（初始化结束后）]，则查看账簿的外币数量时会得到零或本位币数量。"));
    if (smallEnterprise && edited.noDepreciation && !edited.noDepreciationLocked)
        return common::AskYesNo(u8(kNoDepreciationQuestion), 1);
    return true;
}

// Writes every option in the table, changed or not. The argument should start from
// LoadAdvancedOptions: an option missing from its map reads as 0 and would be stored as off, or as
// 1 for the year-end choice.
void SaveAdvancedOptions(const AdvancedOptions& edited, bool smallEnterprise) {
    for (const AdvancedOptionField& field : kFields) {
        if (!db::SetOption(QLatin1String(field.option), storedValue(field, edited.value(field.option))))
            ClearCurrentError();  // reported by the writer; the next option still goes
    }
    // For other account sets the option is stored as false whatever the edited value says.
    const bool noDepreciation = smallEnterprise && edited.noDepreciation;
    if (!db::SetOption(QLatin1String(kNoDepreciationOption), Value(noDepreciation)))
        ClearCurrentError();
    // The running session takes the switch-off at once, without the set being opened again.
    if (noDepreciation)
        common::CurrentSession.depreciationOn = 0;
    WriteCalcAllPay(edited.calcAllPay, edited.calcAllPayText);
}

// Returns the text "NULL" when no set is open, the column is absent, the read fails or the value
// is missing, so a caller gets the same mark for all four. The column is checked first because the
// query would fail without it.
QString AccountSetDateMark() {
    Db* db = db::CurrentDb();
    if (!db || !db->columnExists(QStringLiteral("GLPref"), QStringLiteral("LastAppWriterID")))
        return QStringLiteral("NULL");
    auto mark = db->scalar(QStringLiteral("SELECT LastAppWriterID FROM GLPref"));
    if (!mark) {
        ClearCurrentError();
        return QStringLiteral("NULL");
    }
    return mark->isMissing() ? QStringLiteral("NULL") : mark->toText();
}

// Tests the lock by taking it and giving it back at once, so a free lock stays free. Nothing is
// released when the lock could not be taken.
KeyLockShown ProbeKeyLock() {
    if (!admin::AcquireKeyLock(false))
        return KeyLockShown::Locked;
    admin::ReleaseKeyLock();
    return KeyLockShown::Free;
}

// Takes the state the button shows and returns the one it should show next. That shown state
// decides between clearing and setting; a user without the administrator role, or an answer other
// than Yes, gets it back unchanged.
KeyLockShown PressKeyLockButton(KeyLockShown shown) {
    if (!admin::HasRole(admin::kAdministratorRole)) {
        common::ShowInfo(u8(kKeyLockAdminOnlyText));
        return shown;
    }
    using namespace common::MsgStyle;
    const QString title = u8("系统提示");
    if (shown == KeyLockShown::Locked) {
        // The administrator decides on who holds it and since when; the clear
        // then frees only that holding, not one taken while the box was up.
        const admin::KeyLockHolder holder = admin::CurrentKeyLockHolder();
        QString question = u8(kKeyLockClearQuestion);
        // Holder details are added only when a holder is recorded; otherwise the bare question is
        // asked.
        if (holder.set)
            question += QStringLiteral("\n\n") + admin::DescribeKeyLockHolder(holder);
        if (common::ShowMessageBox(question, YesNo | Question | DefaultButton2, title) != common::MsgResult::Yes)
            return shown;
        // When the clear does not succeed, the lock is probed again, so the button shows its
        // present state and not the one from before the question.
        return admin::ClearKeyLockOf(holder) ? KeyLockShown::Free : ProbeKeyLock();
    }
    if (common::ShowMessageBox(u8(kKeyLockSetQuestion), YesNo | Exclamation | DefaultButton2, title) !=
        common::MsgResult::Yes)
        return shown;
    // If the lock cannot be taken, the button keeps its earlier state.
    return admin::AcquireKeyLock(true) ? KeyLockShown::Locked : shown;
}

}  // namespace qb::app
