#pragma once
// The batch change of the change-document journal: the wizard that changes
// the category, use status, departments or depreciation expense accounts
// of many assets at once, one other-change document per asset.

class QWidget;

namespace qb {
class Db;
}

namespace qb::assets {

// Whether the wizard is offered.
bool BatchChangeAvailable();
// Shows the wizard modally for the journal's period.
void RunBatchChangeWizard(Db& db, int period, QWidget* parent);

}  // namespace qb::assets
