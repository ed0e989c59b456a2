#pragma once
// The base of the book windows' filter dialogs.  What every one of them does
// alike: the tag (the dialog hides on OK with the tag "OK" and on Cancel with
// the tag left as it was, and stays loaded for its window), F1 (the help
// topic is the dialog's object name), the calculator keys, F7 on a code box
// with a look-up button, and Enter: it presses 确定 (the default button), or,
// in the dialogs whose users fill them field by field, moves on as Tab does.
//
// ConditionFilterDialog adds what the detail ledgers' filters share: a
// period range with its dates, the 过滤条件 / 筛选条件 pages and the
// condition rows over the voucher columns, checked on OK.

#include "books/shell/filter_rows.h"
#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb {
class IntegerBox;
}

namespace qb::conditions {
class ConditionRows;
}

namespace qb::books {

class FilterDialog : public QDialog {
    Q_OBJECT
public:
    explicit FilterDialog(QWidget* parent);
    QString tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }
    // Shows the dialog modally; true when it was left with OK.
    bool run();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Enter moves to the next field instead of pressing 确定.
    void setEnterMovesOn(bool on) { m_enterMovesOn = on; }
    // F7 in `box` presses `look`.
    void addLookUp(QWidget* box, QPushButton* look) { m_lookups.push_back({box, look}); }
    // An account box: its pressed button picks an account into it (F7 too).
    void addAccountLookUp(QLineEdit* box, QPushButton* look);
    // An item box: its pressed button picks an item of the class `cls()`
    // gives into it (F7 too).
    void addItemLookUp(QLineEdit* box, QPushButton* look, std::function<std::int32_t()> cls);
    // Left with OK: the tag "OK", and the dialog accepted.
    void accepted();

    QString m_tag;
    LookUpPairs m_lookups;  // F7
    bool m_enterMovesOn = false;
};

class ConditionFilterDialog : public FilterDialog {
    Q_OBJECT
public:
    explicit ConditionFilterDialog(QWidget* parent);

    // The condition rows' text (display form).
    QString SqlWhere() const;
    conditions::ConditionRows* conditionRows() const { return m_rows; }

    int startPeriod() const;
    int endPeriod() const;
    // The period boxes as the user leaves them (the bound rules run).
    void setStartPeriod(int period);
    void setEndPeriod(int period);

protected:
    // The bound rules of the period boxes, run when the user leaves one.
    virtual void startPeriodChanged() = 0;
    virtual void endPeriodChanged() = 0;
    // The dates of the period range under the boxes.
    void refreshDateRange();
    // The two pages added to `main`; the period range on `grid`'s row `row`
    // across `span` columns, its bound rules connected.
    void addPages(QVBoxLayout* main);
    void addPeriodRange(QGridLayout* grid, int row, int span);
    // The condition page over `fields`; once the periods are known, the
    // value lists of the open set and the F7 pickers.
    void addConditionPage(std::vector<conditions::QueryField> fields);
    void prepareConditionRows(Db* db);
    // OK's period rule (OrderPeriods) on the two boxes.
    void orderPeriods();
    // False, with the condition page shown, the bad row's value focused and
    // the message shown, when a condition row is not complete.
    bool conditionsComplete();

    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_frames = nullptr;
    IntegerBox* m_startPeriod = nullptr;
    IntegerBox* m_endPeriod = nullptr;
    QLabel* m_dateRange = nullptr;
    conditions::ConditionRows* m_rows = nullptr;
    int m_currPeriod = 1;
    int m_periods = 12;
    int m_lowest = 1;
};

// OK's period rule of the ledger filters: a blank bound takes the current
// period, and the bounds swap when the end comes before the start.
void OrderPeriods(IntegerBox* start, IntegerBox* end, int currentPeriod);

// A condition row that is not complete: the page `show` turns to, the bad
// row's value focused and the message shown; true when all rows are fine.
bool ConditionRowsComplete(conditions::ConditionRows& rows, const std::function<void()>& show);

}  // namespace qb::books
