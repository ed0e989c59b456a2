#pragma once
// dlgEditContact (合同单据): the contract document, always modal.  It makes,
// shows, changes, checks, signs as cashier and closes one contract at a
// time (ContractToOpen() names it and the mode), keeps its execution
// entries in a grid that takes the place of the content box, makes the
// voucher of an entry, prints the contract on its pre-printed form and
// steps through the contract journal's rows.
//
// The window works on one ContractHeader and its ContractLine entries
// (LoadContract, SaveContract); the check, the cashier signature and the
// close are written into Contract at once (contract_document.h).

#include "contacts/contracts/contract_document.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <memory>
#include <vector>

namespace qb {
class AmountBox;
class CommandBar;
class DateBox;
class EntryGrid;
namespace note {
class NotePrinter;
}
}  // namespace qb

namespace qb::contacts {

inline constexpr char kContractDocumentCaption[] = "合同单据";

class dlgEditContact : public QDialog {
    Q_OBJECT
public:
    explicit dlgEditContact(Db& db, QWidget* parent = nullptr);
    ~dlgEditContact() override;

    // Starts a new contract in the window.
    void NewContract();
    // The tools' enabled state from the mode.
    void EnableButtons();
    QString GetNoteType() const { return QStringLiteral("025"); }
    // Loads ContractToOpen() and shows it.
    void btnLoadTrigger_Click(bool value);
    // Switches between the content box and the entry grid.
    void btnCash_Click();
    void btnShowNote_Click(bool visible);
    // A tool by name, as the menus and the tool bar run it.
    void runTool(const QString& name);
    bool toolEnabled(const QString& name) const;
    bool toolVisible(const QString& name) const;
    bool toolChecked(const QString& name) const;

    bool SaveDocument();
    bool ConfirmLeave();
    void NavigateContract(int direction);
    void DeleteEntry();
    void MakeEntryVoucher();
    void ViewEntryVoucher();
    // Print action of the shared print settings (common::PrintAction...).
    bool PrintContractDocument(int printAction);
    // The engine of the last print (tests read its sheets).
    note::NotePrinter& notePrinter() { return *m_notes; }

    // The rows of the grid that hold data.
    std::vector<EntryRowValues> entryRows() const;
    EntryRowValues entryRow(int row) const;
    int dataRows() const;

    bool changed() const { return m_changed; }
    bool savedHere() const { return m_savedHere; }
    bool CanEditHeader() const;
    bool CanEditEntries(int row = 0) const;

    ContractHeader header;
    std::vector<ContractLine> entries;

    // Header controls.
    QLineEdit *txtCTID, *txtCTName, *txtCompanyID, *txtCTItem, *txtAddress, *txtOtherName, *txtAgent,
        *txtOtherAgent, *txtTransacter, *txtOtherInfo, *txtItem1, *txtItem2, *txtExp, *txtClose;
    QComboBox* lstType;
    DateBox *txtDate, *txtAgentDate, *txtBeginDate, *txtEndDate;
    AmountBox *txtBudget, *txtFinal, *txtYJ, *txtTotal, *txtBal;
    QPlainTextEdit* txtNote;
    QLabel *lblPreparer, *lblChecker, *lblCasher;
    EntryGrid* vsP;

protected:
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildBar();
    void buildHeader(QWidget* page);
    void buildGrid();
    void fillTypeList();
    void LoadDocument();
    void ShowDocument(bool full);
    void FillEntryGrid();
    void showHeaderBox(QWidget* box);
    void storeHeaderBox(QWidget* box);
    void storeAllHeaderBoxes();
    void applyHeaderLocks();
    bool CheckHeader();
    bool moveFocusToSink();
    void newCommand();
    void restoreCommand();
    void checkCommand(bool cashier);
    void closeContractCommand();
    void f7Command(QWidget* box);
    void headerEdited(QWidget* box);
    void UpdateShownBalance();
    void RestoreEntryRow(int row);
    void applyRowLocks(int row);
    void onCellChanged(int row, int col);
    void onEditModeChanged(int row, int col, bool editing, bool changed);
    void onLeaveCell(int row, int col, int newRow, int newCol);
    void onGridKey(int& key, Qt::KeyboardModifiers mods);
    void toggleDeposit(int row);
    void addRowAfterAmount(int row);
    void writeEntryRow(int row, const ContractLine& l, int currentYear);
    bool storeVoucherLink(int row);
    // The voucher the entry records may be opened: false, after the
    // refusal, when it holds an account the user may not use.
    bool mayOpenRecordedVoucher(const EntryRowValues& r);
    void refreshNoteTool();
    void refreshJournal();

    Db& m_db;
    CommandBar* m_bar = nullptr;
    QStackedWidget* m_place = nullptr;
    std::unique_ptr<note::NotePrinter> m_notes;
    std::vector<QWidget*> m_enterOrder;
    std::vector<QWidget*> m_marked;
    bool m_changed = false;
    bool m_savedHere = false;
    bool m_loading = false;
    bool m_typesFilled = false;
    bool m_initClosed = false;
    bool m_moving = false;
    bool m_useRegistered = false;
    // What the row last clicked held (RestoreEntryRow).
    int m_rememberedRow = 0;
    QString m_rememberedExp, m_rememberedAcct, m_rememberedReceived, m_rememberedPaid;
};

// Opens the document on ContractToOpen() (the hook of the contract
// commands); `atEntries` opens it at its execution entries.
void ShowContractDocumentWindow(bool atEntries);

}  // namespace qb::contacts
