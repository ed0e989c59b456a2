#pragma once
// JournalWindow: what the cash journal window frmCashJournal and the bank
// journal window frmBankJournal share, on the book-window shell.
//
// One account in one currency, for the range the window's filter dialog
// (which lives beside the window, hidden) last confirmed: the window keeps
// that choice, so a refresh after a cancelled filter shows what was shown:
// an opening row, the journal rows with their running balances, a total row
// after each day and each period and the grand total.  Every refresh runs
// the balance pass and writes the display rows under the window's scratch
// key (journal_view.h); the grid reads them one row at a time.
//
// The frame's Add, Modify and Delete (and the Delete key, a double click)
// open the entry dialog or delete the selected row, each after the change
// right (4, 0, 8) for cash, (4, 0, 64) for bank.  A closed row (FBeenClosed)
// is changed or deleted only while Ctrl is held, after a question whose
// default is Yes; a reconciled bank row never.  The voucher command opens
// the voucher a row names, with the right to view vouchers (0, 1, 2).  Printing asks no right; on a pre-printed form
// ("027", "028") when that is in use.
//
// The bank window has a second mode, opened from the opening balances: the
// account's opening items (rows dated before the cashier start), caption
// "银行期初未达账", no filter, no totals, no balance pass.

#include "books/shell/book_window.h"
#include "cashier/journal_view.h"
#include "platform/qt_fwd.h"

#include <QDate>
#include <QPointer>
#include <functional>
#include <memory>

namespace qb::cashier {

class JournalEntryDialog;
class JournalFilterDialog;
class JournalNotePrint;

inline constexpr char kRowClosedNoModifyText[] = "该项目已经轧账, 不能修改! ";
inline constexpr char kRowClosedAskModifyText[] = "该项目已经轧账, 一定要修改吗? ";
inline constexpr char kRowClosedNoDeleteText[] = "该项目已经轧账, 不能删除! ";
inline constexpr char kRowClosedAskDeleteText[] = "该项目已经轧账, 一定要删除吗? ";
inline constexpr char kAskDeleteCashText[] = "是否确认删除该现金日记账记录？";
inline constexpr char kAskDeleteBankText[] = "是否确认删除该银行日记账记录？";
inline constexpr char kReconciledNoModifyText[] = "您不能修改已达项！";
inline constexpr char kReconciledNoDeleteText[] = "您不能删除已达项！";
inline constexpr char kNoVoucherWordText[] = "无凭证字号。";
inline constexpr char kNoSuchVoucherText[] = "账务系统无此凭证。";
inline constexpr char kJournalExportFailedText[] = "引出出错，请更改文件名后再试！";
inline constexpr char kOpeningItemsCaption[] = "银行期初未达账";

class JournalWindow : public books::BookWindow {
    Q_OBJECT
public:
    ~JournalWindow() override;

    JournalKind kind() const { return m_kind; }
    JournalFilterDialog& filterDialog() { return *m_filter; }
    std::int32_t scratchKey() const { return m_key; }
    QString accountCode() const { return m_account; }
    QString currencyCode() const { return m_currency; }
    QDate cashierStart() const { return m_cashierStart; }
    bool openingItems() const { return m_openingItems; }

    // The first showing: the options, the layout, the account and currency
    // from the filter dialog, the first refresh.
    void firstActivation();
    // Builds the view again from the filter last confirmed (at the opening
    // or by the filter command's 确定), never from what a cancelled filter
    // left in the dialog.
    void refreshJournal();
    // The filter the window shows.
    const JournalFilter& shownFilter() const { return m_taken; }

    // The commands (each with its right, questions and log).
    void addRow();
    void modifyRow();
    void deleteRow();
    void showRowVoucher();
    void filterCommand();
    void exportJournal();
    void resetColumnWidths();

    // The grid's text of row r (from 1, the header first) and its colour.
    QString rowText(int r, QColor* back);
    // The export's title of a column (1 to the column count).
    QString GetFullTitleText(int col) const;
    // The display row under grid row r; found false for the header.
    JournalDisplayRow displayRow(int r);
    // Every display row of the view, in the order shown.
    std::vector<JournalDisplayRow> shownRows();
    // Whether Ctrl alone is held for the closed-row override.
    bool ctrlHeld() const;

    // How the window shows its entry dialog (tests answer it; the default
    // runs it modally).
    using EntryDialogRunner = std::function<void(JournalEntryDialog& dialog)>;
    static EntryDialogRunner InstallEntryDialogRunner(EntryDialogRunner runner);
    // The state of the automatic take-over switch handed to the entry
    // dialog; the switch command itself comes with the import from vouchers.
    bool autoImport() const { return m_autoImport; }

protected:
    JournalWindow(Db& db, Db& scratch, JournalKind kind, QWidget* parent);

    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;
    QString layoutId() const override;
    QString noteDocumentType() const override;
    bool printOnNote(int action, LedgerGrid& source) override;
    void beforeGridPrint(LedgerGrid& source, bool preview) override;
    void afterGridPrint(LedgerGrid& source) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

    bool m_openingItems = false;
    QString m_account;
    QString m_currency;

private:
    bool isBank() const { return m_kind == JournalKind::Bank; }
    // The import-from-vouchers tool: "ImpBankJnl" or "ImpCashJnl".
    QString importTool() const { return QString::fromLatin1(isBank() ? "ImpBankJnl" : "ImpCashJnl"); }
    void layoutGrid();
    void updateAccountLabel();
    void setTextLines();
    bool rowCommandEnabled(const QString& command) const;
    bool changeRight() const;
    int bodyRows() const;
    std::unique_ptr<JournalEntryDialog> makeEntryDialog(bool modify);
    bool runEntryDialog(JournalEntryDialog& dialog);
    QString navigate(const QString& step);
    void logState(const char* id, int state);

    Db& m_scratch;
    JournalKind m_kind;
    JournalFilterDialog* m_filter = nullptr;
    std::int32_t m_key = 0;
    std::unique_ptr<JournalViewReader> m_reader;
    std::unique_ptr<JournalNotePrint> m_notes;
    QLabel* lblAcctID = nullptr;
    QPushButton* btnVchNav = nullptr;
    QDate m_cashierStart;
    bool m_voucherGroups = true;  // GLPref FGroupVch
    QString m_periodCaption;
    JournalFilter m_taken;  // the filter last confirmed
    bool m_ctrlFlag = false;
    bool m_autoImport = false;
    bool m_activated = false;
    int m_displayRows = 0;
};

}  // namespace qb::cashier
