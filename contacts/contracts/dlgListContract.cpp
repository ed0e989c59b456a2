/*
 * Shows the contracts in a three-column list so that the user can pick one code. The constructor
 * reads the rows and places the selection, and PickContract wraps the dialog into a single call
 * that hands the code back through its reference argument.
 */
#include "contacts/contracts/dlgListContract.h"

#include "common/form_helpers.h"
#include "contacts/contact_windows.h"
#include "platform/sql/db.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qb::contacts {

namespace {
QString u(const char* s) {
    return QString::fromUtf8(s);
}
}  // namespace

// An unreadable table gives an empty list rather than an error, and the OK button then stays
// disabled.
dlgListContract::dlgListContract(Db& db, const QString& code, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgListContract"));
    setWindowTitle(u("合同"));
    auto* layout = new QVBoxLayout(this);
    lstContract = new QTreeWidget(this);
    lstContract->setObjectName(QStringLiteral("lstContract"));
    lstContract->setHeaderLabels({u("合同代码"), u("合同名称"), u("对方名称")});
    lstContract->setRootIsDecorated(false);
    lstContract->setAllColumnsShowFocus(true);
    lstContract->setColumnWidth(0, 120);
    lstContract->setColumnWidth(1, 200);
    lstContract->setMinimumSize(480, 280);
    layout->addWidget(lstContract, 1);
    const OkCancelRow buttons = AddOkCancelRow(*this, *layout);
    btnOK = buttons.ok;
    btnCancel = buttons.cancel;

    // coalesce turns a missing name into empty text. Sorting ignores the case of ASCII letters, in
    // line with the caseless comparison below.
    if (auto q = db.prepare(QStringLiteral("SELECT FID, coalesce(FName, ''), coalesce(FOtherName, '') FROM Contract "
                                           "ORDER BY FID COLLATE NOCASE"))) {
        // A failed step counts as the end of the rows, so those read so far remain.
        while (q->next().valueOr(false)) {
            auto* row = new QTreeWidgetItem(lstContract, {q->getText(0), q->getText(1), q->getText(2)});
            // The first row becomes current because nothing is yet; a later match replaces it.
            // With HT01 and HT02 listed, " ht02 " ends on HT02 and "X" stays on HT01.
            if (!lstContract->currentItem() || q->getText(0).compare(code.trimmed(), Qt::CaseInsensitive) == 0)
                lstContract->setCurrentItem(row);
        }
    }
    btnOK->setEnabled(lstContract->topLevelItemCount() > 0);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lstContract, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

QString dlgListContract::selectedCode() const {
    QTreeWidgetItem* row = lstContract->currentItem();
    return row ? row->text(0) : QString();
}

// `code` is both the starting selection and the result. It is overwritten only after a confirmed
// choice with a non-empty code, so callers may pass their live value.
bool PickContract(Db& db, QString& code, QWidget* parent) {
    dlgListContract list(db, code, parent);
    if (list.exec() != QDialog::Accepted || list.selectedCode().isEmpty())
        return false;
    code = list.selectedCode();
    return true;
}

}  // namespace qb::contacts
