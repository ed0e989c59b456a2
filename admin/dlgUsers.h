#pragma once
// dlgUsers: users and user groups of the open account set as a tree, with
// the commands of an administrator.  The rules are in users_groups.h; every
// command tests the administrator role again, because the logged-on user
// can lose it inside the window by moving himself.

#include "platform/qt_fwd.h"

#include <QDialog>

#include <optional>

namespace qb {
class Db;
}

namespace qb::admin {

class dlgUsers : public QDialog {
    Q_OBJECT
public:
    explicit dlgUsers(QWidget* parent = nullptr);

    void RefreshUserTree();
    void SelectUserNode(const QString& name);
    // The drop of a user node on a group node.
    void dropUserOnGroup(const QString& user, int group);
    // Editing a node's label in the tree: only a group's, and only by an
    // administrator.
    bool mayEditLabel(const QTreeWidgetItem* node) const;
    // The end of such an edit: the text typed, or nothing when the edit was
    // cancelled.  A new name is stored ("D002003"); an empty one or a
    // cancelled edit leaves the group as it was.
    void renameGroupInPlace(QTreeWidgetItem* node, const std::optional<QString>& text);

    QTreeWidget* lstUsers() const { return m_tree; }
    QPushButton* btnAddUser() const { return m_addUser; }
    QPushButton* btnEditUser() const { return m_editUser; }
    QPushButton* btnDeleteUser() const { return m_deleteUser; }
    QPushButton* btnUserAssign() const { return m_assign; }
    QPushButton* btnAddUserGroup() const { return m_addGroup; }
    QPushButton* btnEditUserGrp() const { return m_editGroup; }
    QPushButton* btnDeleteUserGrp() const { return m_deleteGroup; }
    QPushButton* btnClose() const { return m_close; }

private:
    void onSelection();
    void onAddUser();
    void onEditUser();
    void onDeleteUser();
    void onAssign();
    void onAddGroup();
    void onEditGroup();
    void onDeleteGroup();
    void onClose();
    QTreeWidgetItem* groupNode(int id) const;
    QTreeWidgetItem* addGroupNode(int id, const QString& name);
    void addUserNode(QTreeWidgetItem* group, const QString& name);
    bool selectedIsUser() const;
    int selectedGroup() const;
    void applyRole(const QString& user, int role);

    Db* m_db = nullptr;
    QTreeWidget* m_tree = nullptr;
    QPushButton* m_addUser = nullptr;
    QPushButton* m_editUser = nullptr;
    QPushButton* m_deleteUser = nullptr;
    QPushButton* m_assign = nullptr;
    QPushButton* m_addGroup = nullptr;
    QPushButton* m_editGroup = nullptr;
    QPushButton* m_deleteGroup = nullptr;
    QPushButton* m_close = nullptr;
};

}  // namespace qb::admin
