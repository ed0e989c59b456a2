/*
 * Shows the stock locations of an account set in a list and lets a user with the right add, rename
 * or delete them. Adding and changing go to the shared dlgEditEmpGroup editor, which is given a
 * tag for the task, and the list is read afresh afterwards; deleting is done here, with its
 * questions and log entries. m_right gates the buttons that alter data, and m_changed gathers
 * whether anything was altered while the dialog lived.
 */
#include "opening/dlgEditICStock.h"

#include "admin/rights.h"
#include "basedata/dlgEditEmpGroup.h"
#include "basedata/stock_locations.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/widget_helpers.h"
#include "db/oplog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace qb::opening {

dlgEditICStock::dlgEditICStock(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgEditICStock"));
    setWindowTitle(QStringLiteral("存货地点"));
    auto* layout = new QGridLayout(this);
    auto* label = new QLabel(QStringLiteral("存货地点:"), this);
    txtStock = common::LineBox(this, "txtStock", 20);
    label->setBuddy(txtStock);
    lstStock = new QListWidget(this);
    lstStock->setObjectName(QStringLiteral("lstStock"));
    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in txtStock
        // could then press one of them.
        b->setAutoDefault(false);
        return b;
    };
    btnNewStock = button("btnNewStock", "新增...");
    btnEditStock = button("btnEditStock", "修改...");
    btnDeleteStock = button("btnDeleteStock", "删除");
    btnCancel = button("btnCancel", "关闭");
    layout->addWidget(label, 0, 0);
    layout->addWidget(txtStock, 0, 1);
    layout->addWidget(btnNewStock, 0, 2);
    layout->addWidget(lstStock, 1, 0, 4, 2);
    layout->addWidget(btnEditStock, 1, 2);
    layout->addWidget(btnDeleteStock, 2, 2);
    // Row 3 stays empty, so this button sits at the foot of the list, which spans rows 1 to 4.
    layout->addWidget(btnCancel, 4, 2);

    // Asked once and before the list is filled, because FilllstICStock ends in UpdateStockButtons,
    // which reads it.
    m_right = admin::HasAccess(90, 0, 1024, false);
    connect(lstStock, &QListWidget::currentRowChanged, this, [this] { UpdateStockButtons(); });
    connect(lstStock, &QListWidget::itemDoubleClicked, this, [this] {
        if (btnEditStock->isEnabled())
            editStock();
    });
    // Typing a name offers 新增 only while the box holds one.
    connect(txtStock, &QLineEdit::textEdited, this,
            [this](const QString& text) { btnNewStock->setEnabled(m_right && !text.trimmed().isEmpty()); });
    connect(btnNewStock, &QPushButton::clicked, this, &dlgEditICStock::newStock);
    connect(btnEditStock, &QPushButton::clicked, this, &dlgEditICStock::editStock);
    connect(btnDeleteStock, &QPushButton::clicked, this, &dlgEditICStock::deleteStock);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    FilllstICStock();
    common::PrepareForm(this, common::FormFlags::Dialog);
}

void dlgEditICStock::FilllstICStock() {
    lstStock->clear();
    for (const basedata::StockLocation& s : basedata::ReadStockLocations(m_db)) {
        auto* item = new QListWidgetItem(s.name, lstStock);
        // The id travels in the item, so editStock and deleteStock address the record by it and
        // not by the name shown.
        item->setData(Qt::UserRole, qlonglong(s.id));
    }
    if (lstStock->count() > 0)
        lstStock->setCurrentRow(0);
    // Called outright, since a list that was empty and stays empty changes no current row and
    // sends no signal.
    UpdateStockButtons();
}

void dlgEditICStock::UpdateStockButtons() {
    // The right alone counts here; the text of txtStock matters only as it is typed.
    btnNewStock->setEnabled(m_right);
    const bool selected = m_right && lstStock->count() > 0 && lstStock->currentRow() >= 0;
    btnEditStock->setEnabled(selected);
    btnDeleteStock->setEnabled(selected);
}

void dlgEditICStock::newStock() {
    basedata::dlgEditEmpGroup editor(m_db, this);
    editor.tag = QStringLiteral("ICStock_Add");
    editor.setWindowTitle(QStringLiteral("存货地点"));
    editor.Label1->setText(QStringLiteral("存货地点名称:"));
    editor.btnOK->setText(QStringLiteral("增加"));
    editor.btnCancel->setText(QStringLiteral("关闭"));
    editor.txtGroupName->setText(txtStock->text().trimmed());
    editor.exec();
    // Or-ed, so a later editor closed without a change can't erase an earlier change.
    m_changed = m_changed || editor.changed();
    FilllstICStock();
}

void dlgEditICStock::editStock() {
    QListWidgetItem* item = lstStock->currentItem();
    if (!item)
        return;
    basedata::dlgEditEmpGroup editor(m_db, this);
    editor.tag = QStringLiteral("ICStock_Update");
    editor.rowId = item->data(Qt::UserRole).toLongLong();
    editor.setWindowTitle(QStringLiteral("存货地点"));
    editor.Label1->setText(QStringLiteral("存货地点名称:"));
    editor.txtGroupName->setText(item->text());
    editor.exec();
    m_changed = m_changed || editor.changed();
    // The refill puts the selection back on the first row, whichever one was edited.
    FilllstICStock();
}

// A location with opening data takes two questions, its own warning and then the general one;
// others get only the second. A No to either leaves the location in place.
void dlgEditICStock::deleteStock() {
    const int row = lstStock->currentRow();
    QListWidgetItem* item = lstStock->currentItem();
    if (!item)
        return;
    const QString logId = QStringLiteral("I002003");
    db::WriteLog(m_db, logId, db::LogState::Started);
    const std::int64_t id = item->data(Qt::UserRole).toLongLong();
    const QString name = item->text();
    common::BeginWait();
    // StockHasInitData answers false once the set is enabled.
    const bool hasData = basedata::StockHasInitData(m_db, id);
    common::EndWait();
    if (hasData && !common::AskYesNo(basedata::StockDeleteQuestion(name), 0)) {
        db::WriteLog(m_db, logId, db::LogState::Failed);
        return;
    }
    if (!common::AskYesNo(QStringLiteral("是否确认删除?"), 0))
        return;
    // When the delete is refused, the row stays in the list and m_changed keeps its value.
    if (auto r = basedata::DeleteStockLocation(m_db, id); !r) {
        common::ShowInfo(basedata::StockInUseText(name));
        db::WriteLog(m_db, logId, db::LogState::Failed);
        return;
    }
    m_changed = true;
    // The location's opening rows stay until the next roll-up drops them.
    delete lstStock->takeItem(row);
    // Of five rows, deleting row 2 selects the new row 2, the location that followed; deleting row
    // 4, the last, gives min(4, 3) = 3.
    if (lstStock->count() > 0)
        lstStock->setCurrentRow(std::min(row, lstStock->count() - 1));
    UpdateStockButtons();
    db::WriteLog(m_db, logId, db::LogState::Succeeded);
}

}  // namespace qb::opening
