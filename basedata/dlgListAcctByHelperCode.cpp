/*
 * Lists the accounts whose helper code begins with the text typed into the account picker. Each
 * showing runs refresh, which reads db::AccountPickerTypedText and queries GLAcct; activating a
 * row accepts the dialog, and the caller then takes the account from selectedCode.
 */
#include "basedata/dlgListAcctByHelperCode.h"

#include "basedata/lookup_lists.h"
#include "common/form_helpers.h"
#include "db/lookups.h"
#include "platform/sql/db.h"

#include <QListWidget>
#include <QVBoxLayout>

namespace qb::basedata {

dlgListAcctByHelperCode::dlgListAcctByHelperCode(Db& db, QWidget* parent)
    : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgListAcctByHelperCode"));
    setWindowFlag(Qt::Popup);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstAcct"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    connect(m_list, &QListWidget::itemActivated, this, [this] { accept(); });
    // Centring is left out, so the popup is not moved away from where it is placed.
    common::PrepareForm(this, common::FormFlags::Dialog & ~common::FormFlags::Centre);
}

void dlgListAcctByHelperCode::refresh() {
    m_list->clear();
    const QString typed = db::AccountPickerTypedText;
    // A prefix test rather than LIKE, so "%" and "_" in the typed text are
    // plain characters.
    auto q = m_db.prepare(QStringLiteral(
        "SELECT FAcctID, FAcctName FROM GLAcct WHERE FHelperCode IS NOT NULL AND "
        "lower(substr(FHelperCode, 1, length(?1))) = lower(?1) ORDER BY FAcctID"));
    if (!q) {
        ReportListReadFailure(q.error());
        return;
    }
    // One bind serves both uses of ?1. Typed "xj" has length 2, so a helper code "XJ01" is cut to
    // "XJ", lowered and matched.
    q->bind(1, Value(typed));
    const Result<void> read = q->forEach([&] {
        auto* item = new QListWidgetItem(q->getText(0) + QStringLiteral("  ") + q->getText(1),
                                         m_list);
        // The code is stored apart from the display text, so selectedCode need not split it.
        item->setData(Qt::UserRole, q->getText(0));
    });
    if (!read) {
        m_list->clear();
        ReportListReadFailure(read.error());
    }
    if (m_list->count() > 0) m_list->setCurrentRow(0);
}

QString dlgListAcctByHelperCode::selectedCode() const {
    return m_list->currentItem() ? m_list->currentItem()->data(Qt::UserRole).toString()
                                 : QString();
}

void dlgListAcctByHelperCode::showEvent(QShowEvent* event) {
    // Filled before the base class handles the event, so the rows are there when the popup
    // appears.
    refresh();
    QDialog::showEvent(event);
}

}  // namespace qb::basedata
