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
//     btnMoveFirst/Prev/Next/Last that other windows press.
//
// Commands run by tool name through Bar_Click (names compare without regard
// to case; an unknown name does nothing).  The shell runs these itself:
//   Close, UseNotePrint, PrintCover, PrintPreviewCover, Print, PrintPre,
//   PrintCurr, PrintPreviewCurr, PrintSetup, PageSetup, TitleFont, Font,
//   CoverTitleFont, CoverFont
// and hands every other name to runContentCommand(), which the window
// overrides (Filter, Refresh, First, Prev, Next, Last, ColWidth, Export,
// ExportCur and the window's own commands).  Tools a window lists in
// setup.menuOnlyTools run from its menus only: Bar_Click answers false.
//
// The print right is HasAccess(110, setup.rightsObject, 256): without it the
// print, preview, print set-up, export and cover tools are disabled.  The
// operation log takes the ids of BookWindowSetup (states 1 started, 2
// cancelled, 3 done, 4 failed).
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
#include "common/ledger_layouts.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace qb {
class CommandBar;
class Db;
class LedgerGrid;
}  // namespace qb

namespace qb::books {

// What a book window gives the shell.  Defaults are the detail ledger's.
struct BookWindowSetup {
    QString windowName = QStringLiteral("frmSubLdg");  // object name; starts the print-settings key
    std::int32_t rightsObject = 4;                       // HasAccess(110, object, 256)
    // Operation-log function ids.
    QString logPrint = QStringLiteral("F003010");        // print, preview, current page
    QString logCoverPrint = QStringLiteral("F003035");
    QString logCoverPreview = QStringLiteral("F003010");
    QString logPageSetup = QStringLiteral("F003007");
    QString logTitleFont = QStringLiteral("F003008");
    QString logFont = QStringLiteral("F003009");
    QString logCoverTitleFont = QStringLiteral("F003037");
    QString logCoverFont = QStringLiteral("F003038");
    QString coverTitle = QStringLiteral(" 明 细 账");
    // Captions of the current-page and export items.
    QString printCurrCaption = QStringLiteral("打印当前明细账(&E)...");
    QString previewCurrCaption = QStringLiteral("预览当前明细账(&U)...");
    QString exportCaption = QStringLiteral("引出明细账");
    QString exportCurCaption = QStringLiteral("引出当前明细账");
    QString helpTopic;  // F1; empty: the window's object name
    // Tools the window's menus run but Bar_Click does not (it answers false).
    QStringList menuOnlyTools;
};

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

    // Whether a tool of the window's bar is enabled now (false when unknown).
    bool toolEnabled(const QString& tool) const;
    // The print right of the window's rights object, without a message.
    bool printRight() const;

    LedgerGrid& screenGrid() { return *ldg; }
    LedgerGrid& printGrid() { return *ldgPrint; }
    LedgerGrid& coverGrid() { return *LdgCover; }
    CommandBar* bar() { return m_bar; }
    common::LedgerPageSettings& pageSettings() { return m_page; }
    const BookWindowSetup& setup() const { return m_setup; }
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

    // Printing hooks.
    virtual void buildAllPages() {}
    virtual void beforePrint(LedgerGrid& source, bool allPages) {
        (void)source;
        (void)allPages;
    }
    virtual QString noteDocumentType() const { return QString(); }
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
    bool notePrintAvailable() const;
    bool notePrintInUse() const;
    void log(const QString& id, int state) const;

    Db& m_db;
    BookWindowSetup m_setup;
    QHBoxLayout* m_top = nullptr;
    QStringList m_contentTools;
    bool m_closing = false;
};

}  // namespace qb::books
