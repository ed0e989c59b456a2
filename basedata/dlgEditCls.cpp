/*
 * Runs the dialog in which one accounting class is created or changed, together with its property
 * list. The property rows live twice, in m_properties and in grdProperty, under the same index, so
 * whatever adds or removes a row has to touch both. setNew() resets the form, and setExisting()
 * calls it before loading a stored class. Edits stay in memory, with removed stored names gathered
 * in m_dropped, until ok() hands record() and those names to the class maintenance functions
 * through LoggedWrite. EditClass() wraps the sequence for callers and returns the stored id.
 */
#include "basedata/dlgEditCls.h"

#include "basedata/maintenance_common.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/widget_helpers.h"
#include "db/oplog.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qb::basedata {

// Creates the widgets before the layout, the signals and setNew(), since those use the pointers
// set here. The dialog thus starts in the state for a new class, and setExisting() is needed only
// for a stored one.
dlgEditCls::dlgEditCls(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgEditCls"));
    txtClsName = common::LineBox(this, "txtClsName", 40);
    chkQtyAux = new QCheckBox(u8("数量核算(&Q)"), this);
    chkQtyAux->setObjectName(QStringLiteral("chkQtyAux"));
    txtPropName = common::LineBox(this, "txtPropName", 20);
    lstPropKind = new QComboBox(this);
    lstPropKind->setObjectName(QStringLiteral("lstPropKind"));
    lstPropKind->addItems(PropertyKindNames());
    spnPropWidth = new QSpinBox(this);
    spnPropWidth->setObjectName(QStringLiteral("spnPropWidth"));
    spnPropWidth->setRange(1, 255);
    spnPropWidth->setValue(20);
    grdProperty = new QTableWidget(0, 3, this);
    grdProperty->setObjectName(QStringLiteral("grdProperty"));
    grdProperty->setHorizontalHeaderLabels({u8("属性名称"), u8("类型"), u8("宽度")});
    grdProperty->horizontalHeader()->setStretchLastSection(true);
    grdProperty->verticalHeader()->hide();
    // The table only displays m_properties. Text typed into a cell would not reach the vector that
    // record() copies, so editing in place is off.
    grdProperty->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdProperty->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdProperty->setSelectionMode(QAbstractItemView::SingleSelection);
    btnAddProperty = new QPushButton(u8("增加属性(&A)"), this);
    btnAddProperty->setObjectName(QStringLiteral("btnAddProperty"));
    btnDeleteProperty = new QPushButton(u8("删除属性(&R)"), this);
    btnDeleteProperty->setObjectName(QStringLiteral("btnDeleteProperty"));
    btnOK = new QPushButton(u8("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(u8("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Qt makes a focused auto-default button the one that Enter presses. Turning this off for the
    // other buttons leaves btnOK as the default wherever the focus is.
    for (QPushButton* b : {btnAddProperty, btnDeleteProperty, btnCancel})
        b->setAutoDefault(false);

    auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    auto* top = new QGridLayout;
    top->addWidget(label(u8("类别名称(&N)："), txtClsName), 0, 0);
    top->addWidget(txtClsName, 0, 1, 1, 3);
    top->addWidget(chkQtyAux, 0, 4);
    top->addWidget(label(u8("属性名称(&P)："), txtPropName), 1, 0);
    top->addWidget(txtPropName, 1, 1);
    top->addWidget(label(u8("类型(&T)："), lstPropKind), 1, 2);
    top->addWidget(lstPropKind, 1, 3);
    auto* widthRow = new QHBoxLayout;
    widthRow->addWidget(label(u8("宽度(&W)："), spnPropWidth));
    widthRow->addWidget(spnPropWidth);
    top->addLayout(widthRow, 1, 4);
    auto* propButtons = new QHBoxLayout;
    propButtons->addWidget(btnAddProperty);
    propButtons->addWidget(btnDeleteProperty);
    propButtons->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(propButtons);
    layout->addWidget(grdProperty);
    layout->addLayout(buttons);
    setTabOrder(txtClsName, chkQtyAux);
    setTabOrder(chkQtyAux, txtPropName);
    setTabOrder(txtPropName, lstPropKind);
    setTabOrder(lstPropKind, spnPropWidth);
    setTabOrder(spnPropWidth, btnAddProperty);
    // The index of the kind list is compared with the PropertyKind value, so PropertyKindNames()
    // has to keep the order of the enumeration. Only a text has a width to enter.
    connect(lstPropKind, &QComboBox::currentIndexChanged, this,
            [this] { spnPropWidth->setEnabled(lstPropKind->currentIndex() == int(PropertyKind::Text)); });
    connect(btnAddProperty, &QPushButton::clicked, this, [this] { addTypedProperty(); });
    connect(btnDeleteProperty, &QPushButton::clicked, this, [this] { removeCurrentProperty(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { ok(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the property name adds the property instead of closing.
    txtPropName->installEventFilter(this);
    resize(520, 360);
    setNew();
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Returning true consumes the key, so it does not travel on to the dialog and press btnOK, even
// when addTypedProperty() refuses the name. With a blank name box the key passes through and Enter
// acts on the default button as usual.
bool dlgEditCls::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtPropName && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !txtPropName->text().trimmed().isEmpty()) {
            addTypedProperty();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Clears the id, the stored-row count, the dropped names and the rows together, because they
// describe one class and must not mix with the next. The property controls are enabled again here
// since setExisting() may have disabled them for a built-in class.
void dlgEditCls::setNew() {
    m_id = 0;
    m_storedRows = 0;
    m_dropped.clear();
    m_properties.clear();
    setWindowTitle(u8("新增核算类别"));
    txtClsName->clear();
    chkQtyAux->setChecked(false);
    grdProperty->setRowCount(0);
    for (QWidget* w : std::initializer_list<QWidget*>{txtPropName, lstPropKind, spnPropWidth, grdProperty,
                                                      btnAddProperty, btnDeleteProperty})
        w->setEnabled(true);
    txtClsName->setFocus();
}

bool dlgEditCls::setExisting(int classId) {
    auto r = ReadClass(m_db, classId);
    // The first test catches a failed read, the second a read that found no class. Both return
    // before the form has been touched.
    if (!r || !*r)
        return false;
    // The reset has to come first: addPropertyRow() appends, so rows left from an earlier class
    // would otherwise stay in front of the loaded ones.
    setNew();
    m_id = classId;
    setWindowTitle(u8("修改核算类别"));
    txtClsName->setText((*r)->name);
    chkQtyAux->setChecked((*r)->qtyAux);
    for (const ClassProperty& p : (*r)->properties)
        addPropertyRow(p.name, int(p.kind), p.width);
    // Counted after the stored rows are in and before the user can add any, so row indexes below
    // this number are properties the database already has. With three stored properties, the next
    // one added gets index 3 and counts as new.
    m_storedRows = int(m_properties.size());
    // The built-in classes keep their tables.
    const bool user = classId > 3;
    for (QWidget* w : std::initializer_list<QWidget*>{txtPropName, lstPropKind, spnPropWidth, grdProperty,
                                                      btnAddProperty, btnDeleteProperty})
        w->setEnabled(user);
    return true;
}

// Appends to the vector and the table in step. The kind is clamped into the enumeration, so -1
// from a list without a selection becomes 0, and a kind other than text gets width 0, which the
// table shows as a blank cell.
void dlgEditCls::addPropertyRow(const QString& name, int kind, int width) {
    ClassProperty p;
    p.name = name.trimmed();
    p.kind = PropertyKind(std::clamp(kind, 0, int(PropertyKind::Amount)));
    p.width = p.kind == PropertyKind::Text ? width : 0;
    m_properties.push_back(p);
    const int row = grdProperty->rowCount();
    grdProperty->insertRow(row);
    grdProperty->setItem(row, 0, new QTableWidgetItem(p.name));
    grdProperty->setItem(row, 1, new QTableWidgetItem(PropertyKindName(p.kind)));
    grdProperty->setItem(row, 2, new QTableWidgetItem(p.width > 0 ? QString::number(p.width) : QString()));
    // Selecting the new row makes it the one removeCurrentProperty() would act on next.
    grdProperty->setCurrentCell(row, 0);
}

bool dlgEditCls::addTypedProperty() {
    const QString name = txtPropName->text().trimmed();
    QStringList others;
    for (const ClassProperty& p : m_properties)
        others << p.name;
    // An empty string from CheckPropertyName() means the name is accepted; otherwise it is the
    // message to show. The names already in the list are passed along for the comparison,
    // including rows not yet stored.
    if (const QString why = CheckPropertyName(name, others); !why.isEmpty()) {
        common::ShowInfo(why);
        txtPropName->setFocus();
        txtPropName->selectAll();
        return false;
    }
    addPropertyRow(name, lstPropKind->currentIndex(), spnPropWidth->value());
    // Only the name is cleared. Kind and width stay, which suits entering several similar
    // properties in a row.
    txtPropName->clear();
    txtPropName->setFocus();
    return true;
}

void dlgEditCls::removeCurrentProperty() {
    const int row = grdProperty->currentRow();
    if (row < 0 || row >= int(m_properties.size()))
        return;
    const QString name = m_properties[std::size_t(row)].name;
    // Only a stored property can have item values to lose, so a row added in this session goes
    // without a question. With two stored rows, removing row 1 asks, records the name and leaves a
    // count of 1; the row that moves up to index 1 is then correctly treated as new.
    if (row < m_storedRows) {
        if (!common::AskYesNo(u8("删除属性“") + name + u8("”将同时删除所有项目的该属性值，是否继续？"), 0))
            return;
        m_dropped << name;
        --m_storedRows;
    }
    m_properties.erase(m_properties.begin() + row);
    grdProperty->removeRow(row);
}

ClassRecord dlgEditCls::record() const {
    ClassRecord r;
    r.id = m_id;
    r.name = txtClsName->text().trimmed();
    r.qtyAux = chkQtyAux->isChecked();
    r.properties = m_properties;
    return r;
}

// Stores the record and closes the dialog on success; when LoggedWrite returns false the dialog
// stays open with its contents. An id of 0 decides between adding and modifying, and also which
// log id is used.
bool dlgEditCls::ok() {
    const ClassRecord r = record();
    const bool isNew = m_id == 0;
    const QString logId = isNew ? QStringLiteral("D004004") : QStringLiteral("D004005");
    const auto write = [&]() -> Result<void> {
        if (isNew) {
            auto id = AddClass(m_db, r);
            if (!id)
                return id.error();
            m_saved = *id;
            return {};
        }
        // The dropped names travel separately because the record lists only the properties that
        // remain.
        auto done = ModifyClass(m_db, r, m_dropped);
        if (done)
            m_saved = m_id;
        return done;
    };
    if (!LoggedWrite(m_db, logId, write, u8("保存核算类别时发生错误。")))
        return false;
    accept();
    return true;
}

// Returns 0 both when the class has vanished and when the user cancels, since the saved id starts
// at 0 and is set only by a write. The result of exec() is therefore not needed.
int EditClass(QWidget* parent, Db& db, int classId) {
    dlgEditCls dialog(db, parent);
    if (classId != 0 && !dialog.setExisting(classId)) {
        common::ShowInfo(u8("核算类别已不存在，可能已被其他用户删除。"));
        return 0;
    }
    dialog.exec();
    return dialog.savedId();
}

}  // namespace qb::basedata
