/*
 * Shows and edits one item's opening-stock rows in a grid and hands their totals back to the
 * caller. The first show loads the columns and rows through the derived class; edits and typed
 * keys then set m_blnNeedSave and call rowsTyped. Confirming runs checkRows and then saveRows
 * through save(), while cancelling asks about unsaved input before it takes the same path or
 * closes. An open cell edit is ended before rows are checked or saved, so the derived class works
 * on what was last typed.
 */
#include "opening/init_stock_dialog.h"

#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/ui_service.h"
#include "common/widget_helpers.h"
#include "platform/entry_grid/entry_grid.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace qb::opening {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

// The virtual setUpColumns and loadRows must not be called here: the derived part does not exist
// yet, and the caller has not set strItemID. showEvent does the loading instead.
InitStockDialog::InitStockDialog(Db& db, const QString& objectName, const QString& caption, QWidget* parent)
    : QDialog(parent), m_db(db) {
    setObjectName(objectName);
    setWindowTitle(caption);
    m_grid = new EntryGrid(this);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_close = common::Button(this, "btnClose", "确 定");
    m_cancel = common::Button(this, "btnCancel", "取 消");
    m_tab = common::Button(this, "btnTab", "T");
    m_tab->setToolTip(u("下一单元格"));
    // Enter in the grid moves on; outside it (on a button) it confirms.
    m_close->setDefault(true);
    connect(m_close, &QPushButton::clicked, this, &InitStockDialog::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &InitStockDialog::reject);
    connect(m_tab, &QPushButton::clicked, this, &InitStockDialog::nextCell);
    // The handler changes key through its reference, so it must run before the grid's emit
    // returns.
    connect(m_grid, &EntryGrid::keyDown, this, &InitStockDialog::keyDown, Qt::DirectConnection);
    connect(m_grid, &EntryGrid::editModeChanged, this, [this](int, int, bool editing, bool changed) {
        if (editing || !changed)
            return;
        m_blnNeedSave = true;
        rowsTyped();
    });

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_close);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    buttons->addWidget(m_tab);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(500, 300);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

void InitStockDialog::showEvent(QShowEvent* e) {
    // A later show of the same dialog keeps the rows as edited.
    if (!m_shown) {
        m_shown = true;
        load();
    }
    QDialog::showEvent(e);
}

void InitStockDialog::load() {
    setUpColumns(ItemDecimalsOf(m_db, strItemID));
    auto loaded = loadRows();
    if (!loaded) {
        common::ReportError(u("读取存货初始数据时发生错误。"));
        m_loaded = 0;
        return;
    }
    m_loaded = *loaded;
    if (m_grid->rows() > 0)
        m_grid->setActiveCell(1, 1);
    m_grid->setFocus();
}

void InitStockDialog::keyDown(int& key, Qt::KeyboardModifiers modifiers) {
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier))
        return;
    if (key == Qt::Key_Delete && !m_grid->editMode()) {
        // Delete empties the active cell, as typing over it would.
        const int row = m_grid->activeRow(), col = m_grid->activeCol();
        if (row >= 1 && !m_grid->locked(row, col) && !m_grid->text(row, col).isEmpty()) {
            m_grid->setText(row, col, QString());
            m_blnNeedSave = true;
            rowsTyped();
        }
        // The key is cleared even when the cell was locked or already empty.
        key = 0;
        return;
    }
    // A character or a correction typed into the grid is a change to save.
    if (key < Qt::Key_Escape || key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        // Printable keys have codes below Qt::Key_Escape (0x01000000), arrows and function keys
        // above it, so moving around leaves the flag alone.
        m_blnNeedSave = true;
        rowsTyped();
    }
}

void InitStockDialog::nextCell() {
    if (m_grid->editMode())
        m_grid->endEdit(true);
    const int row = m_grid->activeRow(), col = m_grid->activeCol();
    if (row >= 1) {
        // The last column wraps to column 1 of the next row; the last cell of the last row stays
        // active.
        if (col < m_grid->cols())
            m_grid->setActiveCell(row, col + 1);
        else if (row < m_grid->rows())
            m_grid->setActiveCell(row + 1, 1);
    }
    m_grid->setFocus();
}

bool InitStockDialog::save() {
    if (m_grid->editMode())
        m_grid->endEdit(true);
    auto totals = saveRows();
    if (!totals) {
        common::ShowInfo(OpeningStockErrorText(totals.error()));
        m_grid->setFocus();  // back to the rows to correct
        return false;
    }
    // Reached only after a successful save, so a failed one leaves the earlier totals untouched.
    dblEndQty = totals->qty;
    endAmount = totals->amount;
    dblEndAmt = endAmount.toDouble();
    return true;
}

void InitStockDialog::confirm() {
    if (m_grid->editMode())
        m_grid->endEdit(true);
    if (!checkRows())
        return;
    // Set even when nothing was typed, so that the caller takes the totals of this save.
    m_blnNeedSave = true;
    if (save())
        accept();
}

void InitStockDialog::reject() {
    // The open edit is ended first so that its change can still raise the flag tested below.
    if (m_grid->editMode())
        m_grid->endEdit(true);
    if (!m_blnNeedSave) {
        QDialog::reject();
        return;
    }
    using namespace common;
    switch (ShowMessageBox(u("数据已更改，是否保存数据？"), MsgStyle::YesNoCancel | MsgStyle::Information,
                           u("信息提示"))) {
    case MsgResult::Yes:
        // A refused check or a failed save keeps what was typed on screen.
        if (checkRows() && save())
            accept();
        return;
    case MsgResult::No:
        // The caller must not take totals for input the user threw away.
        m_blnNeedSave = false;
        QDialog::reject();
        return;
    default:
        return;
    }
}

}  // namespace qb::opening
