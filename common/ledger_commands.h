#pragma once
// The commands every window that shows a ledger grid offers, written once:
// export (CSV or XLSX through the export protocol), page setup, the window's
// own print setting, the title and table fonts and the default column
// widths.  The frame shows them in its 文件 and 查看 menus and its ledger
// tool bar while such a window is active and runs them here; a window takes
// part by implementing LedgerWindow.

#include <QString>
#include <cstdint>

namespace qb {
class CommandBar;
class LedgerGrid;
}  // namespace qb

namespace qb::common {

class ColData;
class ExpData;
struct LedgerPageSettings;

namespace LedgerCommand {
inline constexpr char Export[] = "Export";
inline constexpr char PageSetup[] = "PageSetup";
// The window's print setting (printer, paper, orientation, margins).
inline constexpr char PrintSetup[] = "PrintSetup";
inline constexpr char TitleFont[] = "TitleFont";
inline constexpr char Font[] = "Font";
inline constexpr char ColWidth[] = "ColWidth";
}  // namespace LedgerCommand

bool IsLedgerCommand(const QString& name);

class LedgerWindow {
public:
    virtual ~LedgerWindow() = default;
    virtual LedgerGrid& ledgerGrid() = 0;
    virtual LedgerPageSettings& ledgerPageSettings() = 0;
    // The key of the window's print setting: its name followed by its caption.
    virtual QString printKey() const = 0;
    // The export's title and the file name it suggests.
    virtual QString exportTitle() const = 0;
    // The default column widths ("恢复预设列宽").
    virtual void resetColumnWidths() = 0;
    // Stores the grid's layout and page settings (after a change the user made).
    virtual void saveLedgerLayout() = 0;
    // The export's columns and row count.  By default: one column per grid
    // column, captioned by its heading (a blank heading becomes the column
    // number followed by "字段"), width 80, one row per body row.  A number
    // column goes over as amounts with the decimals its format shows, or as
    // doubles where it shows more than an amount holds (rates).
    virtual void describeExport(ExpData& exp);
    // Answers the export's row request (nRow from 1).  By default a number
    // cell as an amount or a double (as its column), any other cell as its
    // whole text.
    virtual void ExpData_LoadData(std::int32_t nRow, ColData& colData);
};

// Runs a ledger command on the window; false when the name is not one.
bool RunLedgerCommand(LedgerWindow& window, const QString& command);

// The export of the window's grid: asks for the file and writes it; a
// failure is shown with the export message and its cause.  1 written,
// 0 cancelled, -1 failed.
int ExportLedger(LedgerWindow& window);

// The frame declares the ledger commands in three places: the file menu
// (export; the print setting is the frame's own 打印设置 item, which serves
// the active ledger window), the view menu (page setup, fonts, widths) and a
// tool bar (export, page setup).  They are hidden until a ledger window is
// active (ShowLedgerTools).
enum class LedgerToolSet { File, View, ToolBar };
void AddLedgerTools(CommandBar& bar, const QString& band, LedgerToolSet set);
void ShowLedgerTools(CommandBar& bar, const QString& band, LedgerToolSet set, bool shown);
// True for a tool of the set (its visibility follows ShowLedgerTools).
bool IsLedgerTool(LedgerToolSet set, const QString& name);

}  // namespace qb::common
