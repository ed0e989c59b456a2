#pragma once
// The filter dialogs of the general ledger (dlgGLFilter, "总账"), the
// account balance sheet (dlgAcctBalFLT, "科目余额表") and the trial balance
// (dlgTBFilter, "试算平衡表").  Each hides on OK (tag "OK") and on Cancel
// (tag left as it was) and stays loaded while its window lives; the window
// reads its settings at every query.

#include "books/balances/account_balance_book.h"
#include "books/balances/general_ledger_book.h"
#include "books/balances/trial_balance_book.h"
#include "books/shell/filter_dialog.h"
#include "books/shell/filter_rows.h"
#include "platform/qt_fwd.h"

#include <cstdint>
#include <functional>
#include <initializer_list>

namespace qb {
class Db;
class IntegerBox;
}

namespace qb::books {

// What the balance books' filter dialogs add to FilterDialog: the open set
// and its preferences, the rows of books/shell/filter_rows.h bound to the
// dialog, and their look-up buttons registered for F7.
class BookFilterDialog : public FilterDialog {
    Q_OBJECT
public:
    explicit BookFilterDialog(Db& db, QWidget* parent);

protected:
    QPushButton* lookButton(const char* name);
    // The widgets side by side, then a stretch.
    static QHBoxLayout* widgetRow(std::initializer_list<QWidget*> widgets);
    // A period or level box's number; 0 when blank.
    static int boxValue(const IntegerBox* b);
    // The first period of a set enabled this year after period 1 (the
    // periods before hold nothing of their own); 0 otherwise.
    int midYearStart() const;
    QLineEdit* accountBox(const char* name, QPushButton* look);
    // "会计科目：" txtStartAcct [...] `between` txtEndAcct [...] on a grid row.
    void accountRangeRow(QGridLayout* grid, int& row, QLineEdit*& start, QLineEdit*& end,
                         const char* between = "至：");
    // An item-code box picking from the class `cls()` gives (F7 too).
    QLineEdit* itemBox(const char* name, QPushButton* look, std::function<std::int32_t()> cls);
    // "lstCy" with the set's currencies (base first), and with
    // `allInColumns` "(所有币别多栏式)" (data 4) when there are two or more.
    QComboBox* ledgerCurrencyList(bool allInColumns);
    // "lstOrder": "期间,科目" (0), "科目,期间" (1).
    QComboBox* makeOrderList();

    Db& m_db;
    BookPrefs m_prefs;
};

class dlgGLFilter : public BookFilterDialog {
    Q_OBJECT
public:
    explicit dlgGLFilter(Db& db, QWidget* parent = nullptr);
    GeneralLedgerSettings settings() const;

    QComboBox* currencyList() const { return lstCy; }
    IntegerBox* startPeriodBox() const { return txtPeriod; }
    IntegerBox* endPeriodBox() const { return txtPeriod2; }
    QLineEdit* startAccountBox() const { return txtStartAcct; }
    QLineEdit* endAccountBox() const { return txtEndAcct; }
    IntegerBox* levelBox() const { return txtAcctLevel; }
    QCheckBox* itemsBox() const { return optObj; }
    QCheckBox* printByPageBox() const { return chkPrintByPage; }
    QCheckBox* forwardLinesBox() const { return optForwardNext; }
    QLabel* dateRangeLabel() const { return lblDateRange; }
    // The period boxes as the user leaves them (the bound rules run).
    void setStartPeriod(int period);
    void setEndPeriod(int period);
    void ok();

private:
    void startChanged();
    void endChanged();
    void showDateRange();

    QComboBox* lstCy = nullptr;
    IntegerBox* txtPeriod = nullptr;
    IntegerBox* txtPeriod2 = nullptr;
    QLabel* lblDateRange = nullptr;
    QLineEdit* txtStartAcct = nullptr;
    QLineEdit* txtEndAcct = nullptr;
    IntegerBox* txtAcctLevel = nullptr;
    QCheckBox* optObj = nullptr;
    QCheckBox* chkAmount = nullptr;
    QCheckBox* chkPrintByPage = nullptr;
    QCheckBox* optForwardNext = nullptr;
    int m_lastStart = 0;
};

class dlgAcctBalFLT : public BookFilterDialog {
    Q_OBJECT
public:
    explicit dlgAcctBalFLT(Db& db, QWidget* parent = nullptr);
    AccountBalanceSettings settings() const;

    QComboBox* currencyList() const { return lstCy; }
    QComboBox* orderList() const { return lstOrder; }
    IntegerBox* periodBox(int i) const { return txtPeriod[i]; }
    QLineEdit* startAccountBox() const { return txtStartAcct; }
    QLineEdit* endAccountBox() const { return txtEndAcct; }
    IntegerBox* levelBox() const { return txtAcctLevel; }
    QCheckBox* itemsBox() const { return optObj; }
    QCheckBox* unpostedBox() const { return chkIncludeUnPostVoucher; }
    QCheckBox* zeroRowsBox() const { return chkIncNoEndBalDC; }
    QPushButton* advancedButton() const { return btnAdvanced; }
    void setPeriod(int i, int period);
    void ok();

private:
    void firstChanged();
    void lastChanged();
    void unpostedToggled(bool on);
    void currencyChanged();

    IntegerBox* txtPeriod[2] = {nullptr, nullptr};
    QLineEdit* txtStartAcct = nullptr;
    QLineEdit* txtEndAcct = nullptr;
    IntegerBox* txtAcctLevel = nullptr;
    QComboBox* lstCy = nullptr;
    QComboBox* lstOrder = nullptr;
    QCheckBox* optObj = nullptr;
    QCheckBox* chkIncludeUnPostVoucher = nullptr;
    QCheckBox* chkIncNoEndBalDC = nullptr;
    QPushButton* btnAdvanced = nullptr;
    QWidget* m_lower = nullptr;
    int m_lastFirst = 0;
};

class dlgTBFilter : public BookFilterDialog {
    Q_OBJECT
public:
    explicit dlgTBFilter(Db& db, QWidget* parent = nullptr);
    TrialBalanceSettings settings() const;

    QComboBox* currencyList() const { return lstCy; }
    IntegerBox* periodBox() const { return txtPeriod; }
    IntegerBox* levelBox() const { return txtAcctLevel; }
    QCheckBox* itemsBox() const { return optObj; }
    QLabel* dateRangeLabel() const { return lblDateRange; }
    void ok();

private:
    void showPeriodDates();

    IntegerBox* txtPeriod = nullptr;
    QLabel* lblDateRange = nullptr;
    IntegerBox* txtAcctLevel = nullptr;
    QComboBox* lstCy = nullptr;
    QCheckBox* optObj = nullptr;
};

}  // namespace qb::books
