#pragma once
// 工作量输入: the workload of the period's workload-method assets, one row
// each (code, name, workload, unit).  Editable until the period is
// depreciated; after that it only shows the figures, behind a question.
// 确定 checks every row, then stores them all in one transaction.

#include "assets/workload.h"
#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb {
class Db;
class EntryGrid;
}

namespace qb::assets {

class dlgFAJob : public QDialog {
public:
    explicit dlgFAJob(Db& db, QWidget* parent = nullptr);

    // False when the dialog closed itself while loading (no workload asset,
    // or the user declined to view a depreciated period).
    bool loaded() const { return m_loaded; }
    EntryGrid* grid() const { return m_grid; }
    // The 确定 button: check, store, close.
    void save();

private:
    Db& m_db;
    int m_period = 0;
    std::vector<WorkloadAsset> m_assets;
    EntryGrid* m_grid = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_loaded = false;
};

// The command: the right (2, 0, 2048), the log "H003015", the dialog.
void OpenFAWorkVolume();
// The dialog alone (the depreciation command's road).
void ShowWorkloadDialog(Db& db);

}  // namespace qb::assets
