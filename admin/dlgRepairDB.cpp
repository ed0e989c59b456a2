/*
 * Supplies dlgAisTool with the captions for repairing an account set and passes the path given to
 * run() on to RepairAccountSetWithTools.
 */
#include "admin/dlgRepairDB.h"

#include "admin/compact_repair.h"

namespace qb::admin {

dlgRepairDB::dlgRepairDB(QWidget* parent)
    : dlgAisTool(QStringLiteral("修复账套"), QStringLiteral("指定要修复的账套"), "cmdRepairDB",
                 QStringLiteral("开始修复(&R)"), parent) {
    setObjectName(QStringLiteral("dlgRepairDB"));
}

bool dlgRepairDB::run(const QString& path) {
    return RepairAccountSetWithTools(path);
}

}  // namespace qb::admin
