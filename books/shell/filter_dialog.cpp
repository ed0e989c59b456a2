/*
 * Gives modal filter dialogs their key handling, look-up buttons and closing by tag, and adds a
 * period range and condition rows for those that need them. A derived dialog assembles its form
 * from the protected helpers, and their order counts: addPages creates the stack that
 * addConditionPage fills, and that in turn creates the rows that prepareConditionRows, SqlWhere
 * and conditionsComplete use. The period methods need addPeriodRange first.
 */
#include "books/shell/filter_dialog.h"

#include "basedata/condition_builder.h"
#include "basedata/condition_rows.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/pickers.h"
#include "db/current_db.h"
#include "platform/entry_form/integer_box.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace qb::books {

FilterDialog::FilterDialog(QWidget* parent) : QDialog(parent) {}

// The tag decides, not the result of exec(). It must hold something other than "OK" before the
// call for a Cancel to come back as false.
bool FilterDialog::run() {
    exec();
    return m_tag == QLatin1String("OK");
}

void FilterDialog::accepted() {
    m_tag = QStringLiteral("OK");
    accept();
}

void FilterDialog::addAccountLookUp(QLineEdit* box, QPushButton* look) {
    connect(look, &QPushButton::clicked, this, [box, look] { common::LookUpAccountIntoBox(box, look); });
    addLookUp(box, look);
}

// cls() is asked at each click, not here, so the picker follows a class changed after the dialog
// was built.
void FilterDialog::addItemLookUp(QLineEdit* box, QPushButton* look, std::function<std::int32_t()> cls) {
    connect(look, &QPushButton::clicked, this, [box, look, cls = std::move(cls)] { PickItemIntoBox(box, look, cls()); });
    addLookUp(box, look);
}

// Help and calculator keys come first, then F7, Enter and Escape; a key that is handled returns at
// once and does not reach QDialog.
void FilterDialog::keyPressEvent(QKeyEvent* event) {
    if (common::HelpOnF1(event->key(), objectName(), QString()) || common::HandleCalculatorKeys(this, event->key()))
        return;
    QWidget* focus = focusWidget();
    if (event->key() == Qt::Key_F7 && PressLookUpOf(focus, m_lookups))
        return;
    // Enter moves on as Tab does where the dialog asks for it; on a button
    // it presses the button, elsewhere 确定.
    if (m_enterMovesOn && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !qobject_cast<QPushButton*>(focus)) {
        focusNextChild();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

ConditionFilterDialog::ConditionFilterDialog(QWidget* parent) : FilterDialog(parent) {}

QString ConditionFilterDialog::SqlWhere() const {
    return conditions::ConditionText(m_rows->fields(), m_rows->rows());
}

int ConditionFilterDialog::startPeriod() const {
    return int(m_startPeriod->value());
}

int ConditionFilterDialog::endPeriod() const {
    return int(m_endPeriod->value());
}

// setText does not emit editingFinished, so the bound rule is called by hand here and in
// setEndPeriod.
void ConditionFilterDialog::setStartPeriod(int period) {
    m_startPeriod->setText(QString::number(period));
    startPeriodChanged();
}

void ConditionFilterDialog::setEndPeriod(int period) {
    m_endPeriod->setText(QString::number(period));
    endPeriodChanged();
}

void ConditionFilterDialog::refreshDateRange() {
    ShowPeriodDates(m_dateRange, db::CurrentDb(), BoxValue(m_startPeriod), BoxValue(m_endPeriod), m_currPeriod);
}

void ConditionFilterDialog::addPages(QVBoxLayout* main) {
    const FilterPages pages = AddFilterPages(this, main);
    m_tabs = pages.tabs;
    m_frames = pages.frames;
}

void ConditionFilterDialog::addPeriodRange(QGridLayout* grid, int row, int span) {
    const PeriodRangeRow periods = AddPeriodRangeRow(grid, row, span);
    m_startPeriod = periods.start;
    m_endPeriod = periods.end;
    m_dateRange = periods.dates;
    // The lambdas call the pure virtual rules only when a box is left, by which time the derived
    // dialog is complete.
    connect(m_startPeriod, &QLineEdit::editingFinished, this, [this] { startPeriodChanged(); });
    connect(m_endPeriod, &QLineEdit::editingFinished, this, [this] { endPeriodChanged(); });
}

void ConditionFilterDialog::addConditionPage(std::vector<conditions::QueryField> fields) {
    auto* page = new QWidget(m_frames);
    m_rows = AddConditionRows(page, std::move(fields));
    m_frames->addWidget(page);
}

void ConditionFilterDialog::prepareConditionRows(Db* db) {
    SetVoucherConditionLists(*m_rows, db, m_periods, m_currPeriod);
    PickOnVoucherConditions(*m_rows);
}

void ConditionFilterDialog::orderPeriods() {
    OrderPeriods(m_startPeriod, m_endPeriod, m_currPeriod);
}

// Turns to tab 1 on a bad row, so the condition page has to stay the second one.
bool ConditionFilterDialog::conditionsComplete() {
    return ConditionRowsComplete(*m_rows, [this] { m_tabs->setCurrentIndex(1); });
}

// Blanks are filled first so that two real periods are compared. With current period 6, a start of
// 8 and a blank end, the end becomes 6 and the swap gives 6 to 8.
void OrderPeriods(IntegerBox* start, IntegerBox* end, int currentPeriod) {
    FillBlankPeriods({start, end}, currentPeriod);
    if (end->value() < start->value()) {
        const QString a = start->text();
        start->setText(end->text());
        end->setText(a);
    }
}

// FirstInvalidRow gives a negative number when no row is bad. Otherwise the page is shown before
// the focus is set, since a box on a hidden page cannot take it.
bool ConditionRowsComplete(conditions::ConditionRows& rows, const std::function<void()>& show) {
    QString message;
    const int bad = conditions::FirstInvalidRow(rows.fields(), rows.rows(), &message);
    if (bad < 0)
        return true;
    show();
    rows.focusValue(bad);
    common::ShowInfo(message);
    return false;
}

}  // namespace qb::books
