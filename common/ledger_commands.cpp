/*
 * Runs the commands a ledger window offers and declares the menu and tool bar entries that carry
 * their names. RunLedgerCommand picks the action by name; the page setup, font and width commands
 * change the grid or its page settings first and store the layout afterwards. In an export, the
 * window first describes its columns and row count, then answers requests for single rows. Both
 * halves apply the same test to a column's format, so the declared type and the delivered values
 * agree.
 */
#include "common/ledger_commands.h"

#include "common/export/export_protocol.h"
#include "common/ledger_headers.h"
#include "common/ledger_layouts.h"
#include "common/messages.h"
#include "common/page_setup.h"
#include "common/print_settings.h"
#include "platform/command_bar/command_bar.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/money.h"

#include <QAction>
#include <span>

namespace qb::common {

namespace {

// The export width of a column.
constexpr int kExportColumnWidth = 80;

// The most decimals a number format shows: the digit places after the "."
// of its first section ("0.0000####" shows up to 8, "#,##0.00" 2, "###" 0).
int FormatDecimalPlaces(const QString& format) {
    const QString positive = format.section(QLatin1Char(';'), 0, 0);
    const qsizetype point = positive.indexOf(QLatin1Char('.'));
    if (point < 0)
        return 0;
    int places = 0;
    for (qsizetype i = point + 1; i < positive.size(); ++i) {
        const QChar c = positive.at(i);
        // Anything else ends the count, so "0.00%" gives 2.
        if (c != QLatin1Char('0') && c != QLatin1Char('#'))
            break;
        ++places;
    }
    return places;
}

// A number column goes over as exact amounts with the decimals it shows;
// one that shows more decimals than an amount holds (rates) as doubles.
bool ExportsAsDouble(const LedgerGrid& grid, int col) {
    return FormatDecimalPlaces(grid.colFormat(col)) > Money::Decimals;
}

struct ToolDecl {
    const char* name;
    const char* caption;
};

// PrintSetup stands in none of these tables, though RunLedgerCommand accepts it.
const ToolDecl kFileTools[] = {{LedgerCommand::Export, "引出(&E)..."}};
const ToolDecl kViewTools[] = {
    {LedgerCommand::PageSetup, "页面设置(&G)..."},
    {LedgerCommand::TitleFont, "标题字体(&T)..."},
    {LedgerCommand::Font, "表格字体(&F)..."},
    {LedgerCommand::ColWidth, "恢复预设列宽(&W)"},
};
const ToolDecl kBarTools[] = {
    {LedgerCommand::Export, "引出"},
    {LedgerCommand::PageSetup, "页面设置"},
};

}  // namespace

// Case-sensitive; this list and the chain in RunLedgerCommand must name the same commands.
bool IsLedgerCommand(const QString& name) {
    using namespace LedgerCommand;
    for (const char* c : {Export, PageSetup, PrintSetup, TitleFont, Font, ColWidth})
        if (name == QLatin1String(c))
            return true;
    return false;
}

void LedgerWindow::describeExport(ExpData& exp) {
    LedgerGrid& grid = ledgerGrid();
    exp.SetColumnCount(grid.cols());
    for (int i = 1; i <= grid.cols(); ++i) {
        // GetColumnCaption gives an empty text for more than two heading rows, so column 3 is then
        // exported as "3字段".
        QString caption = GetColumnCaption(grid, i);
        if (caption.trimmed().isEmpty())
            caption = QString::number(i) + QStringLiteral("字段");
        exp.SetColumnCaption(i, caption);
        exp.SetColumnWidth(i, kExportColumnWidth);
        if (!grid.colIsNumeric(i))
            continue;
        if (ExportsAsDouble(grid, i)) {
            exp.SetColumnType(i, ExportType::Double);
        } else {
            exp.SetColumnType(i, ExportType::Currency);
            exp.SetColumnDecimals(i, FormatDecimalPlaces(grid.colFormat(i)));
        }
    }
    // rows() includes the headings: 10 rows with 2 of them fixed export 8.
    exp.SetRowCount(qMax(0, grid.rows() - grid.fixedRows()));
}

void LedgerWindow::ExpData_LoadData(std::int32_t nRow, ColData& colData) {
    LedgerGrid& grid = ledgerGrid();
    // With 2 heading rows, request 1 reads grid row 3.
    const int row = nRow + grid.fixedRows();
    for (int i = 1; i <= colData.count(); ++i) {
        // A number column's cell goes over as an exact amount, read from its
        // decimal text (never through a double), or, where the column shows
        // more decimals than an amount holds, as the number itself.  Every
        // other cell goes over whole, as the window shows it.
        const QString text = grid.cellText(row, i);
        if (grid.colIsNumeric(i)) {
            if (ExportsAsDouble(grid, i)) {
                bool ok = false;
                const double number = text.trimmed().toDouble(&ok);
                if (ok) {
                    colData.setValue(i, number);
                    continue;
                }
            } else if (const std::optional<Money> amount = Money::parse(text)) {
                colData.setValue(i, *amount);
                continue;
            }
        }
        colData.setValue(i, text);
    }
}

int ExportLedger(LedgerWindow& window) {
    ExpData exp;
    window.describeExport(exp);
    exp.LoadData = [&window](std::int32_t nRow, ColData& data) { window.ExpData_LoadData(nRow, data); };
    std::int16_t result = 0;
    // Only an error brings up a message; a cancelled export comes back through result.
    if (auto r = exp.RunExport(window.exportTitle(), result); !r) {
        QString text = QString::fromUtf8(kExportFailedText);
        if (!r.error().text.isEmpty())
            text += QLatin1Char('\n') + r.error().text;
        ShowInfo(text);
        return -1;
    }
    return result;
}

// True means that the name was known, not that the work was done: a cancelled dialog or a failed
// export also returns true.
bool RunLedgerCommand(LedgerWindow& window, const QString& command) {
    using namespace LedgerCommand;
    LedgerGrid& grid = window.ledgerGrid();
    if (command == QLatin1String(Export)) {
        ExportLedger(window);
    } else if (command == QLatin1String(PageSetup)) {
        if (ShowPageSetup(window.ledgerPageSettings(), grid))
            window.saveLedgerLayout();
    } else if (command == QLatin1String(PrintSetup)) {
        SaveFormPrintSettings(window.printKey());
    } else if (command == QLatin1String(TitleFont)) {
        if (ChooseTitleFont(grid))
            window.saveLedgerLayout();
    } else if (command == QLatin1String(Font)) {
        // The true rescales the column widths along with the font, so the saved layout has new
        // widths too.
        if (ChooseLedgerFont(grid, true))
            window.saveLedgerLayout();
    } else if (command == QLatin1String(ColWidth)) {
        window.resetColumnWidths();
        window.saveLedgerLayout();
    } else {
        return false;
    }
    return true;
}

namespace {

// The spans point at static tables and stay valid. A set without its own case would get the tool
// bar's tools.
std::span<const ToolDecl> ToolsOf(LedgerToolSet set) {
    switch (set) {
    case LedgerToolSet::File: return kFileTools;
    case LedgerToolSet::View: return kViewTools;
    case LedgerToolSet::ToolBar: break;
    }
    return kBarTools;
}

}  // namespace

void AddLedgerTools(CommandBar& bar, const QString& band, LedgerToolSet set) {
    const QString category = set == LedgerToolSet::File ? QStringLiteral("File") : QStringLiteral("View");
    for (const ToolDecl& t : ToolsOf(set))
        bar.addTool(band, QLatin1String(t.name), QString::fromUtf8(t.caption), category);
    ShowLedgerTools(bar, band, set, false);
}

bool IsLedgerTool(LedgerToolSet set, const QString& name) {
    for (const ToolDecl& t : ToolsOf(set))
        if (name == QLatin1String(t.name))
            return true;
    return false;
}

// The band is needed to find the tool, because Export and PageSetup occur both in a menu and on
// the tool bar under the same name.
void ShowLedgerTools(CommandBar& bar, const QString& band, LedgerToolSet set, bool shown) {
    for (const ToolDecl& t : ToolsOf(set))
        bar.setVisible(band, QLatin1String(t.name), shown);
}

}  // namespace qb::common
