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

#include "cashier/entry_dialog_base.h"
#include "cashier/journal_entry.h"

namespace qb::cashier {

class JournalEntryDialog : public EntryDialogBase {
    Q_OBJECT
public:
    ~JournalEntryDialog() override;

    bool AutoImportTRData() const { return m_autoImport; }
    void setAutoImportTRData(bool on) { m_autoImport = on; }
    bool isBank() const { return m_kind == JournalKind::Bank; }

    void activate() override;
    void save() override;

    QComboBox* lstGroup = nullptr;
    IntegerBox* txtNum = nullptr;
    IntegerBox* txtEntryID = nullptr;
    IntegerBox* txtPeriod = nullptr;
    // Bank only (with lstSettleCode and txtSettleNo).
    DateBox* txtSettleDate = nullptr;

protected:
    JournalEntryDialog(Db& db, JournalKind kind, QWidget* parent);

    QString handlerText(const QString& code) const override;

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
    JournalEntry readEntry() const;
    void applyRefusal(const EntryOutcome& o);
    void prepareNextRow();
    bool balanceShown() const;

    JournalKind m_kind;
    bool m_autoImport = false;
    // The stored key and link of the row to modify.
    QString m_oldAccount, m_oldCurrency, m_oldGroup;
    QDate m_oldDate;
    int m_oldOrder = 0, m_oldNumber = 0, m_oldEntry = 0;
    bool m_newRow = true;  // bank: txtNum's "Tag" is empty
};

}  // namespace qb::cashier
