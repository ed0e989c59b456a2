/*
 * Carries what the book windows share: the page grid, two hidden grids for printing and covers, a
 * command bar, and the print, font, page setup, export and logging steps. Menu clicks, hidden
 * buttons, frame commands and keys all meet in runTool, which settles the name's spelling, checks
 * that the command is enabled, and tries the shell's commands before the window's own. The setup
 * given at construction decides which tools exist, while rights and log ids are read from it at
 * each use. Printing works on the on-screen grid for the current page and on the hidden print grid
 * for all pages.
 */
#include "books/shell/book_window.h"

#include "admin/rights.h"
#include "books/shell/ledger_helpers.h"
#include "common/export/export_protocol.h"
#include "common/form_helpers.h"
#include "common/ledger_headers.h"
#include "common/messages.h"
#include "common/note_print_setup.h"
#include "common/page_setup.h"
#include "common/print_settings.h"
#include "common/report_hooks.h"
#include "common/progress.h"
#include "common/toolbar_helpers.h"
#include "db/oplog.h"
#include "platform/command_bar/command_bar.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"
#include "voucher/print/dlgNotePrintSetup.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <iterator>
#include <memory>

namespace qb::books {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Decides whether a tool is put on the bar at all; whether it is enabled is a separate question,
// answered by toolEnabled.
enum class ToolGroup { Always, Cover, CurrentPage, NotePrint };

// One row of the shell's menu table. A null caption means that the text comes from the window's
// setup, so a row added with one needs its own case in the constructor.
struct ShellTool {
    const char* band;
    const char* name;
    const char* caption;
    ToolGroup group = ToolGroup::Always;
};

// The shell's own commands, in menu order.  The frame's own menus already
// carry Print, PrintPre, Filter, Refresh and the page moves (it forwards
// them to the active window), so those stay off the merged menus.
const ShellTool kShellTools[] = {
    {kFileBand, "Close", "关闭(&C)"},
    {kFileBand, "UseNotePrint", "使用套打(&N)", ToolGroup::NotePrint},
    {kFileBand, "PrintCover", "封面打印", ToolGroup::Cover},
    {kFileBand, "PrintPreviewCover", "封面打印预览", ToolGroup::Cover},
    {kFileBand, "PrintCurr", nullptr, ToolGroup::CurrentPage},
    {kFileBand, "PrintPreviewCurr", nullptr, ToolGroup::CurrentPage},
    {kFileBand, "PrintSetup", "打印设置(&R)..."},
    // Last in the File menu, after the window's own items (keepExitLast):
    // the frame's own 退出 gives way to it while the window is active.
    {kFileBand, "ExitSystem", "退出(&X)"},
    {kViewBand, "PageSetup", "页面设置(&G)..."},
    {kViewBand, "TitleFont", "标题字体(&T)..."},
    {kViewBand, "Font", "表格字体(&F)..."},
    {kViewBand, "CoverTitleFont", "封面标题字体...", ToolGroup::Cover},
    {kViewBand, "CoverFont", "封面表格字体...", ToolGroup::Cover},
};
// Commands the frame forwards (ChildCommands), run by the shell or the window.
const char* const kForwarded[] = {"Print", "PrintPre", "Filter", "Refresh", "First", "Prev", "Next", "Last"};
// The frame's row commands, there when the window gives a handler.
const char* const kRowCommands[] = {"Add", "Modify", "Delete"};
// Tools that need the print right.
const char* const kPrintTools[] = {"Print",  "PrintPre",  "PrintSetup", "PrintCurr",        "PrintPreviewCurr",
                                   "Export", "ExportCur", "PrintCover", "PrintPreviewCover", "UseNotePrint"};
const char* const kHiddenButtons[] = {"btnFilter",    "btnRefresh",  "btnPrint",    "btnPrintPreview",
                                      "btnMoveFirst", "btnMovePrev", "btnMoveNext", "btnMoveLast"};
// Runs parallel to kHiddenButtons: the same index gives the button and its command, so index 5
// pairs btnMovePrev with Prev. The constructor takes its count from the button list, so both must
// be changed together.
const char* const kHiddenButtonTools[] = {"Filter", "Refresh", "Print", "PrintPre", "First", "Prev", "Next", "Last"};

// Compares with exact case, so callers pass the spelling of the tables, as canonicalTool returns
// it.
bool IsPrintTool(const QString& tool) {
    for (const char* t : kPrintTools)
        if (tool == QLatin1String(t))
            return true;
    return false;
}

bool HasGroup(const BookShellTools& tools, ToolGroup group) {
    switch (group) {
    case ToolGroup::Always: return true;
    case ToolGroup::Cover: return tools.cover;
    case ToolGroup::CurrentPage: return tools.currentPage;
    case ToolGroup::NotePrint: return tools.notePrint;
    }
    return true;
}

// Returns a reference into `rows`, valid only until the commands are replaced. Any name other than
// Add or Modify yields the remove handler, so the name must already be known to be a row command.
const std::function<void()>& RowHandler(const BookRowCommands& rows, const QString& name) {
    if (name == QLatin1String("Add"))
        return rows.add;
    if (name == QLatin1String("Modify"))
        return rows.modify;
    return rows.remove;
}

}  // namespace

// Stores the question rather than its answer: the access check is made each time granted() is
// called, so a right changed during the session takes effect.
BookPrintRight BookPrintRight::access(std::int32_t objectType, std::int32_t object, std::int32_t mask) {
    BookPrintRight r;
    r.m_kind = Kind::Access;
    r.m_objectType = objectType;
    r.m_object = object;
    r.m_mask = mask;
    return r;
}

BookPrintRight BookPrintRight::test(std::function<bool()> test) {
    BookPrintRight r;
    r.m_kind = Kind::Test;
    r.m_test = std::move(test);
    return r;
}

BookPrintRight BookPrintRight::none() {
    BookPrintRight r;
    r.m_kind = Kind::None;
    return r;
}

// Asked on every tool update, hence the final false, where AskBookRight passes true to have the
// refusal shown. A Test right without a function is refused, while None grants.
bool BookPrintRight::granted() const {
    switch (m_kind) {
    case Kind::Access: return admin::HasAccess(m_objectType, m_object, m_mask, false);
    case Kind::Test: return m_test && m_test();
    case Kind::None: return true;
    }
    return false;
}


namespace {

// Pads the number with zeros to six digits: 7 becomes F000007 and 20103 becomes F020103.
QString LogId(int number) {
    return QStringLiteral("F%1").arg(number, 6, 10, QLatin1Char('0'));
}

// Takes four consecutive log numbers from firstLog: with 20100, page setup is F020100, title font
// F020101, table font F020102 and print F020103. No preview id is set here; while that one is
// empty, printPages logs a preview under the print id.
BookWindowSetup PagedBookSetup(const QString& windowName, int printBook, int firstLog) {
    BookWindowSetup s;
    s.windowName = windowName;
    s.printRight = BookPrintRight::book(printBook);
    s.tools.currentPage = false;
    s.log.pageSetup = LogId(firstLog);
    s.log.titleFont = LogId(firstLog + 1);
    s.log.font = LogId(firstLog + 2);
    s.log.print = LogId(firstLog + 3);
    s.exportCaption = QString::fromUtf8("引出...");
    return s;
}

}  // namespace

BookWindowSetup ReportBookSetup(const QString& windowName, int printBook, int firstLog) {
    BookWindowSetup s = PagedBookSetup(windowName, printBook, firstLog);
    s.tools.cover = false;
    return s;
}

// Adds the cover's ids to the paged setup. Cover printing, cover title font and cover font take
// three consecutive numbers from firstCoverLog, while the cover preview shares the book's print
// id, so that one must be filled before it is copied.
BookWindowSetup LedgerBookSetup(const QString& windowName, int printBook, int firstLog, int firstCoverLog,
                                const QString& coverTitle) {
    BookWindowSetup s = PagedBookSetup(windowName, printBook, firstLog);
    s.log.coverPreview = s.log.print;
    s.log.coverPrint = LogId(firstCoverLog);
    s.log.coverTitleFont = LogId(firstCoverLog + 1);
    s.log.coverFont = LogId(firstCoverLog + 2);
    s.coverTitle = coverTitle;
    return s;
}

// `setup` is moved into m_setup in the initializer list, so the body has to read m_setup. The tool
// groups are applied here once: changing them afterwards would add or remove no menu item.
BookWindow::BookWindow(Db& db, BookWindowSetup setup, QWidget* parent)
    : QWidget(parent), m_db(db), m_setup(std::move(setup)) {
    // The object name is part of the print settings key and stands in for a help topic that is not
    // set, so renaming a window detaches it from the print settings stored for it.
    setObjectName(m_setup.windowName);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_top = new QHBoxLayout;
    m_top->setContentsMargins(6, 2, 10, 2);
    m_top->addStretch();
    lblPeriod = new QLabel(this);
    lblPeriod->setObjectName(QStringLiteral("lblPeriod"));
    lblCy = new QLabel(this);
    lblCy->setObjectName(QStringLiteral("lblCy"));
    m_top->addWidget(lblPeriod);
    m_top->addSpacing(12);
    m_top->addWidget(lblCy);
    layout->addLayout(m_top);
    ldg = new LedgerGrid(this);
    ldg->setObjectName(QStringLiteral("ldg"));
    layout->addWidget(ldg, 1);
    // The print and cover grids are never shown: they only lay out pages.
    ldgPrint = new LedgerGrid(this);
    ldgPrint->setObjectName(QStringLiteral("ldgPrint"));
    ldgPrint->hide();
    LdgCover = new LedgerGrid(this);
    LdgCover->setObjectName(QStringLiteral("LdgCover"));
    LdgCover->hide();
    setFocusProxy(ldg);

    m_bar = new CommandBar(nullptr, this);
    m_bar->addBand(QLatin1String(kFileBand), u("文件(&F)"), CommandBar::BandKind::Menu);
    m_bar->addBand(QLatin1String(kViewBand), u("查看(&V)"), CommandBar::BandKind::Menu);
    for (const ShellTool& t : kShellTools) {
        if (!HasGroup(m_setup.tools, t.group))
            continue;
        // The separator goes in directly before the exit command, where keepExitLast looks for it
        // when it moves the pair.
        if (qstrcmp(t.name, "ExitSystem") == 0)
            m_bar->addSeparator(QLatin1String(kFileBand));
        QString caption = t.caption ? u(t.caption) : QString();
        if (qstrcmp(t.name, "PrintCurr") == 0)
            caption = m_setup.printCurrCaption;
        else if (qstrcmp(t.name, "PrintPreviewCurr") == 0)
            caption = m_setup.previewCurrCaption;
        else if (qstrcmp(t.name, "Font") == 0)
            caption = m_setup.fontCaption;
        // The last argument is true for UseNotePrint alone, the one tool whose check mark
        // updateTools sets.
        m_bar->addTool(QLatin1String(t.band), QLatin1String(t.name), caption,
                       QLatin1String(t.band) == QLatin1String(kFileBand) ? QStringLiteral("File")
                                                                          : QStringLiteral("View"),
                       qstrcmp(t.name, "UseNotePrint") == 0);
    }
    // Goes to runTool and not to Bar_Click, because Bar_Click refuses the names in menuOnlyTools,
    // which a click in the menu must still be able to run.
    connect(m_bar, &CommandBar::toolClicked, this, [this](const QString&, const QString& name) { runTool(name); });

    for (std::size_t i = 0; i < std::size(kHiddenButtons); ++i) {
        auto* b = new QPushButton(this);
        b->setObjectName(QLatin1String(kHiddenButtons[i]));
        b->hide();
        // Each handler captures its own copy of the name, since it runs long after the loop has
        // ended.
        const QString tool = QLatin1String(kHiddenButtonTools[i]);
        connect(b, &QPushButton::clicked, this, [this, tool] {
            // The frame's print buttons print with the window's stored setting.
            if (tool == QLatin1String("Print") || tool == QLatin1String("PrintPre"))
                common::LoadFormPrintSettings(printKey());
            Bar_Click(tool);
        });
    }

    common::SetLedgerFooter(*ldg, 0);
    common::SetLedgerFooter(*ldgPrint, 0);
    common::InstallBarShortcuts(this, [this]() -> const CommandBar* { return m_bar; });
}

BookWindow::~BookWindow() = default;

// Built afresh at each call because the title can change. Settings saved under one title are not
// found under another, so saving and loading must see the same title.
QString BookWindow::printKey() const {
    return objectName() + windowTitle();
}

// Looks among the window's direct children only, so a button placed inside a nested widget is not
// found; the result is null when there is none.
QPushButton* BookWindow::hiddenButton(const QString& name) const {
    return findChild<QPushButton*>(name, Qt::FindDirectChildrenOnly);
}

// A tool may be added to both bands: its name is then listed once, and updateTools sets it in each
// band that carries it. New items land behind the exit command, which therefore has to be moved
// back to the end.
void BookWindow::addContentTool(const QString& band, const QString& name, const QString& caption) {
    m_bar->addTool(band, name, caption, band == QLatin1String(kFileBand) ? QStringLiteral("File")
                                                                          : QStringLiteral("View"));
    if (!m_contentTools.contains(name))
        m_contentTools << name;
    keepExitLast();
}

void BookWindow::addSeparator(const QString& band) {
    m_bar->addSeparator(band);
    keepExitLast();
}

// Moves the exit command and its separator to the end of the File menu. From Close, separator,
// Exit, Export, the separator goes last first and then Exit, which leaves Close, Export,
// separator, Exit. Moving them in the other order would leave the separator at the bottom. When
// Exit is already last nothing is touched, so repeated calls do no harm.
void BookWindow::keepExitLast() {
    QMenu* menu = m_bar->menu(QLatin1String(kFileBand));
    QAction* exit = m_bar->tool(QLatin1String(kFileBand), QStringLiteral("ExitSystem"));
    if (!menu || !exit)
        return;
    const QList<QAction*> actions = menu->actions();
    // `actions` is a copy taken before the moves, so this index keeps pointing at the right
    // entries while the menu itself changes.
    const qsizetype at = actions.indexOf(exit);
    if (at < 0 || at == actions.size() - 1)
        return;
    // The separator before it moves with it.
    if (at > 0 && actions.at(at - 1)->isSeparator()) {
        menu->removeAction(actions.at(at - 1));
        menu->addAction(actions.at(at - 1));
    }
    menu->removeAction(exit);
    menu->addAction(exit);
}

void BookWindow::exitProgram() {
    // Leaving the program is the frame's command, asked as from its own menu.
    if (common::ToolbarHost* host = common::CurrentToolbarHost())
        if (CommandBar* frame = host->frameBar())
            Q_EMIT frame->toolClicked(QString::fromLatin1(kFileBand), QStringLiteral("ExitSystem"));
}

bool BookWindow::printRight() const {
    return m_setup.printRight.granted();
}

// Refreshes the tools at once, so that the menus and the frame's buttons follow the new right
// without waiting for the next activation.
void BookWindow::setPrintRight(BookPrintRight right) {
    m_setup.printRight = std::move(right);
    updateTools();
}

// Needs no refresh of the tools: the ids are looked up when a command runs and do not affect what
// is enabled.
void BookWindow::setLogIds(BookLogIds ids) {
    m_setup.log = std::move(ids);
}

void BookWindow::setPageMoves(common::PageMoveTexts texts) {
    m_setup.pageMoves = std::move(texts);
    notifyChildCommandsChanged();
}

void BookWindow::setRowCommands(BookRowCommands commands) {
    m_setup.rows = std::move(commands);
    notifyChildCommandsChanged();
}

// Turns any letter case into the spelling of the tables, so "printpre" gives PrintPre, and gives
// an empty string for a name this window does not offer. The exact comparisons in toolEnabled and
// runShellCommand rely on this. A tool of a group left out of the setup is unknown here too, and a
// row command counts only while it has a handler.
QString BookWindow::canonicalTool(const QString& tool) const {
    for (const ShellTool& t : kShellTools)
        if (HasGroup(m_setup.tools, t.group) && tool.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return QLatin1String(t.name);
    for (const char* t : kForwarded)
        if (tool.compare(QLatin1String(t), Qt::CaseInsensitive) == 0)
            return QLatin1String(t);
    for (const char* t : kRowCommands)
        if (tool.compare(QLatin1String(t), Qt::CaseInsensitive) == 0 && RowHandler(m_setup.rows, QLatin1String(t)))
            return QLatin1String(t);
    for (const QString& t : m_contentTools)
        if (tool.compare(t, Qt::CaseInsensitive) == 0)
            return t;
    return QString();
}

// The order of the tests matters. The print right comes first, so no later answer can enable a
// print tool without it. UseNotePrint is a shell tool as well and must be caught before the loop.
// What is left, such as Filter, Refresh and the page moves, is for the window's content to decide.
bool BookWindow::toolEnabled(const QString& tool) const {
    const QString name = canonicalTool(tool);
    if (name.isEmpty())
        return false;
    if (IsPrintTool(name) && !printRight())
        return false;
    if (name == QLatin1String("UseNotePrint"))
        return notePrintAvailable();
    for (const ShellTool& t : kShellTools)
        if (name == QLatin1String(t.name))
            return shellToolEnabled(name);
    if (name == QLatin1String("Print") || name == QLatin1String("PrintPre"))
        return hasPagesToPrint();
    for (const char* t : kRowCommands)
        if (name == QLatin1String(t))
            return rowCommandEnabled(name);
    return contentToolEnabled(name);
}

// Without an `enabled` callback a row command that has a handler is always enabled; the callback
// can only narrow this.
bool BookWindow::rowCommandEnabled(const QString& name) const {
    if (!RowHandler(m_setup.rows, name))
        return false;
    return !m_setup.rows.enabled || m_setup.rows.enabled(name);
}

bool BookWindow::childCommandEnabled(const QString& command) const {
    return toolEnabled(command);
}

bool BookWindow::runChildCommand(const QString& command) {
    // The frame's print and preview buttons use the window's stored setting.
    if (command == QLatin1String(common::ChildCommand::Print) ||
        command == QLatin1String(common::ChildCommand::PrintPreview))
        common::LoadFormPrintSettings(printKey());
    return Bar_Click(command);
}

// The way in for hidden buttons, frame commands and keys. Names in menuOnlyTools are turned away
// here although the bar's own menu still runs them.
bool BookWindow::Bar_Click(const QString& tool) {
    for (const QString& t : m_setup.menuOnlyTools)
        if (tool.compare(t, Qt::CaseInsensitive) == 0)
            return false;
    return runTool(tool);
}

// Checks the enabled state again instead of relying on what the bar shows, which may be older than
// the data. False means unknown, disabled or not handled; the caller cannot tell which.
bool BookWindow::runTool(const QString& tool) {
    const QString name = canonicalTool(tool);
    if (name.isEmpty() || !toolEnabled(name))
        return false;
    if (runShellCommand(name))
        return true;
    return runContentCommand(name);
}

// Commands the shell does not know, such as Filter, Refresh and the page moves, end up here. The
// base handles none of them, so runTool reports them as not run.
bool BookWindow::runContentCommand(const QString&) {
    return false;
}

bool BookWindow::contentToolEnabled(const QString&) const {
    return false;
}

void BookWindow::BarBandOpen(const QString&) {
    updateTools();
}

// An empty layout id means that the book keeps no layout, and nothing is written.
void BookWindow::saveLayout() {
    const QString id = layoutId();
    if (!id.isEmpty())
        common::SaveLedgerLayout(m_db, id, m_page, *ldg);
}

QString BookWindow::columnCaption(int col) {
    return common::GetColumnCaption(*ldg, col);
}

// The button's Tag property carries both question and answer: the caller puts the step in it,
// clicks the button, and reads the result of `navigate` from the same property. The button is a
// child of the window and is deleted with it.
QPushButton* BookWindow::addVoucherNavButton(std::function<QString(const QString& step)> navigate) {
    auto* b = new QPushButton(this);
    b->setObjectName(QStringLiteral("btnVchNav"));
    b->hide();
    connect(b, &QPushButton::clicked, this,
            [b, navigate = std::move(navigate)] { b->setProperty("Tag", navigate(b->property("Tag").toString())); });
    return b;
}

void BookWindow::onRowDrill(std::function<void()> plain, std::function<void()> withCtrl) {
    // The grid reports Enter on a body row as a double click right after
    // the key itself: the key only notes its modifiers, so Enter opens one
    // thing (Ctrl+Enter the other), as a double click does.
    auto enterModifiers = std::make_shared<int>(-1);
    // The two connections share one integer through the shared pointer, because both outlive this
    // call. A value of -1 means that no Enter is pending.
    connect(ldg, &LedgerGrid::rowDoubleClicked, this, [enterModifiers, plain = std::move(plain),
                                                      withCtrl = std::move(withCtrl)](int) {
        // A real double click has no noted modifiers and reads the keyboard as it is now. The note
        // is cleared before the handler runs, so that it cannot colour the next double click.
        const int modifiers = *enterModifiers >= 0 ? *enterModifiers : int(QApplication::keyboardModifiers());
        *enterModifiers = -1;
        (modifiers & Qt::ControlModifier) ? withCtrl() : plain();
    });
    connect(ldg, &LedgerGrid::keyPressed, this, [this, enterModifiers](int key, int modifiers) {
        // Rows count from 1 and the fixed rows come first: with two of them the body begins at row
        // 3. Enter on a heading, or any other key, clears the note.
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        *enterModifiers = enter && ldg->currentRow() > ldg->fixedRows() ? modifiers : -1;
    });
}

// A command whose id is left empty is simply not logged, so a setup can leave out ids its book
// does not need.
void BookWindow::log(const QString& id, int state) const {
    if (!id.isEmpty())
        db::WriteLog(m_db, id, state);
}

// A window with a document type of its own must also be able to prepare that form. One with only a
// switch type needs the print right and nothing more. The right is tested first, so no form is
// prepared for a user who may not print.
bool BookWindow::notePrintAvailable() const {
    const QString type = noteDocumentType();
    if (type.isEmpty())
        return !m_setup.tools.noteSwitchType.isEmpty() && printRight();
    return printRight() && common::PrepareNotePrint(m_db, type, true);
}

bool BookWindow::notePrintInUse() const {
    const QString type = noteDocumentType();
    if (!type.isEmpty())
        return common::PrepareNotePrint(m_db, type, false);
    // A switched type shows its own flag: whether it has a layout is asked
    // by whatever prints on it.
    if (m_setup.tools.noteSwitchType.isEmpty())
        return false;
    // A missing row and a failed query both count as not in use.
    return m_db
               .scalar(QStringLiteral("SELECT FInUse FROM GLNoteType WHERE FCode = ?"),
                       {Value(m_setup.tools.noteSwitchType)})
               .valueOr(Value(0))
               .toInt() != 0;
}

// Works from coarse to fine: the first pass sets the print tools by the right alone, and the later
// ones overwrite it for note printing, the view tools and the content tools. A content tool named
// Export, for example, is first enabled by the right and then disabled again if contentToolEnabled
// says no. Turning the order round would lose that second answer.
void BookWindow::updateTools() {
    const bool right = printRight();
    for (const char* t : kPrintTools)
        for (const char* band : {kFileBand, kViewBand})
            m_bar->setEnabled(QLatin1String(band), QLatin1String(t), right);
    m_bar->setEnabled(QLatin1String(kFileBand), QStringLiteral("UseNotePrint"), notePrintAvailable());
    m_bar->setChecked(QLatin1String(kFileBand), QStringLiteral("UseNotePrint"), notePrintInUse());
    for (const ShellTool& t : kShellTools)
        if (QLatin1String(t.band) == QLatin1String(kViewBand) && HasGroup(m_setup.tools, t.group))
            m_bar->setEnabled(QLatin1String(kViewBand), QLatin1String(t.name), toolEnabled(QLatin1String(t.name)));
    for (const QString& band : m_bar->bandNames())
        for (const QString& name : m_bar->toolNames(band))
            if (m_contentTools.contains(name))
                m_bar->setEnabled(band, name, !IsPrintTool(name) || right ? contentToolEnabled(name) : false);
    // The frame's buttons show the same states, so it has to be told after the bar has been
    // settled.
    notifyChildCommandsChanged();
}

// True means that the name was a shell command, not that it succeeded: a cancelled dialog also
// returns true. False passes the name on to runContentCommand.
bool BookWindow::runShellCommand(const QString& tool) {
    if (tool == QLatin1String("Close")) {
        m_closing = true;
        hide();
        // Lets the hidden window vanish from the screen before the close begins. User input stays
        // excluded, so no click can start another command in between.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // In an MDI area the frame has to be closed; closing only the page would leave its frame
        // behind.
        auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
        sub ? sub->close() : close();
    } else if (tool == QLatin1String("ExitSystem")) {
        exitProgram();
    } else if (tool == QLatin1String("UseNotePrint")) {
        toggleNotePrint();
    } else if (tool == QLatin1String("Print")) {
        printPages(true, false);
    } else if (tool == QLatin1String("PrintPre")) {
        printPages(true, true);
    } else if (tool == QLatin1String("PrintCurr")) {
        printPages(false, false);
    } else if (tool == QLatin1String("PrintPreviewCurr")) {
        printPages(false, true);
    } else if (tool == QLatin1String("PrintCover")) {
        printCover(false);
    } else if (tool == QLatin1String("PrintPreviewCover")) {
        printCover(true);
    } else if (tool == QLatin1String("PrintSetup")) {
        printSetup();
    } else if (tool == QLatin1String("PageSetup")) {
        pageSetup();
    } else if (tool == QLatin1String("TitleFont")) {
        chooseFont(true, false);
    } else if (tool == QLatin1String("Font")) {
        chooseFont(false, false);
    } else if (tool == QLatin1String("CoverTitleFont")) {
        chooseFont(true, true);
    } else if (tool == QLatin1String("CoverFont")) {
        chooseFont(false, true);
    } else if (tool == QLatin1String("Add") || tool == QLatin1String("Modify") || tool == QLatin1String("Delete")) {
        // A copy: the handler may set other commands.
        const std::function<void()> handler = RowHandler(m_setup.rows, tool);
        handler();
        // The handler may have changed the rows or the selection. This also means that a handler
        // must not delete the window before it returns.
        updateTools();
    } else {
        return false;
    }
    return true;
}

// Logs the start, lets `describe` fill the export, runs it and logs the outcome: 1 as succeeded, 0
// as cancelled, -1 as failed. `load` is attached after `describe`, so a LoadData set inside
// `describe` is replaced.
int BookWindow::exportBook(const QString& title, const QString& logId,
                           const std::function<void(common::ExpData&)>& describe,
                           std::function<void(std::int32_t row, common::ColData& data)> load) {
    log(logId, db::LogState::Started);
    common::ExpData exp;
    describe(exp);
    exp.LoadData = std::move(load);
    const int outcome = RunBookExport(exp, title, exportRun, m_setup.exportErrorDetail);
    log(logId, outcome < 0    ? db::LogState::Failed
               : outcome == 1 ? db::LogState::Succeeded
                              : db::LogState::Cancelled);
    return outcome;
}

bool BookWindow::saveAsCustomReport(const QString& logId) {
    log(logId, db::LogState::Started);
    const bool saved = common::SaveGridAsCustomReport(*ldg);
    log(logId, saved ? db::LogState::Succeeded : db::LogState::Cancelled);
    return saved;
}

// The window's own document type comes before the switch type; with neither there is nothing to
// switch. notePrintInUse picks the type in the same order, so the flag that is read is the one
// that is reversed.
void BookWindow::toggleNotePrint() {
    QString type = noteDocumentType();
    if (type.isEmpty())
        type = m_setup.tools.noteSwitchType;
    if (type.isEmpty())
        return;
    common::SetNoteTypeInUse(m_db, type, !notePrintInUse());
    updateTools();
}

// Prints all pages from the hidden print grid, which is built first, or the current page from the
// grid on screen. BeginWait and EndWait enclose a preview, so an early return added between them
// would have to end the wait as well.
void BookWindow::printPages(bool allPages, bool preview) {
    common::LoadFormPrintSettings(printKey());
    if (allPages)
        buildAllPages();
    LedgerGrid& source = allPages ? *ldgPrint : *ldg;
    beforePrint(source, allPages);
    // A book without an id for previews logs them under its print id.
    const QString& logId = preview && !m_setup.log.preview.isEmpty() ? m_setup.log.preview : m_setup.log.print;
    log(logId, db::LogState::Started);
    if (preview && allPages)
        saveLayout();
    else
        saveLayoutIfApplied();
    if (preview)
        common::BeginWait();
    nameUnnamedGrid(source);
    const int action = preview ? PrintAction::Preview : PrintAction::MenuPrint;
    const QString type = printsOnForms() ? noteDocumentType() : QString();
    // Tries the form first and falls back to the grid when there is no form type, the form cannot
    // be prepared, or printOnNote returns false. The tests run in this order, so printOnNote is
    // called only after the form has been prepared.
    if (type.isEmpty() || !common::PrepareNotePrint(m_db, type, false) || !printOnNote(action, source)) {
        common::ApplyPrintFooter(source);
        // beforeGridPrint and afterGridPrint bracket the print action and are skipped when the
        // pages went out on a form; beforePrint above runs in both cases.
        beforeGridPrint(source, preview);
        source.setPrintAction(action);
        afterGridPrint(source);
    }
    if (preview)
        common::EndWait();
    log(logId, db::LogState::Succeeded);
}

void BookWindow::nameUnnamedGrid(LedgerGrid& grid) const {
    // The print job and the preview window carry the book's name; a book
    // that names its grids itself keeps its name.
    if (grid.ledgerName().isEmpty())
        grid.setLedgerName(windowTitle().section(QStringLiteral(" : "), 0, 0).trimmed());
}

// With forms in use their own setup opens; otherwise the settings are saved under the key from
// which printPages loads them.
void BookWindow::printSetup() {
    if (printsOnForms() && notePrintInUse())
        voucher::ShowNotePrintSetupForType(m_db, common::NoteTypeId, this);
    else
        common::SaveFormPrintSettings(printKey());
}

// Lays the cover out anew for each run, so a font chosen since the last one is used. The grid is
// hidden again afterwards, because it serves as a print source and never as a view.
void BookWindow::printCover(bool preview) {
    const QString id = preview ? m_setup.log.coverPreview : m_setup.log.coverPrint;
    log(id, db::LogState::Started);
    if (preview)
        common::BeginWait();
    saveLayoutIfApplied();
    LayoutLedgerCoverPage(m_setup.coverTitle, *LdgCover, this);
    LdgCover->hide();
    nameUnnamedGrid(*LdgCover);
    LdgCover->setPrintAction(preview ? PrintAction::Preview : PrintAction::MenuPrint);
    if (preview)
        common::EndWait();
    log(id, db::LogState::Succeeded);
}

void BookWindow::pageSetup() {
    log(m_setup.log.pageSetup, db::LogState::Started);
    common::dlgPageSetup dialog(this);
    dialog.FillPageSetup(m_page, *ldg, 1);
    // Counts dialog rows apart from grid columns, since hidden columns are skipped: if column 2 of
    // 3 is hidden, rows 0 and 1 show the captions of columns 1 and 3.
    int row = 0;
    for (int c = 1; c <= ldg->cols(); ++c)
        if (!ldg->colHidden(c))
            dialog.grid->setItem(row++, 0, new QTableWidgetItem(columnCaption(c)));
    dialog.txtLdgName->setEnabled(pageSetupEditsTitle());
    preparePageSetup(dialog);
    // Tests answer the dialog through the shared page-setup hook.
    common::PageSetupAnswer answer = common::InstallPageSetupAnswer({});
    // Installing an answer hands back the previous one, so reading it means taking it out and
    // putting it back. Without this line the hook would serve a single dialog.
    common::InstallPageSetupAnswer(answer);
    if (answer) {
        dialog.show();
        answer(dialog);
    } else {
        dialog.exec();
    }
    // Leaving without OK returns before ApplyPageSetup, so neither the page nor the grids have
    // changed and no layout is saved.
    if (dialog.tag() != QLatin1String("OK")) {
        log(m_setup.log.pageSetup, db::LogState::Cancelled);
        return;
    }
    dialog.ApplyPageSetup(m_page, *ldg);
    // The print grid takes the same page; the cover its own three margins
    // in the unit the dialog was left in.
    ldgPrint->setLeftMargin(ldg->leftMargin());
    ldgPrint->setRightMargin(ldg->rightMargin());
    ldgPrint->setTopMargin(ldg->topMargin());
    ldgPrint->setBottomMargin(ldg->bottomMargin());
    ldgPrint->setPageWidth(ldg->pageWidth());
    ldgPrint->setPageHeight(ldg->pageHeight());
    ldgPrint->setPageOrientation(ldg->pageOrientation());
    ldgPrint->setPageMode(ldg->pageMode());
    ldgPrint->setColorPrint(ldg->colorPrint());
    ldgPrint->setWholeTextLineOnPage(ldg->wholeTextLineOnPage());
    ldgPrint->setTabExtBottom(ldg->tabExtBottom());
    ldgPrint->setDefaultRowHeight(ldg->defaultRowHeight());
    for (int line = 1; line <= LedgerGrid::kTextLines; ++line)
        if (line != 1)  // the title of a printed page is set per page
            ldgPrint->setTextLineText(line, ldg->textLineText(line));
    // The two grids may differ in their number of columns, so only those both have are matched.
    for (int c = 1; c <= qMin(ldg->cols(), ldgPrint->cols()); ++c) {
        ldgPrint->setColWidth(c, ldg->colWidth(c));
        ldgPrint->setColHidden(c, ldg->colHidden(c));
    }
    ldgPrint->setFrozenCols(ldg->frozenCols());
    ldgPrint->setFixedCols(ldg->fixedCols());
    // The three cover margins are numbers in the chosen unit, so the same 1.1 is wider in inches
    // than in centimetres. Adding 0.5 before the cast rounds to the nearest twip: at 1440 twips to
    // the inch, 1.27 gives 1828.8 and is stored as 1829.
    const double unit = dialog.optUnitCM->isChecked() ? common::kTwipsPerCm : common::kTwipsPerInch;
    LdgCover->setLeftMargin(int(1.1 * unit + 0.5));
    LdgCover->setRightMargin(int(1.27 * unit + 0.5));
    LdgCover->setTopMargin(int(3 * unit + 0.5));
    saveLayout();
    // The layout has been saved by now, so a false from afterPageSetup changes the logged state
    // but does not undo the setup.
    log(m_setup.log.pageSetup, afterPageSetup() ? db::LogState::Succeeded : db::LogState::Failed);
}

// Serves four commands: title or table font, for the book or for its cover. Each has its own log
// id and its own state for a cancelled dialog, both taken from the setup.
void BookWindow::chooseFont(bool title, bool cover) {
    LedgerGrid& grid = cover ? *LdgCover : *ldg;
    const QString id = cover ? (title ? m_setup.log.coverTitleFont : m_setup.log.coverFont)
                             : (title ? m_setup.log.titleFont : m_setup.log.font);
    const BookLogIds& ids = m_setup.log;
    // The cover title font logs its start only if the setup asks for it; the other three always
    // do.
    if (!(cover && title) || ids.coverTitleFontStart)
        log(id, db::LogState::Started);
    const bool chosen = title ? common::ChooseTitleFont(grid) : common::ChooseLedgerFont(grid, !cover);
    if (!chosen) {
        log(id, cover ? (title ? ids.coverTitleFontCancelled : ids.coverFontCancelled)
                      : (title ? ids.titleFontCancelled : ids.fontCancelled));
        return;
    }
    if (title && !cover)
        ldgPrint->setTextLineFont(1, ldg->textLineFont(1));
    // saveLayout writes the book's grid and not the cover's, so a cover font gives it nothing to
    // store.
    if (!cover)
        saveLayout();
    log(id, db::LogState::Succeeded);
}

// Catches up with menu items and rights that changed before the window appeared.
void BookWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    keepExitLast();
    updateTools();
}

void BookWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Reacts to gaining activation and not to losing it: another window may have changed what the
    // tools depend on.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        updateTools();
}

void BookWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
}

// Help and the calculator keys are tried first and end the event when they take it. F9, Esc and
// Delete go through Bar_Click, so a disabled command does nothing.
void BookWindow::keyPressEvent(QKeyEvent* event) {
    const QString topic = m_setup.helpTopic.isEmpty() ? objectName() : m_setup.helpTopic;
    if (common::HelpOnF1(event->key(), topic, QString()))
        return;
    if (common::HandleCalculatorKeys(this, event->key()))
        return;
    switch (event->key()) {
    case Qt::Key_F9:
        Bar_Click(QStringLiteral("Refresh"));
        return;
    case Qt::Key_Escape:
        // A book window holds nothing typed: Esc closes it, as the close
        // command does.
        Bar_Click(QStringLiteral("Close"));
        return;
    case Qt::Key_Delete:
        // Delete is taken only without modifiers and with a remove handler. Otherwise it goes on
        // to QWidget, which ignores it and so lets the parent have it.
        if (event->modifiers() == Qt::NoModifier && m_setup.rows.remove) {
            Bar_Click(QStringLiteral("Delete"));
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace qb::books
