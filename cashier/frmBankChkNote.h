#pragma once
// frmBankChkNote: the bank statement window, on the book-window shell.  One
// bank account in one currency: the lines the statement filter selects
// (dlgBankJnlFilter with the tag "1", kept beside the window), with their
// running balances.  Add, Modify and Delete (also a double click and the
// Delete key) go through the line editor dlgEditBankChkNote; a reconciled
// line is neither changed nor deleted, a closed one only while Ctrl alone
// is held, after a question.  The standard export and the two imports move
// lines through dBase files (statement_files.h); the imports ask the right
// (4, 0, 2048).
//
// The opening mode (setOpeningItems, from the opening balances): caption
// "企业期初未达账", no filter, the account's lines dated before the cashier
// start, their balances 0.

#include "books/shell/book_window.h"
#include "cashier/statement_lines.h"
#include "platform/qt_fwd.h"

#include <QDate>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qb::cashier {

class dlgBankJnlFilter;
class dlgEditBankChkNote;

inline constexpr char kStatementCaption[] = "银行对账单";

// Default widths of the reconciliation windows' columns: `units` times the
// grid's unit, never narrower than the column's heading (headings split at
// "|") or, for dateColumn, a date in the grid's font.
void SetDefaultColumnWidths(LedgerGrid& grid, const QString& headings, const std::vector<int>& units, int dateColumn);
inline constexpr char kStatementOpeningCaption[] = "企业期初未达账";

class frmBankChkNote : public books::BookWindow {
    Q_OBJECT
public:
    frmBankChkNote(Db& db, QWidget* parent = nullptr);
    ~frmBankChkNote() override;

    dlgBankJnlFilter& filterDialog() { return *m_filter; }
    // Before the first activation: the opening mode of the account.
    void setOpeningItems(const QString& account, const QString& currency);
    bool openingItems() const { return m_openingItems; }
    QString accountCode() const { return m_account; }
    QString currencyCode() const { return m_currency; }

    void firstActivation();
    void rebuild();

    void addLine();
    void modifyLine();
    void deleteLine();
    void filterCommand();
    void exportLines();
    void importLines(bool older);
    void resetColumnWidths();

    // The lines listed, read again from the table in their order.
    std::vector<StatementLine> lines();
    int lineCount() const { return int(m_ids.size()); }
    // The grid's text of row r (from 1, the header first).
    QString rowText(int r, QColor* back);
    // The line under grid row r; nothing on the header.
    std::optional<StatementLine> lineAt(int r);

    // How the window shows its editor (tests answer it; the default runs
    // it modally).
    using EditorRunner = std::function<void(dlgEditBankChkNote& dialog)>;
    static EditorRunner InstallEditorRunner(EditorRunner runner);

protected:
    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;
    QString layoutId() const override { return QStringLiteral("TR003"); }
    void beforeGridPrint(LedgerGrid& source, bool preview) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void layoutGrid();
    void setTextLines();
    bool ctrlHeld() const;
    bool runEditor(dlgEditBankChkNote& dialog);
    std::unique_ptr<dlgEditBankChkNote> makeEditor(bool modify);
    void logState(const char* id, int state);

    dlgBankJnlFilter* m_filter = nullptr;
    QLabel* lblBankAcctID = nullptr;
    bool m_openingItems = false;
    bool m_activated = false;
    bool m_ctrlFlag = false;
    QString m_account;
    QString m_currency;
    QDate m_start;
    QString m_periodCaption;
    // The filter as the user last confirmed it: every rebuild lists by it,
    // never by what a cancelled 过滤 left in the dialog.
    JournalFilter m_confirmed;
    std::vector<std::int64_t> m_ids;  // the lines listed, read when painted
    std::unique_ptr<StatementLineReader> m_reader;
};

}  // namespace qb::cashier
