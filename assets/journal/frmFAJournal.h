#pragma once
// The change-document journal "固定资产变动资料": the fixed-asset change
// documents one row per asset line, in a virtual ledger grid.  A document
// window of the frame, in one of two modes chosen by its Tag:
//  - "FAEntry": the unposted documents of every period, with the document
//    commands (add, reduce, other change, batch change, modify, check,
//    delete);
//  - "FAView": the posted documents of the period chosen in the selector.
// The journal edits nothing itself: it opens the change-document window by
// its contract, the batch change wizard and the workload dialog, and
// deletes through DeleteAssetChangeDocument.  Hidden buttons let others
// refresh it: btnRefresh at once, btnDelayRefresh at the next activation.

#include "assets/journal/journal_rows.h"
#include "common/child_commands.h"
#include "common/ledger_commands.h"
#include "common/ledger_layouts.h"
#include "platform/qt_fwd.h"
#include "voucher/journal/journal_conditions.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qb {
class CommandBar;
class LedgerGrid;
}  // namespace qb

namespace qb::assets {

class dlgFAJnlFilter;

// The key of the document a row belongs to.
struct JournalDocKey {
    int period = 0;
    int type = 0;
    int number = 0;
};

// The ledger commands (export, page setup, fonts, widths) are the window's
// own tools, so that its rights and its empty list decide them.
class frmFAJournal : public QWidget, public common::ChildCommands {
    Q_OBJECT
public:
    // `tag` is "FAEntry" or "FAView".
    frmFAJournal(Db& db, const QString& tag, QWidget* parent = nullptr);
    ~frmFAJournal() override;

    QString tag() const;
    // Re-reads the list (the refresh button); the current row is kept when
    // it is still a data row before the last one.
    void RefreshJournal();
    // Runs a command by tool name; false for an unknown or disabled one.
    bool runCommand(const QString& tool);

    LedgerGrid& grid() { return *ldg; }
    CommandBar* bar() { return m_bar; }
    QComboBox* periodList() { return lstPeriod; }
    dlgFAJnlFilter& filterDialog();
    bool listEmpty() const { return m_lines.empty(); }
    const std::vector<JournalLine>& lines() const { return m_lines; }
    // The 32 cells of a grid row (rows 1 and 2 the headings).
    QString rowText(int row);
    // Whether a body row is followed by a row of the same document.
    bool rowContinues(int row) const;
    // The key of the current row; nullopt on a heading or an empty list.
    std::optional<JournalDocKey> currentDocument() const;
    // Whether the tool is shown and enabled in the window's bar.
    bool toolEnabled(const QString& name) const;

    // ChildCommands
    bool runChildCommand(const QString& command) override;
    bool childCommandEnabled(const QString& command) const override;
    CommandBar* childBar() override { return m_bar; }
    common::LedgerPageSettings& ledgerPageSettings() { return m_page; }
    QString printKey() const { return objectName() + windowTitle(); }
    void resetColumnWidths();
    void saveLedgerLayout();
    // The export: grid columns 4 to 32, amounts as amounts.
    void describeExport(common::ExpData& exp);
    void ExpData_LoadData(std::int32_t nRow, common::ColData& colData);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class Ledger;
    void setColumnFormats();
    void updateCommands();
    void updatePeriodLabel();
    void activated();
    void print(int action, bool needsRows);
    void addDocument(int index);
    void modify();
    void view();
    void check();
    void deleteDocument();
    void find();
    void findNext();
    void batchChange();
    void workload();
    void doubleClick();
    void filter();
    bool recordMatches(const JournalLine& line) const;
    int selectedPeriod() const;

    Db& m_db;
    LedgerGrid* ldg = nullptr;
    CommandBar* m_bar = nullptr;
    QLabel* lblPeriod = nullptr;
    QComboBox* lstPeriod = nullptr;
    QLabel* lblDateRange = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnDelayRefresh = nullptr;
    common::LedgerPageSettings m_page;
    std::unique_ptr<Ledger> m_ledger;
    dlgFAJnlFilter* m_filter = nullptr;

    std::vector<JournalLine> m_lines;
    std::unique_ptr<JournalRowTexts> m_texts;
    bool m_keepDecimals = true;
    bool m_presetting = false;
    voucher::ConditionRows m_find{};
    bool m_findFromCurrent = false;
    bool m_saved = false;
    bool m_connected = false;
};

// How the journal opens a change document: the contract (FAChangeMode,
// FAChangeType, FAChangeToOpen) is set; the call is modal.  By default the
// change-document window; tests put their own in its place.
using ChangeDocumentOpener = std::function<void(Db& db, QWidget* parent)>;
ChangeDocumentOpener InstallChangeDocumentOpener(ChangeDocumentOpener opener);

// Opens (or brings forward) the journal of the tag after the view right.
void OpenFAJournal(const QString& tag);

}  // namespace qb::assets
