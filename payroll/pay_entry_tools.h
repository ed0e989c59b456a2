#pragma once
// The entry window's three small dialogs: the employee locator
// ("职员定位器"), the sort ("工资排序") and the column calculator
// ("工资项目辅助计算器").

#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb::payroll {

class frmPayEntry;

class dlgEmpLocate : public QDialog {
    Q_OBJECT
public:
    explicit dlgEmpLocate(frmPayEntry& window, QWidget* parent = nullptr);
    // Set up for a search from the grid's top row (each showing).
    void prepare();
    // "查找下一个": the row found (0 when none; the message shown).
    int findNext();

    QLineEdit* strLocateBy() const { return m_text; }
    QRadioButton* optByID() const { return m_byId; }
    QRadioButton* optByName() const { return m_byName; }
    QCheckBox* chkTotal() const { return m_whole; }
    QComboBox* cmbForward() const { return m_direction; }
    QRadioButton* optByDept() const { return m_byDept; }
    QComboBox* cmbDept() const { return m_dept; }
    int position() const { return m_position; }

private:
    frmPayEntry& m_window;
    int m_position = 1;
    QLineEdit* m_text = nullptr;
    QRadioButton* m_byId = nullptr;
    QRadioButton* m_byName = nullptr;
    QCheckBox* m_whole = nullptr;
    QComboBox* m_direction = nullptr;
    QRadioButton* m_all = nullptr;
    QRadioButton* m_byDept = nullptr;
    QComboBox* m_dept = nullptr;
    QPushButton* m_find = nullptr;
};

class dlgPaySort : public QDialog {
    Q_OBJECT
public:
    dlgPaySort(int order, QWidget* parent = nullptr);
    int order() const;

private:
    QRadioButton* m_options[4] = {};
};

class dlgPayColEdit : public QDialog {
    Q_OBJECT
public:
    dlgPayColEdit(frmPayEntry& window, int column, QWidget* parent = nullptr);
    // The highlighted column goes back to its colours when the dialog goes.
    ~dlgPayColEdit() override;
    QComboBox* cmbPayItem() const { return m_item; }
    QDoubleSpinBox* floatVal() const { return m_value; }
    QPushButton* btnOP(int i) const { return m_ops[i]; }
    int operation() const { return m_operation; }  // -1: cancelled
    int column() const;
    double parameter() const;
    // The grid column shown white on black (0 when none).
    int highlighted() const { return m_highlighted; }
    void restoreColumn();

private:
    void highlight(int col);

    frmPayEntry& m_window;
    int m_highlighted = 0;
    QComboBox* m_item = nullptr;
    QDoubleSpinBox* m_value = nullptr;
    QPushButton* m_ops[5] = {};
    int m_operation = -1;
};

}  // namespace qb::payroll
