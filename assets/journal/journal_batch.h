#pragma once
// The batch change of the change-document journal: the selection of the
// assets (code range, category, use status, department) and the run that
// writes one other-change document per selected asset for the current
// period.  The documents carry the new category, use status, departments
// or expense accounts; the properties not changed are copied from the
// asset's balance rows.  No card, balance or voucher is written: the
// documents take effect when posted.  The whole run is one transaction.

#include "assets/asset_splits.h"
#include "platform/qt_fwd.h"
#include "platform/sql/db.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace qb::assets {

struct Category;

// The conditions page as typed.
struct BatchConditions {
    QString startCode, endCode;
    QString category;    // a category name, "" for any
    QString status;      // a use status text, "" for any
    QString department;  // a department name, "" for any
};

// Why a selection stopped: the message and the object name of the input to
// focus ("" none).
struct BatchStop {
    QString message;
    QString focus;
};

struct BatchSelectionSql {
    QString sql;
    Params params;
};

struct BatchAsset {
    QString id, name;
};

// The assets of `period` that the conditions select: not reduced (FPost 2)
// and without a pending reduction document, in code order.  nullopt with
// the stop when a condition cannot be read.
std::optional<BatchSelectionSql> BuildBatchSelection(Db& db, int period, const BatchConditions& conditions,
                                                     BatchStop* stop);
Result<std::vector<BatchAsset>> SelectBatchAssets(Db& db, const BatchSelectionSql& selection);

// The item code of the first department (class 2) named `name`, in code
// order; "" when none is.
QString FindDepartmentIdByName(Db& db, const QString& name);
// The code of a use status text ("使用中" 1 .. "经营性租出" 4); 0 for none.
int UseStatusCode(const QString& text);

// What changes.
struct BatchChange {
    QDate date;
    bool changeGroup = false, changeStatus = false, changeDepts = false, changeExpenses = false;
    int groupId = 0;
    int status = 1;
    std::vector<DeptShare> depts;        // the new departments (one at 100 for a single one)
    std::vector<AccountShare> expenses;  // the new expense accounts
    QString preparer;
    // GLPref FPLAdjAc as the wizard read it when it opened: written back
    // (logged) when the run has committed.
    QString adjustAc;
};

struct BatchOutcome {
    bool ok = false;
    QString message;          // the run's own message on failure ("" none)
    std::vector<int> numbers;  // the document number of each asset, in order
};

// Writes the documents of `period` for the assets, under the key lock in
// one transaction; new documents take the numbers after the highest one of
// the period's other changes, read inside the transaction.  An asset that
// already has an other change of the period keeps that document: only the
// changed properties and their split rows are replaced; when that document
// is already posted the run stops with a message naming it and writes
// nothing.  `progress` is
// called after each asset.  After the commit the prior-year adjustment
// account the wizard read is written back through SetPref, which logs it.
BatchOutcome ApplyBatchChange(Db& db, int period, const BatchChange& change, const std::vector<BatchAsset>& assets,
                              const std::function<void(int done, int total)>& progress = {});

// Whether the wizard is offered.
bool BatchChangeAvailable();
// Shows the wizard modally for the journal's period.
void RunBatchChangeWizard(Db& db, int period, QWidget* parent);

}  // namespace qb::assets
