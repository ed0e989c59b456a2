#pragma once
// dlgBankChkSort (银行对账排序器): edits the reconciliation sorters: a name and
// up to three keys, each ascending or descending.  setSorter(-1) starts on
// "(新增排序器)"; a saved sorter's id starts on it.  "确定" saves
// (reconciliation_sorter.h) and tags the dialog "OK"; "删除" deletes the
// sorter after a question.

#include "cashier/reconciliation_sorter.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <array>

namespace qb {
class Db;
}

namespace qb::cashier {

class dlgBankChkSort : public QDialog {
    Q_OBJECT
public:
    explicit dlgBankChkSort(Db& db, QWidget* parent = nullptr);
    void setSorter(int sortId);
    QString tag() const { return m_tag; }
    int savedSortId() const { return m_savedId; }
    void activate();
    void save();
    void deleteSorter();

    QComboBox* lstSorter = nullptr;
    std::array<QGroupBox*, 3> FraSortKey{};
    std::array<QComboBox*, 3> lstItem{};
    std::array<QRadioButton*, 3> optAscend{};
    std::array<QRadioButton*, 3> optDescend{};
    QPushButton* btnDeleteSorter = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sorterChosen();
    void loadKeys();
    void itemChosen(int position);
    void updateButtons();
    SorterKeys keys() const;
    int selectedId() const;

    Db& m_db;
    QString m_tag;
    int m_startId = -1;
    int m_savedId = -1;
    bool m_filling = false;
    bool m_activated = false;
};

}  // namespace qb::cashier
