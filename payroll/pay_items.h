#pragma once
// Pay items and the calculation method: what the item dialog reads, the
// rules of its list, and the one save that writes PAItem and PAFormula.
//
// An item's name is at most 12 characters, upper case for Latin letters and
// unique without regard to case.  Sixteen preset names stand for employee
// attributes (FEmpField); any other name is a numeric or a text item.
// Saving flags every stored row deleted and then finds each list row by its
// id, else by its name, else adds it: an item deleted and added again keeps
// its id and its values.

#include "platform/result.h"
#include "platform/value.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <span>
#include <vector>

namespace qb {
class Db;
}

namespace qb::payroll {

enum class PayItemKind { Numeric, Text, EmployeeAttribute };

struct PayItem {
    int id = -1;  // FItemID; -1 for an item not yet stored
    QString name;
    QString cyId;
    PayItemKind kind = PayItemKind::Numeric;
    QString empField;  // attribute items only
};

struct PresetPayItem {
    const char* name;
    const char* field;
};
// The sixteen preset names in the order the item editor offers them.
std::span<const PresetPayItem> PresetPayItems();
// The attribute field of a preset name, "" for any other name.
QString PresetField(const QString& name);
// "数值", "文字" or "" (attribute).
QString PayItemKindText(PayItemKind kind);
PayItemKind KindOf(bool isPayrollData, const QString& empField);

inline constexpr int kMaxPayItemName = 12;

// The items of the list in list order (FSNO), deleted ones left out.
Result<std::vector<PayItem>> ReadPayItems(Db& db);
// The method text; "" when PAFormula has no row or a Null.
Result<QString> ReadPayMethod(Db& db);
// The largest FEndFSNO of the reports' two-level headings, -1 when none.
Result<int> LastHeadingPosition(Db& db);

// Refusal texts of the item editor for a name (already trimmed): a new item
// (row -1) or a change of list row `row`.  nullopt when it may stand.
std::optional<QString> RefuseItemName(const std::vector<PayItem>& list, const QString& name, int row);
// A refusal of the whole list at saving (the required names); nullopt when
// it may be saved.
std::optional<QString> RefuseItemList(const std::vector<PayItem>& list);
// The advice when the list does not start with the employee's code or name
// ("建议第一、二栏目是职员代码和职员名称！"); the user may save it all the
// same (the entry window then shows the code first by itself).
std::optional<QString> AdviseItemOrder(const std::vector<PayItem>& list);
// The list a set without items is offered: the two required items, in the
// base currency.
std::vector<PayItem> OfferedPayItems(const QString& baseCurrency);
// The names a method of the list may use: the items' names and the
// employee variables every calculation declares.
QStringList MethodNames(const std::vector<PayItem>& list);
// The method with the old name replaced wherever the calculation reads it
// as that name (compared without regard to case): whole names only, never
// a part of a longer name (奖金 in 奖金补贴) nor a text value in double
// quotes.  `names` are the other names the method may use (MethodNames):
// they tell where a name ends before a word such as "是" ("奖金是1").
QString ReplaceNameInMethod(const QString& method, const QString& oldName, const QString& newName,
                            const QStringList& names = {});
// Whether the method uses the name, by the same reading.
bool MethodMentions(const QString& method, const QString& name, const QStringList& names = {});
// PAData rows of the item holding a value (in any period).
Result<std::int64_t> CountItemValues(Db& db, int itemId);

struct PayItemsSave {
    std::vector<PayItem> list;
    bool listChanged = false;
    QString method;
    bool methodChanged = false;
    bool clearHeadings = false;  // the user agreed to lose the two-level headings
};
// Writes the list (ids of new items filled in) and the method in one
// transaction, and cleans up the sorters and report columns of items no
// longer listed.  A method nested too deep is refused, nothing written
// (formula::PayMethodNestingError gives the message).
Result<void> SavePayItems(Db& db, PayItemsSave& save);

// An item row of another set, its values as stored there.
struct ImportedPayItem {
    QString name;
    Value sno, cyId, deleted, payrollData, empField;
};
// The items and the method of another set in place of this set's: every
// item and every pay value goes, the given rows come in (a name met twice
// keeps its last row), the method becomes `method` (none: no method), and
// the sorters and report columns lose the items that went.  One
// transaction, or a savepoint inside the caller's.  A method nested too
// deep is refused, nothing written.
Result<void> ReplacePayItemsAndMethod(Db& db, const std::vector<ImportedPayItem>& items,
                                      const std::optional<QString>& method);

}  // namespace qb::payroll
