#pragma once
// Report and input definitions: a name, a kind (fType), the items shown and
// up to eight employee conditions (GLEmpFilter), and for pay sheets and
// summaries a page-settings row in BankPayFile (FSNO -1, FPayItemID the id
// as text).  One save writes all of them in one transaction.

#include "platform/result.h"

#include <QString>
#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::payroll {

inline constexpr int kMaxPayConditions = 8;

// Employee fields of a condition: 1 部门 ... 10 入职日期; a pay item is its
// FItemID + 1000.
enum PayConditionField {
    kCondDept = 1,
    kCondGroup = 2,
    kCondDuty = 3,
    kCondDegree = 4,
    kCondCode = 5,
    kCondName = 6,
    kCondSex = 7,
    kCondId = 8,
    kCondBank = 9,
    kCondHireDate = 10,
};
// Comparisons 0 等于 ... 6 Like, 7 为空值, 8 不为空值.
inline constexpr int kCompIsEmpty = 7;
inline constexpr int kCompNotEmpty = 8;

struct PayCondition {
    int more = -1;  // -1 first, 0 且, 1 或
    int field = 0;
    int comp = 0;
    QString value;
};

// The captions of the ten employee fields (1-based) and of the comparisons.
QString PayConditionFieldCaption(int field);
QString PayComparisonCaption(int comp);

// The conditions of a definition in the order they were typed; they mean
// what they read, 且 binding closer than 或.
Result<std::vector<PayCondition>> ReadPayConditions(Db& db, int definition);

// The refusal of a condition list (rows numbered from 1), nullopt when it
// may be saved.  `row` gets the refused row (0-based).  Values of list
// fields must be chosen; codes and identity numbers must read as numbers,
// a hire date as a date (stored as yyyy-MM-dd), the others not blank.
std::optional<QString> RefusePayConditions(std::vector<PayCondition>& conditions, int* row = nullptr);

struct PayDefinitionSave {
    int id = -1;  // -1: a new definition
    int kind = 10;
    QString name;
    std::vector<int> items;
    std::vector<PayCondition> conditions;
    // Page settings of pay sheets (2, 20) and summaries (3, 30).
    bool pageBreak = true;
    int firstKey = 0;
    int secondKey = 0;
};
// The refusal of the name and items, nullopt when they may stand.
std::optional<QString> RefusePayDefinition(const PayDefinitionSave& d);
inline constexpr char kNoDefinitionItemsText[] = "您必须选择一或多个项目。";
// The log id of saving the three definitions every set starts with
// ("工资条" G004001, "工资发放表" G004002, "工资汇总表" G004003; the name
// trimmed), "" for any other.
QString PayDefinitionLogId(const QString& name);
// Writes the definition in one transaction; the id (new ones get one).
Result<int> SavePayDefinition(Db& db, const PayDefinitionSave& d);

}  // namespace qb::payroll
