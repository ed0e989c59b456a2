#pragma once
// dlgObjBalFLT ("核算项目余额表"): the filter of the item balance sheet.
// It stays loaded, hidden, while the window is open; the window takes its
// settings whenever the user leaves it with OK.  An account typed in the account box narrows
// the class list to the account's item classes and the currency list to
// its currencies; a code that is no account leaves both lists empty.

#include "books/balances/balance_filters.h"
#include "books/items/object_balance_book.h"
#include "platform/qt_fwd.h"

namespace qb {
class IntegerBox;
}

namespace qb::books {

class dlgObjBalFLT : public BookFilterDialog {
    Q_OBJECT
public:
    explicit dlgObjBalFLT(Db& db, QWidget* parent = nullptr);
    // The conditions as the controls hold them; an empty class list gives
    // class 0 (no class condition), an empty currency list mode 0 with no
    // code (nothing found).
    ItemBalanceSettings settings() const;

    IntegerBox* periodBox(int i) const { return txtPeriod[i]; }
    IntegerBox* levelBox() const { return txtObjLevel; }
    QLineEdit* accountBox() const { return txtAcct; }
    QLineEdit* startItemBox() const { return txtStartObj; }
    QLineEdit* endItemBox() const { return txtEndObj; }
    QComboBox* classList() const { return lstCls; }
    QComboBox* currencyList() const { return lstCy; }
    QCheckBox* unpostedBox() const { return chkNp; }
    QCheckBox* zeroBalanceBox() const { return chkNdz; }
    QCheckBox* zeroMovementBox() const { return chkDz; }
    // The period boxes as the user leaves them (the order rule runs).
    void setPeriod(int i, int period);
    void ok();

private:
    void firstChanged();
    void lastChanged();
    void unpostedToggled(bool on);
    void accountChanged();
    void fillAll();

    IntegerBox* txtPeriod[2] = {nullptr, nullptr};
    IntegerBox* txtObjLevel = nullptr;
    QLineEdit* txtAcct = nullptr;
    QComboBox* lstCls = nullptr;
    QLineEdit* txtStartObj = nullptr;
    QLineEdit* txtEndObj = nullptr;
    QComboBox* lstCy = nullptr;
    QCheckBox* chkNp = nullptr;
    QCheckBox* chkNdz = nullptr;
    QCheckBox* chkDz = nullptr;
    int m_periods = 12;
};

// The class list from the classes the query returns (class 0 left out),
// the first entry selected.
void FillItemClassList(QComboBox* list, Query& classes);
// The currency list from the currencies the query returns: the base
// currency (of the session) first with mode 0, the others with 1, then
// "(综合本位币)" (2) when `composite` or the "*" row was among them, and
// "(所有币别)" (3) when more than one currency was listed.  Sets made by
// the program keep no "*" row in GLCy, so callers say where it belongs.
void FillItemBalanceCurrencyList(QComboBox* list, Query& currencies, bool composite);

}  // namespace qb::books
