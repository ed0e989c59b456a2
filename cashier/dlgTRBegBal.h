#pragma once
// 现金初始余额 / 银行存款初始余额: the cashier's opening balances, one account
// and currency at a time (opening_balances.h).  Cash mode enters the cash
// journal's opening; bank mode the bank journal's and the bank statement's
// side by side, each with its opening unreconciled items and adjusted
// balance.  The bank mode is modeless, so that the opening items can be
// entered in the bank journal ("银行未达...") and the bank statement
// ("企业未达...") beside it; coming back to the dialog recomputes the sums.

#include "cashier/opening_balances.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <array>

namespace qb {
class AmountBox;
}

namespace qb::cashier {

class dlgTRBegBal : public QDialog {
    Q_OBJECT
public:
    dlgTRBegBal(Db& db, bool bank, QWidget* parent = nullptr);

    bool bankMode() const { return m_bank; }
    int rowCount() const { return int(m_rows.size()); }
    int currentRow() const { return m_index; }
    OpeningRow row() const;
    // SaveBegBal: true when stored (or nothing to store).
    bool save();
    // The move buttons: 0 first, 1 previous, 2 next, 3 last.
    void move(int button);

    QLabel* lblAcctID = nullptr;
    QLabel* lblBankAcct = nullptr;
    QLabel* lblCyID = nullptr;
    QGroupBox* fraCashBal = nullptr;
    QGroupBox* FraBankBal = nullptr;
    std::array<AmountBox*, 2> txtJnlBegBal{};
    AmountBox* txtJnlBrEn = nullptr;
    AmountBox* txtJnlBpEn = nullptr;
    AmountBox* txtJnlAfterBal = nullptr;
    AmountBox* txtChkBegBal = nullptr;
    AmountBox* txtChkErBn = nullptr;
    AmountBox* txtChkEpBn = nullptr;
    AmountBox* txtChkAfterBal = nullptr;
    QPushButton* btnJnlInit = nullptr;
    QPushButton* btnChkInit = nullptr;
    std::array<QPushButton*, 4> btnMove{};
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancle = nullptr;

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showRow(bool reload);
    void recomputeAdjusted();
    void okClicked();
    void openJournalItems();
    void openStatementItems();

    Db& m_db;
    bool m_bank;
    int m_period = 1;
    std::vector<OpeningRow> m_rows;
    int m_index = -1;
    bool m_changed = false;
    bool m_moving = false;
    bool m_filling = false;
    OpeningFigures m_figures;
};

// The launchers (right (4, 0, 2), one dialog at a time, the cashier
// enabled; log F006015 / F006016 1 and 3).  Cash is modal, bank modeless.
void OpenCashOpeningBalances();
void OpenBankOpeningBalances();
// The dialog open now; nullptr when none.
dlgTRBegBal* OpenOpeningBalancesDialog();

}  // namespace qb::cashier
