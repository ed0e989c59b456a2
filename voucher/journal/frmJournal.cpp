/*
 * Shows the vouchers a filter selects as a grid of journal entries and runs the commands on them.
 * BuildVoucherJournal() stores the selection in the database under m_key and loads the row
 * identities into m_rows, while rowText() reads an entry from GLVch when the grid asks for it.
 * Menus, tool bar, double clicks and the frame's commands meet in runCommand(). The "Tag"
 * property, "VchEntry" or "VchView", follows the current voucher, and updateTools() derives the
 * tool states from it, so a change of row has to pass through currentRowChanged().
 */
#include "voucher/journal/frmJournal.h"

#include "admin/rights.h"
#include "common/app_session.h"
#include "common/coded_list.h"
#include "common/commands/command_table.h"
#include "common/dlgNoteEdit.h"
#include "common/number_helpers.h"
#include "common/form_helpers.h"
#include "common/ledger_commands.h"
#include "common/ledger_headers.h"
#include "common/ledger_layouts.h"
#include "common/messages.h"
#include "common/page_setup.h"
#include "common/progress.h"
#include "common/toolbar_helpers.h"
#include "common/date_helpers.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/db_utils.h"
#include "db/glpref.h"
#include "db/gloptions.h"
#include "db/group_flags.h"
#include "db/lookups.h"
#include "db/oplog.h"
#include "platform/command_bar/command_bar.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "platform/sql/db_error.h"
#include "platform/text/vb_format.h"
#include "voucher/journal/dlgFindVch.h"
#include "voucher/journal/dlgVchDetail.h"
#include "voucher/journal/dlgVchSort.h"
#include "voucher/journal/journal_commands.h"
#include "voucher/journal/journal_tools.h"
#include "voucher/print/dlgPrintVch.h"
#include "voucher/store/voucher_store.h"
#include "voucher/templates/template_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

namespace qb::voucher {

namespace {

// One opener serves the whole process. It is a local static, created at first use, so the order in
// which static objects are built does not matter. While it is empty, updateTools() hides the tools
// that need it.
JournalVoucherOpener& Opener() {
    static JournalVoucherOpener opener;
    return opener;
}

// rowText() ends each cell with this character, the last one included; it is what separates the
// columns in a row's text.
const QChar kNul(QChar::Null);
// The grid calls number the columns from 1, so column 31 is the last, and arrays of this size are
// indexed with c - 1.
constexpr int kCols = 31;

// Rights on the voucher object.
bool Right(int mask) { return admin::HasAccess(0, 1, mask, false); }

void Log(Db& db, const char* id, int state) { db::WriteLog(db, QString::fromLatin1(id), state); }

QString Blankish(const QString& s) { return s.trimmed().isEmpty() ? QStringLiteral(" ") : s; }

// A missing amount gives an empty cell, while a stored zero is passed on as text for the column
// format to deal with.
QString MoneyCell(const Value& v) { return v.isMissing() ? QString() : v.toMoney().toString(4); }

// Group 记 with number 12 gives "记-12"; a blank group gives "12" alone.
QString VoucherText(const QString& group, int number) {
    return group.trimmed().isEmpty() ? QString::number(number) : group + QLatin1Char('-') + QString::number(number);
}

// The journal's tools in the order its menus and its tool bar show them:
// band, name, caption and the tip where it differs from the caption.  The
// tools of JournalTools (printing, export, find, clipboard, voucher fonts)
// are declared here too, so that each band keeps its order; a click reaches
// whichever of the two runs the tool's name.
struct ToolDecl {
    const char* band;
    const char* name;
    const char* caption;
    const char* tip;
};
// A name may stand in several bands, as Print does in the File menu and on the tool bar. Code that
// sets a tool's state must therefore visit each band that holds the name, as updateTools() does.
const ToolDecl kTools[] = {
    {"mnuFile", "ImportVch", "引入凭证(&I)", nullptr},
    {"mnuFile", "Print", "打印(&P)...", "打印"},
    {"mnuFile", "PrintVch", "打印凭证(&U)...", "打印凭证"},
    {"mnuFile", "PrintPre", "打印预览(&V)...", "打印预览"},
    {"mnuFile", "PrintSetup", "打印设置(&R)...", "Print Setup"},
    {"mnuFile", "ExportJnl", "引出序时薄(&E)", nullptr},
    {"mnuFile", "Close", "关闭", nullptr},
    // Last in the File menu, after a separator, as in the book windows: the
    // frame hides its own 退出 while the journal is active.
    {"mnuFile", "ExitSystem", "退出(&X)", nullptr},
    {"mnuEdit", "Modify", "修改(&O)...", nullptr},
    {"mnuEdit", "View", "查看(&V)", nullptr},
    {"mnuEdit", "Cut", "剪切(&T)", nullptr},
    {"mnuEdit", "Copy", "复制(&C)", nullptr},
    {"mnuEdit", "Paste", "粘贴(&P)", nullptr},
    {"mnuEdit", "Delete", "删除凭证(&D)", nullptr},
    {"mnuEdit", "Undelete", "恢复已删除凭证(&U)", nullptr},
    {"mnuEdit", "Edit_ViewDetail", "查看核算项目明细", nullptr},
    {"mnuEdit", "Check", "审核凭证(&C)", "审核凭证"},
    {"mnuEdit", "CheckAll", "成批审核(&K)", "审核或取消审核所有凭证"},
    {"mnuEdit", "BatchUnCheck", "成批销章(&U)", "成批销章已审核但未过帐的凭证"},
    {"mnuEdit", "congx", "冲销(&E)", "冲销当前凭证"},
    {"mnuEdit", "SaveVchTemp", "保存为模式凭证(&S)", nullptr},
    {"mnuView", "Refresh", "刷新", nullptr},
    {"mnuView", "Find", "查找..", "查找凭证"},
    {"mnuView", "FindNext", "继续查找(&N)", "查找下一个满足条件的凭证"},
    {"mnuView", "Sort", "排序(&S)...", "排序"},
    {"mnuView", "Filter", "过滤条件(&I)...", "过滤条件"},
    {"mnuView", "VchTitFont", "凭证标题字体...", nullptr},
    {"mnuView", "VoucherTFont", "凭证表头字体...", nullptr},
    {"mnuView", "VchCurFont", "凭证金额字体...", nullptr},
    {"mnuView", "VoucherFont", "凭证字体(&O)...", nullptr},
    {"JournalToolbar", "Print", "打印", nullptr},
    {"JournalToolbar", "PrintPre", "预览", "打印预览"},
    {"JournalToolbar", "PrintVch", "凭证", "打印凭证"},
    {"JournalToolbar", "Cut", "剪切", nullptr},
    {"JournalToolbar", "Copy", "复制", nullptr},
    {"JournalToolbar", "Paste", "粘贴", nullptr},
    {"JournalToolbar", "New", "新增", "新增凭证"},
    {"JournalToolbar", "Delete", "删除", "删除凭证"},
    {"JournalToolbar", "Undelete", "恢复", "恢复已删除凭证"},
    {"JournalToolbar", "Modify", "修改", nullptr},
    {"JournalToolbar", "Check", "审核", "审核凭证"},
    {"JournalToolbar", "CheckAll", "批审", "审核或取消审核所有凭证"},
    {"JournalToolbar", "Find", "查找", "查找凭证"},
    {"JournalToolbar", "Filter", "过滤", nullptr},
    {"JournalToolbar", "Refresh", "刷新", nullptr},
    {"JournalToolbar", "Close", "关闭", nullptr},
};

// The module submenus of 查看(&V): each item runs the navigator's command of
// the same name, the road the navigator's own button takes (rights checks
// included).  A submenu lists the commands the program has and shows now.
struct ModuleItem {
    const char* menu;  // the submenu's band
    const char* name;
    const char* caption;
};
// mnuViewTR stands before its own submenus, and this order has to be kept: addModuleMenus()
// creates the bands from top to bottom, naming the parent of each, and updateModuleMenus() walks
// the table backwards to judge the submenus first.
const char* const kModuleMenus[][3] = {
    // band, caption, parent band
    {"mnuViewVch", "凭证", "mnuView"},
    {"mnuViewLdg", "帐簿", "mnuView"},
    {"mnuViewRpt", "报表", "mnuView"},
    {"mnuViewEnd", "期末处理", "mnuView"},
    {"mnuViewPay", "工资", "mnuView"},
    {"mnuViewFA", "固定资产", "mnuView"},
    {"mnuViewTR", "出纳系统", "mnuView"},
    {"mnuViewTRInit", "初始设置(&I)", "mnuViewTR"},
    {"mnuViewTRDaily", "日常处理(&W)", "mnuViewTR"},
    {"mnuViewTRCheque", "支票管理(&C)", "mnuViewTR"},
    {"mnuViewTRRpt", "出纳报表(&R)", "mnuViewTR"},
    {"mnuViewSTM", "往来", "mnuView"},
    {"mnuViewAdmin", "维护", "mnuView"},
};
// The menu of an item must be a band of kModuleMenus. A name the navigator does not know does no
// harm: ModuleCommandShown() answers false for it and the item stays hidden.
const ModuleItem kModuleItems[] = {
    {"mnuViewVch", "mnuWVchEntry", "凭证录入(&E)"},
    {"mnuViewVch", "mnuWVchAuditing", "凭证审核(&A)"},
    {"mnuViewVch", "mnuWVchPosting", "凭证过帐(&P)"},
    {"mnuViewVch", "mnuWVchView", "凭证查询(&V)"},
    {"mnuViewVch", "mnuWVchCheck", "凭证检查(&C)"},
    {"mnuViewVch", "mnuWVchModal", "模式凭证(&M)"},
    {"mnuViewVch", "mnuWVchSum", "凭证汇总(&S)"},
    {"mnuViewLdg", "mnuWGenLdg", "总分类帐(&G)"},
    {"mnuViewLdg", "mnuWSubLdg", "明细帐(&S)"},
    {"mnuViewLdg", "mnuWMCLdg", "多栏帐(&M)"},
    {"mnuViewLdg", "mnuWQtyGenLdg", "数量金额总帐(&Q)"},
    {"mnuViewLdg", "mnuWQtySubLdg", "数量金额明细帐(&T)"},
    {"mnuViewLdg", "mnuWObjGenLdg", "核算项目分类总帐(&O)"},
    {"mnuViewRpt", "mnuWDayRpt", "日报表(&D)"},
    {"mnuViewRpt", "mnuWTrailBal", "试算平衡表(&B)"},
    {"mnuViewRpt", "mnuWCustRpt", "自定义报表(&C)"},
    {"mnuViewRpt", "mnuWAcctBal", "科目余额表(&A)"},
    {"mnuViewRpt", "mnuWObjSubRpt", "核算项目明细表(&O)"},
    {"mnuViewRpt", "mnuWSideAcctSumRpt", "对应科目汇总表(&S)"},
    {"mnuViewEnd", "mnuWRateAdj", "期末调汇(&A)"},
    {"mnuViewEnd", "mnuWTransfer", "结转损益(&T)"},
    {"mnuViewEnd", "mnuWRecurring", "自动转帐(&R)"},
    {"mnuViewEnd", "mnuWClosing", "结帐(&C)"},
    {"mnuViewPay", "mnuWPayItems", "核算方法(&I)"},
    {"mnuViewPay", "mnuWPayEntry", "数据输入(&E)"},
    {"mnuViewPay", "mnuWPayDistribution", "费用分配(&D)"},
    {"mnuViewPay", "mnuWPayRpt", "报表输出(&R)"},
    {"mnuViewFA", "mnuWFAVchEntry", "变动资料录入(&E)"},
    {"mnuViewFA", "mnuWFAJob", "月工作量输入(&J)"},
    {"mnuViewFA", "mnuWFAVchView", "变动资料查询(&V)"},
    {"mnuViewFA", "mnuWFADepr", "记提折旧(&D)"},
    {"mnuViewFA", "mnuWFARpt", "报表输出(&R)"},
    {"mnuViewTRInit", "mnuTRInitCashBal", "现金余额初始录入(&C)"},
    {"mnuViewTRInit", "mnuTRInitBankBal", "银行存款初始录入(&B)"},
    {"mnuViewTRDaily", "mnuTRCashJnl", "现金日记帐(&C)"},
    {"mnuViewTRDaily", "mnuTRCashCheck", "现金盘点与对帐(&H)"},
    {"mnuViewTRDaily", "mnuTRBankJnl", "银行日记帐(&J)"},
    {"mnuViewTRDaily", "mnuTRBankChkNote", "银行对帐单(&N)"},
    {"mnuViewTRDaily", "mnuTRBankCheck", "银行存款对帐(&K)"},
    {"mnuViewTRDaily", "mnuTRBankBal", "余额调节表(&B)"},
    {"mnuViewTRCheque", "mnuTRBankAccount", "支票购置登记(&B)"},
    {"mnuViewTRCheque", "mnuTRCheque", "支票领用登记(&U)"},
    {"mnuViewTRRpt", "mnuTRDayRpt", "资金日报表(&D)"},
    {"mnuViewTRRpt", "mnuTRNotReach", "长期未达帐(&U)"},
    {"mnuViewTR", "mnuWTRClosing", "出纳扎帐(&C)"},
    {"mnuViewSTM", "mnuWTSListTrans", "核销往来业务(&L)"},
    {"mnuViewSTM", "mnuWTSStmt", "往来对帐单(&S)"},
    {"mnuViewSTM", "mnuWTSAging", "帐龄分析表(&A)"},
    {"mnuViewAdmin", "mnuWAdminAcct", "会计科目(&A)"},
    {"mnuViewAdmin", "mnuWAdminObj", "核算项目(&O)"},
    {"mnuViewAdmin", "mnuWAdminCy", "币别(&C)"},
    {"mnuViewAdmin", "mnuWAdminOptions", "帐套选项(&O)"},
    {"mnuViewAdmin", "mnuWAdminLog", "上机日志(&L)"},
    {"mnuViewAdmin", "mnuWAdminRateAdjHist", "调汇历史记录(&A)"},
    {"mnuViewAdmin", "mnuWAdminAcctCheck", "科目合法性检查(&K)"},
};

// Whether the program has the navigator's command and shows it now.
bool ModuleCommandShown(const QString& name) {
    const common::NavigatorCommand* command = common::FindNavigatorCommand(name);
    if (!command || !command->handler)
        return false;
    // A command that exists and has a handler may still be left out of its group's list at the
    // moment, so the list itself is searched as well.
    for (const common::NavigatorCommand& c : common::CommandsOfGroup(command->group))
        if (c.name == name)
            return true;
    return false;
}

}  // namespace

// Returns the opener it replaces, so that a caller can put it back later. The old one is moved out
// before the new one is stored, and a journal that is already open shows the change at its next
// updateTools().
JournalVoucherOpener InstallJournalVoucherOpener(JournalVoucherOpener opener) {
    JournalVoucherOpener previous = std::move(Opener());
    Opener() = std::move(opener);
    return previous;
}

// One entry of GLVch as readRow() delivers it. The amounts, the rate and the class stay Values
// because rowText() treats a missing one differently from a stored number; the plain fields no
// longer show that difference.
struct frmJournal::RowRecord {
    std::int64_t fid = 0;
    int period = 0;
    QString group;
    int number = 0;
    int entryId = 0;
    bool posted = false, deleted = false;
    QString checker, preparer, poster;
    QDate date;
    QString exp, acct, cust, dept, empl, obj, trans, cy, settleCode, settleNo, settleDate;
    Value cls, rate, fcy, debit, credit, qty, price, attachment;
};

// Leaves the grid with its heading alone; the list appears with the first BuildVoucherJournal().
// The bands are filled and m_tools, m_filter and m_key are set before updateTools() runs at the
// end, since it reads the state of the journal and writes to the bands.
frmJournal::frmJournal(Db& db, QWidget* parent) : QWidget(parent), m_db(db) {
    setObjectName(QStringLiteral("frmJournal"));
    setWindowTitle(QString::fromUtf8(kJournalCaption));
    setProperty("Tag", QStringLiteral("VchEntry"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    lblDateRange = new QLabel(this);
    lblDateRange->setObjectName(QStringLiteral("lblDateRange"));
    lblDateRange->hide();
    lblVchCount = new QLabel(QStringLiteral("凭证张数："), this);
    lblVchCount->setObjectName(QStringLiteral("lblVchCount"));
    top->addStretch();
    top->addWidget(lblDateRange);
    top->addWidget(lblVchCount);
    ldg = AddJournalGrid(this, *layout, top);
    // The grid fetches text and back colour row by row, so an entry is read from the database when
    // its row is wanted and not when the list is built.
    ldg->setRowRequest([this](int row, QString& text, QColor& back) { text = rowText(row, &back); });
    connect(ldg, &LedgerGrid::rowChanged, this, [this](int) { currentRowChanged(); });
    // A double click and Enter on a body row (the grid reports both alike).
    connect(ldg, &LedgerGrid::rowDoubleClicked, this, [this](int) { runCommand(QStringLiteral("DoubleClick")); });

    // Hidden buttons through which other windows drive the journal.
    btnRefresh = new QPushButton(this);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    btnDelayRefresh = new QPushButton(this);
    btnDelayRefresh->setObjectName(QStringLiteral("btnDelayRefresh"));
    // The checked state is a stored request: activated() unchecks the button and rebuilds the list
    // once, however often a refresh was asked for in between.
    btnDelayRefresh->setCheckable(true);
    btnNav = new QPushButton(this);
    btnNav->setObjectName(QStringLiteral("btnNav"));
    for (QPushButton* b : {btnRefresh, btnDelayRefresh, btnNav})
        b->hide();
    connect(btnRefresh, &QPushButton::clicked, this, [this] { BuildVoucherJournal(); });
    // The Tag property carries both question and answer: the caller writes a direction such as
    // "Next", clicks, and then finds "OK", "BOF" or "EOF" in the same property.
    connect(btnNav, &QPushButton::clicked, this, [this] {
        btnNav->setProperty("Tag", navigate(btnNav->property("Tag").toString()));
    });

    m_bar = new CommandBar(nullptr, this);
    m_bar->addBand(QStringLiteral("mnuFile"), QStringLiteral("文件(&F)"), CommandBar::BandKind::Menu);
    m_bar->addBand(QStringLiteral("mnuEdit"), QStringLiteral("编辑(&E)"), CommandBar::BandKind::Menu);
    m_bar->addBand(QStringLiteral("mnuView"), QStringLiteral("查看(&V)"), CommandBar::BandKind::Menu);
    m_bar->addBand(QStringLiteral("JournalToolbar"), QStringLiteral("会计分录序时簿工具条"),
                   CommandBar::BandKind::ToolBar);
    for (const ToolDecl& t : kTools) {
        if (qstrcmp(t.name, "ExitSystem") == 0)
            m_bar->addSeparator(QString::fromLatin1(t.band));
        QAction* a = m_bar->addTool(QString::fromLatin1(t.band), QString::fromLatin1(t.name), QString::fromUtf8(t.caption));
        if (a && t.tip)
            a->setToolTip(QString::fromUtf8(t.tip));
    }
    addModuleMenus();
    // The tool bar takes a row of its own, so that none of its tools hides
    // behind the overflow menu.  It carries print, preview, new, modify and
    // delete itself: a frame that reads "qbOwnsDocumentTools" leaves its
    // own buttons for them out while the journal is active.
    if (QToolBar* toolBar = m_bar->toolBar(QStringLiteral("JournalToolbar"))) {
        toolBar->setProperty("qbOwnRow", true);
        toolBar->setProperty("qbOwnsDocumentTools", true);
    }
    m_tools = std::make_unique<JournalTools>(*this, m_db);
    connect(m_bar, &CommandBar::toolClicked, this, [this](const QString& band, const QString& name) {
        // The plain mnuView band is excluded because its tools are the journal's own; the bands
        // with a longer name, such as mnuViewLdg, hold the navigator's commands.
        if (band.startsWith(QLatin1String("mnuView")) && band != QLatin1String("mnuView"))
            runModuleCommand(name);
        else
            runCommand(name);
    });

    m_filter = new dlgFindVch(m_db, this);
    // The key marks this journal's rows in GLVchFilter, in the FUID column. A failed reservation
    // leaves -1, which the destructor takes as nothing to release.
    m_key = ReserveJournalKey(m_db, db::NewScratchKey(QStringLiteral("VchFilter"), m_db)).valueOr(-1);
    m_baseCurrency = db::GetPrefOfDatabase(m_db, 19).toText();
    setColumnFormats();
    // The default widths also replace a stored layout that hides column 1, a column that
    // resetColumnWidths() shows.
    if (!common::LoadLedgerLayout(m_db, QString::fromUtf8(kJournalLayoutId), m_page, *ldg) || ldg->colHidden(1))
        resetColumnWidths();
    ldg->setLedgerName(QString::fromUtf8(kJournalCaption));
    if (ldg->textLineText(1).isEmpty())
        ldg->setTextLineText(1, ldg->ledgerName());
    common::SetLedgerFooter(*ldg, 0);
    ldg->setTextLineText(3, QStringLiteral("单位名称：") + db::GetPrefOfDatabase(m_db, 2).toText() + QLatin1Char('|'));
    ldg->setFixedRows(1);
    ldg->setRows(1);
    updateTools();
    updateDateRangeCaption();
}

void frmJournal::addModuleMenus() {
    for (const auto& m : kModuleMenus)
        m_bar->addBand(QString::fromLatin1(m[0]), QString::fromUtf8(m[1]), CommandBar::BandKind::Menu,
                       QString::fromLatin1(m[2]));
    for (const ModuleItem& item : kModuleItems)
        m_bar->addTool(QString::fromLatin1(item.menu), QString::fromLatin1(item.name), QString::fromUtf8(item.caption));
    updateModuleMenus();
    // The navigator's commands can come and go while the journal is open, so their visibility is
    // worked out again each time the menu is about to open.
    if (QMenu* view = m_bar->menu(QStringLiteral("mnuView")))
        connect(view, &QMenu::aboutToShow, this, [this] { updateModuleMenus(); });
}

// Each item shows while the program offers its command; a submenu whose
// items are all hidden hides too.
void frmJournal::updateModuleMenus() {
    for (const ModuleItem& item : kModuleItems) {
        const QString name = QString::fromLatin1(item.name);
        m_bar->setVisible(QString::fromLatin1(item.menu), name, ModuleCommandShown(name));
    }
    // Walked from last to first because submenus stand after their parent: whether mnuViewTR has
    // anything to show is known only once mnuViewTRInit and the others under it have been shown or
    // hidden. Separators do not count as content.
    for (auto it = std::rbegin(kModuleMenus); it != std::rend(kModuleMenus); ++it) {
        QMenu* menu = m_bar->menu(QString::fromLatin1((*it)[0]));
        if (!menu)
            continue;
        bool any = false;
        for (QAction* a : menu->actions())
            any = any || (!a->isSeparator() && a->isVisible());
        menu->menuAction()->setVisible(any);
    }
}

// The command's visibility is tested again at the click, since the menu reflects the moment it was
// opened. False means that nothing was run or that the group's command itself answered false.
bool frmJournal::runModuleCommand(const QString& name) {
    const common::NavigatorCommand* command = common::FindNavigatorCommand(name);
    if (!command || !ModuleCommandShown(name))
        return false;
    return common::RunGroupCommand(command->group, name);
}

// Text and visibility are decided apart: the text is made whenever the periods are not natural
// months, but the label shows only while the tag is "VchView" as well. With natural months the
// label is cleared and hidden.
void frmJournal::updateDateRangeCaption() {
    const int period = int(db::GetPrefOfDatabase(m_db, 6).toInt());
    const bool months = db::IsNaturalYearMonthly(m_db);
    if (period > 0 && !months) {
        db::AccountSetCalendar calendar(m_db);
        lblDateRange->setText(QStringLiteral("(") + common::PeriodRangeCaption(calendar, 0, period, period, false) +
                              QStringLiteral(")"));
    } else {
        lblDateRange->clear();
    }
    lblDateRange->setVisible(!months && period > 0 && tag() == QLatin1String("VchView"));
}

// closeEvent() sets m_saved, so the layout is stored here only for a journal that is destroyed
// without having been closed. The key is released on both roads, as long as one was reserved.
frmJournal::~frmJournal() {
    if (!m_saved)
        saveLedgerLayout();
    if (m_key >= 0)
        ReleaseJournalKey(m_db, m_key);
}

QString frmJournal::tag() const { return property("Tag").toString(); }

void frmJournal::setTag(const QString& tag) { setProperty("Tag", tag); }

void frmJournal::setColumnFormats() {
    ldg->setCols(kCols);
    ldg->setFixedCols(9);
    const QString amount = QString::fromLatin1(common::kAmountFormat);
    const bool decimals = db::VchNeedDecimalOf(m_db);
    const QString quantity = QStringLiteral("#,###,###,##0.00######;-#,###,###,##0.00######;");
    ldg->setColFormat(19, QStringLiteral("######0.00######"));
    ldg->setColFormat(20, amount);
    // The format without decimals concerns debit and credit alone, columns 21 and 22; the foreign
    // amount in column 20 keeps the common amount format.
    ldg->setColFormat(21, decimals ? amount : QStringLiteral("###,###,###,###,###"));
    ldg->setColFormat(22, ldg->colFormat(21));
    ldg->setColFormat(29, quantity);
    ldg->setColFormat(30, quantity);
    ldg->setColAlignment(18, 2);
    for (int c : {19, 20, 21, 22, 28, 29, 30, 31})
        ldg->setColAlignment(c, 1);
}

void frmJournal::resetColumnWidths() {
    ldg->setFrozenCols(9);
    // Widths are multiples of twelve times the body font's point size, in twips, so they grow with
    // the font. At 9 points the unit is 108, and a width of 3.5 gives 378 twips before the
    // heading's minimum is applied.
    const double u = 12 * ldg->bodyFont().pointSizeF();
    // The customer column takes a company name of seven characters.
    const double widths[kCols] = {3.5, 0, 0, 0, 3.5, 3.5, 3.5, 8, 8, 20, 10, 25, 14, 8, 8, 8,
                                  8,   5, 10, 14, 14, 14, 8,  8, 8, 8, 8,  8,  8, 8, 8};
    // No column is narrower than its heading: the narrow flag columns would
    // cut "期间", "过账" and "作废" at today's fonts.
    const QStringList headings = QString::fromUtf8(kJournalHeading).split(QLatin1Char('|'));
    QFont headingFont = ldg->bodyFont();
    headingFont.setBold(true);
    const QFontMetricsF metrics(headingFont, ldg);
    const double dpi = qMax(1, ldg->logicalDpiX());
    for (int c = 1; c <= kCols; ++c) {
        // Group, number and entry number, columns 2 to 4, are hidden, while column 9 shows group
        // and number joined. rowText() still delivers them, so the numbers of the later columns
        // hold. Their width of 0 in the table makes the next test skip them.
        ldg->setColHidden(c, c >= 2 && c <= 4);
        if (widths[c - 1] <= 0)
            continue;
        int twips = int(widths[c - 1] * u);
        // The heading's pixels plus a margin of 10 are turned into twips: 40 px at 96 dpi need (40
        // + 10) * 15 = 750. The larger of this and the table's width wins.
        if (c - 1 < headings.size() && !headings[c - 1].isEmpty())
            twips = qMax(twips, int(std::ceil((metrics.horizontalAdvance(headings[c - 1]) + 10) * 1440.0 / dpi)));
        ldg->setColWidth(c, twips);
    }
}

// Widens the account name column to the longest name path in the selection and does not narrow it,
// so a wider column set by the user stays. The names looked up here go into m_accountNames, where
// rowText() finds them again. The cache must therefore be cleared before this call and not after
// it.
void frmJournal::fitAccountNameColumn() {
    constexpr int kAccountNameCol = 12;
    if (m_rows.empty() || ldg->colHidden(kAccountNameCol))
        return;
    // A voucher is identified by period, group and number together, so all three are needed in the
    // join. DISTINCT keeps the work to one measurement for each account, however many entries use
    // it.
    auto q = m_db.prepare(QStringLiteral(
        "SELECT DISTINCT GLVch.FAcctID FROM GLVchFilter INNER JOIN GLVch ON GLVchFilter.FPeriod = GLVch.FPeriod "
        "AND GLVchFilter.FGroup = GLVch.FGroup AND GLVchFilter.FNum = GLVch.FNum WHERE GLVchFilter.FUID = ?"));
    if (!q)
        return;
    q->bind(1, m_key);
    const QFontMetricsF metrics(ldg->bodyFont(), ldg);
    double widest = 0;
    (void)q->forEach([&] {
        const QString code = q->getText(0);
        auto name = m_accountNames.find(code);
        if (name == m_accountNames.end())
            name = m_accountNames.insert(code, db::AccountNamePath(m_db, code));
        widest = std::max(widest, metrics.horizontalAdvance(*name));
    });
    // The text, the cell's insets of 3 px on either side and the rule, as
    // the grid sizes the columns of numbers.
    const double dpi = qMax(1, ldg->logicalDpiX());
    // A widest name of 120.3 px at 96 dpi gives (121 + 7) * 15 = 1920 twips.
    const int twips = int(std::ceil((std::ceil(widest) + 7) * 1440.0 / dpi));
    if (twips > ldg->colWidth(kAccountNameCol))
        ldg->setColWidth(kAccountNameCol, twips);
}

void frmJournal::saveLedgerLayout() {
    common::SaveLedgerLayout(m_db, QString::fromUtf8(kJournalLayoutId), m_page, *ldg);
}

// Mode 1 preselects the unchecked vouchers and sets bAudit, which also picks the help topic in
// keyPressEvent(). The dialog's choices are not copied here: BuildVoucherJournal() fetches them
// while m_pendingConditions is set. False means that the user cancelled and no list was built.
bool frmJournal::runOpeningFilter(int mode) {
    m_filter->setWindowTitle(QStringLiteral("凭证过滤"));
    m_filter->framePost->show();
    m_filter->frameCheck->show();
    if (mode == 1)
        m_filter->setCheckOption(CheckFilter::Unchecked);
    m_filter->bAudit = mode == 1;
    if (!m_filter->run())
        return false;
    BuildVoucherJournal();
    return true;
}

// Reads one entry by its FID with a statement that is prepared at the first call and then reused,
// as the grid asks for many rows. False stands for an index out of range, a failed query or an
// entry that no longer exists, and r is then unchanged. The statement is reset on each path after
// a step, which makes it ready for the next bind.
bool frmJournal::readRow(int index, RowRecord& r) {
    if (index < 0 || index >= int(m_rows.size()))
        return false;
    if (!m_rowQuery) {
        auto q = m_db.prepare(QStringLiteral("SELECT * FROM GLVch WHERE FID = ?"));
        if (!q)
            return false;
        m_rowQuery = std::make_unique<Query>(std::move(*q));
    }
    Query& q = *m_rowQuery;
    q.reset();
    q.bind(1, m_rows[size_t(index)].entryFid);
    auto more = q.next();
    if (!more || !*more) {
        q.reset();
        return false;
    }
    // Values are fetched by column name, so the SELECT * above does not depend on the order of the
    // table's columns.
    const auto text = [&](const char* name) { return q.value(QString::fromLatin1(name)).toText(); };
    const auto value = [&](const char* name) { return q.value(QString::fromLatin1(name)); };
    r.fid = value("FID").toInt();
    r.period = int(value("FPeriod").toInt());
    r.group = text("FGroup");
    r.number = int(value("FNum").toInt());
    r.entryId = int(value("FEntryID").toInt());
    r.posted = value("FPosted").toBool();
    r.deleted = value("FDeleted").toBool();
    r.checker = text("FChecker");
    r.preparer = text("FPreparer");
    r.poster = text("FPoster");
    r.date = value("FDate").toDate();
    r.exp = text("FExp");
    r.acct = text("FAcctID");
    r.cust = text("FCustID");
    r.dept = text("FDeptID");
    r.empl = text("FEmplID");
    r.obj = text("FObjID");
    r.cls = value("FClsID");
    r.trans = text("FTransID");
    r.cy = text("FCyID");
    r.rate = value("FExchRate");
    r.fcy = value("FFcyAmt");
    r.debit = value("FDebit");
    r.credit = value("FCredit");
    r.qty = value("FQty");
    r.price = value("FPrice");
    r.attachment = value("FAttachment");
    r.settleCode = text("FSettleCode");
    r.settleNo = text("FSettleNo");
    r.settleDate = text("FSettleDate");
    q.reset();
    return true;
}

// Rows up to 1 give the heading; entries start at row 2, and dataRow() turns a grid row into an
// index of m_rows. An entry that can no longer be read gives an empty text, with the back colour
// already set.
QString frmJournal::rowText(int row, QColor* back) {
    if (back) {
        // Red is in the highest of the three bytes and blue in the lowest: 0xFFCC99 becomes
        // QColor(255, 204, 153).
        const unsigned rgb = common::RowBackColor(row);
        *back = QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
    }
    if (row <= 1)
        return QString::fromUtf8(kJournalHeading);
    RowRecord r;
    if (!readRow(dataRow(row), r))
        return QString();
    // The row test stands first, so the option is looked up for the first entry row and not for
    // each row drawn.
    if (row == 2 && db::GetOption(QStringLiteral("GL_MasOverLongNumInLdg")).toInt() != 0)
        for (int c = 19; c <= 22; ++c)
            ldg->setColMaskOverflow(c, true);
    const QString dateText = r.date.isValid() ? VbFormatDate(r.date, QStringLiteral("yyyy/mm/dd")) : QString();
    const QString vchText = VoucherText(r.group, r.number);
    // Date and voucher columns are left blank when the entry above has the same pair, so a voucher
    // of three entries is labelled once. The second readRow() reuses the shared statement, which
    // is allowed because r already holds copies of its values.
    bool repeat = false;
    if (dataRow(row) > 0) {
        RowRecord p;
        if (readRow(dataRow(row) - 1, p))
            repeat = (p.date.isValid() ? VbFormatDate(p.date, QStringLiteral("yyyy/mm/dd")) : QString()) == dateText &&
                     VoucherText(p.group, p.number) == vchText;
    }
    // The cache key joins class and code with a tab, so class 1 with code 23 and class 12 with
    // code 3 stay apart. A blank code is answered without a lookup.
    const auto itemName = [&](int cls, const QString& code) -> QString {
        if (code.trimmed().isEmpty())
            return QString();
        const QString key = QString::number(cls) + QLatin1Char('\t') + code;
        auto it = m_itemNames.find(key);
        if (it == m_itemNames.end())
            it = m_itemNames.insert(key, db::GetItemName(m_db, cls, code));
        return *it;
    };
    auto acct = m_accountNames.find(r.acct);
    if (acct == m_accountNames.end())
        acct = m_accountNames.insert(r.acct, db::AccountNamePath(m_db, r.acct));
    // A missing class counts as 0. Classes 1 to 3 have columns of their own, for customer,
    // department and employee, so only a class above 3 fills the object column.
    const int cls = r.cls.isMissing() ? 0 : int(r.cls.toInt());
    // Quantity, price and attachment count turn a zero into a blank, unlike the amounts, which go
    // through MoneyCell().
    const auto zeroBlank = [](const Value& v, bool money) {
        if (v.isMissing() || v.toDouble() == 0)
            return QStringLiteral(" ");
        return money ? v.toMoney().toString(4) : v.toText();
    };
    // The cells stand in the order of columns 1 to 31, on which the heading, the formats and the
    // widths depend; a new cell has to be added in all of them. The currency appears only when
    // GLCy lists it, and the rate only for a currency other than the base currency.
    const QString cells[kCols] = {
        QString::number(r.period),
        r.group,
        QString::number(r.number),
        QString::number(r.entryId),
        r.posted ? QStringLiteral("*") : QStringLiteral(" "),
        r.checker.trimmed().isEmpty() ? QStringLiteral(" ") : QStringLiteral("*"),
        r.deleted ? QStringLiteral(" X") : QStringLiteral("  "),
        repeat ? QString() : dateText,
        repeat ? QString() : vchText,
        r.exp.trimmed().isEmpty() ? QString() : r.exp,
        r.acct,
        *acct,
        itemName(1, r.cust),
        itemName(2, r.dept),
        itemName(3, r.empl),
        cls > 3 ? itemName(cls, r.obj) : QString(),
        r.trans,
        m_currencies.contains(r.cy, Qt::CaseInsensitive) ? r.cy : QString(),
        r.cy.compare(m_baseCurrency, Qt::CaseInsensitive) != 0 && !r.rate.isMissing() ? r.rate.toText() : QString(),
        MoneyCell(r.fcy),
        MoneyCell(r.debit),
        MoneyCell(r.credit),
        Blankish(r.preparer),
        Blankish(r.checker),
        Blankish(r.poster),
        Blankish(r.settleCode),
        Blankish(r.settleNo),
        Blankish(r.settleDate),
        zeroBlank(r.qty, false),
        zeroBlank(r.price, true),
        zeroBlank(r.attachment, false),
    };
    QString text;
    for (const QString& c : cells)
        text += c + kNul;
    return text;
}

// Works in fixed stages: settle the conditions, select the vouchers under the key, read the rows
// to show, then rebuild the grid and the tool states. A refused query returns early and leaves the
// rows on screen as they were. Other failures are reported and the method goes on, so the later
// stages have to cope with an empty result.
void frmJournal::BuildVoucherJournal() {
    common::BeginWait();
    common::SetStatusText(QStringLiteral("正在生成会计分录序时簿..."));
    // The dialog is consulted once, for the first list. After that the journal's own copies count,
    // so a refresh repeats the last confirmed filter even if the dialog was changed and cancelled
    // since.
    if (m_pendingConditions) {
        m_pendingConditions = false;
        m_conditions = m_filter->conditions();
        m_postOption = m_filter->postOption();
        m_checkOption = m_filter->checkOption();
    }
    // Set before m_buildMode is taken from the tag further down. That value is what
    // currentRowChanged() returns to when the current voucher is not posted.
    setTag(m_postOption == PostFilter::Posted ? QStringLiteral("VchView") : QStringLiteral("VchEntry"));
    JournalOptions options;
    options.post = m_postOption;
    options.check = m_checkOption;
    options.conditions = m_conditions;
    common::SetStatusText(QStringLiteral("正在执行查询..."));
    bool progressShown = false;
    // Kept as a closure so that the lock loop below can repeat the selection with the same
    // options. The progress display starts at the first report, when the total is known, and the
    // flag outside the closure keeps a repeated selection from starting it again.
    const auto select = [&] {
        return SelectJournalVouchers(
            m_db, m_key, options, QueryFieldList, [] { return common::EscapePressed(); },
            [&](int done, int total) {
                if (!progressShown) {
                    common::BeginProgress(QStringLiteral("正在生成会计分录序时簿(ESC中断)..."), 0, total);
                    progressShown = true;
                }
                common::SetProgress(done);
            });
    };
    auto outcome = select();
    // Another workstation's lock: a beep and the selection again, for as
    // long as the conflict handler allows (it reports giving up itself).
    bool reported = false;
    while (!outcome && DbErrc::isLock(outcome.error().code)) {
        SetCurrentError(outcome.error());
        // An answer of 1 asks for another try. Any other ends the loop with the outcome still
        // failed, and the flag keeps the general report below from telling the user a second time.
        if (common::HandleDbConflictError() != 1) {
            reported = true;
            break;
        }
        outcome = select();
    }
    if (progressShown)
        common::EndProgress();
    // Handled ahead of the general failure because it has its own message and ends the build. Wait
    // state and status text are reset here, since this path does not reach the end of the method.
    if (!outcome && outcome.error().code == kSelectionRefused) {
        common::ShowInfo(QString::fromUtf8(kBadQueryText));
        ClearCurrentError();
        common::SetStatusText(QString());
        common::EndWait();
        return;
    }
    // A failure of the database: reported in words a user can act on (never
    // the statement), and the list then shows what the key still holds.
    if (!outcome && !reported) {
        SetCurrentError(outcome.error());
        common::ReportError(QString::fromUtf8(outcome.error().code == DbErrc::DuplicateKey ? common::kNetworkConflictText
                                                                                           : kJournalUnknownErrorText));
    }
    if (!outcome)
        ClearCurrentError();
    const bool cancelled = outcome && outcome->cancelled;
    m_buildMode = tag();
    // The statement and the name caches belong to the previous list. Dropping them makes renamed
    // accounts and items show after a refresh.
    m_rowQuery.reset();
    m_accountNames.clear();
    m_itemNames.clear();
    m_currencies.clear();
    if (auto q = m_db.prepare(QStringLiteral("SELECT FCyID FROM GLCy")))
        (void)q->forEach([&] { m_currencies << q->getText(0); });

    // A failure to read the rows is treated as an empty list.
    auto rows = JournalDisplayRows(m_db, m_key, m_sortOrder);
    m_rows = rows ? std::move(*rows) : std::vector<JournalRow>();
    ldg->setRows(1);
    ldg->setFixedRows(0);
    ldg->setFixedRows(1);
    // The limit counts entries, not vouchers, and a list beyond it is dropped as a whole instead
    // of being cut off.
    bool tooMany = int(m_rows.size()) > kMaxJournalRows;
    if (tooMany) {
        m_rows.clear();
        common::ShowInfo(QString::fromUtf8(kTooManyRowsText));
    }
    m_listEmpty = m_rows.empty();
    m_voucherCount = tooMany ? 0 : JournalVoucherCount(m_db, m_key);
    // Rows without a counted voucher are dropped too, so that m_rows, m_listEmpty and the count
    // agree; the commands test m_listEmpty before they touch a row.
    if (m_voucherCount == 0)
        m_rows.clear(), m_listEmpty = true;
    // An entryId of 0 starts a voucher, so the rule under an entry is hidden while the next one
    // continues the same voucher. Entry numbers 0, 1, 2, 0 hide it under the first two and keep it
    // under the third and the last. Row i + 2 is the grid row of entry i.
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const bool joined = i + 1 < int(m_rows.size()) && m_rows[size_t(i) + 1].entryId != 0;
        ldg->setRowHideHorzLine(i + 2, joined);
    }
    ldg->setRows(1 + int(m_rows.size()));
    fitAccountNameColumn();
    // Row 1 is the heading; with an empty list it becomes current, and currentVoucher() takes it
    // as no voucher.
    ldg->setCurrentRow(m_rows.empty() ? 1 : 2);
    ldg->reloadRows();
    // A walk stopped with ESC lists the vouchers found before it: the count
    // says so, so the part is never taken for the whole.
    lblVchCount->setText(QStringLiteral("凭证张数：") + QString::number(m_voucherCount) +
                         (cancelled ? QString::fromUtf8(kCancelledListText) : QString()));
    updateDateRangeCaption();
    // Called by hand because row 2 may have been current before as well, with another voucher in
    // it, and the tag and the tools have to fit the new one.
    currentRowChanged();
    common::SetStatusText(QString());
    common::EndWait();
}

// Reads the entry again from the database, so a voucher removed since the list was built gives
// nullopt just as an empty list does. The const_cast is needed because readRow() creates and
// reuses m_rowQuery.
std::optional<JournalVoucherKey> frmJournal::currentVoucher() const {
    const int row = ldg->currentRow();
    if (m_listEmpty || row < 2 || dataRow(row) >= int(m_rows.size()))
        return std::nullopt;
    RowRecord r;
    if (!const_cast<frmJournal*>(this)->readRow(dataRow(row), r))
        return std::nullopt;
    return JournalVoucherKey{r.period, r.group, r.number};
}

// One list may mix posted and unposted vouchers. A posted one switches the tag to "VchView", which
// disables the editing tools, and an unposted one returns it to the mode of the build. If the
// voucher cannot be read, the tag stays. updateTools() comes last because it reads the tag.
void frmJournal::currentRowChanged() {
    if (!m_listEmpty) {
        if (const auto v = currentVoucher()) {
            const auto facts = ReadVoucherFacts(m_db, v->period, v->group, v->number);
            if (facts)
                setTag(facts->posted ? QStringLiteral("VchView") : m_buildMode);
        }
    }
    updateTools();
}

// Works out the state of the tools from the tag, the user's rights and the current voucher, then
// writes it to the bands. It queries the database at each change of row, so a costly test added
// here is felt when scrolling.
void frmJournal::updateTools() {
    const bool entry = tag() == QLatin1String("VchEntry");
    const bool r4 = Right(4), r8 = Right(8), r16 = Right(16), r32 = Right(32), r512 = Right(512), r2 = Right(2);
    const bool opener = bool(Opener());
    bool restorable = false;
    std::optional<VoucherFacts> facts;
    if (const auto v = currentVoucher())
        facts = ReadVoucherFacts(m_db, v->period, v->group, v->number);
    // Restoring takes the administrator role and a voucher that is voided, not posted and without
    // a checker.
    if (admin::HasRole(admin::kAdministratorRole) && facts)
        restorable = facts->voided && !facts->posted && facts->checker.trimmed().isEmpty();
    // This state belongs to the entry of the current row and not to its voucher: a neighbouring
    // entry of the same voucher may have no detail.
    bool detail = false;
    if (!m_listEmpty && ldg->currentRow() >= 2 && dataRow(ldg->currentRow()) < int(m_rows.size())) {
        auto d = m_db.scalar(QStringLiteral("SELECT 1 FROM GLVchDetail WHERE FID = ? LIMIT 1"),
                             {m_rows[size_t(dataRow(ldg->currentRow()))].entryFid});
        detail = d && !d->isMissing();
    }
    // Reversal starts from a tag other than "VchEntry" and is withdrawn as soon as one entry of
    // the voucher lies under one of the three accounts kept in the preferences. A blank preference
    // excludes nothing.
    bool reversible = !entry && r512 && !m_listEmpty && opener;
    if (reversible && facts) {
        const QString accounts[] = {db::GetPrefOfDatabase(m_db, 22).toText(), db::GetPrefOfDatabase(m_db, 23).toText(),
                                    db::GetPref(73).toText()};
        auto q = m_db.prepare(QStringLiteral("SELECT FAcctID FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ?"));
        if (q) {
            q->bindAll({facts->period, facts->group, facts->number});
            (void)q->forEach([&] {
                for (const QString& a : accounts)
                    if (!a.trimmed().isEmpty() && db::IsUnderAccount(q->getText(0), a))
                        reversible = false;
            });
        }
    }
    const bool check = entry && r32 && !m_listEmpty;
    // Visible and enabled are kept apart: without an opener the tools that open a voucher window
    // disappear, whereas a missing right or an empty list only greys a tool.
    const struct {
        const char* name;
        bool visible;
        bool enabled;
    } states[] = {
        {"New", opener, r4},
        {"Modify", opener, entry && r8 && !m_listEmpty},
        {"View", opener, r2 && !m_listEmpty},
        {"Delete", true, entry && r16 && !m_listEmpty},
        {"Undelete", true, entry && r16 && restorable},
        {"Edit_ViewDetail", true, detail},
        {"Check", opener, check && opener},
        {"CheckAll", true, check},
        {"BatchUnCheck", true, check},
        {"congx", opener, reversible},
        {"SaveVchTemp", true, !m_listEmpty},
        {"Filter", true, true},
        {"Refresh", true, true},
        {"Sort", true, true},
        {"Close", true, true},
    };
    for (const auto& s : states) {
        const QString name = QString::fromLatin1(s.name);
        for (const QString& band : m_bar->bandNames()) {
            if (!m_bar->tool(band, name))
                continue;
            m_bar->setVisible(band, name, s.visible);
            m_bar->setEnabled(band, name, s.visible && s.enabled);
        }
    }
    if (m_tools)
        m_tools->updateStates(*m_bar);
    // Comes last because childCommandEnabled() answers from the band states that were just set.
    notifyChildCommandsChanged();
}

bool frmJournal::childCommandEnabled(const QString& command) const {
    using namespace common::ChildCommand;
    // The first band that holds the tool decides. That is enough because updateTools() gives a
    // tool the same state in each of its bands.
    const auto enabled = [&](const char* tool) {
        const QString name = QString::fromLatin1(tool);
        for (const QString& band : m_bar->bandNames())
            if (m_bar->tool(band, name))
                return m_bar->isVisible(band, name) && m_bar->isEnabled(band, name);
        return false;
    };
    if (command == QLatin1String(Add))
        return enabled("New");
    if (command == QLatin1String(Modify))
        return enabled("Modify");
    if (command == QLatin1String(Delete))
        return enabled("Delete");
    if (command == QLatin1String(Filter) || command == QLatin1String(Refresh))
        return true;
    if (command == QLatin1String(Print) || command == QLatin1String(PrintPreview))
        return admin::HasAccess(0, 1, 256, false);
    return false;
}

// Refuses a disabled command before it is translated into a tool name, so a frame button that is
// out of step with the journal does nothing.
bool frmJournal::runChildCommand(const QString& command) {
    if (!childCommandEnabled(command))
        return false;
    if (command == QLatin1String(common::ChildCommand::Add))
        return runCommand(QStringLiteral("New"));
    return runCommand(FrameCommandTool(command));
}

void frmJournal::describeExport(common::ExpData& exp) { m_tools->describeExport(exp); }

void frmJournal::ExpData_LoadData(std::int32_t nRow, common::ColData& colData) {
    m_tools->loadExportRow(nRow, colData);
}

// The order of the chain is a rule: the commands ahead of the enabled() test run whatever the
// tool's state, those behind it only while the tool is visible and enabled. True does not promise
// an effect: Modify on a row whose voucher has gone does nothing and still gives true.
bool frmJournal::runCommand(const QString& tool) {
    const auto enabled = [&](const QString& name) {
        for (const QString& band : m_bar->bandNames())
            if (m_bar->tool(band, name))
                return m_bar->isVisible(band, name) && m_bar->isEnabled(band, name);
        return false;
    };
    if (tool == QLatin1String("Refresh"))
        BuildVoucherJournal();
    else if (tool == QLatin1String("Filter"))
        filter();
    else if (tool == QLatin1String("Sort"))
        sort();
    else if (tool == QLatin1String("Close")) {
        // In an MDI area the subwindow is closed and takes the journal with it; a journal outside
        // one closes itself.
        auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
        sub ? sub->close() : close();
    } else if (tool == QLatin1String("ExitSystem")) {
        // Leaving the program is the frame's command, asked as from its own menu.
        if (common::ToolbarHost* host = common::CurrentToolbarHost())
            if (CommandBar* frame = host->frameBar())
                Q_EMIT frame->toolClicked(QStringLiteral("mnuFile"), QStringLiteral("ExitSystem"));
    } else if (tool == QLatin1String("DoubleClick")) {
        // In entry mode a user with right 8 gets the editor, otherwise the voucher is opened for
        // viewing. Both go back through runCommand(), so the state of the chosen tool is still
        // tested.
        if (m_listEmpty)
            return false;
        if (tag() == QLatin1String("VchEntry") && Right(8))
            return runCommand(QStringLiteral("Modify"));
        return runCommand(QStringLiteral("View"));
    } else if (m_tools->handles(tool)) {
        return m_tools->run(tool);
    } else if (tool == QLatin1String(common::LedgerCommand::PageSetup)) {
        // The page setup is logged as run whatever the dialog answers.
        Log(m_db, "F001002", db::LogState::Started);
        if (common::ShowPageSetup(m_page, *ldg))
            saveLedgerLayout();
        Log(m_db, "F001002", db::LogState::Succeeded);
    } else if (tool == QLatin1String(common::LedgerCommand::TitleFont) ||
               tool == QLatin1String(common::LedgerCommand::Font)) {
        const bool title = tool == QLatin1String(common::LedgerCommand::TitleFont);
        const char* id = title ? "F001003" : "F001004";
        Log(m_db, id, db::LogState::Started);
        const bool chosen = title ? common::ChooseTitleFont(*ldg) : common::ChooseLedgerFont(*ldg, true);
        if (chosen)
            saveLedgerLayout();
        Log(m_db, id, chosen ? db::LogState::Succeeded : db::LogState::Cancelled);
    } else if (common::IsLedgerCommand(tool)) {
        return common::RunLedgerCommand(*this, tool);
    } else if (!enabled(tool)) {
        return false;
    } else if (tool == QLatin1String("New"))
        openVoucher(VoucherMode::New, "F001009", false);
    else if (tool == QLatin1String("Modify"))
        modify();
    else if (tool == QLatin1String("View"))
        openVoucher(VoucherMode::View, "F001012", true);
    else if (tool == QLatin1String("Check"))
        checkOne();
    else if (tool == QLatin1String("congx"))
        openVoucher(VoucherMode::Reverse, "F001014", true);
    else if (tool == QLatin1String("Delete"))
        deleteVoucher();
    else if (tool == QLatin1String("Undelete"))
        restoreVoided();
    else if (tool == QLatin1String("Edit_ViewDetail"))
        viewDetail();
    else if (tool == QLatin1String("SaveVchTemp")) {
        Log(m_db, "F001026", db::LogState::Started);
        const auto v = currentVoucher();
        if (!v)
            return true;
        SaveStoredVoucherAsTemplate(m_db, v->period, v->group, v->number, this);
        Log(m_db, "F001026", db::LogState::Succeeded);
    } else if (tool == QLatin1String("CheckAll"))
        batchCheck(true);
    else if (tool == QLatin1String("BatchUnCheck"))
        batchCheck(false);
    else if (tool == QLatin1String("PrintVch")) {
        // Every voucher the journal lists, in one print job.
        db::WriteLog(m_db, QStringLiteral("F001015"), db::LogState::Started);
        dlgPrintVch dialog(m_db, m_key, this);
        dialog.exec();
        db::WriteLog(m_db, QStringLiteral("F001015"), db::LogState::Succeeded);
    } else
        return false;
    return true;
}

// The opening road of New, Modify, View, Check and Reverse: VoucherToOpen
// is left as the command found it.
void frmJournal::openVoucher(int mode, const QString& functionId, bool needsRow) {
    if (needsRow && m_listEmpty)
        return;
    std::optional<JournalVoucherKey> v;
    // The assignment inside the condition fills v only when a row is needed. For New it stays
    // empty, and the period, group and number of VoucherToOpen keep their defaults.
    if (needsRow && !(v = currentVoucher()))
        return;
    db::WriteLog(m_db, functionId, db::LogState::Started);
    // VoucherToOpen is the shared variable that carries mode and voucher to the opener. Restoring
    // the saved copy matters because navigate() writes to it too when the opened window steps
    // through the journal by way of btnNav.
    const VoucherKey kept = VoucherToOpen;
    VoucherToOpen = VoucherKey{};
    VoucherToOpen.mode = mode;
    if (v) {
        VoucherToOpen.FPeriod = v->period;
        VoucherToOpen.FGroup = v->group;
        VoucherToOpen.FNum = v->number;
    }
    if (Opener())
        Opener()(btnNav);
    VoucherToOpen = kept;
    db::WriteLog(m_db, functionId, db::LogState::Succeeded);
}

void frmJournal::openVoucher(int mode, const char* functionId, bool needsRow) {
    openVoucher(mode, QString::fromLatin1(functionId), needsRow);
}

// Settles whether the voucher opens for editing or only for viewing. A voided or checked one asks
// first; another user's voucher without right 1024, or one made from a business document while
// ICModifyBillVch is off, gives a message. The tests run one after another, so a voucher may meet
// several of them, and once the mode is View no later test turns it back.
void frmJournal::modify() {
    if (m_listEmpty)
        return;
    const auto v = currentVoucher();
    if (!v)
        return;
    Log(m_db, "F001010", db::LogState::Started);
    const auto facts = ReadVoucherFacts(m_db, v->period, v->group, v->number);
    if (!facts) {
        Log(m_db, "F001010", db::LogState::Failed);
        return;
    }
    const QString description = VoucherDescription(v->period, v->group, v->number);
    int mode = VoucherMode::Edit;
    const QString look = QStringLiteral("\n\n是否要查看此凭证的内容？");
    // A checker name that is not blank is the sign of a checked voucher. Being voided takes
    // precedence in the reason shown when both hold.
    if (facts->voided || !facts->checker.trimmed().isEmpty()) {
        const QString why = facts->voided ? QStringLiteral("已作废，不能修改。") : QStringLiteral("已经过审核，必须先销章后才能修改。");
        if (!common::AskYesNo(description + why + look, 1)) {
            Log(m_db, "F001010", db::LogState::Cancelled);
            return;
        }
        mode = VoucherMode::View;
    }
    if (facts->preparer != common::CurrentSession.userName && !Right(1024)) {
        common::ShowInfo(QStringLiteral("没有修改其他用户凭证的权限，只能查看凭证的内容。"));
        mode = VoucherMode::View;
    }
    if (!db::GetOption(QStringLiteral("ICModifyBillVch")).toBool() &&
        HasBusinessDocumentEntry(m_db, v->period, v->group, v->number)) {
        common::ShowInfo(QStringLiteral("由业务单据生成的凭证（%1-%2）不允许修改，只能查看凭证的内容！")
                             .arg(v->group)
                             .arg(v->number));
        mode = VoucherMode::View;
    }
    // The same save and restore as in openVoucher(), written out here because the log entry is
    // already started and the mode is known only after the tests.
    const VoucherKey kept = VoucherToOpen;
    VoucherToOpen = VoucherKey{mode, v->period, v->group, v->number};
    if (Opener())
        Opener()(btnNav);
    VoucherToOpen = kept;
    Log(m_db, "F001010", db::LogState::Succeeded);
}

void frmJournal::checkOne() {
    if (m_listEmpty)
        return;
    const auto v = currentVoucher();
    if (!v)
        return;
    const auto facts = ReadVoucherFacts(m_db, v->period, v->group, v->number);
    if (!facts) {
        Log(m_db, "F001013", db::LogState::Failed);
        return;
    }
    // A voided voucher is turned away before a window opens. Start and failure are logged here
    // because openVoucher(), which writes the entries on the normal road, is not reached.
    if (facts->voided) {
        Log(m_db, "F001013", db::LogState::Started);
        common::ShowInfo(VoucherDescription(v->period, v->group, v->number) + QStringLiteral("已作废，不能进行审核！"));
        Log(m_db, "F001013", db::LogState::Failed);
        return;
    }
    openVoucher(VoucherMode::Check, "F001013", true);
}

// The tests run from the voucher outwards: a row below the heading, not posted, the user's own or
// right 1024, and not made from a business document unless preference 75 allows it. Only then is
// DeleteVoucher() called.
void frmJournal::deleteVoucher() {
    if (m_listEmpty || ldg->rows() <= ldg->fixedRows() || ldg->currentRow() <= ldg->fixedRows())
        return;
    const auto v = currentVoucher();
    if (!v)
        return;
    Log(m_db, "F001011", db::LogState::Started);
    const auto facts = ReadVoucherFacts(m_db, v->period, v->group, v->number);
    if (facts) {
        if (facts->posted) {
            common::ShowInfo(QStringLiteral("凭证已过账，不能删除。"));
            return;
        }
        // The user name is compared first, so the right is asked for only when the voucher was
        // prepared by someone else.
        if (facts->preparer != common::CurrentSession.userName && !admin::HasAccess(0, 1, 1024, true))
            return;
    }
    const QString module = facts ? facts->module : QString();
    // Modules "FD" and "DV" bring the balance reset as well as the final removal; a voucher of
    // asset documents without one of these modules gets the removal alone.
    const bool assetVoucher = module == QLatin1String("FD") || module == QLatin1String("DV");
    // A voucher of fixed-asset change documents takes its documents (and an
    // addition's assets) with it: it goes for good, as a voided one restored
    // would book what no asset holds.
    const bool documentVoucher = HasAssetDocumentEntry(m_db, v->period, v->group, v->number);
    if (!db::GetPref(75).toBool() && HasBusinessDocumentEntry(m_db, v->period, v->group, v->number)) {
        common::ShowInfo(QStringLiteral("由业务单据生成的凭证（%1-%2）不允许删除！").arg(v->group).arg(v->number));
        return;
    }
    common::BeginWait();
    // The asset balances of a depreciation or impairment voucher are reset
    // in the deletion's own transaction: both go, or neither.
    const bool deleted = DeleteVoucher(m_db, v->period, v->group, v->number, true, true, true,
                                       assetVoucher || documentVoucher,
                                       assetVoucher ? std::function<Result<void>(Db&)>([module](Db& db) {
                                           return ResetAssetBalancesAfterDeletion(db, module);
                                       })
                                                    : std::function<Result<void>(Db&)>());
    common::EndWait();
    Log(m_db, "F001011", deleted ? db::LogState::Succeeded : db::LogState::Failed);
    if (deleted && tag() != QLatin1String("VchEntry"))
        BuildVoucherJournal();
}

// RestoreVoidedVoucher() makes its own tests and answers with the text of its refusal; an empty
// text means that the voucher is restored. The list is then rebuilt, because the mark in the row
// and the tools for it have changed.
void frmJournal::restoreVoided() {
    const auto v = currentVoucher();
    if (!v)
        return;
    Log(m_db, "F001034", db::LogState::Started);
    const QString refusal = RestoreVoidedVoucher(m_db, v->period, v->group, v->number);
    if (!refusal.isEmpty()) {
        common::ShowInfo(refusal);
        return;
    }
    Log(m_db, "F001034", db::LogState::Succeeded);
    BuildVoucherJournal();
}

void frmJournal::viewDetail() {
    const int row = ldg->currentRow();
    if (m_listEmpty || row < 2 || dataRow(row) >= int(m_rows.size()))
        return;
    Log(m_db, "F001035", db::LogState::Started);
    dlgVchDetail dialog(m_db, m_rows[size_t(dataRow(row))].entryFid, this);
    // A dialog that reports failure after its construction is not shown at all.
    if (!dialog.failed())
        dialog.exec();
    Log(m_db, "F001035", db::LogState::Succeeded);
}

// Works on the vouchers selected under m_key, not just on the current one. Right 32 comes first,
// then the two control flags, which bar the batch only when both are set and only for checking,
// and last the user's confirmation. Nothing is logged until these are passed.
void frmJournal::batchCheck(bool check) {
    if (m_listEmpty)
        return;
    if (!admin::HasAccess(0, 1, 32, true))
        return;
    if (check && db::GetControlFlag(m_db, 7) && db::GetControlFlag(m_db, 8)) {
        common::ShowInfo(QStringLiteral("集团应用模板禁止凭证批量审核。"));
        return;
    }
    const QString word = check ? QStringLiteral("批量审核") : QStringLiteral("批量销章");
    const char* id = check ? "F001024" : "F001025";
    if (!common::AskYesNo(word + QStringLiteral("序时簿中的凭证吗？"), 1))
        return;
    Log(m_db, id, db::LogState::Started);
    // The report is shown without blocking and outlives this method, so it is created on the heap
    // with the journal as its parent, which deletes it at the latest when the journal goes.
    auto* report = new common::dlgNoteEdit(this);
    report->setTag(QStringLiteral("BatCheck"));
    report->setReportCaption(word + QStringLiteral("报告"));
    report->setProgressRange(m_voucherCount);
    report->show();
    // Lets the report window be painted before the batch occupies the thread.
    QApplication::processEvents();
    common::BeginWait();
    // The option GL_OnlyUnCheckMySelfVch counts only for removing checks; a batch check passes
    // false whatever its setting. The progress callback captures the report pointer, which is used
    // again after the batch.
    const auto result = BatchCheckVouchers(m_db, m_key, m_sortOrder, check, common::CurrentSession.userName,
                                           !check && db::GetOption(QStringLiteral("GL_OnlyUnCheckMySelfVch")).toBool(),
                                           [report](int done, int) { report->setProgress(done); });
    common::EndWait();
    report->setProgressVisible(false);
    if (!result && result.error().text.isEmpty()) {
        // The key lock was refused and the user told: no report to read.
        report->close();
        Log(m_db, id, db::LogState::Failed);
        return;
    }
    if (!result) {
        report->setReportText(word + QStringLiteral("失败：") + result.error().text);
        common::ReportError(word + QStringLiteral("失败。"));
        Log(m_db, id, db::LogState::Failed);
        return;
    }
    report->setReportText(result->text(check));
    common::ShowNotice(word + QStringLiteral("完成! 请查看") + word + QStringLiteral("报告!"));
    // With no success there is nothing new to show, so the list is left alone and the log says
    // failed. One success is enough for a rebuild.
    if (result->successes == 0) {
        Log(m_db, id, db::LogState::Failed);
    } else {
        Log(m_db, id, db::LogState::Succeeded);
        BuildVoucherJournal();
    }
    // The report is what the user reads next: in front and active, so that
    // Enter or Esc closes it instead of reaching the journal behind.
    report->raise();
    report->activateWindow();
    report->btnCancel->setFocus();
}

void frmJournal::filter() {
    common::BeginWait();
    switch (admin::GetUserRightLevel(common::CurrentSession.userName)) {
    case 0: m_filter->setWindowTitle(QStringLiteral("凭证过滤 - 所有用户制作的凭证")); break;
    case 1: m_filter->setWindowTitle(QStringLiteral("凭证过滤 - 本组用户制作的凭证")); break;
    case 2: m_filter->setWindowTitle(QStringLiteral("凭证过滤 - 本用户制作的凭证")); break;
    default: break;
    }
    m_filter->framePost->show();
    m_filter->frameCheck->show();
    // While the flag is set no list has been built from the dialog, so its own options stand, such
    // as the unchecked preselection made by runOpeningFilter().
    if (!m_pendingConditions) {
        // The dialog shows the filter the list was built with, also after a
        // filter that was cancelled.
        m_filter->setPostOption(m_postOption);
        m_filter->setCheckOption(m_checkOption);
    }
    m_filter->setConditions(m_conditions);
    common::EndWait();
    if (!m_filter->run())
        return;
    // Copied only after a confirmed run, so a cancelled dialog leaves the journal's filter as it
    // was. Clearing the flag keeps BuildVoucherJournal() from fetching the same values again.
    m_conditions = m_filter->conditions();
    m_postOption = m_filter->postOption();
    m_checkOption = m_filter->checkOption();
    m_pendingConditions = false;
    BuildVoucherJournal();
}

void frmJournal::sort() {
    Log(m_db, "F001005", db::LogState::Started);
    dlgVchSort dialog(this);
    dialog.setOrder(m_sortOrder);
    dialog.exec();
    if (dialog.tag() != QLatin1String("OK")) {
        Log(m_db, "F001005", db::LogState::Cancelled);
        return;
    }
    // The new order takes effect through a rebuild, because JournalDisplayRows() delivers the rows
    // already in order. A cancelled dialog returns before this and leaves order and list
    // untouched.
    m_sortOrder = dialog.order();
    BuildVoucherJournal();
    Log(m_db, "F001005", db::LogState::Succeeded);
}

// Moves by whole vouchers and lands on the entry with entryId 0, which starts one. "BOF" and "EOF"
// mean that there is no voucher in that direction and the row has not moved; an empty list gives
// "EOF" for any direction, and otherwise an unknown direction comes back unchanged. After a move
// VoucherToOpen names the voucher reached, which is how the asking window learns of it.
QString frmJournal::navigate(const QString& direction) {
    if (m_listEmpty)
        return QStringLiteral("EOF");
    const int first = 2;
    const int last = 1 + int(m_rows.size());
    const auto entryOf = [&](int row) { return m_rows[size_t(dataRow(row))].entryId; };
    int target = -1;
    if (direction == QLatin1String("First"))
        target = first;
    else if (direction == QLatin1String("Last")) {
        // Climbs from the last entry to the start of its voucher: with entry numbers 0, 1, 0, 1, 2
        // in rows 2 to 6 the target goes from 6 up to 4.
        target = last;
        while (target > first && entryOf(target) != 0)
            --target;
    } else if (direction == QLatin1String("Next")) {
        // The search starts below the current row, or at row 2 when the heading is current. In the
        // same five rows, row 3 leads to row 4, and from row 4 on there is no further start, so
        // the answer is "EOF".
        for (int r = qMax(ldg->currentRow(), first - 1) + 1; r <= last; ++r)
            if (entryOf(r) == 0) {
                target = r;
                break;
            }
        if (target < 0)
            return QStringLiteral("EOF");
    } else if (direction == QLatin1String("Prev")) {
        // Takes two climbs: first to the start of the current voucher, then to the start above it.
        // In the same rows, row 5 climbs to 4 and moves on to 2, while row 3 climbs to 2, which is
        // the first voucher and gives "BOF".
        int r = qBound(first, ldg->currentRow(), last);
        while (r > first && entryOf(r) != 0)
            --r;
        if (r == first)
            return QStringLiteral("BOF");
        for (int up = r - 1; up >= first; --up)
            if (entryOf(up) == 0) {
                target = up;
                break;
            }
        if (target < 0)
            return QStringLiteral("BOF");
    } else {
        return direction;
    }
    ldg->setCurrentRow(target);
    if (const auto v = currentVoucher()) {
        VoucherToOpen.FPeriod = v->period;
        VoucherToOpen.FGroup = v->group;
        VoucherToOpen.FNum = v->number;
    }
    currentRowChanged();
    return QStringLiteral("OK");
}

// Commands, rights and the current voucher may have changed while another window was in front, so
// menus and tools are brought up to date first. A stored refresh request is cleared before the
// build, so one made during the build is kept for the next activation.
void frmJournal::activated() {
    updateModuleMenus();
    updateTools();
    if (btnDelayRefresh->isChecked()) {
        btnDelayRefresh->setChecked(false);
        BuildVoucherJournal();
    }
}

void frmJournal::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The connection is tried at each show until it succeeds, and not repeated after that.
    // activated() is also called directly below, so the show itself is served in either case.
    if (!m_connected)
        m_connected = common::NotifyOnActivation(this, [this] { activated(); });
    activated();
}

// The layout is saved while the window is still whole, and the flag keeps the destructor from
// saving it a second time.
void frmJournal::closeEvent(QCloseEvent* event) {
    saveLedgerLayout();
    m_saved = true;
    QWidget::closeEvent(event);
}

// The key is offered to help, calculator and Escape in turn, and each one that takes it ends the
// handling. What is left goes to QWidget, which passes it on to the parent.
void frmJournal::keyPressEvent(QKeyEvent* event) {
    if (common::HelpOnF1(event->key(), objectName(), m_filter->bAudit ? QStringLiteral("Audit") : QStringLiteral("Find")))
        return;
    if (common::HandleCalculatorKeys(this, event->key()))
        return;
    if (event->key() == Qt::Key_Escape) {
        // The journal holds nothing typed: Esc closes it, as it closes the
        // book windows.
        runCommand(QStringLiteral("Close"));
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace qb::voucher
