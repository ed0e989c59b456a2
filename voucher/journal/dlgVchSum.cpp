/*
 * Collects the limits of a voucher summary and hands them out as a VoucherSummaryFilter. run()
 * clears the tag, shows the dialog modally and tells whether onOk() accepted the ranges; filter()
 * then reads the boxes directly, so the choices survive from one run of an instance to the next.
 * groupChosen() ties the number boxes to the group box, and filter() relies on the enabled state
 * it leaves to decide whether the numbers count.
 */
#include "voucher/journal/dlgVchSum.h"

#include "common/date_helpers.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "db/calendar.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "platform/sql/db.h"
#include "voucher/journal/dialog_buttons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <limits>

namespace qb::voucher {

dlgVchSum::dlgVchSum(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgVchSum"));
    setWindowTitle(QStringLiteral("凭证汇总"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const VoucherRangeBoxes range = MakeVoucherRangeBoxes(m_db, this, QStringLiteral("(全部)"));
    txtStartDate = range.startDate;
    txtEndDate = range.endDate;
    lstVchGroup = range.group;
    txtStartNum = range.startNumber;
    txtEndNum = range.endNumber;
    lblStartNum = new QLabel(QStringLiteral("凭证号："), this);
    lblEndNum = new QLabel(QStringLiteral("至"), this);
    lstRange = new QComboBox(this);
    lstRange->setObjectName(QStringLiteral("lstRange"));
    chkVchSumIncludeTableOutside = new QCheckBox(QStringLiteral("包含表外科目"), this);
    chkVchSumIncludeTableOutside->setObjectName(QStringLiteral("chkVchSumIncludeTableOutside"));
    grid->addWidget(new QLabel(QStringLiteral("日期："), this), 0, 0);
    grid->addWidget(txtStartDate, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("至"), this), 0, 2);
    grid->addWidget(txtEndDate, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("凭证字："), this), 1, 0);
    grid->addWidget(lstVchGroup, 1, 1);
    grid->addWidget(lblStartNum, 2, 0);
    grid->addWidget(txtStartNum, 2, 1);
    grid->addWidget(lblEndNum, 2, 2);
    grid->addWidget(txtEndNum, 2, 3);
    grid->addWidget(new QLabel(QStringLiteral("范围："), this), 3, 0);
    grid->addWidget(lstRange, 3, 1, 1, 3);
    grid->addWidget(chkVchSumIncludeTableOutside, 4, 0, 1, 4);
    layout->addLayout(grid);
    const auto [ok, cancel] = AddOkCancelRow(this, layout, QStringLiteral("btnOK"), QStringLiteral("btnCancel"));
    btnOK = ok;
    btnCancel = cancel;
    connect(btnOK, &QPushButton::clicked, this, [this] { onOk(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    m_groupsInUse = db::GetPrefOfDatabase(m_db, 40).toBool();
    lstVchGroup->setEnabled(m_groupsInUse);
    connect(lstVchGroup, &QComboBox::currentIndexChanged, this, [this] { groupChosen(); });

    // filter() passes the index of this list on as the range, so the items must keep the order of
    // the SummaryRange values.
    lstRange->addItems({QStringLiteral("未过账凭证"), QStringLiteral("已过账凭证"), QStringLiteral("所有凭证")});
    lstRange->setCurrentIndex(SummaryRange::All);

    const bool offBalance = db::GetOption(QStringLiteral("GL_TableOutside")).toBool();
    chkVchSumIncludeTableOutside->setChecked(offBalance);
    chkVchSumIncludeTableOutside->setEnabled(offBalance);

    // The order matters: groupChosen() disables the number boxes unless one group is selected, and
    // the block below must have the last word where groups are not in use.
    groupChosen();
    if (!m_groupsInUse) {
        // Without groups the number range applies to every voucher.
        for (QWidget* w : std::initializer_list<QWidget*>{lblStartNum, lblEndNum, txtStartNum, txtEndNum})
            w->setEnabled(true);
        txtStartNum->setMinimum(1);
        txtStartNum->setValue(1);
    }
    common::PrepareForm(this, common::FormFlags::Dialog);
}

void dlgVchSum::groupChosen() {
    const bool single = lstVchGroup->currentIndex() > 0;
    for (QWidget* w : std::initializer_list<QWidget*>{lblStartNum, lblEndNum, txtStartNum, txtEndNum})
        w->setEnabled(single);
    // A single group starts at number 1 with no upper bound (0).
    txtStartNum->setMinimum(single ? 1 : 0);
    // The minimum is set before the value because a spin box clamps: setting 0 while the minimum
    // is still 1 would leave 1.
    txtStartNum->setValue(single ? 1 : 0);
    txtEndNum->setMinimum(0);
    txtEndNum->setValue(0);
}

QDate dlgVchSum::dateOf(const QLineEdit* box) const {
    // ISO dates and the user's date order alike.
    return common::ParseDateText(box->text());
}

// Disabled number boxes leave both numbers at the defaults of the filter. The dates are parsed
// again without a test, so they are known to be valid only after onOk() has accepted them.
VoucherSummaryFilter dlgVchSum::filter() const {
    VoucherSummaryFilter f;
    f.start = dateOf(txtStartDate);
    f.end = dateOf(txtEndDate);
    f.groupsInUse = m_groupsInUse;
    // The group is empty both where groups are not in use and where no single one is chosen;
    // groupsInUse tells the two cases apart.
    f.group = m_groupsInUse && lstVchGroup->currentIndex() > 0 ? lstVchGroup->currentText() : QString();
    if (txtStartNum->isEnabled()) {
        f.startNumber = txtStartNum->value();
        f.endNumber = txtEndNum->value();
    }
    f.range = lstRange->currentIndex();
    f.offBalanceEnabled = chkVchSumIncludeTableOutside->isEnabled();
    f.offBalanceIncluded = chkVchSumIncludeTableOutside->isChecked();
    return f;
}

bool dlgVchSum::run() {
    // The instance is reused, so a stale "OK" from the last run would make a cancelled dialog look
    // accepted.
    m_tag.clear();
    exec();
    return m_tag == QLatin1String("OK");
}

void dlgVchSum::onOk() {
    const QDate start = dateOf(txtStartDate), end = dateOf(txtEndDate);
    if (!start.isValid() || !end.isValid()) {
        common::ShowInfo(QStringLiteral("请输入一个正确的日期。"));
        (start.isValid() ? txtEndDate : txtStartDate)->setFocus();
        return;
    }
    if (start > end) {
        common::ShowInfo(QString::fromUtf8(kSummaryDateOrderText));
        txtStartDate->setFocus();
        return;
    }
    // An end number of 0 means no upper bound and is exempt from the order test: 5 to 0 and 5 to 5
    // pass, 5 to 3 is refused.
    if (txtEndNum->value() != 0 && txtEndNum->value() < txtStartNum->value()) {
        common::ShowInfo(QString::fromUtf8(kSummaryNumberOrderText));
        txtStartNum->setFocus();
        return;
    }
    m_tag = QStringLiteral("OK");
    accept();
}

}  // namespace qb::voucher
