#include "app/MainFrame.h"

#include "admin/account_set.h"
#include "app/MainSwitchNew.h"
#include "app/options/dlgOptions.h"
#include "app/options/dlgSysOptions.h"
#include "app/product.h"
#include "app/shell_commands.h"
#include "common/app_session.h"
#include "common/commands/command_table.h"
#include "common/form_helpers.h"
#include "common/ledger_commands.h"
#include "common/messages.h"
#include "db/glpref.h"
#include "db/ini_settings.h"
#include "common/progress.h"
#include "common/qt_ui_service.h"
#include "exchange/consolidation/dlgExportCS.h"
#include "exchange/group/wizDex.h"
#include "platform/command_bar/command_bar.h"
#include "voucher/print/dlgNotePrintSetup.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QKeyEvent>
#include <QMenu>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSet>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

namespace qb::app {

namespace {

MainFrame* g_frame = nullptr;

using Kind = CommandBar::BandKind;

const char kWorkBand[] = "mnuWork";
const char kGroupBandPrefix[] = "mnuGroup";
const char kLedgerBand[] = "LedgerBar";
// The message panel's text of a document window while another is active.
const char kStatusTextProperty[] = "qbStatusText";
// Child windows the window menu lists ("&1" to "&9").
constexpr int kListedWindows = 9;

QString u8(const char* text) {
    return QString::fromUtf8(text);
}

}  // namespace

// The frame's own keys in every document window: plain F10 opens the menu
// bar (its first menu), Ctrl+F4 closes the active document window.  A
// window's own tool with the key, caught by its bar first, keeps it; a
// dialog of its own (modal or not) keeps both keys.  And when a modal
// dialog goes (a close, a reverse close, a year end ran in it), the year
// and period panel reads the set again.
class MainFrame::FrameKeys : public QObject {
public:
    explicit FrameKeys(MainFrame* frame) : QObject(frame), m_frame(frame) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide) {
            auto* dialog = qobject_cast<QDialog*>(watched);
            if (dialog && dialog->isWindow() && dialog->isModal())
                m_frame->GetStatus(1);
            return false;
        }
        if (event->type() == QEvent::ShortcutOverride) {
            // The toolkit closes an MDI window on Ctrl+F4 by a shortcut of
            // its own; the navigator is the set's working window and stays.
            auto* target = qobject_cast<QWidget*>(watched);
            const auto* key = static_cast<QKeyEvent*>(event);
            if (target && target->window() == m_frame && key->key() == Qt::Key_F4 &&
                (key->modifiers() & Qt::ControlModifier) && m_frame->navigatorActive()) {
                event->accept();
                return true;
            }
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* target = qobject_cast<QWidget*>(watched);
        if (!target || target->window() != m_frame || QApplication::activeModalWidget() ||
            QApplication::activePopupWidget())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers =
            key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (key->key() == Qt::Key_F10 && modifiers == Qt::NoModifier)
            return m_frame->openMenuBar();
        if (key->key() == Qt::Key_F4 && modifiers == Qt::ControlModifier)
            return m_frame->closeActiveChild();
        return false;
    }

private:
    MainFrame* m_frame;
};

MainFrame* Frame() {
    return g_frame;
}

MainFrame::MainFrame(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(ProductTitle());

    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("MDIArea"));
    setCentralWidget(m_mdi);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &MainFrame::childActivated);
    // A window that closes gives the front back to the one the user came
    // from (a ledger drilled into from 总账 returns to 总账), not to the
    // navigator, which was made first.
    m_mdi->setActivationOrder(QMdiArea::ActivationHistoryOrder);

    // The message panel takes the room; the progress bar sits right of it and
    // is shown only while a long run is active.
    m_messagePanel = new QLabel(this);
    m_messagePanel->setObjectName(QStringLiteral("StatBar1"));
    m_messagePanel->setMinimumWidth(240);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("Progress"));
    m_progress->setMaximumWidth(240);
    m_progress->setTextVisible(false);
    m_progress->hide();
    statusBar()->addWidget(m_messagePanel, 1);
    statusBar()->addWidget(m_progress, 0);
    // The second panel: a document window's own text (a report's cell under
    // the pointer), shown while such a window is loaded.
    auto* panel2 = new QLabel(this);
    panel2->setObjectName(QStringLiteral("StatBar2"));
    panel2->setMinimumWidth(120);
    panel2->hide();
    statusBar()->addWidget(panel2, 0);
    m_periodPanel = new QLabel(this);
    m_periodPanel->setObjectName(QStringLiteral("StatPeriod"));
    m_userPanel = new QLabel(this);
    m_userPanel->setObjectName(QStringLiteral("StatUser"));
    statusBar()->addPermanentWidget(m_periodPanel);
    statusBar()->addPermanentWidget(m_userPanel);

    m_ui = std::make_unique<common::QtUiService>();
    m_ui->attachStatusBar(m_messagePanel, m_progress);
    m_ui->attachStatusPanel2(panel2);
    m_ui->setSessionStatusRefresh([this] { GetStatus(1); });
    m_previousUi = common::InstallUiService(m_ui.get());
    common::SetStatusText(QString());

    m_bar = std::make_unique<CommandBar>(this);
    buildBars();
    connect(m_bar.get(), &CommandBar::toolClicked, this,
            [this](const QString& band, const QString& name) { onBarClick(band, name); });
    g_frame = this;
    m_previousHost = common::InstallToolbarHost(this);
    applyDisplayPrefs();
    m_keys = new FrameKeys(this);
    common::SetNavigatorRefresh([this] {
        for (MainSwitchNew* navigator : findChildren<MainSwitchNew*>(QStringLiteral("MainSwitchNew")))
            if (!navigator->unloaded())
                navigator->refreshCommands();
        refreshWorkMenu();
    });

    resize(1024, 720);
}

MainFrame::~MainFrame() {
    // No key or dialog of the windows closing below reaches a frame half gone.
    delete m_keys;
    // The child windows close after this body, while the bar is gone.
    disconnect(m_mdi, nullptr, this, nullptr);
    if (g_frame == this) {
        g_frame = nullptr;
        common::SetNavigatorRefresh({});
    }
    if (common::CurrentToolbarHost() == this)
        common::InstallToolbarHost(m_previousHost);
    m_bar->merge(nullptr);
    // Helpers called after the frame is gone must not reach its widgets.
    if (&common::Ui() == m_ui.get()) common::InstallUiService(m_previousUi);
}

void MainFrame::buildBars() {
    CommandBar& b = *m_bar;
    b.addBand("mnuFile", u8("文件(&F)"), Kind::Menu);
    b.addBand("mnuEdit", u8("编辑(&E)"), Kind::Menu);
    b.addBand("mnuView", u8("查看(&V)"), Kind::Menu);
    b.addBand(kWorkBand, u8("业务(&B)"), Kind::Menu);
    b.addBand("mnuTools", u8("工具(&T)"), Kind::Menu);
    b.addBand("mnuWindow", u8("窗口(&W)"), Kind::Menu);
    b.addBand("mnuHelp", u8("帮助(&H)"), Kind::Menu);
    b.setMergeAnchor("mnuWindow");

    AddAccountSetTools(b, "mnuFile");
    b.addSeparator("mnuFile");
    // These three are hidden while the active child has its own (SetToolBar).
    b.addTool("mnuFile", "Print", u8("打印(&P)..."), "File");
    b.addTool("mnuFile", "PrintPre", u8("打印预览(&V)"), "File");
    b.addTool("mnuFile", "PrintSetup", u8("打印设置(&R)..."), "File");
    b.addTool("mnuFile", "NotePrintSetup", u8("套打设置(&T)..."), "File");
    common::AddLedgerTools(b, "mnuFile", common::LedgerToolSet::File);
    b.addSeparator("mnuFile");
    b.addTool("mnuFile", "ExitSystem", u8("退出(&X)"), "File");

    b.addTool("mnuEdit", "Add", u8("新增(&A)"), "Edit");
    b.addTool("mnuEdit", "Modify", u8("修改(&M)"), "Edit");
    b.addTool("mnuEdit", "Delete", u8("删除(&D)"), "Edit");

    b.addTool("mnuView", "Filter", u8("过滤(&F)..."), "View");
    b.addTool("mnuView", "Refresh", u8("刷新(&R)"), "View");
    b.addSeparator("mnuView");
    b.addTool("mnuView", "First", u8("第一页"), "View");
    b.addTool("mnuView", "Prev", u8("上一页"), "View");
    b.addTool("mnuView", "Next", u8("下一页"), "View");
    b.addTool("mnuView", "Last", u8("最后一页"), "View");
    b.addSeparator("mnuView");
    common::AddLedgerTools(b, "mnuView", common::LedgerToolSet::View);
    b.addSeparator("mnuView");
    b.addTool("mnuView", "MShowToolBar", u8("工具栏(&T)"), "View", true);
    b.addTool("mnuView", "MShowStatusBar", u8("状态栏(&S)"), "View", true);
    b.addTool("mnuView", "MShowBtnCaption", u8("按钮文字(&C)"), "View", true);
    b.setChecked("mnuView", "MShowToolBar", true);
    b.setChecked("mnuView", "MShowStatusBar", true);
    b.setChecked("mnuView", "MShowBtnCaption", true);

    b.addTool("mnuTools", "Calculator", u8("计算器(&C)"), "Tools");
    b.addSeparator("mnuTools");
    b.addTool("mnuTools", "MAisOptions", u8("账套选项(&O)..."), "Tools");
    b.addTool("mnuTools", "MSystemSetup", u8("系统设置(&S)..."), "Tools");
    b.addTool("mnuTools", "MDexXml", u8("集团应用数据交换(&X)..."), "Tools");

    b.addTool("mnuWindow", "Cascade", u8("层叠(&C)"), "Window");
    b.addTool("mnuWindow", "Tile", u8("平铺(&T)"), "Window");
    b.addTool("mnuWindow", "ArrangeIcons", u8("排列图标(&A)"), "Window");
    b.addSeparator("mnuWindow");
    for (int i = 1; i <= kListedWindows; ++i) {
        const QString name = QStringLiteral("Window%1").arg(i);
        b.addTool("mnuWindow", name, QString(), "Window", true);
        b.setVisible("mnuWindow", name, false);
    }
    connect(b.menu("mnuWindow"), &QMenu::aboutToShow, this, &MainFrame::updateWindowList);
    // A menu about to open tells the active window, which brings its tools
    // in it up to date, and the forwarded tools follow its answers.
    for (const QString& band : b.bandNames())
        if (b.bandKind(band) == Kind::Menu)
            connect(b.menu(band), &QMenu::aboutToShow, this, [this, band] {
                if (common::ChildCommands* child = activeChild())
                    child->bandOpened(band);
                updateChildTools();
            });

    AddHelpTools(b, "mnuHelp");

    // The standard tool bar: the document commands the active child runs.
    b.addBand("Standard", u8("标准"), Kind::ToolBar);
    b.addTool("Standard", "Print", u8("打印"), "File");
    b.addTool("Standard", "PrintPre", u8("预览"), "File");
    b.addSeparator("Standard");
    b.addTool("Standard", "Add", u8("新增"), "Edit");
    b.addTool("Standard", "Modify", u8("修改"), "Edit");
    b.addTool("Standard", "Delete", u8("删除"), "Edit");
    b.addSeparator("Standard");
    b.addTool("Standard", "Calculator", u8("计算器"), "Tools");
    b.addTool("Standard", "MAisOptions", u8("选项"), "Tools");
    b.addTool("Standard", "MSystemSetup", u8("设置"), "Tools");
    // Shown while the open account set takes part in a consolidation.
    b.addTool("Standard", "MCsExport", u8("上报"), "Tools");
    b.setVisible("Standard", "MCsExport", false);
    b.addTool("Standard", "ExitSystem", u8("退出"), "File");

    // The ledger page buttons, the filter button and the ledger commands:
    // the active child window enables the buttons and shows the filter, a
    // ledger window shows its commands.
    b.addBand(kLedgerBand, u8("账页"), Kind::ToolBar);
    b.addTool(kLedgerBand, "Filter", u8("过滤"), "View")->setObjectName("btnFilter");
    b.addTool(kLedgerBand, "First", u8("首页"), "View")->setObjectName("btnMoveFirstLdg");
    b.addTool(kLedgerBand, "Prev", u8("上页"), "View")->setObjectName("btnMovePrevLdg");
    b.addTool(kLedgerBand, "Next", u8("下页"), "View")->setObjectName("btnMoveNextLdg");
    b.addTool(kLedgerBand, "Last", u8("末页"), "View")->setObjectName("btnMoveLastLdg");
    b.setVisible(kLedgerBand, "Filter", false);
    b.addSeparator(kLedgerBand);
    common::AddLedgerTools(b, kLedgerBand, common::LedgerToolSet::ToolBar);

    // Pictures for the tool bar buttons, so that they can go without captions.
    const struct {
        const char* band;
        const char* tool;
        QStyle::StandardPixmap pixmap;
    } pictures[] = {
        {"Standard", "Print", QStyle::SP_FileIcon},
        {"Standard", "PrintPre", QStyle::SP_FileDialogContentsView},
        {"Standard", "Add", QStyle::SP_FileDialogNewFolder},
        {"Standard", "Modify", QStyle::SP_FileDialogDetailedView},
        {"Standard", "Delete", QStyle::SP_TrashIcon},
        {"Standard", "Calculator", QStyle::SP_ComputerIcon},
        {"Standard", "MAisOptions", QStyle::SP_FileDialogInfoView},
        {"Standard", "MSystemSetup", QStyle::SP_DriveHDIcon},
        {"Standard", "MCsExport", QStyle::SP_ArrowUp},
        {"Standard", "ExitSystem", QStyle::SP_DialogCloseButton},
        {kLedgerBand, "Filter", QStyle::SP_FileDialogListView},
        {kLedgerBand, "First", QStyle::SP_MediaSkipBackward},
        {kLedgerBand, "Prev", QStyle::SP_ArrowLeft},
        {kLedgerBand, "Next", QStyle::SP_ArrowRight},
        {kLedgerBand, "Last", QStyle::SP_MediaSkipForward},
        {kLedgerBand, "Export", QStyle::SP_DialogSaveButton},
        {kLedgerBand, "PageSetup", QStyle::SP_FileDialogDetailedView},
    };
    for (const auto& p : pictures)
        if (QAction* action = b.tool(p.band, p.tool))
            action->setIcon(style()->standardIcon(p.pixmap));
    for (const char* band : {"Standard", kLedgerBand})
        b.toolBar(band)->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    refreshWorkMenu();
    updateChildTools();
}

QAction* MainFrame::btnMoveFirstLdg() const { return m_bar->tool(kLedgerBand, "First"); }
QAction* MainFrame::btnMovePrevLdg() const { return m_bar->tool(kLedgerBand, "Prev"); }
QAction* MainFrame::btnMoveNextLdg() const { return m_bar->tool(kLedgerBand, "Next"); }
QAction* MainFrame::btnMoveLastLdg() const { return m_bar->tool(kLedgerBand, "Last"); }
QAction* MainFrame::btnFilter() const { return m_bar->tool(kLedgerBand, "Filter"); }

void MainFrame::refreshWorkMenu() {
    CommandBar& b = *m_bar;
    const bool open = admin::IsAccountSetOpen();
    for (const QString& group : common::NavigatorGroups()) {
        const QString band = QLatin1String(kGroupBandPrefix) + group;
        const auto commands = common::CommandsOfGroup(group);
        if (!b.hasBand(band))
            b.addBand(band, common::GroupCaption(group), Kind::Menu, kWorkBand);
        // A command no longer shown (the set's state changed) is hidden.
        for (const QString& name : b.toolNames(band))
            b.setVisible(band, name, false);
        for (const common::NavigatorCommand& c : commands) {
            b.addTool(band, c.name, c.caption, group);
            b.setVisible(band, c.name, true);
        }
        b.menu(band)->menuAction()->setVisible(!commands.empty());
    }
    b.setBandVisible(kWorkBand, open);
    // Module commands the View menu lists (a report command), after the
    // frame's own items; shown while a set is open.
    const auto viewCommands = common::ViewMenuCommands();
    for (const common::NavigatorCommand& c : viewCommands) {
        if (!b.tool(QStringLiteral("mnuView"), c.name)) {
            if (b.toolNames(QStringLiteral("mnuView")).size() && !m_viewSeparator) {
                b.addSeparator(QStringLiteral("mnuView"));
                m_viewSeparator = true;
            }
            b.addTool(QStringLiteral("mnuView"), c.name, c.caption, QStringLiteral("View"));
        }
    }
    for (const QString& name : b.toolNames(QStringLiteral("mnuView"))) {
        const common::NavigatorCommand* c = common::FindNavigatorCommand(name);
        if (c && c->viewMenu)
            b.setVisible(QStringLiteral("mnuView"), name,
                         open && std::any_of(viewCommands.begin(), viewCommands.end(),
                                             [&](const common::NavigatorCommand& v) { return v.name == name; }));
    }
    UpdateAccountSetTools(b, open);
    // The account-set options need an open set; the system settings do not.
    b.setEnabled("mnuTools", "MAisOptions", open);
    b.setEnabled("Standard", "MAisOptions", open);
    b.setEnabled("mnuFile", "NotePrintSetup", open);
    b.setVisible("Standard", "MCsExport", open && db::GetPref(49).toBool());
    GetStatus(1);
}

void MainFrame::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        GetStatus(1);
}

void MainFrame::GetStatus(int kind) {
    if (kind != 1)
        return;
    if (!admin::IsAccountSetOpen()) {
        m_userPanel->clear();
        m_periodPanel->clear();
        return;
    }
    m_userPanel->setText(common::CurrentSession.userName);
    const int year = int(db::GetPref(5).toInt());
    const int period = int(db::GetPref(6).toInt());
    m_periodPanel->setText(QString::fromUtf8("%1年 第%2期").arg(year).arg(period));
}

namespace {

// A menu caption as the user reads it: without its access key ("新增(&A)",
// "新增(&N)" and "&新增" all read 新增) and without a trailing "...".
QString ReadCaption(QString caption) {
    static const QRegularExpression accessKey(QStringLiteral("\\(&.\\)"));
    caption.remove(accessKey);
    caption.remove(QLatin1Char('&'));
    caption = caption.trimmed();
    while (caption.endsWith(QLatin1Char('.')) || caption.endsWith(QChar(0x2026)))
        caption.chop(1);
    return caption.trimmed();
}

// The child has the tool, under its name or under a caption that reads the
// same (its own 新增 is named "New", the frame's "Add").
bool ChildHasTool(const CommandBar& frame, const CommandBar* child, const QString& menu, const QString& tool) {
    if (!child || !child->hasBand(menu))
        return false;
    const QStringList names = child->toolNames(menu);
    if (names.contains(tool))
        return true;
    const QString caption = ReadCaption(frame.caption(menu, tool));
    if (caption.isEmpty())
        return false;
    return std::any_of(names.begin(), names.end(),
                       [&](const QString& own) { return ReadCaption(child->caption(menu, own)) == caption; });
}

}  // namespace

void MainFrame::SetToolBar(CommandBar* childBar) {
    m_bar->merge(childBar);
    // A child with a tool of its own in the file, edit or view menu (print,
    // preview, print set-up, filter, refresh, 新增 ...) shows only its own:
    // the frame's would stand beside it under the same caption, and take
    // the access key of the child's next item.
    for (const char* band : {"mnuFile", "mnuEdit", "mnuView"}) {
        const QString menu = QLatin1String(band);
        for (const QString& tool : m_bar->toolNames(menu)) {
            const bool childOwn = ChildHasTool(*m_bar, childBar, menu, tool);
            const QString key = menu + QLatin1Char('/') + tool;
            // The ledger tools' visibility is the ledger window's
            // (ShowLedgerTools, just before); the others come back as they were.
            const bool ledgerTool = common::IsLedgerTool(common::LedgerToolSet::File, tool) ||
                                    common::IsLedgerTool(common::LedgerToolSet::View, tool);
            if (childOwn) {
                if (!m_hiddenForChild.contains(key))
                    m_hiddenForChild.insert(key, m_bar->isVisible(menu, tool));
                m_bar->setVisible(menu, tool, false);
            } else if (m_hiddenForChild.contains(key)) {
                const bool wasVisible = m_hiddenForChild.take(key);
                if (!ledgerTool)
                    m_bar->setVisible(menu, tool, wasVisible);
            }
        }
    }
}

void MainFrame::ShowToolbarPage(int page) {
    if (page == m_toolbarPage)
        return;
    // Page 0: the frame's own tool bar; page 1: the document tool bar with the
    // ledger buttons.
    m_bar->setBandVisible(kLedgerBand, page == 1 && toolbarsVisible());
    m_toolbarPage = page;
}

void MainFrame::ArrangeWindows(int mode) {
    switch (mode) {
    case 0: m_mdi->cascadeSubWindows(); break;
    case 1: m_mdi->tileSubWindows(); break;
    default:
        // Icons: the minimised windows line up along the bottom.
        for (QMdiSubWindow* sub : m_mdi->subWindowList())
            if (sub->isMinimized()) sub->showMinimized();
        break;
    }
}

bool MainFrame::toolbarsVisible() const {
    return m_bar->isChecked("mnuView", "MShowToolBar");
}

void MainFrame::ToggleFrameBar(int index) {
    if (index == 0) {
        const bool show = !m_bar->isBandVisible("Standard");
        m_bar->setBandVisible("Standard", show);
        m_bar->setBandVisible(kLedgerBand, show && m_toolbarPage == 1);
        m_bar->setChecked("mnuView", "MShowToolBar", show);
        db::WriteShowToolBarPref(show);
    } else {
        statusBar()->setVisible(m_bar->isChecked("mnuView", "MShowStatusBar"));
    }
}

void MainFrame::applyDisplayPrefs() {
    // The workstation user's three display choices; the account set's
    // SysUsers flags, applied when a set is opened, decide the two bars
    // for the user logged on.
    const bool captions = db::ReadShowCaptionsPref();
    m_bar->setChecked("mnuView", "MShowBtnCaption", captions);
    if (!captions)
        common::ApplyButtonCaptions(*m_bar, false, ActiveToolbarKind);
    applyBarFlags(db::ReadShowToolBarPref(), db::ReadShowStatusBarPref());
}

void MainFrame::applyBarFlags(bool toolbar, bool statusBarShown) {
    m_bar->setChecked("mnuView", "MShowToolBar", toolbar);
    m_bar->setBandVisible("Standard", toolbar);
    m_bar->setBandVisible(kLedgerBand, toolbar && m_toolbarPage == 1);
    m_bar->setChecked("mnuView", "MShowStatusBar", statusBarShown);
    statusBar()->setVisible(statusBarShown);
}

void MainFrame::childActivated(QMdiSubWindow* sub) {
    QWidget* w = sub ? sub->widget() : nullptr;
    // The message panel belongs to the active window: the one left keeps
    // its text for when it comes back, the one activated shows its own
    // ("就绪" when it has none), and a closed window's text goes with it.
    if (m_statusOwner != w) {
        // A window shown for the first time has no text of its own yet: the
        // panel holds what its opening wrote, and the window it was opened
        // from keeps the text kept when the opening began.
        const QVariant own = w ? w->property(kStatusTextProperty) : QVariant();
        const bool opening = w && !own.isValid();
        if (m_statusOwner && !(opening && m_statusOwner == m_statusKept))
            m_statusOwner->setProperty(kStatusTextProperty, common::Ui().statusText());
        m_statusKept = nullptr;
        m_statusOwner = w;
        if (!opening)
            common::SetStatusText(own.toString());
    }
    GetStatus(1);
    auto* child = dynamic_cast<common::ChildCommands*>(w);
    m_activeChild = child ? w : nullptr;
    disconnect(m_childNotice);
    if (child)
        m_childNotice = connect(child->commandsNotifier(), &common::ChildCommandsNotifier::enabledChanged, this,
                                &MainFrame::updateChildTools);
    ActiveToolbarKind = child ? child->toolbarKind() : common::ToolbarKind::Ordinary;
    const bool ledger = activeLedgerWindow() != nullptr;
    common::ShowLedgerTools(*m_bar, "mnuFile", common::LedgerToolSet::File, ledger);
    common::ShowLedgerTools(*m_bar, "mnuView", common::LedgerToolSet::View, ledger);
    common::ShowLedgerTools(*m_bar, kLedgerBand, common::LedgerToolSet::ToolBar, ledger);
    SetToolBar(child ? child->childBar() : nullptr);
    updateChildTools();
    updateWindowList();
    ShowToolbarPage(w && w->objectName() != QLatin1String("MainSwitchNew") ? 1 : 0);
}

void MainFrame::updateWindowList() {
    const QList<QMdiSubWindow*> windows = m_mdi->subWindowList();
    for (int i = 1; i <= kListedWindows; ++i) {
        const QString name = QStringLiteral("Window%1").arg(i);
        QMdiSubWindow* sub = i <= windows.size() ? windows.at(i - 1) : nullptr;
        m_bar->setVisible("mnuWindow", name, sub != nullptr);
        if (!sub)
            continue;
        m_bar->setCaption("mnuWindow", name, QStringLiteral("&%1 ").arg(i) + sub->windowTitle());
        m_bar->setChecked("mnuWindow", name, sub == m_mdi->activeSubWindow());
    }
}

common::ChildCommands* MainFrame::activeChild() const {
    return dynamic_cast<common::ChildCommands*>(m_activeChild.data());
}

common::LedgerWindow* MainFrame::activeLedgerWindow() const {
    return activeChild() ? dynamic_cast<common::LedgerWindow*>(m_activeChild.data()) : nullptr;
}

void MainFrame::updateChildTools() {
    common::ChildCommands* child = activeChild();
    // Whole menus the active window hides (the report window while it shows
    // no report); they come back as they were when it no longer does.
    const QStringList hidden = child ? common::HiddenFrameMenus(m_activeChild.data()) : QStringList();
    for (auto it = m_menusHiddenForChild.begin(); it != m_menusHiddenForChild.end();) {
        if (hidden.contains(it.key())) {
            ++it;
            continue;
        }
        m_bar->setBandVisible(it.key(), it.value());
        it = m_menusHiddenForChild.erase(it);
    }
    for (const QString& band : hidden) {
        if (m_bar->bandKind(band) != Kind::Menu)
            continue;
        if (!m_menusHiddenForChild.contains(band))
            m_menusHiddenForChild.insert(band, m_bar->isBandVisible(band));
        m_bar->setBandVisible(band, false);
    }
    m_bar->setVisible(kLedgerBand, "Filter", child && child->offersFilter());
    // A window whose own tool bar carries print, preview, new, modify and
    // delete (the voucher journal) leaves the frame's buttons of them out:
    // one bar, each tool once.
    bool ownsDocumentTools = false;
    if (CommandBar* bar = child ? child->childBar() : nullptr)
        for (const QString& band : bar->bandNames())
            if (QToolBar* tools = bar->toolBar(band); tools && tools->property("qbOwnsDocumentTools").toBool())
                ownsDocumentTools = true;
    for (const char* name : {"Print", "PrintPre", "Add", "Modify", "Delete"})
        m_bar->setVisible("Standard", name, !ownsDocumentTools);
    for (const QString& band : m_bar->bandNames())
        for (const QString& name : m_bar->toolNames(band))
            if (common::IsChildCommand(name))
                m_bar->setEnabled(band, name, child && child->childCommandEnabled(name));
    // The page moves carry the active window's names for its pages.
    static const char* const moves[] = {"First", "Prev", "Next", "Last"};
    static const char* const menuTexts[] = {"第一页", "上一页", "下一页", "最后一页"};
    static const char* const buttonTexts[] = {"首页", "上页", "下页", "末页"};
    const common::PageMoveTexts texts = child ? child->pageMoveTexts() : common::PageMoveTexts{};
    const bool own = texts.empty();
    for (std::size_t i = 0; i < 4; ++i) {
        m_bar->setCaption("mnuView", moves[i], own ? u8(menuTexts[i]) : texts.captions[i]);
        if (QAction* a = m_bar->tool("mnuView", moves[i]))
            a->setStatusTip(own ? QString() : texts.status[i]);
        if (QAction* a = m_bar->tool(kLedgerBand, moves[i])) {
            a->setToolTip(own ? u8(buttonTexts[i]) : texts.tips[i]);
            a->setStatusTip(own ? QString() : texts.status[i]);
        }
    }
}

bool MainFrame::forwardToChild(const QString& command) {
    common::ChildCommands* child = activeChild();
    return child && child->childCommandEnabled(command) && child->runChildCommand(command);
}

bool MainFrame::onBarClick(const QString& band, const QString& name) {
    // The work menu runs the command through its group, as the navigator's
    // buttons do.
    if (band.startsWith(QLatin1String(kGroupBandPrefix)))
        return common::RunGroupCommand(band.mid(int(qstrlen(kGroupBandPrefix))), name);
    if (band == QLatin1String("mnuView")) {
        // A module's command in the View menu runs as from its group.
        if (const common::NavigatorCommand* c = common::FindNavigatorCommand(name); c && c->viewMenu)
            return common::RunGroupCommand(c->group, name);
    }
    if (name == QLatin1String("ExitSystem")) {
        ExitProgram();
        return true;
    }
    if (name == QLatin1String("MShowToolBar")) {
        // The tick has already flipped: make the bars follow it.  The
        // ledger band shows only on the document page.
        common::RefreshToolBarVisibility();
        const bool show = m_bar->isChecked("mnuView", "MShowToolBar");
        common::SetToolBandsVisible(*m_bar, show);
        m_bar->setBandVisible(kLedgerBand, show && m_toolbarPage == 1);
        db::WriteShowToolBarPref(show);
        return true;
    }
    if (name == QLatin1String("MShowStatusBar")) {
        ToggleFrameBar(1);
        return true;
    }
    if (name == QLatin1String("MShowBtnCaption")) {
        common::RefreshButtonCaptions();
        common::ApplyButtonCaptions(*m_bar);
        db::WriteShowCaptionsPref(m_bar->isChecked("mnuView", "MShowBtnCaption"));
        return true;
    }
    if (name == QLatin1String("MAisOptions")) {
        if (admin::IsAccountSetOpen())
            OpenAccountSetOptions();
        return true;
    }
    if (name == QLatin1String("NotePrintSetup")) {
        if (admin::IsAccountSetOpen())
            voucher::OpenNotePrintSetup(this);
        return true;
    }
    if (name == QLatin1String("MSystemSetup")) {
        ShowSystemSettings();
        return true;
    }
    if (name == QLatin1String("MCsExport")) {
        if (admin::IsAccountSetOpen())
            exchange::OpenCsDataExport();
        return true;
    }
    if (name == QLatin1String("MDexXml")) {
        exchange::group::RunGroupWizard(false);
        return true;
    }
    if (name == QLatin1String("Cascade")) { ArrangeWindows(0); return true; }
    if (name == QLatin1String("Tile")) { ArrangeWindows(1); return true; }
    if (name == QLatin1String("ArrangeIcons")) { ArrangeWindows(3); return true; }
    if (name.startsWith(QLatin1String("Window")) && name.mid(6).toInt() > 0) {
        const int index = name.mid(6).toInt() - 1;
        const QList<QMdiSubWindow*> windows = m_mdi->subWindowList();
        if (index < windows.size()) {
            if (windows.at(index)->isMinimized())
                windows.at(index)->showNormal();
            m_mdi->setActiveSubWindow(windows.at(index));
            updateWindowList();
        }
        return true;
    }
    if (common::IsChildCommand(name))
        return forwardToChild(name);
    if (common::LedgerWindow* ledger = activeLedgerWindow(); ledger && common::IsLedgerCommand(name))
        return common::RunLedgerCommand(*ledger, name);
    return RunShellCommand(*this, name);
}

bool MainFrame::openMenuBar() {
    int key = Qt::Key_F10;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    return common::PassMenuKey(this, key, modifiers);
}

void MainFrame::keepStatusForLaunch() {
    if (!m_statusOwner)
        return;
    m_statusOwner->setProperty(kStatusTextProperty, common::Ui().statusText());
    m_statusKept = m_statusOwner;
    common::SetStatusText(QString());
}

void MainFrame::statusLaunchCancelled() {
    if (m_statusKept && m_statusKept == m_statusOwner)
        common::SetStatusText(m_statusOwner->property(kStatusTextProperty).toString());
    m_statusKept = nullptr;
}

bool MainFrame::closeActiveChild() {
    QMdiSubWindow* sub = m_mdi->activeSubWindow();
    // The navigator is the working window of the set: closing it closes the
    // set, which a key meant for a document window must not do.
    if (!sub || (sub->widget() && sub->widget()->objectName() == QLatin1String("MainSwitchNew")))
        return false;
    sub->close();
    return true;
}

QList<CommandBar*> MainFrame::activeDocumentBars() {
    common::ChildCommands* child = activeChild();
    if (!child || !child->childBar())
        return {};
    return {child->childBar()};
}

bool MainFrame::navigatorActive() {
    QMdiSubWindow* sub = m_mdi->activeSubWindow();
    return sub && sub->widget() && sub->widget()->objectName() == QLatin1String("MainSwitchNew");
}

int MainFrame::loadedFormCount() {
    return 1 + int(m_mdi->subWindowList().size());
}

bool MainFrame::statusBarVisible() {
    return !statusBar()->isHidden();
}

void MainFrame::ExitProgram() {
    if (!common::AskYesNo(u8("是否确认退出"), 1))
        return;
    m_exitConfirmed = true;
    hide();
    QApplication::processEvents();
    if (!close()) {
        m_exitConfirmed = false;
        show();
        return;
    }
    // Hidden first, the frame was no longer a visible window when it closed,
    // so Qt's quit on the last window never comes: end the program's loop here.
    QCoreApplication::exit(0);
}

void MainFrame::closeEvent(QCloseEvent* event) {
    // A close from the window system (the title bar's button) asks first; our
    // own closes (ExitProgram, the end after refused passwords) do not ask again.
    if (event->spontaneous() && !m_exitConfirmed && !common::AskYesNo(u8("是否确认退出"), 1)) {
        event->ignore();
        return;
    }
    m_bar->merge(nullptr);
    // Each window in turn, taken from the list as it is now: the navigator
    // closes the other windows and then the set, and a window closed that
    // way must not be closed again (it would ask again, or store on the
    // closed set).
    QSet<QMdiSubWindow*> closed;
    for (;;) {
        QMdiSubWindow* next = nullptr;
        for (QMdiSubWindow* sub : m_mdi->subWindowList())
            if (!closed.contains(sub)) {
                next = sub;
                break;
            }
        if (!next || !next->close())
            break;
        closed.insert(next);
    }
    if (!m_mdi->subWindowList().isEmpty()) {
        m_exitConfirmed = false;
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    if (event->spontaneous())
        QCoreApplication::exit(0);  // the user closed the program's one window
}

}  // namespace qb::app
