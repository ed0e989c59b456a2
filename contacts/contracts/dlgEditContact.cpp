/*
 * Builds and runs the modal contract document dialog, from its menus and tool bar to saving. The
 * document lives in header and entries; ShowDocument copies it into the boxes and grid, and
 * storeHeaderBox brings typed text back. Boxes with text not yet stored wait in m_marked,
 * m_changed records that a save is due, and m_loading silences the handlers while code fills the
 * boxes. Rights come from the contract mode, the checker's signature and the closed flag. Saving
 * must first end any grid edit and store marked boxes, then check the header, collect the entries
 * and write both.
 */
#include "contacts/contracts/dlgEditContact.h"

#include "admin/rights.h"
#include "common/app_session.h"
#include "common/date_helpers.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/pickers.h"
#include "common/ui_service.h"
#include "contacts/contracts/contract_commands.h"
#include "contacts/contracts/contract_document_cells.h"
#include "db/current_db.h"
#include "db/glpref.h"
#include "db/lookups.h"
#include "db/oplog.h"
#include "platform/command_bar/command_bar.h"
#include "platform/current_error.h"
#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/date_box.h"
#include "platform/entry_grid/entry_grid.h"
#include "platform/note_print/note_printer.h"
#include "platform/sql/db.h"

#include <QApplication>
#include <algorithm>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace qb::contacts {

using namespace document;

namespace {

// Chinese captions in this source are UTF-8 and must pass through here; fromLatin1 is used only
// for plain ASCII names, and would garble a caption.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// An empty string means that the feature is left out: no bar button without barCaption, no key
// without shortcut, and no tooltip set without tip. Both buildBar and the constructor test the
// first character for this, so the pointers must not be null.
struct ToolDef {
    const char* name;
    const char* menu;         // band
    const char* caption;      // menu caption
    const char* barCaption;   // "" menu only
    const char* tip;
    const char* shortcut;
    bool checkable;
};

// Row order is the order of the menu entries and of the tool bar buttons, because both are filled
// by walking this table. The names are also the keys by which EnableButtons and the event handlers
// address the tools, so a renamed row needs the same change there.
const ToolDef kTools[] = {
    {"btnNew", "mnuFile", "新增(&N)", "新增", "新增合同 (Ctl+N)", "Ctrl+N", false},
    {"btnSave", "mnuFile", "保存", "保存", "保存 (F8)", "F8", false},
    {"btnRestore", "mnuFile", "复原", "复原", "复原", "", false},
    {"btnCheck", "mnuFile", "审核", "审核", "审核合同  (F3)", "F3", false},
    {"btnNote", "mnuFile", "使用套打(&T)", "", "", "", true},
    {"btnPrintView", "mnuFile", "打印预览(&V)", "预览", "打印预览", "", false},
    {"btnPrint", "mnuFile", "打印(&P)", "打印", "打印", "", false},
    {"btnPrintSetup", "mnuFile", "打印设置(&R)", "", "", "", false},
    {"btnExit", "mnuFile", "关闭(&X)", "关闭", "关闭", "", false},
    {"btnCreateVch", "mnuEdit", "生成凭证(&C)", "凭证", "生成记账凭证(F5)", "F5", false},
    {"btnCash", "mnuEdit", "合同兑现信息(&O)", "兑现", "合同兑现信息", "", true},
    {"btnExitCT", "mnuEdit", "关闭合同(&X)", "结束", "结束合同", "", false},
    {"btnDeleteEnt", "mnuEdit", "删除当前分录(&D)", "删除", "删除当前分录", "", false},
    {"btnTreasurer", "mnuEdit", "出纳签字", "", "出纳签字 (F9)", "F9", false},
    {"btnLookVch", "mnuEdit", "查看凭证(&L)", "", "", "", false},
    {"btnFirsted", "mnuView", "第一张合同(&F)", "第一", "第一张合同", "", false},
    {"btnPrve", "mnuView", "上一张合同(&P)", "上一", "上一张合同", "", false},
    {"btnNext", "mnuView", "下一张合同(&N)", "下一", "下一张合同", "", false},
    {"btnLast", "mnuView", "最后一张合同(&L)", "最后", "最后一张合同", "", false},
    {"btnF7", "mnuView", "获取", "获取", "获取  (F7)", "F7", false},
    {"Calculator", "mnuTools", "计算器", "计算器", "计算器  (F11)", "F11", false},
};

}  // namespace

// ---------------------------------------------------------------------------
// Building

dlgEditContact::dlgEditContact(Db& db, QWidget* parent)
    : QDialog(parent), m_db(db), m_notes(std::make_unique<note::NotePrinter>()) {
    setObjectName(QStringLiteral("dlgEditContact"));
    setWindowTitle(u(kContractDocumentCaption));
    setModal(true);
    // Must be known before the first EnableButtons and NewContract below, since the voucher button
    // and the entry rights depend on it.
    m_initClosed = ContractInitClosed(db);

    auto* top = new QVBoxLayout(this);
    // Comes before the menu bar and tool bar, which only borrow the menus and actions that m_bar
    // creates here.
    buildBar();
    auto* menuBar = new QMenuBar(this);
    for (const char* band : {"mnuFile", "mnuEdit", "mnuView", "mnuTools"})
        menuBar->addMenu(m_bar->menu(QString::fromLatin1(band)));
    MakeMnemonicsUnique(menuBar);
    top->setMenuBar(menuBar);
    auto* tools = new QToolBar(u("合同单据工具条"), this);
    tools->setObjectName(QStringLiteral("ABarTools"));
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const ToolDef& t : kTools)
        if (*t.barCaption)
            tools->addAction(m_bar->tool(kToolBand, QString::fromLatin1(t.name)));
    // Clicking a tool leaves the focus in the box being edited, so that box sends no
    // editingFinished. This is why saving stores the marked boxes itself. The loop must follow the
    // addAction calls, as it reaches only buttons that already exist.
    for (QWidget* w : tools->findChildren<QWidget*>())
        w->setFocusPolicy(Qt::NoFocus);
    top->addWidget(tools);

    auto* title = new QLabel(u("合 同 单 据"), this);
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    top->addWidget(title);

    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("Picture1"));
    buildHeader(page);
    top->addWidget(page);

    // The note and the entry grid share this one place and only one of them shows at a time. Other
    // code asks currentWidget() which one it is, for instance to enable the entry tools or to
    // choose where Enter goes.
    m_place = new QStackedWidget(this);
    txtNote = new QPlainTextEdit(m_place);
    txtNote->setObjectName(QStringLiteral("txtNote"));
    // Tab moves on to the next control instead of putting a tab character into the note.
    txtNote->setTabChangesFocus(true);
    m_place->addWidget(txtNote);
    // Creates vsP with m_place as its parent, so it has to run after m_place exists and before vsP
    // is added to the stack.
    buildGrid();
    m_place->addWidget(vsP);
    top->addWidget(m_place, 1);

    auto* foot = new QHBoxLayout;
    lblPreparer = new QLabel(this);
    lblChecker = new QLabel(this);
    lblCasher = new QLabel(this);
    lblPreparer->setObjectName(QStringLiteral("lblPreparer"));
    lblChecker->setObjectName(QStringLiteral("lblChecker"));
    lblCasher->setObjectName(QStringLiteral("lblCasher"));
    for (auto [caption, label] : {std::pair{"制单：", lblPreparer}, {"审核：", lblChecker}, {"出纳：", lblCasher}}) {
        foot->addWidget(new QLabel(u(caption), this));
        label->setMinimumWidth(90);
        foot->addWidget(label);
        foot->addStretch(1);
    }
    top->addLayout(foot);

    // A plain text editor has no editingFinished signal, so a change only marks the note here. Its
    // text reaches header.FNote when storeAllHeaderBoxes runs ahead of a save or a leave.
    connect(txtNote, &QPlainTextEdit::textChanged, this, [this] {
        if (m_loading)
            return;
        headerEdited(txtNote);
    });

    // Registration, signing and begin dates today; preparer the user.
    lblPreparer->setText(common::CurrentSession.userName);
    header.mode = ContractMode::New;
    m_place->setCurrentWidget(txtNote);
    // The types have to be listed before NewContract, which takes the new header's type from the
    // current item of this list.
    fillTypeList();
    EnableButtons();
    NewContract();
    resize(860, 640);
    // F1 help and F12; F11 is the tool bar's calculator shortcut.
    common::PrepareForm(this, 768);
}

dlgEditContact::~dlgEditContact() = default;

// Registers every tool in the single band kToolBand and then hangs the same QAction in its menu.
// Because menu entry, bar button and shortcut are one action, a single setEnabled on m_bar
// switches all three together.
void dlgEditContact::buildBar() {
    m_bar = new CommandBar(nullptr, this);
    m_bar->addBand(kToolBand, u("合同单据"), CommandBar::BandKind::ToolBar);
    const struct {
        const char* band;
        const char* caption;
    } menus[] = {{"mnuFile", "文件(&F)"}, {"mnuEdit", "编辑(&E)"}, {"mnuView", "查看(&V)"}, {"mnuTools", "工具(&T)"}};
    for (const auto& m : menus)
        m_bar->addBand(QString::fromLatin1(m.band), u(m.caption), CommandBar::BandKind::Menu);
    for (const ToolDef& t : kTools) {
        QAction* a = m_bar->addTool(kToolBand, QString::fromLatin1(t.name), u(t.caption), QString(), t.checkable);
        if (*t.tip)
            a->setToolTip(u(t.tip));
        if (*t.barCaption)
            a->setIconText(u(t.barCaption));
        if (*t.shortcut) {
            a->setShortcut(QKeySequence(QString::fromLatin1(t.shortcut)));
            a->setShortcutContext(Qt::WindowShortcut);
        }
        m_bar->menu(QString::fromLatin1(t.menu))->addAction(a);
        // Attaching the action to the dialog as well keeps its shortcut working when it has no bar
        // button and its menu is closed, as with F9 for btnTreasurer.
        addAction(a);
    }
    // The state of btnNote is brought up to date each time the file menu is about to open, rather
    // than being followed all the time.
    connect(m_bar->menu(QStringLiteral("mnuFile")), &QMenu::aboutToShow, this, &dlgEditContact::refreshNoteTool);
    // Qt flips a checkable action when it is triggered. Flipping it back here lets runTool start
    // from the state before the click, so a command that is refused leaves the tick as it was.
    connect(m_bar, &CommandBar::toolClicked, this, [this](const QString&, const QString& name) {
        // A checkable tool takes the state its command gives it.
        if (name == QLatin1String("btnCash") || name == QLatin1String("btnNote"))
            m_bar->setChecked(kToolBand, name, !m_bar->isChecked(kToolBand, name));
        runTool(name);
    });
}

// Creates the header boxes, lays them out from one table and wires them up. Text and amount boxes
// are marked while typing and stored when finished; date boxes are stored on each change. Every
// box wired this way also gets the dialog as event filter, which handles Enter, Esc and the F7
// state.
void dlgEditContact::buildHeader(QWidget* page) {
    auto* g = new QGridLayout(page);
    // A text box of at most `maxLength` characters (0: no limit).
    auto line = [&](const char* name, int maxLength) {
        auto* e = new QLineEdit(page);
        e->setObjectName(QString::fromLatin1(name));
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        return e;
    };
    // Dates follow the order and separator of the session and may be left empty. The registration
    // date is the exception and has that permission taken away below.
    auto date = [&](const char* name) {
        auto* d = new DateBox(page);
        d->setObjectName(QString::fromLatin1(name));
        d->setDateOrder(common::CurrentSession.dateOrder, common::CurrentSession.dateSeparator);
        d->setMayBeEmpty(true);
        return d;
    };
    auto amount = [&](const char* name) {
        auto* a = new AmountBox(page);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    lstType = new QComboBox(page);
    lstType->setObjectName(QStringLiteral("lstType"));
    txtCTID = line("txtCTID", 20);
    txtCTName = line("txtCTName", 120);
    txtDate = date("txtDate");
    txtDate->setMayBeEmpty(false);
    txtCompanyID = line("txtCompanyID", 20);
    txtCTItem = line("txtCTItem", 120);
    txtAddress = line("txtAddress", 200);
    txtOtherName = line("txtOtherName", 120);
    txtAgent = line("txtAgent", 20);
    txtOtherAgent = line("txtOtherAgent", 20);
    txtAgentDate = date("txtAgentDate");
    txtBeginDate = date("txtBeginDate");
    txtEndDate = date("txtEndDate");
    txtBudget = amount("txtBudget");
    txtFinal = amount("txtFinal");
    txtYJ = amount("txtYJ");
    txtTotal = amount("txtTotal");
    txtBal = amount("txtBal");
    // The balance is a result, never typed: it is set from the header, recalculated when the total
    // changes, and read back after a cashier's save.
    txtBal->setReadOnly(true);
    txtBal->setFocusPolicy(Qt::NoFocus);
    txtTransacter = line("txtTransacter", 20);
    txtOtherInfo = line("txtOtherInfo", 200);
    txtItem1 = line("txtItem1", 200);
    txtItem2 = line("txtItem2", 200);
    txtExp = line("txtExp", 200);
    // The text of this box doubles as a closed flag: CanEditHeader and CanEditEntries compare it
    // with 是. Changing the word shown means changing those comparisons and ShowDocument too.
    txtClose = line("txtClose", 0);
    txtClose->setReadOnly(true);
    txtClose->setFocusPolicy(Qt::NoFocus);
    txtClose->setText(u("否"));

    auto* term = new QHBoxLayout;
    term->setContentsMargins(0, 0, 0, 0);
    term->addWidget(txtBeginDate);
    term->addWidget(new QLabel(u("至"), page));
    term->addWidget(txtEndDate);
    // Wraps both dates of the term in one widget, so that the pair fills a single cell of the
    // layout below.
    auto* termBox = new QWidget(page);
    termBox->setLayout(term);

    // The position in this list decides the place on the page, three label and box pairs to a row.
    // Inserting a cell shifts all that follow it.
    const std::vector<std::pair<const char*, QWidget*>> cells = {
        {"合同类别", lstType},         {"合同编号：", txtCTID},      {"合同名称：", txtCTName},
        {"登记日期：", txtDate},       {"对方单位码：", txtCompanyID}, {"合同项目", txtCTItem},
        {"项目地点", txtAddress},      {"对方名称", txtOtherName},   {"我方签约代表", txtAgent},
        {"对方签约代表", txtOtherAgent}, {"签约日期", txtAgentDate},   {"期限", termBox},
        {"预算价", txtBudget},         {"决算价", txtFinal},         {"押金", txtYJ},
        {"合同总额", txtTotal},        {"合同余额", txtBal},         {"经办人", txtTransacter},
        {"其它", txtOtherInfo},        {"项目1", txtItem1},          {"项目2", txtItem2},
        {"备注", txtExp},              {"合同是否结束", txtClose},
    };
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // Integer division gives the row and the remainder the pair of columns. Cell 7, 对方名称,
        // lands in row 7 / 3 = 2 with its label in column (7 % 3) * 2 = 2 and its box in column 3.
        const int row = int(i / 3), col = int(i % 3) * 2;
        auto* label = new QLabel(u(cells[i].first), page);
        label->setBuddy(cells[i].second);
        g->addWidget(label, row, col);
        g->addWidget(cells[i].second, row, col + 1);
    }
    // Boxes sit in the odd columns, so these take the spare width and the label columns stay
    // narrow.
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->setColumnStretch(5, 1);

    // textEdited fires for typing but not for setText, so filling a box from code does not mark
    // it. Code that changes a box on the user's behalf, as f7Command does, has to call
    // headerEdited itself.
    for (QLineEdit* e : {txtCTID, txtCTName, txtCompanyID, txtCTItem, txtAddress, txtOtherName, txtAgent,
                         txtOtherAgent, txtTransacter, txtOtherInfo, txtItem1, txtItem2, txtExp}) {
        connect(e, &QLineEdit::textEdited, this, [this, e] { headerEdited(e); });
        connect(e, &QLineEdit::editingFinished, this, [this, e] { storeHeaderBox(e); });
        e->installEventFilter(this);
    }
    for (AmountBox* a : {txtBudget, txtFinal, txtYJ, txtTotal}) {
        connect(a, &QLineEdit::textEdited, this, [this, a] { headerEdited(a); });
        connect(a, &QLineEdit::editingFinished, this, [this, a] { storeHeaderBox(a); });
        a->installEventFilter(this);
    }
    // Keeps the shown balance in step with the total while it is typed. During ShowDocument the
    // guard matters, because the total is filled in before the stored balance.
    connect(txtTotal, &AmountBox::valueChanged, this, [this] {
        if (!m_loading)
            UpdateShownBalance();
    });
    // textChanged also fires when code sets a date, so without the m_loading test filling the
    // boxes would write half-loaded values back to the header. Dates are not marked first;
    // storeHeaderBox takes them directly.
    for (DateBox* d : {txtDate, txtAgentDate, txtBeginDate, txtEndDate}) {
        connect(d, &QLineEdit::textChanged, this, [this, d] {
            if (!m_loading)
                storeHeaderBox(d);
        });
        d->installEventFilter(this);
    }
    // activated reports only a choice made by the user, so setCurrentIndex in fillTypeList and
    // ShowDocument does not come through here.
    connect(lstType, &QComboBox::activated, this, [this](int index) {
        if (m_loading || index < 0)
            return;
        header.FTypeID = lstType->itemData(index).toInt();
    });
    lstType->installEventFilter(this);

    // Where Enter goes.
    m_enterOrder = {lstType,      txtCTID,    txtCTName,     txtDate,   txtCTItem, txtAddress,
                    txtOtherName, txtAgent,   txtOtherAgent, txtAgentDate, txtBeginDate, txtEndDate,
                    txtBudget,    txtFinal,   txtYJ,         txtTotal,  txtTransacter, txtOtherInfo};
}

// Sets up the entry grid: column types, widths, locks and signals. Grid rows and columns count
// from 1, while the caption list and Qt's model indexes count from 0, hence the shifts by one.
void dlgEditContact::buildGrid() {
    vsP = new EntryGrid(m_place);
    vsP->setObjectName(QStringLiteral("vsP"));
    vsP->setCols(kEntryColumns);
    const QStringList heads = EntryColumnCaptions();
    // Column 1 takes caption 0. value() returns an empty string past the end, so a caption list
    // shorter than kEntryColumns leaves blank headings instead of reading out of range.
    for (int c = 1; c <= kEntryColumns; ++c)
        vsP->setColHeading(c, heads.value(c - 1));
    vsP->setColType(EntryCol::Deposit, EntryCellType::StaticText);
    vsP->setColAlignment(EntryCol::Deposit, 2);
    vsP->setColWidth(EntryCol::Deposit, 500);
    vsP->setColType(EntryCol::Date, EntryCellType::Text, 10);
    vsP->setColType(EntryCol::Exp, EntryCellType::Text, 200);
    vsP->setColWidth(EntryCol::Exp, 2400);
    vsP->setColType(EntryCol::VchText, EntryCellType::StaticText);
    vsP->setColWidth(EntryCol::VchText, 2000);
    vsP->setColType(EntryCol::Acct, EntryCellType::Text, 15);
    // Money received and money paid share one format. The range is symmetric around zero, so it
    // admits negative amounts.
    for (int c : {int(EntryCol::Received), int(EntryCol::Paid)}) {
        vsP->setColType(c, EntryCellType::Number);
        vsP->setColNumberRange(c, -9999999999999.99, 9999999999999.99, 2, false);
        vsP->setColWidth(c, 1500);
    }
    // Written by the voucher and the store, never typed.
    for (int c = EntryCol::Period; c <= EntryCol::Year; ++c) {
        // The loop relies on Period to Year being consecutive numbers in EntryCol. A column
        // inserted between them would become static text as well.
        vsP->setColType(c, EntryCellType::StaticText);
        vsP->setColWidth(c, 800);
    }
    // LockVoucherInfoColumn: the voucher text in the window's colour.
    vsP->cells().setBlockBackColor(-1, EntryCol::VchText, -1, EntryCol::VchText, palette().color(QPalette::Window));
    vsP->setLocked(-1, EntryCol::VchText, true);
    vsP->setLocked(-1, EntryCol::Year, true);
    vsP->setEnterAction(EntryGrid::EnterAction::Next);
    vsP->setRows(1);
    connect(vsP, &EntryGrid::editModeChanged, this, &dlgEditContact::onEditModeChanged);
    connect(vsP, &EntryGrid::leaveCell, this, &dlgEditContact::onLeaveCell);
    connect(vsP, &EntryGrid::keyDown, this, &dlgEditContact::onGridKey);
    // The deposit cell acts as a check box: one click ticks or clears it
    // (a double click is one click on it, and ticks as it always did).
    connect(vsP, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.column() + 1 == EntryCol::Deposit)
            toggleDeposit(index.row() + 1);
    });
    // Coming back to the grid has to set F7 again, since the header boxes change it as they take
    // the focus. Only the description and account columns have a picker in f7Command.
    connect(vsP, &EntryGrid::focusEntered, this, [this] {
        const int c = vsP->activeCol();
        m_bar->setEnabled(kToolBand, QStringLiteral("btnF7"), c == EntryCol::Exp || c == EntryCol::Acct);
    });
}

// ---------------------------------------------------------------------------
// State

bool dlgEditContact::CanEditHeader() const {
    // The mode is read from ContractToOpen(), not from header.mode. The signature and the closed
    // state come partly from what the dialog shows, so lblChecker and txtClose must be filled
    // before anyone asks; ShowDocument therefore sets the locks last.
    return CanEditContractHeader(ContractToOpen().mode, !lblChecker->text().trimmed().isEmpty(),
                                 header.FIsClose || txtClose->text() == u("是"));
}

// Answers for the document as a whole, and for a row above 0 also for that row. In Cashier mode
// such a row has to pass EntryVoucherOpen with its voucher's period, group and number, so one row
// may be locked while its neighbour is not.
bool dlgEditContact::CanEditEntries(int row) const {
    const bool closed = header.FIsClose || txtClose->text() == u("是");
    if (!CanEditContractEntries(ContractToOpen().mode, closed, m_initClosed))
        return false;
    if (row > 0 && ContractToOpen().mode == ContractMode::Cashier) {
        const EntryRowValues r = entryRow(row);
        return EntryVoucherOpen(m_db, r.period, r.group, r.num);
    }
    return true;
}

bool dlgEditContact::toolEnabled(const QString& name) const {
    return m_bar->isEnabled(kToolBand, name);
}

bool dlgEditContact::toolVisible(const QString& name) const {
    return m_bar->isVisible(kToolBand, name);
}

bool dlgEditContact::toolChecked(const QString& name) const {
    return m_bar->isChecked(kToolBand, name);
}

// Collects the tools that header.mode allows and then sets all of kModeTools in one pass, so a
// tool left out of the list is switched off. Tools that depend on the grid or the focus are
// handled after that. A new mode-dependent tool must be entered in kModeTools, or adding it to the
// list has no effect.
void dlgEditContact::EnableButtons() {
    static const char* const kModeTools[] = {"btnNew",   "btnSave",   "btnRestore", "btnCheck",  "btnExitCT",
                                             "btnTreasurer", "btnCreateVch", "btnFirsted", "btnPrve", "btnNext",
                                             "btnLast"};
    QStringList on;
    // Moving between contracts needs a navigator to be set; without one the four buttons stay off
    // in every mode.
    const bool nav = bool(CurrentContractNavigator());
    auto navigation = [&] {
        if (nav)
            on << QStringLiteral("btnFirsted") << QStringLiteral("btnPrve") << QStringLiteral("btnNext")
               << QStringLiteral("btnLast");
    };
    switch (header.mode) {
    case ContractMode::View: navigation(); break;
    case ContractMode::New:
        on << QStringLiteral("btnNew") << QStringLiteral("btnSave") << QStringLiteral("btnRestore");
        break;
    case ContractMode::Modify:
        // A signed or closed contract can be opened in Modify with nothing left to edit, and then
        // saving is not offered.
        if (CanEditHeader() || CanEditEntries())
            on << QStringLiteral("btnSave");
        on << QStringLiteral("btnRestore");
        navigation();
        break;
    case ContractMode::Check: on << QStringLiteral("btnCheck"); navigation(); break;
    case ContractMode::Close: on << QStringLiteral("btnExitCT"); navigation(); break;
    case ContractMode::Cashier:
        on << QStringLiteral("btnSave") << QStringLiteral("btnRestore") << QStringLiteral("btnTreasurer");
        if (m_initClosed)
            on << QStringLiteral("btnCreateVch");
        navigation();
        break;
    default: break;
    }
    for (const char* t : kModeTools)
        m_bar->setEnabled(kToolBand, QLatin1String(t), on.contains(QLatin1String(t)));
    // Runs after the loop and so has the last word on btnCreateVch. It tests the mode in
    // ContractToOpen(), where the switch above tests header.mode.
    m_bar->setEnabled(kToolBand, QStringLiteral("btnCreateVch"),
                      ContractToOpen().mode == ContractMode::Cashier && m_initClosed);
    m_bar->setEnabled(kToolBand, QStringLiteral("btnLookVch"), m_place->currentWidget() == vsP);
    // Deleting needs the grid in view and an active row that holds data. The order of the test
    // means that the row is read only while the grid is showing.
    m_bar->setEnabled(kToolBand, QStringLiteral("btnDeleteEnt"),
                      m_place->currentWidget() == vsP && entryRow(vsP->activeRow()).holdsData());
    // F7 stays off until the focus next enters a header box with a picker or the grid; eventFilter
    // and focusEntered switch it on there.
    m_bar->setEnabled(kToolBand, QStringLiteral("btnF7"), false);
}

// Text and amount boxes become read-only, so their text can still be selected and copied, while
// dates and the type list are disabled outright. Call it again whenever the signature, the closed
// state or the mode changes.
void dlgEditContact::applyHeaderLocks() {
    const bool edit = CanEditHeader();
    for (QLineEdit* e : {txtCTID, txtCTName, txtCompanyID, txtCTItem, txtAddress, txtOtherName, txtAgent,
                         txtOtherAgent, txtTransacter, txtOtherInfo, txtItem1, txtItem2, txtExp})
        e->setReadOnly(!edit);
    for (AmountBox* a : {txtBudget, txtFinal, txtYJ, txtTotal})
        a->setReadOnly(!edit);
    for (DateBox* d : {txtDate, txtAgentDate, txtBeginDate, txtEndDate})
        d->setEnabled(edit);
    lstType->setEnabled(edit);
    txtNote->setReadOnly(!edit);
}

// Fills the list with the type name as text and its id as item data, which ShowDocument later
// searches with findData. The old m_loading value is put back at the end because ShowDocument
// calls this in the middle of its own loading.
void dlgEditContact::fillTypeList() {
    m_typesFilled = true;
    const bool loading = m_loading;
    m_loading = true;
    lstType->clear();
    for (const ContractTypeRow& t : ReadContractTypes(m_db))
        lstType->addItem(t.name, t.id);
    if (lstType->count() > 0)
        lstType->setCurrentIndex(0);
    m_loading = loading;
}

void dlgEditContact::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Where the focus starts: the number of a new contract, else the type.
    if (header.mode == ContractMode::New)
        txtCTID->setFocus();
}

// ---------------------------------------------------------------------------
// Loading and showing

void dlgEditContact::btnLoadTrigger_Click(bool value) {
    // A true value only calls the method again with false, and that inner call does the loading.
    // Either argument therefore loads the document once.
    if (value) {
        btnLoadTrigger_Click(false);
        return;
    }
    LoadDocument();
    m_bar->setEnabled(kToolBand, QStringLiteral("btnF7"), false);
    ShowDocument(true);
}

// Fills header and entries for the contract named in ContractToOpen(), without showing a loaded
// one; the caller follows with ShowDocument. It reads into local copies, so the members are
// replaced only by a complete document.
void dlgEditContact::LoadDocument() {
    m_changed = false;
    if (ContractToOpen().mode == ContractMode::New) {
        NewContract();
        return;
    }
    ContractHeader h;
    h.FID = ContractToOpen().number;
    std::vector<ContractLine> e;
    // A contract that cannot be loaded leaves the dialog with a blank one, whose header.mode is
    // New whatever mode was asked for.
    if (!LoadContract(m_db, h, e)) {
        NewContract();
        return;
    }
    header = h;
    entries = std::move(e);
    // Has to follow the copy from h, which overwrites the whole header including its mode.
    header.mode = ContractToOpen().mode;
}

// With full set, every header box, label and lock is refreshed; without it only the grid and the
// buttons are, and text being typed in the header is left alone.
void dlgEditContact::ShowDocument(bool full) {
    if (full) {
        // Stops the date, note and total handlers from taking these values for user changes.
        m_loading = true;
        txtCTID->setText(header.FID);
        txtCTName->setText(header.FName);
        txtDate->setDate(header.FDate);
        txtCompanyID->setText(header.FCompanyID);
        txtCTItem->setText(header.FItem);
        txtAddress->setText(header.FAddress);
        txtOtherName->setText(header.FOtherName);
        txtAgent->setText(header.FAgent);
        txtOtherAgent->setText(header.FOtherAgent);
        txtAgentDate->setDate(header.FAgentDate);
        txtBeginDate->setDate(header.FBeginDate);
        txtEndDate->setDate(header.FEndDate);
        txtBudget->setValue(header.FBudget);
        txtFinal->setValue(header.FFinal);
        txtYJ->setValue(header.FYJ);
        txtTotal->setValue(header.FTotal);
        txtBal->setValue(header.balance);
        txtTransacter->setText(header.FTransacter);
        txtOtherInfo->setText(header.FOtherInfo);
        txtItem1->setText(header.FItem1);
        txtItem2->setText(header.FItem2);
        txtExp->setText(header.FExp);
        txtClose->setText(header.FIsClose ? u("是") : u("否"));
        // A note of nothing but blanks is shown as empty; any other note keeps its leading and
        // trailing space.
        txtNote->setPlainText(header.FNote.trimmed().isEmpty() ? QString() : header.FNote);
        lblPreparer->setText(header.FPreparer);
        lblChecker->setText(header.FChecker);
        lblCasher->setText(header.FCasher);
        if (!m_typesFilled)
            fillTypeList();
        // findData gives -1 for a type that is no longer listed. An existing contract then shows
        // no type at all, and CheckHeader refuses to save it until one is chosen.
        int type = lstType->findData(header.FTypeID);
        // A new contract takes the first type.
        if (type < 0 && header.mode == ContractMode::New && lstType->count() > 0) {
            type = 0;
            header.FTypeID = lstType->itemData(0).toInt();
        }
        lstType->setCurrentIndex(type);
        m_loading = false;
        // The boxes now match the header, so marks left from earlier typing must go; otherwise the
        // next store would count them as changes.
        m_marked.clear();
        applyHeaderLocks();
    }
    // The grid is filled before the buttons are set because btnDeleteEnt depends on what the
    // active row holds.
    FillEntryGrid();
    EnableButtons();
}

// Clears the boxes and resets the header side by side. With m_loading set nothing flows from one
// to the other, so a default added to the boxes has to be repeated in the header below.
void dlgEditContact::NewContract() {
    m_loading = true;
    for (QLineEdit* e : {txtCTID, txtCTName, txtCTItem, txtExp, txtOtherName, txtAgent, txtOtherAgent, txtItem1,
                         txtItem2, txtCompanyID, txtAddress, txtOtherInfo, txtTransacter})
        e->clear();
    txtNote->clear();
    lblCasher->clear();
    lblChecker->clear();
    lblPreparer->setText(common::CurrentSession.userName);
    txtClose->setText(u("否"));
    // Read once, so the boxes and the header get the same day even if midnight passes in between.
    const QDate today = QDate::currentDate();
    for (DateBox* d : {txtDate, txtAgentDate, txtBeginDate})
        d->setDate(today);
    // The term ends one day after it begins: a contract started on 31 March is given 1 April. The
    // header gets the same date further down.
    txtEndDate->setDate(today.addDays(1));
    for (AmountBox* a : {txtTotal, txtYJ, txtBudget, txtFinal, txtBal})
        a->setValue(Money());

    const ContractHeader blank;
    header = blank;
    entries.clear();
    // Set after the blank header is assigned, which would otherwise wipe it.
    header.mode = ContractMode::New;
    // The type list is not cleared with the other boxes, so a contract added right after a save
    // starts with the type of the one before.
    if (lstType->currentIndex() >= 0)
        header.FTypeID = lstType->currentData().toInt();
    header.FAgentDate = header.FDate = header.FBeginDate = today;
    header.FEndDate = today.addDays(1);
    header.FPreparer = common::CurrentSession.userName;
    m_loading = false;
    m_marked.clear();
    m_changed = false;
    FillEntryGrid();
    applyHeaderLocks();
    EnableButtons();
    txtCTID->setFocus();
}

// Marks a box as holding text the header does not have yet. If the header may not be edited, the
// typed text is replaced by the stored value instead. A box is listed once however many keys are
// pressed.
void dlgEditContact::headerEdited(QWidget* box) {
    if (m_loading)
        return;
    if (!CanEditHeader()) {
        showHeaderBox(box);
        return;
    }
    if (std::find(m_marked.begin(), m_marked.end(), box) == m_marked.end())
        m_marked.push_back(box);
    m_changed = true;
}

// Puts the stored value back into the one box given and takes it off the marked list, which is how
// Esc and refused typing are undone. The set helper compares pointers, so the other boxes are not
// touched.
void dlgEditContact::showHeaderBox(QWidget* box) {
    const bool loading = m_loading;
    m_loading = true;
    auto set = [&](QLineEdit* e, const QString& t) {
        if (box == e)
            e->setText(t);
    };
    set(txtCTID, header.FID);
    set(txtCTName, header.FName);
    set(txtCompanyID, header.FCompanyID);
    set(txtCTItem, header.FItem);
    set(txtAddress, header.FAddress);
    set(txtOtherName, header.FOtherName);
    set(txtAgent, header.FAgent);
    set(txtOtherAgent, header.FOtherAgent);
    set(txtTransacter, header.FTransacter);
    set(txtOtherInfo, header.FOtherInfo);
    set(txtItem1, header.FItem1);
    set(txtItem2, header.FItem2);
    set(txtExp, header.FExp);
    if (box == txtBudget) txtBudget->setValue(header.FBudget);
    if (box == txtFinal) txtFinal->setValue(header.FFinal);
    if (box == txtYJ) txtYJ->setValue(header.FYJ);
    if (box == txtTotal) txtTotal->setValue(header.FTotal);
    if (box == txtDate) txtDate->setDate(header.FDate);
    if (box == txtNote) txtNote->setPlainText(header.FNote.trimmed().isEmpty() ? QString() : header.FNote);
    m_loading = loading;
    m_marked.erase(std::remove(m_marked.begin(), m_marked.end(), box), m_marked.end());
    // Selects the restored value so that the next key replaces it. The note is not a QLineEdit and
    // keeps its cursor instead.
    if (auto* e = qobject_cast<QLineEdit*>(box))
        e->selectAll();
}

void dlgEditContact::storeHeaderBox(QWidget* box) {
    if (m_loading)
        return;
    // Dates are kept as they change.
    if (box == txtDate) header.FDate = txtDate->date();
    else if (box == txtAgentDate) header.FAgentDate = txtAgentDate->date();
    else if (box == txtBeginDate) header.FBeginDate = txtBeginDate->date();
    else if (box == txtEndDate) header.FEndDate = txtEndDate->date();
    // A box that was merely visited has no mark and ends here, so tabbing through the header
    // changes nothing. Date boxes, already stored above, end here as well.
    if (std::find(m_marked.begin(), m_marked.end(), box) == m_marked.end())
        return;
    // Number, name, item and note are stored exactly as typed; the other text boxes lose
    // surrounding blanks. Tests on the contract number therefore trim it themselves.
    auto trimmed = [](QLineEdit* e) { return e->text().trimmed(); };
    if (box == txtCTID) header.FID = txtCTID->text();
    else if (box == txtCTName) header.FName = txtCTName->text();
    else if (box == txtCTItem) header.FItem = txtCTItem->text();
    else if (box == txtCompanyID) header.FCompanyID = trimmed(txtCompanyID);
    else if (box == txtAddress) header.FAddress = trimmed(txtAddress);
    else if (box == txtOtherName) header.FOtherName = trimmed(txtOtherName);
    else if (box == txtAgent) header.FAgent = trimmed(txtAgent);
    else if (box == txtOtherAgent) header.FOtherAgent = trimmed(txtOtherAgent);
    else if (box == txtTransacter) header.FTransacter = trimmed(txtTransacter);
    else if (box == txtOtherInfo) header.FOtherInfo = trimmed(txtOtherInfo);
    else if (box == txtItem1) header.FItem1 = trimmed(txtItem1);
    else if (box == txtItem2) header.FItem2 = trimmed(txtItem2);
    else if (box == txtExp) header.FExp = trimmed(txtExp);
    else if (box == txtBudget) header.FBudget = txtBudget->value();
    else if (box == txtFinal) header.FFinal = txtFinal->value();
    else if (box == txtYJ) header.FYJ = txtYJ->value();
    else if (box == txtTotal) header.FTotal = txtTotal->value();
    else if (box == txtNote) header.FNote = txtNote->toPlainText();
    m_marked.erase(std::remove(m_marked.begin(), m_marked.end(), box), m_marked.end());
    if (CanEditHeader() || CanEditEntries())
        m_changed = true;
}

// Walks a copy, because storeHeaderBox removes each box from m_marked and would invalidate the
// iterators of a loop over the member.
void dlgEditContact::storeAllHeaderBoxes() {
    const std::vector<QWidget*> marked = m_marked;
    for (QWidget* box : marked)
        storeHeaderBox(box);
}

// Sees the events of the header boxes before they do. It sets the F7 tool by the box that gains
// the focus and takes over Enter, Esc and some movement keys; returning true means the box and the
// dialog never get the key.
bool dlgEditContact::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::FocusIn && box) {
        // These are the header boxes that f7Command can serve, so the two lists have to be changed
        // together.
        const bool f7 = box == txtCompanyID || box == txtOtherName || box == txtAgent || box == txtTransacter ||
                        box == txtExp;
        m_bar->setEnabled(kToolBand, QStringLiteral("btnF7"), f7);
    }
    if (event->type() != QEvent::KeyPress || !box)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool picker = box == txtOtherName || box == txtAgent || box == txtTransacter;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Enter is swallowed here, so the box will not send editingFinished for it; its value has
        // to be stored before the focus moves.
        storeHeaderBox(box);
        QWidget* next = nullptr;
        auto at = std::find(m_enterOrder.begin(), m_enterOrder.end(), box);
        // Jumps that differ from m_enterOrder are tested first. After txtOtherInfo comes the note
        // or the grid, whichever is showing. The boxes outside the list form a chain of their own,
        // from txtItem1 through txtItem2, txtCompanyID and txtExp back to lstType.
        if (box == txtTotal || box == txtBal) next = txtTransacter;
        else if (box == txtOtherInfo) next = m_place->currentWidget() == txtNote ? static_cast<QWidget*>(txtNote) : vsP;
        else if (box == txtItem1) next = txtItem2;
        else if (box == txtItem2) next = txtCompanyID;
        else if (box == txtCompanyID) next = txtExp;
        else if (box == txtExp) next = lstType;
        else if (at != m_enterOrder.end() && at + 1 != m_enterOrder.end()) next = *(at + 1);
        if (next) {
            next->setFocus();
            if (auto* e = qobject_cast<QLineEdit*>(next))
                e->selectAll();
        }
        return true;
    }
    case Qt::Key_Escape:
        // A box being changed gets its value back; otherwise Esc closes.
        if (std::find(m_marked.begin(), m_marked.end(), box) != m_marked.end() && !picker) {
            // Restoring also removes the mark, so a second Esc in the same box goes on to the
            // dialog and closes it.
            showHeaderBox(box);
            return true;
        }
        return QDialog::eventFilter(watched, event);
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (picker || box == txtExp)
            return true;
        break;
    // In the remarks box these keys stop here. Let through, they could reach keyPressEvent and
    // switch to another contract.
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (box == txtExp)
            return true;
        break;
    default: break;
    }
    return QDialog::eventFilter(watched, event);
}

// Receives keys that the focused control did not use; Home in a text box, for example, still moves
// the cursor. The state of btnFirsted stands for all four moves, since EnableButtons switches them
// as a group.
void dlgEditContact::keyPressEvent(QKeyEvent* event) {
    if (m_bar->isEnabled(kToolBand, QStringLiteral("btnFirsted"))) {
        // Home, PageUp, PageDown and End become directions 0 to 3 for NavigateContract. Only keys
        // without modifiers count, so Ctrl+Home goes to QDialog.
        static const std::pair<int, int> kMoves[] = {
            {Qt::Key_Home, 0}, {Qt::Key_PageUp, 1}, {Qt::Key_PageDown, 2}, {Qt::Key_End, 3}};
        for (auto [key, direction] : kMoves)
            if (event->key() == key && event->modifiers() == Qt::NoModifier) {
                NavigateContract(direction);
                return;
            }
    }
    QDialog::keyPressEvent(event);
}

// Opens the picker that belongs to the given box or grid column and enters the choice. The picker
// opens even where editing is not allowed, so the lists can still be looked through, but the
// choice is then dropped.
void dlgEditContact::f7Command(QWidget* box) {
    // While a cell is being edited the focus lies in an editor inside the grid, not in vsP itself,
    // hence the ancestor test.
    if (box == vsP || (box && vsP->isAncestorOf(box))) {
        const int row = vsP->activeRow(), col = vsP->activeCol();
        const EntryRowValues r = entryRow(row);
        // Opening entries are fixed once the initialisation is closed, even if the rest of the
        // grid may still be edited.
        const bool may = CanEditEntries(row) && !(r.init && m_initClosed);
        if (col == EntryCol::Exp) {
            const QString text = common::PickStandardDescription();
            if (!text.trimmed().isEmpty() && may) {
                vsP->setText(row, col, text);
                m_changed = true;
            }
        } else if (col == EntryCol::Acct) {
            QString code = vsP->text(row, col);
            bool detail = false;
            if (db::PickAccount(m_db, code, detail) && may) {
                vsP->setText(row, col, code);
                m_changed = true;
            }
        }
        return;
    }
    if (box == txtCompanyID || box == txtOtherName || box == txtAgent || box == txtTransacter) {
        auto* e = static_cast<QLineEdit*>(box);
        const int cls = box == txtCompanyID || box == txtOtherName ? 1 : 3;
        // Only txtCompanyID holds a code that the picker can start from. The other boxes hold
        // names, so for them the code starts empty and the chosen item's name is entered
        // afterwards.
        QString code = box == txtCompanyID ? e->text().trimmed() : QString();
        bool detail = false;
        if (!db::PickItemOfClass(m_db, cls, code, detail) || !CanEditHeader())
            return;
        e->setText(box == txtCompanyID ? code : db::GetItemName(m_db, cls, code));
        // setText raises no textEdited, so the box is marked by hand first; storeHeaderBox would
        // pass over an unmarked box.
        headerEdited(e);
        storeHeaderBox(e);
    } else if (box == txtExp) {
        const QString text = common::PickStandardDescription();
        if (text.trimmed().isEmpty() || !CanEditHeader())
            return;
        // Inserts at the cursor and replaces selected text only, so a standard phrase can be added
        // to remarks already written.
        txtExp->insert(text);
        headerEdited(txtExp);
        storeHeaderBox(txtExp);
    }
}

// ---------------------------------------------------------------------------
// Saving and leaving

bool dlgEditContact::moveFocusToSink() {
    // Brings everything still being typed into the document, as clicking a tool does not take the
    // focus away. False means that a grid edit was refused and the caller must stop.
    if (vsP->editMode()) {
        // Remembered before the edit ends, so that the test below can tell whether the grid stayed
        // in the same cell.
        const int row = vsP->activeRow(), col = vsP->activeCol();
        vsP->endEdit(true);
        // A refused counter account keeps the user in its cell.
        if (col == EntryCol::Acct && vsP->text(row, col).isEmpty() && vsP->activeRow() == row &&
            vsP->activeCol() == col && vsP->editMode())
            return false;
    }
    storeAllHeaderBoxes();
    return true;
}

// Stores pending text, then stops at the first problem, tells the user and puts the focus in the
// box concerned. A number or name made only of blanks counts as empty.
bool dlgEditContact::CheckHeader() {
    storeAllHeaderBoxes();
    if (txtCTID->text().trimmed().isEmpty()) {
        common::ShowInfo(u("合同编号不能为空！ "));
        txtCTID->setFocus();
        return false;
    }
    if (txtCTName->text().trimmed().isEmpty()) {
        common::ShowInfo(u("合同名称不能为空！ "));
        txtCTName->setFocus();
        return false;
    }
    if (lstType->currentIndex() < 0) {
        common::ShowInfo(u("请选择合同类别！ "));
        lstType->setFocus();
        return false;
    }
    // A total of zero or less is allowed but has to be confirmed; a positive total skips the
    // question.
    if (txtTotal->value() <= Money() && !common::AskYesNo(u("合同总额为0,是否继续?"), 1)) {
        txtTotal->setFocus();
        return false;
    }
    return true;
}

// Each step may refuse, and a refusal returns before m_changed is cleared, so a later ConfirmLeave
// still offers to save. Entries are collected only after the header has passed its checks, and
// nothing is written until both are accepted.
bool dlgEditContact::SaveDocument() {
    if (!moveFocusToSink())
        return false;
    if (!CheckHeader())
        return false;
    // Number, name and type are taken straight from the controls, whether or not their boxes were
    // marked.
    header.FID = txtCTID->text();
    header.FName = txtCTName->text();
    header.FTypeID = lstType->currentData().toInt();
    if (!CollectEntries(entryRows(), m_initClosed, ContractVouchersRequired(m_db), prefInt(m_db, 5), header,
                        entries))
        return false;
    header.FPreparer = lblPreparer->text();
    if (!SaveContract(m_db, header, entries)) {
        common::ShowInfo(u("保存合同单据失败！"));
        return false;
    }
    // Saved entries are opening records while the initialisation is open.
    for (std::size_t i = 0; i < entries.size(); ++i)
        vsP->setText(int(i) + 1, EntryCol::Init, entries[i].FIsInit ? QStringLiteral("1") : QStringLiteral("0"));
    // After its first save a contract either gives way to a blank one, if FAddAfterSave is set, or
    // stays on screen. In that case its mode turns to Modify, so the next save does not treat it
    // as new.
    if (header.mode == ContractMode::New) {
        if (ContractPrefFlag(m_db, "FAddAfterSave")) {
            NewContract();
        } else {
            header.mode = ContractMode::Modify;
            ContractToOpen().number = header.FID;
        }
    } else if (header.mode == ContractMode::Cashier) {
        const bool loading = m_loading;
        m_loading = true;
        // The balance is read back from the database after the cashier's entries have been
        // written, with the handlers silenced while the box is set.
        txtBal->setValue(GetContractBalance(m_db, header.FID));
        m_loading = loading;
    }
    m_changed = false;
    m_savedHere = true;
    return true;
}

// Returns true when the current contract may be left. With nothing editable there is nothing to
// lose, so it agrees without a question.
bool dlgEditContact::ConfirmLeave() {
    if (!CanEditHeader() && !CanEditEntries())
        return true;
    // Has to come before m_changed is tested, because storing a pending box may be what sets it.
    if (!moveFocusToSink())
        return false;
    // Without a contract number the document could not pass CheckHeader, so it is left without
    // offering to save.
    if (!m_changed || txtCTID->text().trimmed().isEmpty())
        return true;
    common::Ui().beep();
    const int answer =
        common::ShowMessageBox(u("合同号为") + txtCTID->text().trimmed() + u("号合同已经过修改，是否保存修改后的合同单据？"),
                               common::MsgStyle::YesNoCancel | common::MsgStyle::Question, u("系统提示"));
    // Yes lets the user leave only if the save succeeds; a refused check keeps the dialog on this
    // contract.
    if (answer == common::MsgResult::Yes)
        return SaveDocument();
    // No leaves and drops the changes, while Cancel gives false and stays.
    return answer == common::MsgResult::No;
}

}  // namespace qb::contacts
