#pragma once
// dlgAccessManager: the rights manager "用户授权".  Lists the catalogue of
// the open set by object, each access type a box ticked when the user (or
// every user of the group) holds it; a box ticked for only some users of a
// group shows partly ticked and is left alone by the save.  "确定" saves
// the changes (access_manager.h rules); read-only it only shows them.
// Above the list, "凭证查看范围" chooses whose vouchers the user (every user
// of the group) sees; a group whose users differ shows no choice, and is
// left alone unless one is made.

#include "admin/access_manager.h"
#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb::admin {

class dlgAccessManager : public QDialog {
    Q_OBJECT
public:
    dlgAccessManager(Db& set, AccessSubject subject, bool readOnly, QWidget* parent = nullptr);

    QTreeWidget* lstAccess() const { return m_tree; }
    QPushButton* btnSelectAll() const { return m_selectAll; }
    QPushButton* btnClearAll() const { return m_clearAll; }
    QPushButton* btnOK() const { return m_ok; }
    QPushButton* btnCancel() const { return m_cancel; }
    QComboBox* cboVchLevel() const { return m_level; }
    // The item of a triple, for tests and the walk.
    QTreeWidgetItem* itemOf(const AccessTriple& triple) const;
    bool loaded() const { return m_loaded; }

private:
    void load();
    void setAll(Qt::CheckState state);
    void onOk();

    Db& m_db;
    AccessSubject m_subject;
    bool m_readOnly;
    bool m_loaded = false;
    QTreeWidget* m_tree = nullptr;
    QPushButton* m_selectAll = nullptr;
    QPushButton* m_clearAll = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QComboBox* m_level = nullptr;
    int m_loadedLevel = -1;  // the combo's index as loaded
};

// The rights manager for a user or a group of the open set, modal.  Read-only
// unless the logged-on user is an administrator.
void ShowAccessManager(const AccessSubject& subject, QWidget* parent);
// The command "用户及权限管理(&U)...": the users window for an administrator;
// for anybody else the rights manager, read-only, on himself.
void ShowUsersAndRights(QWidget* parent);

}  // namespace qb::admin
