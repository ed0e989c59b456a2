#pragma once
// dlgListAcctWarning (科目预警设置): every warning definition, one row each,
// with add, modify, delete and the copy of a definition to every period of
// the year.  Adding and modifying happen in dlgEditAcctWarning.

#include "platform/qt_fwd.h"
#include "reports/warnings/warning_definitions.h"

#include <QDialog>
#include <optional>
#include <vector>

namespace qb {
class Db;
class LedgerGrid;
}

namespace qb::reports {

class dlgListAcctWarning : public QDialog {
    Q_OBJECT
public:
    explicit dlgListAcctWarning(Db& db, QWidget* parent = nullptr);

    // Reads the definitions again and selects the remembered row.
    void refresh();
    // The key of the grid's current row; nullopt on no definition.
    std::optional<WarningKey> currentKey() const;
    int definitionCount() const { return int(m_rows.size()); }
    // The key the editor saved last: the next refresh selects its row.
    void markSaved(const WarningKey& key) { m_saved = key; }

    void add();
    void modify();
    void removeCurrent();
    void copyAllYear();
    void enableButtons();

    LedgerGrid* ldg = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnModify = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnCopyAllYear = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    bool event(QEvent* e) override;

private:
    void rowChanged(int row);

    Db& m_db;
    std::vector<WarningDefinition> m_rows;
    std::optional<WarningKey> m_saved;
    int m_remembered = 2;
};

// The command 科目预警设置: needs the query's right.
void OpenAccountWarningList();

}  // namespace qb::reports
