#pragma once
// dlgPayOutHeader: the two-level headings of a report definition.  Ctrl +
// click on columns builds a group, the box names it, 完成 ends it, 清除
// dissolves the current group; 确定 stores the groups.

#include "payroll/reports/pay_headings.h"
#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb {
class Db;
}

namespace qb::payroll {

class dlgPayOutHeader : public QDialog {
    Q_OBJECT
public:
    // entryText: the filter dialog's entry (" ." of a variant is dropped).
    dlgPayOutHeader(Db& db, int definition, const QString& entryText, QWidget* parent = nullptr);

    QTableWidget* grid() const { return m_grid; }
    QLineEdit* newItemName() const { return m_name; }
    QPushButton* button(const QString& objectName) const;
    const PayHeadingGroups& groups() const { return m_groups; }
    // Column clicks as the grid reports them (0-based).
    void columnPressed(int col, bool ctrl);
    bool save();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void redraw();
    void placeNameBox();
    void takeName();

    Db& m_db;
    int m_definition;
    PayHeadingGroups m_groups;
    QTableWidget* m_grid = nullptr;
    QLineEdit* m_name = nullptr;
    bool m_nameBoxShown = true;  // off from 完成 to the next click on a column
};

}  // namespace qb::payroll
