/*
 * Carries the common part of the item dialogs: the shared boxes, filling them from a record, and
 * checking and saving on OK. EditItem picks the dialog for the class, fills it through setNew or
 * setExisting, runs it modally and returns the saved code. The derived dialogs take part through
 * fillOwn, readOwn, ownField and unreadableBox, and place their rows in the grid from nextRow on.
 * The dialog has no layout until finish has run. The new-or-existing flag set while filling
 * decides which checks, log entry and write apply.
 */
#include "basedata/item_editor_base.h"

#include "basedata/dlgEditCust.h"
#include "basedata/dlgEditEmp.h"
#include "basedata/dlgEditObj.h"
#include "basedata/maintenance_common.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/widget_helpers.h"
#include "db/lookups.h"
#include "db/oplog.h"
#include "platform/sql/db.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::basedata {

ItemEditorBase::ItemEditorBase(Db& db, int classId, QWidget* parent)
    : QDialog(parent), m_db(db), m_classId(classId) {
    txtObjID = common::LineBox(this, "txtObjID", 20);
    txtObjName = common::LineBox(this, "txtObjName", 60);
    txtParentID = common::LineBox(this, "txtParentID", 20);
    lblParentName = new QLabel(this);
    lblParentName->setObjectName(QStringLiteral("lblParentName"));
    txtUnit = common::LineBox(this, "txtUnit", 10);
    btnOK = new QPushButton(u8("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = common::Button(this, "btnCancel", u8("取消"));

    // Has no parent until finish puts it into the dialog's layout.
    m_grid = new QGridLayout;
    auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    m_grid->addWidget(label(u8("代码(&D)："), txtObjID), 0, 0);
    m_grid->addWidget(txtObjID, 0, 1);
    m_grid->addWidget(label(u8("名称(&N)："), txtObjName), 0, 2);
    m_grid->addWidget(txtObjName, 0, 3);
    m_grid->addWidget(label(u8("上级代码(&P)："), txtParentID), 1, 0);
    m_grid->addWidget(txtParentID, 1, 1);
    m_grid->addWidget(lblParentName, 1, 2, 1, 2);
    // Also read by record(), which drops the unit for classes without quantities.
    m_quantities = ClassHasQuantities(db, classId);
    if (m_quantities) {
        m_grid->addWidget(label(u8("计量单位(&S)："), txtUnit), 2, 0);
        m_grid->addWidget(txtUnit, 2, 1);
    } else {
        // The box exists even when unused, so setNew and setExisting can fill it without asking
        // about the class.
        txtUnit->hide();
    }
    // textChanged fires for setText too, so filling the dialog refreshes the parent's name without
    // a separate call.
    connect(txtParentID, &QLineEdit::textChanged, this, [this] { showParentName(); });
    // Goes to ok() rather than accept(), so the dialog stays open until a save has succeeded.
    connect(btnOK, &QPushButton::clicked, this, [this] { ok(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// With the unit row this gives 3, without it 2, so added rows follow directly in both cases.
int ItemEditorBase::nextRow() const {
    return m_grid->rowCount();
}

void ItemEditorBase::finish() {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_grid);
    // Takes up spare height, keeping the fields at the top and the buttons at the bottom.
    layout->addStretch();
    layout->addLayout(buttons);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

void ItemEditorBase::showParentName() {
    const QString p = txtParentID->text().trimmed();
    lblParentName->setText(p.isEmpty() ? QString() : db::GetItemName(m_db, m_classId, p));
}

void ItemEditorBase::setNew(const QString& proposedCode) {
    m_isNew = true;
    // Apart from class and code the record is blank, so fillOwn brings the derived dialog's fields
    // to the record's defaults.
    ItemRecord r;
    r.classId = m_classId;
    r.code = proposedCode;
    txtObjID->setText(r.code);
    txtObjName->clear();
    txtParentID->clear();
    txtUnit->clear();
    // Undoes the lock that setExisting puts on these two boxes.
    txtObjID->setReadOnly(false);
    txtParentID->setReadOnly(false);
    fillOwn(r);
    setWindowTitle(u8("新增") + db::GetItemClassName(m_db, m_classId));
    // A proposed code is already filled in, so typing starts at the name; it stays open to change.
    if (proposedCode.isEmpty())
        txtObjID->setFocus();
    else
        txtObjName->setFocus();
}

bool ItemEditorBase::setExisting(const QString& code) {
    // Two levels: the read itself can fail, or succeed without finding the item. Both give false
    // before any box is touched.
    auto r = ReadItem(m_db, m_classId, code);
    if (!r || !*r)
        return false;
    m_isNew = false;
    txtObjID->setText((*r)->code);
    txtObjName->setText((*r)->name);
    // "*" stands for "no parent" in the record and shows as a blank box; record() turns the blank
    // back into "*".
    txtParentID->setText((*r)->parent == QLatin1String("*") ? QString() : (*r)->parent);
    txtUnit->setText((*r)->unit);
    // Code and parent are the item's place in the set: they stay.
    txtObjID->setReadOnly(true);
    txtParentID->setReadOnly(true);
    fillOwn(**r);
    setWindowTitle(u8("修改") + db::GetItemClassName(m_db, m_classId));
    txtObjName->setFocus();
    return true;
}

ItemRecord ItemEditorBase::record() const {
    ItemRecord r;
    r.classId = m_classId;
    r.code = txtObjID->text().trimmed();
    r.name = txtObjName->text().trimmed();
    const QString parent = txtParentID->text().trimmed();
    r.parent = parent.isEmpty() ? QStringLiteral("*") : parent;
    r.unit = m_quantities ? txtUnit->text().trimmed() : QString();
    readOwn(r);
    return r;
}

// Default for dialogs without fields of their own: ok() then shows the refusal but moves no focus.
QWidget* ItemEditorBase::ownField(ItemField) const {
    return nullptr;
}

// nullptr means that every box can be read; an override returns the offending box and puts the
// reason into the string.
QWidget* ItemEditorBase::unreadableBox(QString&) const {
    return nullptr;
}

bool ItemEditorBase::ok() {
    QString why;
    // Asked before record() collects the boxes, so unreadable text never reaches the checks or the
    // write.
    if (QWidget* bad = unreadableBox(why)) {
        common::ShowInfo(why);
        bad->setFocus();
        return false;
    }
    const ItemRecord r = record();
    // Three outcomes: the check itself failed, it refused with a text and a field, or it found
    // nothing to object to.
    auto refusal = CheckItem(m_db, r, m_isNew);
    if (!refusal) {
        common::ReportError(u8("保存核算项目时发生错误。"));
        return false;
    }
    if (*refusal) {
        common::ShowInfo((*refusal)->text);
        QWidget* w = nullptr;
        switch ((*refusal)->field) {
        case ItemField::Code: w = txtObjID; break;
        case ItemField::Name: w = txtObjName; break;
        case ItemField::Parent: w = txtParentID; break;
        case ItemField::Unit: w = txtUnit; break;
        default: w = ownField((*refusal)->field); break;
        }
        if (w) {
            w->setFocus();
            // Other kinds of widget get the focus only, as they have no text to select.
            if (auto* line = qobject_cast<QLineEdit*>(w))
                line->selectAll();
        }
        return false;
    }
    // A repeated name is allowed once the user confirms it, unlike the refusals above.
    auto repeats = NameRepeats(m_db, m_classId, r.name, r.code);
    if (repeats && *repeats &&
        !common::AskYesNo(u8("名称“") + r.name + u8("”已被其他项目使用，是否继续？"), 0)) {
        txtObjName->setFocus();
        txtObjName->selectAll();
        return false;
    }
    const QString logId = m_isNew ? QStringLiteral("D004001") : QStringLiteral("D004002");
    // On failure the dialog stays open with its input, and m_saved is not set.
    if (!LoggedWrite(
            m_db, logId, [&] { return m_isNew ? AddItem(m_db, r) : ModifyItem(m_db, r); },
            u8("保存核算项目时发生错误。")))
        return false;
    // Set before accept() ends exec(), so the code is in place when EditItem asks for it. It is
    // the trimmed code from the record.
    m_saved = r.code;
    accept();
    return true;
}

QString EditItem(QWidget* parent, Db& db, int classId, const QString& code, const QString& proposedCode) {
    if (classId <= 0)
        return {};
    // Deletes the dialog on return, so repeated edits do not pile up hidden dialogs under the
    // parent window.
    std::unique_ptr<ItemEditorBase> editor;
    // Classes 1 and 3 have dialogs of their own; any other class shares dlgEditObj and has to pass
    // its class id.
    if (classId == 1)
        editor = std::make_unique<dlgEditCust>(db, parent);
    else if (classId == 3)
        editor = std::make_unique<dlgEditEmp>(db, parent);
    else
        editor = std::make_unique<dlgEditObj>(db, classId, parent);
    if (code.isEmpty())
        editor->setNew(proposedCode);
    else if (!editor->setExisting(code)) {
        common::ShowInfo(u8("核算项目") + code + u8("已不存在，可能已被其他用户删除。"));
        return {};
    }
    // The result of exec() is not needed: the saved code tells the caller whether anything was
    // written.
    editor->exec();
    return editor->savedCode();
}

}  // namespace qb::basedata
