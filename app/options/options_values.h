#pragma once
// The stored values of the account-set options dialog: what it loads from
// GLPref and GLOptions, the display-only texts of its first two pages, and
// the ordered write of its OK.  All of them work on the current account set.

#include "common/app_session.h"
#include "platform/result.h"

#include <QDate>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace qb {
class Db;
}

namespace qb::app {

struct OptionValues {
    QString company;               // GLPref 2
    bool checkVch = false;         // 41
    bool groupVch = false;         // 40
    bool modifyVchNum = false;     // 47
    bool converseCal = false;      // 66
    bool autoNum = false;          // 67
    bool symmetry = false;         // 52
    bool singleEntry = false;      // 70
    bool addAfterSave = false;     // 61
    bool helperCode = false;       // 74
    bool ctVch = false;            // 72
    bool allowModifyICbillVch = false;  // 75
    bool warningNegPrice = false;  // GL_VouchWarningNegPrice = 1
    bool autoPost = false;         // GL_AutoPost
    bool printJnl = false;         // 64
    bool autoBalDC = false;        // 48
    int entrySort = 0;             // GL_EntrySortOnSubLdg, 1 to 4 (0: none chosen)
    QString tax, bank, address, phone;  // 56, 57, 54, 55
    bool bankCheck = false;        // 45
    // The purchase-sales-inventory page.
    bool useGXC = false;           // 96
    double taxRate = 0;            // 58
    QString tempStoreAcct, tempStoreObj, dcaplAcct, dcaplObj;  // 33, 34, 35, 36
    bool itemIterant = false;      // 92
};

// Reads the values; a value that cannot be read keeps its default.  With
// checking before posting on, GL_AutoPost reads as false: the two cannot be
// on together.
OptionValues LoadOptionValues();

// Writes the values in the dialog's fixed order between the operation-log
// entries "D001000" state 1 and 3; FBankStatement only when given.  Meant to
// run inside the caller's transaction.  The first value that cannot be
// written (reported by SetPref or SetOption) ends it with an error of code
// kOptionWriteReported, and the caller rolls the whole save back.
Result<void> SaveOptionValues(Db& db, const OptionValues& values, const std::optional<QDate>& bankStatement);

// The error of a SetPref or SetOption write that has already told the user
// ("设置系统参数时发生错误"): the dialog shows nothing more.
inline constexpr int kOptionWriteReported = 10110;
Error ReportedOptionWriteError();

// The length limit in GBK bytes of an edit box bound to a text column: its
// design limit, but never more than the column's declared width (TEXT(30)
// takes 30), so what can be typed can be stored.  A design limit of 0 means
// the column's width alone; a column that is not there leaves the design
// limit.  PrefTextLimit is the same for the column of GLPref field `index`.
int ColumnTextLimit(Db& db, const QString& table, const QString& column, int designLimit);
int PrefTextLimit(Db& db, int index, int designLimit);

// The item class of an account of the purchase-sales-inventory page, whose
// item box is shown only while the account has one: the GLAcct FClsID of the
// trimmed code, 0 (no class) for a missing account, a Null class or class 1.
std::int32_t PurchaseAccountClass(Db& db, const QString& accountCode);

// "缺省增值税率：" takes a rate from 0 to 100; leaving the box with any other
// value is refused with this text.
inline constexpr char kTaxRateRangeText[] = "增值税率应在0 - 100之间!";
bool TaxRateInRange(const QString& text);

// The display-only texts of the pages "账套参数" and "特别科目".
struct OptionDisplay {
    QString baseCurrency;
    QString codeLevels;
    QString codeStructure;
    QString yearStart;
    QString periodsInYear;
    QString daysPerPeriod;
    QString startPeriod;
    QString currentPeriod;
    QString cashAccount;
    QString bankAccounts;
    QString earnAccount;
};
OptionDisplay LoadOptionDisplay(Db& db, const common::AppSession& session);

// "4 - 2 - 2  (8)" from cumulative code lengths 4, 6, 8.
QString CodeStructureText(const std::array<int, 6>& cumulativeLengths, int levels);

}  // namespace qb::app
