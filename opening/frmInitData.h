#pragma once
// 初始数据录入: the opening data of an account set not yet enabled.  A
// page list chooses what the entry grid shows: the balances of one currency
// (typed here), the combined balances, the quantities, the opening trial
// balance, the item summary, the fixed assets and one page per inventory
// account.  Every finished cell edit is stored at once through
// SumInitParentRows (under the key lock); the window writes nothing else.

#include "common/child_commands.h"
#include "opening/init_assets.h"
#include "opening/init_cell_store.h"
#include "opening/init_find_dialogs.h"
#include "opening/init_page.h"
#include "opening/init_print.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>

namespace qb {
class CommandBar;
class EntryGrid;
class LedgerGrid;
}

namespace qb::common {
class ColData;
class ExpData;
}

namespace qb::opening {

class frmInitData : public QWidget, public common::ChildCommands {
    Q_OBJECT
public:
    explicit frmInitData(Db& db, QWidget* parent = nullptr);
    ~frmInitData() override;

    // The frame's add, modify and delete reach the fixed-asset page's cards;
    // its other shared commands (print, filter ...) stay the window's own
    // tools.
    bool runChildCommand(const QString& command) override;
    bool childCommandEnabled(const QString& command) const override;
    CommandBar* childBar() override { return m_cmdBar; }

    // The kind of the shown page.
    InitPageKind iCategory() const { return m_request.kind; }
    const InitPage& page() const { return m_page; }
    EntryGrid* grid() const { return m_grid; }
    QComboBox* pageList() const { return m_pages; }

    // Rebuilds the opening balances when they are flagged (under the key
    // lock), fills the page list and shows the page shown before.
    void RefreshPageList();
    // The first entry of the kind and key; -1 when none.
    int FindPageIndex(InitPageKind kind, const QString& key) const;
    QString PageKey(int index) const;
    // Shows the page of the list entry (what choosing it in the list does).
    void showPage(int index);
    // Commits the edit in progress, reads the shown page again and makes the
    // active cell active again.
    void RefreshInitPage();
    // Stores the cell as a finished edit does.
    void storeCell(int row, int col);
    // A cell being typed is stored as Enter would store it: every command
    // that reads or leaves the opening data (the window's tools, F8, the
    // enabling) takes the typed value first.
    void commitOpenEdit();
    // Moves to the row of the account `code` (and of the item `item` of the
    // class `classId`, when not 0) on the shown page; tells the user when the
    // page has none.  The pages show account rows, so an item is never found.
    bool findAccount(const QString& code, std::int32_t classId = 0, const QString& item = QString());
    dlgFindInitAcct* findDialog() const { return m_findDlg; }
    dlgFilterInitAcct* filterDialog() const { return m_filterDlg; }
    // The window's account-code range; shows the page again.
    void setAccountRange(const QString& from, const QString& to);
    // 刷新并汇总: stores the active cell, rebuilds the balances and the page.
    void refreshAndSum();
    bool autoRefresh() const { return m_autoRefresh; }
    bool closeAtActivation() const { return m_closeAtActivation; }
    // 关闭: the window (and its document sub-window in the frame).
    void closeWindow();

    // Printing and export of the shown page through the hidden print grid.
    // The print command (打印, 打印预览): logs the page's print id and runs
    // PrepareInitPrint with the action (6 print, 7 preview).
    void printPage(int action);
    // Fills the print grid (asking the print filter on account pages) and
    // runs the print action (0: fill only).  False when nothing is printed:
    // the filter was cancelled or selected no rows.
    bool PrepareInitPrint(int action);
    void printSetup();
    // 引出: the print grid's shown columns into a file.
    void exportPage();
    // The export's columns and rows, and its row request (from 1).
    void describeExport(common::ExpData& exp);
    void ExpData_LoadData(std::int32_t nRow, common::ColData& colData);
    // Answers the print filter; by default the modal 初始数据过滤 dialog.
    // Tests replace it.
    std::function<InitPrintOptions(InitPageKind kind)> askPrintFilter;
    LedgerGrid* printGrid() const { return m_ldg; }

    // The fixed-asset page: its ledger and what its last refresh read.
    LedgerGrid* assetGrid() const { return m_ldgFA; }
    const InitAssetPage& assetPage() const { return m_assetPage; }
    // Deletes the opening card of the ledger's current row (after asking).
    void deleteAssetCard();
    // 增加: a new opening card; 修改 (Enter, double-click): the card of the
    // ledger's current row.  The page is read again after a save.
    void newAssetCard();
    void modifyAssetCard();
    // The code of the card row `move` (0 first, 1 previous, 2 next, 3 last)
    // reaches from the row of `shown`; the ledger's current row follows.
    QString moveAssetRow(int move, const QString& shown);
    // Moves the ledger to the card of the code; false when it has no row.
    bool selectAssetCard(const QString& code);
    // The code of the card in the ledger's current row; empty when there is
    // none or the page is not the asset cards' (or the set was upgraded).
    QString currentAssetCard() const;

    // 编辑计划成本存货: on an inventory page, what a double-click on the
    // active cell does when it belongs to a planned-cost item.
    void editPlanCost();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void pageChosen(int index);
    int provideRows(int first, int count, bool& atEnd);
    void applyRows(int first, const std::vector<InitGridRow>& rows);
    std::vector<InitGridRow> trialRows(int first, int count) const;
    std::vector<InitGridRow> inventoryRows(int first, int count) const;
    // Stores a typed cell of an inventory page (SaveInventoryCell).
    void storeInventoryCell(int row, int col);
    // True for a key an inventory page drops: a minus where the item may not
    // go negative, anything but digits and the point in a quantity edit.
    bool inventoryKeyRefused(int key) const;
    void setUpColumns();
    void editModeChanged(int row, int col, bool editing, bool changed);
    void keyDown(int& key, Qt::KeyboardModifiers modifiers);
    void enterNext();
    void doubleClicked(int row, int col);
    // A double-click (or F8) on an inventory page: the layer or batch dialog
    // for the opening columns of such items, the planned-cost dialog for a
    // planned-cost item's cells.
    void inventoryDoubleClicked(int row, int col);
    // The tools that depend on the active cell.
    void updateCellTools(int row, int col);
    // The item balances or open items behind an account row.
    void openRowDetail(int row);
    // 补充资料: the open items of the active cell's account, when the cell
    // leads to them.
    void openActiveCellOpenItems();
    void showRowStatus(int row);
    void showStatusLine();
    void rereadRows(const QStringList& accounts);
    void runFind();
    void runFilter();
    void updateTools();
    // The window's menus and tool bar, and the command of a tool (checked:
    // the state a checkable tool was clicked to).
    void buildBar();
    void runTool(const QString& name, bool checked);
    // A tool's state in every band that holds it.
    void setTool(const QString& name, bool visible, bool enabled);
    void setToolChecked(const QString& name, bool checked);
    bool toolOn(const QString& name) const;
    QString accountRowCaption(int row) const;
    // The item of the inventory row and its name: "code(name)".
    QString inventoryRowCaption(int row) const;
    // F12: a number from the clipboard into the active cell, stored at once.
    void pasteNumber();
    void scrolledWhileLocked();
    // The window became the active one (its page list may need rebuilding).
    void activated();
    void setUpPrintGrid();
    void setUpAssetGrid();
    void refreshAssetPage();
    QString assetRowText(int row) const;
    void updateAssetTools();
    void showAssetGrid(bool shown);

    Db& m_db;
    InitPageRequest m_request;
    InitPage m_page;
    QComboBox* m_pages = nullptr;
    QComboBox* m_stock = nullptr;
    QLabel* m_stockLabel = nullptr;
    EntryGrid* m_grid = nullptr;
    QLabel* m_msg = nullptr;
    // What the frame's add, modify and delete may do on the fixed-asset page.
    bool m_assetNew = false;
    bool m_assetModify = false;
    bool m_assetDelete = false;
    LedgerGrid* m_ldg = nullptr;
    LedgerGrid* m_ldgFA = nullptr;
    std::unique_ptr<InitPrintRows> m_printRows;
    std::vector<int> m_exportCols;
    bool m_printCancelled = false;
    InitAssetPage m_assetPage;
    // The fixed-asset rows: per body row the card (>= 0), a category's
    // subtotal (-1 - category) or the total (INT_MIN).
    std::vector<int> m_assetRows;
    CommandBar* m_cmdBar = nullptr;
    QPushButton* m_editStock = nullptr;
    dlgFindInitAcct* m_findDlg = nullptr;
    dlgFilterInitAcct* m_filterDlg = nullptr;
    // The remembered active cell of each page (kind and key).
    QHash<QString, QPair<int, int>> m_cells;
    bool m_filling = false;
    bool m_autoRefresh = false;
    bool m_ancestorChanged = false;
    bool m_closeAtActivation = false;
    bool m_notified = false;
    bool m_scrollWarning = false;
};

// 初始数据录入 from the navigator: the window while the set is not enabled.
void OpenInitialData();
// Registers 初始数据录入 with the navigator.
void RegisterInitDataCommands();

}  // namespace qb::opening
