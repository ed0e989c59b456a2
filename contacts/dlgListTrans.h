#pragma once
// The open items of one account, item and currency: one line per business
// number with its item codes and balance.  The caller sets the key and the
// business number to highlight, shows it modally and, when its tag is "OK",
// reads the chosen line back.

#include "voucher/entry_cells/open_items.h"

#include <QDialog>

class QTableWidget;
class QPushButton;

namespace qb {
class Db;
}

namespace qb::contacts {

class dlgListTrans : public QDialog {
    Q_OBJECT
public:
    explicit dlgListTrans(Db& db, QWidget* parent = nullptr);

    // The key of the list; TransID highlights its line.
    voucher::OpenItemKey key;
    // Reads the open items of `key` and highlights key.transId.
    void load();
    // "OK" after a choice; key then holds the chosen line.
    QString tag() const { return m_tag; }

    QTableWidget* grdTrans = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    void ok();

private:
    Db& m_db;
    QString m_tag;
    std::vector<voucher::OpenItemLine> m_lines;
};

// Installs the list as the entry window's open-item list.
void RegisterContactsModule();

}  // namespace qb::contacts
