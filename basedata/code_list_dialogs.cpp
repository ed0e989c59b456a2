/*
 * Runs the modal windows for the employees' categories, degrees and duties, with one dialog class
 * serving the three lists by its CodeList value. Rows from ReadCodeList fill a tree whose items
 * carry the code. Adding and changing go through dlgEditEmpGroup, which learns from its tag what
 * to do; deleting goes through LoggedWrite to DeleteCodeListRow. After a change the rows are read
 * again, so the tree follows the database and not what was typed.
 */
#include "basedata/code_list_dialogs.h"

#include "admin/rights.h"
#include "basedata/dlgEditEmpGroup.h"
#include "basedata/lookup_lists.h"
#include "basedata/maintenance_common.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "db/oplog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qb::basedata {

namespace {

QString tagPrefix(CodeList list) {
    switch (list) {
    case CodeList::EmpGroup: return QStringLiteral("EmpGroup");
    case CodeList::Degree: return QStringLiteral("Degree");
    case CodeList::Duty: return QStringLiteral("Duty");
    }
    return {};
}

}  // namespace

CodeListDialog::CodeListDialog(Db& db, CodeList list, QWidget* parent) : QDialog(parent), m_db(db), m_list(list) {
    setWindowTitle(CodeListCaption(list));
    lstRows = new QTreeWidget(this);
    lstRows->setObjectName(QStringLiteral("lstRows"));
    lstRows->setRootIsDecorated(false);
    lstRows->setColumnCount(2);
    lstRows->setHeaderLabels({u8("代码"), u8("名称")});
    lstRows->header()->resizeSection(0, 60);
    btnAdd = new QPushButton(u8("增加(&A)..."), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnModify = new QPushButton(u8("修改(&M)..."), this);
    btnModify->setObjectName(QStringLiteral("btnModify"));
    btnDelete = new QPushButton(u8("删除(&D)"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnClose = new QPushButton(u8("关闭(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Push buttons in a QDialog are auto-default and would take over Enter once focused; with that
    // switched off, Enter stays with Close.
    for (QPushButton* b : {btnAdd, btnModify, btnDelete})
        b->setAutoDefault(false);
    btnClose->setDefault(true);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnModify);
    buttons->addWidget(btnDelete);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(lstRows, 1);
    layout->addLayout(buttons);
    connect(btnAdd, &QPushButton::clicked, this, [this] { addRow(); });
    connect(btnModify, &QPushButton::clicked, this, [this] { modifyRow(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { deleteRow(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(lstRows, &QTreeWidget::itemDoubleClicked, this, [this] { modifyRow(); });
    // -1 is below the numbers AddCodeListRow gives out (from 1), so no row matches and the first
    // one becomes current.
    reload(-1);
    resize(360, 300);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Rebuilds the tree and finds the current row by its number. A failed read is reported and leaves
// the tree empty, so modifyRow and deleteRow then find no current item and do nothing.
void CodeListDialog::reload(int code) {
    lstRows->clear();
    auto rows = ReadCodeList(m_db, m_list);
    if (!rows) {
        ReportListReadFailure(rows.error());
        return;
    }
    QTreeWidgetItem* current = nullptr;
    for (const CodeListRow& row : *rows) {
        auto* item = new QTreeWidgetItem(lstRows, {QString::number(row.code), row.name});
        item->setData(0, Qt::UserRole, row.code);
        if (row.code == code)
            current = item;
    }
    // The number may be gone by now, for instance deleted by another user; the first row then
    // takes its place. In an empty list the current item stays null.
    if (!current && lstRows->topLevelItemCount() > 0)
        current = lstRows->topLevelItem(0);
    lstRows->setCurrentItem(current);
}

void CodeListDialog::addRow() {
    if (!admin::HasAccess(90, 0, 4, true))
        return;
    dlgEditEmpGroup editor(m_db, this);
    editor.tag = tagPrefix(m_list) + QStringLiteral("_Add");
    editor.setWindowTitle(u8("新增") + CodeListCaption(m_list));
    editor.Label1->setText(CodeListCaption(m_list) + u8("名称(&N)："));
    editor.btnOK->setText(u8("增加(&A)"));
    editor.btnCancel->setText(u8("关闭(&C)"));
    editor.exec();
    // The editor hands back the row's number in rowId, and reload uses it to stand on the new row.
    if (editor.changed())
        reload(int(editor.rowId));
}

void CodeListDialog::modifyRow() {
    QTreeWidgetItem* item = lstRows->currentItem();
    // The row is tested first, so without a current row the right is not even asked for.
    if (!item || !admin::HasAccess(90, 0, 4, true))
        return;
    dlgEditEmpGroup editor(m_db, this);
    editor.tag = tagPrefix(m_list) + QStringLiteral("_Update");
    editor.rowId = item->data(0, Qt::UserRole).toInt();
    editor.setWindowTitle(u8("修改") + CodeListCaption(m_list));
    editor.Label1->setText(CodeListCaption(m_list) + u8("名称(&N)："));
    editor.txtGroupName->setText(item->text(1));
    editor.txtGroupName->selectAll();
    editor.exec();
    if (editor.changed())
        reload(int(editor.rowId));
}

void CodeListDialog::deleteRow() {
    QTreeWidgetItem* item = lstRows->currentItem();
    if (!item || !admin::HasAccess(90, 0, 4, true))
        return;
    if (!common::AskYesNo(u8("是否删除") + CodeListCaption(m_list) + u8("“") + item->text(1) + u8("”？"), 0))
        return;
    const int code = item->data(0, Qt::UserRole).toInt();
    // Each list owns three consecutive log numbers, the third for deletion: for categories 6001 +
    // 2 gives "D006003".
    const QString logId = QStringLiteral("D00%1").arg(CodeListLogBase(m_list) + 2);
    // The tree may be out of date when the user answers, so DeleteCodeListRow looks for the row
    // and its uses again inside its own transaction. If the write fails, the tree and its
    // selection stay as they are.
    if (!LoggedWrite(
            m_db, logId, [&] { return DeleteCodeListRow(m_db, m_list, code); },
            u8("删除时发生错误。")))
        return;
    reload(-1);
}

void ShowEmployeeGroups(Db& db, QWidget* parent) {
    dlgListEmpGroup d(db, parent);
    d.exec();
}

void ShowEmployeeDegrees(Db& db, QWidget* parent) {
    dlgListDegree d(db, parent);
    d.exec();
}

void ShowEmployeeDuties(Db& db, QWidget* parent) {
    dlgListDuty d(db, parent);
    d.exec();
}

}  // namespace qb::basedata
