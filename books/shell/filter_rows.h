#pragma once
// The rows the book windows' filter dialogs are made of, written once: the
// number boxes of periods and levels, the "..." look-up button beside a code
// box, an item-code box whose button picks from a class, a row of widgets,
// the OK and Cancel row, the date range of a period range, the ledger
// currency list's currencies and the period checks of OK.

#include "books/shell/book_settings.h"
#include "platform/qt_fwd.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace qb {
class Db;
class IntegerBox;
}  // namespace qb

namespace qb::conditions {
class ConditionRows;
struct QueryField;
}  // namespace qb::conditions

namespace qb::books {

// A period, level or number box: an IntegerBox `width` pixels wide at most.
IntegerBox* FilterNumberBox(QWidget* parent, const char* name, int width = 70);
// The box's number; 0 when blank.
int BoxValue(const IntegerBox* box);

// The "..." button beside a look-up box: no focus, no default, 28 pixels
// wide; `checkable` for the look-ups that act only while the button is
// pressed (common::LookUpAccountIntoBox, ItemCodeBox).
QPushButton* MakeLookButton(QWidget* parent, const char* name, bool checkable = true);

// F7 on a code box: presses the box's enabled look-up button as a click
// does (the button's handler sees it pressed and opens the picker).  True
// when the focus was on one of the boxes.
using LookUpPairs = std::vector<std::pair<QWidget*, QPushButton*>>;
bool PressLookUpOf(const QWidget* focus, const LookUpPairs& lookups);

// A check box with its object name.
QCheckBox* FilterCheck(QWidget* parent, const char* name, const char* caption);

// The widgets side by side, then a stretch.
QHBoxLayout* FilterRow(std::initializer_list<QWidget*> widgets);
// A dialog's layout: `form` over a row of `buttons` at the right.
void LayOutFormOverButtons(QDialog* dialog, QLayout* form, std::initializer_list<QPushButton*> buttons);

// The period range of a filter on grid row `row`: "会计期间：" in column 0,
// then txtStartPeriod 至 txtEndPeriod and the date range (lblDateRange)
// across `span` columns.
struct PeriodRangeRow {
    IntegerBox* start = nullptr;
    IntegerBox* end = nullptr;
    QLabel* dates = nullptr;
};
PeriodRangeRow AddPeriodRangeRow(QGridLayout* grid, int row, int span);

// A range of two codes on grid row `row`: the caption in column 0, then
// [from][...] 至 [to][...] across `span` columns; the dialog connects the
// look-up buttons.
struct CodeRangeNames {
    const char* from;
    const char* lookFrom;
    const char* to;
    const char* lookTo;
};
struct CodeRangeRow {
    QLabel* caption = nullptr;
    QLineEdit* from = nullptr;
    QPushButton* lookFrom = nullptr;
    QLabel* between = nullptr;
    QLineEdit* to = nullptr;
    QPushButton* lookTo = nullptr;
};
CodeRangeRow AddCodeRangeRow(QGridLayout* grid, int row, int span, const char* caption, const CodeRangeNames& names);

// "确定" (the default button, runs `ok`) and "取消" (rejects the dialog) at
// the right of a row.
struct OkCancelRow {
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QHBoxLayout* row = nullptr;
};
struct OkCancelNames {
    const char* ok = "btnOK";
    const char* cancel = "btnCancel";
    // False: Enter on a focused 取消 presses 确定 (the default) instead.
    bool cancelTakesEnter = true;
    static OkCancelNames enterPressesOk() {
        OkCancelNames n;
        n.cancelTakesEnter = false;
        return n;
    }
};
OkCancelRow MakeOkCancelRow(QDialog* dialog, std::function<void()> ok, const OkCancelNames& names = {});

// A code box whose pressed button picks an item of the class `cls()` gives
// (the picker opens at the typed code); the button springs back.
QLineEdit* ItemCodeBox(QWidget* parent, const char* name, QPushButton* look, Db& db,
                       std::function<std::int32_t()> cls);

// A pressed item look-up button springs back and picks an item of the
// class into the box (the picker opens at the typed code; the open set's
// items).
void PickItemIntoBox(QLineEdit* box, QPushButton* look, std::int32_t cls);

// The two pages of a ledger filter with conditions: the tab bar
// "过滤条件" / "筛选条件" (TabStrip1) over a stack, added to `main`; the
// dialog adds the pages.
struct FilterPages {
    QTabBar* tabs = nullptr;
    QStackedWidget* frames = nullptr;
};
FilterPages AddFilterPages(QDialog* dialog, QVBoxLayout* main);

// The voucher columns the ledgers' condition rows offer, "(无)" first;
// `settleDate` adds 结算日期 after 结算号 (the detail ledger's list).
std::vector<conditions::QueryField> VoucherQueryFields(bool settleDate);

// The condition page: the condition rows over the voucher columns `fields`
// with the 全部清除 button under them, at the right.
conditions::ConditionRows* AddConditionRows(QWidget* page, std::vector<conditions::QueryField> fields);
// The value lists of the voucher condition rows (fields in the voucher
// columns' order: 会计期间 2, 凭证字 3, 币别 7, 结算方式 13): the periods 1
// to `periods` with the current one chosen, the voucher groups, the
// currencies and the settlement codes of the set.
void SetVoucherConditionLists(conditions::ConditionRows& rows, Db* db, int periods, int currentPeriod);
// F7 on the condition rows: a standard description into 摘要 (5) in place
// of the selection, the account picker on 会计科目 (6).
void PickOnVoucherConditions(conditions::ConditionRows& rows);

// "(<first day> 至 <last day>)" of periods a to b (0: the current period;
// in either order) on a set whose periods are not calendar months; the label
// hides otherwise.
void ShowPeriodDates(QLabel* label, Db* db, int a, int b, int currentPeriod);

// The currencies of a ledger currency list, in list order: the entries of
// data 0 (base) and 1 (foreign).
std::vector<BookCurrency> ListedCurrencies(const QComboBox* list);

// OK's period rules: blank boxes take the current period; false, with the
// message "请重新设置会计期间上下限！", when the end comes before the start.
void FillBlankPeriods(std::initializer_list<IntegerBox*> boxes, int currentPeriod);
bool PeriodsInOrder(const IntegerBox* start, const IntegerBox* end);

}  // namespace qb::books
