/*
 * Asks the two questions of an import from another account set: which vouchers to bring in, and
 * what to do about one that needs a decision. The range form takes its dates and groups from the
 * caller, checks the dates against the target set on OK, and writes the result back through
 * fill(). The choice form gives its answer as a text tag instead of a dialog result, since five
 * buttons do not fit accept and reject.
 */
#include "exchange/dlgImportVch.h"

#include "books/shell/filter_rows.h"
#include "exchange/voucher_range_boxes.h"

#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/text_helpers.h"
#include "db/calendar.h"
#include "platform/sql/db.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qb::exchange {

// Of the defaults just the two dates are read; posting state, group, numbers and check boxes start
// from fixed values whatever the caller passes.
dlgImportVch::dlgImportVch(Db& target, const QStringList& groups, const SetVoucherRange& defaults, QWidget* parent)
    : QDialog(parent), m_db(target) {
    setObjectName(QStringLiteral("dlgImportVch"));
    setWindowTitle(QStringLiteral("引入凭证"));
    auto* outer = new QVBoxLayout(this);
    auto* frame = new QGroupBox(this);
    auto* grid = new QGridLayout(frame);
    grid->addWidget(new QLabel(QStringLiteral("凭证日期："), frame), 0, 0);
    m_start = new QDateEdit(frame);
    m_end = new QDateEdit(frame);
    m_start->setCalendarPopup(true);
    m_end->setCalendarPopup(true);
    grid->addWidget(m_start, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("至"), frame), 0, 2);
    grid->addWidget(m_end, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("凭证类别："), frame), 1, 0);
    m_group = new QComboBox(frame);
    grid->addWidget(m_group, 1, 1);
    m_startLabel = new QLabel(QStringLiteral("凭证编号："), frame);
    m_endLabel = new QLabel(QStringLiteral("至"), frame);
    m_first = new QLineEdit(frame);
    m_last = new QLineEdit(frame);
    grid->addWidget(m_startLabel, 2, 0);
    grid->addWidget(m_first, 2, 1);
    grid->addWidget(m_endLabel, 2, 2);
    grid->addWidget(m_last, 2, 3);
    auto* options = new QHBoxLayout;
    m_all = new QRadioButton(QStringLiteral("所有凭证"), frame);
    m_posted = new QRadioButton(QStringLiteral("已过账凭证"), frame);
    m_unposted = new QRadioButton(QStringLiteral("未过账凭证"), frame);
    options->addWidget(m_all);
    options->addWidget(m_posted);
    options->addWidget(m_unposted);
    grid->addLayout(options, 3, 0, 1, 4);
    m_system = new QCheckBox(QStringLiteral("引入包括由系统自动产生的凭证"), frame);
    m_reorder = new QCheckBox(QStringLiteral("重排凭证号"), frame);
    grid->addWidget(m_system, 4, 0, 1, 4);
    grid->addWidget(m_reorder, 5, 0, 1, 4);
    outer->addWidget(frame);
    outer->addLayout(books::MakeOkCancelRow(this, [this] { confirm(); }).row);

    m_start->setDate(defaults.startDate);
    m_end->setDate(defaults.endDate);
    m_unposted->setChecked(true);
    // This entry is recognised by its position, index 0, and not by its text, so it must stay
    // first.
    m_group->addItem(QStringLiteral("(全部)"));
    // Blank names are skipped, so list positions need not match those in groups: "A", "", "B"
    // become entries 1 and 2. Selections are therefore handed back by text.
    for (const QString& g : groups)
        if (!g.isEmpty())
            m_group->addItem(g);
    // Connecting after the entries are in avoids a call for the index change of the first addItem;
    // groupChanged() is then run once by hand.
    connect(m_group, &QComboBox::currentIndexChanged, this, &dlgImportVch::groupChanged);
    groupChanged();
    common::PrepareForm(this, common::FormFlags::Dialog | common::FormFlags::DateOrder);
}

void dlgImportVch::groupChanged() {
    // Index 0 is the entry for all groups and -1 means no selection; both leave the number boxes
    // disabled, with their text kept.
    const bool one = m_group->currentIndex() > 0;
    for (QWidget* w : {static_cast<QWidget*>(m_startLabel), static_cast<QWidget*>(m_endLabel),
                       static_cast<QWidget*>(m_first), static_cast<QWidget*>(m_last)})
        w->setEnabled(one);
}

// The set passed in is the one receiving the vouchers, not the one they come from.
bool dlgImportVch::refusedDate(QDateEdit* box) { return ImportDateRefused(m_db, box, false, true); }

void dlgImportVch::confirm() {
    // accept() is reached only when the shared check passes both dates and both numbers; otherwise
    // the form stays open for correction.
    if (VoucherRangeBoxesAccepted(m_start, m_end, m_first, m_last, [this](QDateEdit* box) { return refusedDate(box); }))
        accept();
}

void dlgImportVch::fill(SetVoucherRange& r) const {
    r.startDate = m_start->date();
    r.endDate = m_end->date();
    // With all groups chosen, this is the text "(全部)" and not an empty string, so readers of the
    // range must expect it.
    r.group = m_group->currentText();
    const bool one = m_group->currentIndex() > 0;
    // Repeats the rule of groupChanged(), because a disabled box still holds its text: "3" typed
    // for one group is dropped once all groups are chosen.
    r.firstNumber = one ? m_first->text().trimmed() : QString();
    r.lastNumber = one ? m_last->text().trimmed() : QString();
    // Unposted is the fallback of the chain, which agrees with the button checked at the start.
    r.which = m_all->isChecked() ? SetVoucherRange::All
                                 : (m_posted->isChecked() ? SetVoucherRange::Posted : SetVoucherRange::Unposted);
    r.systemMade = m_system->isChecked();
    r.renumber = m_reorder->isChecked();
}

bool dlgImportVch::Ask(Db& target, const QStringList& groups, SetVoucherRange& range) {
    // The range works both ways: its dates preset the form, and it is overwritten only after OK,
    // so a cancelled dialog leaves it unchanged.
    dlgImportVch dlg(target, groups, range, QApplication::activeWindow());
    if (dlg.exec() != QDialog::Accepted)
        return false;
    dlg.fill(range);
    return true;
}

dlgImportVchChoice::dlgImportVchChoice(const QString& question, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgImportVchChoice"));
    setWindowTitle(QStringLiteral("引入凭证"));
    auto* outer = new QVBoxLayout(this);
    auto* label = new QLabel(question, this);
    label->setObjectName(QStringLiteral("Label1"));
    outer->addWidget(label);
    auto* row = new QHBoxLayout;
    const struct {
        const char* name;
        const char* caption;
        const char* tag;
    } buttons[] = {{"btnYes", "引入", "Yes"},
                   {"btnNo", "不引入", "No"},
                   {"btnYesToAll", "全部引入", "YesToAll"},
                   {"btnNoToAll", "全部不引入", "NoToAll"},
                   {"btnExit", "退出(&X)", "Exit"}};
    // Each button closes the form through accept(), so the tag alone tells the answers apart; a
    // click on 全部不引入 stores "NoToAll".
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(b.caption), this);
        button->setObjectName(QString::fromLatin1(b.name));
        // Lets Enter press whichever button has the focus; 引入 is the default when the form opens.
        button->setAutoDefault(true);
        if (QLatin1String(b.name) == QLatin1String("btnYes"))
            button->setDefault(true);
        const QString tag = QString::fromLatin1(b.tag);
        // The tag is captured by value because the loop variables are gone by the time a button is
        // clicked. It is stored before accept() ends the dialog.
        connect(button, &QPushButton::clicked, this, [this, tag] {
            m_tag = tag;
            accept();
        });
        row->addWidget(button);
    }
    outer->addLayout(row);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

QString dlgImportVchChoice::Ask(const QString& question) {
    dlgImportVchChoice dlg(question, QApplication::activeWindow());
    // The result of exec() can be ignored: no button was clicked if the form was rejected, so
    // m_tag is still empty.
    dlg.exec();
    return dlg.tag();
}

}  // namespace qb::exchange
