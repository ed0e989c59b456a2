#pragma once
// 银行代发工资文件定义: the layout of the bank salary file, one grid row per
// file column (name, kind, length, decimals, item or constant).  确定
// checks every row and the whole layout and replaces the stored layout in
// one transaction.

#include "payroll/bank/bank_file.h"
#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb {
class EntryGrid;
}

namespace qb::payroll {

class dlgPayBankDef : public QDialog {
    Q_OBJECT
public:
    explicit dlgPayBankDef(Db& db, QWidget* parent = nullptr);

    EntryGrid* grid = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // The grid's rows as layout rows (kind -1 for a blank kind).
    std::vector<BankFileLayoutRow> gridRows(std::vector<bool>* kindBlank = nullptr) const;
    // Sets a row's kind as the user would (list, length, decimals reset).
    void setRowKind(int row, BankColumnKind kind);
    // The entry of an item in the row's list ("" when not listed).
    QString itemEntry(BankColumnKind kind, const QString& itemId) const;
    void ok();

private:
    void showItemList(int row);
    void kindChanged(int row);
    void addRow();
    void deleteRow();

    Db& m_db;
    QStringList m_attributeItems, m_numericItems;
    int m_bankItem = 0;
};

}  // namespace qb::payroll
