#pragma once
// frmObjGenLdg (核算项目总账): the item general ledger in a book window, one
// page per item, moved with First, Prev, Next and Last.  The rows come from
// ItemGeneralLedger; the filter dialog dlgAGLFilter stays with the window and
// is read at every query.  A double click (or 明细账) opens the detail ledger
// of the row's account and the page's item for the period.

#include "books/shell/book_launcher.h"
#include "books/shell/book_window.h"
#include "books/items/object_general_ledger.h"
#include "platform/qt_fwd.h"

namespace qb::common {
class ColData;
class ExpData;
}

namespace qb::books {

class dlgAGLFilter;
class frmObjGenLdg;

inline constexpr char kItemLedgerCaption[] = "核算项目总账";

using ItemLedgerLauncher = BookLauncher<frmObjGenLdg, dlgAGLFilter>;

// The navigator's 核算项目总账: the right (110, 3, 2), an open window brought
// to the front, else the filter and the window (log F003011).
void OpenItemGeneralLedger();
// mnuWObjGenLdg.
void RegisterItemGeneralLedgerCommands();

class frmObjGenLdg : public BookWindow {
    Q_OBJECT
public:
    // Takes the filter dialog over (it stays hidden while the window lives).
    frmObjGenLdg(Db& db, dlgAGLFilter* filter, QWidget* parent = nullptr);
    ~frmObjGenLdg() override;
    static dlgAGLFilter* makeFilterDialog();

    dlgAGLFilter& filterDialog() { return *m_filter; }
    const ItemGeneralLedger& book() const { return m_book; }
    QLabel* itemLabel() const { return lblObjName; }

    // Takes the filter's conditions as the window's own (after the dialog
    // returned OK), then queries.
    void applyFilter();
    // Columns for the mode of the conditions last taken, then the page
    // query and the first page; refresh runs it, never reading the dialog,
    // which a cancelled filter run leaves edited.
    void QueryItemLedgerPages();
    const ItemLedgerSettings& settings() const { return m_settings; }
    // Shows the book's current page.
    void LoadItemLedgerPage();
    void SetItemLedgerColumns();
    void ResetItemLedgerColumnWidths();
    // A page move: "First", "Prev", "Next" or "Last".  Past either end it
    // beeps and the page stays.
    void movePage(const QString& move);
    // The detail ledger of the current row.
    void drillDown();
    void describeExport(common::ExpData& exp);
    void ExpData_LoadData(std::int32_t nRow, common::ColData& colData);

protected:
    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;
    QString layoutId() const override { return m_layoutId; }
    QString columnCaption(int col) override { return m_book.columnCaption(col); }
    void buildAllPages() override;
    void closeEvent(QCloseEvent* event) override;

private:
    QString rowText(int row, QColor* back);
    void runQuery();
    void filterCommand();
    void exportCommand();
    std::vector<int> exportColumns() const;

    dlgAGLFilter* m_filter = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lblObjName = nullptr;
    ItemGeneralLedger m_book;
    ItemLedgerSettings m_settings;    // the conditions the user last confirmed
    ItemLedgerSettings m_columnsFor;  // the settings the columns were set up for
    QString m_layoutId;
    QString m_header1, m_header2;
    bool m_layoutSaved = false;
};

}  // namespace qb::books
