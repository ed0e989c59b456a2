#pragma once
// dlgEditMcldg (多栏明细账): the editor of one multi-column ledger
// definition: the ledger account, the item class of an item-kind
// definition, and the column list (side, code, name), with add, change,
// remove, move and the automatic arrangement.  Saving asks a new
// definition's name first, then writes in one transaction.

#include "books/multicol/mc_definitions.h"
#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb::books {

class dlgEditMcldg : public QDialog {
    Q_OBJECT
public:
    // `id` 0: a new definition.
    dlgEditMcldg(std::int32_t id, QWidget* parent = nullptr);

    // After a save: the definition's id and name.
    std::int32_t savedId() const { return m_savedId; }
    QString savedName() const { return m_savedName; }
    bool missing() const { return m_missing; }  // the definition was gone at loading

    std::vector<McEditRow> rows() const;
    void setRows(const std::vector<McEditRow>& rows);
    std::int32_t currentClass() const { return m_cls; }
    QLineEdit* ledgerBox() const { return m_ledger; }
    QLineEdit* codeBox() const { return m_code; }
    QLineEdit* nameBox() const { return m_name; }
    QTreeWidget* columnList() const { return m_list; }
    QComboBox* classBox() const { return m_clsBox; }

    void autoFill();
    void addRow();
    void removeRow();
    void moveRow(int by);
    void save();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ledgerChanged();
    void codeChanged();
    void selectionChanged();
    void setRowText(int index, const McEditRow& r);

    std::int32_t m_id = 0;
    std::int32_t m_cls = 0;
    bool m_busy = false;
    bool m_missing = false;
    int m_debitAtLoad = 0, m_creditAtLoad = 0;
    std::int32_t m_savedId = 0;
    QString m_savedName;
    QLineEdit* m_ledger = nullptr;
    QPushButton* m_lookLedger = nullptr;
    QLabel* m_ledgerName = nullptr;
    QLabel* m_clsLabel = nullptr;
    QComboBox* m_clsBox = nullptr;
    QLabel* m_codeLabel = nullptr;
    QLineEdit* m_code = nullptr;
    QLineEdit* m_name = nullptr;
    QRadioButton* m_debit = nullptr;
    QRadioButton* m_credit = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QTreeWidget* m_list = nullptr;
};

}  // namespace qb::books
