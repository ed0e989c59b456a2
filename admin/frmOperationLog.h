#pragma once
// The operation log viewer (frmShowLog): the account set's GLLog as a
// read-only list, newest first, with each entry's function name from
// GLFunction (its id where GLFunction names none), narrowed by a date range, a user, a function group and a
// state; printed, previewed and exported through the ledger grid.  It never
// changes the log.
//
// A document window of the frame: print, preview, filter and refresh are
// the frame's forwarded commands, export, page setup, the print setting,
// fonts and widths the shared ledger commands; its own bar adds 关闭 and, in
// the window menu, 工具条 for its tool strip (过滤, 打印, 打印预览, 关闭
// above the list).
#include "common/child_commands.h"
#include "common/export/export_protocol.h"
#include "common/ledger_commands.h"
#include "common/ledger_layouts.h"
#include "common/recordset_helpers.h"
#include "platform/qt_fwd.h"
#include "platform/sql/db.h"

#include <QDate>
#include <QWidget>
#include <functional>
#include <optional>

namespace qb {
class CommandBar;
class LedgerGrid;
}

namespace qb::admin {

class dlgPrintAcctFilter;

// The conditions of the log page of the filter dialog; an empty user or group
// and state 0 mean "all" (the lists' first entries).
struct LogFilter {
    QDate start;
    QDate end;
    QString user;
    QString groupLetter;  // first letter of the function ids, "F" for 总账
    int state = 0;
};

struct LogQuery {
    QString sql;
    Params params;
};

// The log query; without a filter (first display) it carries no conditions.
// The end day is included whole: the bound is the day after it.
LogQuery BuildLogQuery(const std::optional<LogFilter>& filter,
                       const QString& stateColumn = QStringLiteral("FStatement"));
// "开始", "操作被取消", "操作成功", "操作失败"; "" for any other state.
QString LogStateText(int state);
inline constexpr char kLogHeading[] = "日期/时间|用户名称|操作|状态|计算机名称|操作系统|";
inline constexpr char kLogLayoutId[] = "Log";
inline constexpr char kLogTitle[] = "上机日志";

class frmShowLog : public QWidget, public common::ChildCommands, public common::LedgerWindow {
    Q_OBJECT
public:
    explicit frmShowLog(Db& db, QWidget* parent = nullptr);
    ~frmShowLog() override;

    LedgerGrid& ledger() { return *ldg; }
    // Sets the grid's column count to 6.
    void SetLdgFormat(LedgerGrid& grid);
    // The export's columns: the common ones with width 40 and no type.
    void describeExport(common::ExpData& exp) override;
    // Answers the export's row request: every cell trimmed and cut to 40 bytes.
    void ExpData_LoadData(std::int32_t nRow, common::ColData& colData) override;

    // ChildCommands
    bool runChildCommand(const QString& command) override;
    bool childCommandEnabled(const QString& command) const override;
    CommandBar* childBar() override { return m_bar; }
    // The window menu's 工具条 is ticked while the tool strip shows.
    void bandOpened(const QString& band) override;
    // LedgerWindow
    LedgerGrid& ledgerGrid() override { return *ldg; }
    common::LedgerPageSettings& ledgerPageSettings() override { return m_page; }
    QString printKey() const override;
    QString exportTitle() const override;
    void resetColumnWidths() override { defaultWidths(); }
    void saveLedgerLayout() override;

    // Commands by tool name: "Print", "ButtonPrint", "PrintPre", "Close",
    // "Filter", "Refresh", "ToolStrip" (shows or hides the tool strip) and
    // the shared ledger commands ("PrintSetup", "Export", "PageSetup",
    // "TitleFont", "Font", "ColWidth"); "SubLdg" is accepted and does
    // nothing.  False for any other name.
    bool runCommand(const QString& tool);
    // Runs the log query with the filter (the filter dialog's "OK").
    void applyFilter(const LogFilter& filter);
    // A filter dialog installed here replaces the window's own for the Filter
    // command (and the shell shows it before the window opens).  Without one
    // the Filter command shows the log page of dlgPrintAcctFilter, which the
    // window loads at its first use and keeps until it closes.
    using FilterDialog = std::function<bool(LogFilter& filter)>;
    static FilterDialog InstallFilterDialog(FilterDialog dialog);
    static FilterDialog InstalledFilterDialog();
    // Prepares the shared filter dialog for the log, shows it modally and,
    // when it comes back with "OK", reads its conditions into `filter`.
    bool runLogFilterDialog(LogFilter& filter);

    // The row text the grid asks for.
    QString rowText(int row);
    // The tool strip above the list and its buttons.
    QFrame* picToolbar = nullptr;
    QToolButton* btnClose = nullptr;
    const common::LedgerPageSettings& pageSettings() const { return m_page; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void runQuery(const std::optional<LogFilter>& filter);
    void firstActivation();
    void defaultWidths();
    // The width in twips that shows the longest text of a field of the
    // listed entries in the grid's font.
    int widestText(int field);
    void print(int action);

    Db& m_db;
    LedgerGrid* ldg = nullptr;
    CommandBar* m_bar = nullptr;
    common::LedgerPageSettings m_page;
    common::SnapshotRecordset m_rs;
    std::int32_t m_pos = 0;
    bool m_firstActivation = true;
    bool m_saved = false;
    std::optional<LogFilter> m_filter;  // the last confirmed filter
    dlgPrintAcctFilter* m_filterDialog = nullptr;
};

// The conditions of the filter dialog's log page: the dates; the user, the
// function group letter and the state when their lists are not on "(全部)".
LogFilter ReadLogFilter(const dlgPrintAcctFilter& dialog);

}  // namespace qb::admin
