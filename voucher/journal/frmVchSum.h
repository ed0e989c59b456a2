#pragma once
// "凭证汇总表": the voucher summary (voucher_summary.h) in a ledger grid, one
// row per first-level account and a totals row, with print, preview, the
// print setting, export and the ledger page commands.  One summary window at
// a time; a document window of the frame.  Its rows live in the scratch
// database under the window's own key and go when the window closes.
//
// The print, preview, print-setting and export tools need the print right
// of the summary (object type 110, object 7, mask 256).  The menu's preview
// uses the summary's pre-printed form when that is in use.

#include "common/child_commands.h"
#include "common/ledger_commands.h"
#include "common/ledger_layouts.h"
#include "platform/qt_fwd.h"
#include "voucher/journal/voucher_summary.h"

#include <QWidget>
#include <memory>
#include <optional>

namespace qb {
class CommandBar;
class Db;
class LedgerGrid;
class Query;
}  // namespace qb

namespace qb::common {
class ColData;
class ExpData;
}  // namespace qb::common

namespace qb::voucher {

class dlgVchSum;

inline constexpr char kSummaryCaption[] = "凭证汇总表";
inline constexpr char kSummaryLayoutId[] = "VchSum";
inline constexpr char kSummaryHeading[] = "科目代码|科目名称|借方金额|贷方金额|";
inline constexpr char kSummaryTotalText[] = "    合  计";
inline constexpr char kSummaryNoteType[] = "019";  // its pre-printed document type

// The voucher menu's "凭证汇总(&S)": the right (110, 7, 2), an open summary
// brought to the front, else the filter and the window (log F001017).
void OpenVoucherSummary();

class frmVchSum : public QWidget, public common::ChildCommands {
    Q_OBJECT
public:
    // `filter` is the dialog the launcher showed; the window takes it over
    // (it stays hidden while the window lives).  `temp` is the scratch
    // database.
    frmVchSum(Db& db, Db& temp, dlgVchSum* filter, QWidget* parent = nullptr);
    ~frmVchSum() override;

    // Runs the build with the filter last confirmed and shows the rows; the
    // first build takes the choices the launcher's dialog was confirmed with.
    void BuildVoucherSummary();
    // Commands by tool name: Print, ButtonPrint, PrintPre, ButtonPrintPre,
    // PrintSetup, Export, Filter, Refresh, PageSetup, TitleFont, Font,
    // ColWidth, Close.  False for another name or a disabled tool.
    bool runCommand(const QString& tool);
    // The grid's row text (row 1 the heading, the last row the totals).
    QString rowText(int row, QColor* back = nullptr);
    // The export: 6 columns, one row per account and the totals row.
    void describeExport(common::ExpData& exp);
    void ExpData_LoadData(std::int32_t nRow, common::ColData& colData);

    std::int32_t summaryKey() const { return m_key; }
    const VoucherSummary& summary() const { return m_summary; }
    LedgerGrid& grid() { return *ldg; }
    CommandBar* bar() { return m_bar; }
    dlgVchSum& filterDialog() { return *m_filter; }
    QLabel* dateRangeLabel() { return lblDateRange; }
    QLabel* voucherRangeLabel() { return lblVchRange; }

    // ChildCommands
    bool runChildCommand(const QString& command) override;
    bool childCommandEnabled(const QString& command) const override;
    CommandBar* childBar() override { return m_bar; }
    bool offersFilter() const override { return true; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class Ledger;
    void setColumnFormats();
    void defaultWidths();
    void updateTools();
    void print(int action);
    bool toolEnabled(const QString& tool) const;
    void saveLayout();

    Db& m_db;
    Db& m_temp;
    dlgVchSum* m_filter = nullptr;
    LedgerGrid* ldg = nullptr;
    CommandBar* m_bar = nullptr;
    QLabel* lblDateRange = nullptr;
    QLabel* lblVchRange = nullptr;
    common::LedgerPageSettings m_page;
    std::unique_ptr<Ledger> m_ledger;
    std::int32_t m_key = 0;
    VoucherSummary m_summary;
    // What the user confirmed last: 刷新 builds from it, never from a
    // dialog that was cancelled since.
    std::optional<VoucherSummaryFilter> m_confirmed;
    std::unique_ptr<Query> m_rowQuery;
    bool m_closed = false;
};

}  // namespace qb::voucher
