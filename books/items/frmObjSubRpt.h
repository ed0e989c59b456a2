#pragma once
// frmObjSubRpt (核算项目明细表): the item detail report in a book window, one
// page (an item of a period, currency and base) at a time.  The filter
// dialog dlgObjFLT stays with the window and is read at every query and
// every page build.  A double click (or 明细账) opens the detail ledger of
// the row's period, account and item.

#include "books/shell/book_launcher.h"
#include "books/shell/book_window.h"
#include "books/items/item_detail_report.h"

namespace qb::common {
class ColData;
class ExpData;
}

namespace qb::books {

class dlgObjFLT;
class frmObjSubRpt;

using ItemDetailLauncher = BookLauncher<frmObjSubRpt, dlgObjFLT>;

// The navigator's 核算项目明细表: the right (110, 12, 2), an open window
// brought to the front, else the filter and the window (log F004021).
void OpenItemDetailReport();
// Registers mnuWObjSubRpt for the navigator and work menu.
void RegisterItemDetailReportCommands();

class frmObjSubRpt : public BookWindow {
    Q_OBJECT
public:
    frmObjSubRpt(Db& db, dlgObjFLT* filter, QWidget* parent = nullptr);
    ~frmObjSubRpt() override;
    static dlgObjFLT* makeFilterDialog();

    dlgObjFLT& filterDialog() { return *m_filter; }
    const ItemDetailReport& report() const { return *m_report; }
    // Takes the filter's values, then queries: mode and layout, the columns,
    // the first page.
    void QueryItemDetailPages();
    // The values the pages were last queried with.
    const ItemDetailSettings& settings() const { return m_settings; }
    void BuildItemDetailReport();
    void drillDown();
    void describeExport(common::ExpData& exp);
    void ExpData_LoadData(std::int32_t nRow, common::ColData& colData);
    // The class of the page ("客户:") and its item ("01 - 甲公司").
    QLabel* classLabel() const { return lblObjName; }
    QLabel* itemLabel() const { return lblObj_disc; }

protected:
    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;
    QString layoutId() const override { return m_layoutId; }
    QString columnCaption(int col) override { return ItemDetailColumnCaption(col); }
    void buildAllPages() override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Queries the pages again with the values last taken (Refresh).
    void queryPages();
    void takeMode();
    void SetItemDetailColumns();
    void ResetItemDetailColumnWidths();
    QString rowText(int row, QColor* back);
    void navigate(const QString& command);
    void filterCommand();
    void exportCommand();

    dlgObjFLT* m_filter = nullptr;
    std::unique_ptr<ItemDetailReport> m_report;
    ItemDetailSettings m_settings;
    QString m_layoutId;
    QString m_header1;
    QLabel* lblObjName = nullptr;
    QLabel* lblObj_disc = nullptr;
    // First, Prev, Next, Last: set at load and by navigation only.
    bool m_nav[4] = {false, false, false, false};
};

}  // namespace qb::books
