#pragma once
// dlgEditCheque (支票管理): registers, changes, shows, writes off, returns and
// reopens one cheque.  State 0 view, 1 modify, 2 new.  The checks and the
// save are SaveCheque's (cheques.h): one transaction, nothing written on a
// refusal.  Closing, or moving to another row of the register, with
// unsaved changes asks "是否保存所作修改?" (Yes, No, Cancel).

#include "cashier/cheques.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <functional>

namespace qb {
class AmountBox;
class DateBox;
class Db;
}  // namespace qb

namespace qb::cashier {

class dlgEditCheque : public QDialog {
    Q_OBJECT
public:
    explicit dlgEditCheque(Db& db, QWidget* parent = nullptr);

    int State = 0;
    std::int64_t CurID = 0;
    // The register's rows for the move buttons: which 0 first, 1 previous,
    // 2 next, 3 last gives the id there (0: none); atEdge(first) tells
    // whether the current row is the register's first (last) data row.
    std::function<std::int64_t(int which)> moveTo;
    std::function<bool(bool first)> atEdge;

    // Fills the dialog for State and CurID; false (message shown) when the
    // cheque is gone.
    bool LoadRecord();
    // Saves, asking first when `ask`; false when the dialog must stay.
    bool SaveCheque(bool ask);
    bool dataChanged() const { return m_dataChanged; }
    bool stateChanged() const { return m_stateChanged; }
    int editState() const { return m_state; }
    ChequeDraft draft() const;

    void writeOff();
    void returnCheque();
    void undo();
    void move(int which);

    QComboBox* lstBank = nullptr;
    QComboBox* lstAccount = nullptr;
    QComboBox* lstCy = nullptr;
    QLineEdit* txtAcctID = nullptr;
    QLineEdit* txtObj = nullptr;
    QLineEdit* txtChequeNo = nullptr;
    DateBox* txtUseDate = nullptr;
    QComboBox* lstDept = nullptr;
    QLineEdit* txtUseEmp = nullptr;
    QComboBox* lstApp = nullptr;
    AmountBox* txtPlanAmt = nullptr;
    DateBox* txtPlanDate = nullptr;
    QLineEdit* txtCloseEmp = nullptr;
    AmountBox* txtCloseAmt = nullptr;
    DateBox* txtCloseDate = nullptr;
    QLineEdit* txtRemarks = nullptr;
    QLabel* lblCreater = nullptr;
    QLabel* lblChecker = nullptr;
    QLabel* lblLastDate = nullptr;
    QLabel* txtState = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnExit = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnReturn = nullptr;
    QPushButton* btnUndo = nullptr;
    QPushButton* btnMove[4] = {};
    QPushButton* btnLookAcct = nullptr;
    QPushButton* btnLookObj = nullptr;
    QPushButton* btnLookChqNo = nullptr;
    QPushButton* btnLookUseEmp = nullptr;
    QPushButton* btnLookCloseEmp = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void clearForm();
    void applyMode();
    void fillAccounts();
    bool fillCurrencies();
    void changed();
    void setLocked(bool locked);
    void focusField(ChequeField field);
    void lookUpPerson(QLineEdit* box);
    void lookUpNumbers();
    void lookUpItem();
    QString logId() const;

    Db& m_db;
    int m_state = 0;
    int m_itemClass = 0;
    bool m_dataChanged = false;
    bool m_stateChanged = false;
    bool m_loading = false;
    bool m_closing = false;
};

}  // namespace qb::cashier
