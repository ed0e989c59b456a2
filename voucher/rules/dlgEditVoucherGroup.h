#pragma once
// The voucher-group list ("凭证字"): one fixed-width line per group; add and
// modify open the group page of dlgEditCy, delete refuses a group vouchers
// use.  GLVchGroup is rewritten (RewriteVoucherGroups) after every add,
// modify or delete that really changed the list, never after a cancelled
// edit.

#include "platform/qt_fwd.h"
#include "voucher/voucher_group_edit.h"

#include <QDialog>

namespace qb {
class Db;
}

namespace qb::voucher {

class dlgEditVoucherGroup : public QDialog {
    Q_OBJECT
public:
    explicit dlgEditVoucherGroup(Db& db, QWidget* parent = nullptr);

    QListWidget* lstVchGroup() const { return m_list; }
    QPushButton* btnAddGroup() const { return m_add; }
    QPushButton* btnModifyGroup() const { return m_modify; }
    QPushButton* btnDelGroup() const { return m_delete; }
    QPushButton* btnCancel() const { return m_close; }

private:
    void load();
    void showRows();
    void updateButtons();
    void onAdd();
    void onModify();
    void onDelete();
    // Rewrites the table from the list; on failure the list is read back.
    void save(const QString& logFunctionId);

    Db& m_db;
    VoucherGroupList m_groups;
    bool m_mayEdit = false;
    QListWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_modify = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_close = nullptr;
};

// Shows the list modally on the open account set (the menu command).
void ShowVoucherGroups(QWidget* parent = nullptr);

}  // namespace qb::voucher
