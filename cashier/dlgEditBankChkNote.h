#pragma once
// dlgEditBankChkNote (银行对账单): keys in bank statement lines one after
// another (Tag "0"), or changes one line (Tag "1", the line's key in the
// Tags of lstAcctID, lstCy, txtDate and txtOrderID).  In the opening mode
// (setMfInit) it takes the lines dated before the cashier start.  The
// balance box shows what the statement's balance would be after the line.
// After at least one save the dialog's tag is "OK".  The save rules are
// statement_lines.h's.

#include "cashier/entry_dialog_base.h"
#include "cashier/statement_lines.h"

namespace qb::cashier {

class dlgEditBankChkNote : public EntryDialogBase {
    Q_OBJECT
public:
    explicit dlgEditBankChkNote(Db& db, QWidget* parent = nullptr);
    ~dlgEditBankChkNote() override;

    void setMfInit(bool on) { m_openingItems = on; }
    void activate() override;
    // OK: the checks, the notices of blank fields, the save.
    void save() override;
    void updateBalancePreview();

protected:
    bool enterRefused() override;

private:
    void accountClicked();
    void loadLine();
    void dateChanged();
    bool dateBeforeStart() const;
    bool openingDateRefused();
    StatementLineEntry readEntry() const;

    QDate m_start;
    StatementKey m_oldKey;
};

}  // namespace qb::cashier
