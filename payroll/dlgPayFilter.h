#pragma once
// The payroll period and definition dialog that comes before the entry
// window ("工资数据输入"): the period (本期 / 下期), the input definition,
// the batch recalculation and the copy of the fixed items into the next
// period.  The caller reads the choice after "确定".
//
// dlgEditPayFilter edits a definition: its name and its items ("固定项目",
// definition 0, keeps its name).

#include "payroll/pay_engine.h"

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace qb {
class Db;
}

namespace qb::payroll {

class dlgEditPayFilter : public QDialog {
    Q_OBJECT
public:
    // id -1: a new definition of the kind.
    dlgEditPayFilter(Db& db, int id, int kind, QWidget* parent = nullptr);
    QLineEdit* txtFilterName() const { return m_name; }
    QListWidget* lstItems() const { return m_items; }
    QPushButton* btnOK() const { return m_ok; }
    int definitionId() const { return m_id; }
    QString definitionName() const;
    bool save();

private:
    Db& m_db;
    int m_id;
    int m_kind;
    QLineEdit* m_name = nullptr;
    QListWidget* m_items = nullptr;
    QPushButton* m_ok = nullptr;
};

class dlgPayFilter : public QDialog {
    Q_OBJECT
public:
    explicit dlgPayFilter(Db& db, QWidget* parent = nullptr);

    // The entry window's filter command: the definition only.
    void setDefinitionOnly(bool on);
    // Runs the batch recalculation for the chosen period, without asking.
    void Recalc();
    // The copy of the fixed items into `target` (only the period after the
    // current one), with its questions and messages.
    void CopyFixedItemsToNextPeriod(int target);

    int period() const;
    int definitionId() const;  // -1: all pay data
    void selectDefinition(int id);

    QRadioButton* optCurrPeriod() const { return m_curr; }
    QRadioButton* optNextPeriod() const { return m_next; }
    QListWidget* lstFilter() const { return m_list; }
    QPushButton* button(const QString& objectName) const;

    // The command buttons.
    void addDefinition();
    void editDefinition();
    void deleteDefinition();
    bool confirm();

private:
    void fillList(int select);
    void updateButtons();

    Db& m_db;
    int m_currentPeriod = 0;
    PayEngine m_engine;
    QGroupBox* m_periodFrame = nullptr;
    QRadioButton* m_curr = nullptr;
    QRadioButton* m_next = nullptr;
    QPushButton* m_trans = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_update = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_recalc = nullptr;
};

}  // namespace qb::payroll
