/*
 * Shows the users below their groups in a tree and turns button clicks, drops and label edits into
 * changes of the user tables. The nodes carry an id and a kind, and the handlers go by these
 * rather than by position. A typical handler checks HasRole(1), logs the start, asks the user,
 * calls a function such as AddUser() or ChangeUserGroup(), and touches the tree only once that has
 * succeeded. UserTree adds no rules of its own about names or membership; it passes drops and
 * edited labels to the dialog. onSelection() keeps the buttons in step with the current node.
 */
#include "admin/dlgUsers.h"

#include "admin/account_set.h"
#include "admin/dlgAccessManager.h"
#include "admin/dlgNewUser.h"
#include "admin/manager_db.h"
#include "admin/rights.h"
#include "admin/shell_hooks.h"
#include "admin/users_groups.h"
#include "common/app_session.h"
#include "common/form_helpers.h"
#include "common/input_box.h"
#include "common/messages.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "platform/sql/db.h"

#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qb::admin {

namespace {

// Holds the group id on both kinds of node; a user node repeats the id of its group, so the group
// is known without asking for the parent.
constexpr int kIdRole = Qt::UserRole;
constexpr int kKindRole = Qt::UserRole + 1;  // "NG" group, "NU" user

// Looks up the current database on each call and silently writes nothing when none is open.
void log(const char* id, int state) {
    if (Db* db = db::CurrentDb())
        db::WriteLog(*db, QLatin1String(id), state);
}

// The input boxes of onAddGroup() and onEditGroup() are given the same 40; change the three
// together.
constexpr int kGroupNameMaxLength = 40;

// The tree: a user node dropped on a group node moves the user there; a
// group's label is edited in place (a click on the selected group, or F2)
// and the window decides what the new name does.
class UserTree : public QTreeWidget {
public:
    explicit UserTree(dlgUsers* owner) : QTreeWidget(owner), m_owner(owner) {
        setDragEnabled(true);
        setAcceptDrops(true);
        // InternalMove limits dragging to this tree. The move itself is not left to Qt, see
        // dropEvent().
        setDragDropMode(QAbstractItemView::InternalMove);
        setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    }

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override {
        QTreeWidgetItem* node = itemFromIndex(index);
        // Qt calls edit() for triggers that open no editor too, so the right is asked for only
        // when this one would. AllEditTriggers is what an edit started by code passes, including
        // the delayed one after a click on the selected item.
        const bool starts = trigger == QAbstractItemView::AllEditTriggers || editTriggers().testFlag(trigger);
        if (starts && node && (node->flags() & Qt::ItemIsEditable) && !m_owner->mayEditLabel(node))
            return false;
        if (!QTreeWidget::edit(index, trigger, event))
            return false;
        // A true result does not yet mean an open editor: after a click on the selected item Qt
        // first waits for a possible double click. Only a really open editor is remembered and
        // limited in length.
        if (state() == QAbstractItemView::EditingState && node) {
            m_edited = node;
            if (auto* box = qobject_cast<QLineEdit*>(indexWidget(index)))
                box->setMaxLength(kGroupNameMaxLength);
        }
        return true;
    }
    // The window stores the name and sets the label; the item itself is not
    // written by the editor.
    void commitData(QWidget* editor) override {
        // Clearing m_edited before anything else tells closeEditor(), which follows a commit, that
        // the name has been dealt with; otherwise it would report the same edit as cancelled.
        QTreeWidgetItem* node = m_edited;
        m_edited = nullptr;
        auto* box = qobject_cast<QLineEdit*>(editor);
        if (node && box)
            m_owner->renameGroupInPlace(node, box->text());
    }
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override {
        // A node still remembered here means that no commit came before. The editor is closed
        // first, so the dialog is told only when the view has left its editing state.
        QTreeWidgetItem* node = m_edited;
        m_edited = nullptr;
        QTreeWidget::closeEditor(editor, hint);
        if (node)
            m_owner->renameGroupInPlace(node, std::nullopt);  // cancelled (Escape)
    }
    void dropEvent(QDropEvent* event) override {
        QTreeWidgetItem* target = itemAt(event->position().toPoint());
        QTreeWidgetItem* dragged = currentItem();
        // The base class is not called and the event is refused, so Qt neither moves nor removes
        // the node. The dialog rebuilds the tree after the database has accepted the change, and a
        // refused move leaves it as it was.
        event->ignore();
        // Only a user dropped on a group counts; a drop on empty space, on another user, or of a
        // group does nothing.
        if (!target || !dragged || target->data(0, kKindRole).toString() != QLatin1String("NG") ||
            dragged->data(0, kKindRole).toString() != QLatin1String("NU"))
            return;
        m_owner->dropUserOnGroup(dragged->text(0), target->data(0, kIdRole).toInt());
    }

private:
    dlgUsers* m_owner;
    QTreeWidgetItem* m_edited = nullptr;
};

}  // namespace

// The database is taken once, here, and used for the life of the dialog. The signals are connected
// before the tree is filled, so selecting the logged-on user already sets the buttons.
dlgUsers::dlgUsers(QWidget* parent) : QDialog(parent), m_db(db::CurrentDb()) {
    setObjectName(QStringLiteral("dlgUsers"));
    setWindowTitle(QStringLiteral("用户(组) 管理 "));
    m_tree = new UserTree(this);
    m_tree->setObjectName(QStringLiteral("lstUsers"));
    m_tree->setHeaderHidden(true);
    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    m_addUser = button("btnAddUser", QStringLiteral("新增..."));
    m_editUser = button("btnEditUser", QStringLiteral("改组..."));
    m_deleteUser = button("btnDeleteUser", QStringLiteral("删除"));
    m_assign = button("btnUserAssign", QStringLiteral("授权..."));
    m_addGroup = button("btnAddUserGroup", QStringLiteral("新增..."));
    m_editGroup = button("btnEditUserGrp", QStringLiteral("修改..."));
    m_deleteGroup = button("btnDeleteUserGrp", QStringLiteral("删除"));
    m_close = button("btnClose", QStringLiteral("关闭(&C)"));
    auto* users = new QGroupBox(QStringLiteral("用户设置"), this);
    auto* usersLayout = new QVBoxLayout(users);
    for (QPushButton* b : {m_addUser, m_editUser, m_deleteUser, m_assign})
        usersLayout->addWidget(b);
    auto* groups = new QGroupBox(QStringLiteral("用户组设置"), this);
    auto* groupsLayout = new QVBoxLayout(groups);
    for (QPushButton* b : {m_addGroup, m_editGroup, m_deleteGroup})
        groupsLayout->addWidget(b);
    auto* side = new QVBoxLayout;
    side->addWidget(users);
    side->addWidget(groups);
    side->addStretch();
    side->addWidget(m_close);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addLayout(side);

    connect(m_tree, &QTreeWidget::currentItemChanged, this, &dlgUsers::onSelection);
    connect(m_addUser, &QPushButton::clicked, this, &dlgUsers::onAddUser);
    connect(m_editUser, &QPushButton::clicked, this, &dlgUsers::onEditUser);
    connect(m_deleteUser, &QPushButton::clicked, this, &dlgUsers::onDeleteUser);
    connect(m_assign, &QPushButton::clicked, this, &dlgUsers::onAssign);
    connect(m_addGroup, &QPushButton::clicked, this, &dlgUsers::onAddGroup);
    connect(m_editGroup, &QPushButton::clicked, this, &dlgUsers::onEditGroup);
    connect(m_deleteGroup, &QPushButton::clicked, this, &dlgUsers::onDeleteGroup);
    connect(m_close, &QPushButton::clicked, this, &dlgUsers::onClose);
    common::PrepareForm(this, 818);
    RefreshUserTree();
    SelectUserNode(common::CurrentSession.userName);
    // Needed when the logged-on user is not found in the tree: no node becomes current then, no
    // signal comes, and the buttons would all stay enabled.
    onSelection();
}

QTreeWidgetItem* dlgUsers::addGroupNode(int id, const QString& name) {
    auto* node = new QTreeWidgetItem(m_tree, {name});
    node->setData(0, kIdRole, id);
    node->setData(0, kKindRole, QStringLiteral("NG"));
    // Only group nodes get this flag, as tree items are not editable by default; this is what
    // keeps user names out of the in-place editor.
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    return node;
}

void dlgUsers::addUserNode(QTreeWidgetItem* group, const QString& name) {
    auto* node = new QTreeWidgetItem(group, {name});
    // Copied from the group, so a user moved elsewhere needs a new node or a rebuilt tree to carry
    // the right id.
    node->setData(0, kIdRole, group->data(0, kIdRole));
    node->setData(0, kKindRole, QStringLiteral("NU"));
}

// Clearing deletes every item, so node pointers obtained earlier are invalid afterwards; callers
// keep the name and select it again. Without a database, or when reading fails, the tree stays
// empty.
void dlgUsers::RefreshUserTree() {
    m_tree->clear();
    if (!m_db)
        return;
    auto tree = ReadUserTree(*m_db);
    if (!tree)
        return;
    for (const UserGroupRow& g : *tree) {
        QTreeWidgetItem* node = addGroupNode(g.id, g.name);
        for (const QString& u : g.users)
            addUserNode(node, u);
        node->setExpanded(true);
    }
}

// Searches all levels of the tree and takes the first match. When nothing matches, the current
// node stays as it is.
void dlgUsers::SelectUserNode(const QString& name) {
    const auto found = m_tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    if (!found.isEmpty())
        m_tree->setCurrentItem(found.first());
}

QTreeWidgetItem* dlgUsers::groupNode(int id) const {
    // Groups are the top-level nodes, so users, which carry the same id, cannot be returned by
    // mistake.
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        if (m_tree->topLevelItem(i)->data(0, kIdRole).toInt() == id)
            return m_tree->topLevelItem(i);
    }
    return nullptr;
}

bool dlgUsers::selectedIsUser() const {
    QTreeWidgetItem* item = m_tree->currentItem();
    return item && item->data(0, kKindRole).toString() == QLatin1String("NU");
}

// Works for a group and for a user inside it alike. The 0 for no selection can also be a real
// group id, so a caller that must tell them apart has to check the current item.
int dlgUsers::selectedGroup() const {
    QTreeWidgetItem* item = m_tree->currentItem();
    return item ? item->data(0, kIdRole).toInt() : 0;
}

// Runs on each change of the current node and is also called directly after changes that may leave
// the current node the same.
void dlgUsers::onSelection() {
    const bool user = selectedIsUser();
    const bool any = m_tree->currentItem() != nullptr;
    m_editUser->setEnabled(user);
    m_deleteUser->setEnabled(user);
    // Rights are granted to the chosen user, or to every user of a group.
    m_assign->setEnabled(any);
    m_editGroup->setEnabled(any && !user);
    // Groups 0 and 1 can never be deleted through the button; the first id that can is 2.
    m_deleteGroup->setEnabled(any && !user && selectedGroup() > 1);
}

// Keeps the role of the running session in step when the logged-on user is the one who was moved;
// the change then holds without a new logon. For anyone else nothing happens.
void dlgUsers::applyRole(const QString& user, int role) {
    if (user.compare(common::CurrentSession.userName, Qt::CaseInsensitive) == 0)
        common::CurrentSession.FRole = role;
}

void dlgUsers::onAddUser() {
    if (!HasRole(1)) {
        common::ShowInfo(QStringLiteral("您没有增加新用户的权力。"));
        return;
    }
    log("D002005", db::LogState::Started);
    // The group of the current node, or of the current user's group, is offered as the start
    // value.
    dlgNewUser dialog(*m_db, dlgNewUser::Mode::AddUser, QString(), selectedGroup(), this);
    if (!RunNewUserDialog(dialog)) {
        log("D002005", db::LogState::Cancelled);
        return;
    }
    NewUser user;
    user.name = dialog.userName();
    user.securityCode = dialog.securityCode();
    // Group 0 is a real group, so the number alone cannot express "no group chosen"; hasGroup
    // carries that difference.
    user.hasGroup = !dialog.groupText().isEmpty();
    user.group = user.hasGroup ? dialog.groupId() : 0;
    // The new user starts with the account set and the bar settings that are in use at this
    // moment.
    user.lastDb = CurrentAccountSetPath();
    user.showToolbar = Shell().toolbarVisible();
    user.showStatusBar = Shell().statusBarVisible();
    auto added = AddUser(*m_db, ManagerDb(), user);
    if (!added) {
        common::ShowInfo(added.error().text);
        m_addUser->setFocus();
        log("D002005", db::LogState::Failed);
        return;
    }
    // Only this one node is added, without reading the tree again, so groups the user has folded
    // stay folded.
    if (QTreeWidgetItem* group = groupNode(user.group)) {
        addUserNode(group, user.name);
        SelectUserNode(user.name);
    }
    onSelection();
    log("D002005", db::LogState::Succeeded);
    // The new user's password is empty until he changes it; his first
    // logon offers the change.
    common::ShowNotice(QStringLiteral("新用户“") + user.name + QStringLiteral("”的密码为空，请登录后立即修改。"));
}

void dlgUsers::onAssign() {
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item || !m_db)
        return;
    // A user is identified by name and a group by id, as user nodes have no id of their own.
    auto subject = selectedIsUser() ? UserSubject(*m_db, item->text(0)) : GroupSubject(*m_db, selectedGroup());
    if (!subject) {
        common::ReportError(subject.error().text);
        return;
    }
    ShowAccessManager(*subject, this);
}

void dlgUsers::onEditUser() {
    if (!HasRole(1)) {
        common::ShowInfo(QStringLiteral("您没有修改用户组别的权力。"));
        return;
    }
    if (!selectedIsUser())
        return;
    // The name is copied because RefreshUserTree() below deletes the node it comes from.
    const QString name = m_tree->currentItem()->text(0);
    log("D002006", db::LogState::Started);
    dlgNewUser dialog(*m_db, dlgNewUser::Mode::Edit, name, selectedGroup(), this);
    if (!RunNewUserDialog(dialog)) {
        log("D002006", db::LogState::Cancelled);
        return;
    }
    // On success the call returns the role that the user now has, which applyRole() needs.
    auto role = ChangeUserGroup(*m_db, name, dialog.groupId());
    if (!role) {
        common::ShowInfo(role.error().text);
        m_editUser->setFocus();
        log("D002006", db::LogState::Failed);
        return;
    }
    applyRole(name, *role);
    RefreshUserTree();
    SelectUserNode(name);
    log("D002006", db::LogState::Succeeded);
}

void dlgUsers::dropUserOnGroup(const QString& user, int group) {
    const auto nodes = m_tree->findItems(user, Qt::MatchExactly | Qt::MatchRecursive);
    // Nothing has been logged yet, so a drop on the user's own group, or one whose user or group
    // is no longer in the tree, passes without a trace.
    if (nodes.isEmpty() || nodes.first()->data(0, kIdRole).toInt() == group || !groupNode(group))
        return;
    if (!HasRole(1)) {
        common::ShowInfo(QStringLiteral("您没有修改用户组别的权力。"));
        return;
    }
    log("D002006", db::LogState::Started);
    // Group 0 is that of the administrators. A move to any other group requires that an
    // administrator besides this user exists, and asks once more if the user is moving himself. A
    // move into group 0 has to be confirmed instead.
    if (group != 0) {
        if (!AnotherAdministratorExists(*m_db, user)) {
            common::ShowInfo(QStringLiteral("系统中必须至少有一个系统管理员。"));
            log("D002006", db::LogState::Failed);
            return;
        }
        if (user.compare(common::CurrentSession.userName, Qt::CaseInsensitive) == 0 &&
            common::ShowMessageBox(QStringLiteral("您现在具有系统管理员的权限，如果您将自己改组，将使您丧失此权限。") +
                                       QStringLiteral("\r\n\r\n确定要进行改组吗？"),
                                   36, QStringLiteral("信息提示")) != 6)
            return;
    } else if (!ConfirmAdministrator(user)) {
        log("D002006", db::LogState::Cancelled);
        return;
    }
    auto role = ChangeUserGroup(*m_db, user, group);
    if (!role)
        return;
    applyRole(user, *role);
    log("D002006", db::LogState::Succeeded);
    RefreshUserTree();
    SelectUserNode(user);
}

void dlgUsers::onDeleteUser() {
    if (!selectedIsUser())
        return;
    if (!HasRole(1)) {
        common::ShowInfo(QStringLiteral("您没有删除用户的权利。"));
        return;
    }
    QTreeWidgetItem* node = m_tree->currentItem();
    const QString name = node->text(0);
    if (name.compare(common::CurrentSession.userName, Qt::CaseInsensitive) == 0) {
        common::ShowInfo(QStringLiteral("不能删除您自己。"));
        return;
    }
    log("D002007", db::LogState::Started);
    // The role is read from the table rather than judged by the group node, so the check uses what
    // is stored now. A missing row ends the deletion like a failed query.
    auto role = m_db->scalar(QStringLiteral("SELECT FRole FROM SysUsers WHERE FUser = ?"), {name});
    if (!role || role->isEmpty()) {
        log("D002007", db::LogState::Failed);
        return;
    }
    // Only the lowest bit marks an administrator: role 3 has it set and is refused, role 2 does
    // not and passes.
    if ((role->toInt() & 1) != 0) {
        common::ShowInfo(QStringLiteral("不能删除具有系统管理员身份的用户。"));
        log("D002007", db::LogState::Failed);
        return;
    }
    if (!common::AskYesNo(QStringLiteral("是否确认删除用户“") + name + QStringLiteral("”?"), 0)) {
        log("D002007", db::LogState::Cancelled);
        return;
    }
    auto deleted = DeleteUser(*m_db, ManagerDb(), name, common::CurrentSession.userName);
    if (!deleted) {
        log("D002007", db::LogState::Failed);
        return;
    }
    QTreeWidgetItem* parentNode = node->parent();
    // When the last of several users in a group goes, the one before him is selected first, while
    // the node still exists: with three users, index 2 moves the selection to index 1. For a
    // group's only user no neighbour is chosen.
    const int index = parentNode ? parentNode->indexOfChild(node) : -1;
    if (parentNode && index == parentNode->childCount() - 1 && index > 0)
        m_tree->setCurrentItem(parentNode->child(index - 1));
    // Deleting an item also takes it out of its parent and the tree, so no separate removal is
    // needed.
    delete node;
    onSelection();
    log("D002007", db::LogState::Succeeded);
}

void dlgUsers::onAddGroup() {
    if (!HasRole(1)) {
        common::ShowInfo(QStringLiteral("您没有增加新用户组的权力。"));
        return;
    }
    log("D002002", db::LogState::Started);
    const auto name = common::InputText(QStringLiteral("用户组名："), QStringLiteral("增加用户组"), 40, true,
                                        QStringLiteral("新增用户组"));
    // Cancelling the box and leaving the name empty have the same effect, and both are logged as
    // cancelled.
    if (!name || name->isEmpty()) {
        log("D002002", db::LogState::Cancelled);
        return;
    }
    auto id = AddUserGroup(*m_db, *name);
    if (!id) {
        common::ShowInfo(id.error().text);
        m_addGroup->setFocus();
        log("D002002", db::LogState::Failed);
        return;
    }
    // The new group is appended at the end with the id the database returned, so it can be renamed
    // or deleted without a refresh.
    m_tree->setCurrentItem(addGroupNode(*id, *name));
    onSelection();
    log("D002002", db::LogState::Succeeded);
}

void dlgUsers::onEditGroup() {
    if (!HasRole(1)) {
        common::ShowInfo(QStringLiteral("您没有修改用户组的权力。"));
        return;
    }
    QTreeWidgetItem* node = m_tree->currentItem();
    if (!node || selectedIsUser())
        return;
    log("D002003", db::LogState::Started);
    const auto name = common::InputText(QStringLiteral("修改用户组名："), QStringLiteral("修改当前用户组名"), 40, true,
                                        node->text(0));
    if (!name || name->isEmpty()) {
        log("D002003", db::LogState::Cancelled);
        return;
    }
    // An unchanged name needs no write to the database.
    if (*name == node->text(0))
        return;
    if (RenameUserGroup(*m_db, node->data(0, kIdRole).toInt(), *name))
        node->setText(0, *name);
    onSelection();
    log("D002003", db::LogState::Succeeded);
}

// Asked by UserTree before an editor opens. It refuses without a message, unlike onEditGroup(),
// because an ordinary click on the selected group can lead here.
bool dlgUsers::mayEditLabel(const QTreeWidgetItem* node) const {
    return node && node->data(0, kKindRole).toString() == QLatin1String("NG") && HasRole(1);
}

// Receives the end of every in-place edit: the text typed, or nullopt when the editor closed
// without a commit. Text of blanks alone counts as a cancel too.
void dlgUsers::renameGroupInPlace(QTreeWidgetItem* node, const std::optional<QString>& text) {
    if (!node || !m_db)
        return;
    log("D002003", db::LogState::Started);
    if (!text || text->trimmed().isEmpty()) {
        log("D002003", db::LogState::Cancelled);
        return;
    }
    // The comparison works because UserTree does not let the editor write to the item, so the node
    // still shows the old name.
    if (*text == node->text(0))
        return;
    if (!RenameUserGroup(*m_db, node->data(0, kIdRole).toInt(), *text)) {
        log("D002003", db::LogState::Failed);
        return;
    }
    // The label changes only after the name has been stored; when storing fails, the tree goes on
    // showing the old one.
    node->setText(0, *text);
    onSelection();
    log("D002003", db::LogState::Succeeded);
}

void dlgUsers::onDeleteGroup() {
    // Deleting a group is for administrators only, like every other change
    // of the users and groups.
    if (!HasRole(1)) {
        common::ShowInfo(QStringLiteral("您没有修改用户组的权力。"));
        return;
    }
    log("D002004", db::LogState::Started);
    QTreeWidgetItem* node = m_tree->currentItem();
    if (!node || selectedIsUser()) {
        common::ShowInfo(QStringLiteral("请选择要删除的用户组！"));
        return;
    }
    // Emptiness is judged by the nodes in the tree, so the tree has to reflect the stored
    // membership at this point.
    if (node->childCount() > 0) {
        common::ShowInfo(QStringLiteral("该组中有用户，不能删除！"));
        log("D002004", db::LogState::Failed);
        return;
    }
    if (!common::AskYesNo(QStringLiteral("是否确认删除用户组“") + node->text(0) + QStringLiteral("”?"), 0)) {
        log("D002004", db::LogState::Cancelled);
        return;
    }
    if (!DeleteUserGroup(*m_db, node->data(0, kIdRole).toInt())) {
        log("D002004", db::LogState::Failed);
        return;
    }
    delete node;
    onSelection();
    log("D002004", db::LogState::Succeeded);
}

void dlgUsers::onClose() {
    // Renumbering waits for the close because the nodes hold group ids read earlier. Its result is
    // dropped on purpose: a failure does not keep the dialog open.
    if (m_db)
        (void)RenumberUserGroups(*m_db);
    accept();
}

}  // namespace qb::admin
