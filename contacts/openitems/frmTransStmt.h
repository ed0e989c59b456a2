#pragma once
// frmTransStmt (往来对账单): the contact statement one item at a time (an
// account with its items and currency), on the book-window shell.  The
// statement is built by BuildContactStatement from the filter dialog
// dlgTTFilter, which stays loaded while the window is open; the window
// steps through the items that have rows, opens the voucher behind a line
// (its hidden btnVchNav answers the voucher window's walk), prints the shown
// statement or all of them, previews and exports.
//
// Only one statement window exists: OpenContactStatement brings it forward.

#include "books/shell/book_launcher.h"
#include "books/shell/book_window.h"
#include "contacts/openitems/open_item_key.h"
#include "contacts/openitems/statement_builder.h"
#include "platform/money.h"
#include "platform/qt_fwd.h"

#include <QDate>
#include <optional>
#include <vector>

namespace qb::contacts {

class dlgTTFilter;
class frmTransStmt;
// The filter dialog (StatementLauncher::filter()) stays loaded while the
// window is open and is unloaded with it.
using StatementLauncher = books::BookLauncher<frmTransStmt, dlgTTFilter>;

inline constexpr char kStatementCaption[] = "往来对账单";
inline constexpr char kStatementHeading[] = "业务编号|日期|凭证字号|摘要|借方金额|贷方金额|余额(贷：-)|账龄(天)|数量|单价|";
inline constexpr char kPrintAllQuestion[] = "从当前往来对账单开始打印吗?";

// The navigator's 往来对账单: the right (3, 0, 128); an open window is
// brought forward; else log "F004011" 1, the filter, the window (3) or
// nothing (2).  The filter runs before the window is made: a closing date
// of an earlier year opens that year's set, and the window is made on the
// set open afterwards (so it opens through its own plan, not
// StatementLauncher::open).
void OpenContactStatement();

class frmTransStmt : public books::BookWindow {
    Q_OBJECT
public:
    // `temp` is the scratch database.
    frmTransStmt(Db& db, Db& temp, QWidget* parent = nullptr);
    ~frmTransStmt() override;
    static dlgTTFilter* makeFilterDialog();

    // Builds from the filter dialog and shows the first item with rows; the
    // dialog's settings are kept for 刷新.
    void BuildContactStatement();
    // "First", "Prev", "Next", "Last": false (and a beep) when the item shown
    // stays, without `force`.
    bool MoveStatementItem(const QString& direction, bool force = false);
    // Shows the current item; false, after a message and with the grid as it
    // was, when its rows cannot be counted.
    bool ShowStatementItem();

    // The item list of the last build and the item shown (-1: none).
    const std::vector<ItemKey>& items() const { return m_items; }
    int itemIndex() const { return m_item; }
    std::int32_t scratchKey() const { return m_key; }
    const StatementBuild& lastBuild() const { return m_build; }
    QDate closingDate() const { return m_closeDate; }
    int agingMethod() const { return m_agingMethod; }

    // The cells of statement row `row` (from 0) of item `item`; empty when
    // there is none.  The window's row request joins them.
    QStringList rowCells(int item, int row);
    // 查看凭证 of the selected row (the menu, the double click).
    void openVoucher();
    // The voucher window's walk through btnVchNav: "OK", "BOF" or "EOF".
    QString navigate(const QString& direction);
    QPushButton* voucherNavButton() const { return btnVchNav; }
    QLabel* accountLabel() const { return lblAcct; }

    // The items printed by the last print of all (indexes of items()).
    const std::vector<int>& printedItems() const { return m_printed; }

protected:
    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;
    QString layoutId() const override { return QStringLiteral("TranStmt"); }
    void beforeGridPrint(LedgerGrid& source, bool preview) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct StmtRow {
        QString transId;
        QDate date;
        QString group;
        std::int32_t num = 0, period = 0;
        QString exp;
        Money debit, credit, bal;
        QDate firstDate;
        double qty = 0;
        bool found = false;
        bool failed = false;  // the look-up itself failed (not: no such row)
    };
    StmtRow readRow(int item, int row);
    std::optional<int> rowCount(int item);  // nothing when the count fails
    void readItems();
    void setDefaultWidths();
    void setItemTexts(int item, LedgerGrid& grid);
    QString rowText(int item, int row, QColor* back);
    // Fills the print grid with the items from `first` on (only that one
    // when `single`), each starting a page.
    void preparePrintGrid(int first, bool single);
    void printPageStart(int firstRow);
    int exportAll();
    void buildFrom(const StatementFilter& f);
    void refreshCommand();
    void filterCommand();
    void unload();

    Db& m_temp;
    QLabel* lblAcct = nullptr;
    QPushButton* btnVchNav = nullptr;
    std::int32_t m_key = 0;
    int m_agingMethod = 1;
    bool m_firstActivation = true;
    QDate m_closeDate;
    // The filter of the last build: 刷新 runs it again, never what the
    // dialog holds after a run of it was cancelled.
    std::optional<StatementFilter> m_filter;
    StatementBuild m_build;
    std::vector<ItemKey> m_items;
    int m_item = -1;
    int m_rows = 0;  // statement rows of the item shown
    // The print grid: per printed item, its index and first grid row.
    std::vector<std::pair<int, int>> m_printBlocks;
    std::vector<int> m_printed;
    bool m_unloaded = false;
};

}  // namespace qb::contacts
