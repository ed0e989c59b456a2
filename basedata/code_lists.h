#pragma once
// The employees' code lists: categories (GLEmpGroup), education degrees
// (GLDegree) and duties (GLDuty).  A row is a number and a name; a new row
// takes the highest number + 1 (categories from 1: 0 stands for "not in
// payroll").  Names are required, at most 20 characters and unique (ignoring
// case); a row that an employee names stays.

#include "basedata/code_columns.h"
#include "platform/result.h"

#include <QString>
#include <vector>

namespace qb {
class Db;
}

namespace qb::basedata {

enum class CodeList { EmpGroup, Degree, Duty };

struct CodeListRow {
    int code = 0;
    QString name;
};

// What the list is called in messages ("职员类别", "文化程度", "职务").
QString CodeListCaption(CodeList list);
// The first of the operation-log ids of the list (add; change and delete
// follow): "D006001", "D006004", "D006007".
int CodeListLogBase(CodeList list);

Result<std::vector<CodeListRow>> ReadCodeList(Db& db, CodeList list);
// The number of the new row.
Result<int> AddCodeListRow(Db& db, CodeList list, const QString& name);
Result<void> RenameCodeListRow(Db& db, CodeList list, int code, const QString& name);
Result<void> DeleteCodeListRow(Db& db, CodeList list, int code);

}  // namespace qb::basedata
