/*
 * Maintains the contract types: a list with buttons to add, change and delete them. LoadTypeList
 * fills the tree from the database, and the id in its hidden first column ties a row to its
 * record. Adding and changing run a shared editor dialog and then reload the list, while deleting
 * removes the record and its row directly. Methods that alter the number of rows finish with
 * EnableTypeButtons, so that changing and deleting are offered only when there is a row.
 */
#include "contacts/contracts/dlgListCtType.h"

#include "basedata/dlgEditEmpGroup.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "contacts/contracts/contract_records.h"
#include "db/oplog.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qb::contacts {

namespace {
QString u(const char* s) {
    return QString::fromUtf8(s);
}
}  // namespace

dlgListCtType::dlgListCtType(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgListCtType"));
    setWindowTitle(u("合同类别"));
    auto* layout = new QHBoxLayout(this);
    lstDuty = new QTreeWidget(this);
    lstDuty->setObjectName(QStringLiteral("lstDuty"));
    lstDuty->setColumnCount(3);
    lstDuty->setHeaderLabels({u("编号"), u("类别："), u("科目代码：")});
    // The id column is hidden but needed: selectedId, selectId, updateType and deleteType read the
    // id from its text.
    lstDuty->setColumnHidden(0, true);
    lstDuty->setRootIsDecorated(false);
    lstDuty->setAllColumnsShowFocus(true);
    lstDuty->header()->setStretchLastSection(true);
    lstDuty->setColumnWidth(1, 200);
    lstDuty->setMinimumSize(380, 240);
    layout->addWidget(lstDuty, 1);
    auto* buttons = new QVBoxLayout;
    btnAdd = new QPushButton(u("增加..."), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnUpdate = new QPushButton(u("修改..."), this);
    btnUpdate->setObjectName(QStringLiteral("btnUpdate"));
    btnDelete = new QPushButton(u("删除"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnClose = new QPushButton(u("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton* b : {btnAdd, btnUpdate, btnDelete, btnClose}) {
        // Keeps Enter from pressing a button that merely has the focus; Enter on the list is
        // handled in keyPressEvent.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(btnAdd, &QPushButton::clicked, this, &dlgListCtType::addType);
    connect(btnUpdate, &QPushButton::clicked, this, &dlgListCtType::updateType);
    connect(btnDelete, &QPushButton::clicked, this, &dlgListCtType::deleteType);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // The lambda drops the item and column that the signal carries, as updateType works on the
    // current row.
    connect(lstDuty, &QTreeWidget::itemDoubleClicked, this, [this] { updateType(); });
    LoadTypeList();
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Rebuilds the tree, which deletes the old items: pointers to rows taken before this call are dead
// afterwards. The selection goes to the first row, so callers that want another row select it
// after the call.
void dlgListCtType::LoadTypeList() {
    lstDuty->clear();
    for (const ContractTypeRow& t : ReadContractTypes(m_db)) {
        // The tree passed as parent makes the item add itself and gives the tree its ownership.
        auto* item = new QTreeWidgetItem(lstDuty, {QString::number(t.id), t.name, t.account});
        (void)item;
    }
    if (lstDuty->topLevelItemCount() > 0)
        lstDuty->setCurrentItem(lstDuty->topLevelItem(0));
    EnableTypeButtons();
}

void dlgListCtType::EnableTypeButtons() {
    const bool rows = lstDuty->topLevelItemCount() > 0;
    btnUpdate->setEnabled(rows);
    btnDelete->setEnabled(rows);
}

int dlgListCtType::selectedId() const {
    QTreeWidgetItem* item = lstDuty->currentItem();
    return item ? item->text(0).toInt() : 0;
}

// Selects the row with this id or, when there is none, the last row. With ids 1, 2 and 5, asking
// for 3 selects 5; an empty list is left without a selection.
void dlgListCtType::selectId(int id) {
    for (int i = 0; i < lstDuty->topLevelItemCount(); ++i)
        if (lstDuty->topLevelItem(i)->text(0).toInt() == id) {
            lstDuty->setCurrentItem(lstDuty->topLevelItem(i));
            return;
        }
    if (lstDuty->topLevelItemCount() > 0)
        lstDuty->setCurrentItem(lstDuty->topLevelItem(lstDuty->topLevelItemCount() - 1));
}

namespace {

// Turns the general name-and-account editor into the one for contract types. Both modes share the
// captions and the account row; adding also renames the two buttons.
void prepareEditor(basedata::dlgEditEmpGroup& d, const QString& tag) {
    d.tag = tag;
    d.setWindowTitle(QString::fromUtf8("类别"));
    d.Label1->setText(QString::fromUtf8("类别名称:"));
    d.showAccountRow(QString::fromUtf8("合同兑现科目："));
    if (tag == QLatin1String("CtType_Add")) {
        d.btnOK->setText(QString::fromUtf8("增加"));
        d.btnCancel->setText(QString::fromUtf8("关闭"));
    }
}

}  // namespace

void dlgListCtType::addType() {
    basedata::dlgEditEmpGroup d(m_db, this);
    prepareEditor(d, QStringLiteral("CtType_Add"));
    d.exec();
    // The list is reloaded whatever way the editor was left, and the last row is then selected.
    LoadTypeList();
    if (lstDuty->topLevelItemCount() > 0)
        lstDuty->setCurrentItem(lstDuty->topLevelItem(lstDuty->topLevelItemCount() - 1));
    EnableTypeButtons();
}

// Opens the editor on the current row and does nothing when no row is current.
void dlgListCtType::updateType() {
    QTreeWidgetItem* item = lstDuty->currentItem();
    if (!item)
        return;
    basedata::dlgEditEmpGroup d(m_db, this);
    // The id is copied out because the reload below destroys `item`; selectId then finds the same
    // type again wherever it now stands.
    const int id = item->text(0).toInt();
    d.tag = QStringLiteral("CtType_Update");
    d.txtGroupName->setText(item->text(1));
    d.txtAcctID->setText(item->text(2));
    d.rowId = id;
    // The tag is already set, so passing it in merely assigns it to itself.
    prepareEditor(d, d.tag);
    d.exec();
    LoadTypeList();
    selectId(id);
}

// Deletes the current type unless a contract refers to it. The log entry comes before the test, so
// a refused attempt is recorded too.
void dlgListCtType::deleteType() {
    QTreeWidgetItem* item = lstDuty->currentItem();
    if (!item)
        return;
    const int id = item->text(0).toInt();
    db::WriteLog(m_db, QStringLiteral("D007003"), db::LogState::Started);
    // Three outcomes follow: no result means the query failed, a value means some contract has
    // this type, and an empty value means none has. LIMIT 1 stops at the first hit.
    auto used = m_db.scalar(QStringLiteral("SELECT 1 FROM Contract WHERE FTypeID = ? LIMIT 1"), {id});
    if (!used) {
        // A failed query must not pass for "unused", so nothing is deleted; the pending error is
        // cleared here.
        ClearCurrentError();
        return;
    }
    if (!used->isEmpty()) {
        common::ShowInfo(u(kContractTypeUsedText));
        return;
    }
    // The row is taken from the list only after the database has accepted the deletion.
    if (!m_db.exec(QStringLiteral("DELETE FROM ContractType WHERE FTypeID = ?"), {id})) {
        ClearCurrentError();
        return;
    }
    // The position is read before the row goes, as it decides the next selection.
    const int at = lstDuty->indexOfTopLevelItem(item);
    // Taking an item out hands its ownership over, hence the delete; `item` must not be used from
    // here on.
    delete lstDuty->takeTopLevelItem(at);
    const int count = lstDuty->topLevelItemCount();
    // The row that moved up is selected, or the last one if the end was deleted. Of three rows,
    // deleting position 0 selects 0 and deleting position 2 selects 1.
    if (count > 0)
        lstDuty->setCurrentItem(lstDuty->topLevelItem(at < count ? at : count - 1));
    EnableTypeButtons();
}

void dlgListCtType::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter on a row changes it, as a double click does.
        if (lstDuty->hasFocus() && lstDuty->currentItem()) {
            updateType();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

}  // namespace qb::contacts
