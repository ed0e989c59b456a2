#pragma once
// The rules of the class editor: user classes (id 4 and up) with their own
// property table ("Cstm_<id>": the key FClsID, FObjID and one column per
// property) and their "*" row in GLObj (the class name + "小计").
//
// A typed property name becomes a column only when it passes the checks:
// letters, digits, Chinese characters and "_"; at most 20 bytes; not a key
// column; not the name of another property (ignoring case).  Column names are
// always quoted.  Classes 1 to 3 and classes in use (an account carries the
// class, or one of its items is in use) are not deleted.

#include "platform/result.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::basedata {

enum class PropertyKind { Text, Number, Date, YesNo, Amount };
// "文字", "数值", "日期", "是否", "金额".
QString PropertyKindName(PropertyKind kind);
QStringList PropertyKindNames();

struct ClassProperty {
    QString name;
    PropertyKind kind = PropertyKind::Text;
    int width = 20;  // text properties: characters
};

struct ClassRecord {
    int id = 0;
    QString name;
    bool qtyAux = false;
    std::vector<ClassProperty> properties;
};

// The class with the properties its table holds; nullopt when missing.
Result<std::optional<ClassRecord>> ReadClass(Db& db, int classId);

// The refusal of a property name among the others ("" when it may be used).
QString CheckPropertyName(const QString& name, const QStringList& others);

// Adds the class (its id: one above the highest, at least 4); the new id.
Result<int> AddClass(Db& db, const ClassRecord& record);
// Renames the class, switches its quantities (not while in use), adds the
// properties that are new and drops those named in `dropped`.
Result<void> ModifyClass(Db& db, const ClassRecord& record, const QStringList& dropped);
Result<void> DeleteClass(Db& db, int classId);

}  // namespace qb::basedata
