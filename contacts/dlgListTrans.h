#pragma once
// The open items of one account, item and currency: one line per business
// number with its item codes and balance.  The caller sets the key and the
// business number to highlight, shows it modally and, when its tag is "OK",
// reads the chosen line back.
//
// Opening mode (setOpening): the account's opening open items in one
// currency, one line per record, with 增加..., 修改... and 删除; the tag
// reads "OK" after 确定 or once a record was added, changed or deleted.

#include "contacts/init_trans_store.h"
#include "voucher/entry_cells/open_items.h"

#include <QDialog>
#include <functional>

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

    // Opening mode for the account and currency (reads the records).
    void setOpening(const QString& acct, const QString& cy);
    bool opening() const { return m_opening; }
    // The opening records shown, in list order.
    const std::vector<InitTransRecord>& records() const { return m_records; }
    void loadOpening();
    // 增加... / 修改... (the selected record) / 删除 (the selected record).
    void addRecords();
    void modifyRecord();
    void deleteRecord();

    QPushButton* btnAdd = nullptr;
    QPushButton* btnModify = nullptr;
    QPushButton* btnDelete = nullptr;
    // Shows the editor; tests replace it to drive the editor themselves.
    std::function<void(QDialog&)> runEditor = [](QDialog& d) { d.exec(); };

private:
    Db& m_db;
    QString m_tag;
    std::vector<voucher::OpenItemLine> m_lines;
    bool m_opening = false;
    QString m_acct, m_cy;
    int m_cls = 0;
    std::vector<InitTransRecord> m_records;
};

// The opening open items of the account in the currency; true when
// confirmed (the caller sums them into the opening balances).
bool ShowInitOpenItems(Db& db, const QString& acct, const QString& cy, QWidget* parent);

// Installs the list as the entry window's open-item list.
void RegisterContactsModule();

}  // namespace qb::contacts
