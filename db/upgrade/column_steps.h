#pragma once
// The column step: columns and tables of the most recent releases, run before
// the main sequence on a connection of its own.  Its items form a table like
// the main sequence's; the modules whose tables an item changes add their
// actions to it by number.

#include "db/upgrade/upgrade_run.h"

namespace qb::db {

struct ColumnStepItem {
    int number = 0;
    QStringList names;
    std::vector<UpgradeAction> actions;
};

const std::vector<ColumnStepItem>& ColumnStepItems();
void AddColumnStepAction(int number, UpgradeAction action);

// The text of a failure of the column step.
QString ColumnStepErrorText(const QString& step, const QString& description);

// Runs the items on an open file.  False when a failure stopped it.
bool RunColumnSteps(Db& db, bool continueOnError);

}  // namespace qb::db
