/*
 * Shows one voucher in a fixed set of rows with a scroll bar, lets the user tick entries, and
 * prints it as a receipt or a notice. Entries and ticks are held in two lists with the same index,
 * and a screen row shows the entry at the scroll value plus its own number. Loading or stepping
 * fills the header and entries, then the totals, rows and detail strip are redrawn from them.
 * VoucherToOpen names the voucher to read, and the caller's list moves it when the user steps. The
 * tick count and print mode live outside the window, so it resets them on loading and on
 * destruction.
 */
#include "voucher/print/frmVoucherGZ.h"

#include "common/app_session.h"
#include "common/form_helpers.h"
#include "common/note_print_setup.h"
#include "common/print_settings.h"
#include "common/progress.h"
#include "common/ui_service.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "platform/command_bar/command_bar.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"
#include "platform/text/vb_format.h"
#include "voucher/frmVoucher.h"
#include "voucher/print/dlgNotePrintSetup.h"
#include "voucher/print/dlgPrintFormat.h"
#include "voucher/print/receipt_print.h"
#include "voucher/print/voucher_print_format.h"
#include "voucher/store/voucher_lookups.h"
#include "voucher/store/voucher_store.h"
#include "voucher/voucher_handover.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace qb::voucher {

namespace {

const QString kBand = QStringLiteral("VoucherToolbar");
const QString kFileMenu = QStringLiteral("mnuFile");
const QString kViewMenu = QStringLiteral("mnuView");
constexpr int kPrefExchangeAccount = 31;

// Zero gives an empty text, so an entry shows its amount only on the side that has one instead of
// 0.00 on the other.
QString FixedText(Money amount) {
    return amount.isZero() ? QString() : VbFormat(amount, QStringLiteral("Fixed"));
}

// Disabled as well as read-only, so the box never takes the focus. navigationKey relies on this:
// it expects the document number to be the header box with the focus.
QLineEdit* ReadOnlyBox(QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setReadOnly(true);
    box->setEnabled(false);
    return box;
}

}  // namespace

frmVoucherGZ::frmVoucherGZ(Db& db, bool asReceipt, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("frmVoucherGZ"));
    setWindowTitle(QString::fromUtf8("收据/通知单"));
    PrintAsReceipt = asReceipt;
    m_baseCurrency = common::CurrentSession.baseCurrency;
    // The tools come before the controls, because buildControls takes its menus, button names and
    // captions from m_bar.
    buildTools();
    buildControls();
    Image_1->setVisible(asReceipt);
    Image_2->setVisible(!asReceipt);
    // The caller's button is not known yet, so this leaves the moves off in every mode but
    // CheckWalk; setCallerNav and loadVoucher decide again.
    updateNavTools();
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Commands are told apart by name alone, so a name used in both a menu and the toolbar runs the
// same branch of runTool. The print command is "print" in the menu and "Print" on the toolbar, and
// runTool accepts both spellings.
void frmVoucherGZ::buildTools() {
    m_bar = new CommandBar(nullptr, this);
    m_bar->addBand(kFileMenu, QString::fromUtf8("文件(&F)"), CommandBar::BandKind::Menu);
    m_bar->addBand(kViewMenu, QString::fromUtf8("查看(&V)"), CommandBar::BandKind::Menu);
    m_bar->addBand(kBand, QString::fromUtf8("凭证编辑工具条"), CommandBar::BandKind::ToolBar);
    const auto tool = [this](const QString& band, const char* name, const char* caption, const char* tip,
                             bool checkable = false) {
        if (QAction* a = m_bar->addTool(band, QLatin1String(name), QString::fromUtf8(caption), QString(), checkable))
            a->setToolTip(QString::fromUtf8(tip));
    };
    tool(kFileMenu, "UseNotePrint", "使用套打(&T)", "使用套打", true);
    tool(kFileMenu, "print", "打印(&P)...", "打印凭证");
    tool(kFileMenu, "PrintPreview", "打印预览(&V)...", "打印预览");
    tool(kFileMenu, "SetupFormat", "打印设置(&R)...", "打印机设置");
    m_bar->addSeparator(kFileMenu);
    tool(kFileMenu, "Close", "关闭(&C)", "关闭窗口");
    tool(kViewMenu, "First", "第一张凭证(&F)", "第一张凭证");
    tool(kViewMenu, "Prev", "上一张凭证(&P)", "上一张凭证");
    tool(kViewMenu, "Next", "下一张凭证(&N)", "下一张凭证");
    tool(kViewMenu, "Last", "最后一张凭证(&L)", "最后一张凭证");
    tool(kBand, "Print", "打印", "打印凭证");
    tool(kBand, "PrintPreview", "预览", "打印预览");
    tool(kBand, "First", "第一", "第一张凭证");
    tool(kBand, "Prev", "上一", "上一张凭证");
    tool(kBand, "Next", "下一", "下一张凭证");
    tool(kBand, "Last", "最后", "最后一张凭证");
    tool(kBand, "Close", "关闭", "关闭窗口");
    connect(m_bar, &CommandBar::toolClicked, this, [this](const QString&, const QString& name) { runTool(name); });
    // Availability and use of the form can change while the window is open, for instance through
    // the set-up, so the menu item is brought up to date each time the menu opens.
    if (QMenu* file = m_bar->menu(kFileMenu))
        connect(file, &QMenu::aboutToShow, this, &frmVoucherGZ::refreshNoteTool);
}

frmVoucherGZ::~frmVoucherGZ() {
    // The print state lives only while the window does.
    ReceiptPrintMode = false;
    ReceiptTickCount = 0;
    PrintAsReceipt = false;
}

void frmVoucherGZ::buildControls() {
    auto* top = new QVBoxLayout(this);
    m_menuBar = new QMenuBar(this);
    for (const QString& band : {kFileMenu, kViewMenu})
        if (QMenu* menu = m_bar->menu(band))
            m_menuBar->addMenu(menu);
    top->setMenuBar(m_menuBar);
    auto* tools = new QHBoxLayout;
    // Each button only mirrors its action: a click triggers the action, and a change of the action
    // sets the button's enabled state. Code that enables or disables a command therefore has to
    // touch the command bar alone.
    for (const QString& name : m_bar->toolNames(kBand)) {
        QAction* action = m_bar->tool(kBand, name);
        auto* b = new QPushButton(m_bar->caption(kBand, name), this);
        b->setObjectName(QStringLiteral("tool") + name);
        // QDialog makes its push buttons automatic defaults, which would let Enter press one of
        // them.
        b->setAutoDefault(false);
        // A click on a toolbar button must not take the focus from txtNum, or the stepping keys
        // would stop working afterwards.
        b->setFocusPolicy(Qt::NoFocus);
        b->setToolTip(action->toolTip());
        connect(b, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::changed, b, [b, action] { b->setEnabled(action->isEnabled()); });
        tools->addWidget(b);
    }
    tools->addStretch();
    top->addLayout(tools);

    QFont titleFont = font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.8);
    titleFont.setBold(true);
    Image_1 = new QLabel(QString::fromUtf8("收 据"), this);
    Image_2 = new QLabel(QString::fromUtf8("通 知 单"), this);
    for (QLabel* l : {Image_1, Image_2}) {
        l->setFont(titleFont);
        l->setAlignment(Qt::AlignCenter);
        top->addWidget(l);
    }

    auto* head = new QHBoxLayout;
    // The box is passed as a reference to the member pointer, so each call creates the box and
    // stores it in the member at the same time.
    auto add = [&](const char* caption, QLineEdit*& box, int width) {
        head->addWidget(new QLabel(QString::fromUtf8(caption), this));
        box = ReadOnlyBox(this);
        box->setMaximumWidth(width);
        head->addWidget(box);
    };
    add("凭证字", lstVchGroup, 60);
    add("凭证号", txtVchNum, 60);
    add("日期：", txtDate, 110);
    lblPeriod = new QLabel(QString::fromUtf8("期间："), this);
    lblPeriod->setObjectName(QStringLiteral("lblPeriod"));
    // When the periods are the natural months the date already tells the period, so the label is
    // hidden.
    lblPeriod->setVisible(!db::IsNaturalYearMonthly(m_db));
    head->addWidget(lblPeriod);
    add("附件", txtAttachment, 40);
    head->addWidget(new QLabel(QString::fromUtf8("张"), this));
    add("顺序号：", txtSerialNum, 70);
    add("单据号", txtNum, 80);
    // Undoes both settings of ReadOnlyBox, so this is the one header box that can be typed in and
    // take the focus.
    txtNum->setReadOnly(false);
    txtNum->setEnabled(true);
    txtNum->installEventFilter(this);  // the stepping keys before the box's own
    head->addStretch();
    top->addLayout(head);

    auto* grid = new QGridLayout;
    const char* headings[] = {"", "摘要", "会计科目", "币别", "汇率", "原币金额", "借方金额", "贷方金额"};
    for (int c = 0; c < 8; ++c) {
        auto* l = new QLabel(QString::fromUtf8(headings[c]), this);
        l->setAlignment(Qt::AlignCenter);
        grid->addWidget(l, 0, c);
        // The headings of columns 3 to 5 go to places 0 to 2, so that chooseCurrencyLayout can
        // hide them together with the boxes below.
        if (c >= 3 && c <= 5)
            m_currencyLabels[std::size_t(c - 3)] = l;
    }
    for (int r = 0; r < kRows; ++r) {
        Check[r] = new QCheckBox(QStringLiteral(" "), this);
        Check[r]->setToolTip(QString::fromUtf8("拆分标志"));
        // toggled is also sent when showRows sets the box from the tick list; onTick tells the two
        // cases apart by m_guard.
        connect(Check[r], &QCheckBox::toggled, this, [this, r](bool on) { onTick(r, on); });
        Check[r]->installEventFilter(this);  // its row becomes the current one
        txtExp[r] = ReadOnlyBox(this);
        txtAcctName[r] = ReadOnlyBox(this);
        txtCyID[r] = ReadOnlyBox(this);
        txtExchRate[r] = ReadOnlyBox(this);
        txtFcyAmt[r] = ReadOnlyBox(this);
        txtDebit[r] = ReadOnlyBox(this);
        txtCredit[r] = ReadOnlyBox(this);
        for (QLineEdit* amount : {txtExchRate[r], txtFcyAmt[r], txtDebit[r], txtCredit[r]})
            amount->setAlignment(Qt::AlignRight);
        QWidget* cells[] = {Check[r], txtExp[r], txtAcctName[r], txtCyID[r], txtExchRate[r],
                            txtFcyAmt[r], txtDebit[r], txtCredit[r]};
        // Grid row 0 holds the headings, so entry row r lies in grid row r + 1 and the totals in
        // kRows + 1.
        for (int c = 0; c < 8; ++c)
            grid->addWidget(cells[c], r + 1, c);
    }
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 3);
    grid->setColumnStretch(6, 1);
    grid->setColumnStretch(7, 1);
    sbEntry = new QScrollBar(Qt::Vertical, this);
    sbEntry->setRange(0, 0);
    sbEntry->setEnabled(false);
    connect(sbEntry, &QScrollBar::valueChanged, this, [this] { showRows(); });
    grid->addWidget(sbEntry, 1, 8, kRows, 1);
    grid->addWidget(new QLabel(QString::fromUtf8("合计"), this), kRows + 1, 2);
    txtTotalDebit = ReadOnlyBox(this);
    txtTotalCredit = ReadOnlyBox(this);
    txtTotalDebit->setAlignment(Qt::AlignRight);
    txtTotalCredit->setAlignment(Qt::AlignRight);
    grid->addWidget(txtTotalDebit, kRows + 1, 6);
    grid->addWidget(txtTotalCredit, kRows + 1, 7);
    top->addLayout(grid);

    // The detail strip of the current entry: the item-class and business
    // number captions, settlement, quantity and unit price.  Nothing typed
    // here reaches the voucher.
    auto* strip = new QHBoxLayout;
    const auto label = [this](const char* name, const char* caption) {
        auto* l = new QLabel(QString::fromUtf8(caption), this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    const auto box = [this](const char* name) {
        auto* b = new QLineEdit(this);
        b->setObjectName(QLatin1String(name));
        b->setReadOnly(true);
        b->setMaximumWidth(110);
        return b;
    };
    lblObjID = label("lblObjID", "");
    lblTransID = label("lblTransID", "");
    lblSettleCode = label("lblSettleCode", "结算方式");
    lstSettleCode = new QComboBox(this);
    lstSettleCode->setObjectName(QStringLiteral("lstSettleCode"));
    // Editable but with a read-only line, so that showDetail can display a settlement code with
    // setEditText even when the list does not hold it.
    lstSettleCode->setEditable(true);
    lstSettleCode->lineEdit()->setReadOnly(true);
    if (auto q = m_db.prepare(QStringLiteral("SELECT FSettCode FROM GLSettle ORDER BY rowid")))
        (void)q->forEach([&] { lstSettleCode->addItem(q->getText(0)); });
    lstSettleCode->setCurrentIndex(-1);
    lblSettleNo = label("lblSettleNo", "结算号");
    txtSettleNo = box("txtSettleNo");
    lblQty = label("lblQty", "数量");
    txtQty = box("txtQty");
    lblPrice = label("lblPrice", "单价");
    txtPrice = box("txtPrice");
    for (QWidget* w : std::initializer_list<QWidget*>{lblObjID, lblTransID, lblSettleCode, lstSettleCode, lblSettleNo,
                                                      txtSettleNo, lblQty, txtQty, lblPrice, txtPrice})
        strip->addWidget(w);
    strip->addStretch();
    top->addLayout(strip);

    auto* foot = new QHBoxLayout;
    lblPreparer = new QLabel(this);
    lblChecker = new QLabel(this);
    lblPoster = new QLabel(this);
    for (auto [caption, label] : {std::pair{"制证：", lblPreparer}, {"审核：", lblChecker}, {"过账：", lblPoster}}) {
        foot->addWidget(new QLabel(QString::fromUtf8(caption), this));
        foot->addWidget(label);
        foot->addSpacing(30);
    }
    foot->addStretch();
    top->addLayout(foot);
    resize(820, 460);
}

// The handed header and entries are used only in the New mode; in the others the voucher is read
// by its key and the arguments are ignored. Ticks and tick count start afresh together, since
// onTick changes the count only by steps of one.
void frmVoucherGZ::loadVoucher(const VoucherHeader& handedHeader, const std::vector<VoucherEntry>& handedEntries) {
    common::BeginWait();
    if (VoucherToOpen.mode == VoucherMode::New) {
        m_header = handedHeader;
        m_entries = handedEntries;
        // The copies drop the change and check marks they had in the caller's list; the caller's
        // own entries are not touched.
        for (VoucherEntry& e : m_entries) {
            e.changed = 0;
            e.checkCode = 0;
        }
    } else {
        readVoucher();
    }
    // Must come before showVoucher, because showRows reads the ticks. The list has four places
    // more than there are entries: 6 entries give 10.
    m_ticks.assign(m_entries.size() + 4, false);
    ReceiptTickCount = 0;
    ReceiptPrintMode = false;
    showVoucher();
    chooseCurrencyLayout();
    updateNavTools();
    common::EndWait();
}

void frmVoucherGZ::readVoucher() {
    // Read again from the set; a voucher that cannot be read (deleted
    // meanwhile) shows empty and takes nothing: no number, no serial number,
    // no group row.
    m_header = VoucherHeader{};
    // The header goes in holding just the key, which is what LoadVoucher has to find the voucher
    // by.
    m_header.FPeriod = VoucherToOpen.FPeriod;
    m_header.FGroup = VoucherToOpen.FGroup;
    m_header.FNum = VoucherToOpen.FNum;
    m_entries.clear();
    // Entries that were read before a failure are dropped, so part of a voucher is never shown as
    // if it were the whole.
    if (!LoadVoucher(m_db, m_header, m_entries))
        m_entries.clear();
}

void frmVoucherGZ::setCallerNav(QPushButton* nav) {
    m_callerNav = nav;
    updateNavTools();
}

// A New or Reverse voucher has no neighbours to step to, so the moves are off. CheckWalk allows
// them unconditionally; every other mode needs the caller's button and an FAChangeMode of 0.
void frmVoucherGZ::updateNavTools() {
    const int mode = VoucherToOpen.mode;
    bool on = mode != VoucherMode::New && mode != VoucherMode::Reverse;
    if (mode != VoucherMode::CheckWalk && (!m_callerNav || FAChangeMode != 0))
        on = false;
    // Menu and toolbar are set alike, which lets navigationKey and runTool test the toolbar alone.
    for (const char* d : kVoucherMoves) {
        m_bar->setEnabled(kBand, QLatin1String(d), on);
        m_bar->setEnabled(kViewMenu, QLatin1String(d), on);
    }
}

// Steps by working the caller's button: the move's name goes into its "Tag" property, click() runs
// the caller's handler before it returns, and the handler answers by setting "Tag" to "OK". Only
// then is the voucher read again, under the key the caller has put into VoucherToOpen.
void frmVoucherGZ::NavigateVoucher(int direction) {
    if (direction < 0 || direction > 3)
        return;
    if (!m_callerNav) {
        common::Ui().beep();
        return;
    }
    // The caller's list moves and names the voucher in VoucherToOpen.
    m_callerNav->setProperty("Tag", QLatin1String(kVoucherMoves[direction]));
    m_callerNav->click();
    // Any other answer counts as a refusal and leaves the shown voucher as it was. A disabled
    // button ignores click(), so "Tag" still holds the move's name and the result is the same.
    if (!m_callerNav || m_callerNav->property("Tag").toString() != QLatin1String("OK")) {
        common::Ui().beep();
        return;
    }
    common::BeginWait();
    readVoucher();
    // The ticks belong to entry positions and stay as they are.
    if (m_ticks.size() < m_entries.size() + 4)
        m_ticks.resize(m_entries.size() + 4, false);
    showVoucher();
    chooseCurrencyLayout();
    common::EndWait();
}

// True means that the key is used up, even if NavigateVoucher then refused the move with a beep.
// Both keyPressEvent and eventFilter ask here and stop handling the key on true.
bool frmVoucherGZ::navigationKey(int key) {
    const int direction = VoucherMoveOfKey(key);
    if (direction < 0)
        return false;
    // Only from the header's boxes (of which the document number takes the
    // focus here): the scroll bar and the tick boxes keep their own keys.
    if (focusWidget() != txtNum || !m_bar->isEnabled(kBand, QLatin1String(kVoucherMoves[direction])))
        return false;
    NavigateVoucher(direction);
    return true;
}

// The last argument of PrepareNotePrint asks for different things: true whether the type has a
// form, false whether it is in use. A type with a form that is not in use gives an enabled item
// without a tick.
void frmVoucherGZ::refreshNoteTool() {
    const QString type = GetNoteType();
    m_bar->setEnabled(kFileMenu, QStringLiteral("UseNotePrint"), common::PrepareNotePrint(m_db, type, true));
    m_bar->setChecked(kFileMenu, QStringLiteral("UseNotePrint"), common::PrepareNotePrint(m_db, type, false));
}

void frmVoucherGZ::setupFormat() {
    if (common::PrepareNotePrint(m_db, GetNoteType(), false)) {
        ShowNotePrintSetupForType(m_db, common::NoteTypeId, this);
        return;
    }
    // With at least one ticked entry ReceiptPrintMode is true and the editor also shows the
    // receipt widths.
    dlgPrintFormat editor(m_db, ReceiptPrintMode, this);
    editor.exec();
}

void frmVoucherGZ::showVoucher() {
    lstVchGroup->setText(m_header.FGroup);
    txtVchNum->setText(m_header.FNum > 0 ? QString::number(m_header.FNum) : QString());
    const QDate date = m_header.FDate.toDate();
    txtDate->setText(date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    lblPeriod->setText(QString::fromUtf8("期间：") + (date.isValid() ? QString::number(db::PeriodOfDate(m_db, date)) : QString()));
    txtAttachment->setText(m_header.FAttachment.isNull() ? QString() : m_header.FAttachment.toText());
    txtSerialNum->setText(m_header.FSerialNum > 0 ? QString::number(m_header.FSerialNum) : QString());
    lblPreparer->setText(m_header.FPreparer);
    lblChecker->setText(m_header.FChecker);
    lblPoster->setText(m_header.FPoster);
    const int n = int(m_entries.size());
    m_current = 0;
    m_guard = true;
    // The range ends where the last entry stands in the bottom row: kRows + 3 entries can scroll
    // as far as 3. With kRows entries or fewer it stays at 0 and the bar is disabled.
    sbEntry->setRange(0, std::max(0, n - kRows));
    sbEntry->setEnabled(n > kRows);
    sbEntry->setValue(0);
    m_guard = false;
    // Has to run before the totals are read, as it works them out from the entries and puts them
    // into the header.
    SumVoucherTotals(m_header, m_entries);
    const Money debit = m_header.debitTotal, credit = m_header.creditTotal;
    const Money limit = Money::parse(QStringLiteral("9999999999999.99")).value_or(Money());
    // Totals are compared without their sign, so -120.00 is tested as 120.00.
    const auto abs = [](Money m) { return m.isNegative() ? -m : m; };
    if (abs(debit) <= limit && abs(credit) <= limit) {
        txtTotalDebit->setText(VbFormat(debit, QStringLiteral("Fixed")));
        txtTotalCredit->setText(VbFormat(credit, QStringLiteral("Fixed")));
    }
    showRows();
}

// Redraws each row from the entry at the scroll value plus the row number: at scroll value 3, row
// 2 shows entry 5. Runs for each movement of the scroll bar as well as for a new voucher.
void frmVoucherGZ::showRows() {
    const int first = sbEntry->value();
    const QString order = db::GetOption(QStringLiteral("GL_MtlObjSortInAcctName")).toText();
    // Setting the check boxes below sends toggled. Without the guard, scrolling a ticked entry
    // into an unticked row would reach onTick as if the user had ticked it.
    m_guard = true;
    for (int r = 0; r < kRows; ++r) {
        const std::size_t b = std::size_t(first + r);
        const bool has = b < m_entries.size();
        Check[r]->setEnabled(has);
        // Tested against the size of the tick list itself, which differs from the number of
        // entries.
        Check[r]->setChecked(b < m_ticks.size() && m_ticks[b]);
        // An entry a sub-ledger made shows its account in navy.
        QPalette accountColours = palette();
        if (!has) {
            for (QLineEdit* box : {txtExp[r], txtAcctName[r], txtCyID[r], txtExchRate[r], txtFcyAmt[r], txtDebit[r],
                                   txtCredit[r]})
                box->clear();
            txtAcctName[r]->setPalette(accountColours);
            continue;
        }
        const VoucherEntry& e = m_entries[b];
        txtExp[r]->setText(e.FExp);
        QString account;
        // The answer is compared with -1 exactly, here and in showDetail, so a plain test for
        // non-zero would not be the same.
        if (db::IsMultiClassAccount(m_db, e.FAcctID) == -1) {
            account = EntryAccountFullName(m_db, e, order, false);
        } else {
            // This branch puts the text together from its parts: account 1122 with object A01
            // begins "1122-A01 ", while a blank object leaves out the dash. The full name and
            // FTransID follow, and the space left by an empty FTransID is trimmed below.
            const std::int32_t cls = e.FClsID.isNull() ? 0 : std::int32_t(e.FClsID.toInt());
            account = e.FAcctID + (e.FObjID.trimmed().isEmpty() ? QString() : QLatin1Char('-') + e.FObjID) +
                      QLatin1Char(' ') + db::AccountFullName(m_db, e.FAcctID, cls, e.FObjID, false, false) +
                      QLatin1Char(' ') + e.FTransID;
        }
        txtAcctName[r]->setText(account.trimmed());
        if (IsMachineEntry(e))
            accountColours.setColor(QPalette::Text, QColor(0, 0, 128));
        // Set for each entry drawn, because the same box shows other entries after scrolling and
        // would otherwise keep the navy of an earlier one.
        txtAcctName[r]->setPalette(accountColours);
        // A blank currency counts as the base currency, and the comparison ignores case. For such
        // entries the rate and the foreign amount stay empty.
        const bool foreign =
            !e.FCyID.trimmed().isEmpty() && e.FCyID.compare(m_baseCurrency, Qt::CaseInsensitive) != 0;
        txtCyID[r]->setText(e.FCyID);
        // Shows at least two decimals and at most eight: 7.1 becomes 7.10, while 6.8275 stays as
        // it is.
        txtExchRate[r]->setText(foreign ? VbFormat(e.FExchRate, QStringLiteral("######0.00######")) : QString());
        txtFcyAmt[r]->setText(foreign ? VbFormat(e.FFcyAmt, QStringLiteral("Fixed")) : QString());
        txtDebit[r]->setText(FixedText(e.FDebit));
        txtCredit[r]->setText(FixedText(e.FCredit));
    }
    m_guard = false;
    // A current entry scrolled out of view gives way to the row at the
    // nearer edge.
    const int last = std::min(first + kRows, int(m_entries.size())) - 1;
    // An empty voucher gives first 0 and last -1; std::clamp must not be called with its bounds
    // reversed, so m_current is left alone.
    if (last >= first)
        m_current = std::clamp(m_current, first, last);
    showDetail();
}

// An index outside the entries is ignored and the present entry stays current. The test for the
// same index saves showDetail from querying the database again.
void frmVoucherGZ::setCurrentEntry(int index) {
    if (index < 0 || index >= int(m_entries.size()) || index == m_current)
        return;
    m_current = index;
    showDetail();
}

// Fills the strip for the current entry by what its account calls for: item class, business
// number, quantity and settlement are each shown only if the account uses them. Boxes that do not
// apply are emptied and disabled, so nothing of the previous entry remains.
void frmVoucherGZ::showDetail() {
    const VoucherEntry* e =
        m_current >= 0 && m_current < int(m_entries.size()) ? &m_entries[std::size_t(m_current)] : nullptr;
    // Without a current entry the account is empty, which keeps both quantity and bank false. The
    // uses of e further down depend on this, as they do not test the pointer again.
    const QString account = e ? e->FAcctID.trimmed() : QString();
    lblObjID->clear();
    lblTransID->clear();
    bool quantity = false;
    if (!account.isEmpty() && db::IsDetailAccount(m_db, account)) {
        if (auto q = m_db.prepare(QStringLiteral(
                "SELECT a.FClsID, c.FClsName, a.FTrans, a.FQtyAux FROM GLAcct a "
                "LEFT JOIN GLCls c ON c.FClsID = a.FClsID WHERE a.FAcctID = ?"))) {
            q->bind(1, account);
            // Both a failed read and an account without a row end here, leaving the captions empty
            // and quantity off.
            if (const auto row = q->next(); row && *row) {
                // The caption is the class name followed by "代码", so a class named 客户 gives 客户代码.
                // The join is a LEFT JOIN, so a class without a name still lets the other columns
                // be read.
                if (db::IsMultiClassAccount(m_db, account) != -1 && !q->isNull(0) &&
                    !q->getText(0).trimmed().isEmpty())
                    lblObjID->setText(q->getText(1) + QString::fromUtf8("代码"));
                if (!q->isNull(2) && q->getInt(2) != 0)
                    lblTransID->setText(QString::fromUtf8("业务编号"));
                // A null flag counts as off, like 0.
                quantity = !q->isNull(3) && q->getInt(3) != 0;
            }
        }
    }
    for (QWidget* w : std::initializer_list<QWidget*>{lblQty, txtQty, lblPrice, txtPrice})
        w->setEnabled(quantity);
    // Up to 15 significant digits without trailing zeros: 12.5 shows as 12.5 and 0 as 0, while a
    // missing value leaves the box empty.
    const auto number = [](const Value& v) {
        return v.isMissing() ? QString() : QString::number(v.toDouble(), 'g', 15);
    };
    txtQty->setText(quantity ? number(e->FQty) : QString());
    txtPrice->setText(quantity ? number(e->FPrice) : QString());
    const bool bank = !account.isEmpty() && IsBankAccount(m_db, account);
    for (QWidget* w : std::initializer_list<QWidget*>{lblSettleCode, lstSettleCode, lblSettleNo, txtSettleNo})
        w->setEnabled(bank);
    lstSettleCode->setEditText(bank ? e->FSettleCode : QString());
    txtSettleNo->setText(bank ? e->FSettleNo : QString());
}

// The first deciding entry settles the layout. A foreign currency entry shows the three currency
// columns, but an entry on the account held in the preference ends the search with them hidden. So
// a foreign entry before that account shows them and one after it does not. An empty preference
// switches the account test off.
void frmVoucherGZ::chooseCurrencyLayout() {
    const QString exchange = db::GetPref(kPrefExchangeAccount).toText();
    bool wanted = false;
    for (const VoucherEntry& e : m_entries) {
        if (!exchange.isEmpty() && e.FAcctID == exchange)
            break;
        if (!e.FCyID.trimmed().isEmpty() && e.FCyID.compare(m_baseCurrency, Qt::CaseInsensitive) != 0) {
            wanted = true;
            break;
        }
    }
    m_currencyLayout = wanted;
    // Headings and boxes are hidden together and keep their grid places, so the next voucher can
    // bring them back without rebuilding the grid.
    for (QLabel* l : m_currencyLabels)
        l->setVisible(wanted);
    for (int r = 0; r < kRows; ++r) {
        txtCyID[r]->setVisible(wanted);
        txtExchRate[r]->setVisible(wanted);
        txtFcyAmt[r]->setVisible(wanted);
    }
}

// Records a tick under the entry and not under the screen row, so it follows the entry when the
// list scrolls.
void frmVoucherGZ::onTick(int row, bool on) {
    if (m_guard)
        return;
    const std::size_t b = std::size_t(row + sbEntry->value());
    if (b >= m_ticks.size())
        return;
    // Only a real change may pass, as the count below moves by one each time.
    if (m_ticks[b] == on)
        return;
    m_ticks[b] = on;
    ReceiptTickCount += on ? 1 : -1;
    // The mode follows the count: with two entries ticked, clearing one leaves 1 and the mode on,
    // and clearing the other gives 0 and turns it off.
    ReceiptPrintMode = ReceiptTickCount > 0;
}

bool frmVoucherGZ::printVoucher(int action) {
    // The settings are stored under the object name joined to the window title, so changing either
    // one makes the window look under another key.
    common::LoadFormPrintSettings(objectName() + windowTitle());
    // A new job is made for each print, from the voucher and ticks as they stand, so ticks made
    // after a preview count for the next print.
    ReceiptVoucherPrint job(m_db, m_header, m_entries, m_ticks);
    if (!job.prepare())
        return false;
    // On its form the whole voucher prints, whatever the ticks.
    if (common::PrepareNotePrint(m_db, GetNoteType(), false))
        return job.runNotes(action);
    return job.run(action, this);
}

// Carries out the command by its name, whichever band it came from. A name that matches no branch
// and no move does nothing.
void frmVoucherGZ::runTool(const QString& name) {
    if (name == QLatin1String("Print") || name == QLatin1String("print")) {
        printVoucher(PrintAction::MenuPrint);
    } else if (name == QLatin1String("PrintPreview")) {
        printVoucher(PrintAction::Preview);
    } else if (name == QLatin1String("SetupFormat")) {
        setupFormat();
    } else if (name == QLatin1String("UseNotePrint")) {
        // The new state is the reverse of the stored one, not of the item's own tick, which has
        // already flipped when a checkable action is triggered. The item is then set to what was
        // stored.
        const bool on = !common::PrepareNotePrint(m_db, GetNoteType(), false);
        common::SetNoteTypeInUse(m_db, GetNoteType(), on);
        m_bar->setChecked(kFileMenu, name, on);
    } else if (name == QLatin1String("Close")) {
        close();
    } else {
        // The enabled state is tested again here, so a move that updateNavTools has switched off
        // does nothing.
        for (int d = 0; d < 4; ++d)
            if (name == QLatin1String(kVoucherMoves[d]) && m_bar->isEnabled(kBand, name))
                NavigateVoucher(d);
    }
}

void frmVoucherGZ::keyPressEvent(QKeyEvent* event) {
    if (navigationKey(event->key())) {
        event->accept();
        return;
    }
    // Enter moves on as Tab does: nothing here is edited.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Taken here before QDialog sees the key, which would otherwise press the dialog's default
        // button if there is one.
        focusNextChild();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool frmVoucherGZ::eventFilter(QObject* watched, QEvent* event) {
    // Reaching a tick box by mouse or keyboard makes its entry the current one and fills the
    // detail strip. The event is not used up, so the box still gets its focus.
    if (event->type() == QEvent::FocusIn)
        for (int r = 0; r < kRows; ++r)
            if (watched == Check[std::size_t(r)])
                setCurrentEntry(sbEntry->value() + r);
    // The stepping keys are caught before the line edit can use them for its cursor. Other keys
    // fall through, so typing a document number works as usual.
    if (watched == txtNum && event->type() == QEvent::KeyPress &&
        navigationKey(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return QDialog::eventFilter(watched, event);
}

void frmVoucherGZ::closeEvent(QCloseEvent* event) {
    common::SetStatusText(QString());
    QDialog::closeEvent(event);
}

// Runs the window modally and returns when it is closed. Stepping is offered only if the parent is
// the voucher entry window, whose CallerVoucherNav is the button that gets clicked; with any other
// parent no button is set.
void ShowReceiptWindow(Db& db, const VoucherHeader& header, const std::vector<VoucherEntry>& entries, bool asReceipt,
                       QWidget* parent) {
    frmVoucherGZ window(db, asReceipt, parent);
    if (auto* entry = qobject_cast<frmVoucher*>(parent))
        window.setCallerNav(entry->CallerVoucherNav);
    // Stepping moves the caller's list and VoucherToOpen with it; the entry
    // window still holds its own voucher and saves under VoucherToOpen's
    // key, so the key goes back when the window closes.
    const VoucherKey opened = VoucherToOpen;
    // Comes after the key has been copied and the button set: loading reads VoucherToOpen and ends
    // by deciding which moves are enabled.
    window.loadVoucher(header, entries);
    window.exec();
    // exec() comes back only after the window has closed, so no further step can move the key once
    // it is restored.
    VoucherToOpen = opened;
}

}  // namespace qb::voucher
