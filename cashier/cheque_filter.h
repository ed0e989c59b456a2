#pragma once
// The cheque register's query builder (dlgChequeFilter), free of widgets:
// the query fields, the condition rows, the sort keys, the displayed
// columns and the three state boxes, and what they make:
//
//  - filterText: the condition as the builder has always shown and kept it
//    (" Where FCloseFlag=0 And True And FBankName ='A' Order By FBankName
//    ,FBankAccount ,FChequeNo");
//  - where/orderBy: what the register runs on the view Cheque: the state
//    part, then the condition rows in one pair of brackets (a row joined by
//    "或" never escapes the ticked states), every value bound, comparisons
//    only from the builder's list.
//
// The settings text (five sections, each ended by a line feed, entries
// followed by a tab; a sixth with the display list's captions when their
// order was changed) is what a named setting and the workstation's current
// setting store.

#include "basedata/query_wizard.h"

#include "platform/money.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::cashier {

inline constexpr char kOnlyLeftBracketsText[] = "只能输入左括号！";
inline constexpr char kOnlyRightBracketsText[] = "只能输入右括号！";
inline constexpr char kBracketsUnbalancedText[] = "括号不匹配!";
inline constexpr char kIllegalComparisonText[] = "比较关系非法";
// A value a date or amount field cannot read: refused, never compared as
// Null or 0.
inline constexpr char kBadDateValueText[] = "比较值必须是1950-01-01至2049-12-31之间的日期（年-月-日）！";
inline constexpr char kBadAmountValueText[] = "比较值必须是-100,000,000,000至100,000,000,000之间的金额！";

// The value of a date field: year-month-day with "-" or "/" (or eight
// digits), from 1950-01-01 to 2049-12-31; an invalid date otherwise.
QDate ChequeValueDate(const QString& typed);
// The value of an amount field: two decimals at most, thousands separators
// allowed, from -1e11 to 1e11; nullopt otherwise.
std::optional<Money> ChequeValueAmount(const QString& typed);

enum class ChequeFieldKind { SortOnly = 0, List = 1, Text = 2, Amount = 3, Date = 6 };

struct ChequeQueryField {
    const char* caption;
    const char* expression;  // as shown in the kept condition
    const char* column;      // the view Cheque's column
    ChequeFieldKind kind;
};

// The 21 query fields, index 0 ("核销/退票") to 20 ("备注").
const std::array<ChequeQueryField, 21>& ChequeQueryFields();
// The entry 1 to 20 of the caption (without regard to case), else 0.
int ChequeFieldIndex(const QString& caption);
// The comparisons offered, and the joiners.
const QStringList& ChequeComparisons();
const QStringList& ChequeJoiners();
// The register's column captions 2 to 18 (the display list).
const QStringList& ChequeDisplayCaptions();

// One row of the condition grid: its six cells.
struct ChequeConditionRow {
    QString left, field, comparison, value, right, joiner;
};

struct ChequeFilterInput {
    std::vector<ChequeConditionRow> rows;
    QStringList available;  // lstField
    QStringList sortKeys;   // lstSort, captions
    std::vector<bool> display;  // ticks of the display list, in its order
    QStringList displayCaptions;  // the display list's captions in their order
    bool open = true, writtenOff = false, returned = false;
    // The set's currencies, code by name (ChequeCurrencyCodes): the 币别
    // list offers names while cheques store codes, so a value that is a
    // currency's name compares as its code.
    QHash<QString, QString> currencyCodes;
};

// The builder's defaults: sort keys 开户银行, 开户账号, 支票号; available
// 核销/退票 and 领用日期 ... 最后修改日期; rows 开户银行 and 开户账号; every
// display entry ticked; the state boxes as given.
ChequeFilterInput DefaultChequeFilter(bool open, bool writtenOff, bool returned);

struct ChequeFilter {
    bool ok = false;
    QString message;     // empty when no state box is ticked
    int focusRow = -1;   // from 0
    int focusColumn = 0; // 1 to 6
    QString filterText;
    basedata::BoundSql where;  // without "WHERE"
    QString orderBy;           // without "ORDER BY"
};

ChequeFilter BuildChequeFilter(const ChequeFilterInput& input);

// The settings text and back.  Parsing a text that is empty gives nullopt
// (the caller applies the defaults).
QString ChequeSettingText(const ChequeFilterInput& input);
std::optional<ChequeFilterInput> ParseChequeSetting(const QString& text);

// The stored settings: the workstation's current one ("CurUserSetting",
// "LastSetting", "SetVer" under section "Cheque") and the named ones of the
// account set (TRChequeSetting).
QString ChequeSettingsVersion();
struct ChequeStoredSettings {
    bool versionMatches = false;
    QString current;   // CurUserSetting
    QString lastName;  // LastSetting
};
ChequeStoredSettings ReadChequeWorkstationSettings();
// Stores the text as the current setting, the version and the name; with a
// name also as that named setting (replacing one of the same name).
Result<void> StoreChequeSetting(Db& db, const QString& name, const QString& text);
// The names, newest first.
Result<QStringList> ChequeSettingNames(Db& db);
// The text of a named setting; nullopt when there is none.
Result<std::optional<QString>> ChequeSettingTextOf(Db& db, const QString& name);
// False when no setting had that name.
Result<bool> DeleteChequeSetting(Db& db, const QString& name);

}  // namespace qb::cashier
