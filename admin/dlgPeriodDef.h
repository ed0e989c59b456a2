#pragma once
// dlgPeriodDef: the periods of a user-defined fiscal year.  The caller sets
// iYear and iPeriodNum, runs the dialog and, when IsChanged, reads them back
// with DefinedPeriods.  The dialog writes no table.

#include "admin/period_definition.h"
#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb::admin {

class dlgPeriodDef : public QDialog {
    Q_OBJECT
public:
    explicit dlgPeriodDef(QWidget* parent = nullptr);

    int iYear = 0;
    int iPeriodNum = 12;
    bool IsChanged = false;

    // Fills the grid from DefinedPeriods or the default calendar; call after
    // setting iYear and iPeriodNum (exec() does it when not done yet).
    void load();
    int exec() override;

    QTableWidget* gridPeriod() const { return m_grid; }
    QLineEdit* txtYear() const { return m_txtYear; }
    QLineEdit* txtPeriodNum() const { return m_txtPeriodNum; }
    QCheckBox* ChkOriginYear() const { return m_chkOriginYear; }
    QPushButton* btnOk() const { return m_btnOk; }
    QPushButton* btnCancel() const { return m_btnCancel; }
    const std::vector<PeriodRow>& rows() const { return m_rows; }

private:
    void showRows();
    void onCellChanged(int row, int column);
    void onPeriodNumChanged();
    void onYearChanged();
    void onOk();
    bool naturalMonths() const;

    QTableWidget* m_grid = nullptr;
    QLineEdit* m_txtYear = nullptr;
    QLineEdit* m_txtPeriodNum = nullptr;
    QCheckBox* m_chkOriginYear = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;
    std::vector<PeriodRow> m_rows;
    bool m_loading = false;
    bool m_loaded = false;
};

}  // namespace qb::admin
