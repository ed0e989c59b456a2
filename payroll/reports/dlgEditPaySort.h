#pragma once
// dlgEditPaySort (工资报表排序器): adds, changes and deletes the payroll
// report sorters.  The name list holds "(新增排序器)" and the sorters;
// choosing one loads its keys.  A save (which gives the sorter a new id) or
// a delete keeps the editor open; the caller refills its sorter list after
// it closes and chooses there what the editor's name list shows.

#include "payroll/reports/pay_sorters.h"
#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb {
class Db;
}

namespace qb::payroll {

class dlgEditPaySort : public QDialog {
    Q_OBJECT
public:
    // current: the sorter chosen in the caller's list (-1: a new one).
    dlgEditPaySort(Db& db, int current, QWidget* parent = nullptr);

    QComboBox* txtPaySortName() const { return m_name; }
    QComboBox* lstItem(int k) const { return m_keys[k]; }
    QRadioButton* optDescend(int k) const { return m_desc[k]; }
    QCheckBox* chkSummary() const { return m_summary; }
    QPushButton* btnOK() const { return m_ok; }
    QPushButton* btnDeleteSorter() const { return m_delete; }
    // The id of the last sorter saved, 0 when none.
    int savedSorter() const { return m_saved; }

    void choose(int sorterId);
    bool save();
    void deleteSorter();
    // The entry chosen in the name list (-1: "(新增排序器)").  The caller's
    // list follows it when the editor closes: the last sorter chosen,
    // "(不排序)" after a save, the neighbour after a delete.
    int chosenId() const;

private:
    void fillNames(int select);
    void loadSorter();
    void updateControls();

    Db& m_db;
    QComboBox* m_name = nullptr;
    QComboBox* m_keys[3] = {};
    QGroupBox* m_frames[3] = {};
    QRadioButton* m_asc[3] = {};
    QRadioButton* m_desc[3] = {};
    QCheckBox* m_summary = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_delete = nullptr;
    int m_saved = 0;
    bool m_loading = false;
};

}  // namespace qb::payroll
