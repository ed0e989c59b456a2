/*
 * Takes one voucher from opening to closing in a modal window. Callers describe it in
 * VoucherToOpen and call ShowVoucher, which runs the window only if loadVoucherWindow succeeds.
 * Loading fills VchHeader and VchEntries, copies the first entry into CurEntry for editing,
 * settles what may be typed and then draws the cells. The grid shows a slice of the entries: grid
 * row plus scroll position is the entry number. FillingControls and SettingScroll mark changes the
 * window makes itself, not the user. Closing passes CanLeaveVoucher and ends in unloadWindow.
 */
#include "voucher/frmVoucher.h"

#include "admin/rights.h"
#include "common/app_session.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/toolbar_helpers.h"
#include "common/ui_service.h"
#include "common/window_size.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "db/ini_settings.h"
#include "db/oplog.h"
#include "platform/command_bar/command_bar.h"
#include "platform/current_error.h"
#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/date_box.h"
#include "platform/entry_form/integer_box.h"
#include "platform/sql/db.h"
#include "voucher/account_alert.h"
#include "voucher/entry_cells/account_name_box.h"
#include "voucher/entry_hooks.h"
#include "voucher/frmVoucher_support.h"
#include "voucher/store/voucher_lookups.h"
#include "voucher/store/voucher_numbering.h"
#include "voucher/store/voucher_settings.h"
#include "voucher/store/voucher_store.h"
#include "voucher/voucher_groups.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace qb::voucher {

// The shared header and entries carry a voucher built elsewhere into the window:
// LoadVoucherIntoWindow copies them when IsFAHandOver says so.
VoucherHeader SharedVoucherHeader;
std::vector<VoucherEntry> SharedVoucherEntries;
std::int16_t FAChangeMode = 0;
// In state 1 the window builds a voucher from this record and moves it to state 2; in state 0 no
// contract voucher is in play.
ContactVoucherLinkRecord ContactVoucherLink;

namespace {

using namespace entry_window;

// Rights on the voucher object (type 0, object 1).
constexpr int kRightView = 2;
constexpr int kRightNew = 4;
constexpr int kRightCheck = 32;
// Lets a user edit a voucher that someone else prepared (MayUserEditVoucher).
constexpr int kRightOthers = 1024;

const QString kBand = QStringLiteral("Voucher");

QString typeName(int type) {
    switch (type) {
    case 0: return QStringLiteral("收款凭证");
    case 1: return QStringLiteral("付款凭证");
    case 2: return QStringLiteral("转账凭证");
    case 3: return QStringLiteral("其它凭证");
    default: return {};
    }
}

// The voucher's key for messages: "记字12" / "12".
QString groupNumberText(const QString& group, int number) {
    return (IsBlank(group) ? QString() : group + QStringLiteral("字")) + QString::number(number);
}

}  // namespace

// Codes -4 and -5 have no case here because their text arrives ready in EntryCheckResult. Codes
// such as 14 to 18 concern the whole voucher, not the entry, and take what they need from the
// context.
QString EntryErrorText(int code, const VoucherEntry& e, const EntryErrorContext& c) {
    // Group "记" with type 2 gives "记字转账凭证", the opening of the texts for 32 to 35.
    const QString groupType = c.group + QStringLiteral("字") + typeName(c.groupType);
    switch (code) {
    case 1: return QStringLiteral("科目代码不能为空。");
    case 2: return QStringLiteral("科目 '") + e.FAcctID + QStringLiteral("' 不存在。");
    case 3: return QStringLiteral("科目 '") + e.FAcctID + QStringLiteral("' 不是一个明细科目。");
    case 5: return QStringLiteral("核算项目代码不能为空。");
    case 6:
        return QStringLiteral("核算项目 '") + e.FObjID + QStringLiteral("' 在") + c.className +
               QStringLiteral("中不存在或者已经被禁用。");
    case 7: return QStringLiteral("会计分录金额不能为零。");
    case 8: return QStringLiteral("借贷双方不能同时有金额。");
    case 9: return QStringLiteral("货币 '") + e.FCyID + QStringLiteral("' 不存在。");
    case 10: return QStringLiteral("科目 ") + e.FAcctID + QStringLiteral(" 不能对该币别进行核算。");
    case 11: return QStringLiteral("汇率必须是一个正数。");
    case 12: return QStringLiteral("请输入正确的数量。");
    case 13: return QStringLiteral("请输入正确的单价。");
    case 14: return QStringLiteral("记账凭证借贷不平衡。");
    case 15: return QStringLiteral("记账凭证缺少会计分录。");
    case 16:
        return QStringLiteral("%1年%2月").arg(c.date.year()).arg(c.date.month()) +
               QStringLiteral("已结账，不能再输入记账凭证。");
    case 17: return QStringLiteral("必须输入凭证类别，请从凭证字列表中选择一个凭证字。");
    case 18: return QStringLiteral("凭证编号必须是一个大于零的整数。");
    case 20: return QStringLiteral("借方合计金额太大。");
    case 21: return QStringLiteral("贷方合计金额太大。");
    case 25: return QStringLiteral("凭证第一条分录无摘要！");
    case 27: return QStringLiteral("往来业务编号不能为“*”或“**”。");
    case 28: return QStringLiteral("往来业务编号中不能包含单引号“'”。");
    case 29: return QStringLiteral("您目前无权使用此科目，请系统管理员授权后再录入。");
    case 30: return QStringLiteral("多核算科目的核算项目代码不正确。");
    case 32: return groupType + QStringLiteral("的借方科目不能多于一个。");
    case 33: return groupType + QStringLiteral("的贷方科目不能多于一个。");
    case 34: return groupType + QStringLiteral("的第一条贷方分录无摘要。");
    case 35: return groupType + QStringLiteral("的第一条借方分录无摘要。");
    case 38: return QStringLiteral("表外科目与表内科目不能混合使用！");
    case 39: return QStringLiteral("集团应用模板要求每条凭证分录必需有摘要");
    case 40: return QStringLiteral("集团应用模块要求银行存款科目必需输入结算方式。");
    case 41: return QStringLiteral("集团应用模块要求银行存款科目必需输入结算号。");
    case 42: return QStringLiteral("顺序号重复，请输入一个新的顺序号。");
    case 108:
        return QStringLiteral("您在账套选项中选择了凭证输入时不能输入非明细核算项目，请输入最明细的核算项目。");
    case -1: return QStringLiteral("警告：原币金额折合本位币金额与借方或贷方金额不相等，是否继续?");
    case -2: return QStringLiteral("警告：数量和单价的乘积与原币金额不相等，是否继续?");
    case -3: return QStringLiteral("警告：往来业务编号为空，是否继续?");
    case -7: return QStringLiteral("警告：") + c.pendingWarning + QStringLiteral("，是否继续?");
    case -9:
        return QStringLiteral("警告：数量和单价的乘积与原币金额不相等，且") + c.pendingWarning +
               QStringLiteral("，是否继续?");
    default: return QStringLiteral("未知错误。");
    }
}

// ---------------------------------------------------------------------------
// Opening roads

void ShowVoucher(QPushButton* callerNav) {
    // What to open is not a parameter: mode and key are read from the global VoucherToOpen, which
    // must be set before the call. Without an open set nothing happens.
    Db* db = db::CurrentDb();
    if (!db)
        return;
    // A stored voucher is shown, by whatever road, to a user who may view
    // vouchers and use every account in it (the asset document's voucher
    // being built is no stored one).
    const int mode = VoucherToOpen.mode;
    if (FAChangeMode == 0 &&
        (mode == VoucherMode::View || mode == VoucherMode::Edit || mode == VoucherMode::Check)) {
        if (!admin::HasAccess(0, 1, kRightView, true))
            return;
        // A non-empty text is the reason for refusing. It is asked here, before the window exists,
        // so that nothing of the voucher is shown.
        const QString refused = ForbiddenVoucherText(*db, VoucherToOpen.FPeriod, VoucherToOpen.FGroup, VoucherToOpen.FNum);
        if (!refused.isEmpty()) {
            common::ShowInfo(refused);
            return;
        }
    }
    common::Ui().setWaitCursor(true);
    auto window = std::make_unique<frmVoucher>(*db, QApplication::activeWindow());
    window->CallerVoucherNav = callerNav;
    const bool shown = window->loadVoucherWindow();
    // Taken off before exec, which does not return until the window closes; otherwise the wait
    // cursor would stay for the whole entry.
    common::Ui().setWaitCursor(false);
    if (shown)
        window->exec();
}

void EnterNewVoucher() {
    Db* db = db::CurrentDb();
    if (!db || !admin::HasAccess(0, 1, kRightNew, true))
        return;
    db::WriteLog(*db, QStringLiteral("F001009"), 1);
    // The window rewrites VoucherToOpen while it runs, so the caller's key and mode are put back
    // afterwards.
    const VoucherKey saved = VoucherToOpen;
    VoucherToOpen.mode = VoucherMode::New;
    ShowVoucher();
    VoucherToOpen = saved;
    db::WriteLog(*db, QStringLiteral("F001009"), 3);
}

void OpenVoucherAudit() {
    // The walk shows vouchers: without the right to view them it opens nothing.
    if (!db::CurrentDb() || !admin::HasAccess(0, 1, kRightView, true))
        return;
    // Only the mode is set: loadVoucherWindow looks for the vouchers to check and fills in the key
    // of the first one.
    VoucherToOpen.mode = VoucherMode::CheckWalk;
    ShowVoucher();
}

// ---------------------------------------------------------------------------
// Window

frmVoucher::frmVoucher(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    // The constructor only builds the widgets. loadVoucherWindow must run before the window is
    // shown, because it reads the settings and brings in the voucher.
    setWindowTitle(QStringLiteral("记账凭证"));
    setObjectName(QStringLiteral("frmVoucher"));
    buildBar();
    buildControls();
    // Centred, the close button only, and the standard keys (F1, F11, F12).
    common::PrepareForm(this, common::FormFlags::TrimSystemMenu | common::FormFlags::Centre);
    common::ActiveToolbarKind = common::ToolbarKind::Entry;
    // The connection is kept so that unloadWindow can cut it. It hangs on the application, so
    // focus moves anywhere in the program arrive here.
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this,
                                [this](QWidget* old, QWidget* now) { onFocusChanged(old, now); });
}

// Covers a window that never got a close event, such as one whose loading failed and which was not
// shown.
frmVoucher::~frmVoucher() { unloadWindow(); }

// Reached from closeEvent and again from the destructor; m_unloaded makes the second call do
// nothing, so the serial number and the toolbar kind are given back once.
void frmVoucher::unloadWindow() {
    if (m_unloaded)
        return;
    m_unloaded = true;
    // First of all, so that focus moves during the teardown no longer reach onFocusChanged.
    disconnect(m_focusConnection);
    releaseReservedSerial();
    // A window that was never shown has no size chosen by the user, so nothing is stored for it.
    if (isVisible())
        common::RememberWindowSize(this, objectName());
    // The journal shows what was saved or checked here: at once when it is
    // the active window, else when it is next activated.
    if (JournalStale)
        common::RefreshWindowByTag(QStringLiteral("VchEntry"));
    // The status bar says "就绪" again, as after any run.
    common::SetStatusText(QString());
    common::ActiveToolbarKind = common::ToolbarKind::Ordinary;
}

// The new voucher keeps the group of the one being left. The read-only state is settled before the
// drawing, because the scroll range and the tools depend on whether the voucher may be edited.
void frmVoucher::StartNewVoucherFromTool() {
    if (!CanLeaveVoucher())
        return;
    VoucherToOpen.mode = VoucherMode::New;
    StartNewVoucher(VchHeader.FGroup, DefaultVoucherDate(m_db));
    ApplyReadOnlyCells();
    ShowVoucherInWindow(true);
    focusOn(txtExp[0]);
}

// The order in which the controls are made here matters: it is the focus chain that applyTabOrder
// starts from. Moving a control's creation also moves its place in the Enter advance.
void frmVoucher::buildControls() {
    auto* top = new QVBoxLayout(this);
    buildToolStrip(top);

    auto* title = new QLabel(QStringLiteral("记账凭证"), this);
    title->setAlignment(Qt::AlignCenter);
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    title->setFont(f);
    top->addWidget(title);

    auto* head = new QHBoxLayout;
    auto tagged = [](QWidget* w, const char* tag) { w->setProperty("tag", QString::fromLatin1(tag)); };
    lblVchGroup = new QLabel(QStringLiteral("凭证字"), this);
    lstVchGroup = new QComboBox(this);
    lstVchGroup->setObjectName(QStringLiteral("lstVchGroup"));
    tagged(lstVchGroup, "Group");
    txtVchNum = new IntegerBox(this);
    txtVchNum->setObjectName(QStringLiteral("txtVchNum"));
    txtVchNum->setRange(0, 32767);
    tagged(txtVchNum, "Num");
    txtDate = new DateBox(this);
    txtDate->setObjectName(QStringLiteral("txtDate"));
    txtDate->setDateOrder(common::CurrentSession.dateOrder, common::CurrentSession.dateSeparator);
    tagged(txtDate, "Date");
    txtAttachment = new IntegerBox(this);
    txtAttachment->setObjectName(QStringLiteral("txtAttachment"));
    tagged(txtAttachment, "Attachment");
    txtSerialNum = new IntegerBox(this);
    txtSerialNum->setObjectName(QStringLiteral("txtSerialNum"));
    tagged(txtSerialNum, "Serial");
    lblPeriod = new QLabel(this);
    head->addWidget(lblVchGroup);
    head->addWidget(lstVchGroup);
    head->addWidget(new QLabel(QStringLiteral("凭证号"), this));
    head->addWidget(txtVchNum);
    head->addWidget(new QLabel(QStringLiteral("日期："), this));
    head->addWidget(txtDate);
    head->addWidget(lblPeriod);
    head->addStretch();
    auto* serialLabel = new QLabel(QStringLiteral("顺序号："), this);
    serialLabel->setObjectName(QStringLiteral("lblSerialNumLabel"));
    head->addWidget(serialLabel);
    head->addWidget(txtSerialNum);
    // An installation with SpecFun.INI numbers no serials in this window.
    if (db::HasSpecFunIni()) {
        serialLabel->hide();
        txtSerialNum->hide();
    }
    head->addWidget(new QLabel(QStringLiteral("附单据"), this));
    head->addWidget(txtAttachment);
    head->addWidget(new QLabel(QStringLiteral("张"), this));
    top->addLayout(head);

    auto* gridRow = new QHBoxLayout;
    // The grid and its totals sit at the top of a box that takes the
    // window's spare height; the rows it shows follow that height.
    m_gridBox = new EntryGridBox(this);
    m_gridBox->setObjectName(QStringLiteral("picEntry"));
    auto* gridColumn = new QVBoxLayout(m_gridBox);
    gridColumn->setContentsMargins(0, 0, 0, 0);
    auto* grid = new QGridLayout;
    m_grid = grid;
    grid->setSpacing(1);
    gridColumn->addLayout(grid);
    gridColumn->addStretch(1);
    grid->addWidget(new QLabel(QStringLiteral("摘    要"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("会  计  科  目"), this), 0, 2);
    {
        // The three currency headings share one container, so hiding it hides them together, and
        // gridHeightFor then leaves it out of the heading's height.
        auto* heads = new QWidget(this);
        auto* g = new QGridLayout(heads);
        g->setContentsMargins(0, 0, 0, 0);
        lblCy = new QLabel(QStringLiteral("币别"), heads);
        lblExchRate = new QLabel(QStringLiteral("汇率"), heads);
        lblFcyAmt = new QLabel(QStringLiteral("原币金额"), heads);
        g->addWidget(lblCy, 0, 0);
        g->addWidget(lblExchRate, 0, 1);
        g->addWidget(lblFcyAmt, 1, 0, 1, 2);
        heads->setVisible(false);
        grid->addWidget(heads, 0, 3);
    }
    grid->addWidget(new QLabel(QStringLiteral("借方金额"), this), 0, 4);
    grid->addWidget(new QLabel(QStringLiteral("贷方金额"), this), 0, 5);
    m_totalLabel = new QLabel(QStringLiteral("合计"), this);
    // Only the default rows are made here; fitRowsToHeight adds more when the window has room for
    // them.
    for (int r = 0; r < kRows; ++r)
        addEntryRow(r);
    // The columns share the width as the voucher's columns do; the currency
    // column takes none while it is hidden (ToggleCurrencyLayout).
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 4);
    grid->setColumnStretch(3, 0);
    grid->setColumnStretch(4, 2);
    grid->setColumnStretch(5, 2);
    grid->setColumnMinimumWidth(0, 120);
    // The code, the item and the business number ("XS001") side by side.
    grid->setColumnMinimumWidth(1, 300);
    grid->setColumnMinimumWidth(2, 160);
    grid->setColumnMinimumWidth(4, 100);
    grid->setColumnMinimumWidth(5, 100);
    txtTotalDebit = new AmountBox(this);
    txtTotalDebit->setObjectName(QStringLiteral("txtTotalDebit"));
    txtTotalDebit->setReadOnly(true);
    // Totals are computed, so Tab and Enter should pass them by.
    txtTotalDebit->setFocusPolicy(Qt::NoFocus);
    txtTotalCredit = new AmountBox(this);
    txtTotalCredit->setObjectName(QStringLiteral("txtTotalCredit"));
    txtTotalCredit->setReadOnly(true);
    txtTotalCredit->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(m_totalLabel, kRows + 1, 2, Qt::AlignRight);
    grid->addWidget(txtTotalDebit, kRows + 1, 4);
    grid->addWidget(txtTotalCredit, kRows + 1, 5);
    m_gridBox->installEventFilter(this);
    gridRow->addWidget(m_gridBox, 1);
    sbEntry = new QScrollBar(Qt::Vertical, this);
    sbEntry->setObjectName(QStringLiteral("sbEntry"));
    // Using the scroll bar must not take the focus out of the cell being typed in.
    sbEntry->setFocusPolicy(Qt::NoFocus);
    connect(sbEntry, &QScrollBar::valueChanged, this, &frmVoucher::onScroll);
    gridRow->addWidget(sbEntry);
    top->addLayout(gridRow, 1);
    top->addWidget(buildDetailStrip());

    auto* foot = new QHBoxLayout;
    lblPreparer = new QLabel(this);
    lblChecker = new QLabel(this);
    lblPoster = new QLabel(this);
    imgDeleted = new QLabel(QStringLiteral("作废"), this);
    imgDeleted->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    imgDeleted->hide();
    foot->addWidget(new QLabel(QStringLiteral("过账："), this));
    foot->addWidget(lblPoster);
    foot->addStretch();
    foot->addWidget(new QLabel(QStringLiteral("审核："), this));
    foot->addWidget(lblChecker);
    foot->addStretch();
    foot->addWidget(new QLabel(QStringLiteral("制单："), this));
    foot->addWidget(lblPreparer);
    foot->addWidget(imgDeleted);
    top->addLayout(foot);

    // Enter and Esc reach the entry logic through two buttons the user never
    // sees: Enter clicks the default button, Esc the cancel button.
    btnTab = new QPushButton(this);
    btnTab->setObjectName(QStringLiteral("btnTab"));
    btnTab->setProperty("tag", QStringLiteral("btnTab"));
    btnTab->setDefault(true);
    btnTab->setFixedSize(1, 1);
    btnTab->move(-10, -10);
    btnTab->installEventFilter(this);
    connect(btnTab, &QPushButton::clicked, this, &frmVoucher::onTabClick);
    btnUndo = new QPushButton(this);
    btnUndo->setObjectName(QStringLiteral("btnUndo"));
    btnUndo->setProperty("tag", QStringLiteral("btnUndo"));
    // CanLeaveVoucher puts the focus on this button. If it were auto-default it would become the
    // default button then, and Enter would undo instead of advance.
    btnUndo->setAutoDefault(false);
    btnUndo->setFixedSize(1, 1);
    // Placed outside the window instead of hidden, because a hidden widget cannot take the focus.
    btnUndo->move(-10, -10);
    btnUndo->installEventFilter(this);
    connect(btnUndo, &QPushButton::clicked, this, &frmVoucher::UndoFocusedField);

    // The cast is unchecked, so only boxes derived from QLineEdit may stand in this list. The
    // group list is a combo box and is therefore connected separately below.
    for (QWidget* box : std::initializer_list<QWidget*>{txtDate, txtVchNum, txtAttachment, txtSerialNum}) {
        box->installEventFilter(this);
        connect(static_cast<QLineEdit*>(box), &QLineEdit::textChanged, this, [this, box] { onHeaderChanged(box); });
    }
    lstVchGroup->installEventFilter(this);
    connect(lstVchGroup, &QComboBox::currentIndexChanged, this, [this] { onHeaderChanged(lstVchGroup); });

    buildItemPanel();
    // Comes after the rows, the strip and the item panel have been made, since setTabOrder needs
    // existing widgets.
    applyTabOrder();
    // Five rows and every column at the start, or the size the user gave
    // the window last.
    common::RestoreWindowSize(this, objectName(), sizeHint().expandedTo(QSize(900, 0)));
}

// Builds row r and appends it to the cell vectors. Rows must be added in ascending order without
// gaps: the vectors are resized to r + 1, so a smaller r would cut off the rows behind it.
void frmVoucher::addEntryRow(int r) {
    QGridLayout* grid = m_grid;
    auto cell = [&](QLineEdit* w, const char* name, const char* tag, int col) {
        w->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(r));
        w->setProperty("tag", QString::fromLatin1(tag));
        w->setProperty("row", r);
        grid->addWidget(w, r + 1, col);
        w->installEventFilter(this);
    };
    // The slots exist as null before buildEntryCells and buildCurrencyCells fill theirs. Two loops
    // are needed because the amount cells are held as a different pointer type.
    for (auto* cells : {&txtExp, &txtAcctID, &txtAcctName, &txtObjID, &txtTransID, &txtCyID, &txtExchRate})
        cells->resize(std::size_t(r + 1), nullptr);
    for (auto* cells : {&txtDebit, &txtCredit, &txtFcyAmt})
        cells->resize(std::size_t(r + 1), nullptr);
    txtExp[r] = new QLineEdit(this);
    cell(txtExp[r], "txtExp", "Exp", 0);
    txtAcctID[r] = new QLineEdit(this);
    cell(txtAcctID[r], "txtAcctID", "AcctID", 1);
    buildEntryCells(r, grid);
    txtAcctName[r] = new AccountNameBox(this);
    cell(txtAcctName[r], "txtAcctName", "AcctName", 2);
    // A long account shows its code and the start of its name; the whole
    // text is the cell's tool tip.
    QLineEdit* name = txtAcctName[r];
    connect(name, &QLineEdit::textChanged, name, [name](const QString& text) { name->setToolTip(text); });
    // The box never takes the focus: its caret only decides what part
    // shows, and that is the start (a text set again moves it to the end).
    connect(name, &QLineEdit::cursorPositionChanged, name, [name](int, int position) {
        // setCursorPosition emits this signal again; the test ends the recursion once the caret is
        // at 0.
        if (position != 0)
            name->setCursorPosition(0);
    });
    grid->addWidget(buildCurrencyCells(r), r + 1, 3);
    txtDebit[r] = new AmountBox(this);
    cell(txtDebit[r], "txtDebit", "Debit", 4);
    txtCredit[r] = new AmountBox(this);
    cell(txtCredit[r], "txtCredit", "Credit", 5);
    // textEdited comes from typing and not from setText, so drawing a row does not run these two
    // handlers.
    connect(txtExp[r], &QLineEdit::textEdited, this, [this, r] { onExpChanged(r); });
    connect(txtAcctID[r], &QLineEdit::textEdited, this, [this, r] { onAcctChanged(r); });
    connect(txtDebit[r], &AmountBox::valueChanged, this, [this, r] { onAmountChanged(r, true); });
    connect(txtCredit[r], &AmountBox::valueChanged, this, [this, r] { onAmountChanged(r, false); });
    connect(txtDebit[r], &EntryLineEdit::keyPressed, this, [this, r](int& k) { onAmountKeyPress(r, true, k); });
    connect(txtCredit[r], &EntryLineEdit::keyPressed, this, [this, r](int& k) { onAmountKeyPress(r, false, k); });
    connect(txtDebit[r], &EntryLineEdit::keyDown, this,
            [this, r](int& k, Qt::KeyboardModifiers m) { onAmountKeyDown(r, true, k, m); });
    connect(txtCredit[r], &EntryLineEdit::keyDown, this,
            [this, r](int& k, Qt::KeyboardModifiers m) { onAmountKeyDown(r, false, k, m); });
    // A row built when the window grew joins the focus chain after the row
    // above it, not at its end.
    if (r > 0) {
        // setTabOrder inserts a widget right behind the previous one. Starting from the credit
        // cell above, the new row slips in between, and what used to follow that cell now follows
        // this row's credit.
        QWidget* previous = txtCredit[std::size_t(r - 1)];
        for (QWidget* w : std::initializer_list<QWidget*>{txtExp[r], txtAcctID[r], txtObjID[r], txtTransID[r], txtCyID[r],
                                                          txtExchRate[r], txtFcyAmt[r], txtDebit[r], txtCredit[r]}) {
            setTabOrder(previous, w);
            previous = w;
        }
    }
}

// Row 0 stands for the others, as they are built alike. The result includes the spacing of one
// row, so multiplying it by a row count needs no extra term.
int frmVoucher::entryRowHeight() const {
    // A row is as tall as its tallest cell (two lines with the currency
    // columns).
    int rowHeight = txtExp[0]->sizeHint().height();
    if (CurrencyLayout)
        rowHeight = qMax(rowHeight, txtCyID[0]->parentWidget()->sizeHint().height());
    return rowHeight + qMax(0, m_grid->verticalSpacing());
}

// The height the grid wants for that many rows; 0 gives the fixed part alone. With a heading of
// 20, totals of 24, spacing 1 and cells of 24, five rows come to 20 + 24 + 2 + 5 x 25 = 171.
int frmVoucher::gridHeightFor(int rows) const {
    // The heading and the totals row take theirs first; the grid sits at
    // the top of its box at its own size hint, so each row gets its hint.
    const int spacing = qMax(0, m_grid->verticalSpacing());
    int heading = 0;
    for (int c = 0; c < m_grid->columnCount(); ++c) {
        QLayoutItem* item = m_grid->itemAtPosition(0, c);
        if (item && item->widget() && !item->widget()->isHidden())
            heading = qMax(heading, item->sizeHint().height());
    }
    const int totals = txtTotalDebit->sizeHint().height();
    return heading + totals + 2 * spacing + rows * entryRowHeight();
}

QSize frmVoucher::EntryGridBox::sizeHint() const {
    // The box asks for the default rows whatever it shows now, so that the
    // window's default size stays the same and a grown window can shrink.
    QSize hint = QWidget::sizeHint();
    // Layouts may ask for the hint while buildControls is still at work, before the grid or the
    // totals exist. The cast also needs the box to be a direct child of the window; otherwise the
    // plain hint stands.
    if (auto* owner = qobject_cast<const frmVoucher*>(parentWidget()); owner && owner->m_grid && owner->txtTotalDebit)
        hint.setHeight(owner->gridHeightFor(kRows));
    return hint;
}

QSize frmVoucher::EntryGridBox::minimumSizeHint() const {
    QSize hint = QWidget::minimumSizeHint();
    if (auto* owner = qobject_cast<const frmVoucher*>(parentWidget()); owner && owner->m_grid && owner->txtTotalDebit)
        hint.setHeight(owner->gridHeightFor(kRows));
    return hint;
}

// Fits the number of visible rows to the height of the box. With 46 for heading and totals and
// rows of 25, a box of 271 has room for (271 - 46) / 25 = 9 rows, held between kRows and kMaxRows.
void frmVoucher::fitRowsToHeight() {
    m_fitPending = false;
    if (!m_grid || !m_gridBox)
        return;
    const int room = m_gridBox->height() - gridHeightFor(0);
    const int wanted = std::clamp(room / qMax(1, entryRowHeight()), int(kRows), int(kMaxRows));
    if (wanted == m_rowCount && int(txtExp.size()) >= wanted)
        return;
    const int built = int(txtExp.size());
    // Rows are added but not deleted: a smaller window only hides them. The cell vectors can
    // therefore be longer than m_rowCount, and loops over visible rows must use m_rowCount.
    for (int r = built; r < wanted; ++r)
        addEntryRow(r);
    m_grid->removeWidget(m_totalLabel);
    m_grid->removeWidget(txtTotalDebit);
    m_grid->removeWidget(txtTotalCredit);
    // After shrinking, this line may also hold the cells of a hidden row. Hidden widgets take no
    // room in a layout, so the totals can share it.
    m_grid->addWidget(m_totalLabel, wanted + 1, 2, Qt::AlignRight);
    m_grid->addWidget(txtTotalDebit, wanted + 1, 4);
    m_grid->addWidget(txtTotalCredit, wanted + 1, 5);
    QWidget* focused = QApplication::focusWidget();
    // Noted before the focus is parked, because it decides below which kind of cell gets the focus
    // back.
    const QString focusTag = tagOf(focused);
    // A cell about to be hidden gives the focus to the box first: hidden
    // with the focus, it would pass it on to the next cell and so move the
    // current entry.
    const bool parked = isRowCell(focused) && rowOf(focused) >= wanted;
    if (parked)
        m_gridBox->setFocus();
    m_rowCount = wanted;
    for (int r = 0; r < int(txtExp.size()); ++r) {
        const bool shown = r < m_rowCount;
        for (QWidget* w : std::initializer_list<QWidget*>{txtExp[r], txtAcctID[r], txtObjID[r], txtTransID[r],
                                                          txtAcctName[r], txtDebit[r], txtCredit[r]})
            w->setVisible(shown);
        // The three currency cells sit in one container, so that is what is shown or hidden, and
        // only in the currency layout.
        txtCyID[r]->parentWidget()->setVisible(shown && CurrencyLayout);
    }
    // Freshly built cells accept typing; this brings them in line with the voucher's read-only
    // state.
    if (built < wanted)
        ApplyReadOnlyCells();
    // Before loading there is no voucher to scroll or draw; the rows alone are ready.
    if (!m_loaded)
        return;
    // The current entry stays on screen: the grid scrolls so that its row
    // is the last one shown when it would fall below.
    UpdateEntryScrollRange();
    // With entry 9 current, scroll position 0 and six rows, the entry would fall on row 9.
    // Scrolling to 9 - 6 + 1 = 4 puts it on row 5, the last one shown.
    const int row = CurRow - sbEntry->value();
    if (row >= m_rowCount || sbEntry->value() > sbEntry->maximum()) {
        SettingScroll = true;
        sbEntry->setValue(std::clamp(CurRow - m_rowCount + 1, 0, sbEntry->maximum()));
        SettingScroll = false;
        LastScrollValue = sbEntry->value();
    }
    // The old value is kept and put back at the end, so that a fit running inside a step that
    // already raised the flag does not lower it.
    const bool filling = SkipNextCommit;
    SkipNextCommit = true;
    ShowVoucherInWindow(false);
    if (parked) {
        const int r = RowOfEntry(CurRow, true);
        // Debit, credit and account cells get the focus back in kind; from other cells it goes to
        // the summary.
        QWidget* same = focusTag == QLatin1String("Debit")    ? static_cast<QWidget*>(txtDebit[r])
                        : focusTag == QLatin1String("Credit") ? static_cast<QWidget*>(txtCredit[r])
                        : focusTag == QLatin1String("AcctID") ? static_cast<QWidget*>(txtAcctID[r])
                                                              : static_cast<QWidget*>(txtExp[r]);
        focusOn(same);
    }
    SkipNextCommit = filling;
}

void frmVoucher::applyTabOrder() {
    // The chain is the order the controls were made in, and the Enter
    // advance (focusNextChild) walks it too: the rows, the detail strip, then
    // the hidden button that moves on to the next row.  The header runs as
    // it is laid out, group, number, date, serial number, attachments, and
    // on into the summary.
    setTabOrder(txtVchNum, txtDate);
    setTabOrder(txtDate, txtSerialNum);
    setTabOrder(txtSerialNum, txtAttachment);
}
// ---------------------------------------------------------------------------
// Modes and editability

// Read once per voucher shown (ApplyReadOnlyCells): the editability tests
// run on every focus change and row drawn.
bool frmVoucher::isVoided() const { return m_voided; }

// Answers what the header and the mode settle alone; nullopt leaves the decision to the caller's
// look at the entries. Posting is tested first, so a poster closes the voucher in every mode. A
// new voucher is open, while outside edit mode, or once checked or voided, it is closed.
std::optional<bool> frmVoucher::headerDecidesEdit() const {
    if (!IsBlank(VchHeader.FPoster))
        return false;
    if (mode() == VoucherMode::New)
        return true;
    if (mode() != VoucherMode::Edit || !IsBlank(VchHeader.FChecker) || isVoided())
        return false;
    return std::nullopt;
}

// One entry from a listed module locks the whole voucher, wherever it stands, unless the option
// ICModifyBillVch is on.
bool frmVoucher::hasLockedSourceEntry() const {
    if (OptionOn("ICModifyBillVch"))
        return false;
    static const QStringList source{"IC", "BI", "BT", "BP", "SA", "ST"};
    for (const VoucherEntry& e : VchEntries)
        if (source.contains(e.FModule))
            return true;
    return false;
}

// Tells whether the voucher itself admits changes, whoever the user is. MayUserEditVoucher asks
// about the user instead, so the two can differ for the same voucher.
bool frmVoucher::IsVoucherEditable() const {
    if (const auto decided = headerDecidesEdit())
        return *decided;
    if (VchEntries.empty())
        return true;
    if (hasLockedSourceEntry())
        return false;
    // A contract voucher can be changed only while the link is in state 2, the state
    // BuildContractVoucher sets. Only the first entry's module is looked at, here and in the next
    // test.
    if (VchEntries[0].FModule == QLatin1String("CT") && ContactVoucherLink.state != 2)
        return false;
    return VchEntries[0].FModule != QLatin1String("IT");
}

// Unlike IsVoucherEditable it does not refuse vouchers whose first entry is "CT" or "IT", which is
// how their summaries stay open in ApplyReadOnlyCells.
bool frmVoucher::MayUserEditVoucher() const {
    if (const auto decided = headerDecidesEdit())
        return *decided;
    if (hasLockedSourceEntry())
        return false;
    // Names are compared without surrounding blanks, so padding in the stored preparer does not
    // turn a user's own voucher into someone else's.
    if (VchHeader.FPreparer.trimmed() != common::CurrentSession.userName.trimmed() &&
        !admin::HasAccess(0, 1, kRightOthers, false))
        return false;
    return true;
}

bool frmVoucher::HasFixedAssetEntry() const {
    for (const VoucherEntry& e : VchEntries)
        if (IsFixedAssetEntry(e))
            return true;
    return false;
}

// Changes live in three places: m_modified for the voucher, CurEntry.changed for an entry still
// being typed, and the "M" mark on header boxes. Looking at m_modified alone would miss the last
// two.
bool frmVoucher::HasUnsavedChanges() const {
    if (m_modified || CurEntry.changed != 0)
        return true;
    for (const QWidget* box : std::initializer_list<const QWidget*>{txtDate, lstVchGroup, txtVchNum, txtAttachment,
                                                                    txtSerialNum})
        if (box && box->property("editMark").toString() == QLatin1String("M"))
            return true;
    return false;
}

// On a voucher that is not editable the flag keeps its value, for false as well as true. The
// loading code writes m_modified directly.
void frmVoucher::SetModified(bool on) {
    if (IsVoucherEditable())
        m_modified = on;
}

void frmVoucher::updateHelpTopic() {
    int topic = 0;
    switch (mode()) {
    case VoucherMode::New: topic = 500310; break;
    case VoucherMode::Edit: topic = 500312; break;
    case VoucherMode::View: topic = 500314; break;
    case VoucherMode::Check: topic = 500316; break;
    // The remaining modes keep the topic set last.
    default: return;
    }
    common::SetFormHelpTopic(this, QString::number(topic));
}

void frmVoucher::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The topic is set again on activation, in case another window set its own meanwhile.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_loaded)
        updateHelpTopic();
}

// Works the tools out afresh from mode, header and m_voided, so it must run after these change.
// ApplyReadOnlyCells refreshes m_voided and calls it straight after.
void frmVoucher::SetToolStates() {
    updateHelpTopic();
    if (!m_bar)
        return;
    const int m = mode();
    const bool mayEdit = MayUserEditVoucher();
    // A user without the right to change a stored voucher can look at it in edit mode but not save
    // it.
    const bool saveOn = (m == VoucherMode::New || m == VoucherMode::Reverse ||
                         (m == VoucherMode::Edit && mayEdit));
    m_bar->setEnabled(kBand, QStringLiteral("Save"), saveOn);
    const bool checkOn = (m == VoucherMode::Check || m == VoucherMode::CheckWalk) && !isVoided();
    m_bar->setEnabled(kBand, QStringLiteral("Check"), checkOn);
    const bool checked = !IsBlank(VchHeader.FChecker);
    m_bar->setCaption(kBand, QStringLiteral("Check"), checked ? QStringLiteral("反审核(&K)") : QStringLiteral("审核(&K)"));
    m_bar->tool(kBand, QStringLiteral("Check"))->setIconText(checked ? QStringLiteral("反审核") : QStringLiteral("审核"));
    // A voucher from the asset or contract module must be finished before another one starts, and
    // a window opened for viewing or checking stays with stored vouchers.
    m_bar->setEnabled(kBand, QStringLiteral("AddNew"),
                      admin::HasAccess(0, 1, kRightNew, false) && !IsFAHandOver() &&
                          ContactVoucherLink.state == 0 && m != VoucherMode::Check && m != VoucherMode::CheckWalk &&
                          m != VoucherMode::View);
    setPrintToolStates();
    // Templates fill only a new voucher that may be edited.
    m_bar->setEnabled(kBand, QStringLiteral("VchTempLoad"), m == VoucherMode::New && IsVoucherEditable());
    if (imgDeleted)
        imgDeleted->setVisible(isVoided());
    setEntryToolStates();
}

// ---------------------------------------------------------------------------
// Loading

bool frmVoucher::loadVoucherWindow() {
    // fitRowsToHeight and changeEvent touch the voucher only once this is set. The function
    // returns false when there is nothing to show, and the caller then drops the window.
    m_loaded = true;
    m_useDetailItems = OptionOn("GL_VchUseDetailObj");
    ReadQuantitySettings();
    // The period beside the date says something only when periods are not
    // the calendar months of a year from January.
    lblPeriod->setVisible(!db::IsNaturalYearMonthly(m_db));
    HelperCodePrompt = db::GetPref(74).toBool();  // FChkHelperCode
    if (HelperCodePrompt)
        BuildHelperCodePrompt();
    if (mode() == VoucherMode::CheckWalk) {
        const int period = int(db::GetPref(kPrefCurrPeriod).toInt());
        // Only the vouchers whose preparer the user may see, as everywhere else.
        const admin::SqlCondition preparer = admin::PreparerFilterClause(QStringLiteral("GLVch"));
        // The period fills the first placeholder and the preparer's values follow, in the order
        // the SQL below joins the two conditions.
        Params params{period};
        params.insert(params.end(), preparer.params.begin(), preparer.params.end());
        // GLVch holds a row for each entry; FEntryID = 0 takes the first of them, so a voucher
        // appears once in the list however many entries it has.
        auto q = m_db.prepare(
            QStringLiteral("SELECT FGroup, FNum FROM GLVch WHERE FPeriod = ? AND COALESCE(FPosted, 0) = 0 "
                           "AND COALESCE(FDeleted, 0) = 0 "
                           "AND (FChecker IS NULL OR trim(FChecker) = '') AND FEntryID = 0") +
            preparer.sql + QStringLiteral(" ORDER BY FGroup, FNum"));
        if (q) {
            q->bindAll(params);
            (void)q->forEach([&] { m_auditList.emplace_back(q->getText(0), int(q->getInt(1))); });
        }
        // Nor those with an account the user may not use, as the journal
        // leaves them out.
        std::erase_if(m_auditList, [&](const std::pair<QString, int>& v) {
            return !ForbiddenVoucherText(m_db, period, v.first, v.second).isEmpty();
        });
        if (m_auditList.empty()) {
            common::ShowInfo(QStringLiteral("没有需要审核的凭证！"));
            return false;
        }
        // LoadVoucherIntoWindow reads its key from VoucherToOpen, so the first voucher of the walk
        // is entered there before the loading starts.
        VoucherToOpen.FPeriod = period;
        VoucherToOpen.FGroup = m_auditList[0].first;
        VoucherToOpen.FNum = m_auditList[0].second;
    }
    // Before the loading, because a new voucher takes its group from the entry selected in this
    // list.
    fillGroupList();
    const bool modifyNum = PrefOn(kPrefModifyVchNum);
    // Loading can change the mode: a reversal or a voucher that is not found becomes a new one.
    // The enabling of group and number below therefore has to follow it.
    LoadVoucherIntoWindow();
    lstVchGroup->setEnabled(!modifyNum ? false : IsVoucherEditable());
    txtVchNum->setEnabled(modifyNum && (mode() == VoucherMode::New || mode() == VoucherMode::Edit) &&
                          IsVoucherEditable());
    // BuildContractVoucher draws the voucher itself, so the ordinary drawing is left to the other
    // branch.
    if (ContactVoucherLink.state == 1)
        BuildContractVoucher();
    else
        ShowVoucherInWindow(true);
    ChooseCurrencyLayout();
    return true;
}

// Filling the list changes its current index, which would reach onHeaderChanged as if the user had
// chosen a group; FillingControls marks it as the window's own change.
void frmVoucher::fillGroupList() {
    FillingControls = true;
    lstVchGroup->clear();
    const bool groups = PrefOn(kPrefGroupVch);
    lstVchGroup->setVisible(groups);
    lblVchGroup->setVisible(groups);
    if (groups) {
        auto q = m_db.prepare(QStringLiteral("SELECT FGroup FROM GLVchGroup ORDER BY FOrder"));
        if (q)
            (void)q->forEach([&] { lstVchGroup->addItem(q->getText(0)); });
        if (lstVchGroup->count() > 0)
            lstVchGroup->setCurrentIndex(0);
    }
    // Set to false whatever it was on entry, so a caller that is itself filling controls has to
    // save and restore it, as SelectVoucherGroup does.
    FillingControls = false;
}

// Gives back the number held for a voucher that was not saved. Setting the field to 0 afterwards
// makes further calls harmless.
void frmVoucher::releaseReservedSerial() {
    if (m_reservedSerial > 0)
        (void)ReleaseSerialNumber(m_db, m_reservedSerial);
    // A failed release is not reported, and its error must not remain as the current one for a
    // later message.
    ClearCurrentError();
    m_reservedSerial = 0;
}

// Fills the window's voucher from one of four sources: one handed over by the asset module, a new
// one, a stored one, or a stored one turned into its reversal. Whichever it was, the first entry
// then becomes the current one.
void frmVoucher::LoadVoucherIntoWindow() {
    // A new voucher left unsaved gives its serial number back.
    releaseReservedSerial();
    m_modified = false;
    const QDate defaultDate = DefaultVoucherDate(m_db);
    // During the first load the window is not on screen and isVisible is false for the list, so
    // the setting is asked as well.
    const QString currentGroup =
        lstVchGroup->isVisible() || PrefOn(kPrefGroupVch) ? lstVchGroup->currentText() : kNoGroup;
    if (IsFAHandOver()) {
        // Copies are taken, so typing in the window leaves the shared voucher as it was.
        VchHeader = SharedVoucherHeader;
        VchEntries = SharedVoucherEntries;
        SharedVoucherHeader.handBack = 0;
    } else if (mode() == VoucherMode::New) {
        // An empty list of groups gives an empty text, which stands for no group.
        StartNewVoucher(currentGroup.isEmpty() ? kNoGroup : currentGroup, defaultDate);
    } else {
        // Emptied first so that nothing of the previous voucher remains; only the key is set, and
        // LoadVoucher reads the rest by it.
        VchHeader = {};
        VchEntries.clear();
        VchHeader.FPeriod = VoucherToOpen.FPeriod;
        VchHeader.FGroup = VoucherToOpen.FGroup;
        VchHeader.FNum = VoucherToOpen.FNum;
        // The stored serial is shown and kept: saving an edit writes it again.
        VchHeader.FSerialNum = StoredSerialNumber(m_db, VchHeader.FPeriod, VchHeader.FGroup, VchHeader.FNum).valueOr(0);
        // A voucher that cannot be loaded does not close the window: a new one is started in the
        // group that was asked for.
        if (!LoadVoucher(m_db, VchHeader, VchEntries)) {
            VoucherToOpen.mode = VoucherMode::New;
            StartNewVoucher(VoucherToOpen.FGroup.isEmpty() ? currentGroup : VoucherToOpen.FGroup, defaultDate);
        } else if (mode() == VoucherMode::Reverse) {
            const QDate oldDate = VchHeader.FDate.toDate();
            // Made while the header still holds the old date and number, which are replaced
            // further down. Group "记" and number 12 end the text with "记字第12号凭证".
            QString summary = QStringLiteral("冲") + oldDate.toString(QStringLiteral("yyyy-M-d"));
            if (!IsBlank(VchHeader.FGroup))
                summary += VchHeader.FGroup + QStringLiteral("字");
            summary += QStringLiteral("第") + QString::number(VchHeader.FNum) + QStringLiteral("号凭证");
            if (!VchEntries.empty())
                VchEntries[0].FExp = summary;
            // The reversal keeps each amount on its side and turns its sign: a debit of 100
            // becomes a debit of -100, not a credit of 100.
            for (VoucherEntry& e : VchEntries) {
                e.FFcyAmt = -e.FFcyAmt;
                e.FDebit = -e.FDebit;
                e.FCredit = -e.FCredit;
                // A missing quantity stays missing; negating it would store a 0 where there was
                // none.
                if (!e.FQty.isMissing())
                    e.FQty = Value(-e.FQty.toDouble());
                // A module's entry keeps its items in its breakdown, which
                // posting reads: the copy takes it, its signs turned.
                e.details.clear();
                // FID leads to the stored breakdown, so it is used before it is set to 0 below. If
                // reading fails, the error is shown and the entry continues without a breakdown.
                if (e.FID != 0) {
                    if (auto rows = LoadEntryDetails(m_db, e.FID))
                        e.details = std::move(*rows);
                    else
                        common::ReportError(rows.error().text);
                }
                for (VoucherDetailRow& d : e.details) {
                    d.FFcyAmt = -d.FFcyAmt;
                    d.FAmt = -d.FAmt;
                    d.FQty = -d.FQty;
                }
                // The copy is not a stored entry and must not point to the original's breakdown.
                e.FID = 0;
            }
            VchHeader.FDate = defaultDate;
            VchHeader.FPeriod = int(db::GetPref(kPrefCurrPeriod).toInt());
            // The proposed number depends on the period just set and the group kept from the
            // original; 1 is used if none can be read.
            VchHeader.FNum = ProposeVoucherNumber(m_db, VchHeader.FPeriod, VchHeader.FGroup).valueOr(1);
            if (auto serial = ReserveSerialNumber(m_db))
                VchHeader.FSerialNum = m_reservedSerial = *serial;
            VchHeader.FPreparer = common::CurrentSession.userName;
            VchHeader.FChecker.clear();
            VchHeader.FPoster.clear();
            VchHeader.FPosted = false;
            // From here on the reversal is an ordinary new voucher: editable, and never taken as
            // voided. It counts as modified although nothing was typed, so leaving it asks about
            // saving.
            VoucherToOpen.mode = VoucherMode::New;
            m_modified = true;
        }
    }
    // CurEntry is a working copy. Its change mark and check code start clean, so that just looking
    // at the voucher does not count as an edit.
    CurEntry = VchEntries.empty() ? BlankVoucherEntry : VchEntries[0];
    CurEntry.changed = 0;
    CurEntry.checkCode = 0;
    CurEntryMessage.clear();
    DeclinedWarningText.clear();
    DeclinedWarningEntry = -1;
    OffBalanceVoucher = false;
    // The first entry's account decides for the whole voucher, and CheckEntry compares the others
    // with it. If the account is not found, the voucher counts as a balance-sheet one.
    if (!VchEntries.empty()) {
        auto g = m_db.scalar(QStringLiteral("SELECT FGroup FROM GLAcct WHERE FAcctID = ?"), {VchEntries[0].FAcctID});
        OffBalanceVoucher = g && !g->isMissing() && g->toInt() == 600;
    }
    CurRow = 0;
    NewEntryPending = false;
    ApplyReadOnlyCells();
}

// The group is taken by value because callers pass VchHeader.FGroup and the first statement
// empties VchHeader; a reference would be blank by the time it is used.
void frmVoucher::StartNewVoucher(QString group, QDate date) {
    VchHeader = {};
    VchHeader.FDate = date;
    VchHeader.FPeriod = db::PeriodOfDate(m_db, date);
    VchHeader.FGroup = group;
    VoucherToOpen.mode = VoucherMode::New;
    VchHeader.FNum = ProposeVoucherNumber(m_db, VchHeader.FPeriod, group).valueOr(1);
    // Released before the next number is reserved, so that starting one voucher after another
    // holds one serial at most.
    releaseReservedSerial();
    if (auto serial = ReserveSerialNumber(m_db))
        VchHeader.FSerialNum = m_reservedSerial = *serial;
    // Null differs from 0: the attachment box is left empty instead of showing a count.
    VchHeader.FAttachment = Value::null();
    VchHeader.FPreparer = common::CurrentSession.userName;
    VchEntries.clear();
    CurRow = 0;
    CurEntry = BlankVoucherEntry;
    CurEntryMessage.clear();
    NewEntryPending = false;
    m_modified = false;
}

// State 2 marks the voucher as built, so the record does not ask for it a second time. The tool
// for a new voucher stays off in both states, since it wants state 0.
void frmVoucher::BuildContractVoucher() {
    ContactVoucherLink.state = 2;
    VchHeader.FAttachment = 0;
    if (ContactVoucherLink.date.isValid())
        VchHeader.FDate = ContactVoucherLink.date;
    if (!ContactVoucherLink.group.isEmpty())
        VchHeader.FGroup = ContactVoucherLink.group;
    // Period and number are worked out again because the link may just have replaced the date or
    // the group they depend on.
    VchHeader.FPeriod = db::PeriodOfDate(m_db, VchHeader.FDate.toDate());
    VchHeader.FNum = ProposeVoucherNumber(m_db, VchHeader.FPeriod, VchHeader.FGroup).valueOr(1);
    auto make = [&](const QString& acct, std::int32_t cls, Money debit, Money credit) {
        VoucherEntry e = BlankVoucherEntry;
        e.FModule = QStringLiteral("CT");
        e.FAcctID = acct;
        // Class 0 in the link means the account has no item class, which an entry keeps as Null.
        e.FClsID = cls == 0 ? Value::null() : Value(cls);
        e.FCyID = common::CurrentSession.baseCurrency;
        e.FExchRate = 1;
        e.FDebit = debit;
        e.FCredit = credit;
        e.FExp = ContactVoucherLink.summary;
        return e;
    };
    const auto& l = ContactVoucherLink;
    VchEntries.clear();
    // amount1 = 500 gives acct2 a debit of 500 and acct1 a credit of 500; with amount1 at 0,
    // amount2 goes the other way. Both lines carry the same amount, so the voucher balances. If
    // both amounts are set, amount1 decides.
    if (!l.amount1.isZero()) {
        VchEntries.push_back(make(l.acct2, l.cls2, l.amount1, {}));
        VchEntries.push_back(make(l.acct1, l.cls1, {}, l.amount1));
    } else {
        VchEntries.push_back(make(l.acct1, l.cls1, l.amount2, {}));
        VchEntries.push_back(make(l.acct2, l.cls2, {}, l.amount2));
    }
    CurRow = 0;
    // Both branches added two entries, so the first exists.
    CurEntry = VchEntries[0];
    m_modified = true;
    ShowVoucherInWindow(true);
    focusOn(txtExp[0]);
}

void frmVoucher::ApplyReadOnlyCells() {
    // A voucher being entered is never voided, whatever a stored voucher
    // of its number is.
    m_voided = mode() != VoucherMode::New &&
               IsVoucherVoided(m_db, VchHeader.FPeriod, VchHeader.FGroup, VchHeader.FNum);
    SetToolStates();
    const bool readOnly = isVoided() || !IsVoucherEditable();
    imgDeleted->setVisible(isVoided());
    // Runs over the built rows, hidden ones included, so that they are already right when the
    // window grows and shows them.
    for (int r = 0; r < int(txtExp.size()); ++r) {
        txtAcctID[r]->setReadOnly(readOnly);
        txtDebit[r]->setReadOnly(readOnly);
        txtCredit[r]->setReadOnly(readOnly);
        // The summary has a wider rule than the amounts: it is closed only if the user may not
        // edit either, so a voucher locked by its source module can still get a better text.
        txtExp[r]->setReadOnly(readOnly && !MayUserEditVoucher());
    }
}

// Worked out from the date and not from VchHeader.FPeriod, so the label can follow a newly typed
// date.
void frmVoucher::refreshPeriodLabel() {
    lblPeriod->setText(QStringLiteral("期间：") + QString::number(db::PeriodOfDate(m_db, VchHeader.FDate.toDate())));
}

// With the header, the boxes are refilled, the grid returns to the top and the first entry becomes
// current. Without it, the rows are redrawn where they are scrolled, as fitRowsToHeight needs.
void frmVoucher::ShowVoucherInWindow(bool withHeader) {
    if (withHeader) {
        FillingControls = true;
        txtDate->setDate(VchHeader.FDate.toDate());
        if (AccountAlertOn)
            m_rememberedDate = VchHeader.FDate.toDate();
        lblPeriod->setText(QStringLiteral("期间：") + QString::number(VchHeader.FPeriod));
        SelectVoucherGroup(VchHeader.FGroup);
        txtVchNum->setValue(VchHeader.FNum);
        if (VchHeader.FAttachment.isMissing())
            txtAttachment->clear();
        else
            txtAttachment->setValue(VchHeader.FAttachment.toInt());
        lblPreparer->setText(VchHeader.FPreparer);
        lblChecker->setText(VchHeader.FChecker);
        lblPoster->setText(VchHeader.FPoster);
        txtSerialNum->setValue(VchHeader.FSerialNum);
        // The boxes now show what the header holds, so the marks HasUnsavedChanges looks for are
        // taken off.
        for (QWidget* w : std::initializer_list<QWidget*>{txtDate, txtVchNum, txtAttachment, txtSerialNum, lstVchGroup})
            w->setProperty("editMark", QString());
        FillingControls = false;
        UpdateEntryScrollRange();
        SettingScroll = true;
        sbEntry->setValue(0);
        SettingScroll = false;
        LastScrollValue = 0;
        // The entry being left is committed before another becomes current, or what was typed into
        // CurEntry would be lost. After a fresh load CurRow is already 0 and this is skipped.
        if (CurRow != 0) {
            CommitCurrentEntry(nullptr, CurRow, false);
            SelectCurrentEntry(0);
        }
    }
    // ShowEntryRow takes an entry number, not a grid row; with scroll position 3, grid row 0 shows
    // entry 3. The number may lie past the last entry.
    for (int r = 0; r < m_rowCount; ++r)
        ShowEntryRow(sbEntry->value() + r);
    UpdateVoucherTotals();
    ShowEntryDetailStrip();
    SetToolStates();
}

void frmVoucher::SelectVoucherGroup(const QString& group) {
    // A voucher without a group leaves the list's selection as it is.
    if (IsBlank(group))
        return;
    // The new group is ordered behind the highest FOrder: 4 gives 5, and an empty table gives -1 +
    // 1 = 0.
    if (lstVchGroup->findText(VchHeader.FGroup) < 0 && !IsBlank(VchHeader.FGroup) && PrefOn(kPrefGroupVch)) {
        // A voucher whose group was removed from the list brings it back, at the end.
        (void)m_db.exec(QStringLiteral("INSERT INTO GLVchGroup (FGroup, FOrder) "
                                       "SELECT ?, COALESCE(MAX(FOrder), -1) + 1 FROM GLVchGroup"),
                        {VchHeader.FGroup});
        // fillGroupList ends with the flag lowered, which would let the caller's remaining changes
        // pass as the user's.
        const bool filling = FillingControls;
        fillGroupList();
        FillingControls = filling;
    }
    const bool filling = FillingControls;
    FillingControls = true;
    // A group the list does not have gives index -1, which clears the selection.
    lstVchGroup->setCurrentIndex(lstVchGroup->findText(group));
    FillingControls = filling;
}

void frmVoucher::UpdateEntryScrollRange() {
    // An editable voucher needs one more row, the blank one for the next entry. Seven entries then
    // need 8 rows, and with five shown the scroll range is 0 to 3.
    const int needed = int(VchEntries.size()) + (IsVoucherEditable() ? 1 : 0);
    const bool filling = SettingScroll;
    // A shorter range can pull the scroll value down and emit valueChanged; the flag marks that as
    // not the user's scrolling.
    SettingScroll = true;
    if (needed > m_rowCount) {
        sbEntry->setRange(0, needed - m_rowCount);
        sbEntry->setEnabled(true);
    } else {
        sbEntry->setRange(0, 0);
        sbEntry->setEnabled(false);
    }
    SettingScroll = filling;
}

// ---------------------------------------------------------------------------
// Closing

bool frmVoucher::CanLeaveVoucher() {
    // A user who may not edit has nothing to save, so leaving needs no question.
    if (!MayUserEditVoucher())
        return true;
    // Moving the focus out of the cells makes the window deal with the entry being typed before
    // the question about saving. If the focus cannot be moved, the voucher is not left.
    if (!focusOn(btnUndo))
        return false;
    focusOn(txtDate);
    txtDate->selectAll();
    if (!IsModified())
        return true;
    common::Ui().beep();
    const int answer = common::ShowMessageBox(
        QStringLiteral("第") + groupNumberText(VchHeader.FGroup, VchHeader.FNum) +
            QStringLiteral("号凭证已经过修改，是否保存修改后的记账凭证？"),
        common::MsgStyle::YesNoCancel | common::MsgStyle::Question, QStringLiteral("信息提示"));
    if (answer == common::MsgResult::Cancel)
        return false;
    // The changes are dropped; a serial number reserved for the voucher goes back when the next
    // one loads or the window unloads.
    if (answer == common::MsgResult::No)
        return true;
    // After a failed save the window stays open, so what was typed is not lost.
    return SaveVoucherFromWindow();
}

void frmVoucher::closeEvent(QCloseEvent* event) {
    // m_closing remembers that the question has been answered, so a further close event does not
    // ask again.
    if (m_closing || CanLeaveVoucher()) {
        m_closing = true;
        event->accept();
        // Before QDialog::closeEvent hides the window, because unloadWindow stores the size only
        // while it is visible.
        unloadWindow();
        QDialog::closeEvent(event);
    } else {
        event->ignore();
    }
}

// Esc is the undo of the field being edited, never a way to drop the voucher;
// a voucher only shown (opened from a book or a list to look at) has nothing
// to undo, and Esc closes its window as 关闭 does.
void frmVoucher::reject() {
    // QDialog::closeEvent calls reject, so an agreed close comes through here and ends the modal
    // loop. Without this branch it would undo a field instead, and the window would stay open.
    if (m_closing)
        QDialog::reject();
    else if (mode() == VoucherMode::View)
        close();
    else
        UndoFocusedField();
}

}  // namespace qb::voucher
