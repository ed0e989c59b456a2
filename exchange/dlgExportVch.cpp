/*
 * Collects the voucher range for a standard voucher file in one modal form that serves both export
 * and import, with the caption deciding which. Ask() builds the form, the constructor fills it
 * from the account set, confirm() checks the boxes before the dialog may close, and fill() copies
 * them into the caller's choice. The chosen group controls whether the number boxes count, and
 * that rule is applied twice: when the group changes and again when the values are read.
 */
#include "exchange/dlgExportVch.h"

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
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qb::exchange {

namespace {

// Serves both as the first entry of the group list and as the text that groupChanged() and fill()
// compare with. fill() also hands it on as the group, so the receiver of the choice sees this text
// when no single group was picked.
const QString kAll = QStringLiteral("全部");

QDateEdit* dateBox(QWidget* parent) {
    auto* d = new QDateEdit(parent);
    d->setCalendarPopup(true);
    return d;
}

}  // namespace

// The direction comes from an exact match of the caption: any title other than this one gives the
// export form. The dialog keeps a reference to the set, which must outlive it.
dlgExportVch::dlgExportVch(Db& db, const QString& title, QWidget* parent)
    : QDialog(parent), m_db(db), m_importing(title == QStringLiteral("引入凭证")) {
    setObjectName(QStringLiteral("dlgExportVch"));
    setWindowTitle(title);
    auto* outer = new QVBoxLayout(this);

    auto* range = new QGroupBox(QStringLiteral("凭证范围"), this);
    auto* rangeRow = new QHBoxLayout(range);
    m_all = new QRadioButton(QStringLiteral("所有凭证"), range);
    m_unposted = new QRadioButton(QStringLiteral("未过账凭证"), range);
    m_posted = new QRadioButton(QStringLiteral("已过账凭证"), range);
    rangeRow->addWidget(m_all);
    rangeRow->addWidget(m_unposted);
    rangeRow->addWidget(m_posted);
    outer->addWidget(range);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("凭证日期："), this), 0, 0);
    m_start = dateBox(this);
    m_end = dateBox(this);
    grid->addWidget(m_start, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("至"), this), 0, 2);
    grid->addWidget(m_end, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("凭证类别："), this), 1, 0);
    m_group = new QComboBox(this);
    grid->addWidget(m_group, 1, 1);
    m_numberLabel = new QLabel(QStringLiteral("凭证编号："), this);
    grid->addWidget(m_numberLabel, 2, 0);
    m_first = new QLineEdit(this);
    m_last = new QLineEdit(this);
    grid->addWidget(m_first, 2, 1);
    m_toLabel = new QLabel(QStringLiteral("至"), this);
    grid->addWidget(m_toLabel, 2, 2);
    grid->addWidget(m_last, 2, 3);
    outer->addLayout(grid);

    m_deleted = new QCheckBox(QStringLiteral("包含已删除凭证 "), this);
    m_renumber = new QCheckBox(QStringLiteral("凭证重新编号"), this);
    m_systemMade = new QCheckBox(QStringLiteral("引入包括由系统自动产生的凭证"), this);
    outer->addWidget(m_deleted);
    outer->addWidget(m_renumber);
    outer->addWidget(m_systemMade);
    // Both boxes exist in either direction and are merely hidden on export, so fill() can read
    // them without null checks.
    m_renumber->setVisible(importing());
    m_systemMade->setVisible(importing());

    auto* notes = new QGroupBox(this);
    auto* notesCol = new QVBoxLayout(notes);
    for (const QString& text : {QStringLiteral("如果你选择已过账凭证或所有凭证，引入凭证时所有已过账凭证将被转为未过账凭证。"),
                                QStringLiteral("本系统不引入有关固定资产、累计折旧和购销存的凭证。")}) {
        auto* l = new QLabel(text, notes);
        l->setWordWrap(true);
        notesCol->addWidget(l);
    }
    outer->addWidget(notes);

    // OK runs confirm() rather than accept(), so a refused range leaves the dialog open with its
    // entries intact.
    outer->addLayout(books::MakeOkCancelRow(this, [this] { confirm(); }).row);

    // The current period's dates, unposted vouchers, every group.
    const int year = int(db.scalar(QStringLiteral("SELECT FCurrYear FROM GLPref")).valueOr(Value(0)).toInt());
    // If a query gives no value, year 0 or period 1 goes on to PeriodDate instead of stopping the
    // dialog.
    const int period = int(db.scalar(QStringLiteral("SELECT FCurrPeriod FROM GLPref")).valueOr(Value(1)).toInt());
    m_start->setDate(db::PeriodDate(db, year, period, 1));
    m_end->setDate(db::PeriodDate(db, year, period, 2));
    m_unposted->setChecked(true);
    m_group->addItem(kAll);
    // A failed prepare leaves just the 全部 entry, and the dialog still opens. An error while
    // reading is dropped on purpose, keeping the groups read so far.
    if (auto q = db.prepare(QStringLiteral("SELECT FGroup FROM GLVchGroup ORDER BY FOrder, FGroup")))
        (void)q->forEach([&] {
            // Padding is cut before the name is listed, so fill() later returns the trimmed name;
            // a name of blanks alone gets no entry.
            const QString g = q->getText(0).trimmed();
            if (!g.isEmpty())
                m_group->addItem(g);
        });
    m_group->setCurrentIndex(0);
    // Connected after the list is filled, because the first addItem already moves the current
    // index from -1 to 0. The direct call that follows sets the initial state of the number boxes.
    connect(m_group, &QComboBox::currentIndexChanged, this, &dlgExportVch::groupChanged);
    groupChanged();
    common::PrepareForm(this, common::FormFlags::Dialog | common::FormFlags::DateOrder);
}

bool dlgExportVch::importing() const { return m_importing; }

// The boxes are disabled but not cleared, so typed numbers come back when the user returns to a
// single group.
void dlgExportVch::groupChanged() {
    const bool numbers = m_group->currentText() != kAll;
    for (QWidget* w : {static_cast<QWidget*>(m_numberLabel), static_cast<QWidget*>(m_toLabel),
                       static_cast<QWidget*>(m_first), static_cast<QWidget*>(m_last)})
        w->setEnabled(numbers);
}

void dlgExportVch::confirm() {
    // On export the && stops at importing(), so ImportDateRefused is never called and no date is
    // held against it.
    auto closedPeriod = [&](QDateEdit* box) { return importing() && ImportDateRefused(m_db, box, true); };
    if (VoucherRangeBoxesAccepted(m_start, m_end, m_first, m_last, closedPeriod))
        accept();
}

void dlgExportVch::fill(VoucherFileChoice& c) const {
    c.startDate = m_start->date();
    c.endDate = m_end->date();
    c.group = m_group->currentText();
    // Leftover text in disabled boxes must not narrow the range. With one group chosen, " 5 " and
    // "20" give "5" and "20"; with 全部 the same boxes give two empty strings.
    const bool numbers = c.group != kAll;
    c.firstNumber = numbers ? m_first->text().trimmed() : QString();
    c.lastNumber = numbers ? m_last->text().trimmed() : QString();
    c.includeDeleted = m_deleted->isChecked();
    c.includeSystemMade = importing() && m_systemMade->isChecked();
    c.renumber = importing() && m_renumber->isChecked();
    // The three radio buttons share one parent and one starts checked, so Qt's auto-exclusion
    // leaves exactly one of these flags true.
    c.all = m_all->isChecked();
    c.unpostedOnly = m_unposted->isChecked();
    c.postedOnly = m_posted->isChecked();
}

bool dlgExportVch::Ask(Db& db, const QString& title, VoucherFileChoice& choice) {
    dlgExportVch dlg(db, title, QApplication::activeWindow());
    // On cancel the caller's choice stays exactly as it was passed in.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    dlg.fill(choice);
    return true;
}

}  // namespace qb::exchange
