/*
 * Shows a set's opening figures page by page: currencies, quantities, trial balance, item summary,
 * stock and fixed assets. Choosing a list entry makes pageChosen fill m_request; RefreshInitPage
 * loads m_page from it, and the grid asks provideRows for its rows. A finished edit goes through
 * editModeChanged to storeCell, which stores it and reads the affected rows back. m_request says
 * what is wanted and m_page what is shown, so the two differ until the reload. Summing the
 * balances again is done under the key lock.
 */
#include "opening/frmInitData.h"

#include "admin/key_lock.h"
#include "assets/dlgListAsset.h"
#include "common/coded_list_widgets.h"
#include "common/commands/command_table.h"
#include "common/commands/launch_plan.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/number_helpers.h"
#include "common/progress.h"
#include "common/widget_helpers.h"
#include "db/account_codes.h"
#include "db/current_db.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "db/lookups.h"
#include "opening/dlgCloseInit.h"
#include "opening/dlgEditICStock.h"
#include "opening/dlgEditPlanned.h"
#include "opening/dlgFoInit.h"
#include "opening/dlgideninit.h"
#include "opening/init_detail_routes.h"
#include "opening/init_inventory.h"
#include "opening/init_inventory_cells.h"
#include "opening/init_qty_checks.h"
#include "opening/init_open_items.h"
#include "opening/init_rebuild.h"
#include "platform/command_bar/command_bar.h"
#include "platform/entry_grid/entry_grid.h"
#include "platform/ledger_grid/ledger_grid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTimer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QMenu>
#include <QVBoxLayout>

namespace qb::opening {

namespace {

using K = InitPageKind;
using M = InitCellMark;

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The window's own mark for the totals row of the trial balance.
constexpr int kTotalsMark = 100;

// True for the trial balance and the item summary too, not just for the currency pages, so callers
// that allow typing also test the cell's lock.
bool isAccountPage(K k) {
    return k != K::Inventory && k != K::Assets;
}

bool prefSet(Db& db, int index) {
    return db::GetPrefOfDatabase(db, index).toBool();
}

// Names a page in m_cells, where its last active cell is kept. The bar keeps kind 1 with key "11"
// apart from kind 11 with key "1".
QString cellKey(K kind, const QString& key) {
    return QString::number(int(kind)) + QLatin1Char('|') + key;
}

// An entry of the page list: its text, kind (item data) and key.
void addPage(QComboBox* list, const QString& text, K kind, const QString& key) {
    list->addItem(text, int(kind));
    list->setItemData(list->count() - 1, key, Qt::UserRole + 1);
}

}  // namespace

// ---- the window --------------------------------------------------------------

frmInitData::frmInitData(Db& db, QWidget* parent) : QWidget(parent), m_db(db) {
    setObjectName(QStringLiteral("frmInitData"));
    setWindowTitle(u("初始数据录入"));
    // The window frees itself on closing, which is why closing from inside its own calls is put
    // off with a timer elsewhere.
    setAttribute(Qt::WA_DeleteOnClose);

    buildBar();

    m_pages = new QComboBox(this);
    m_pages->setObjectName(QStringLiteral("lstCategory"));
    m_pages->setMinimumContentsLength(30);
    m_stockLabel = new QLabel(u("存放地点："), this);
    m_stockLabel->setObjectName(QStringLiteral("lblStock"));
    m_stock = new QComboBox(this);
    m_stock->setObjectName(QStringLiteral("lstStock"));
    m_grid = new EntryGrid(this);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_msg = new QLabel(this);
    m_msg->setObjectName(QStringLiteral("lblMsg"));

    auto* top = new QHBoxLayout;
    top->addWidget(m_pages);
    top->addStretch(1);
    top->addWidget(m_stockLabel);
    top->addWidget(m_stock);
    m_editStock = common::Button(this, "btnEditICStock", u("存货地点..."));
    top->addWidget(m_editStock);
    connect(m_editStock, &QPushButton::clicked, this, [this] {
        dlgEditICStock dlg(m_db, this);
        dlg.exec();
        if (dlg.changed())
            RefreshPageList();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    setUpPrintGrid();
    setUpAssetGrid();
    layout->addWidget(m_ldgFA, 1);
    layout->addWidget(m_msg);

    m_grid->setCols(kInitGridCols);
    m_grid->setFrozenCols(2);
    m_grid->setEnterAction(EntryGrid::EnterAction::None);  // the window moves (keyDown)
    // The marks are more than colours: other methods read them back with mark() to learn what a
    // cell leads to, such as a planned-cost cell or one with open items.
    m_grid->setMarkColor(int(M::Derived), QColor(255, 255, 192));
    m_grid->setMarkColor(int(M::FixedAsset), QColor(128, 255, 128));
    m_grid->setMarkColor(int(M::InventoryRow), QColor(0, 255, 255));
    m_grid->setMarkColor(int(M::OpenItems), QColor(0, 255, 128));
    m_grid->setMarkColor(int(M::OpenItemsNoItems), QColor(255, 255, 192));
    m_grid->setMarkColor(int(M::NotProfitAndLoss), QColor(192, 192, 192));
    m_grid->setMarkColor(int(M::PlannedCost), QColor(128, 255, 255));
    m_grid->setMarkColor(int(M::LayerItem), QColor(240, 255, 192));
    m_grid->setMarkColor(kTotalsMark, QColor(128, 255, 255));
    connect(m_grid, &EntryGrid::editModeChanged, this, &frmInitData::editModeChanged);
    // The key is passed by reference and keyDown sets it to 0 to swallow it, so the slot must run
    // before the grid goes on with the key.
    connect(m_grid, &EntryGrid::keyDown, this, &frmInitData::keyDown, Qt::DirectConnection);
    connect(m_grid, &EntryGrid::cellDoubleClicked, this, &frmInitData::doubleClicked);
    // The last two arguments are the cell being entered, so the status line and the tools follow
    // the new cell and not the one left.
    connect(m_grid, &EntryGrid::leaveCell, this, [this](int, int, int row, int) { showRowStatus(row); });
    connect(m_grid, &EntryGrid::leaveCell, this, [this](int, int, int row, int col) { updateCellTools(row, col); });
    connect(m_grid, &EntryGrid::focusEntered, this, [this] { showRowStatus(m_grid->activeRow()); });
    connect(m_grid, &EntryGrid::focusLeft, this, [] { common::SetStatusText(QString()); });
    // Another user's key lock holds a critical run: scrolling tells so.
    connect(m_grid, &EntryGrid::scrolled, this, &frmInitData::scrolledWhileLocked);
    connect(m_pages, &QComboBox::currentIndexChanged, this, &frmInitData::pageChosen);
    // While the list is being filled, or on a page without locations, a change of this box must
    // not reload anything.
    connect(m_stock, &QComboBox::currentIndexChanged, this, [this] {
        if (m_filling || m_request.kind != K::Inventory)
            return;
        RefreshInitPage();
        // The user goes on with the rows of the location chosen.
        m_grid->setFocus();
    });

    m_findDlg = new dlgFindInitAcct(db, this);
    m_filterDlg = new dlgFilterInitAcct(db, this);
    // This also loads the first page, because selecting it fires pageChosen. The grid, the tool
    // bar and the connections above must exist by now.
    RefreshPageList();
    resize(900, 600);
    common::PrepareForm(this, common::FormFlags::Centre);
}

void frmInitData::buildBar() {
    // The window's menus and tool bar: the frame shows them while the window
    // is active (merged into its own menus, the tool bar beside its own).
    // Print, preview, filter and the card commands of the fixed-asset page
    // are the frame's buttons too; they reach the window through
    // runChildCommand.
    m_cmdBar = new CommandBar(nullptr, this);
    using Kind = CommandBar::BandKind;
    m_cmdBar->addBand(QStringLiteral("mnuFile"), u("文件(&F)"), Kind::Menu);
    m_cmdBar->addBand(QStringLiteral("mnuEdit"), u("编辑(&E)"), Kind::Menu);
    m_cmdBar->addBand(QStringLiteral("mnuView"), u("查看(&V)"), Kind::Menu);
    m_cmdBar->addBand(QStringLiteral("Toolbar"), u("初始数据"), Kind::ToolBar);
    struct T {
        const char* band;
        const char* name;
        const char* caption;
        bool checkable;
    };
    // A tool that stands in a menu and on the tool bar carries the same name in both, and setTool
    // and setToolChecked rely on that to keep the two alike.
    const T tools[] = {
        {"mnuFile", "Close", "关闭(&C)", false},
        {"mnuFile", "ExportData", "引出...", false},
        {"mnuFile", "Print", "打印(&P)...", false},
        {"mnuFile", "PrintPre", "打印预览(&V)", false},
        {"mnuFile", "PrintSetup", "打印设置(&S)...", false},
        {"mnuEdit", "InitCAData", "手工输入初始往来业务本位币余额", true},
        {"mnuEdit", "EditPlanCost", "编辑计划成本存货(&E)", false},
        {"mnuView", "Find", "查找(&F)...", false},
        {"mnuView", "Filter", "过滤(&I)...", false},
        {"mnuView", "AutoRefresh", "自动刷新(&A)", true},
        {"mnuView", "RefreshAndSum", "刷新并汇总(&S)", false},
        {"mnuView", "ReNew", "补充资料(&T)", false},
        {"Toolbar", "Close", "关闭", false},
        {"Toolbar", "ExportData", "引出", false},
        {"Toolbar", "PrintSetup", "打印设置", false},
        {"Toolbar", "Find", "查找", false},
        {"Toolbar", "RefreshAndSum", "刷新并汇总", false},
        {"Toolbar", "AutoRefresh", "自动刷新", true},
        {"Toolbar", "ReNew", "补充资料", false},
        {"Toolbar", "InitCAData", "手工输入初始往来业务本位币余额", true},
        {"Toolbar", "VerifyInitQty", "往来数量检查", false},
        {"Toolbar", "EditPlanCost", "编辑计划成本存货", false},
        // The opening trial balance is also a page of the list; the tool
        // chooses that page.
        {"Toolbar", "TrialBalance", "试算平衡", false},
    };
    for (const T& t : tools)
        m_cmdBar->addTool(QString::fromLatin1(t.band), QString::fromLatin1(t.name), u(t.caption), QString(), t.checkable);
    // Whether the open-item editor takes the base-currency amount by hand.
    setToolChecked(QStringLiteral("InitCAData"), db::GetOption(QStringLiteral("SMT_CanInputTransBal")).toBool());
    setToolChecked(QStringLiteral("AutoRefresh"), false);
    // The state is read from the band that was clicked; for the checkable tools runTool then
    // copies it to the same tool in the other bands.
    connect(m_cmdBar, &CommandBar::toolClicked, this, [this](const QString& band, const QString& name) {
        runTool(name, m_cmdBar->isChecked(band, name));
    });
    // The menus open: the tools that follow the active cell.
    for (const char* band : {"mnuFile", "mnuEdit", "mnuView"})
        connect(m_cmdBar->menu(QString::fromLatin1(band)), &QMenu::aboutToShow, this,
                [this] { updateCellTools(m_grid->activeRow(), m_grid->activeCol()); });
}

// endEdit(true) keeps the typed value, which reaches storeCell through editModeChanged;
// endEdit(false), used elsewhere, drops it.
void frmInitData::commitOpenEdit() {
    if (m_grid->editMode())
        m_grid->endEdit(true);
}

void frmInitData::runTool(const QString& name, bool checked) {
    // A tool is clicked with the focus left in the cell being typed: the
    // typed value goes in before the tool reads the opening data.
    commitOpenEdit();
    if (name == QLatin1String("Close"))
        closeWindow();
    else if (name == QLatin1String("ExportData"))
        exportPage();
    else if (name == QLatin1String("Print"))
        printPage(PrintAction::ButtonPrint);
    else if (name == QLatin1String("PrintPre"))
        printPage(PrintAction::Preview);
    else if (name == QLatin1String("PrintSetup"))
        printSetup();
    else if (name == QLatin1String("Find"))
        runFind();
    else if (name == QLatin1String("Filter"))
        runFilter();
    else if (name == QLatin1String("RefreshAndSum"))
        refreshAndSum();
    else if (name == QLatin1String("ReNew"))
        openActiveCellOpenItems();
    else if (name == QLatin1String("EditPlanCost"))
        editPlanCost();
    else if (name == QLatin1String("VerifyInitQty"))
        (void)VerifyInitOpenItemQuantities(m_db, true, this);
    else if (name == QLatin1String("AutoRefresh")) {
        m_autoRefresh = checked;
        setToolChecked(name, checked);
    } else if (name == QLatin1String("InitCAData")) {
        // A refused write puts the mark back as the option stands.
        const bool stored = db::SetOption(QStringLiteral("SMT_CanInputTransBal"), checked);
        setToolChecked(name, stored ? checked : !checked);
    } else if (name == QLatin1String("TrialBalance")) {
        const int index = FindPageIndex(K::TrialBalance, {});
        // Selecting the entry is enough: pageChosen does the loading.
        if (index >= 0)
            m_pages->setCurrentIndex(index);
    }
}

void frmInitData::setTool(const QString& name, bool visible, bool enabled) {
    for (const QString& band : m_cmdBar->bandNames()) {
        if (!m_cmdBar->toolNames(band).contains(name))
            continue;
        m_cmdBar->setVisible(band, name, visible);
        m_cmdBar->setEnabled(band, name, enabled);
    }
}

void frmInitData::setToolChecked(const QString& name, bool checked) {
    for (const QString& band : m_cmdBar->bandNames())
        if (m_cmdBar->toolNames(band).contains(name))
            m_cmdBar->setChecked(band, name, checked);
}

// The first band holding the tool answers for all, since setTool gives every band the same state.
bool frmInitData::toolOn(const QString& name) const {
    for (const QString& band : m_cmdBar->bandNames())
        if (m_cmdBar->toolNames(band).contains(name))
            return m_cmdBar->isVisible(band, name) && m_cmdBar->isEnabled(band, name);
    return false;
}

// Without this the caption of the last row would stay in the status line after the window is gone.
frmInitData::~frmInitData() {
    common::SetStatusText(QString());
}

// Currency pages carry the currency code, stock pages the account code; the base currency and the
// other fixed pages have an empty key. An index outside the list gives an empty key too.
QString frmInitData::PageKey(int index) const {
    if (index < 0 || index >= m_pages->count())
        return {};
    return m_pages->itemData(index, Qt::UserRole + 1).toString();
}

int frmInitData::FindPageIndex(InitPageKind kind, const QString& key) const {
    for (int i = 0; i < m_pages->count(); ++i) {
        if (m_pages->itemData(i).toInt() == int(kind) && PageKey(i) == key)
            return i;
    }
    return -1;
}

// Brings the sums up to date if that is due, then fills the page and location lists anew and
// selects the page shown before. Because the final selection reloads the page, callers need no
// refresh of their own.
void frmInitData::RefreshPageList() {
    m_closeAtActivation = false;
    // A set just made has no opening rows yet: it is built like a flagged one.
    const auto anyRow = m_db.scalar("SELECT 1 FROM GLInitBal LIMIT 1");
    // True only when the query worked and found no row; a failed query does not count as an empty
    // table.
    const bool empty = anyRow && anyRow->isEmpty();
    // Enabled by another workstation since the window opened: its opening
    // tables are emptied and its open items live, so nothing is summed
    // again here and the window goes.
    const auto open = RequireSetNotEnabled(m_db);
    // Only this one error ends the window. Any other failure of the test goes on to the branch
    // below.
    if (!open && open.error().code == kSetEnabledMeanwhile) {
        common::ShowInfo(open.error().text);
        m_closeAtActivation = true;
        // Closing waits until this call has returned, since closing deletes the window. If it is
        // not visible yet, as during construction, activated() closes it by the flag.
        if (isVisible())
            QTimer::singleShot(0, this, &frmInitData::closeWindow);
    } else if (prefSet(m_db, 38) || prefSet(m_db, 39) || empty) {
        // The sums are written only while the lock is held. Without it nothing is rebuilt, and the
        // window closes at its next activation rather than work on stale sums.
        admin::KeyLockGuard lock(true);
        if (!lock) {
            m_closeAtActivation = true;
        } else {
            // The order matters: stock is summed into the balances first, then the balances are
            // rebuilt, and open items are posted only onto a rebuild that succeeded.
            if (prefSet(m_db, 39))
                (void)SumInitInventoryToBalances(m_db);
            if (RebuildInitBalances(m_db))
                (void)PostOpenItemsToInitBalances(m_db);
        }
    }

    // Clearing and refilling the boxes changes their index several times. The flag keeps
    // pageChosen and the location handler from loading a page each time.
    m_filling = true;
    // The page is remembered by kind and key, not by index, as a currency or stock account added
    // meanwhile shifts the entries.
    const K shownKind = m_request.kind;
    const QString shownKey = m_pages->count() > 0 ? (shownKind == K::Foreign ? m_request.cy : m_request.acct) : QString();
    const bool first = m_pages->count() == 0;
    m_pages->clear();
    const QString base = db::GetPrefOfDatabase(m_db, 19).toText().trimmed();
    if (auto cys = db::CurrencyEntries(m_db, base, false, false)) {
        for (const db::CodedEntry& e : *cys) {
            if (e.code.trimmed() == QLatin1String("*"))
                continue;
            const bool isBase = e.code.trimmed().compare(base, Qt::CaseInsensitive) == 0;
            common::AddComboItem(m_pages, e.name, e.code);
            // Kind and key go into the same two roles that addPage uses. The base currency gets an
            // empty key, so it is found again without knowing its code.
            m_pages->setItemData(m_pages->count() - 1, int(isBase ? K::Base : K::Foreign));
            m_pages->setItemData(m_pages->count() - 1, isBase ? QString() : e.code.trimmed(), Qt::UserRole + 1);
        }
    }
    addPage(m_pages, u("-综合本位币-"), K::Combined, {});
    addPage(m_pages, u("-数量-"), K::Quantity, {});
    addPage(m_pages, u("-试算平衡表-"), K::TrialBalance, {});
    addPage(m_pages, u("-多级核算项目汇总-"), K::ItemSummary, {});
    // The fixed-asset page is offered only when an account is set here; doubleClicked tests the
    // same preference.
    if (!db::GetPrefOfDatabase(m_db, 22).toText().trimmed().isEmpty())
        addPage(m_pages, u("固定资产"), K::Assets, {});
    if (auto q = m_db.prepare("SELECT FAcctID, FAcctName FROM GLAcct WHERE FInventory <> 0 ORDER BY FAcctID")) {
        (void)q->forEach([&] {
            const QString code = q->getText(0).trimmed();
            // A level 3 account is indented by four blanks. The lower limit of 1 keeps the number
            // of blanks from going negative.
            const int level = std::max(1, db::AccountLevelOfCode(code));
            QString text = QString(2 * (level - 1), QLatin1Char(' ')) + q->getText(1).trimmed();
            // Pads or cuts the name to 40 characters, so each code starts at the 41st.
            text = text.leftJustified(40, QLatin1Char(' '), true) + code;
            addPage(m_pages, text, K::Inventory, code);
        });
    }

    m_stock->clear();
    // Id 0 is kept for the entry of all locations added below, and other methods test for 0 to
    // tell that no single location is chosen.
    if (auto q = m_db.prepare("SELECT FStockID, FStockName FROM ICStock WHERE FStockID <> 0 ORDER BY FStockID")) {
        (void)q->forEach([&] { m_stock->addItem(q->getText(1).trimmed(), int(q->getInt(0))); });
    }
    m_stock->addItem(u("(全部)"), 0);
    m_stock->setCurrentIndex(0);

    // A page that has gone, such as that of an account no longer marked as stock, falls back to
    // the first.
    int index = first ? 0 : FindPageIndex(shownKind, shownKey);
    if (index < 0)
        index = 0;
    // Moving to -1 while m_filling is still set makes the last call a real change of index.
    // Without it, selecting an index that is already current would send no signal and load no
    // page.
    m_pages->setCurrentIndex(-1);
    m_filling = false;
    m_pages->setCurrentIndex(index);
}

void frmInitData::pageChosen(int index) {
    if (m_filling || index < 0)
        return;
    // The open cell is closed while m_page and m_request still describe the page it was typed on.
    if (m_grid->editMode())
        m_grid->endEdit(true);
    const K kind = K(m_pages->itemData(index).toInt());
    if (kind == K::Assets && prefSet(m_db, 44)) {
        // An upgraded set shows its opening cards only once it is enabled:
        // the user is told and the list goes back to the page shown.
        InitPageRequest asked = m_request;
        asked.kind = kind;
        const InitPage refused = opening::RefreshInitPage(m_db, asked);
        common::ShowInfo(refused.message);
        const int back = FindPageIndex(m_request.kind, m_request.kind == K::Foreign ? m_request.cy : m_request.acct);
        // With signals blocked the list goes back without loading again; m_request and m_page have
        // not been touched, so the grid still fits.
        const QSignalBlocker block(m_pages);
        m_pages->setCurrentIndex(std::max(0, back));
        return;
    }
    // Keeps the active cell under the old page's key before m_request is overwritten. At the very
    // first choice nothing has been shown, and nothing is kept.
    if (m_page.rows.size() > 0 || m_grid->rows() > 0)
        m_cells[cellKey(m_request.kind, m_request.kind == K::Foreign ? m_request.cy : m_request.acct)] = {
            m_grid->activeRow(), m_grid->activeCol()};
    m_request.kind = kind;
    m_request.cy = kind == K::Foreign ? common::ComboItemCode(m_pages, index).trimmed() : QString();
    if (kind == K::Foreign && m_request.cy.isEmpty())
        m_request.cy = PageKey(index);
    // Only stock pages carry an account; clearing it elsewhere matters because m_request keeps its
    // other fields from page to page.
    m_request.acct = kind == K::Inventory ? PageKey(index) : QString();
    const bool inventory = kind == K::Inventory;
    m_stock->setVisible(inventory);
    m_stockLabel->setVisible(inventory);
    m_editStock->setVisible(inventory);
    updateTools();
    // If the lock cannot be had, the page is still shown, with the sums as last stored.
    if (kind == K::TrialBalance) {
        // The totals the trial balance adds up are summed again first.
        admin::KeyLockGuard lock(true);
        if (lock)
            (void)RebuildInitBalances(m_db);
    }
    RefreshInitPage();
}

// In setTool the first flag shows a tool and the second enables it. On a stock page, for instance,
// the summing tool is visible but disabled, while on the fixed-asset page it is hidden.
void frmInitData::updateTools() {
    const K k = m_request.kind;
    setTool(QStringLiteral("Filter"), isAccountPage(k), isAccountPage(k));
    setTool(QStringLiteral("Find"), isAccountPage(k) || k == K::Assets, true);
    setTool(QStringLiteral("RefreshAndSum"), k != K::Assets, isAccountPage(k));
    setTool(QStringLiteral("ExportData"), k != K::Assets, true);
    updateAssetTools();
    updateCellTools(m_grid->activeRow(), m_grid->activeCol());
}

void frmInitData::updateCellTools(int row, int col) {
    const K k = m_request.kind;
    const int mark = m_grid->mark(row, col);
    setTool(QStringLiteral("ReNew"), isAccountPage(k), isAccountPage(k) && LeadsToOpenItems(M(mark)));
    // Both kinds are tested because pageChosen calls this before the new page is loaded, when the
    // grid still holds the marks of the old one.
    setTool(QStringLiteral("EditPlanCost"), k == K::Inventory,
            k == K::Inventory && m_page.kind == K::Inventory && mark == int(M::PlannedCost));
    notifyChildCommandsChanged();
}

// Must run after m_page is loaded, as headings, widths and cell types all depend on the page's
// kind.
void frmInitData::setUpColumns() {
    for (int c = 1; c <= kInitGridCols; ++c) {
        const InitPageColumn& col = m_page.columns[size_t(c - 1)];
        m_grid->setColHeading(c, col.heading);
        m_grid->setColHidden(c, col.hidden);
        m_grid->setColWidth(c, col.width);
        // Code, name, column 7 and column 12 are display only on every page; on a stock page so is
        // everything after the opening balance.
        if (c <= 2 || c == 7 || c == 12 || (m_page.kind == K::Inventory && c > kInvBegBalCol)) {
            m_grid->setColType(c, EntryCellType::StaticText);
        } else if ((m_page.kind == K::Quantity || m_page.kind == K::Inventory) && (c == 3 || c == 5 || c == 8)) {
            // These columns hold quantities, which would not fit the two decimals of the number
            // cells below. As text cells they get no range check here.
            m_grid->setColType(c, EntryCellType::Text, 14);
            m_grid->setColAlignment(c, 1);  // right
        } else {
            m_grid->setColType(c, EntryCellType::Number);
            // What was received and issued is never negative.
            const bool positive = m_page.kind == K::Inventory && (c == kInvDebitCol || c == kInvCreditCol);
            m_grid->setColNumberRange(c, positive ? 0.0 : -9999999999999.99, 9999999999999.99, 2, true);
        }
    }
    // Replaces the page's own widths for code and name, which is why the loop below takes these
    // two numbers as given.
    m_grid->setColWidth(1, 1500);
    m_grid->setColWidth(2, 3000);
    // A heading wider than its column ("核算项目" over the narrow tick
    // column, the year-to-date headings of a foreign page) widens it to show
    // in full.
    const QFontMetrics metrics(m_grid->horizontalHeader()->font());
    const int dpi = std::max(1, m_grid->logicalDpiX());
    for (int c = 1; c <= kInitGridCols; ++c) {
        const InitPageColumn& col = m_page.columns[size_t(c - 1)];
        if (col.hidden)
            continue;
        // Pixels plus a margin of 16, turned into twips. At 96 dpi a heading 84 pixels wide needs
        // (84 + 16) * 1440 / 96 = 1500, so a column of 1200 is widened and one of 1500 is left.
        const int twips = (metrics.horizontalAdvance(col.heading) + 16) * 1440 / dpi;
        const int given = c == 1 ? 1500 : c == 2 ? 3000 : col.width;
        if (twips > given)
            m_grid->setColWidth(c, twips);
    }
}

// Loads the page named by m_request and shows it, keeping or restoring the active cell. The call
// with the namespace in front is the free function that reads the data, not this method.
void frmInitData::RefreshInitPage() {
    if (m_grid->editMode())
        m_grid->endEdit(true);
    // Read after the edit is closed and before the grid gets its new rows.
    const int row = m_grid->activeRow(), col = m_grid->activeCol();
    const bool samePage = m_page.kind == m_request.kind;
    m_page = opening::RefreshInitPage(m_db, m_request);
    // The fixed-asset page has a grid of its own, so the entry grid's columns and rows are left
    // alone in that case.
    showAssetGrid(m_page.kind == K::Assets);
    if (m_page.kind == K::Assets) {
        refreshAssetPage();
        showStatusLine();
        return;
    }
    setUpColumns();
    m_grid->setRows(m_page.rowCount());
    // Rows are fetched when the grid asks for them, so a long page does not load at once; code
    // touching a row must allow for its not being loaded.
    m_grid->setRowRequest([this](int first, int count, bool& atEnd) { return provideRows(first, count, atEnd); });
    showStatusLine();
    auto remembered = m_cells.value(cellKey(m_request.kind, m_request.kind == K::Foreign ? m_request.cy : m_request.acct),
                                    {1, 1});
    // While the kind stays the same the cursor stays where it was; a change of kind uses the cell
    // remembered for the page, or the first cell.
    if (samePage && row > 0)
        remembered = {row, col};
    // The page may have become shorter: a remembered row 40 with 25 rows gives row 25.
    if (m_grid->rows() > 0)
        m_grid->setActiveCell(std::min(std::max(1, remembered.first), m_grid->rows()),
                              std::max(1, remembered.second));
    showRowStatus(m_grid->activeRow());
    updateCellTools(m_grid->activeRow(), m_grid->activeCol());
}

// Joins status and message when both are present and hides the line when neither is. The text
// colour is set on each call, so an alarm's red does not outlast its page.
void frmInitData::showStatusLine() {
    QString text = m_page.status;
    if (!m_page.message.isEmpty())
        text = text.isEmpty() ? m_page.message : text + u("；") + m_page.message;
    m_msg->setText(text);
    QPalette p = m_msg->palette();
    p.setColor(QPalette::WindowText, m_page.statusAlarm ? QColor(255, 0, 0) : palette().color(QPalette::WindowText));
    m_msg->setPalette(p);
    m_msg->setVisible(!text.isEmpty());
}

int frmInitData::provideRows(int first, int count, bool& atEnd) {
    std::vector<InitGridRow> rows;
    if (m_page.kind == K::TrialBalance)
        rows = trialRows(first, count);
    else if (m_page.kind == K::Inventory)
        rows = inventoryRows(first, count);
    else
        rows = m_page.loadRows(first, count);
    applyRows(first, rows);
    // first counts from 1. With 30 rows, ten rows from 21 give 31 > 30, the end; twenty rows from
    // 1 give 21, not yet.
    atEnd = first + int(rows.size()) > m_page.rowCount();
    return int(rows.size());
}

// Writes texts, locks, marks and the colour of column 7 for consecutive rows starting at first.
// The row arrays count from 0 and the grid from 1, hence the c - 1.
void frmInitData::applyRows(int first, const std::vector<InitGridRow>& rows) {
    if (rows.empty())
        return;
    m_grid->setBlockText(first, 1, InitPage::blockText(rows));
    for (int i = 0; i < int(rows.size()); ++i) {
        const InitGridRow& g = rows[size_t(i)];
        for (int c = 1; c <= kInitGridCols; ++c) {
            m_grid->setLocked(first + i, c, g.locked[size_t(c - 1)]);
            m_grid->setMark(first + i, c, int(g.mark[size_t(c - 1)]));
        }
        // Rows without a credit direction get an unset colour, so a row written again does not
        // keep the blue.
        m_grid->cells().setBlockForeColor(first + i, 7, first + i, 7,
                                          g.creditDirection ? QColor(0, 0, 128) : QColor());
    }
}

// Builds the trial balance rows from the loaded accounts, every cell locked. Row accounts + 1 is
// the totals row: with 12 accounts, a request for ten rows from 11 yields rows 11, 12 and the
// totals in 13.
std::vector<InitGridRow> frmInitData::trialRows(int first, int count) const {
    std::vector<InitGridRow> out;
    const int accounts = int(m_page.rows.size());
    for (int r = first; r < first + count && r <= accounts + 1; ++r) {
        InitGridRow g;
        g.locked.fill(true);
        if (r == accounts + 1) {
            const InitTrialTotals& t = m_page.totals;
            g.mark.fill(M(kTotalsMark));
            g.text[1] = u("    合    计");
            g.text[2] = InitAmountText(t.yearDebit);
            g.text[3] = InitAmountText(t.yearCredit);
            g.text[4] = InitAmountText(t.debit);
            g.text[5] = InitAmountText(t.credit);
            g.text[7] = InitAmountText(t.openDebit);
            g.text[8] = InitAmountText(t.openCredit);
            out.push_back(g);
            break;
        }
        const InitPageRow& pr = m_page.rows[size_t(r - 1)];
        const QString code = pr.key.acct;
        g.mark.fill(M::Derived);
        g.text[0] = code;
        // The account map is looked up by the trimmed code in capitals.
        const auto it = m_page.accounts.constFind(code.trimmed().toUpper());
        // An account that is missing is reported and then treated as a debit account, with name
        // and direction left blank.
        bool debitAccount = true;
        if (it == m_page.accounts.cend()) {
            common::ShowInfo(u("科目：") + code + u("不存在。"));
        } else {
            g.text[1] = it->name;
            debitAccount = it->dc.trimmed().compare(QLatin1String("D"), Qt::CaseInsensitive) == 0;
            g.text[6] = debitAccount ? u("借") : u("贷");
        }
        const Money debit = pr.row.v[kDebit], credit = pr.row.v[kCredit], bal = pr.row.v[kBal];
        // The balance at the start of the year is the opening balance without the year's movement.
        // With a balance of 500, debit 300 and credit 100 it is 500 - (300 - 100) = 300, which
        // InitTrialSides then puts on its side.
        const auto [yd, yc] = InitTrialSides(bal - (debit - credit), m_page.autoBalDC, debitAccount);
        const auto [od, oc] = InitTrialSides(bal, m_page.autoBalDC, debitAccount);
        g.text[2] = InitAmountText(yd);
        g.text[3] = InitAmountText(yc);
        g.text[4] = InitAmountText(debit);
        g.text[5] = InitAmountText(credit);
        g.text[7] = InitAmountText(od);
        g.text[8] = InitAmountText(oc);
        out.push_back(g);
    }
    return out;
}

std::vector<InitGridRow> frmInitData::inventoryRows(int first, int count) const {
    return InventoryRows(m_db, m_page.items, m_stock->currentData().toInt(), first, count);
}

// Stores one typed stock cell for the location chosen and shows the row again from the table.
// Locked cells and rows outside the page are left alone.
void frmInitData::storeInventoryCell(int row, int col) {
    if (row < 1 || row > int(m_page.items.size()) || m_grid->locked(row, col))
        return;
    const int stock = m_stock->currentData().toInt();
    const InventoryCellResult r = SaveInventoryCell(m_db, stock, m_page.items[row - 1], col, m_grid->text(row, col));
    switch (r.outcome) {
    case InventoryCellOutcome::NotStored:
        return;
    case InventoryCellOutcome::NotANumber:
        // The cell is opened again and not read back, so the user can correct the text that was
        // typed.
        common::ShowInfo(u("请填入一个正确的数。"));
        m_grid->setActiveCell(row, col);
        m_grid->startEdit();
        return;
    // This case and a failed save leave the switch and reach the reread below, which puts the
    // stored value back in place of the typed one.
    case InventoryCellOutcome::SetEnabled:
        common::ShowInfo(u(kSetEnabledMeanwhileText));
        break;
    case InventoryCellOutcome::Failed:
        common::ReportError(u("保存存货初始数据时发生错误。"));
        break;
    case InventoryCellOutcome::Stored:
        m_ancestorChanged = m_ancestorChanged || r.ancestorChanged;
        break;
    }
    // Show what the table holds now (the totals of the opening columns too).
    applyRows(row, InventoryRows(m_db, m_page.items, stock, row, 1));
}

QString frmInitData::inventoryRowCaption(int row) const {
    if (row < 1 || row > int(m_page.items.size()))
        return {};
    const QString item = m_page.items[size_t(row - 1)];
    const auto name = m_db.scalar("SELECT FItemName FROM ICItem WHERE FItemID = ?", {item});
    return item + u("(") + (name && !name->isEmpty() ? name->toText().trimmed() : QString()) + u(")");
}

// Puts a number from the clipboard into the active cell and stores it at once. keyDown blocks the
// usual paste keys, so this is where outside text is checked before it enters a cell.
void frmInitData::pasteNumber() {
    const int row = m_grid->activeRow(), col = m_grid->activeCol();
    if (row < 1 || col < 1 || m_grid->locked(row, col))
        return;
    const EntryCellType type = m_grid->cells().cellType(row, col);
    if (type != EntryCellType::Number && type != EntryCellType::Text)
        return;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = clipboard ? clipboard->text().trimmed() : QString();
    if (!common::ReadsAsNumber(text))
        return;
    // The pasted number takes the place of whatever was being typed.
    if (m_grid->editMode())
        m_grid->endEdit(false);
    // Setting the text by program is no cell edit, so the value is stored by a direct call.
    m_grid->setText(row, col, text);
    storeCell(row, col);
}

// The flag stops further scroll signals, which can arrive while the message is open, from stacking
// up messages. A lock held by this program itself gives no warning.
void frmInitData::scrolledWhileLocked() {
    if (m_scrollWarning || !admin::KeyLockIsSet() || admin::KeyLockHeldHere())
        return;
    m_scrollWarning = true;
    common::ReportError(u(admin::kKeyLockShortText));
    m_scrollWarning = false;
}

QString frmInitData::accountRowCaption(int row) const {
    if (row < 1 || row > int(m_page.rows.size()))
        return {};
    const QString code = m_page.rows[size_t(row - 1)].key.acct;
    return code + u("(") + db::AccountFullName(m_db, code, 0, QString(), false, false) + u(")");
}

void frmInitData::showRowStatus(int row) {
    if (m_page.kind == K::Inventory) {
        common::SetStatusText(u("存货：") + inventoryRowCaption(row));
        return;
    }
    common::SetStatusText(u("科目：") + accountRowCaption(row));
}

// Only the end of an edit that changed something is stored; starting one, or leaving a cell as it
// was, writes nothing.
void frmInitData::editModeChanged(int row, int col, bool editing, bool changed) {
    if (editing || !changed)
        return;
    storeCell(row, col);
}

// Common end of typing and pasting. It stores the cell, then reads the account and its ancestors
// back so that the screen shows the new sums.
void frmInitData::storeCell(int row, int col) {
    if (m_page.kind == K::Inventory) {
        storeInventoryCell(row, col);
        return;
    }
    if (!isAccountPage(m_page.kind) || row < 1 || row > int(m_page.rows.size()))
        return;
    // This also stops the trial balance, which passes the page test above but has every cell
    // locked.
    if (m_grid->locked(row, col))
        return;
    const InitCellResult r = SumInitParentRows(m_db, m_page, row, col, InitCellValue(m_grid->text(row, col)));
    switch (r.outcome) {
    case InitCellOutcome::NotStored:
        return;
    case InitCellOutcome::Refused:
    case InitCellOutcome::Failed:
        // The typed value was not stored: show what the table holds.
        m_grid->setText(row, col, StoredInitCellText(m_db, m_page, row, col));
        return;
    case InitCellOutcome::Stored:
        break;
    }
    m_ancestorChanged = m_ancestorChanged || r.ancestorChanged;
    QStringList touched;
    // Walks up from the account to the top: for an account of level 3 the list holds three codes,
    // its own and those of its two ancestors.
    for (QString code = m_page.rows[size_t(row - 1)].key.acct; !code.isEmpty(); code = db::ParentAccountCode(code))
        touched << code;
    rereadRows(touched);
    // The full reload is made only while the tool is ticked and an ancestor has changed; otherwise
    // rereading the touched rows has to do.
    if (m_autoRefresh && m_ancestorChanged)
        RefreshInitPage();
}

// Goes through the whole page rather than stopping at the first match, since several rows may
// carry one account with different currencies.
void frmInitData::rereadRows(const QStringList& accounts) {
    for (int r = 1; r <= int(m_page.rows.size()); ++r) {
        InitPageRow& pr = m_page.rows[size_t(r - 1)];
        if (!accounts.contains(pr.key.acct))
            continue;
        auto rows = LoadInitRows(m_db, QStringLiteral("GLInitBal"),
                                 QStringLiteral("FAcctID = ? AND FClsID = 0 AND FObjID = '*' AND FCyID = ?"),
                                 {pr.key.acct, pr.key.cy});
        // If the read fails or finds nothing, the values already held stay.
        if (rows && !rows->empty())
            pr.row = rows->begin()->second;
        // A row the grid has not loaded needs no drawing: it will be built from the updated m_page
        // when asked for.
        if (m_grid->cells().rowLoaded(r))
            applyRows(r, m_page.loadRows(r, 1));
    }
}

// Also reached by F8 on account pages. On a currency page it leads to the row's detail or, for a
// stock account, to that account's own page.
void frmInitData::doubleClicked(int row, int col) {
    if (m_page.kind == K::Inventory) {
        inventoryDoubleClicked(row, col);
        return;
    }
    if ((m_page.kind != K::Base && m_page.kind != K::Foreign) || row < 1 || row > int(m_page.rows.size()))
        return;
    const QString code = m_page.rows[size_t(row - 1)].key.acct.trimmed();
    const InitAccountInfo a = m_page.accounts.value(code.toUpper());
    // The fixed-asset, depreciation and impairment accounts take their
    // figures from the opening cards.
    for (const int pref : {22, 23, 73}) {
        // Accounts under one of these have no detail to open here, so the open cell is closed and
        // nothing else happens.
        if (db::IsUnderAccount(code, db::GetPrefOfDatabase(m_db, pref).toText().trimmed())) {
            if (m_grid->editMode())
                m_grid->endEdit(true);
            return;
        }
    }
    if (!a.inventory) {
        openRowDetail(row);
        return;
    }
    // An inventory account's stock is entered on its own page: the page of
    // the account, else the last one the account lies under.
    int target = FindPageIndex(K::Inventory, code);
    // Pages are in code order: the last page the account lies under is its
    // nearest parent's.
    for (int j = m_pages->count() - 1; target < 0 && j >= 0; --j) {
        // With pages "1405" and "140501", account "14050102" begins with both; going backwards
        // meets "140501" first. Without any such page nothing is opened.
        if (m_pages->itemData(j).toInt() == int(K::Inventory) && code.startsWith(PageKey(j)))
            target = j;
    }
    if (target < 0)
        return;
    commitOpenEdit();
    m_pages->setCurrentIndex(target);
}

// Chooses the dialog from the item's tracking method and the cell: batches or layers for the
// opening columns of methods 2 to 4, the planned-cost dialog for cells marked so. Neither opens
// while all locations are shown, as the figures belong to a single one.
void frmInitData::inventoryDoubleClicked(int row, int col) {
    if (row < 1 || row > int(m_page.items.size()))
        return;
    const QString item = m_page.items[std::size_t(row - 1)];
    const auto track = m_db.scalar("SELECT FTrack FROM ICItem WHERE FItemID = ?", {item});
    if (item.trimmed().isEmpty() || !track || track->isEmpty())
        return;
    const int method = track->isNull() ? 0 : int(track->toInt());
    const int stock = m_stock->currentData().toInt();
    // Method 4 opens the batch dialog, 2 and 3 the layer dialog. Other methods go on to the
    // planned-cost test below.
    if ((col == kInvBegQtyCol || col == kInvBegBalCol) && stock != 0 && method >= 2 && method <= 4) {
        if (m_grid->editMode())
            m_grid->endEdit(false);
        std::unique_ptr<InitStockDialog> dlg;
        if (method == 4)
            dlg = std::make_unique<dlgideninit>(m_db, this);
        else
            dlg = std::make_unique<dlgFoInit>(m_db, this);
        dlg->strItemID = item;
        dlg->intStockID = stock;
        dlg->exec();
        // This flag, not the result of exec, tells that new totals are waiting; the dialog's end
        // quantity and amount are then written to the opening columns.
        if (dlg->m_blnNeedSave) {
            dlg->m_blnNeedSave = false;
            // The item's opening columns take the totals of its layers or
            // batches; those columns stay locked to typing.
            if (auto stored = StoreOpeningStockTotals(m_db, stock, item, dlg->dblEndQty, dlg->endAmount))
                m_ancestorChanged = true;
            else if (stored.error().code == kSetEnabledMeanwhile)
                common::ShowInfo(u(kSetEnabledMeanwhileText));
            else
                common::ReportError(u("保存存货初始数据时发生错误。"));
            applyRows(row, InventoryRows(m_db, m_page.items, stock, row, 1));
        }
        return;
    }
    if (stock == 0 || m_grid->mark(row, col) != int(M::PlannedCost))
        return;
    if (m_grid->editMode())
        m_grid->endEdit(true);
    dlgEditPlanned dlg(m_db, stock, item, u("存货: ") + item + u(" (") + m_grid->text(row, 2).trimmed() + u(")"), this);
    // The dialog is accepted only after its save succeeded, so a cancelled one needs no reload.
    if (dlg.exec() == QDialog::Accepted)
        RefreshInitPage();
}

// The tool and F8 name no cell, so the active one stands in for the cell clicked.
void frmInitData::editPlanCost() {
    const int row = m_grid->activeRow(), col = m_grid->activeCol();
    if (m_page.kind != K::Inventory || m_grid->mark(row, col) != int(M::PlannedCost))
        return;
    inventoryDoubleClicked(row, col);
}

void frmInitData::openRowDetail(int row) {
    if (row < 1 || row > int(m_page.rows.size()))
        return;
    const InitKey& key = m_page.rows[size_t(row - 1)].key;
    const bool openItemCell = LeadsToOpenItems(M(m_grid->mark(row, m_grid->activeCol())));
    // F8 on a cell being typed keeps what was typed.
    commitOpenEdit();
    // A tick in column 12 is passed on as a flag, and a true result means the page has to be
    // loaded again.
    if (OpenInitAccountDetail(m_db, key.acct.trimmed(), key.cy, m_grid->text(row, 12) == u("√"), openItemCell, this))
        RefreshInitPage();
}

// Goes straight to the open-item editor. The mark is tested again here with the rule that enables
// the tool in updateCellTools.
void frmInitData::openActiveCellOpenItems() {
    const int row = m_grid->activeRow();
    if (!isAccountPage(m_page.kind) || row < 1 || row > int(m_page.rows.size()) ||
        !LeadsToOpenItems(M(m_grid->mark(row, m_grid->activeCol()))))
        return;
    if (m_grid->editMode())
        m_grid->endEdit(false);
    const InitKey& key = m_page.rows[size_t(row - 1)].key;
    if (EditInitOpenItems(m_db, key.acct.trimmed(), key.cy, this))
        RefreshInitPage();
}

void frmInitData::enterNext() {
    if (m_grid->editMode())
        m_grid->endEdit(true);
    // Read after the edit is closed, because storing the cell can reload the page and move the
    // active cell.
    const int row = m_grid->activeRow(), col = m_grid->activeCol();
    if (row < 1)
        return;
    const auto [r, c] = m_grid->nextInputCell(row, col, 3);
    m_grid->setActiveCell(r, c);
    showRowStatus(r);
}

// Setting key to 0 keeps the grid from acting on it; keys not handled here pass through unchanged.
// The stock filter comes first, and it lets Enter through, so Enter still moves on while a
// quantity is typed.
void frmInitData::keyDown(int& key, Qt::KeyboardModifiers modifiers) {
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    if (m_page.kind == K::Inventory && inventoryKeyRefused(key)) {
        key = 0;
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        key = 0;
        enterNext();
    } else if ((shift && (key == Qt::Key_Insert || key == Qt::Key_Delete)) ||
               (ctrl && (key == Qt::Key_V || key == Qt::Key_X))) {
        key = 0;  // no clipboard paste or cut in the grid
    } else if (key == Qt::Key_F8 && (m_page.kind == K::Inventory || m_page.kind == K::TrialBalance)) {
        key = 0;
        // A planned-cost cell opens its dialog; anywhere else F8 goes back
        // to the first page.
        if (m_page.kind == K::Inventory && m_grid->mark(m_grid->activeRow(), m_grid->activeCol()) == int(M::PlannedCost))
            editPlanCost();
        else
            m_pages->setCurrentIndex(0);
    } else if (key == Qt::Key_F8 && isAccountPage(m_page.kind)) {
        key = 0;
        doubleClicked(m_grid->activeRow(), m_grid->activeCol());
    } else if (key == Qt::Key_F12) {
        key = 0;
        pasteNumber();
    } else if (key == Qt::Key_F10 && (shift || ctrl || alt)) {
        key = 0;
        const int i = FindPageIndex(K::TrialBalance, {});
        if (i >= 0 && m_request.kind != K::TrialBalance)
            m_pages->setCurrentIndex(i);
    }
}

// True means the key is to be swallowed. Outside a quantity edit only the minus sign can be
// refused.
bool frmInitData::inventoryKeyRefused(int key) const {
    const int row = m_grid->activeRow(), col = m_grid->activeCol();
    if (row < 1 || row > int(m_page.items.size()))
        return false;
    // The minus sign is refused for an item whose stock may not go negative, and within a quantity
    // being typed for any item.
    if (key == Qt::Key_Minus)
        return !NegativeStockAllowed(m_db, m_page.items[row - 1]) || (m_grid->editMode() && IsInventoryQuantityColumn(col));
    // While a quantity is being typed: digits, the point and corrections only.
    if (!m_grid->editMode() || !IsInventoryQuantityColumn(col) || m_grid->locked(row, col))
        return false;
    // So "5" and the point go in, while a letter does not; the list below adds the keys for
    // moving, correcting and leaving the cell.
    const bool digit = key >= Qt::Key_0 && key <= Qt::Key_9;
    return !(digit || key == Qt::Key_Period || key == Qt::Key_Backspace || key == Qt::Key_Delete ||
             key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End ||
             key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab ||
             key == Qt::Key_Escape || key == Qt::Key_Up || key == Qt::Key_Down);
}

// Goes to the first row with the account code, ignoring case. With class 0 the item plays no part
// in the match; otherwise the row's item must agree too, a blank item standing for "*".
bool frmInitData::findAccount(const QString& code, std::int32_t classId, const QString& item) {
    const QString sought = code.trimmed();
    const QString obj = item.trimmed().isEmpty() ? QStringLiteral("*") : item.trimmed();
    int target = -1;
    // On stock and fixed-asset pages the loop does not run, so the search ends in the not-found
    // message.
    for (int r = 1; isAccountPage(m_page.kind) && r <= int(m_page.rows.size()); ++r) {
        const InitKey& key = m_page.rows[size_t(r - 1)].key;
        if (key.acct.compare(sought, Qt::CaseInsensitive) == 0 &&
            (classId == 0 || key.obj.compare(obj, Qt::CaseInsensitive) == 0)) {
            target = r;
            break;
        }
    }
    if (target < 0) {
        common::ShowInfo(u("未找到科目“") + sought + (obj == QLatin1String("*") ? QString() : obj) + u("”。"));
        return false;
    }
    if (target != m_grid->activeRow()) {
        m_grid->setActiveCell(target, std::max(1, m_grid->activeCol()));
        // Lets the grid finish the move before the status line is written for the new row.
        QApplication::processEvents();
    }
    showRowStatus(target);
    return true;
}

void frmInitData::runFind() {
    if (m_request.kind == K::Assets) {
        // On the fixed-asset page the find looks for a card.
        assets::dlgFindInitFA find(m_db, this);
        if (find.exec() == QDialog::Accepted)
            selectAssetCard(find.foundCode());
        return;
    }
    // This dialog and the filter's are created once with the window and used again each time.
    if (m_findDlg->exec() == QDialog::Accepted)
        findAccount(m_findDlg->account(), m_findDlg->classId(), m_findDlg->item());
}

void frmInitData::runFilter() {
    if (!isAccountPage(m_page.kind))
        return;
    if (m_filterDlg->exec() == QDialog::Accepted)
        setAccountRange(m_filterDlg->startAcct(), m_filterDlg->endAcct());
}

// The range stays in m_request, and pageChosen leaves it alone, so it goes on applying to the
// pages chosen later.
void frmInitData::setAccountRange(const QString& from, const QString& to) {
    m_request.fromAcct = from.trimmed();
    m_request.toAcct = to.trimmed();
    RefreshInitPage();
}

void frmInitData::refreshAndSum() {
    if (m_grid->editMode())
        m_grid->endEdit(true);  // stores the cell
    // Without the lock neither the summing nor the reload takes place.
    admin::KeyLockGuard lock(true);
    if (!lock)
        return;
    (void)RebuildInitBalances(m_db);
    // The lock covers the summing alone; it is given back before the page is read and drawn.
    lock.release();
    RefreshInitPage();
}

void frmInitData::closeWindow() {
    // In the frame the window lives in a document sub-window: close that.
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    sub ? sub->close() : close();
}

bool frmInitData::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate)
        activated();
    return QWidget::event(e);
}

// Runs each time the window comes to the front. A window marked for closing is closed by a timer,
// so that the activation event is done with before the window is deleted.
void frmInitData::activated() {
    if (m_closeAtActivation) {
        QTimer::singleShot(0, this, &frmInitData::closeWindow);
        return;
    }
    // Base data changed in another window since: the balances and the list
    // are built again.
    if (prefSet(m_db, 38) || prefSet(m_db, 39))
        RefreshPageList();
}

// m_notified keeps the hook from being set twice; if setting it fails, the next showing tries
// again.
void frmInitData::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Coming back from another document window activates no top-level
    // window: the frame's window area tells.
    if (!m_notified)
        m_notified = common::NotifyOnActivation(this, [this] { activated(); });
}

void frmInitData::keyPressEvent(QKeyEvent* e) {
    // Esc that no control took closes the window.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        closeWindow();
        return;
    }
    QWidget::keyPressEvent(e);
}

// ---- the navigator's command -------------------------------------------------

void OpenInitialData() {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    // The preference that hides the command in RegisterInitDataCommands is tested again at the
    // moment of opening.
    if (prefSet(*db, 37)) {
        common::ShowInfo(u("账套已经启用，不能再录入初始数据。"));
        return;
    }
    common::LaunchPlan plan;
    plan.windowName = QStringLiteral("frmInitData");
    plan.create = [db] { return new frmInitData(*db); };
    common::LaunchWindow(plan);
}

void RegisterInitDataCommands() {
    // Both belong to the set's opening: once it is enabled they go.
    const auto opening = [] {
        Db* db = db::CurrentDb();
        // With no set open both commands stay shown, and OpenInitialData then returns without
        // doing anything.
        return !db || !prefSet(*db, 37);
    };
    common::RegisterNavigatorCommand({"Account", "mnuWInitData", u("初始数据录入"), [] { OpenInitialData(); }});
    common::RegisterNavigatorCommand({"Account", "mnuWCloseInit", u("启用账套"), [] { OpenEnableAccountSet(); }});
    common::SetNavigatorCommandShown(QStringLiteral("mnuWInitData"), opening);
    common::SetNavigatorCommandShown(QStringLiteral("mnuWCloseInit"), opening);
}

}  // namespace qb::opening
