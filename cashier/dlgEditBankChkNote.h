#pragma once
// dlgEditBankChkNote (银行对账单): keys in bank statement lines one after
// another (Tag "0"), or changes one line (Tag "1", the line's key in the
// Tags of lstAcctID, lstCy, txtDate and txtOrderID).  In the opening mode
// (setMfInit) it takes the lines dated before the cashier start.  The
// balance box shows what the statement's balance would be after the line.
// After at least one save the dialog's tag is "OK".  The save rules are
// statement_lines.h's.

#include "cashier/statement_lines.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace qb {
class AmountBox;
class DateBox;
class Db;
class IntegerBox;
}  // namespace qb

namespace qb::cashier {

class dlgEditBankChkNote : public QDialog {
    Q_OBJECT
public:
    explicit dlgEditBankChkNote(Db& db, QWidget* parent = nullptr);
    ~dlgEditBankChkNote() override;

    QString tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }
    void setMfInit(bool on) { m_openingItems = on; }
    // The first activation (showing the dialog runs it).
    void activate();
    // OK: the checks, the notices of blank fields, the save.
    void save();
    void updateBalancePreview();

    QComboBox* lstAcctID = nullptr;
    QComboBox* lstCy = nullptr;
    DateBox* txtDate = nullptr;
    IntegerBox* txtOrderID = nullptr;
    QComboBox* lstSettleCode = nullptr;
    QLineEdit* txtSettleNo = nullptr;
    AmountBox* txtDebit = nullptr;
    AmountBox* txtCredit = nullptr;
    AmountBox* txtBalance = nullptr;
    QLineEdit* txtHandler = nullptr;
    QPushButton* btnLookObjID = nullptr;
    QLineEdit* txtExp = nullptr;
    QPushButton* btnLookExp = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void accountClicked();
    void loadLine();
    void dateChanged();
    bool dateBeforeStart() const;
    bool openingDateRefused();
    QString currencyCode() const;
    StatementLineEntry readEntry() const;
    void lookUpHandler();
    void lookUpDescription();
    bool ctrlHeld() const;

    Db& m_db;
    QString m_tag;
    int m_mode = 0;
    bool m_openingItems = false;
    bool m_firstActivation = true;
    bool m_loading = false;
    bool m_ctrlFlag = false;
    QDate m_lastDate;
    QDate m_start;
    StatementKey m_oldKey;
};

}  // namespace qb::cashier
