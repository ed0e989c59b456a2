/*
 * Shows the rights of one user or group as a tree of objects with a check box per access type, and
 * turns the boxes into rights to grant and rights to revoke. The constructor builds the widgets
 * and ends with load(), which sets m_loaded only after the catalogue, the held rights and the
 * voucher level were all read. onOk() reads the held rights again, compares the boxes with that
 * fresh state and the combo with m_loadedLevel, and hands the differences to one SaveAccess call.
 * The free functions at the end open the dialog modally on the current database.
 */
#include "admin/dlgAccessManager.h"

#include "admin/dlgUsers.h"
#include "admin/rights.h"
#include "common/app_session.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "db/current_db.h"
#include "platform/sql/db.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qb::admin {

namespace {

// Set on access-type items only; object rows have nothing under this role, and isTypeItem() tells
// the two apart by that.
constexpr int kTripleRole = Qt::UserRole + 1;

QVariant tripleData(const AccessTriple& t) {
    const auto& [type, object, mask] = t;
    return QVariantList{type, object, mask};
}

// Reads the list in the order tripleData() wrote it. An item without a triple gives an empty list,
// whose value(i) converts to 0, so the result is {0, 0, 0}.
AccessTriple tripleOf(const QTreeWidgetItem* item) {
    const QVariantList v = item->data(0, kTripleRole).toList();
    return {v.value(0).toInt(), v.value(1).toInt(), v.value(2).toInt()};
}

bool isTypeItem(const QTreeWidgetItem* item) {
    return item->data(0, kTripleRole).isValid();
}

}  // namespace

dlgAccessManager::dlgAccessManager(Db& set, AccessSubject subject, bool readOnly, QWidget* parent)
    : QDialog(parent), m_db(set), m_subject(std::move(subject)), m_readOnly(readOnly) {
    setObjectName(QStringLiteral("dlgAccessManager"));
    setWindowTitle(QStringLiteral("用户授权 - ") + m_subject.caption);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("lstAccess"));
    m_tree->setHeaderLabels({m_subject.isGroup ? QStringLiteral("用户组“") + m_subject.caption +
                                                     QStringLiteral("”的权限")
                                               : QStringLiteral("用户“") + m_subject.caption +
                                                     QStringLiteral("”的权限")});
    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // A dialog's push buttons are auto-default unless told otherwise, and the focused one
        // would take Enter; with this off, Enter stays with the default button chosen below.
        b->setAutoDefault(false);
        return b;
    };
    m_selectAll = button("btnSelectAll", QStringLiteral("全选(&A)"));
    m_clearAll = button("btnClearAll", QStringLiteral("全清(&L)"));
    m_ok = button("btnOK", QStringLiteral("确定"));
    m_cancel = button("btnCancel", readOnly ? QStringLiteral("关闭") : QStringLiteral("取消"));
    m_ok->setDefault(!readOnly);
    m_cancel->setDefault(readOnly);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_selectAll);
    buttons->addWidget(m_clearAll);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    m_level = new QComboBox(this);
    m_level->setObjectName(QStringLiteral("cboVchLevel"));
    // The combo index is itself the level: load() selects by the stored value and onOk() saves the
    // index, so the order of the names must match the stored numbers.
    for (const char* name : kVoucherVisibilityNames)
        m_level->addItem(QString::fromUtf8(name));
    m_level->setEnabled(!readOnly);
    auto* levelRow = new QHBoxLayout;
    auto* levelLabel = new QLabel(QStringLiteral("凭证查看范围(&V)："), this);
    levelLabel->setBuddy(m_level);
    levelRow->addWidget(levelLabel);
    levelRow->addWidget(m_level, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(levelRow);
    if (m_subject.isGroup)
        layout->addWidget(new QLabel(QStringLiteral("对组中每个用户授权；部分用户具有的权限不改变。"), this));
    layout->addWidget(m_tree, 1);
    layout->addLayout(buttons);
    // A read-only view offers nothing to change.
    m_selectAll->setVisible(!readOnly);
    m_clearAll->setVisible(!readOnly);
    m_ok->setVisible(!readOnly);
    connect(m_selectAll, &QPushButton::clicked, this, [this] { setAll(Qt::Checked); });
    connect(m_clearAll, &QPushButton::clicked, this, [this] { setAll(Qt::Unchecked); });
    connect(m_ok, &QPushButton::clicked, this, &dlgAccessManager::onOk);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    common::PrepareForm(this, 818);
    resize(420, 520);
    load();
}

// Each read runs only when the one before it succeeded and otherwise passes the error on, so
// testing the last result covers all three. After a failure m_loaded stays false and onOk() only
// closes the dialog.
void dlgAccessManager::load() {
    auto catalogue = ReadAccessCatalogue(m_db);
    auto held = catalogue ? ReadHeldAccess(m_db, m_subject) : Result<HeldAccess>(catalogue.error());
    auto level = held ? ReadVoucherVisibility(m_db, m_subject) : Result<std::optional<int>>(held.error());
    if (!level) {
        common::ReportError(QStringLiteral("读取权限时发生错误。") + level.error().text);
        return;
    }
    m_loadedLevel = level->value_or(-1);
    m_level->setCurrentIndex(m_loadedLevel);
    for (const AccessObjectEntry& object : *catalogue) {
        auto* parent = new QTreeWidgetItem(m_tree, {object.name});
        // An auto-tristate parent takes its box from its children and hands a click down to them,
        // so no state is set on it here.
        parent->setFlags(m_readOnly ? Qt::ItemIsEnabled
                                    : Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
        for (const AccessTypeEntry& type : object.types) {
            auto* item = new QTreeWidgetItem(parent, {type.name});
            item->setData(0, kTripleRole, tripleData(type.triple));
            Qt::ItemFlags itemFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (!m_readOnly)
                itemFlags |= Qt::ItemIsUserCheckable;
            const bool some = held->bySome.contains(type.triple);
            // Lets the user step a box back to partly ticked, which onOk() leaves alone. Types
            // held by all or by none get two states only.
            if (some && !m_readOnly)
                itemFlags |= Qt::ItemIsUserTristate;
            item->setFlags(itemFlags);
            item->setCheckState(0, held->byAll.contains(type.triple) ? Qt::Checked
                                   : some                           ? Qt::PartiallyChecked
                                                                    : Qt::Unchecked);
        }
    }
    m_tree->expandAll();
    m_loaded = true;
}

QTreeWidgetItem* dlgAccessManager::itemOf(const AccessTriple& triple) const {
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* parent = m_tree->topLevelItem(i);
        for (int j = 0; j < parent->childCount(); ++j) {
            if (tripleOf(parent->child(j)) == triple)
                return parent->child(j);
        }
    }
    return nullptr;
}

// Sets object rows only; being auto-tristate, they pass the state to their children. Partly ticked
// boxes change too, so after select-all the save grants those rights as well.
void dlgAccessManager::setAll(Qt::CheckState state) {
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        m_tree->topLevelItem(i)->setCheckState(0, state);
}

void dlgAccessManager::onOk() {
    if (!m_loaded) {
        reject();
        return;
    }
    // The boxes are compared with what the set holds now, not with what load() saw: a right added
    // elsewhere meanwhile is revoked if its box is unticked here.
    auto held = ReadHeldAccess(m_db, m_subject);
    if (!held) {
        common::ReportError(QStringLiteral("读取权限时发生错误。") + held.error().text);
        return;
    }
    std::set<AccessTriple> grant, revoke;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* parent = m_tree->topLevelItem(i);
        for (int j = 0; j < parent->childCount(); ++j) {
            const QTreeWidgetItem* item = parent->child(j);
            if (!isTypeItem(item))
                continue;
            const AccessTriple t = tripleOf(item);
            // For a right held by some of a group, ticked grants it, unticked revokes it and
            // partly ticked does neither. A right held by all changes only when unticked, one held
            // by nobody only when ticked.
            const bool all = held->byAll.contains(t), some = held->bySome.contains(t);
            if (item->checkState(0) == Qt::Checked && !all)
                grant.insert(t);
            else if (item->checkState(0) == Qt::Unchecked && (all || some))
                revoke.insert(t);
        }
    }
    // Stays empty when nothing is chosen (index -1) or the choice equals the loaded one. A group
    // loaded with -1 and then set to index 0 yields 0.
    std::optional<int> visibility;
    if (m_level->currentIndex() >= 0 && m_level->currentIndex() != m_loadedLevel)
        visibility = m_level->currentIndex();
    if (grant.empty() && revoke.empty() && !visibility) {
        accept();
        return;
    }
    if (auto saved = SaveAccess(m_db, m_subject, grant, revoke, visibility); !saved) {
        common::ShowInfo(saved.error().text);
        return;
    }
    accept();
}

void ShowAccessManager(const AccessSubject& subject, QWidget* parent) {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    dlgAccessManager dialog(*db, subject, !HasRole(kAdministratorRole), parent);
    dialog.exec();
}

void ShowUsersAndRights(QWidget* parent) {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    if (HasRole(kAdministratorRole)) {
        dlgUsers users(parent);
        users.exec();
        return;
    }
    // Anybody else sees only his own rights, looked up by the session's user name, with read-only
    // fixed to true.
    auto self = UserSubject(*db, common::CurrentSession.userName);
    if (!self) {
        common::ShowInfo(self.error().text);
        return;
    }
    dlgAccessManager dialog(*db, *self, true, parent);
    dialog.exec();
}

}  // namespace qb::admin
