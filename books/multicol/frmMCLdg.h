#pragma once
// frmMCLdg (多栏式明细账): one multi-column ledger in a book window.  The
// generator writes the rows into GLMclData under the window's key; the grid
// reads a row at a time.  Two layouts: 标准式 (the amount in currency, the
// analysis columns, the direction and balance) and 余额式 (debit, credit,
// direction and balance first).  The list and query dialog dlgListMCLdg
// stays loaded beside the window and is read at every run.

#include "books/multicol/mc_ledger.h"
#include "books/shell/book_launcher.h"
#include "books/shell/book_window.h"
#include "platform/qt_fwd.h"
#include "platform/sql/db.h"

#include <QHash>
#include <optional>
#include <vector>

namespace qb::common {
class ColData;
}

namespace qb::books {

class BalanceNotePrint;
class dlgListMCLdg;
class frmMCLdg;

inline constexpr char kMcLedgerCaption[] = "多栏式明细账";

using McLedgerLauncher = BookLauncher<frmMCLdg, dlgListMCLdg>;

// The navigator's 多栏账: the right (110, 6, 2), an open window brought
// forward, else the list and query dialog and the window (log F003016).
void OpenMultiColumnLedger();
// mnuWMCLdg.
void RegisterMultiColumnLedgerCommands();

class frmMCLdg : public BookWindow {
    Q_OBJECT
public:
    frmMCLdg(Db& db, Db& temp, dlgListMCLdg* dialog, QWidget* parent = nullptr);
    ~frmMCLdg() override;
    static dlgListMCLdg* makeFilterDialog();

    dlgListMCLdg& dialog() { return *m_dialog; }
    const McLedgerRun& run() const { return m_run; }
    const McLedgerSettings& settings() const { return m_settings; }

    // Takes the query dialog's settings as the window's own (after its OK
    // or the launcher's), then builds.
    void BuildMultiColumnLedger();
    // Builds from the settings last taken (refresh): a cancelled query
    // dialog leaves its controls edited.
    void RebuildMultiColumnLedger();
    void resetLayout();
    // Grid column of analysis column k (1-based), of the two group totals
    // (0 without one), of the direction and the balance.
    int gridColumn(int k) const;
    int debitTotalColumn() const;
    int creditTotalColumn() const;
    int lastColumn() const;
    int headerRows() const { return m_run.quantities ? 3 : 2; }
    QString headerRow(int row) const;
    // The cells of a scratch row (FRID), unformatted.
    QStringList rowCells(std::int32_t rid);
    QString fullHeaderText(int col) const;
    QString navigate(const QString& step);
    void openVoucher();
    void exportLedger();

protected:
    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;
    QString layoutId() const override;
    QString columnCaption(int col) override { return fullHeaderText(col); }
    void buildAllPages() override;
    void beforeGridPrint(LedgerGrid& source, bool preview) override;
    // The pre-printed document type: "" for all currencies, "016" for a
    // ledger with one column on a side or one side only, else "017".
    QString noteDocumentType() const override;
    bool printOnNote(int action, LedgerGrid& source) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // A pre-printed field of body row n (from 1); nullopt leaves the
    // field's own name.
    std::optional<QString> noteFieldValue(const QString& name, int bodyRow);
    // The carry line's value of "DEBIT"/"CREDIT"/"BALANCE" after body row
    // `rows` of the sheet that ends (or, carried in, ended) there.
    std::optional<QString> noteCarryValue(const QString& name, bool carryIn, int rows);
    QString headerCell(int row, int col) const;
    QString rowText(int row, QColor* back);
    void setUpGrid();
    void groupRowLines();
    void hideByRules();
    void buildHeaders();
    void filterCommand();
    void unload();

    Db& m_temp;
    dlgListMCLdg* m_dialog = nullptr;
    std::int32_t m_key = 0;
    McLedgerSettings m_settings;
    McLedgerRun m_run;
    // Per column of m_run: whether its value joins its side's 合计.
    std::vector<char> m_inTotal;
    QLabel* lblLdgName = nullptr;
    QLabel* lblObj = nullptr;
    QPushButton* btnVchNav = nullptr;
    QString m_header[3], m_marks[3];
    QString m_title;
    QString m_baseCy;
    QHash<QString, QString> m_cyNames;
    std::optional<Query> m_rowQuery;
    bool m_unloaded = false;
    int m_referenceRow = 0;
    BalanceNotePrint* m_note = nullptr;
};

}  // namespace qb::books
