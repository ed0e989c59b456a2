#pragma once
// BookWindow: the shell every book window is built on (detail ledger,
// general ledger, balance books, counter-account summary, ...).
//
// What the shell holds:
//   - three ledger grids: the screen grid `ldg`, the hidden print grid
//     `ldgPrint` (every page of the run) and the hidden cover grid `LdgCover`
//     (the ledger start table);
//   - labels `lblPeriod` and `lblCy` at the top right, and a top row a
//     window may add its own labels to (topRow());
//   - its own CommandBar (File and View menus; the frame shows them while
//     the window is active, through ChildCommands).  The frame's own menus
//     and ledger tool bar carry Print, PrintPre, Filter, Refresh and the
//     page moves and forward them (runChildCommand), so the window's bar
//     does not repeat them;
//   - hidden buttons btnFilter, btnRefresh, btnPrint, btnPrintPreview,
//     btnMoveFirst/Prev/Next/Last that other windows press;
//   - the names of its page moves (setup.pageMoves, from the table of
//     page_moves.h), which the frame's View menu and page buttons take
//     while the window is active.
//
// Commands run by tool name through Bar_Click (names compare without regard
// to case; an unknown name does nothing).  The shell runs these itself:
//   Close, ExitSystem (the frame's exit), UseNotePrint, PrintCover, PrintPreviewCover, Print, PrintPre,
//   PrintCurr, PrintPreviewCurr, PrintSetup, PageSetup, TitleFont, Font,
//   CoverTitleFont, CoverFont, and Add, Modify, Delete when the window
//   gives their handlers (setup.rows)
// and hands every other name to runContentCommand(), which the window
// overrides (Filter, Refresh, First, Prev, Next, Last, ColWidth, Export,
// ExportCur and the window's own commands).  Tools a window lists in
// setup.menuOnlyTools run from its menus only: Bar_Click answers false.
// The tools a window does without (setup.tools: the cover, the current
// page, pre-printed forms) are not made at all: their names are unknown.
//
// The print right is data (setup.printRight): a rights triple (the general
// books ask HasAccess(110, object, 256)), a test of the window's own, or
// none.  Without it the print, preview, print set-up, export and cover
// tools are disabled.  The operation log takes the ids of setup.log
// (states 1 started, 2 cancelled, 3 done, 4 failed).  Both may change while
// the window is open (setPrintRight, setLogIds), as a window that switches
// between reports does.
//
// Add, Modify and Delete: with a handler the frame's tools of that name run
// it, and the Delete key on the grid runs the delete handler.
//
// Export: exportBook() runs the export protocol (common::ExpData) with the
// window's columns and rows, logs it and reports a failure.
//
// A window built on the shell:
//   1. derives from BookWindow, passing its BookWindowSetup;
//   2. sets up the columns and row requests of ldg (and ldgPrint) itself;
//   3. adds its content tools with addContentTool() and runs them in
//      runContentCommand() (Filter, Refresh, First, Prev, Next, Last come
//      from the frame and need no tool of their own);
//   4. answers contentToolEnabled() (page tools, drill-down, ...) and calls
//      updateTools() whenever those answers change;
//   5. overrides the hooks it needs:
//        layoutId()/saveLayoutIfApplied()/saveLayout()  its stored layout;
//        buildAllPages()    "print all pages" needs every page in ldgPrint;
//        beforePrint()      e.g. empty a carried-row map;
//        noteDocumentType() the pre-printed document type of the page
//                           (empty: none, "使用套打" stays disabled);
//        printOnNote()      prints or previews on the pre-printed form;
//                           false falls back to the grid print;
//        beforeGridPrint()/afterGridPrint()  around a print or preview
//                           of the grid (never around one on a form).
//
// Print set-up: with pre-printed forms in use for the window's document
// type, the form set-up of that type; otherwise the printer settings stored
// under printKey().  The frame's own 打印设置 item gives way to the
// window's while the window is active.
//
// Printing without a pre-printed form: the print grid (all pages) or the
// screen grid (current page) gets the print footer and its print action (5
// print, 7 preview), which goes through LedgerPrinting() (tests install a
// recording host).  The cover: LayoutLedgerCoverPage(setup.coverTitle).

#include "common/child_commands.h"
#include "books/shell/book_export.h"
#include "common/ledger_layouts.h"
#include "db/oplog.h"
#include "platform/qt_fwd.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>

namespace qb {
class CommandBar;
class Db;
class LedgerGrid;
}  // namespace qb

namespace qb::common {
class ColData;
class ExpData;
class dlgPageSetup;
}  // namespace qb::common

namespace qb::books {

// Who may print: a rights triple asked without a message, a test of the
// window's own (a report whose right depends on the report open), or no one
// is asked.
class BookPrintRight {
public:
    // HasAccess(objectType, object, mask).
    static BookPrintRight access(std::int32_t objectType, std::int32_t object, std::int32_t mask);
    // The general books' right: HasAccess(110, object, 256).
    static BookPrintRight book(std::int32_t object) { return access(110, object, 256); }
    static BookPrintRight test(std::function<bool()> test);
    static BookPrintRight none();

    bool granted() const;
    bool asksNothing() const { return m_kind == Kind::None; }

private:
    enum class Kind { Access, Test, None };
    Kind m_kind = Kind::Access;
    std::int32_t m_objectType = 110, m_object = 4, m_mask = 256;
    std::function<bool()> m_test;
};

// Operation-log function ids of the shell's commands; an empty id is not
// logged.
struct BookLogIds {
    QString print = QStringLiteral("F003010");  // print, preview, current page
    QString preview;  // the preview's own id; empty: the print id
    QString coverPrint = QStringLiteral("F003035");
    QString coverPreview = QStringLiteral("F003010");
    QString pageSetup = QStringLiteral("F003007");
    QString titleFont = QStringLiteral("F003008");
    QString font = QStringLiteral("F003009");
    QString coverTitleFont = QStringLiteral("F003037");
    QString coverFont = QStringLiteral("F003038");
    // The state each font dialog logs when it is cancelled: the detail
    // ledger counts a cancelled cover font as failed.
    int titleFontCancelled = db::LogState::Cancelled;
    int fontCancelled = db::LogState::Cancelled;
    int coverTitleFontCancelled = db::LogState::Failed;
    int coverFontCancelled = db::LogState::Failed;
    // Whether the cover title font logs its start (state 1).
    bool coverTitleFontStart = true;
    // Every font dialog logs a cancel as cancelled (state 2).
    void cancelFontsAsCancelled() {
        titleFontCancelled = fontCancelled = coverTitleFontCancelled = coverFontCancelled = db::LogState::Cancelled;
    }
};

// Which of the shell's own tools a window has.
struct BookShellTools {
    bool cover = true;        // 封面打印, 封面打印预览 and the two cover fonts
    bool currentPage = true;  // print and preview of the page on screen
    bool notePrint = true;    // 使用套打
    // A pre-printed note type the tool only switches on and off (the window
    // prints other documents on it, not its pages): the tool is enabled with
    // the print right and checked while the type is in use.
    QString noteSwitchType;
};

// The frame's Add, Modify and Delete: a handler makes the command exist
// (Delete also takes the Delete key); `enabled`, when given, is asked with
// "Add", "Modify" or "Delete" before the command runs.
struct BookRowCommands {
    std::function<void()> add, modify, remove;
    std::function<bool(const QString& command)> enabled;
};

// What a book window gives the shell.  Defaults are the detail ledger's.
struct BookWindowSetup {
    QString windowName = QStringLiteral("frmSubLdg");  // object name; starts the print-settings key
    BookPrintRight printRight = BookPrintRight::book(4);
    BookLogIds log;
    BookShellTools tools;
    BookRowCommands rows;
    QString coverTitle = QStringLiteral(" 明 细 账");
    // Captions of the current-page and export items.
    QString printCurrCaption = QStringLiteral("打印当前明细账(&E)...");
    QString previewCurrCaption = QStringLiteral("预览当前明细账(&U)...");
    QString exportCaption = QStringLiteral("引出明细账");
    QString exportCurCaption = QStringLiteral("引出当前明细账");
    QString fontCaption = QStringLiteral("表格字体(&F)...");
    QString helpTopic;  // F1; empty: the window's object name
    // A failed export names the error (with detailed errors on); off: the
    // plain message only.
    bool exportErrorDetail = true;
    // Tools the window's menus run but Bar_Click does not (it answers false).
    QStringList menuOnlyTools;
    // What the frame's page moves call the window's pages (page_moves.h);
    // empty: the frame's own 第一页 ... 最后一页.
    common::PageMoveTexts pageMoves;
};

// The setup of a book read as one report: no cover, no current-page print,
// 引出... in the file menu.  `firstLog` is the number of its page-setup log
// id (4017: F004017); the title font, font and print ids follow it.
BookWindowSetup ReportBookSetup(const QString& windowName, int printBook, int firstLog);
// The setup of a paged ledger with a cover, no current-page print: the page
// log ids as above, the cover's print, title font and font ids from
// `firstCoverLog` on (its preview logs as the print does).
BookWindowSetup LedgerBookSetup(const QString& windowName, int printBook, int firstLog, int firstCoverLog,
                                const QString& coverTitle);

// The frame's menu band names the shell's tools go into.
inline constexpr char kFileBand[] = "mnuFile";
inline constexpr char kViewBand[] = "mnuView";

class BookWindow : public QWidget, public common::ChildCommands {
    Q_OBJECT
public:
    BookWindow(Db& db, BookWindowSetup setup, QWidget* parent = nullptr);
    ~BookWindow() override;

    // The command road: runs the tool (any letter case).  False for an
    // unknown name or a disabled tool.
    bool Bar_Click(const QString& tool);
    // Called when one of the frame's menus opens: refreshes the menu states.
    void BarBandOpen(const QString& band);
    void bandOpened(const QString& band) override { BarBandOpen(band); }

    // Whether a tool of the window's bar is enabled now (false when unknown).
    bool toolEnabled(const QString& tool) const;
    // The window's print right, without a message.
    bool printRight() const;
    // A window that switches report changes its right and log ids; the
    // tools follow at once.
    void setPrintRight(BookPrintRight right);
    void setLogIds(BookLogIds ids);
    void setRowCommands(BookRowCommands commands);
    // A window whose pages change kind renames its page moves; the frame
    // follows at once.
    void setPageMoves(common::PageMoveTexts texts);

    // How exportBook() meets its file (empty: the save dialog).
    BookExportRunner exportRun;

    LedgerGrid& screenGrid() { return *ldg; }
    LedgerGrid& printGrid() { return *ldgPrint; }
    LedgerGrid& coverGrid() { return *LdgCover; }
    CommandBar* bar() { return m_bar; }
    common::LedgerPageSettings& pageSettings() { return m_page; }
    const BookWindowSetup& setup() const { return m_setup; }
    // F1's topic; a window whose lists or modes have topics of their own
    // sets it as it switches.
    void setHelpTopic(const QString& topic) { m_setup.helpTopic = topic; }
    Db& db() { return m_db; }
    // "<window name><caption>": the key of the window's print settings.
    QString printKey() const;
    QLabel* periodLabel() { return lblPeriod; }
    QLabel* currencyLabel() { return lblCy; }
    QPushButton* hiddenButton(const QString& name) const;

    // ChildCommands
    bool runChildCommand(const QString& command) override;
    bool childCommandEnabled(const QString& command) const override;
    CommandBar* childBar() override { return m_bar; }
    common::ToolbarKind toolbarKind() const override { return common::ToolbarKind::Report; }
    bool offersFilter() const override { return true; }
    common::PageMoveTexts pageMoveTexts() const override { return m_setup.pageMoves; }

protected:
    // Adds a content tool to a menu band (kFileBand or kViewBand).
    void addContentTool(const QString& band, const QString& name, const QString& caption);
    void addSeparator(const QString& band);
    // The row above the grid; lblPeriod and lblCy sit at its right end.
    QHBoxLayout* topRow() { return m_top; }

    // Content commands (the tool name as declared, whatever case was clicked).
    virtual bool runContentCommand(const QString& tool);
    virtual bool contentToolEnabled(const QString& tool) const;

    // Stored layout.
    virtual QString layoutId() const { return QString(); }
    virtual void saveLayoutIfApplied() { saveLayout(); }
    virtual void saveLayout();

    // The caption of a column in the page-setup dialog's list.
    virtual QString columnCaption(int col);
    // Page setup.  The title box stays greyed unless the window edits its
    // print title there; afterPageSetup runs once a confirmed dialog has
    // been applied and the layout stored (false logs the command as failed).
    virtual bool pageSetupEditsTitle() const { return false; }
    virtual bool afterPageSetup() { return true; }
    // The filled page-setup dialog before it is shown (a window hides the
    // boxes that do not apply to it).
    virtual void preparePageSetup(common::dlgPageSetup& dialog) { (void)dialog; }
    // Whether Print and PrintPre are offered now (with the print right): a
    // window whose list can be empty answers whether it has rows.
    virtual bool hasPagesToPrint() const { return true; }
    // Whether a shell command of the View menu (PageSetup, TitleFont, Font)
    // is offered now; the shell asks the print right of print tools itself.
    virtual bool shellToolEnabled(const QString& tool) const {
        (void)tool;
        return true;
    }

    // Printing hooks.
    virtual void buildAllPages() {}
    virtual void beforePrint(LedgerGrid& source, bool allPages) {
        (void)source;
        (void)allPages;
    }
    virtual QString noteDocumentType() const { return QString(); }
    // False for a window that keeps "使用套打" for the document type (the
    // detail ledger of the type prints on the form) but prints on plain
    // paper itself: its print set-up is then the printer's too.
    virtual bool printsOnForms() const { return true; }
    virtual bool printOnNote(int action, LedgerGrid& source) {
        (void)action;
        (void)source;
        return false;
    }
    // The footer is applied; the print action follows.
    virtual void beforeGridPrint(LedgerGrid& source, bool preview) {
        (void)source;
        (void)preview;
    }
    virtual void afterGridPrint(LedgerGrid& source) { (void)source; }

    // Re-reads every tool state (print right, pre-printed item, content
    // tools) and tells the frame.
    void updateTools();

    // The hidden button btnVchNav the voucher window presses to step
    // through the book's vouchers: its tag goes in as the step ("First",
    // "Prev", "Next", "Last") and comes back as `navigate`'s answer.
    QPushButton* addVoucherNavButton(std::function<QString(const QString& step)> navigate);
    // A double click on a body row, and Enter (which the grid reports as
    // one), runs `plain`; with Ctrl held, `withCtrl`.
    void onRowDrill(std::function<void()> plain, std::function<void()> withCtrl);

    // The export protocol over the window's rows: `describe` sets the
    // columns and the row count, `load` answers each row.  Logged under
    // `logId` when given (1, then 3 written, 2 cancelled, 4 failed); a
    // failure is reported.  1 written, 0 cancelled, -1 failed.
    int exportBook(const QString& title, const QString& logId, const std::function<void(common::ExpData&)>& describe,
                   std::function<void(std::int32_t row, common::ColData& data)> load);
    // 引出为自定义报表: the screen grid saved as a new custom report.  The
    // reports module tells the outcome (one box when saved, nothing when the
    // user cancels the name or lacks the right).  Logged under `logId` when
    // given (1, then 3 saved, 2 not).  True when saved.
    bool saveAsCustomReport(const QString& logId = QString());

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

    LedgerGrid* ldg = nullptr;
    LedgerGrid* ldgPrint = nullptr;
    LedgerGrid* LdgCover = nullptr;
    QLabel* lblPeriod = nullptr;
    QLabel* lblCy = nullptr;
    CommandBar* m_bar = nullptr;
    common::LedgerPageSettings m_page;
    common::LedgerPageSettings m_coverPage;

private:
    QString canonicalTool(const QString& tool) const;
    bool runTool(const QString& tool);
    bool runShellCommand(const QString& tool);
    void printPages(bool allPages, bool preview);
    void printCover(bool preview);
    void printSetup();
    void pageSetup();
    void chooseFont(bool title, bool cover);
    void toggleNotePrint();
    void keepExitLast();
    void nameUnnamedGrid(LedgerGrid& grid) const;
    void exitProgram();
    bool notePrintAvailable() const;
    bool notePrintInUse() const;
    bool rowCommandEnabled(const QString& name) const;
    void log(const QString& id, int state) const;

    Db& m_db;
    BookWindowSetup m_setup;
    QHBoxLayout* m_top = nullptr;
    QStringList m_contentTools;
    bool m_closing = false;
};

}  // namespace qb::books
