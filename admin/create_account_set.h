#pragma once
// CreateAccountSet: a new account-set file from the template, registered in
// the register of account sets and filled in one transaction over both files.
//
// Order: copy the template; open the copy and attach the register; then one
// transaction writes the register row, the calendar, the parameters, the
// chart of accounts (the preset chart of the company type or the special
// accounts), the report templates, the base currency and full rights for the
// creator.  Any failure after the copy rolls everything back and deletes the
// new file, so a failed creation leaves no file and no register row.

#include "admin/period_definition.h"
#include "platform/result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace qb {
class Db;
}

namespace qb::admin {

struct NewAccountSetPlan {
    QString company;
    int companyType = 0;   // SysCoType.FCoType - 1
    int useMode = 1;       // 1 standard, + 2 business
    int presetChart = 0;   // -1: preset chart and reports of the type; 0: special accounts only
    QString baseCyID;
    QString baseCyName;
    int codeLevels = 0;
    std::array<int, 7> levelLengths{};  // each level's own length, level 1 first
    int startYear = 0;
    int startPeriod = 0;
    int beginMonth = 1;
    int beginDay = 1;
    int periodMode = -1;   // -1 natural months, 0 days per period, 1 user-defined
    int daysPerPeriod = 0;
    int periodsPerYear = 12;
    int companyDetails = 0;  // 1: the special accounts and details below are given
    int currentYear = 0;     // 0: the start year
    int currentPeriod = 0;   // 0: the start period
    QString cashAc, bankAc, assetAc, deprAc, devalueAc, earnAc;
    QString tax, bank, phone, address;
    int regime = 0;
    int tradeUnion = 0;
    QString workBalAc, operationBalAc;
};

struct SpecialAccounts {
    QString cash, bank, asset, depr, devalue, earn;
};

// Who creates the set and what the creation reads besides the record.
struct CreationContext {
    Db* manager = nullptr;      // Manager.MDA: company types, preset charts, register location
    QString templatePath;       // TEMPLATE.MSA
    QString userName;
    QByteArray userId;          // the creator's 16-byte identity
    bool driftRegime = false;   // GLPref.FIsDriftVer
    std::vector<PeriodDef> periods;  // the calendar of period mode 1
    // The special-account correction, asked before anything is written when
    // the record does not give the accounts; false keeps the proposal.
    std::function<bool(SpecialAccounts&, int firstLevelLength)> correctSpecialAccounts;
    // Data of the new set written by the caller inside the creation's
    // transaction, after the creation's own steps (an import builds a whole
    // set this way); a failure rolls the creation back and leaves no set.
    std::function<Result<void>(Db& newSet)> fillNewSet;
    // Test seam: called with each step's name ("register", "calendar",
    // "parameters", "chart", "reports", "currency", "rights", then "commit"
    // just before the commit and "publish" after it, before the rename) and
    // the new set (still under its temporary name) just before the step runs.
    std::function<void(std::string_view step, Db& newSet)> beforeStep;
};

// A code structure that cannot be used: the message and the level (1-based,
// 0 for the level count) to put the focus on.  Levels 2 to 6; each level's
// length at least 1 and at least its minimum (0: no minimum); the sum at
// most 15, the width of an account code.
struct CodeStructureProblem {
    QString message;
    int level = 0;
};
std::optional<CodeStructureProblem> CheckCodeStructure(int levels, const std::array<int, 7>& lengths,
                                                       const std::array<int, 7>& minimums = {3});

// The code a preset account takes in a set with other level lengths, or
// nullopt when the account is not copied.  `presetLen1`, `presetLen2`: the
// preset's own first- and second-level lengths; `len2`, `len3`: the new
// set's.  A level shorter than the preset's is an error.
Result<std::optional<QString>> MapPresetCode(const QString& code, int presetLen1, int presetLen2,
                                             int levels, int len2, int len3);

// Whether a set of the company type (SysCoType.FCoType) follows the
// small-enterprise regime: the type is named "小企业会计制度", as the
// wizard decides it by the chosen type's name.
bool FollowsSmallEnterpriseRegime(Db& manager, int coType);

// Why the plan's calendar cannot make a set, or nullopt: days per period
// need a day and a period a year; user-defined periods need their rows.
std::optional<QString> CalendarProblem(const NewAccountSetPlan& desc, const CreationContext& ctx);

// Special accounts of a set without a preset chart: with first-level length
// L, cash "1"+(L-3 zeros)+"01", bank ...02, fixed assets ...61, depreciation
// ...65, profit "3" + (L-1) nines, no impairment account.
SpecialAccounts DefaultSpecialAccounts(int firstLevelLength);

// A calendar of days per period whose year holds no whole period.
inline constexpr char kNoPeriodsInYearText[] = "会计年度期间个数不能为零。";

inline constexpr char kCannotCreateFileText[] =
    "不能创建账套文件，请检查路径和文件名是否正确，文件是否已存在并且只读或正在使用。";

// Copies the template to a new file; refuses to replace an existing file.
// Shows its own message on failure.
bool CopyTemplateFile(const QString& templatePath, const QString& newPath);

// The temporary name a new set is built under, in its target's folder (so
// the final rename stays on one file system): ".<name>.<random>.creating".
QString BuildingFileName(const QString& path);

// After creations that did not finish (a killed or cut-off process), in
// `folder`: every building file whose creator is gone (its use lock is
// free) becomes the set it was made for when its transaction committed
// with the register row naming it and nothing has taken the name since;
// one that never committed is removed.  A committed file without its
// register row, or whose name is taken, is left alone: it may be someone's
// only copy.  Returns a message per set put in place.  The register is the
// one `registerPath` names, or the manager database's.
QStringList RecoverInterruptedCreations(const QString& folder, const QString& registerPath);
QStringList RecoverInterruptedCreations(const QString& folder);

// The creation; true when the new file exists, is registered and filled and
// the transaction committed.  Every failure has been reported.
bool CreateAccountSet(const QString& path, const NewAccountSetPlan& desc, const CreationContext& context);

// The creation as the program runs it: the manager database of the data
// folder, the template (made when missing), the logged-on user of
// CurrentSession and DefinedPeriods.
bool CreateAccountSet(const QString& path, const NewAccountSetPlan& desc, bool driftRegime);
// The same with the calendar of period mode 1 and the caller's data written
// in the creation's transaction (CreationContext::fillNewSet).
bool CreateAccountSet(const QString& path, const NewAccountSetPlan& desc, bool driftRegime,
                      const std::vector<PeriodDef>& periods, std::function<Result<void>(Db& newSet)> fill);

}  // namespace qb::admin
