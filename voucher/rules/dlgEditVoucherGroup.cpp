/*
 * Runs the dialog that lists the voucher groups and lets a user with the right add, change or
 * delete them. m_groups is the working copy: load() fills it, an edit or a deletion changes it,
 * and save() writes the whole list back. showRows() rebuilds the widget from it, so a widget row
 * and an index into m_groups.rows mean the same group. After a failed save the working copy is
 * dropped and the table is read again.
 */
#include "voucher/rules/dlgEditVoucherGroup.h"

#include "admin/rights.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "db/current_db.h"
#include "platform/current_error.h"
#include "voucher/dlgEditCy.h"
#include "voucher/voucher_groups.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::voucher {

dlgEditVoucherGroup::dlgEditVoucherGroup(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgEditVoucherGroup"));
    setWindowTitle(QStringLiteral("凭证字"));
    auto* layout = new QGridLayout(this);
    auto* caption = new QLabel(QStringLiteral("凭证字:"), this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstVchGroup"));
    // The line's columns only line up in a fixed-pitch font.
    m_list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_list->setMinimumWidth(560);
    caption->setBuddy(m_list);
    m_add = new QPushButton(QStringLiteral("新增..."), this);
    m_add->setObjectName(QStringLiteral("btnAddGroup"));
    m_modify = new QPushButton(QStringLiteral("修改..."), this);
    m_modify->setObjectName(QStringLiteral("btnModifyGroup"));
    m_delete = new QPushButton(QStringLiteral("删除"), this);
    m_delete->setObjectName(QStringLiteral("btnDelGroup"));
    m_close = new QPushButton(QStringLiteral("关闭"), this);
    m_close->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {m_add, m_modify, m_delete, m_close})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addWidget(caption, 0, 0);
    layout->addWidget(m_list, 1, 0);
    layout->addLayout(buttons, 1, 1);

    connect(m_add, &QPushButton::clicked, this, [this] { onAdd(); });
    connect(m_modify, &QPushButton::clicked, this, [this] { onModify(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { onDelete(); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // A double click arrives whatever the user's rights are, so the state of the modify button
    // decides here too.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_modify->isEnabled())
            onModify();
    });
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) { m_groups.selected = row; });
    // Comes after the widgets and connections exist, because it fills the list, sets the buttons
    // and relies on currentRowChanged to keep m_groups.selected in step.
    load();
    common::PrepareForm(this, common::FormFlags::Dialog);
}

void dlgEditVoucherGroup::load() {
    auto rows = ReadVoucherGroups(m_db);
    // Starting from an empty value also resets the mark of an earlier deletion. If the read
    // failed, the dialog opens with an empty list.
    m_groups = {};
    if (rows)
        m_groups.rows = *rows;
    else
        ClearCurrentError();
    m_groups.selected = m_groups.rows.empty() ? -1 : 0;
    m_mayEdit = admin::HasAccess(90, 0, 2, false);
    showRows();
}

void dlgEditVoucherGroup::showRows() {
    // Copied before clear(), because clearing the widget can fire currentRowChanged, whose handler
    // overwrites m_groups.selected.
    const int selected = m_groups.selected;
    m_list->clear();
    for (const VoucherGroup& g : m_groups.rows)
        m_list->addItem(VoucherGroupLine(g));
    if (selected >= 0 && selected < m_list->count())
        m_list->setCurrentRow(selected);
    else if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    updateButtons();
}

void dlgEditVoucherGroup::updateButtons() {
    const bool any = m_list->count() > 0;
    m_add->setEnabled(m_mayEdit);
    m_modify->setEnabled(m_mayEdit && any);
    m_delete->setEnabled(m_mayEdit && any);
    // Enter adds to an empty list and otherwise changes the selected group.
    (any && m_modify->isEnabled() ? m_modify : m_add)->setDefault(true);
}

void dlgEditVoucherGroup::onAdd() {
    if (EditVoucherGroup(this, m_groups, -1))
        save(QStringLiteral("D010001"));
    else
        showRows();
}

void dlgEditVoucherGroup::onModify() {
    const int row = m_list->currentRow();
    // Without a current row there is nothing to edit. The button stays off until updateButtons()
    // runs again.
    if (row < 0) {
        m_modify->setEnabled(false);
        return;
    }
    if (EditVoucherGroup(this, m_groups, row))
        save(QStringLiteral("D010001"));
}

void dlgEditVoucherGroup::onDelete() {
    const int row = m_list->currentRow();
    // Keeps the index below and the later erase() within the list; a list without a current row
    // gives -1.
    if (row < 0 || row >= int(m_groups.rows.size()))
        return;
    // Usage is tested before the question, so the user is not asked to confirm a deletion that
    // would then be refused.
    if (CountVouchersOfGroup(m_db, m_groups.rows[std::size_t(row)].group) != 0) {
        // A read error counts as "used": the group stays.
        common::ShowInfo(QStringLiteral("该凭证字已经使用,不能删除!"));
        return;
    }
    if (!common::AskYesNo(QStringLiteral("是否确认删除?"), 0))
        return;
    m_groups.rows.erase(m_groups.rows.begin() + row);
    m_groups.mark = QStringLiteral("D");
    // The selection stays on the same row, which now holds the following group, or moves up to the
    // new last one. Deleting row 2 of rows 0 to 2 gives min(2, 1) = 1.
    m_groups.selected = m_groups.rows.empty() ? -1 : std::min(row, int(m_groups.rows.size()) - 1);
    save(QStringLiteral("D010002"));
}

void dlgEditVoucherGroup::save(const QString& logFunctionId) {
    auto moved = RewriteVoucherGroups(m_db, m_groups.rows, logFunctionId);
    if (!moved) {
        if (moved.error().code == Error::DataError)
            common::ShowInfo(moved.error().text);  // a used group another workstation took meanwhile
        else
            common::ReportError(QStringLiteral("保存凭证字时发生错误。"));
        // load() selects the first row, so the earlier position is kept aside and put back. If the
        // table now has fewer rows, showRows() falls back to the first.
        const int selected = m_groups.selected;
        load();
        m_groups.selected = selected;
        showRows();
        return;
    }
    // The list is redrawn before the messages, so it already shows the saved state while they are
    // open.
    showRows();
    for (const MovedAlteration& m : *moved)
        common::ShowInfo(MovedAlterationText(m));
}

void ShowVoucherGroups(QWidget* parent) {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    // The dialog keeps a reference to the database, which therefore has to stay open until exec()
    // returns.
    dlgEditVoucherGroup dlg(*db, parent);
    dlg.exec();
}

}  // namespace qb::voucher
