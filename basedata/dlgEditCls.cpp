#include "basedata/dlgEditCls.h"

#include "basedata/maintenance_common.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "db/oplog.h"

#include <QCheckBox>
#include <QComboBox>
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

dlgEditCls::dlgEditCls(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgEditCls"));
    txtClsName = new QLineEdit(this);
    txtClsName->setObjectName(QStringLiteral("txtClsName"));
    txtClsName->setMaxLength(40);
    chkQtyAux = new QCheckBox(u8("数量核算(&Q)"), this);
    chkQtyAux->setObjectName(QStringLiteral("chkQtyAux"));
    grdProperty = new QTableWidget(0, 3, this);
    grdProperty->setObjectName(QStringLiteral("grdProperty"));
    grdProperty->setHorizontalHeaderLabels({u8("属性名称"), u8("类型"), u8("宽度")});
    grdProperty->horizontalHeader()->setStretchLastSection(true);
    grdProperty->verticalHeader()->hide();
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
    for (QPushButton* b : {btnAddProperty, btnDeleteProperty, btnCancel})
        b->setAutoDefault(false);

    auto* top = new QGridLayout;
    auto* nameLabel = new QLabel(u8("类别名称(&N)："), this);
    nameLabel->setBuddy(txtClsName);
    top->addWidget(nameLabel, 0, 0);
    top->addWidget(txtClsName, 0, 1);
    top->addWidget(chkQtyAux, 0, 2);
    auto* propLabel = new QLabel(u8("属性(&P)："), this);
    propLabel->setBuddy(grdProperty);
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
    layout->addWidget(propLabel);
    layout->addWidget(grdProperty);
    layout->addLayout(propButtons);
    layout->addLayout(buttons);
    connect(btnAddProperty, &QPushButton::clicked, this, [this] {
        addPropertyRow();
        grdProperty->setCurrentCell(grdProperty->rowCount() - 1, 0);
        grdProperty->setFocus();
        grdProperty->editItem(grdProperty->item(grdProperty->rowCount() - 1, 0));
    });
    connect(btnDeleteProperty, &QPushButton::clicked, this, [this] { removeCurrentProperty(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { ok(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(460, 340);
    setNew();
    common::PrepareForm(this, common::FormFlags::Dialog);
}

void dlgEditCls::setNew() {
    m_id = 0;
    m_storedRows = 0;
    m_dropped.clear();
    setWindowTitle(u8("新增核算类别"));
    txtClsName->clear();
    chkQtyAux->setChecked(false);
    grdProperty->setRowCount(0);
    grdProperty->setEnabled(true);
    btnAddProperty->setEnabled(true);
    btnDeleteProperty->setEnabled(true);
    txtClsName->setFocus();
}

bool dlgEditCls::setExisting(int classId) {
    auto r = ReadClass(m_db, classId);
    if (!r || !*r)
        return false;
    setNew();
    m_id = classId;
    setWindowTitle(u8("修改核算类别"));
    txtClsName->setText((*r)->name);
    chkQtyAux->setChecked((*r)->qtyAux);
    for (const ClassProperty& p : (*r)->properties)
        addPropertyRow(p.name, int(p.kind), p.width);
    m_storedRows = grdProperty->rowCount();
    // A stored property keeps its name, kind and width: its column holds
    // the items' values.
    for (int row = 0; row < m_storedRows; ++row) {
        grdProperty->item(row, 0)->setFlags(grdProperty->item(row, 0)->flags() & ~Qt::ItemIsEditable);
        grdProperty->cellWidget(row, 1)->setEnabled(false);
        grdProperty->cellWidget(row, 2)->setEnabled(false);
    }
    // The built-in classes keep their tables.
    const bool user = classId > 3;
    grdProperty->setEnabled(user);
    btnAddProperty->setEnabled(user);
    btnDeleteProperty->setEnabled(user);
    return true;
}

void dlgEditCls::addPropertyRow(const QString& name, int kind, int width) {
    const int row = grdProperty->rowCount();
    grdProperty->insertRow(row);
    auto* nameItem = new QTableWidgetItem(name);
    grdProperty->setItem(row, 0, nameItem);
    auto* kindBox = new QComboBox(grdProperty);
    kindBox->addItems(PropertyKindNames());
    kindBox->setCurrentIndex(kind);
    grdProperty->setCellWidget(row, 1, kindBox);
    auto* widthBox = new QSpinBox(grdProperty);
    widthBox->setRange(1, 255);
    widthBox->setValue(width > 0 ? width : 20);
    grdProperty->setCellWidget(row, 2, widthBox);
    auto enableWidth = [kindBox, widthBox] { widthBox->setEnabled(kindBox->currentIndex() == int(PropertyKind::Text)); };
    connect(kindBox, &QComboBox::currentIndexChanged, widthBox, enableWidth);
    enableWidth();
}

void dlgEditCls::removeCurrentProperty() {
    const int row = grdProperty->currentRow();
    if (row < 0)
        return;
    const QString name = grdProperty->item(row, 0) ? grdProperty->item(row, 0)->text().trimmed() : QString();
    if (row < m_storedRows) {
        if (!common::AskYesNo(u8("删除属性“") + name + u8("”将同时删除所有项目的该属性值，是否继续？"), 0))
            return;
        m_dropped << name;
        --m_storedRows;
    }
    grdProperty->removeRow(row);
}

ClassRecord dlgEditCls::record() const {
    ClassRecord r;
    r.id = m_id;
    r.name = txtClsName->text().trimmed();
    r.qtyAux = chkQtyAux->isChecked();
    for (int row = 0; row < grdProperty->rowCount(); ++row) {
        ClassProperty p;
        p.name = grdProperty->item(row, 0) ? grdProperty->item(row, 0)->text().trimmed() : QString();
        p.kind = PropertyKind(static_cast<QComboBox*>(grdProperty->cellWidget(row, 1))->currentIndex());
        p.width = static_cast<QSpinBox*>(grdProperty->cellWidget(row, 2))->value();
        r.properties.push_back(p);
    }
    return r;
}

bool dlgEditCls::ok() {
    const ClassRecord r = record();
    const bool isNew = m_id == 0;
    const QString logId = isNew ? QStringLiteral("D004004") : QStringLiteral("D004005");
    db::WriteLog(m_db, logId, db::LogState::Started);
    Result<void> done;
    if (isNew) {
        auto id = AddClass(m_db, r);
        if (id)
            m_saved = *id;
        else
            done = id.error();
    } else {
        done = ModifyClass(m_db, r, m_dropped);
        if (done)
            m_saved = m_id;
    }
    if (!done) {
        db::WriteLog(m_db, logId, db::LogState::Failed);
        if (IsRefusal(done.error()))
            common::ShowInfo(done.error().text);
        else
            common::ReportError(u8("保存核算类别时发生错误。"));
        return false;
    }
    db::WriteLog(m_db, logId, db::LogState::Succeeded);
    accept();
    return true;
}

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
