/*
 * Builds a small filter form and turns its widgets into one InitPrintOptions value. The radio
 * buttons feed optionChosen, which keeps the selection and the enabled state of the level boxes in
 * step, while the check boxes and the level range are read only in accept. A caller must run the
 * dialog first and look at the selection before the other fields, because reject changes nothing
 * else.
 */
#include "opening/DlgInitDataFilter.h"

#include "common/form_helpers.h"
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qb::opening {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

DlgInitDataFilter::DlgInitDataFilter(InitPageKind kind, int levels, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DlgInitDataFilter"));
    setWindowTitle(u("初始数据过滤"));
    // A count of 0 or less still gives both boxes the range 1 to 1.
    levels = std::max(1, levels);

    // Sharing this parent makes the three radio buttons exclusive, so checking one clears the
    // others.
    auto* frame = new QGroupBox(u("过滤选择"), this);
    opt1 = new QRadioButton(u("所有科目"), frame);
    opt1->setObjectName(QStringLiteral("opt1"));
    opt3 = new QRadioButton(u("选择科目级别"), frame);
    opt3->setObjectName(QStringLiteral("opt3"));
    opt4 = new QRadioButton(u("只打印最明细科目记录"), frame);
    opt4->setObjectName(QStringLiteral("opt4"));
    txtFrom = new QSpinBox(frame);
    txtFrom->setObjectName(QStringLiteral("txtFrom"));
    txtTo = new QSpinBox(frame);
    txtTo->setObjectName(QStringLiteral("txtTo"));
    for (QSpinBox* box : {txtFrom, txtTo}) {
        box->setRange(1, levels);
        box->setValue(1);
    }
    m_fromLabel = new QLabel(u("从："), frame);
    m_toLabel = new QLabel(u("到："), frame);
    auto* levelsRow = new QGridLayout;
    levelsRow->addWidget(m_fromLabel, 0, 0);
    levelsRow->addWidget(txtFrom, 0, 1);
    levelsRow->addWidget(new QLabel(u("级科目记录"), frame), 0, 2);
    levelsRow->addWidget(m_toLabel, 1, 0);
    levelsRow->addWidget(txtTo, 1, 1);
    levelsRow->addWidget(new QLabel(u("级科目记录"), frame), 1, 2);
    levelsRow->setContentsMargins(24, 0, 0, 0);
    auto* box = new QVBoxLayout(frame);
    box->addWidget(opt1);
    box->addWidget(opt3);
    box->addLayout(levelsRow);
    box->addWidget(opt4);

    chkKemu = new QCheckBox(u("滤除发生额和余额都为零的科目记录"), this);
    chkKemu->setObjectName(QStringLiteral("chkKemu"));
    chkLJSYSJFS = new QCheckBox(u("打印本年累计损益实际发生额"), this);
    chkLJSYSJFS->setObjectName(QStringLiteral("chkLJSYSJFS"));
    // For other kinds the box stays visible but disabled, and accept then reports false for it.
    chkLJSYSJFS->setEnabled(kind == InitPageKind::Base || kind == InitPageKind::Foreign ||
                            kind == InitPageKind::Combined);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* yes = buttons->addButton(u("确定"), QDialogButtonBox::AcceptRole);
    yes->setObjectName(QStringLiteral("cmdYes"));
    yes->setDefault(true);
    buttons->addButton(u("取消"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cmdNo"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(chkKemu);
    layout->addWidget(chkLJSYSJFS);
    layout->addWidget(buttons);

    for (QRadioButton* o : {opt1, opt3, opt4})
        connect(o, &QRadioButton::toggled, this, [this](bool on) {
            // A switch emits toggled for the button left and for the one taken; only the latter
            // needs handling.
            if (on)
                optionChosen();
        });
    // The range never runs backwards: a first level above the last raises
    // the last, and the first can go no higher than the last.
    connect(txtFrom, &QSpinBox::valueChanged, this, [this](int v) {
        // With 4 levels both boxes start at 1 and txtFrom can reach 4. Choosing 3 there lifts
        // txtTo to 3, whose own handler then caps txtFrom at 3 until txtTo is raised.
        if (txtTo->value() < v)
            txtTo->setValue(v);
    });
    connect(txtTo, &QSpinBox::valueChanged, this, [this](int v) {
        // Lowering txtTo from 3 to 2 while txtFrom is 3 puts 3 back.
        if (v < txtFrom->value())
            txtTo->setValue(txtFrom->value());
        else
            txtFrom->setMaximum(v);
    });
    opt1->setChecked(true);
    optionChosen();
    common::PrepareForm(this, common::FormFlags::Dialog);
}

void DlgInitDataFilter::optionChosen() {
    m_options.selection = opt3->isChecked()   ? InitPrintOptions::Levels
                          : opt4->isChecked() ? InitPrintOptions::DetailOnly
                                              : InitPrintOptions::AllAccounts;
    const bool levels = opt3->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{m_fromLabel, m_toLabel, txtFrom, txtTo})
        w->setEnabled(levels);
}

void DlgInitDataFilter::accept() {
    // Read again, since a reject before a second showing would have left Cancelled in the
    // selection.
    optionChosen();
    m_options.skipZero = chkKemu->isChecked();
    m_options.yearToDate = chkLJSYSJFS->isEnabled() && chkLJSYSJFS->isChecked();
    // For the other selections the two levels keep what they held, so they count only with Levels.
    if (m_options.selection == InitPrintOptions::Levels) {
        m_options.startLevel = txtFrom->value();
        m_options.endLevel = txtTo->value();
    }
    QDialog::accept();
}

// Escape and the close box arrive here too, through QDialog.
void DlgInitDataFilter::reject() {
    m_options.selection = InitPrintOptions::Cancelled;
    QDialog::reject();
}

}  // namespace qb::opening
