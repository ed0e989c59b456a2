/*
 * Builds the controls of the report filter, keeps them consistent while the user types, and turns
 * them into a DailyReportFilter. The constructor sets every start value before it connects the
 * signals. ok() checks levels, date and account list in that order, and only a list that parses
 * replaces m_accounts. filter() reads the other controls as they stand at the call, so its answer
 * can combine newly typed values with an earlier account list.
 */
#include "books/daily/dlgLine.h"

#include "basedata/lookup_lists.h"
#include "books/shell/filter_rows.h"
#include "common/app_session.h"
#include "common/coded_list_widgets.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/widget_helpers.h"
#include "db/calendar.h"
#include "db/lookups.h"
#include "platform/entry_form/integer_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::books {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The side-by-side entry is offered only while the columns stay readable.
constexpr int kMaxSideBySideEntries = 10;

// Starts at level 1 and allows 1 up to the number of code levels in the session; qMax keeps the
// range valid when that number is 0.
IntegerBox* LevelBox(QWidget* parent, const char* name) {
    IntegerBox* b = FilterNumberBox(parent, name, 50);
    b->setRange(1, qMax(1, common::CurrentSession.codeLevels));
    b->setValue(1);
    return b;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* caption, bool on) {
    QCheckBox* c = FilterCheck(parent, name, caption);
    c->setChecked(on);
    return c;
}

}  // namespace

dlgLine::dlgLine(Db& db, QWidget* parent) : BookFilterDialog(db, parent) {
    setEnterMovesOn(true);
    setObjectName(QStringLiteral("dlgLine"));
    setWindowTitle(u(kDailyReportCaption));
    auto* grid = new QGridLayout;
    int row = 0;

    txtDate = new QDateEdit(this);
    txtDate->setObjectName(QStringLiteral("txtDate"));
    txtDate->setCalendarPopup(true);
    txtDate->setDateRange(QDate(1901, 1, 1), QDate(2099, 12, 31));
    common::ApplyDateFormat(txtDate);
    txtDate->setDate(QDate::currentDate());
    grid->addWidget(new QLabel(u("日期："), this), row, 0);
    grid->addWidget(txtDate, row++, 1);

    txtAcctLo = LevelBox(this, "txtAcctLo");
    txtAcctHi = LevelBox(this, "txtAcctHi");
    grid->addWidget(new QLabel(u("科目级次：从"), this), row, 0);
    grid->addLayout(widgetRow({txtAcctLo, new QLabel(u("级到"), this), txtAcctHi, new QLabel(u("级"), this)}), row++, 1);

    lstCy = new QComboBox(this);
    lstCy->setObjectName(QStringLiteral("lstCy"));
    basedata::FillCurrencyCombo(lstCy, db, true, false);
    // The count is taken before this entry is added: a combo of 10 entries gets it as the
    // eleventh, one of 11 goes without it.
    if (lstCy->count() <= kMaxSideBySideEntries)
        lstCy->addItem(u("(所有币别多栏式)"), int(BookCyMode::AllColumns));
    lstCy->setCurrentIndex(0);
    grid->addWidget(new QLabel(u("币别："), this), row, 0);
    grid->addWidget(lstCy, row++, 1);

    btnLookup = lookButton("btnLookup");
    txtAcctRange = new QLineEdit(this);
    txtAcctRange->setObjectName(QStringLiteral("txtAcctRange"));
    txtAcctRange->setMinimumWidth(240);
    auto* range = new QHBoxLayout;
    range->addWidget(txtAcctRange);
    range->addWidget(btnLookup);
    grid->addWidget(new QLabel(u("科目范围："), this), row, 0);
    grid->addLayout(range, row++, 1);
    auto* hint = new QLabel(u("输入科目号和/或科目号范围(以逗号分隔)，如：101-109,203"), this);
    hint->setObjectName(QStringLiteral("lblHint"));
    grid->addWidget(hint, row++, 0, 1, 2);

    ckPost = Check(this, "ckPost", "包括未过账凭证", false);
    ckZero = Check(this, "ckZero", "无发生额不显示", true);
    ckObj = Check(this, "ckObj", "包括核算项目", false);
    ckTotal = Check(this, "ckTotal", "输出合计", true);
    auto* options = new QGridLayout;
    options->addWidget(ckPost, 0, 0);
    options->addWidget(ckZero, 0, 1);
    options->addWidget(ckObj, 1, 0);
    options->addWidget(ckTotal, 1, 1);
    grid->addLayout(options, row++, 0, 1, 2);

    const OkCancelRow buttons = MakeOkCancelRow(this, [this] { ok(); });
    btnOK = buttons.ok;
    btnCancel = buttons.cancel;
    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(buttons.row);
    // Cancel also forgets an OK given before.
    connect(btnCancel, &QPushButton::clicked, this, [this] { m_tag.clear(); });
    connect(btnLookup, &QPushButton::clicked, this, [this] { lookUp(); });
    // textEdited is emitted for typing, not for values set by code, so lowChanged() and
    // highChanged() can adjust each other's box without calling each other in turn.
    connect(txtAcctLo, &QLineEdit::textEdited, this, [this] { lowChanged(); });
    connect(txtAcctHi, &QLineEdit::textEdited, this, [this] { highChanged(); });
    connect(ckObj, &QCheckBox::toggled, this, [this] { updateTotalOption(); });

    // Without a start year and period m_startDate stays invalid, and ok() then accepts dates
    // without a lower limit.
    const int startYear = m_prefs.startYear, startPeriod = m_prefs.startPeriod;
    if (startYear > 0 && startPeriod > 0)
        m_startDate = db::PeriodDate(db, startYear, startPeriod, 1);
    updateTotalOption();
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Raises the upper level to the lower one when the range would turn round: typing 3 into a range
// 1-2 gives 3-3. A blank box is left alone, so a level can be cleared and retyped.
void dlgLine::lowChanged() {
    if (!txtAcctLo->isBlank() && !txtAcctHi->isBlank() && txtAcctLo->value() > txtAcctHi->value())
        txtAcctHi->setValue(txtAcctLo->value());
    updateTotalOption();
}

// The mirror of lowChanged(): typing 1 over the upper level of 2-3 lowers the range to 1-1.
void dlgLine::highChanged() {
    if (!txtAcctLo->isBlank() && !txtAcctHi->isBlank() && txtAcctHi->value() < txtAcctLo->value())
        txtAcctLo->setValue(txtAcctHi->value());
    updateTotalOption();
}

// Withdrawing the option also removes its tick, and offering it again does not bring the tick
// back: going from 1-1 to 1-2 and back leaves ckTotal enabled but unticked.
void dlgLine::updateTotalOption() {
    // Totals add rows of one level only; items would count twice.
    const bool offered = txtAcctLo->text() == txtAcctHi->text() && !ckObj->isChecked();
    ckTotal->setEnabled(offered);
    if (!offered)
        ckTotal->setChecked(false);
}

// A list that fails to parse leaves m_accounts untouched, so filter() goes on answering with the
// last accepted list.
bool dlgLine::BuildAccountListCondition() {
    auto list = DailyAccountList::parse(txtAcctRange->text());
    if (!list)
        return false;
    m_accounts = std::move(*list);
    return true;
}

// The account list comes last because it is the one check that changes state: a refused level or
// date must not replace m_accounts.
void dlgLine::ok() {
    if (txtAcctLo->isBlank() || txtAcctHi->isBlank()) {
        common::ShowInfo(u(kDailyLevelEmpty));
        return;
    }
    const QDate date = common::ReadDateEditValue(txtDate);
    // The start date itself passes. An unreadable date is refused only when a start date is known;
    // otherwise filter() falls back to the date held by the control.
    if (m_startDate.isValid() && (!date.isValid() || date < m_startDate)) {
        common::ShowInfo(u(kDailyDateTooEarly));
        txtDate->setFocus();
        return;
    }
    if (!BuildAccountListCondition()) {
        common::ShowInfo(u(kDailyBadAccountList));
        txtAcctRange->setFocus();
        return;
    }
    accepted();
}

DailyReportFilter dlgLine::filter() const {
    DailyReportFilter f;
    f.date = common::ReadDateEditValue(txtDate);
    if (!f.date.isValid())
        f.date = txtDate->date();
    // The levels are clamped again because filter() can be called without the checks of ok(): the
    // low level is at least 1 and the high level at least the low one, so 3 and 2 give 3-3.
    f.lowLevel = int(qMax<std::int64_t>(1, txtAcctLo->value()));
    f.highLevel = int(qMax<std::int64_t>(f.lowLevel, txtAcctHi->value()));
    f.accounts = m_accounts;
    f.includeUnposted = ckPost->isChecked();
    // ckZero is worded the other way round, as hiding rows without movement, hence the negation.
    f.showNoMovement = !ckZero->isChecked();
    f.includeItems = ckObj->isChecked();
    f.totals = ckTotal->isChecked();
    // The item data of each entry is cast to BookCyMode as it is, so every entry in lstCy must
    // carry a value of that enum, as the side-by-side entry does.
    f.mode = BookCyMode(common::GetComboItemData(lstCy));
    f.cyCode = common::ComboItemCode(lstCy).trimmed();
    if (f.cyCode.isEmpty())
        f.cyCode = QStringLiteral("*");
    QString name = common::ComboItemName(lstCy).trimmed();
    // A name in brackets loses its first and last character: "(ABC)" has 5 characters, and mid(1,
    // 3) leaves "ABC". Only the opening bracket is tested.
    if (name.startsWith(QLatin1Char('(')))
        name = name.mid(1, name.size() - 2);
    f.cyName = name;
    return f;
}

void dlgLine::lookUp() {
    btnLookup->setChecked(false);
    // The code at the caret, as long as a first-level code, proposes the
    // account; the chosen code replaces the selection.
    const int caret = txtAcctRange->hasSelectedText() ? txtAcctRange->selectionStart() : txtAcctRange->cursorPosition();
    const int selected = txtAcctRange->selectedText().size();
    // With first-level codes of 3 digits and the caret at 4 in "101-109,203", this proposes "109".
    QString code = txtAcctRange->text().mid(caret, qMax(1, common::CurrentSession.codeLengths[0]));
    bool detailOnly = false;
    if (!db::PickAccount(m_db, code, detailOnly))
        return;
    const QString text = txtAcctRange->text();
    // With "109" selected in "101-109,203", the caret is 4 and the selected length 3, so the new
    // code lands between "101-" and ",203". Without a selection nothing is removed and the code is
    // inserted at the caret.
    txtAcctRange->setText(text.left(caret) + code + text.mid(caret + selected));
    // The inserted code stays selected, so another look-up replaces it instead of adding a second
    // one.
    txtAcctRange->setSelection(caret, code.size());
    txtAcctRange->setFocus();
}

// F7 is taken only while the account list has the focus; other keys must go on to the base class,
// or its own key handling would be lost.
void dlgLine::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F7 && focusWidget() == txtAcctRange) {
        lookUp();
        return;
    }
    BookFilterDialog::keyPressEvent(event);
}

}  // namespace qb::books
