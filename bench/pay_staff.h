#pragma once
// The staff of the payroll benchmarks' sets, made through the item editor's
// rules: one category (管理人员), the departments 01 and 02, and employees
// E00001 up to `employees` in turn in each department.

#include "bench_set.h"

#include "basedata/code_lists.h"
#include "basedata/item_maintenance.h"

namespace qb::bench {

// The category's id; gives the run up on a failure.
inline int AddPayStaff(Db& db, int employees) {
    BenchHome& home = BenchHome::instance();
    auto group = basedata::AddCodeListRow(db, basedata::CodeList::EmpGroup, QStringLiteral("管理人员"));
    if (!group)
        home.giveUp("category");
    for (const char* dept : {"01", "02"}) {
        basedata::ItemRecord r;
        r.classId = 2;
        r.code = QString::fromLatin1(dept);
        r.name = QStringLiteral("部门") + r.code;
        if (!basedata::AddItem(db, r))
            home.giveUp("department");
    }
    for (int e = 1; e <= employees; ++e) {
        basedata::ItemRecord r;
        r.classId = 3;
        r.code = QStringLiteral("E%1").arg(e, 5, 10, QLatin1Char('0'));
        r.name = QStringLiteral("职员%1").arg(e);
        r.employee.group = *group;
        r.employee.dept = e % 2 ? QStringLiteral("01") : QStringLiteral("02");
        if (!basedata::AddItem(db, r))
            home.giveUp("employee");
    }
    return *group;
}

}  // namespace qb::bench
