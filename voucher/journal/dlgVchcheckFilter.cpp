/*
 * Collects the limits of a voucher check and gives them out as a VoucherCheckFilter and as two
 * caption texts. Input is corrected while the user edits: leaving a date box runs
 * keepDatesInOrder(), and the number boxes adjust through their valueChanged handlers, so the OK
 * button accepts without a test of its own. run() clears the tag before each modal show, and the
 * boxes keep their contents between runs.
 */
#include "voucher/journal/dlgVchcheckFilter.h"

#include "common/date_helpers.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "db/calendar.h"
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

dlgVchcheckFilter::dlgVchcheckFilter(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgVchcheckFilter"));
    setWindowTitle(QStringLiteral("凭证检查"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // The buddy link lets the letter after & in a caption move the focus to that box, as Q does
    // for the start date.
    const auto label = [this](const char* text, QWidget* buddy) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setBuddy(buddy);
        return l;
    };
    const VoucherRangeBoxes range = MakeVoucherRangeBoxes(m_db, this, QStringLiteral("全部"));
    txtStartDate = range.startDate;
    txtEndDate = range.endDate;
    lstVchGroup = range.group;
    txtStartNum = range.startNumber;
    txtEndNum = range.endNumber;
    // keepDatesInOrder() clamps to these two bounds and falls back on them for text that is no
    // date.
    m_first = range.first;
    m_last = range.last;
    txtPreparer = new QLineEdit(this);
    txtPreparer->setObjectName(QStringLiteral("txtPreparer"));
    chkPosted = new QCheckBox(QStringLiteral("包括已过账凭证(&T)"), this);
    chkPosted->setObjectName(QStringLiteral("chkPosted"));
    grid->addWidget(label("日期从(&Q)：", txtStartDate), 0, 0);
    grid->addWidget(txtStartDate, 0, 1);
    grid->addWidget(label("至(&Z)：", txtEndDate), 0, 2);
    grid->addWidget(txtEndDate, 0, 3);
    grid->addWidget(label("凭证字(&G)：", lstVchGroup), 1, 0);
    grid->addWidget(lstVchGroup, 1, 1);
    QLabel* startLabel = label("凭证号(&S)：", txtStartNum);
    QLabel* endLabel = label("至(&E)：", txtEndNum);
    m_numberLabels = {startLabel, endLabel};
    grid->addWidget(startLabel, 2, 0);
    grid->addWidget(txtStartNum, 2, 1);
    grid->addWidget(endLabel, 2, 2);
    grid->addWidget(txtEndNum, 2, 3);
    grid->addWidget(label("制单人(&P)：", txtPreparer), 3, 0);
    grid->addWidget(txtPreparer, 3, 1, 1, 3);
    grid->addWidget(chkPosted, 4, 0, 1, 4);
    layout->addLayout(grid);
    const auto [ok, cancel] = AddOkCancelRow(this, layout, QStringLiteral("btnOK"), QStringLiteral("btnCancel"));
    btnOK = ok;
    btnCancel = cancel;
    connect(btnOK, &QPushButton::clicked, this, [this] {
        m_tag = QStringLiteral("OK");
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    connect(txtStartDate, &QLineEdit::editingFinished, this, [this] { keepDatesInOrder(true); });
    connect(txtEndDate, &QLineEdit::editingFinished, this, [this] { keepDatesInOrder(false); });

    connect(lstVchGroup, &QComboBox::currentIndexChanged, this, [this] { groupChosen(); });
    groupChosen();
    // A start above the end drags the end along: with 3 to 5 shown, a start of 8 gives 8 to 8.
    connect(txtStartNum, &QSpinBox::valueChanged, this, [this](int v) {
        if (txtEndNum->value() < v)
            txtEndNum->setValue(v);
    });
    // An end below the start snaps back: with 4 to 9 shown, an end of 2 becomes 4. The inner
    // setValue() signals again with 4, which passes the test, so the exchange stops there.
    connect(txtEndNum, &QSpinBox::valueChanged, this, [this](int v) {
        if (v < txtStartNum->value())
            txtEndNum->setValue(txtStartNum->value());
    });
    common::PrepareForm(this, common::FormFlags::Dialog);
}

void dlgVchcheckFilter::groupChosen() {
    const bool single = lstVchGroup->currentIndex() > 0;
    for (QLabel* l : m_numberLabels)
        l->setEnabled(single);
    // The start box goes first: with 5 to 9 shown, setting the end to 1 before the start is
    // lowered would make the end's handler snap it back to 5. Within a box the minimum precedes
    // the value, which is clamped to it.
    for (QSpinBox* box : {txtStartNum, txtEndNum}) {
        box->setEnabled(single);
        box->setMinimum(single ? 1 : 0);
        box->setValue(single ? 1 : 0);
    }
}

QDate dlgVchcheckFilter::dateOf(const QLineEdit* box) const {
    // ISO dates and the user's date order alike.
    return common::ParseDateText(box->text());
}

// The dates stay within the current period and in order.
void dlgVchcheckFilter::keepDatesInOrder(bool startChanged) {
    QLineEdit* box = startChanged ? txtStartDate : txtEndDate;
    QDate d = dateOf(box);
    if (!d.isValid())
        d = startChanged ? m_first : m_last;
    // With bounds of 1 and 31 March, 5 April typed as the start becomes 31 March, and an earlier
    // end date then follows it. setText() does not emit editingFinished, so the corrections do not
    // call this method again.
    d = qBound(m_first, d, m_last);
    box->setText(common::FormatDate(d));
    if (startChanged && dateOf(txtEndDate) < d)
        txtEndDate->setText(common::FormatDate(d));
    if (!startChanged && dateOf(txtStartDate) > d)
        txtStartDate->setText(common::FormatDate(d));
}

VoucherCheckFilter dlgVchcheckFilter::filter() const {
    VoucherCheckFilter f;
    f.start = dateOf(txtStartDate);
    f.end = dateOf(txtEndDate);
    // Without a chosen group the group and both numbers keep the defaults of the filter, whatever
    // the disabled boxes show.
    if (lstVchGroup->currentIndex() > 0) {
        f.group = lstVchGroup->currentText();
        f.startNumber = txtStartNum->value();
        f.endNumber = txtEndNum->value();
    }
    f.preparer = txtPreparer->text();
    f.includePosted = chkPosted->isChecked();
    return f;
}

QString dlgVchcheckFilter::dateRangeText() const {
    return QStringLiteral("日期：") + txtStartDate->text() + QStringLiteral("至") + txtEndDate->text();
}

// Group 记 with numbers 1 to 20 gives "凭证范围：记字第1号至20号".
QString dlgVchcheckFilter::numberRangeText() const {
    if (lstVchGroup->currentIndex() <= 0)
        return QStringLiteral("凭证范围：全部");
    return QStringLiteral("凭证范围：%1字第%2号至%3号")
        .arg(lstVchGroup->currentText())
        .arg(txtStartNum->value())
        .arg(txtEndNum->value());
}

bool dlgVchcheckFilter::run() {
    m_tag.clear();
    exec();
    return m_tag == QLatin1String("OK");
}

}  // namespace qb::voucher
