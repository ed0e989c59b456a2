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
#include "platform/text/gbk_text.h"

#include <QAction>
#include <span>

namespace qb::common {

namespace {

// Export cells and widths, as the simplest ledger window has always exported them.
constexpr int kExportCellBytes = 40;

struct ToolDecl {
    const char* name;
    const char* caption;
};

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
        QString caption = GetColumnCaption(grid, i);
        if (caption.trimmed().isEmpty())
            caption = QString::number(i) + QStringLiteral("字段");
        exp.SetColumnCaption(i, caption);
        exp.SetColumnWidth(i, kExportCellBytes);
        if (grid.colIsNumeric(i))
            exp.SetColumnType(i, ExportType::Currency);
    }
    exp.SetRowCount(qMax(0, grid.rows() - grid.fixedRows()));
}

void LedgerWindow::ExpData_LoadData(std::int32_t nRow, ColData& colData) {
    LedgerGrid& grid = ledgerGrid();
    const int row = nRow + grid.fixedRows();
    for (int i = 1; i <= colData.count(); ++i) {
        // A number column's cell goes over as an exact amount, read from its
        // decimal text (never through a double).
        const QString text = grid.cellText(row, i);
        const std::optional<Money> amount = grid.colIsNumeric(i) ? Money::parse(text) : std::nullopt;
        if (amount)
            colData.setValue(i, *amount);
        else
            colData.setValue(i, LeftBytes(text.trimmed(), kExportCellBytes));
    }
}

int ExportLedger(LedgerWindow& window) {
    ExpData exp;
    window.describeExport(exp);
    exp.LoadData = [&window](std::int32_t nRow, ColData& data) { window.ExpData_LoadData(nRow, data); };
    std::int16_t result = 0;
    if (auto r = exp.RunExport(window.exportTitle(), result); !r) {
        QString text = QString::fromUtf8(kExportFailedText);
        if (!r.error().text.isEmpty())
            text += QLatin1Char('\n') + r.error().text;
        ShowInfo(text);
        return -1;
    }
    return result;
}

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

void ShowLedgerTools(CommandBar& bar, const QString& band, LedgerToolSet set, bool shown) {
    for (const ToolDecl& t : ToolsOf(set))
        bar.setVisible(band, QLatin1String(t.name), shown);
}

}  // namespace qb::common
