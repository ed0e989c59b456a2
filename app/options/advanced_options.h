#pragma once
// The rules of the advanced options dialog "高级配置选项": which GLOptions
// switch each box edits and how it is shown and stored, the checks and
// questions of its OK, the version marks and the key-lock panel.  The
// dialog only moves values between its boxes and these functions.

#include <QString>
#include <map>
#include <span>

namespace qb::app {

// How a box shows and stores its option.
enum class OptionShape {
    Flag,       // ticked when the value is neither false, zero nor Null; stores true/false
    Stored01,   // ticked when the stored number is 1 (so -1 is unticked); stores 1/0
    YesNoText,  // ticked when the text is "YES"; stores "YES"/"NO"
    Number,     // a number box: shows and stores the number
    YearEnd,    // the three choices 1, 2, 3; another stored number chooses none
};

struct AdvancedOptionField {
    int tab;              // 0 系统, 1 凭证, 2 账簿报表, 3 结账, 4 工资, 5 固定资产, 6 出纳
    const char* control;  // the box's object name
    const char* caption;  // nullptr: the dialog lays the control out itself
    const char* option;   // GLOptions name
    OptionShape shape;
    bool neverVisible;    // loaded and stored, never shown
    bool hiddenBySpecFun; // hidden while SpecFun.INI is present
};

// Every option the dialog edits, in the order of its tabs.  FANoCalcDepr and
// the INI key CalcAllPay have rules of their own (below).
std::span<const AdvancedOptionField> AdvancedOptionFields();

inline constexpr char kNoDepreciationOption[] = "FANoCalcDepr";
inline constexpr char kYearEndOption[] = "SYS_HandleOnYearEndErr";
// The program's own version mark.
inline constexpr int kProgramDateMark = 20060418;

// What the boxes show.  values: by option name, 1/0 for a box, the number
// for a number box, 0 to 3 for the year-end choice (0: none chosen).
struct AdvancedOptions {
    std::map<QString, int> values;
    bool calcAllPay = true;
    QString calcAllPayText = QStringLiteral("1");  // as loaded
    // "固定资产不计提折旧": shown only under the small-enterprise regime.
    bool noDepreciation = false;
    // The box is disabled: once stored it cannot be cleared here, and it
    // means nothing while depreciation is already off for the session.
    bool noDepreciationLocked = false;

    int value(const char* option) const;
};

// Reads every option of the open set; a missing option reads as unticked or 0.
AdvancedOptions LoadAdvancedOptions(bool smallEnterprise);

// The notes and the question of OK, against what is stored now: the notes
// on switching on multi-level items and quantities of profit-and-loss
// accounts, and (small-enterprise regime, box ticked and enabled) the
// question that makes "no depreciation" final.  False when that question
// is answered No: the dialog stays open and nothing is saved.
bool ConfirmAdvancedOptions(const AdvancedOptions& edited, bool smallEnterprise);

// Writes every option and CalcAllPay; a write that fails is skipped.  Outside
// the small-enterprise regime FANoCalcDepr is stored false.  A ticked "no
// depreciation" turns the session's depreciation flag off at once.  The
// year-end choice "none" is stored as 1.
void SaveAdvancedOptions(const AdvancedOptions& edited, bool smallEnterprise);

// "账套日期标识": GLPref.LastAppWriterID of the open set, or "NULL" when the
// column (or the set) is missing.
QString AccountSetDateMark();

// The key-lock panel.
enum class KeyLockShown { Free, Locked };
// Tries the lock silently: taken means it was free, and it is given back at
// once.  Anything else shows as locked.
KeyLockShown ProbeKeyLock();
// The panel's button: administrators only; with the lock shown held it asks,
// naming the holder and since when, and clears that holding, otherwise it
// asks and sets it.  Returns
// what the panel shows afterwards.  The change acts at once.
KeyLockShown PressKeyLockButton(KeyLockShown shown);

inline constexpr char kKeyLockAdminOnlyText[] =
    "只有具有系统管理员身份的用户才能够设置或撤消系统关键锁。";
inline constexpr char kKeyLockClearQuestion[] =
    "强行撤消已存在的系统关键锁可能会影响其它用户或其它任务对账套的重要操作。确认要撤消？";
inline constexpr char kKeyLockSetQuestion[] =
    "手工设置账套的关键锁可能会导致所有用户都不能保存数据和进行重要操作等后果。确认要加锁？";
inline constexpr char kNoDepreciationQuestion[] =
    "您选择了固定资产不计提折旧，那么该账套中所有固定资产都将不计提折旧，并且该选项一旦选择，不能取消，是否继续？";

}  // namespace qb::app
