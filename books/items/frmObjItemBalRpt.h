#pragma once
// frmObjBal (核算项目余额表): the item balance sheet in a book window,
// without cover page, page moves or drill-down.  The rows come from
// ItemBalanceBook; the filter dialog dlgObjBalFLT stays with the window and
// is read at every query, while the currency line (mode, code and name) and
// with it the layout id are those of the last filter run from the window.

#include "books/shell/book_launcher.h"
#include "books/shell/book_window.h"
#include "books/items/dlgObjBalFLT.h"
#include "books/items/object_balance_book.h"

namespace qb::common {
class ColData;
class ExpData;
}

namespace qb::books {

inline constexpr char kItemBalanceCaption[] = "核算项目余额表";

class frmObjBal;
using ItemBalanceLauncher = BookLauncher<frmObjBal, dlgObjBalFLT>;

// The navigator's 核算项目余额表: the right (110, 11, 2); with the window
// open its filter dialog comes to the front, modeless (nothing logged);
// otherwise the filter and the window (log F004021).
void OpenItemBalanceSheet();
// Registers the navigator command mnuWObjItemBalRpt.
void RegisterItemBalanceCommands();

class frmObjBal : public BookWindow {
    Q_OBJECT
public:
    frmObjBal(Db& db, dlgObjBalFLT* filter, QWidget* parent = nullptr);
    ~frmObjBal() override;

    dlgObjBalFLT& filterDialog() { return *m_filter; }
    const ItemBalanceBook& book() const { return m_book; }
    // Takes the currency line and layout id from the filter, sets the
    // formats and queries.
    void applyFilter();
    // Queries with the conditions last confirmed in the filter (its OK,
    // modal or modeless), never the dialog's edited controls.
    void QueryItemBalance();
    const ItemBalanceSettings& settings() const { return m_settings; }
    void ResetItemBalanceColumnWidths();
    void describeExport(common::ExpData& exp);
    void ExpData_LoadData(std::int32_t nRow, common::ColData& colData);
    // The open window, if any.
    static frmObjBal* openWindow();
    static dlgObjBalFLT* makeFilterDialog();

protected:
    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;
    QString layoutId() const override { return ItemBalanceLayoutId(int(m_mode)); }
    QString columnCaption(int col) override { return ItemBalanceColumnCaption(col); }
    void buildAllPages() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void SetItemBalanceFormats();
    QString ProvideItemBalanceRow(int row, QColor* back);
    void filterCommand();
    void exportCommand();

    dlgObjBalFLT* m_filter = nullptr;
    ItemBalanceBook m_book;
    ItemBalanceSettings m_settings;  // the conditions last confirmed
    BookCyMode m_mode = BookCyMode::Base;
    QString m_cyCode, m_cyName;
    QString m_header1;
};

}  // namespace qb::books
