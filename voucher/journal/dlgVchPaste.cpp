/*
 * Asks for the date, and where groups are in use the group, that pasted vouchers will receive. The
 * constructor fills the boxes and wires the buttons; onOk() closes the dialog with tag "OK" only
 * when checkDate() accepts the parsed date, while cancelling leaves the tag empty. The caller then
 * reads date() and group(), which are worked out from the boxes at each call, so the dialog must
 * still exist at that point.
 */
#include "voucher/journal/dlgVchPaste.h"

#include "common/form_helpers.h"
#include "voucher/journal/dialog_buttons.h"
#include "common/date_helpers.h"
#include "common/messages.h"
#include "db/calendar.h"
#include "db/glpref.h"
#include "platform/sql/db.h"
#include "voucher/store/voucher_record.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::voucher {

dlgVchPaste::dlgVchPaste(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgVchPaste"));
    setWindowTitle(QStringLiteral("凭证粘贴"));
    auto* layout = new QVBoxLayout(this);
    lblTitle = new QLabel(QStringLiteral("请输入新凭证的日期和凭证字："), this);
    layout->addWidget(lblTitle);
    auto* form = new QFormLayout;
    txtDate = new QLineEdit(this);
    lstVchGroup = new QComboBox(this);
    lstVchGroup->setEditable(true);
    lblPeriod = new QLabel(this);
    form->addRow(QStringLiteral("凭证日期："), txtDate);
    auto* groupLabel = new QLabel(QStringLiteral("凭证字："), this);
    form->addRow(groupLabel, lstVchGroup);
    form->addRow(lblPeriod);
    layout->addLayout(form);
    const auto [ok, cancel] = AddOkCancelRow(this, layout, QStringLiteral("btnOK"), QStringLiteral("btnCancel"));
    connect(ok, &QPushButton::clicked, this, [this] { onOk(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A date that is invalid or in a closed period leaves the earlier period text standing; the
    // message about it is left to onOk().
    connect(txtDate, &QLineEdit::editingFinished, this, [this] {
        const QDate d = date();
        if (d.isValid() && checkDate(d, false))
            lblPeriod->setText(QStringLiteral("期间：%1").arg(db::PeriodOfDate(m_db, d)));
    });

    txtDate->setText(common::FormatDate(DefaultVoucherDate(m_db)));
    // With preference 40 off the group box stays empty and hidden, so group() returns an empty
    // string.
    if (db::GetPrefOfDatabase(m_db, 40).toBool()) {
        auto q = m_db.prepare(QStringLiteral("SELECT FGroup FROM GLVchGroup ORDER BY rowid"));
        if (q)
            (void)q->forEach([&] { lstVchGroup->addItem(q->getText(0)); });
    } else {
        lblTitle->setText(QStringLiteral("请输入新凭证的日期："));
        groupLabel->hide();
        lstVchGroup->hide();
    }
    lblPeriod->setVisible(!db::IsNaturalYearMonthly(m_db));
    common::PrepareForm(this, common::FormFlags::Dialog);
}

QDate dlgVchPaste::date() const {
    // ISO dates and the user's date order alike.
    return common::ParseDateText(txtDate->text());
}

QString dlgVchPaste::group() const { return lstVchGroup->currentText(); }

// The current period is read afresh at each call. With current period 5, a date in period 4 is
// refused and one in period 5 or later passes; an invalid date fails before its period is looked
// up.
bool dlgVchPaste::checkDate(const QDate& d, bool showMessage) {
    const int current = int(db::GetPrefOfDatabase(m_db, 6).toInt());
    if (d.isValid() && db::PeriodOfDate(m_db, d) >= current)
        return true;
    if (showMessage) {
        if (d.isValid())
            common::ShowInfo(QStringLiteral("%1年%2月已结账，不能再输入记账凭证。").arg(d.year()).arg(d.month()));
        else
            common::ShowInfo(QStringLiteral("请输入一个正确的日期。"));
    }
    return false;
}

void dlgVchPaste::onOk() {
    if (!checkDate(date(), true)) {
        txtDate->setFocus();
        return;
    }
    m_tag = QStringLiteral("OK");
    accept();
}

}  // namespace qb::voucher
