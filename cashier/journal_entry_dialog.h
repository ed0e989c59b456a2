#pragma once
// JournalEntryDialog: what dlgEditCashJnl and dlgEditBankJnl share.  The
// journal window loads the dialog, gives it the values below, shows it
// modally and unloads it:
//
//   setTag("0") add / setTag("1") modify
//   setAutoImportTRData(on)     take debit, credit and description over from
//                               the voucher entry the row names
//   setOpeningItems(on)         bank only (mfInit): rows before the cashier start
//   lstAcctID, lstCy "Tag"      the window's account and currency
//   modify: txtDate, txtOrderID "Tag" (the row's stored key as text),
//           lstGroup, txtNum, txtEntryID "Tag" (its voucher link)
//
// The first showing fills the lists and loads the row.  A saved
// modification, a row found gone, and (bank) every added row leave the
// dialog's tag "OK"; the cash dialog stays open after an add, ready for the
// next row.  Every rule of the save is in journal_entry.h; the dialog only
// reads its boxes, asks its questions and shows the outcome.

#include "cashier/journal_entry.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qb {
class AmountBox;
class DateBox;
class Db;
class IntegerBox;
}  // namespace qb

namespace qb::cashier {

class JournalEntryDialog : public QDialog {
    Q_OBJECT
public:
    ~JournalEntryDialog() override;

    QString tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }
    bool AutoImportTRData() const { return m_autoImport; }
    void setAutoImportTRData(bool on) { m_autoImport = on; }
    bool isBank() const { return m_kind == JournalKind::Bank; }
    // Whether OK counts as pressed with Ctrl held (the key went down with
    // Ctrl alone and has not been released).
    bool ctrlHeld() const;

    // Runs the first activation now (showing the dialog does it too).
    void activate();
    // The save of btnOK.
    void save();

    QComboBox* lstAcctID = nullptr;
    QComboBox* lstCy = nullptr;
    DateBox* txtDate = nullptr;
    IntegerBox* txtOrderID = nullptr;
    QComboBox* lstGroup = nullptr;
    IntegerBox* txtNum = nullptr;
    IntegerBox* txtEntryID = nullptr;
    IntegerBox* txtPeriod = nullptr;
    AmountBox* txtDebit = nullptr;
    AmountBox* txtCredit = nullptr;
    AmountBox* txtBalance = nullptr;
    QLineEdit* txtHandler = nullptr;
    QPushButton* btnLookObjID = nullptr;
    QLineEdit* txtExp = nullptr;
    QPushButton* btnLookExp = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    // Bank only.
    QComboBox* lstSettleCode = nullptr;
    QLineEdit* txtSettleNo = nullptr;
    DateBox* txtSettleDate = nullptr;

protected:
    JournalEntryDialog(Db& db, JournalKind kind, QWidget* parent);

    bool m_openingItems = false;

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString captionBase() const;
    void accountClicked();
    void loadJournalRow();
    void suggestOrderId();
    void showRunningBalance();
    void fetchLinkedEntry();
    void dateChanged();
    void dateLeft();
    void groupClicked();
    void lookUpDescription();
    void lookUpHandler();
    QString currencyCode() const;
    JournalEntry readEntry() const;
    void applyRefusal(const EntryOutcome& o);
    void prepareNextRow();
    bool balanceShown() const;

    Db& m_db;
    JournalKind m_kind;
    QString m_tag;
    int m_mode = 0;  // 0 add, 1 modify
    bool m_firstActivation = true;
    bool m_loading = true;
    bool m_autoImport = false;
    bool m_ctrlFlag = false;
    QDate m_lastDate;
    // The stored key and link of the row to modify.
    QString m_oldAccount, m_oldCurrency, m_oldGroup;
    QDate m_oldDate;
    int m_oldOrder = 0, m_oldNumber = 0, m_oldEntry = 0;
    bool m_newRow = true;  // bank: txtNum's "Tag" is empty
};

}  // namespace qb::cashier
