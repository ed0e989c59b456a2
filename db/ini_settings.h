#pragma once
// Workstation settings: the INI reader and writer every window uses, the
// program's own INI file VxwinStd.ini, the special-function file SpecFun.INI
// and the frame's three display preferences.
//
// These belong to the workstation, not to an account set: VxwinStd.ini lives
// in the config folder, SpecFun.INI and PlumeOEM.INI in the data folder, the
// display preferences in the per-user settings store.  Readers never fail:
// a missing file or key gives the default, an unreadable file an empty text.

#include "platform/value.h"

#include <QString>
#include <array>

namespace qb::db {

inline constexpr char kStdIniName[] = "VxwinStd.ini";
inline constexpr char kSpecFunIniName[] = "SpecFun.INI";
inline constexpr char kOemIniName[] = "PlumeOEM.INI";

// Longest value a read gives back, in GBK bytes: the profile buffer holds
// 255 bytes including its terminating NUL.
inline constexpr int kIniValueMaxBytes = 254;

// ConfigFolder() + "VxwinStd.ini".
QString StdIniPath();
// DataFolder() + "SpecFun.INI" / "PlumeOEM.INI".
QString SpecFunIniPath();
QString OemIniPath();

// A file named without a folder ("VxwinStd.ini") is taken from the config
// folder, where the profile functions always kept such files; a path with a
// folder is used as it stands.
QString ResolveIniPath(const QString& file);

// The value of section/key, or the default when the file, section or key is
// missing; cut to kIniValueMaxBytes GBK bytes without splitting a character.
QString ReadIniValue(const QString& section, const QString& key, const QString& defaultValue,
                     const QString& file);
// Stores the value as text (Bool as "1"/"0", a date as ISO); an Empty, Null
// or empty-text value deletes the key.  Failures (read-only folder, full
// disk) are silent: these are preferences, and the caller can do nothing.
void WriteIniValue(const QString& section, const QString& key, const Value& value,
                   const QString& file);
void DeleteIniSection(const QString& section, const QString& file);

// One key of VxwinStd.ini with the default its readers pass.
struct IniKey {
    const char* section;
    const char* key;
    const char* defaultValue;
};

namespace StdIni {
inline constexpr char SysOpt[] = "SysOpt";
inline constexpr char PlumeSystem[] = "PlumeSystem";
inline constexpr char VoucherSettings[] = "凭证设置";
inline constexpr char ContactSettings[] = "往来设置";
inline constexpr char BankSalaryFile[] = "引出银行代发工资报表";

// 1: error reports add the error number, description and position.
inline constexpr IniKey ShowDetailErrMsg{SysOpt, "ShowDetailErrMsg", "0"};
// 1: every opening upgrades the account set, going on past failed steps.
inline constexpr IniKey UpgradeAIS{SysOpt, "UpgradeAIS", "0"};
// 0: the employee query re-created by the upgrade keeps current employees only.
inline constexpr IniKey CalcAllPay{SysOpt, "CalcAllPay", "1"};
// 1: the account set is compacted when it is closed.
inline constexpr IniKey AutoCompactDB2{PlumeSystem, "AutoCompactDB2", "0"};
// 1: voucher entry warns about accounts.
inline constexpr IniKey AccountWarning{VoucherSettings, "启用科目预警功能", "0"};
// Method of the aging calculation of contact statements.
inline constexpr IniKey AgingMethod{ContactSettings, "账龄计算方法", "1"};

// Layout of the bank salary text file, with the defaults in key order.
inline constexpr std::array<IniKey, 18> BankSalaryFileKeys{{
    {BankSalaryFile, "文件名", "FileToBank.txt"},
    {BankSalaryFile, "作为间隔的空格数", "1"},
    {BankSalaryFile, "用制表符代替空格", "0"},
    {BankSalaryFile, "用自定义符号代替空格", "0"},
    {BankSalaryFile, "自定义符号", ""},
    {BankSalaryFile, "设置文件首行信息", "0"},
    {BankSalaryFile, "文件首行信息", "企业银行代号 工资总额 日期"},
    {BankSalaryFile, "设置工资列格式", "0"},
    {BankSalaryFile, "保留小数点", "0"},
    {BankSalaryFile, "用零补足前缀", "-1"},
    {BankSalaryFile, "工资列位置", "2"},
    {BankSalaryFile, "工资列总长", "10"},
    {BankSalaryFile, "小数位长度", "2"},
    {BankSalaryFile, "用空格补足前缀", "-1"},
    {BankSalaryFile, "同名文件处理方式", "0"},
    {BankSalaryFile, "设置工资符号列", "0"},
    {BankSalaryFile, "工资符号列位置", "2"},
    {BankSalaryFile, "工资分隔符号", "||"},
}};
}  // namespace StdIni

// VxwinStd.ini in the config folder.
QString ReadStdIni(const IniKey& key);
QString ReadStdIni(const QString& section, const QString& key, const QString& defaultValue);
void WriteStdIni(const IniKey& key, const Value& value);
void WriteStdIni(const QString& section, const QString& key, const Value& value);
// True when the key's text reads as a non-zero number ("1", "-1"); the
// switches of SysOpt and PlumeSystem are read this way.
bool ReadStdIniFlag(const IniKey& key);

// A voucher font as VxwinStd.ini keeps it under "凭证设置": the keys are the
// part's prefix ("标题", "表头", "" for the body, "金额", "英文标题",
// "英文正文", "深圳_左缘") followed by "字体名称", "字体大小", "是否粗体",
// "是否斜体".
struct IniFont {
    QString name;
    double size = 9.0;
    bool bold = false;
    bool italic = false;
};
// Missing keys take the control's current font for name and size, and the
// part's bold default; italic defaults to off.
IniFont ReadVoucherFont(const QString& prefix, const IniFont& current, bool boldDefault);
void WriteVoucherFont(const QString& prefix, const IniFont& font);

// The special-function mode: on while SpecFun.INI exists in the data folder.
bool HasSpecFunIni();
// ReadIniValue on SpecFun.INI; its settings all default to "1".
QString ReadSpecFunIni(const QString& section, const QString& key,
                       const QString& defaultValue = QStringLiteral("1"));

// The ten settings that every opening copies from SpecFun.INI into the
// account set: to the GLPref field of index prefIndex, or (prefIndex -1) to
// the GLOptions option named.
struct SpecFunSetting {
    const char* section;
    const char* key;
    int prefIndex;
    const char* option;
};
inline constexpr std::array<SpecFunSetting, 10> SpecFunSettings{{
    {"Options", "RequireVoucherWord", 40, nullptr},
    {"Options", "CheckBeforePost", 41, nullptr},
    {"Options", "BothDebitAndCredit", 52, nullptr},
    {"Options", "ChkSingleVchEnt", 70, nullptr},
    {"Voucher", "RequireBrief", -1, "GL_VchNoExpNoSave"},
    {"Voucher", "VchPrintBef", -1, "GL_BefPntVchSave"},
    {"Options", "CanAutoImpTRJnl", -1, "TR_CanAutoImpJnlRecOnEdit"},
    {"Options", "CanImpTRCashJnl", -1, "TR_CanImpCashJnlFromVch"},
    {"Options", "CanImpTRBankJnl", -1, "TR_CanImpBankJnlFromVch"},
    {"Options", "TableOutside", -1, "GL_TableOutside"},
}};

// ReadIniValue on PlumeOEM.INI in the data folder.
QString ReadOemIni(const QString& section, const QString& key, const QString& defaultValue);

// Display preferences of the frame, per user in the settings store
// (application "Corvane", section "Vx2000\V7.0").  A reader is true exactly
// when the stored value is 1; a missing value counts as 1.
inline constexpr char kDisplayPrefApp[] = "Corvane";
inline constexpr char kDisplayPrefSection[] = "Vx2000\\V7.0";
bool ReadShowCaptionsPref();   // DisLetter: toolbar buttons show captions
bool ReadShowToolBarPref();    // ShowToolBar
bool ReadShowStatusBarPref();  // ShowStatusBar
void WriteShowCaptionsPref(bool on);
void WriteShowToolBarPref(bool on);

}  // namespace qb::db
