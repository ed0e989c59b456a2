/*
 * Shows one report sheet in a window with a formula bar, a command bar and a popup menu, and turns
 * their clicks into changes of the sheet or calls to the report modules. The clicks meet in
 * Bar_Click, which dispatches by tool name. Tool states follow m_shown, whether a report is on
 * screen, and m_rights, what the user may do with it; a timer refreshes them while the window is
 * active. Visible and hidden sheets send their requests to one dispatcher owned by the window.
 * Closing runs through QuerySaveChanges, and the destructor undoes the registrations made by the
 * constructor.
 */
#include "reports/frmReport.h"
#include "reports/frmReport_bands.h"

#include "admin/rights.h"
#include "common/calculator.h"
#include "common/commands/launch_plan.h"
#include "common/file_dialogs.h"
#include "common/form_helpers.h"
#include "db/current_db.h"
#include "platform/entry_form/integer_box.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/text_helpers.h"
#include "common/toolbar_helpers.h"
#include "common/ui_service.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "db/oplog.h"
#include "platform/command_bar/command_bar.h"
#include "platform/spreadsheet/SheetView.h"
#include "platform/spreadsheet/sheet.h"
#include "platform/spreadsheet/sheet_dialogs.h"
#include "platform/spreadsheet/sheet_print.h"
#include "platform/sql/db.h"
#include "reports/dlgReportGuide.h"
#include "common/export/export_protocol.h"
#include "reports/report_dialogs.h"
#include "reports/report_export.h"
#include "reports/report_items.h"
#include "reports/report_lookups.h"
#include "reports/report_storage.h"
#include "reports/report_tool_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QMenu>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb::reports {

using namespace report_bands;

namespace {

// A QPointer turns null by itself when the window is destroyed, so ReportWindow() answers null
// after closing and not a dangling pointer.
QPointer<frmReport> g_window;

QString u(const char* text) { return QString::fromUtf8(text); }

// The window's requests go to the report dispatch; its progress to the
// window.
class WindowDispatch : public ReportRequestDispatcher {
public:
    explicit WindowDispatch(frmReport& window) : ReportRequestDispatcher(window), m_window(window) {}
    void calcProgress(spreadsheet::Sheet& sheet, int stage, int value, const QString& text) override {
        // The hidden sheets use this dispatcher too. Comparing addresses lets only the visible
        // sheet's calculation reach the progress display.
        if (&sheet == &m_window.sheet())
            m_window.CalcProgress(stage, value, text);
    }

private:
    frmReport& m_window;
};

}  // namespace

frmReport* ReportWindow() { return g_window.data(); }

FrmCalcEqual* frmReport::calcEqual() const { return m_calcEqual.data(); }
dlgReportGuide* frmReport::wizard() const { return m_wizard.data(); }

// Gives the open window if there is one, so a second call builds nothing. Without a current
// database it answers null. The new window is returned through g_window, which the frmReport
// constructor sets while LaunchWindow runs the create function.
frmReport* LoadReportWindow() {
    if (g_window)
        return g_window;
    Db* db = db::CurrentDb();
    if (!db)
        return nullptr;
    common::LaunchPlan plan;
    plan.windowName = QString::fromLatin1(kReportWindowName);
    plan.create = [db]() -> QWidget* { return new frmReport(*db); };
    common::LaunchWindow(plan);
    return g_window;
}

// The order of the steps matters. The dispatcher exists before a sheet is given it, the formula
// bar and the sheet view before the signals that use them are connected, and the command bar
// before Enable_TBButtons sets its tools. The window ends with a blank sheet that is kept out of
// sight and with the report tools off, until a report is shown.
frmReport::frmReport(Db& db, QWidget* parent)
    : QWidget(parent), m_db(db), m_sheet(std::make_unique<spreadsheet::Sheet>()), m_bar(std::make_unique<CommandBar>()) {
    setObjectName(QString::fromLatin1(kReportWindowName));
    // Closing destroys the object as well, which clears g_window, so the next LoadReportWindow
    // builds a fresh window.
    setAttribute(Qt::WA_DeleteOnClose);
    g_window = this;
    // Must come before addHiddenSheet, which passes m_dispatch.get() on to the sheet; earlier that
    // pointer would still be null.
    m_dispatch = std::make_unique<WindowDispatch>(*this);
    m_sheet->setRequestHandler(m_dispatch.get());
    addHiddenSheet();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_formulaBar = new QWidget(this);
    m_formulaBar->setObjectName(QStringLiteral("TB_Edit"));
    buildFormulaBar(m_formulaBar);
    layout->addWidget(m_formulaBar);
    m_view = new spreadsheet::SheetView(*m_sheet, this);
    m_view->setObjectName(QStringLiteral("vxs"));
    layout->addWidget(m_view, 1);
    // The window's focus is the sheet's: keys typed after the window comes
    // to the front or after a click on a cell go into the cells.
    setFocusProxy(m_view);

    m_reportPeriod = int(db::GetPrefOfDatabase(db, 6).toInt());
    m_modified = false;
    common::Ui().showStatusPanel2(true);
    // These two calls are paired with CloseReportRecordsets and UnregisterReportHost in the
    // destructor.
    OpenReportRecordsets(db);
    RegisterReportHost(this);

    buildBar();
    m_popup = new QMenu(QStringLiteral("弹出"), this);
    m_popup->setObjectName(QStringLiteral("mnu_Popup"));
    for (const char* caption : {"刷新屏幕(&R)", "-", "报表重算(&C)", "终止计算(&T)"}) {
        if (QByteArray(caption) == "-") {
            m_popup->addSeparator();
            continue;
        }
        QAction* a = m_popup->addAction(u(caption));
        // The command is chosen by comparing the caption, so a caption changed in the list above
        // must be changed here too. One without a match ends in the "Error" message.
        connect(a, &QAction::triggered, this, [this, a] {
            const QString c = a->text();
            if (c == u("刷新屏幕(&R)"))
                Bar_Click(QStringLiteral("ViewRefresh"));
            else if (c == u("报表重算(&C)"))
                Bar_Click(QStringLiteral("Run_Calc"));
            else if (c == u("终止计算(&T)"))
                Bar_Click(QStringLiteral("Run_Abort"));
            else
                common::ShowMessageBox(QStringLiteral("Error"), common::MsgStyle::Information, QStringLiteral("信息提示"));
        });
    }

    connect(m_view, &spreadsheet::SheetView::selectionChanged, this, &frmReport::cellChanged);
    // A cell typed into, emptied or calculated shows its input in the
    // formula bar, unless the user is editing it there.
    // The bar also follows when the focus has just come to it from the
    // cell's editor, which leaves its text in the cell.
    connect(m_view, &spreadsheet::SheetView::cellChanged, this, [this](int row, int col) {
        if (row == m_sheet->row() && col == m_sheet->col() && (!m_formula->hasFocus() || !m_formula->isModified()))
            m_formula->setText(m_sheet->cellFormula(row, col));
    });
    connect(m_view, &spreadsheet::SheetView::editRefused, this, [] { common::Ui().beep(); });
    connect(m_view, &spreadsheet::SheetView::mouseDown, this, &frmReport::showPopup);
    connect(m_view, &spreadsheet::SheetView::mouseUp, this, [this] { m_mouseDown = false; });
    connect(m_view, &spreadsheet::SheetView::mouseMoved, this, &frmReport::mouseMoved);
    m_view->typingFilter = [this](const QString& text) { return cellTyped(text); };
    // Cut, copy and paste on the sheet (the formula bar keeps its own).
    auto shortcut = [this](QKeySequence key, int code) {
        // This context fires only while the view or one of its children has the focus. The formula
        // bar is a sibling of the view, so keys typed there do not reach these shortcuts.
        auto* s = new QShortcut(key, m_view, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, [this, code] { EditAction(code); });
    };
    shortcut(QKeySequence::Cut, spreadsheet::SheetAction::Cut);
    shortcut(QKeySequence::Copy, spreadsheet::SheetAction::Copy);
    shortcut(QKeySequence::Paste, spreadsheet::SheetAction::Paste);

    // printHook is looked at on each print and not when the function is stored, so a hook set
    // after construction still takes effect.
    printAction = [this](spreadsheet::Sheet& sheet, int action) {
        if (printHook)
            printHook(sheet, action);
        else
            spreadsheet::PrintSheet(sheet, action, this);
    };

    // The timer is only prepared here; setActive starts it when the window comes to the front and
    // stops it when the window leaves.
    m_timer = new QTimer(this);
    m_timer->setInterval(500);
    connect(m_timer, &QTimer::timeout, this, &frmReport::UpdateToolbarState);

    // The blank report is laid out before showReport(false) hides the view and the formula bar, so
    // the sheet has its size before anything is opened into it.
    InitBlankReport(*m_sheet, kBlankReportRows, kBlankReportCols, db::GetPrefOfDatabase(db, 2).toText().trimmed());
    showReport(false);
    m_bNewRelaCheck = true;
    ShowFormTitle();
    m_lastPos = pos();
    common::SetFormHelpTopic(this, QStringLiteral("UserDefine"));
    common::PrepareForm(this, 0);
    common::InstallBarShortcuts(this, [this]() -> const CommandBar* { return m_bar.get(); });
    Enable_TBButtons(false);
}

// Types 1 and 2 have help topics of their own; other values get the same topic the constructor
// sets.
void frmReport::setReportType(int type) {
    ReportType = type;
    common::SetFormHelpTopic(this, type == 1   ? QStringLiteral("Asset")
                                   : type == 2 ? QStringLiteral("Profit")
                                               : QStringLiteral("UserDefine"));
}

frmReport::~frmReport() {
    // The result window goes first, while the sheet and the formula bar still exist. The sheets
    // are then emptied before the host is unregistered and the recordsets are closed.
    if (m_calcEqual)
        delete m_calcEqual.data();
    common::Ui().showStatusPanel2(false);
    m_sheet->clear(3);
    for (auto& s : m_hidden)
        s->clear(3);
    UnregisterReportHost(this);
    CloseReportRecordsets(m_db);
    common::SetStatusText(QStringLiteral("就绪"));
    // setActive(true) gave the frame a pointer to m_bar, which is destroyed with this object, so
    // an active window has to take it back here.
    if (m_active)
        common::SetFrameToolBar(nullptr);
}

// The sheet is owned through a pointer, so the returned reference stays valid when more sheets are
// added to m_hidden.
spreadsheet::Sheet& frmReport::addHiddenSheet() {
    auto sheet = std::make_unique<spreadsheet::Sheet>();
    sheet->setRequestHandler(m_dispatch.get());
    m_hidden.push_back(std::move(sheet));
    return *m_hidden.back();
}

// ------------------------------------------------------------ the bars

void frmReport::buildBar() {
    CommandBar& b = *m_bar;
    using Kind = CommandBar::BandKind;
    b.addBand(kBar, QStringLiteral("报表"), Kind::ToolBar);
    b.toolBar(QLatin1String(kBar))->setProperty("qbOwnRow", true);
    b.addBand(kFile, QStringLiteral("文件(&F)"), Kind::Menu);
    b.addBand(kEdit, QStringLiteral("编辑(&E)"), Kind::Menu);
    b.addBand(kView, QStringLiteral("查看(&V)"), Kind::Menu);
    b.addBand(kProp, QStringLiteral("属性(&P)"), Kind::Menu);
    b.addBand(kRun, QStringLiteral("运行(&R)"), Kind::Menu);

    // The name is the key Bar_Click dispatches on, so a toolbar button and a menu item with the
    // same name run the same command. A name that starts with "-" makes a separator.
    struct T {
        const char* name;
        const char* caption;
        const char* tip;
        bool checkable;
    };
    const T bar[] = {
        {"FileNew", "新建", "新建自定义报表", false},
        {"FileOpen", "打开", "打开自定义报表", false},
        {"FileSave", "保存", "保存自定义报表", false},
        {"FilePrint", "打印", "打印报表", false},
        {"FilePrintPre", "预览", "打印预览", false},
        {"-", "", "", false},
        {"EditCut", "剪切", "剪切", false},
        {"EditCopy", "复制", "复制", false},
        {"EditPaste", "粘贴", "粘贴", false},
        {"-", "", "", false},
        {"AlignmentLeft", "左对齐", "左对齐", true},
        {"AlignmentMiddle", "居中", "居中", true},
        {"AlignmentRight", "右对齐", "右对齐", true},
        {"EditWiz", "向导", "报表公式向导", false},
        {"Currency", "货币符", "显示货币符号", true},
        {"Percent", "百分比", "以百分数据显示", true},
        {"Thousand", "千分位", "显示千分位符", true},
        {"PropCellLock", "锁定", "锁定选中区域", true},
        {"Prop_Cell_CellName", "参数", "单元名称参数", false},
        {"PropCellMergeCell", "融合", "将所选单元格融合为一体", true},
        {"PropCellIncline", "斜线", "在所选单元格中划斜线", false},
        {"-", "", "", false},
        {"Run_Calc", "重算", "按公式重新计算报表数据", false},
        {"View_ShowMode", "格式", "显示数据/显示公式", true},
        {"Run_CalcMode", "计算", "自动计算/手动计算", true},
        {"FileClose", "关闭", "关闭", false},
    };
    for (const T& t : bar) {
        if (t.name[0] == '-') {
            b.addSeparator(kBar);
            continue;
        }
        if (QAction* a = b.addTool(kBar, QLatin1String(t.name), u(t.caption), QStringLiteral("Report"), t.checkable))
            a->setToolTip(u(t.tip));
    }

    // Where the frame's menu of the same name holds a letter already, the
    // merged item shows another (UniqueMnemonics).
    const T file[] = {
        {"FileNew", "新建(&N)", "", false},
        {"FileOpen", "打开(&O)...", "", false},
        {"FileOpenBinary", "打开独立报表文件(&B)...", "", false},
        {"-", "", "", false},
        {"FileSave", "保存(&S)", "", false},
        {"FileSaveAs", "另存为(&A)...", "", false},
        {"FileSaveBinary", "另存为独立报表文件(&L)...", "", false},
        {"FileRptManage", "报表管理(&M)...", "", false},
        {"-", "", "", false},
        {"FilePageSetup", "页面设置(&Y)...", "", false},
        {"Print", "打印(&P)...", "", false},
        {"PrintPre", "打印预览(&V)...", "", false},
        {"PrintSetup", "打印设置(&R)...", "", false},
        {"FilePrintFormula", "打印报表公式(&G)...", "", false},
        {"FileExport", "引出...", "", false},
        {"-", "", "", false},
        {"FileClose", "关闭(&C)", "", false},
    };
    const T edit[] = {
        {"EditCut", "剪切(&T)", "", false},   {"EditCopy", "复制(&C)", "", false},
        {"EditPaste", "粘贴(&P)", "", false}, {"EditClear", "清除(&L)", "", false},
        {"-", "", "", false},                 {"EditInsert", "插入(&I)...", "", false},
        {"EditDelete", "删除(&D)...", "", false},
        {"-", "", "", false},                 {"EditWiz", "公式向导(&W)...", "", false},
    };
    const T view[] = {
        {"ViewPeriod", "会计期间(&P)...", "", false},
        {"ViewData", "显示数据(&D)", "", false},
        {"ViewFormula", "显示公式(&F)", "", false},
        {"ViewRefresh", "刷新屏幕(&R)", "", false},
    };
    const T prop[] = {
        {"PropCellStyle", "单元属性(&S)...", "", false},
        {"PropCellIncline", "定义斜线(&I)...", "", false},
        {"PropCellDelInc", "删除斜线(&D)", "", false},
        {"-", "", "", false},
        {"PropCellMerge", "融合(&M)", "", false},
        {"PropCellUnMerge", "解融(&J)", "", false},
        {"PropCellUnMergeAll", "全部解融(&A)", "", false},
        {"-", "", "", false},
        {"PropCellLockOn", "单元锁定(&L)", "", false},
        {"PropCellUnLock", "单元解锁(&J)", "", false},
        {"Prop_Cell_CellName", "单元名称参数...", "", false},
        {"-", "", "", false},
        {"Prop_Row", "行属性(&H)...", "", false},
        {"Prop_Col", "列属性(&L)...", "", false},
        {"Prop_Vxs", "报表属性(&B)...", "", false},
        {"-", "", "", false},
        {"Prop_ColOverflowOk", "设置列单元溢出显示‘#’", "", false},
        {"Prop_ColOverflowCancel", "取消列单元溢出显示‘#’", "", false},
    };
    const T run[] = {
        {"Run_Calc", "报表重算(&C)", "", false},
        {"Run_Abort", "终止计算(&T)", "", false},
        {"-", "", "", false},
        {"Run_AutoCalc", "自动计算", "", false},
        {"Run_ManualCalc", "手动计算", "", false},
        {"-", "", "", false},
        {"Run_DefRelation", "勾稽关系定义(&D)", "", false},
        {"Run_CheckRelation", "勾稽关系审核(&C)", "", false},
        {"-", "", "", false},
        {"RunCalculator", "计算器(&J)", "", false},
    };
    // Taking the table as const auto& keeps its array type and so its length, which lets one
    // function loop over menus of different sizes.
    auto addAll = [&b](const char* band, const auto& tools) {
        for (const T& t : tools) {
            if (t.name[0] == '-')
                b.addSeparator(band);
            else
                b.addTool(band, QLatin1String(t.name), u(t.caption), QStringLiteral("Report"), t.checkable);
        }
    };
    addAll(kFile, file);
    addAll(kEdit, edit);
    addAll(kView, view);
    addAll(kProp, prop);
    addAll(kRun, run);
    // Keys (the toolbar helpers' numbering): F9, Ctrl+Z, Ctrl+D, Ctrl+F.
    b.setShortcutCode(kRun, QStringLiteral("Run_Calc"), 35);
    b.setShortcutCode(kRun, QStringLiteral("Run_Abort"), 26);
    b.setShortcutCode(kView, QStringLiteral("ViewData"), 4);
    b.setShortcutCode(kView, QStringLiteral("ViewFormula"), 6);
    b.setShortcutCode(kEdit, QStringLiteral("EditWiz"), 33);
    b.tool(kEdit, QStringLiteral("EditWiz"))->setShortcut(QKeySequence(Qt::Key_F7));
    b.tool(kRun, QStringLiteral("Run_Calc"))->setShortcut(QKeySequence(Qt::Key_F9));
    b.tool(kRun, QStringLiteral("Run_Abort"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    b.tool(kView, QStringLiteral("ViewData"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    b.tool(kView, QStringLiteral("ViewFormula"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // An action's default context is the whole window, where it would answer the key itself beside
    // the bar's own handling.
    for (const char* band : {kRun, kView, kEdit})
        for (const QString& name : b.toolNames(QLatin1String(band)))
            if (QAction* a = b.tool(QLatin1String(band), name))
                a->setShortcutContext(Qt::WidgetShortcut);  // shown; the bar's key handling runs them
    connect(&b, &CommandBar::toolClicked, this, [this](const QString&, const QString& name) { Bar_Click(name); });
    setToolVisible(kRun, "Run_AutoCalc", m_sheet->calcMode() != 1);
    setToolVisible(kRun, "Run_ManualCalc", m_sheet->calcMode() == 1);
    setToolVisible(kView, "ViewData", false);
}

// Builds one row: the cell name, the "=", ✓ and ✗ buttons, then the text box, which takes the
// remaining width. The buttons and the box are kept in members because the tool-state methods
// enable and disable them later.
void frmReport::buildFormulaBar(QWidget* band) {
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(2, 2, 2, 2);
    m_cellName = new QLabel(band);
    m_cellName->setObjectName(QStringLiteral("sspCellName"));
    m_cellName->setFrameShape(QFrame::Panel);
    m_cellName->setFrameShadow(QFrame::Sunken);
    m_cellName->setMinimumWidth(110);
    // The filter lets eventFilter renew the label's tip at the moment the mouse enters it.
    m_cellName->installEventFilter(this);
    row->addWidget(m_cellName);
    auto button = [band, row](const char* name, const QString& text, const QString& tip) {
        auto* b = new QToolButton(band);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(tip);
        b->setAutoRaise(true);
        row->addWidget(b);
        return b;
    };
    m_equal = button("ssbEqual", QStringLiteral("="), QStringLiteral("计算结果"));
    m_equal->setCheckable(true);
    m_ok = button("ssbOK", QStringLiteral("✓"), QStringLiteral("确认"));
    m_cancel = button("ssbCancel", QStringLiteral("✗"), QStringLiteral("取消"));
    m_formula = new QLineEdit(band);
    m_formula->setObjectName(QStringLiteral("txtCellFormula"));
    row->addWidget(m_formula, 1);
    connect(m_equal, &QToolButton::clicked, this, &frmReport::ShowEqualFrm);
    connect(m_ok, &QToolButton::clicked, this, [this] { SetCellFormula(); });
    connect(m_cancel, &QToolButton::clicked, this, [this] {
        GetCellFormula();
        m_ok->setEnabled(false);
        m_cancel->setEnabled(false);
    });
    // Enter writes the text into the block, Esc takes the cell's back.
    m_formula->installEventFilter(this);
    // textEdited is sent for the user's typing only and not for setText, so loading another cell's
    // input into the box does not pass through here.
    connect(m_formula, &QLineEdit::textEdited, this, [this] {
        // For a block of several cells the text is compared with its top left cell. Typing a
        // character and deleting it again turns ✓ and ✗ off.
        const bool differs = m_formula->text() != m_sheet->cellFormula(m_sheet->selection().row1, m_sheet->selection().col1);
        m_ok->setEnabled(differs);
        m_cancel->setEnabled(differs);
    });
}

// Enabled and visible are set apart: a tool whose right is missing can stay in view but grey,
// while one that needs an open report disappears without it.
void frmReport::setTool(const char* band, const char* name, bool enabled, bool visible) {
    m_bar->setEnabled(QLatin1String(band), QLatin1String(name), enabled);
    m_bar->setVisible(QLatin1String(band), QLatin1String(name), visible);
}
void frmReport::setToolEnabled(const char* band, const char* name, bool enabled) {
    m_bar->setEnabled(QLatin1String(band), QLatin1String(name), enabled);
}
void frmReport::setToolVisible(const char* band, const char* name, bool visible) {
    m_bar->setVisible(QLatin1String(band), QLatin1String(name), visible);
}
void frmReport::setToolChecked(const char* band, const char* name, bool checked) {
    m_bar->setChecked(QLatin1String(band), QLatin1String(name), checked);
}
bool frmReport::toolChecked(const char* band, const char* name) const {
    return m_bar->isChecked(QLatin1String(band), QLatin1String(name));
}

// ------------------------------------------------------------ tool states

void frmReport::Enable_TBButtons(bool enabled) {
    // For most file and print tools the right decides whether the tool is enabled, and the
    // argument whether it is seen: with maySave false and a report shown, Save is visible but
    // grey.
    const WorkingRights& r = m_rights;
    setToolEnabled(kBar, "FileNew", r.mayCreate);
    setTool(kBar, "FileSave", r.maySave, enabled);
    setTool(kBar, "FilePrint", r.mayPrint, enabled);
    setTool(kBar, "FilePrintPre", r.mayPrint, enabled);
    setToolVisible(kBar, "Prop_Cell_CellName", enabled);
    // Must run before the cellChanged() call below: it empties the formula box, which cellChanged
    // then fills again from the active cell.
    setEditTools(enabled);
    // A shown report's active cell keeps its input in the bar: an empty bar
    // beside a filled cell offered ✓, which emptied the cell.
    if (enabled && m_shown)
        cellChanged();

    setTool(kFile, "FileOpenBinary", enabled, enabled);
    setToolEnabled(kFile, "FileNew", r.mayCreate);
    setTool(kFile, "FileSave", r.maySave, enabled);
    setTool(kFile, "Print", r.mayPrint, enabled);
    setTool(kFile, "PrintPre", r.mayPrint, enabled);
    setTool(kFile, "PrintSetup", r.mayPrint, enabled);
    setTool(kFile, "FilePrintFormula", r.mayPrint, enabled);
    setTool(kFile, "FileExport", r.mayPrint, enabled);
    setTool(kFile, "FileSaveAs", r.maySaveAs, enabled);
    setTool(kFile, "FileSaveBinary", enabled, enabled);
    setTool(kFile, "FileRptManage", enabled, enabled);
    setTool(kFile, "FilePageSetup", enabled, enabled);
    // The report's own menus and the report items of the shared ones.
    for (const char* band : {kEdit, kProp, kRun})
        for (const QString& name : m_bar->toolNames(QLatin1String(band)))
            m_bar->setVisible(QLatin1String(band), name, enabled);
    for (const char* t : {"ViewPeriod", "ViewRefresh"})
        setToolVisible(kView, t, enabled);
    // These lines narrow what was shown before: the loop above makes all tools of the Run menu
    // visible, and of each pair only the mode not in force may remain.
    setToolVisible(kView, "ViewData", enabled && m_sheet->displayMode() == 1);
    setToolVisible(kView, "ViewFormula", enabled && m_sheet->displayMode() != 1);
    setToolVisible(kRun, "Run_AutoCalc", enabled && m_sheet->calcMode() != 1);
    setToolVisible(kRun, "Run_ManualCalc", enabled && m_sheet->calcMode() == 1);

    // This comes last because it overrides the visibility set above. With bCustomRpt, New, Open
    // and the report manager show even when no report is open, while FileOpenBinary needs an open
    // report as well. Without bCustomRpt all four stay hidden.
    for (const char* t : {"FileNew", "FileOpen", "FileOpenBinary", "FileRptManage"})
        setToolVisible(kFile, t, bCustomRpt && (enabled || QByteArray(t) != "FileOpenBinary"));
    for (const char* t : {"FileNew", "FileOpen"})
        setToolVisible(kBar, t, bCustomRpt);
    showFrameMenus(enabled);
    notifyChildCommandsChanged();
}

void frmReport::showFrameMenus(bool shown) {
    // Without a report the frame's Edit, View, Tools and Window menus go as
    // well as the report's own Property and Run.
    common::SetHiddenFrameMenus(this, shown ? QStringList()
                                            : QStringList{QLatin1String(kEdit), QLatin1String(kView),
                                                          QLatin1String(kProp), QLatin1String(kRun),
                                                          QStringLiteral("mnuTools"), QStringLiteral("mnuWindow")});
}

// Sets the tools without looking at m_rights. ApplyToolRights, which ends each UpdateToolbarState,
// lays the rights over this again.
void frmReport::EnableReportTools(bool enabled) {
    setTool(kBar, "FileSave", enabled, enabled);
    setTool(kBar, "FilePrint", enabled, enabled);
    setTool(kBar, "FilePrintPre", enabled, enabled);
    setEditTools(enabled);
    for (const char* t : {"FileOpenBinary", "FileSave", "Print", "PrintPre", "PrintSetup", "FilePrintFormula",
                          "FileExport", "FileSaveAs", "FileSaveBinary", "FileRptManage", "FilePageSetup"})
        setTool(kFile, t, enabled, enabled);
    showFrameMenus(enabled);
    notifyChildCommandsChanged();
}

void frmReport::setEditTools(bool enabled) {
    for (const char* t : {"EditCut", "EditCopy", "EditPaste", "EditWiz", "PropCellMergeCell", "PropCellIncline",
                          "Run_Calc", "View_ShowMode", "Run_CalcMode", "AlignmentLeft", "AlignmentMiddle",
                          "AlignmentRight", "Currency", "Percent", "Thousand", "PropCellLock"})
        setTool(kBar, t, enabled, enabled);
    m_equal->setEnabled(enabled);
    m_ok->setEnabled(enabled);
    m_cancel->setEnabled(enabled);
    m_formula->setEnabled(enabled);
    // Text in the box is dropped here whether the tools go on or off, so a caller that keeps a
    // report on screen has to fill the box again.
    m_formula->clear();
}

// Touches only the enabled state and leaves visibility alone, so it can run after either branch of
// UpdateToolbarState without bringing hidden tools back.
void frmReport::ApplyToolRights() {
    const WorkingRights& r = m_rights;
    setToolEnabled(kBar, "FileNew", r.mayCreate);
    setToolEnabled(kBar, "FileSave", r.maySave);
    setToolEnabled(kBar, "FilePrint", r.mayPrint);
    setToolEnabled(kBar, "FilePrintPre", r.mayPrint);
    setToolEnabled(kFile, "FileNew", r.mayCreate);
    setToolEnabled(kFile, "FileSave", r.maySave);
    setToolEnabled(kFile, "Print", r.mayPrint);
    setToolEnabled(kFile, "PrintPre", r.mayPrint);
    setToolEnabled(kFile, "PrintSetup", r.mayPrint);
    setToolEnabled(kFile, "FilePrintFormula", r.mayPrint);
    setToolEnabled(kFile, "FileExport", r.mayPrint);
    setToolEnabled(kFile, "FileSaveAs", r.maySaveAs);
    notifyChildCommandsChanged();
}

// Brings the tools in line with the selection. Format, alignment and lock are read from the top
// left cell of the block, and the other cells are only compared with it. It runs on every timer
// tick and on activation, so it must not change the sheet. m_busy is raised for as long as the
// tools are being set.
void frmReport::UpdateToolbarState() {
    m_busy = true;
    if (!m_shown) {
        Enable_TBButtons(false);
    } else {
        const spreadsheet::Sheet& s = *m_sheet;
        const spreadsheet::MergeRange b = s.selection();
        const int align = s.cellAlign(b.row1, b.col1);
        const QString format = s.cellFormat(b.row1, b.col1);
        const bool locked = s.cellLocked(b.row1, b.col1);
        const bool single = b.row1 == b.row2 && b.col1 == b.col2;
        // One differing cell is enough for a mixed flag: with two cells aligned left and one
        // aligned right, alignMixed is true and none of the three alignment buttons is pressed.
        bool merged = false, alignMixed = false, formatMixed = false, lockMixed = false;
        if (!single) {
            // Only the block's top left cell is asked, and only for a block of more than one cell,
            // so a single cell leaves merged false. The slash-line tool is then still enabled
            // through single.
            merged = s.isMerged(b.row1, b.col1);
            for (int r = b.row1; r <= b.row2; ++r)
                for (int c = b.col1; c <= b.col2; ++c) {
                    alignMixed = alignMixed || s.cellAlign(r, c) != align;
                    formatMixed = formatMixed || s.cellFormat(r, c) != format;
                    lockMixed = lockMixed || s.cellLocked(r, c) != locked;
                }
        }
        setToolChecked(kBar, "AlignmentLeft", !alignMixed && align == spreadsheet::Align::Left);
        setToolChecked(kBar, "AlignmentMiddle", !alignMixed && align == spreadsheet::Align::Centre);
        setToolChecked(kBar, "AlignmentRight", !alignMixed && align == spreadsheet::Align::Right);
        setToolChecked(kBar, "Currency", !formatMixed && format == QLatin1String(kCurrencyFormat));
        setToolChecked(kBar, "Percent", !formatMixed && format == QLatin1String(kPercentFormat));
        setToolChecked(kBar, "Thousand", !formatMixed && format == QLatin1String(kThousandFormat));
        // With one lock state for the whole block the button shows it, and the formula box accepts
        // typing only when the cells are unlocked. With mixed states the button turns grey and the
        // box keeps the state it had.
        if (!lockMixed) {
            setToolEnabled(kBar, "PropCellLock", true);
            setToolChecked(kBar, "PropCellLock", locked);
            m_formula->setEnabled(!locked);
        } else {
            setToolEnabled(kBar, "PropCellLock", false);
        }
        setToolChecked(kBar, "View_ShowMode", s.displayMode() == 1);
        setToolChecked(kBar, "Run_CalcMode", s.calcMode() == 1);
        setToolChecked(kBar, "PropCellMergeCell", merged);
        setToolEnabled(kBar, "PropCellIncline", merged || single);
        setToolEnabled(kProp, "PropCellIncline", merged || single);
        // Worked out again on each tick, because text set by the program does not pass through the
        // textEdited handler.
        const bool differs = m_formula->text() != s.cellFormula(b.row1, b.col1);
        m_ok->setEnabled(differs);
        m_cancel->setEnabled(differs);
        // The menus offer the other mode and the other display.
        setToolVisible(kRun, "Run_AutoCalc", s.calcMode() != 1);
        setToolVisible(kRun, "Run_ManualCalc", s.calcMode() == 1);
        setToolVisible(kView, "ViewFormula", s.displayMode() != 1);
        setToolVisible(kView, "ViewData", s.displayMode() == 1);
        // With mixed locks both items are offered, since each would change some cell. Otherwise
        // only the one that would change the block is enabled: a locked block offers unlocking.
        setToolEnabled(kProp, "PropCellLockOn", !lockMixed ? !locked : true);
        setToolEnabled(kProp, "PropCellUnLock", !lockMixed ? locked : true);
        setToolVisible(kBar, "Prop_Cell_CellName", true);
        setToolVisible(kProp, "Prop_Cell_CellName", true);
    }
    // The rights are laid on last, so that they have the final word on the enabled state of the
    // file and print tools.
    ApplyToolRights();
    m_busy = false;
}

void frmReport::GetRptRights() {
    m_rights = reports::GetRptRights(*m_sheet);
}

// Printing needs both a shown report and the right to print. Other commands get false, in step
// with runChildCommand, which does not handle them.
bool frmReport::childCommandEnabled(const QString& command) const {
    using namespace common::ChildCommand;
    if (command == QLatin1String(Print) || command == QLatin1String(PrintPreview))
        return m_shown && m_rights.mayPrint;
    return false;
}

// Commits the cell being typed first, so that the print holds its text. Actions 3 and 7 are the
// ones Bar_Click passes for printing and preview. A result of false tells the caller that the
// command was not handled here.
bool frmReport::runChildCommand(const QString& command) {
    using namespace common::ChildCommand;
    takeTypedCell();
    if (command == QLatin1String(Print)) {
        PrintReport(3);
        return true;
    }
    if (command == QLatin1String(PrintPreview)) {
        PrintReport(7);
        return true;
    }
    return false;
}

// ------------------------------------------------------------ dispatch

void frmReport::Bar_Click(const QString& tool) {
    // The open cell editor is committed before anything else, so that saving, printing or
    // recalculating works with the text on screen. Text waiting in the formula bar is not touched
    // by this step.
    takeTypedCell();
    const QByteArray t = tool.toLatin1();
    // Checkable buttons are read through toolChecked in their branches: View_ShowMode pressed
    // gives display mode 1 and released gives 0, while the menu items ViewFormula and ViewData
    // name the mode outright. A name that matches no branch does nothing.
    auto is = [&t](const char* name) { return t == name; };
    if (is("FileNew")) FileNew();
    else if (is("FileClose")) FileClose();
    else if (is("FileOpen")) FileOpen();
    else if (is("FileRptManage")) FileRptManage();
    else if (is("FileSave")) FileSave(false);
    else if (is("FileSaveAs")) FileSave(true);
    else if (is("FileOpenBinary")) FileOpenBinary();
    else if (is("FileSaveBinary")) FileSaveBinary();
    else if (is("FilePrint") || is("Print")) PrintReport(3);
    else if (is("FilePrintPre") || is("PrintPre")) PrintReport(7);
    else if (is("FilePrintSetup") || is("PrintSetup")) PrintSetup();
    else if (is("FilePageSetup")) PageSetup();
    else if (is("EditCut")) EditAction(spreadsheet::SheetAction::Cut);
    else if (is("EditCopy")) EditAction(spreadsheet::SheetAction::Copy);
    else if (is("EditPaste")) EditAction(spreadsheet::SheetAction::Paste);
    else if (is("EditClear")) EditAction(spreadsheet::SheetAction::ClearBlock);
    else if (is("EditInsert")) EditInsDel(true);
    else if (is("EditDelete")) EditInsDel(false);
    else if (is("EditWiz")) EditWizard();
    else if (is("ViewPeriod")) ViewPeriod();
    else if (is("View_ShowMode")) SetDisplayMode(toolChecked(kBar, "View_ShowMode") ? 1 : 0);
    else if (is("ViewData")) SetDisplayMode(0);
    else if (is("ViewFormula")) SetDisplayMode(1);
    else if (is("ViewRefresh")) m_view->viewport()->update();
    else if (is("PropCellStyle") || is("PropCellIncline") || is("Prop_Row") || is("Prop_Col") || is("Prop_Vxs"))
        PropertyDialog(tool);
    else if (is("PropCellDelInc")) {
        // The active cell is passed as both corners of the area, so only that cell loses its
        // lines, whatever the selection spans.
        m_sheet->deleteSlashLines(m_sheet->row(), m_sheet->col(), m_sheet->row(), m_sheet->col());
    } else if (is("PropCellUnMergeAll")) m_sheet->unmergeAll();
    else if (is("PropCellLock")) LockCells(toolChecked(kBar, "PropCellLock"));
    else if (is("PropCellLockOn")) LockCells(true);
    else if (is("PropCellUnLock")) LockCells(false);
    else if (is("PropCellMergeCell")) MergeCells(toolChecked(kBar, "PropCellMergeCell"));
    else if (is("PropCellMerge")) MergeCells(true);
    else if (is("PropCellUnMerge")) MergeCells(false);
    else if (is("Prop_ColOverflowOk")) SetColumnOverflow(true);
    else if (is("Prop_ColOverflowCancel")) SetColumnOverflow(false);
    else if (is("Run_Calc")) Recalculate();
    else if (is("Run_Abort")) AbortCalc();
    else if (is("Run_AutoCalc")) SetCalcMode(1);
    else if (is("Run_ManualCalc")) SetCalcMode(2);
    else if (is("Run_CalcMode")) SetCalcMode(toolChecked(kBar, "Run_CalcMode") ? 1 : 2);
    else if (is("RunCalculator")) common::ShowCalculator();
    else if (is("Run_DefRelation")) DefineRelations();
    else if (is("Run_CheckRelation")) CheckRelationsCommand();
    else if (is("FilePrintFormula")) PrintFormulas();
    else if (is("FileExport")) ExportReport();
    else if (is("Prop_Cell_CellName")) ArrangeCellYearPeriod();
    else if (is("AlignmentLeft")) SetCellAlign(spreadsheet::Align::Left);
    else if (is("AlignmentMiddle")) SetCellAlign(spreadsheet::Align::Centre);
    else if (is("AlignmentRight")) SetCellAlign(spreadsheet::Align::Right);
    else if (is("Currency")) SetCellFormat(QLatin1String(kCurrencyFormat));
    else if (is("Percent")) SetCellFormat(QLatin1String(kPercentFormat));
    else if (is("Thousand")) SetCellFormat(QLatin1String(kThousandFormat));
}

// ------------------------------------------------------------ frame

void frmReport::SetModified(bool modified) {
    // The state is kept both in the sheet and in the window, and IsReportModified accepts either.
    // Clearing just one of them would still count the report as modified.
    m_sheet->setModified(modified);
    m_modified = modified;
}

bool frmReport::IsReportModified() const {
    return m_modified || m_sheet->modified();
}

void frmReport::ShowFormTitle() {
    if (!m_shown) {
        // A window area keeps the last title that was not empty, on the
        // sub-window and, while it is maximised, as "... - [title]" in the
        // frame's caption: both are taken back here.
        const QString shown = windowTitle();
        // shown was read before this line clears the title. If it was already empty, the titles of
        // the sub-window and the frame are left alone.
        setWindowTitle(QString());
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()); sub && !shown.isEmpty()) {
            // Has to be built before the sub-window's title is cleared on the next line. A frame
            // caption "X - [会计报表 - Y]" then loses its end and becomes "X"; a caption that ends
            // otherwise is not cut.
            const QString suffix = QStringLiteral(" - [") + sub->windowTitle() + u']';
            sub->setWindowTitle(QString());
            QWidget* frame = sub->window();
            if (frame != sub && frame->windowTitle().endsWith(suffix))
                frame->setWindowTitle(frame->windowTitle().chopped(suffix.size()));
        }
        common::Ui().setStatusPanel2Text(QString());
        return;
    }
    setWindowTitle(QStringLiteral("会计报表 - ") + reportDisplayName());
}

// A name of spaces only counts as unnamed. Any other name is returned as it stands, with its outer
// spaces.
QString frmReport::reportDisplayName() const {
    return m_sheet->spreadName().trimmed().isEmpty() ? QString::fromUtf8(kUnnamedReport) : m_sheet->spreadName();
}

// Asking also stores the new position, so a second call without a move between answers false.
// Screen coordinates are used, so moving the frame around the window counts as a move too.
bool frmReport::IsFormMoved() {
    const QPoint p = mapToGlobal(QPoint(0, 0));
    if (p == m_lastPos)
        return false;
    m_lastPos = p;
    return true;
}

// True means the caller may go on and replace or close the report; false means it must stop.
// Callers should ask once per action: "No" leaves the modified flags set, so asking again would
// show the question again.
bool frmReport::QuerySaveChanges() {
    // Taken before the test below, so that text still in the cell editor or the formula bar counts
    // as a change. After this step, a user without the right to save is not asked and the caller
    // goes on.
    takeTypedInput();
    if (!IsReportModified() || !m_rights.maySave)
        return true;
    show();
    common::Ui().beep();
    const QString name = reportDisplayName();
    const QString question =
        QStringLiteral("报表“") + name + QStringLiteral("”已经过修改，是否保存修改后的报表？");
    const int answer = common::ShowMessageBox(common::WrapText(question, 34),
                                              common::MsgStyle::YesNoCancel | common::MsgStyle::Question,
                                              QStringLiteral("信息提示"));
    if (answer == common::MsgResult::Yes) {
        // A save that does not succeed makes the answer false, so the window stays open and the
        // changes are kept.
        const bool saved = AskAndSaveReport(m_db, *m_sheet, false, m_reportPeriod);
        if (saved) {
            m_modified = false;
            ShowFormTitle();
        }
        return saved;
    }
    if (answer == common::MsgResult::No) {
        m_sheet->setActiveCell(1, 1);
        return true;
    }
    return false;
}

void frmReport::closeEvent(QCloseEvent* event) {
    // Whoever closes the window (its own command, the frame, the program),
    // a modified report is offered for saving first; Cancel keeps it open.
    if (!QuerySaveChanges()) {
        event->ignore();
        return;
    }
    // Done only after the question, so that a cancelled close leaves the result window open.
    if (m_calcEqual)
        m_calcEqual->close();
    common::Ui().showStatusPanel2(false);
    common::SetStatusText(QStringLiteral("就绪"));
    event->accept();
}

bool frmReport::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::WindowActivate: setActive(true); break;
    case QEvent::WindowDeactivate: setActive(false); break;
    default: break;
    }
    return QWidget::event(e);
}

bool frmReport::eventFilter(QObject* watched, QEvent* e) {
    // The tip is renewed and the event then passed on, so the tooltip that appears already has the
    // current text.
    if (watched == m_cellName && (e->type() == QEvent::Enter || e->type() == QEvent::ToolTip))
        refreshCellNameTip();
    if (watched == m_formula && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // The main Enter key and the one on the number pad have different codes, so both are
        // tested. Returning true ends the key here, and the line edit does not see it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            SetCellFormula();
            return true;
        }
        if (key == Qt::Key_Escape) {
            // With the result window up, Esc is its 取消: the cell's text
            // back and the window closed.
            if (m_calcEqual && m_calcEqual->isVisible())
                m_calcEqual->btnCancel->click();
            else
                GetCellFormula();
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void frmReport::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        static const char kHooked[] = "qbReportHooked";
        // showEvent can run many times, and the mark keeps the signal from being connected again
        // on each showing. It sits on the sub-window and not on this object, so a different
        // sub-window would get its own connection. The parent is looked up here because the
        // constructor runs before the window is placed in one.
        if (!sub->property(kHooked).toBool()) {
            sub->setProperty(kHooked, true);
            connect(sub, &QMdiSubWindow::windowStateChanged, this,
                    [this](Qt::WindowStates, Qt::WindowStates now) { setActive(now & Qt::WindowActive); });
        }
    }
}

void frmReport::setActive(bool active) {
    // One change can be reported twice, by event() and by the sub-window's signal. Dropping the
    // repeat keeps the bar from being installed and the rights from being read again.
    if (active == m_active)
        return;
    m_active = active;
    if (active) {
        common::SetFrameToolBar(m_bar.get());
        common::RefreshToolBarVisibility();
        common::RefreshButtonCaptions();
        m_timer->start();
        // The rights must be read before the tools are updated, since UpdateToolbarState applies
        // m_rights. Changes made while the window was in the background are picked up here as
        // well.
        GetRptRights();
        UpdateToolbarState();
        RefreshCellNameCommand();
    } else {
        common::SetStatusText(QStringLiteral("就绪"));
        m_timer->stop();
    }
}

// Does nothing unless a cell is being edited, so commands can call it first without a test of
// their own.
void frmReport::takeTypedCell() {
    if (m_view && m_view->editing())
        m_view->commitEdit();
}

// Takes over what the user has typed but not confirmed, first in the cell and then in the formula
// bar. The bar counts only if its modified flag is set, which typing does and setText clears, so
// input merely loaded from a cell is not written back. A disabled box, as for a locked block, or a
// missing right to modify leaves the bar's text unwritten.
void frmReport::takeTypedInput() {
    takeTypedCell();
    if (!m_shown || !m_formula || !m_formula->isModified() || !m_formula->isEnabled() || !m_rights.mayModify)
        return;
    const spreadsheet::MergeRange b = m_sheet->selection();
    // Text that was changed and changed back equals the cell's input. Only the flag is cleared
    // then, and nothing is written into the sheet.
    if (m_formula->text() == m_sheet->cellFormula(b.row1, b.col1)) {
        m_formula->setModified(false);
        return;
    }
    writeFormulaBar();
}

// Changes what is visible, not the contents: a hidden sheet keeps its cells. The tools are not set
// here; they follow through Enable_TBButtons or the next UpdateToolbarState, which both read
// m_shown.
void frmReport::showReport(bool shown) {
    m_shown = shown;
    m_view->setVisible(shown);
    m_formulaBar->setVisible(shown);
    if (shown)
        RefreshCellNameCommand();
}

// The hidden sheets are emptied but stay in m_hidden, so references handed out by addHiddenSheet
// remain valid.
void frmReport::clearAllSheets() {
    m_sheet->clear(3);
    for (auto& s : m_hidden)
        s->clear(3);
}

}  // namespace qb::reports
