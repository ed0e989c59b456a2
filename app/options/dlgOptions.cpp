/*
 * Builds and runs the account-set options dialog. The constructor builds the pages and load()
 * fills them; edits then stay in the widgets and in m_groups until btnOK_Click() has put its
 * questions, gathers everything into one OptionsSave and passes it to SaveAccountSetOptions().
 * Stock locations, received templates and the advanced options are handled by their own buttons
 * outside that OptionsSave, so Cancel does not take them back. ApplyOptionRights() decides what
 * can be used from the user's right and from the state of the lists, so it runs after the lists
 * are filled. Hidden pages and boxes are built, loaded and read like the others, which keeps their
 * values in the save.
 */
#include "app/options/dlgOptions.h"

#include "admin/admin_globals.h"
#include "admin/rights.h"
#include "app/options/dlgAdvance.h"
#include "app/options/options_consolidation.h"
#include "app/options/options_save.h"
#include "common/app_session.h"
#include "common/commands/command_table.h"
#include "common/file_dialogs.h"
#include "common/form_helpers.h"
#include "common/input_box.h"
#include "common/messages.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "db/glpref.h"
#include "db/group_flags.h"
#include "db/ini_settings.h"
#include "db/lookups.h"
#include "db/oplog.h"
#include "exchange/consolidation/dlgRecvCsModule.h"
#include "platform/sql/db.h"
#include "voucher/account_alert.h"
#include "voucher/dlgEditCy.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qb::app {

namespace {

// These are positions in the order of the addTab() calls in buildPages(); a page inserted before
// them shifts both.
constexpr int kTabConsolidation = 5;
constexpr int kTabPurchase = 6;

// Right to change the account-set options.
constexpr int kOptionsObjectType = 90;
constexpr int kOptionsMask = 128;

// Returns the widget with its own type, so that creating, naming and assigning it fit in one
// expression.
template <typename W>
W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Cuts what is typed or pasted into a line edit to a length in GBK bytes,
// as names are measured (and as the columns behind the boxes hold them).
void limitBytes(QLineEdit* edit, int maxBytes) {
    // A limit of 0 or less means that the length is not restricted.
    if (maxBytes <= 0)
        return;
    // setText() emits textChanged again, but the shortened text passes the test, so the second
    // round ends it. With a limit of 8, five Chinese characters count 10 bytes and are cut to
    // four.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, maxBytes](const QString& text) {
        if (common::ByteLen(text) > maxBytes)
            edit->setText(common::LeftBytes(text, maxBytes));
    });
}

QLineEdit* byteLimitedEdit(QWidget* parent, const char* name, int maxBytes) {
    auto* edit = named(new QLineEdit(parent), name);
    limitBytes(edit, maxBytes);
    return edit;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const char* caption) {
    return named(new QCheckBox(QString::fromUtf8(caption), parent), name);
}

// Blank or non-numeric text gives 0, so empty cashier boxes read as year 0, period 0.
int wholeNumber(const QLineEdit* edit) { return edit->text().trimmed().toInt(); }

QString textOrBlank(const QString& t) { return t; }

}  // namespace

// The dialog keeps a reference to db, which must outlive it. load() comes last because it writes
// into widgets that buildPages() creates.
dlgOptions::dlgOptions(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgOptions"));
    setWindowTitle(QStringLiteral("账套选项"));
    buildPages();
    common::PrepareForm(this, common::FormFlags::Dialog);
    load();
}

void dlgOptions::buildPages() {
    m_tabs = named(new QTabWidget(this), "tabOptions");

    // 0: account-set parameters.
    const OptionDisplay d = LoadOptionDisplay(m_db, common::CurrentSession);
    auto* page0 = new QWidget;
    auto* setup = new QGroupBox(QStringLiteral("建账设置"), page0);
    auto* form0 = new QFormLayout(setup);
    m_company = byteLimitedEdit(setup, "txtCompany", PrefTextLimit(m_db, 2, 100));
    form0->addRow(QStringLiteral("账套名称："), m_company);
    // Each caption is padded with full-width spaces to nine characters, so the values that follow
    // start in one column.
    const std::pair<const char*, QString> shown[] = {
        {"记账本位币：　　　", d.baseCurrency},   {"科目级数：　　　　", d.codeLevels},
        {"科目代码结构：　　", d.codeStructure},  {"会计年度起始日期：", d.yearStart},
        {"会计年度期间个数：", d.periodsInYear},  {"会计期间天数：　　", d.daysPerPeriod},
        {"账套启用会计期间：", d.startPeriod},    {"账套当前会计期间：", d.currentPeriod}};
    for (const auto& [caption, value] : shown)
        form0->addRow(new QLabel(QString::fromUtf8(caption) + value, setup));
    (new QVBoxLayout(page0))->addWidget(setup);
    common::StylePageWindow(page0, 8);
    m_tabs->addTab(page0, QStringLiteral("账套参数"));

    // 1: special accounts.
    auto* page1 = new QWidget;
    auto* l1 = new QVBoxLayout(page1);
    l1->addWidget(named(new QLabel(QStringLiteral("现金：　　") + d.cashAccount, page1), "lblCashAc"));
    l1->addWidget(named(new QLabel(QStringLiteral("银行存款：") + d.bankAccounts, page1), "lblBankAc"));
    l1->addWidget(named(new QLabel(QStringLiteral("本年利润：") + d.earnAccount, page1), "lblEarnAc"));
    l1->addStretch();
    common::StylePageWindow(page1, 8);
    m_tabs->addTab(page1, QStringLiteral("特别科目"));

    // 2: vouchers, with the voucher groups and settlement methods on top.
    auto* page2 = new QWidget;
    auto* options = new QGroupBox(QStringLiteral("选项"), page2);
    auto* l2 = new QVBoxLayout(options);
    auto* lists = new QHBoxLayout;
    auto* groupFrame = new QGroupBox(QStringLiteral("凭证字"), options);
    auto* gl = new QGridLayout(groupFrame);
    m_groupList = named(new QListWidget(groupFrame), "lstVchGroup");
    m_groupList->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    gl->addWidget(m_groupList, 0, 0, 5, 1);
    m_addGroup = named(new QPushButton(QStringLiteral("新增..."), groupFrame), "btnAddGroup");
    m_delGroup = named(new QPushButton(QStringLiteral("删除"), groupFrame), "btnDelGroup");
    m_modifyGroup = named(new QPushButton(QStringLiteral("修改..."), groupFrame), "btnModifyGroup");
    m_moveUp = named(new QPushButton(QStringLiteral("↑"), groupFrame), "btnMoveUp");
    m_moveDown = named(new QPushButton(QStringLiteral("↓"), groupFrame), "btnMoveDown");
    gl->addWidget(m_addGroup, 0, 1);
    gl->addWidget(m_delGroup, 1, 1);
    gl->addWidget(m_modifyGroup, 2, 1);
    gl->addWidget(m_moveUp, 3, 1);
    gl->addWidget(m_moveDown, 4, 1);
    lists->addWidget(groupFrame, 2);
    auto* settleFrame = new QGroupBox(QStringLiteral("结算方式"), options);
    auto* sl = new QGridLayout(settleFrame);
    m_newSettle = byteLimitedEdit(settleFrame, "txtNewSettle",
                                  ColumnTextLimit(m_db, QStringLiteral("GLSettle"), QStringLiteral("FSettCode"), 8));
    m_addSettle = named(new QPushButton(QStringLiteral("新增>>"), settleFrame), "btnAddSettle");
    m_settles = named(new QListWidget(settleFrame), "lstSettles");
    m_delSettle = named(new QPushButton(QStringLiteral("删除"), settleFrame), "btnDelSettle");
    m_cheque = named(new QComboBox(settleFrame), "lstCheque");
    sl->addWidget(m_newSettle, 0, 0);
    sl->addWidget(m_addSettle, 1, 0);
    sl->addWidget(m_settles, 0, 1, 3, 1);
    sl->addWidget(m_delSettle, 2, 0);
    sl->addWidget(new QLabel(QStringLiteral("支票结算方式："), settleFrame), 3, 0);
    sl->addWidget(m_cheque, 3, 1);
    lists->addWidget(settleFrame, 1);
    l2->addLayout(lists);
    m_checkVch = checkBox(options, "chkCheckVch", "凭证过账前必须经过审核");
    m_groupVch = checkBox(options, "chkGroupVch", "凭证需要凭证字");
    m_modifyVchNum = checkBox(options, "chkModifyVchNum", "增加和修改凭证时允许改变凭证字号");
    m_converseCal = checkBox(options, "chkConverseCal", "输入外币凭证时由本位币自动折算原币");
    m_autoNum = checkBox(options, "chkAutoNum", "凭证录入时自动填补断号");
    m_symmetry = checkBox(options, "chkSymmetry", "凭证借贷双方都必须有");
    m_singleEntry = checkBox(options, "chkSingleEntry", "检测单条分录凭证");
    m_addAfterSave = checkBox(options, "chkEmpty", "凭证保存后立即新增");
    m_helperCode = checkBox(options, "chkHelperCode", "助记码提示");
    m_ctVch = checkBox(options, "ChkCTVch", "合同兑现信息必须生成凭证");
    m_allowModifyIC = checkBox(options, "ChkAllowModifyICbillVch", "允许删除业务单据生成的凭证");
    m_warningNegPrice = checkBox(options, "chkWarningNegPrice", "凭证录入时数量金额核算强制单价不为负数");
    m_autoPost = checkBox(options, "chkAutoPost", "非固定资产凭证保存后立即过账");
    m_acctAlert = checkBox(options, "ChkAcctAlert", "保存凭证时预警");
    auto* boxes = new QGridLayout;
    // The order of this array is the order on the page, two boxes to a row: index 5, m_symmetry,
    // lands in row 2, column 1.
    QCheckBox* all[] = {m_checkVch,    m_groupVch,   m_modifyVchNum,    m_converseCal, m_autoNum,
                        m_symmetry,    m_singleEntry, m_addAfterSave,   m_helperCode,  m_ctVch,
                        m_allowModifyIC, m_warningNegPrice, m_autoPost, m_acctAlert};
    int i = 0;
    for (QCheckBox* b : all) {
        boxes->addWidget(b, i / 2, i % 2);
        ++i;
    }
    l2->addLayout(boxes);
    // Hidden but still loaded and read, so OK passes its stored value on unchanged. Its cell in
    // the grid stays empty.
    m_allowModifyIC->setVisible(false);
    (new QVBoxLayout(page2))->addWidget(options);
    common::StylePageWindow(page2, 8);
    m_tabs->addTab(page2, QStringLiteral("凭证"));

    // 3: books.
    auto* page3 = new QWidget;
    auto* l3 = new QVBoxLayout(page3);
    m_printJnl = checkBox(page3, "chkPrintJnl", "可以在明细账中打印日记账");
    l3->addWidget(m_printJnl);
    auto* balFrame = new QGroupBox(QStringLiteral("账簿余额方向"), page3);
    auto* bl = new QVBoxLayout(balFrame);
    bl->addWidget(new QLabel(
        QStringLiteral("账簿或试算平衡表等输出资料中，科目余额的借贷方向的确定有如下两种方式，选择其中一种："),
        balFrame));
    // Radio buttons under the same parent exclude each other, so these two need no button group as
    // long as both stay children of balFrame.
    m_autoBalDC = named(new QRadioButton(QStringLiteral("根据余额正负自动调节(余额数值都是正数或零)"), balFrame),
                        "optAutoBalDC");
    m_acctBalDC = named(new QRadioButton(QStringLiteral("与科目余额方向保持一致(余额数值可以有负数)"), balFrame),
                        "optAcctBalDC");
    bl->addWidget(m_autoBalDC);
    bl->addWidget(m_acctBalDC);
    l3->addWidget(balFrame);
    auto* sortFrame = new QGroupBox(QStringLiteral("账簿排列顺序"), page3);
    auto* sortLayout = new QVBoxLayout(sortFrame);
    sortLayout->addWidget(
        new QLabel(QStringLiteral("生成明细账时分录的排列顺序有几种方式，请选择其中一种："), sortFrame));
    m_sort = new QButtonGroup(this);
    // The position in this table, counted from 1, becomes the button's id and is saved as
    // entrySort: 按凭证字号、日期排列 is 3. Reordering the rows would change what stored numbers mean.
    const std::pair<const char*, const char*> sorts[] = {
        {"optSortBalViaVchNum", "按日期、凭证字号排列"},
        {"optSortBalViaSerialNo", "按日期、顺序号排列"},
        {"optSortBalViaNumDate", "按凭证字号、日期排列"},
        {"optSortBalViaNumSerial", "按凭证字号、顺序号排列"}};
    int number = 1;
    for (const auto& [name, caption] : sorts) {
        auto* opt = named(new QRadioButton(QString::fromUtf8(caption), sortFrame), name);
        m_sort->addButton(opt, number++);
        sortLayout->addWidget(opt);
    }
    l3->addWidget(sortFrame);
    l3->addStretch();
    common::StylePageWindow(page3, 8);
    m_tabs->addTab(page3, QStringLiteral("账簿"));

    // 4: tax and bank.
    auto* page4 = new QWidget;
    auto* l4 = new QVBoxLayout(page4);
    auto* company = new QGroupBox(QStringLiteral("企业信息"), page4);
    auto* f4 = new QFormLayout(company);
    m_tax = byteLimitedEdit(company, "txtTax", PrefTextLimit(m_db, 56, 15));
    m_bank = byteLimitedEdit(company, "txtBank", PrefTextLimit(m_db, 57, 40));
    m_address = byteLimitedEdit(company, "txtAddress", PrefTextLimit(m_db, 54, 50));
    m_phone = byteLimitedEdit(company, "txtphone", PrefTextLimit(m_db, 55, 40));
    f4->addRow(QStringLiteral("税务登记号："), m_tax);
    f4->addRow(QStringLiteral("开户银行及账号："), m_bank);
    f4->addRow(QStringLiteral("地址："), m_address);
    f4->addRow(QStringLiteral("电话："), m_phone);
    l4->addWidget(company);
    auto* cashier = new QGroupBox(QStringLiteral("出纳系统"), page4);
    auto* cl = new QGridLayout(cashier);
    cl->addWidget(new QLabel(QStringLiteral("是否进行银行对账？"), cashier), 0, 0);
    m_bankCheck = named(new QRadioButton(QStringLiteral("是"), cashier), "optBankCheck");
    m_notBankCheck = named(new QRadioButton(QStringLiteral("否"), cashier), "optNotBankCheck");
    cl->addWidget(m_bankCheck, 0, 1);
    cl->addWidget(m_notBankCheck, 0, 2);
    auto* startRow = new QHBoxLayout;
    m_startYear = named(new QLineEdit(cashier), "txtBankChkStartYear");
    m_startYear->setValidator(new QIntValidator(0, 9999, m_startYear));
    // Its validator is set in load(), where the highest period number is read.
    m_startPeriod = named(new QLineEdit(cashier), "txtBankChkStartPeriod");
    startRow->addWidget(new QLabel(QStringLiteral("出纳系统启用期间："), cashier));
    startRow->addWidget(m_startYear);
    startRow->addWidget(new QLabel(QStringLiteral("年第"), cashier));
    startRow->addWidget(m_startPeriod);
    startRow->addWidget(new QLabel(QStringLiteral("期"), cashier));
    cl->addLayout(startRow, 1, 0, 1, 3);
    l4->addWidget(cashier);
    l4->addStretch();
    m_tabs->addTab(page4, QStringLiteral("税务、银行"));

    // 5: consolidation.
    auto* page5 = new QWidget;
    auto* l5 = new QVBoxLayout(page5);
    m_attendCs = checkBox(page5, "optAttendCs", "参与报表合并(汇总)");
    l5->addWidget(m_attendCs);
    m_csFrame = named(new QGroupBox(QStringLiteral("报表合并(汇总)"), page5), "fraCs");
    auto* csl = new QGridLayout(m_csFrame);
    m_csCycleLabel = named(new QLabel(QStringLiteral("报表周期："), m_csFrame), "lblCsCycle");
    m_csPeriod = named(new QComboBox(m_csFrame), "lstPeriod");
    m_csCompanyLabel = named(new QLabel(QStringLiteral("合并范围内本单位内部代码："), m_csFrame), "lblCsCompany");
    m_csCompany = named(new QComboBox(m_csFrame), "lstCompany");
    // Must come before the next line: a combo box has no line edit until it is editable, and
    // lineEdit() would return null.
    m_csCompany->setEditable(true);
    limitBytes(m_csCompany->lineEdit(), PrefTextLimit(m_db, 50, 0));
    m_csCaption = named(new QLabel(m_csFrame), "lblCsPeriod");
    m_recvTemplate = named(new QPushButton(QStringLiteral("接收新模板..."), m_csFrame), "btnRecvTemplate");
    csl->addWidget(m_csCycleLabel, 0, 0);
    csl->addWidget(m_csPeriod, 0, 1);
    csl->addWidget(m_csCompanyLabel, 1, 0);
    csl->addWidget(m_csCompany, 1, 1);
    csl->addWidget(m_csCaption, 2, 0, 1, 2);
    csl->addWidget(m_recvTemplate, 3, 1);
    l5->addWidget(m_csFrame);
    l5->addStretch();
    common::StylePageWindow(page5, 8);
    m_tabs->addTab(page5, QStringLiteral("合并报表"));

    // 6: purchase-sales-inventory (never shown).
    m_tabs->addTab(buildPurchasePage(), QStringLiteral("购销存"));

    m_ok = named(new QPushButton(QStringLiteral("确定"), this), "btnOK");
    m_ok->setDefault(true);
    m_cancel = named(new QPushButton(QStringLiteral("取消"), this), "btnCancel");
    m_advance = named(new QPushButton(QStringLiteral("高级(&V)..."), this), "btnAdvance");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_advance);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);

    // Ties and buttons.
    m_newSettle->installEventFilter(this);
    m_groupList->installEventFilter(this);
    // clicked comes from the user's action and not from setChecked(), so putting the tick back
    // here does not call this handler again. That is why on is corrected by hand: the lines below
    // must see the box as ticked and keep automatic posting off.
    connect(m_checkVch, &QCheckBox::clicked, this, [this](bool on) {
        if (!on && db::GroupControlApplies(m_db, db::kFlagCheckBeforePost)) {
            common::ShowInfo(QStringLiteral("集团应用模板控制凭证过账前必需审核。"));
            m_checkVch->setChecked(true);
            on = true;
        }
        if (on)
            m_autoPost->setChecked(false);
        m_autoPost->setEnabled(!on);
    });
    // The voucher group list and its buttons depend on this box, and ApplyOptionRights() works
    // them out together with the user's right.
    connect(m_groupVch, &QCheckBox::clicked, this, [this] { ApplyOptionRights(); });
    connect(m_addGroup, &QPushButton::clicked, this, [this] { btnAddGroup_Click(); });
    connect(m_modifyGroup, &QPushButton::clicked, this, [this] { btnModifyGroup_Click(); });
    connect(m_delGroup, &QPushButton::clicked, this, [this] { btnDelGroup_Click(); });
    connect(m_moveUp, &QPushButton::clicked, this, [this] { moveGroup(-1); });
    connect(m_moveDown, &QPushButton::clicked, this, [this] { moveGroup(1); });
    // Keeps m_groups.selected in step with the list, since the group buttons work on that number
    // and not on the widget.
    connect(m_groupList, &QListWidget::currentRowChanged, this, [this](int row) { m_groups.selected = row; });
    connect(m_groupList, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_groupList->currentRow() >= 0 && m_modifyGroup->isEnabled())
            btnModifyGroup_Click();
    });
    // The right is tested here as well, otherwise typing a code would enable the button for a user
    // who may not change the options.
    connect(m_newSettle, &QLineEdit::textChanged, this, [this] {
        m_addSettle->setEnabled(m_right && !common::IsBlank(m_newSettle->text()));
    });
    connect(m_addSettle, &QPushButton::clicked, this, [this] { btnAddSettle_Click(); });
    connect(m_delSettle, &QPushButton::clicked, this, [this] { btnDelSettle_Click(); });
    connect(m_attendCs, &QCheckBox::clicked, this, [this] { applyAttendCs(); });
    connect(m_recvTemplate, &QPushButton::clicked, this, [this] { btnRecvTemplate_Click(); });
    connect(m_stockName, &QLineEdit::textChanged, this,
            [this] { m_addStock->setEnabled(!common::IsBlank(m_stockName->text())); });
    connect(m_addStock, &QPushButton::clicked, this, [this] { btnAddStock_Click(); });
    connect(m_renameStock, &QPushButton::clicked, this, [this] { btnRenameStock_Click(); });
    connect(m_delStock, &QPushButton::clicked, this, [this] { btnDelStock_Click(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { btnOK_Click(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    // The advanced dialog saves on its own OK, so cancelling this dialog afterwards leaves those
    // changes in place.
    connect(m_advance, &QPushButton::clicked, this, [this] { ShowAdvancedOptions(this); });
}

// The page is built although its tab stays hidden, because load() and readValues() use its widgets
// without checking for null.
QWidget* dlgOptions::buildPurchasePage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    m_useGXC = checkBox(page, "chkUseGXC", "使用购销存");
    layout->addWidget(m_useGXC);
    // Has to exist before itemAccountFrame() is called, which uses it as the parent of its frames.
    m_gxcPanel = named(new QWidget(page), "pnlGXC");
    auto* panel = new QVBoxLayout(m_gxcPanel);
    auto* rate = new QFormLayout;
    m_taxRate = named(new QLineEdit(m_gxcPanel), "txtTaxRate");
    m_taxRate->installEventFilter(this);
    rate->addRow(QStringLiteral("缺省增值税率："), m_taxRate);
    panel->addLayout(rate);
    panel->addWidget(itemAccountFrame("存货暂估入库", "对方科目代码：", "TempStore", m_tempStore));
    panel->addWidget(itemAccountFrame("购货溢余、短缺", "待处理财产损益科目代码：", "DCAPL", m_dcapl));
    // The limits can be set only now: itemAccountFrame() creates the edits and stores them in
    // m_tempStore and m_dcapl.
    limitBytes(m_tempStore.account, PrefTextLimit(m_db, 33, 0));
    limitBytes(m_tempStore.item, PrefTextLimit(m_db, 34, 0));
    limitBytes(m_dcapl.account, PrefTextLimit(m_db, 35, 0));
    limitBytes(m_dcapl.item, PrefTextLimit(m_db, 36, 0));
    m_itemIterant = checkBox(m_gxcPanel, "ItemIterantCheck", "销售类单据上存货可以重复出现");
    panel->addWidget(m_itemIterant);

    // Costing methods: not stored; the four methods apply only while a
    // negative stock balance is allowed.
    auto* costing = named(new QGroupBox(m_gxcPanel), "fraCosting");
    auto* cl = new QGridLayout(costing);
    const std::pair<const char*, const char*> methods[] = {{"chkWeightedAverage", "加权平均法"},
                                                           {"chkFifo", "先进先出法"},
                                                           {"chkLifo", "后进先出法"},
                                                           {"chkMovingAverage", "移动平均法"}};
    // Created before the loop because each method box connects to it, but placed in the grid after
    // it, in row 2: the four methods fill rows 0 and 1.
    auto* negative = checkBox(costing, "chkNegativeStock", "是否允许负结存");
    int at = 0;
    for (const auto& [name, caption] : methods) {
        QCheckBox* method = checkBox(costing, name, caption);
        method->setEnabled(false);
        cl->addWidget(method, at / 2, at % 2);
        ++at;
        // Withdrawing the permission also removes the ticks, so a method cannot stay chosen while
        // its box is disabled. The method box is the context object, so the connection ends with
        // it.
        connect(negative, &QCheckBox::toggled, method, [method](bool allowed) {
            method->setEnabled(allowed);
            if (!allowed)
                method->setChecked(false);
        });
    }
    cl->addWidget(negative, 2, 0, 1, 2);
    panel->addWidget(costing);
    layout->addWidget(m_gxcPanel);

    auto* stockFrame = new QGroupBox(QStringLiteral("存货存放地点"), page);
    auto* stl = new QGridLayout(stockFrame);
    m_stockName = byteLimitedEdit(stockFrame, "txtStock",
                                  ColumnTextLimit(m_db, QStringLiteral("ICStock"), QStringLiteral("FStockName"), 20));
    m_addStock = named(new QPushButton(QStringLiteral("新增>>"), stockFrame), "btnAddStock");
    m_stock = named(new QListWidget(stockFrame), "lstStock");
    m_renameStock = named(new QPushButton(QStringLiteral("重命名..."), stockFrame), "btnRenameStock");
    m_delStock = named(new QPushButton(QStringLiteral("删除"), stockFrame), "btnDelStock");
    stl->addWidget(m_stockName, 0, 0);
    stl->addWidget(m_addStock, 1, 0);
    stl->addWidget(m_renameStock, 2, 0);
    stl->addWidget(m_delStock, 3, 0);
    stl->addWidget(m_stock, 0, 1, 4, 1);
    layout->addWidget(stockFrame);

    connect(m_useGXC, &QCheckBox::toggled, m_gxcPanel, &QWidget::setEnabled);
    return page;
}

// Controls named txt<stem>Acct, btn<stem>Acct, lbl<stem>Obj, txt<stem>Obj
// and btn<stem>Obj.
QGroupBox* dlgOptions::itemAccountFrame(const char* title, const char* accountCaption, const char* stem,
                                        ItemAccountBoxes& boxes) {
    const QString s = QString::fromLatin1(stem);
    const auto name = [&s](const char* prefix, const char* suffix) -> QString {
        return QString::fromLatin1(prefix) + s + QString::fromLatin1(suffix);
    };
    auto* frame = new QGroupBox(QString::fromUtf8(title), m_gxcPanel);
    auto* grid = new QGridLayout(frame);
    boxes.account = new QLineEdit(frame);
    boxes.account->setObjectName(name("txt", "Acct"));
    auto* accountButton = new QPushButton(QStringLiteral("..."), frame);
    accountButton->setObjectName(name("btn", "Acct"));
    boxes.itemLabel = new QLabel(QStringLiteral("核算项目代码："), frame);
    boxes.itemLabel->setObjectName(name("lbl", "Obj"));
    boxes.item = new QLineEdit(frame);
    boxes.item->setObjectName(name("txt", "Obj"));
    boxes.itemButton = new QPushButton(QStringLiteral("..."), frame);
    boxes.itemButton->setObjectName(name("btn", "Obj"));
    grid->addWidget(new QLabel(QString::fromUtf8(accountCaption), frame), 0, 0);
    grid->addWidget(boxes.account, 0, 1);
    grid->addWidget(accountButton, 0, 2);
    grid->addWidget(boxes.itemLabel, 1, 0);
    grid->addWidget(boxes.item, 1, 1);
    grid->addWidget(boxes.itemButton, 1, 2);

    // The handlers keep this pointer for the life of the dialog, so boxes must be a member such as
    // m_tempStore and never a local variable.
    ItemAccountBoxes* b = &boxes;
    connect(boxes.account, &QLineEdit::textChanged, this, [this, b] { itemAccountChanged(*b); });
    connect(accountButton, &QPushButton::clicked, this, [this, b] { pickAccountInto(b->account); });
    connect(boxes.itemButton, &QPushButton::clicked, this, [this, b] { pickItemInto(*b); });
    // Sets the item row's visibility and itemClass for the empty account, before any signal has
    // come.
    itemAccountChanged(boxes);
    return frame;
}

void dlgOptions::itemAccountChanged(ItemAccountBoxes& boxes) {
    const QString text = boxes.account->text();
    const QString trimmed = text.trimmed();
    // setText() runs this method again, nested, with the trimmed text. That inner call does the
    // whole job, so this one must stop here.
    if (trimmed != text) {
        boxes.account->setText(trimmed);  // comes back here with the trimmed text
        return;
    }
    // Class 0 means that the account takes no item. The item row is then hidden and its text
    // cleared, so that a code belonging to the former account is not left behind.
    boxes.itemClass = PurchaseAccountClass(m_db, trimmed);
    const bool hasClass = boxes.itemClass != 0;
    for (QWidget* w : {static_cast<QWidget*>(boxes.itemLabel), static_cast<QWidget*>(boxes.item),
                       static_cast<QWidget*>(boxes.itemButton)})
        w->setVisible(hasClass);
    if (!hasClass)
        boxes.item->clear();
}

void dlgOptions::pickAccountInto(QLineEdit* box) {
    QString code = box->text();
    bool detailOnly = false;
    // The text changes when the picker returns true. For the purchase accounts setText() then
    // leads to itemAccountChanged(), which brings the item row into line with the new account.
    if (db::PickAccount(m_db, code, detailOnly))
        box->setText(code);
}

void dlgOptions::pickItemInto(const ItemAccountBoxes& boxes) {
    // Without a class there is no list to pick from.
    if (boxes.itemClass == 0)
        return;
    QString code = boxes.item->text();
    bool detailOnly = false;
    if (db::PickItemOfClass(m_db, boxes.itemClass, code, detailOnly))
        boxes.item->setText(code);
}

void dlgOptions::checkTaxRate() {
    if (TaxRateInRange(m_taxRate->text()))
        return;
    common::ShowInfo(QString::fromUtf8(kTaxRateRangeText));
    // Selecting the refused text lets the next key typed replace it. This does not loop: the check
    // is queued again only when the box next loses the focus.
    m_taxRate->selectAll();
    m_taxRate->setFocus();
}

// Observes focus changes without swallowing them: each path ends in the base class call, so the
// controls still handle their own events.
bool dlgOptions::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::FocusOut && watched == m_taxRate) {
        // Leaving for another control of this window; not a switch to
        // another window or a popup.  Checked once the focus has moved, so
        // that the refusal can put it back.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            QMetaObject::invokeMethod(this, [this] { checkTaxRate(); }, Qt::QueuedConnection);
    } else if (type == QEvent::FocusIn && watched == m_newSettle) {
        // Enter presses the default button. While the focus is in this box Enter therefore adds
        // the settlement method instead of closing the dialog; in the group list it edits a group,
        // or adds one when the list is empty.
        m_addSettle->setDefault(true);
    } else if (type == QEvent::FocusIn && watched == m_groupList) {
        (m_groups.rows.empty() ? m_addGroup : m_modifyGroup)->setDefault(true);
    } else if (type == QEvent::FocusOut && (watched == m_newSettle || watched == m_groupList)) {
        // Gives Enter back to OK. When the focus goes straight from one of these two controls to
        // the other, the FocusIn of the second follows and sets its own button.
        m_ok->setDefault(true);
    }
    return QDialog::eventFilter(watched, event);
}

void dlgOptions::load() {
    m_tabs->setTabVisible(kTabPurchase, false);
    // The lower bound of 1 keeps the range valid when the preference reads as 0: periods 0 to 1
    // can then be typed.
    m_startPeriod->setValidator(new QIntValidator(0, std::max(1, int(db::GetPref(9).toInt())), m_startPeriod));

    const OptionValues v = LoadOptionValues();
    m_company->setText(v.company);
    m_checkVch->setChecked(v.checkVch);
    m_groupVch->setChecked(v.groupVch);
    m_modifyVchNum->setChecked(v.modifyVchNum);
    m_converseCal->setChecked(v.converseCal);
    m_autoNum->setChecked(v.autoNum);
    m_symmetry->setChecked(v.symmetry);
    m_singleEntry->setChecked(v.singleEntry);
    m_addAfterSave->setChecked(v.addAfterSave);
    m_helperCode->setChecked(v.helperCode);
    m_ctVch->setChecked(v.ctVch);
    m_allowModifyIC->setChecked(v.allowModifyICbillVch);
    m_warningNegPrice->setChecked(v.warningNegPrice);
    m_autoPost->setChecked(v.autoPost);
    // The warning box has a source of its own: it shows voucher::AccountAlertOn rather than a
    // field of OptionValues, and btnOK_Click() stores it separately under the same condition.
    const bool alertShown = voucher::DsPrefPresent(m_db);
    m_acctAlert->setVisible(alertShown);
    m_acctAlert->setChecked(voucher::AccountAlertOn);
    m_printJnl->setChecked(v.printJnl);
    (v.autoBalDC ? m_autoBalDC : m_acctBalDC)->setChecked(true);
    // button() returns null for a number without a button. No order is then selected, and
    // readValues() reports 0.
    if (QAbstractButton* sort = m_sort->button(v.entrySort))
        sort->setChecked(true);
    m_tax->setText(v.tax);
    m_bank->setText(v.bank);
    m_address->setText(v.address);
    m_phone->setText(v.phone);
    // Kept so that OK can tell a change from yes to no, which clears the reconciliation, from a
    // set that had no bank check before.
    m_storedBankCheck = v.bankCheck;
    (v.bankCheck ? m_bankCheck : m_notBankCheck)->setChecked(true);
    // Without a stored start both boxes stay blank.
    if (const auto start = CashierStartOf(m_db)) {
        m_startYear->setText(QString::number(start->year));
        m_startPeriod->setText(QString::number(start->period));
    }
    // Taken from the boxes and not from the stored start, so that OK compares two values read in
    // the same way. Blank boxes left alone give 0 and 0 both times and count as unchanged.
    m_loadedStart = enteredCashierStart();

    // Lists.
    if (auto groups = voucher::ReadVoucherGroups(m_db); groups.ok())
        m_groups.rows = *groups;
    // The save receives the groups as loaded next to the edited ones, so this copy must be taken
    // before any editing.
    m_loadedGroups = m_groups.rows;
    // Set before fillGroupList(), which selects this row; -1 stands for an empty list.
    m_groups.selected = m_groups.rows.empty() ? -1 : 0;
    fillGroupList();
    m_settles->addItems(ReadSettlements(m_db));
    if (m_settles->count() > 0)
        m_settles->setCurrentRow(0);
    m_cheque->clear();
    // The stored method is put in as a single selected entry so that fillChequeCombo() finds a
    // choice to remember. That call then rebuilds the entries from m_settles and selects the same
    // text again, or nothing when it is not in the list.
    if (const auto cheque = FindChequeSettleCode(m_db)) {
        m_cheque->addItem(*cheque);
        m_cheque->setCurrentIndex(0);
    }
    fillChequeCombo();

    m_useGXC->setChecked(v.useGXC);
    // Needed beside the toggled connection: setting an unticked box to false changes nothing and
    // emits no signal, so the panel would stay enabled.
    m_gxcPanel->setEnabled(v.useGXC);
    m_taxRate->setText(QString::number(v.taxRate));
    // The account goes in before the item, because its change handler clears the item box when the
    // account has no class. In the reverse order a stored item code could be lost here.
    m_tempStore.account->setText(v.tempStoreAcct);
    m_tempStore.item->setText(v.tempStoreObj);
    m_dcapl.account->setText(v.dcaplAcct);
    m_dcapl.item->setText(v.dcaplObj);
    m_itemIterant->setChecked(v.itemIterant);
    m_stocks = ReadStockLocations(m_db);
    fillStockList(0);
    // The name box is still empty and has sent no signal, so the button must be disabled by hand.
    m_addStock->setEnabled(false);

    RefreshConsolidationPage();
    // RefreshConsolidationPage() has just set m_csEnabled, so it must run first. setChecked() does
    // not emit clicked, which is why applyAttendCs() is called directly afterwards.
    m_attendCs->setChecked(db::GetPref(49).toBool() && m_csEnabled);
    applyAttendCs();

    // Comes after the lists and the group box are set, because their state decides which buttons
    // are enabled.
    ApplyOptionRights();
    m_tabs->setCurrentIndex(0);
    if (db::HasSpecFunIni())
        for (QWidget* w : {m_groupVch, m_checkVch, m_symmetry, m_singleEntry}) w->setVisible(false);
    // Repeats the rule of the review box's click handler, which setChecked() does not trigger:
    // automatic posting is unticked and disabled while vouchers must be reviewed first.
    m_autoPost->setEnabled(!m_checkVch->isChecked());
    if (m_checkVch->isChecked())
        m_autoPost->setChecked(false);
    if (admin::DriftRegime)
        m_tabs->setTabVisible(kTabConsolidation, false);
}

void dlgOptions::ApplyOptionRights() {
    // Stored for the other methods: the settlement handlers and btnOK_Click() test m_right before
    // they enable a button or save.
    m_right = admin::HasAccess(kOptionsObjectType, 0, kOptionsMask, false);
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_company, m_newSettle, m_autoBalDC, m_acctBalDC, m_sort->button(1), m_printJnl,
             m_bankCheck, m_notBankCheck, m_startYear, m_startPeriod, m_moveUp, m_moveDown,
             m_checkVch, m_groupVch, m_modifyVchNum, m_converseCal, m_autoNum, m_symmetry,
             m_addGroup, m_delGroup, m_modifyGroup, m_delSettle, m_ok, m_advance})
        w->setEnabled(m_right);
    m_addSettle->setEnabled(m_right && !common::IsBlank(m_newSettle->text()));
    // This part narrows what the loop above has just enabled, so it must follow it. Without
    // voucher groups in use, the list and its five buttons are off whatever the right is.
    if (!m_groupVch->isChecked()) {
        for (QWidget* w : {static_cast<QWidget*>(m_addGroup), static_cast<QWidget*>(m_delGroup),
                           static_cast<QWidget*>(m_modifyGroup), static_cast<QWidget*>(m_groupList),
                           static_cast<QWidget*>(m_moveUp), static_cast<QWidget*>(m_moveDown)})
            w->setEnabled(false);
    } else {
        m_groupList->setEnabled(true);
        // The loop enabled the edit and delete buttons by right alone; this switches them off
        // again for an empty list. Without the right they must stay disabled, hence the test.
        if (m_right)
            updateGroupButtons();
    }
    // With no method left there is nothing to delete, although the right has just enabled the
    // button.
    if (m_settles->count() == 0)
        m_delSettle->setEnabled(false);
}

void dlgOptions::fillGroupList() {
    // clear() would report a change to row -1, and the connected handler would overwrite
    // m_groups.selected before it is used to restore the selection.
    m_groupList->blockSignals(true);
    m_groupList->clear();
    for (const auto& g : m_groups.rows) m_groupList->addItem(voucher::VoucherGroupLine(g));
    m_groupList->setCurrentRow(m_groups.selected);
    m_groupList->blockSignals(false);
}

void dlgOptions::updateGroupButtons() {
    const bool any = !m_groups.rows.empty();
    m_modifyGroup->setEnabled(any);
    m_delGroup->setEnabled(any);
}

void dlgOptions::btnAddGroup_Click() {
    // Row -1 asks for a new group; btnModifyGroup_Click() passes the row to change instead.
    voucher::EditVoucherGroup(this, m_groups, -1);
    // After the first group is added to an empty list the selection may still be -1. Row 0 gives
    // the edit, delete and move buttons something to work on.
    if (!m_groups.rows.empty() && m_groups.selected < 0)
        m_groups.selected = 0;
    fillGroupList();
    updateGroupButtons();
}

void dlgOptions::btnModifyGroup_Click() {
    if (m_groups.selected < 0) {
        m_modifyGroup->setEnabled(false);
        return;
    }
    voucher::EditVoucherGroup(this, m_groups, m_groups.selected);
    fillGroupList();
}

void dlgOptions::btnDelGroup_Click() {
    const int row = m_groups.selected;
    if (row < 0 || row >= int(m_groups.rows.size()))
        return;
    // A group that vouchers already use must stay, so the database is asked before the row is
    // removed. The removal itself touches m_groups alone and reaches the account set on OK.
    if (voucher::CountVouchersOfGroup(m_db, m_groups.rows[size_t(row)].group.trimmed()) > 0) {
        common::ShowInfo(QStringLiteral("该凭证字已经使用,不能删除!"));
        return;
    }
    m_groups.rows.erase(m_groups.rows.begin() + row);
    // Notes that the list was changed; the mark goes to the save inside m_groups.
    m_groups.mark = QStringLiteral("D");
    // Keeps the selection at the same place or moves it to the new last row. Deleting row 2 of
    // three gives min(2, 1) = 1, and deleting the only row gives min(0, -1) = -1.
    m_groups.selected = std::min(row, int(m_groups.rows.size()) - 1);
    fillGroupList();
    if (m_groups.rows.empty())
        m_delGroup->setEnabled(false);
}

// step is -1 for up and 1 for down. A move beyond either end does nothing: from row 0 upwards, to
// is -1.
void dlgOptions::moveGroup(int step) {
    m_groupList->setFocus();
    const int row = m_groups.selected;
    const int to = row + step;
    if (row < 0 || to < 0 || to >= int(m_groups.rows.size()))
        return;
    std::swap(m_groups.rows[size_t(row)], m_groups.rows[size_t(to)]);
    // The selection follows the moved group, so that pressing the button repeatedly carries the
    // same group further.
    m_groups.selected = to;
    m_groups.mark = QStringLiteral("S");
    fillGroupList();
}

// Rebuilds the cheque choices from m_settles and must be called after each change of that list.
// The choice is remembered by text because positions shift: with A, B, C and B chosen, deleting A
// moves B from 1 to 0. If B itself is deleted, findText() gives -1 and nothing is chosen.
void dlgOptions::fillChequeCombo() {
    const int before = m_cheque->currentIndex();
    const QString remembered = before >= 0 ? m_cheque->currentText() : QString();
    m_cheque->clear();
    for (int i = 0; i < m_settles->count(); ++i) m_cheque->addItem(m_settles->item(i)->text());
    m_cheque->setCurrentIndex(before >= 0 ? m_cheque->findText(remembered, Qt::MatchExactly) : -1);
}

void dlgOptions::btnAddSettle_Click() {
    // The text is copied first because the next line empties the box, which also disables the add
    // button through textChanged.
    const QString text = m_newSettle->text();
    m_newSettle->clear();
    if (common::IsBlank(text))
        return;
    // A code that is already listed is selected instead of added twice, and no change is marked.
    // The comparison is exact, so case and spaces count.
    for (int i = 0; i < m_settles->count(); ++i) {
        if (m_settles->item(i)->text() == text) {
            m_settles->setCurrentRow(i);
            return;
        }
    }
    m_settles->addItem(text);
    m_settles->setCurrentRow(m_settles->count() - 1);
    m_settleMark = QStringLiteral("M");
    // The button is disabled while the list is empty and has to come back with the first entry.
    m_delSettle->setEnabled(m_right);
    fillChequeCombo();
}

void dlgOptions::btnDelSettle_Click() {
    const int row = m_settles->currentRow();
    if (row < 0)
        return;
    // takeItem() hands the item over to the caller, so it must be deleted here.
    delete m_settles->takeItem(row);
    m_settleMark = QStringLiteral("D");
    // Selects the entry that moved up into the gap, or the new last one. When the list is now
    // empty this gives -1.
    m_settles->setCurrentRow(std::min(row, m_settles->count() - 1));
    if (m_settles->count() == 0)
        m_delSettle->setEnabled(false);
    fillChequeCombo();
}

// Also called after a template has been received, so it must be able to refill a page that already
// has content. It does not adjust the frame for the participation box; callers run applyAttendCs()
// afterwards.
void dlgOptions::RefreshConsolidationPage() {
    const ConsolidationPage page = LoadConsolidationPage(m_db);
    m_csEnabled = page.enabled;
    m_csCaption->setText(page.periodCaption);
    // Unticks the box as well as disabling it, so that readers of its state, such as the save, see
    // no participation. The two lists are left as they are.
    if (!page.enabled) {
        m_attendCs->setChecked(false);
        m_attendCs->setEnabled(false);
        m_csFrame->setEnabled(false);
        return;
    }
    m_csPeriod->clear();
    // The entries follow the order of kConsolidationCycles, because the current index is later
    // used as an index into that array.
    for (const auto& c : kConsolidationCycles) m_csPeriod->addItem(QString::fromUtf8(c.caption));
    m_csPeriod->setCurrentIndex(page.cycleIndex);
    m_csCompany->clear();
    m_csCompany->addItems(page.companies);
    // The box is editable, so a code that is not among the listed companies is still shown as
    // text.
    m_csCompany->setCurrentText(page.companyId);
}

void dlgOptions::applyAttendCs() {
    const bool on = m_attendCs->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(m_csFrame), static_cast<QWidget*>(m_recvTemplate),
                       static_cast<QWidget*>(m_csCompany), static_cast<QWidget*>(m_csPeriod)})
        w->setEnabled(on);
    // An empty style sheet returns the labels to their normal colour; the fixed grey marks them
    // while the set does not take part.
    const QString colour = on ? QString() : QStringLiteral("color: rgb(128, 128, 128);");
    for (QLabel* l : {m_csCycleLabel, m_csCompanyLabel, m_csCaption}) l->setStyleSheet(colour);
}

void dlgOptions::btnRecvTemplate_Click() {
    const QString title = QStringLiteral("模板文件");
    common::FileDialogRequest request;
    request.title = title;
    request.filter = title + QStringLiteral("(*.MSS)|*.MSS");
    request.defaultExt = QStringLiteral("MSS");
    request.fileName = QStringLiteral("*.MSS");
    request.fileMustExist = true;
    const common::FileDialogAnswer answer = common::FileDialogs().ask(request);
    // A dialog that failed is reported, while one the user closed without choosing ends silently
    // at the next test.
    if (answer.status == common::FileDialogAnswer::Status::Failed) {
        common::ReportFileError(QString());
        return;
    }
    if (answer.status != common::FileDialogAnswer::Status::Chosen || answer.fileName.isEmpty())
        return;
    // Checked before the receipt dialog opens, so a file of another kind goes no further.
    if (!exchange::IsConsolidationTemplate(answer.fileName)) {
        common::ShowInfo(common::WrapText(QString::fromUtf8(exchange::kBadTemplateText), 34));
        return;
    }
    // Index into kConsolidationCycles, or -1 when nothing is selected; the receipt dialog then
    // gets 12 periods a year.
    const int cycle = m_csPeriod->currentIndex();
    {
        exchange::dlgRecvCsModule receipt(m_db, cycle >= 0 && cycle < int(std::size(kConsolidationCycles))
                                                    ? kConsolidationCycles[cycle].periodsPerYear
                                                    : 12,
                                          this);
        receipt.setModuleFileName(answer.fileName);
        receipt.exec();
    }
    // Reads the page again now that the receipt dialog is gone. An enabled page gets its cycle and
    // company from LoadConsolidationPage(), not from what was selected before.
    RefreshConsolidationPage();
    applyAttendCs();
}

// The rows of m_stock and m_stocks must stay in the same order, since the handlers use one row
// number for both. select is clamped, so a caller may pass a row that has just disappeared; the
// test for an empty list keeps clamp() from getting an upper bound below the lower one.
void dlgOptions::fillStockList(int select) {
    m_stock->clear();
    for (const auto& s : m_stocks) m_stock->addItem(s.name);
    if (!m_stocks.empty())
        m_stock->setCurrentRow(std::clamp(select, 0, int(m_stocks.size()) - 1));
    m_renameStock->setEnabled(!m_stocks.empty());
    m_delStock->setEnabled(!m_stocks.empty());
}

void dlgOptions::btnAddStock_Click() {
    const QString name = m_stockName->text();
    if (common::IsBlank(name))
        return;
    const int at = AddStockLocation(m_db, m_stocks, name);
    // A negative position means that nothing was added. The typed name stays in its box so that it
    // can be corrected.
    if (at < 0)
        return;
    fillStockList(at);
    m_stockName->clear();
}

void dlgOptions::btnRenameStock_Click() {
    const int row = m_stock->currentRow();
    if (row < 0 || row >= int(m_stocks.size()))
        return;
    const QString logId = QStringLiteral("I002002");
    // Every path from here on closes the log entry with Failed or Succeeded; a new early return
    // has to do the same.
    db::WriteLog(m_db, logId, db::LogState::Started);
    const auto name = common::InputText(QStringLiteral("名称："), QStringLiteral("存货存放地点"), 20, true,
                                        m_stockName->text());
    if (!name) {
        db::WriteLog(m_db, logId, db::LogState::Failed);
        return;
    }
    // There are three outcomes: an error, which is shown; false, which changes nothing and is
    // logged as failed without a message; and true, after which both the list and its copy take
    // the new name.
    auto renamed = RenameStockLocation(m_db, m_stocks[size_t(row)].id, *name);
    if (!renamed.ok()) {
        common::ShowInfo(renamed.error().code == Error::DataError ? renamed.error().text
                                                                   : QString::fromUtf8(kStockDuplicateText));
        db::WriteLog(m_db, logId, db::LogState::Failed);
        return;
    }
    if (*renamed) {
        m_stocks[size_t(row)].name = *name;
        m_stock->item(row)->setText(*name);
    }
    db::WriteLog(m_db, logId, *renamed ? db::LogState::Succeeded : db::LogState::Failed);
}

void dlgOptions::btnDelStock_Click() {
    const int row = m_stock->currentRow();
    if (row < 0 || row >= int(m_stocks.size()))
        return;
    const StockLocation s = m_stocks[size_t(row)];
    const QString logId = QStringLiteral("I002003");
    db::WriteLog(m_db, logId, db::LogState::Started);
    // The question appears only for a location with initial data. Answering No is logged as a
    // failed deletion, since the entry has already been started.
    if (StockHasInitData(m_db, s.id) && !common::AskYesNo(StockDeleteQuestion(s.name), 0)) {
        db::WriteLog(m_db, logId, db::LogState::Failed);
        return;
    }
    common::Ui().setWaitCursor(true);
    auto deleted = DeleteStockLocation(m_db, s.id);
    // Reset before the result is looked at, so that the message box of a failure does not appear
    // under a wait cursor.
    common::Ui().setWaitCursor(false);
    if (!deleted.ok()) {
        common::ShowInfo(StockInUseText(s.name));
        db::WriteLog(m_db, logId, db::LogState::Failed);
        return;
    }
    m_stocks.erase(m_stocks.begin() + row);
    // The same row now holds the next location, which becomes selected; after deleting the last
    // one the selection moves up.
    fillStockList(row);
    db::WriteLog(m_db, logId, db::LogState::Succeeded);
}

YearPeriod dlgOptions::enteredCashierStart() const {
    return {wholeNumber(m_startYear), wholeNumber(m_startPeriod)};
}

// Reads hidden and disabled widgets too, so an option that is not offered is still saved with the
// value in its box and not with a default.
OptionValues dlgOptions::readValues() const {
    OptionValues v;
    v.company = textOrBlank(m_company->text());
    v.checkVch = m_checkVch->isChecked();
    v.groupVch = m_groupVch->isChecked();
    v.modifyVchNum = m_modifyVchNum->isChecked();
    v.converseCal = m_converseCal->isChecked();
    v.autoNum = m_autoNum->isChecked();
    v.symmetry = m_symmetry->isChecked();
    v.singleEntry = m_singleEntry->isChecked();
    v.addAfterSave = m_addAfterSave->isChecked();
    v.helperCode = m_helperCode->isChecked();
    v.ctVch = m_ctVch->isChecked();
    v.allowModifyICbillVch = m_allowModifyIC->isChecked();
    v.warningNegPrice = m_warningNegPrice->isChecked();
    v.autoPost = m_autoPost->isChecked();
    v.printJnl = m_printJnl->isChecked();
    v.autoBalDC = m_autoBalDC->isChecked();
    // checkedId() is -1 when no order is selected. It becomes 0, the value that load() shows as no
    // selection.
    v.entrySort = std::max(0, m_sort->checkedId());
    v.tax = m_tax->text();
    v.bank = m_bank->text();
    v.address = m_address->text();
    v.phone = m_phone->text();
    v.bankCheck = m_bankCheck->isChecked();
    v.useGXC = m_useGXC->isChecked();
    // Blank or unreadable text becomes 0.
    v.taxRate = m_taxRate->text().trimmed().toDouble();
    v.tempStoreAcct = m_tempStore.account->text().trimmed();
    v.tempStoreObj = m_tempStore.item->text();
    v.dcaplAcct = m_dcapl.account->text().trimmed();
    v.dcaplObj = m_dcapl.item->text();
    v.itemIterant = m_itemIterant->isChecked();
    return v;
}

void dlgOptions::btnOK_Click() {
    // A second guard besides the disabled button, so that nothing is checked or saved without the
    // right.
    if (!m_right)
        return;

    OptionsSave save;
    // All checks and questions come before the save. Each refusal returns with the dialog open and
    // the focus on the box concerned, and save is simply dropped.
    const YearPeriod entered = enteredCashierStart();
    const YearPeriod current{int(db::GetPref(5).toInt()), int(db::GetPref(6).toInt())};
    switch (CheckCashierStart(m_loadedStart, entered, current)) {
    case CashierStartCheck::RefuseYear:
        common::ShowInfo(QString::fromUtf8(kCashierStartText));
        m_startYear->setFocus();
        return;
    case CashierStartCheck::RefusePeriod:
        common::ShowInfo(QString::fromUtf8(kCashierStartText));
        m_startPeriod->setFocus();
        return;
    case CashierStartCheck::Accepted:
        break;
    }
    // An unchanged start skips the planning, so the cashier fields of save keep their defaults.
    if (!(entered == m_loadedStart)) {
        const CashierStartPlan plan = PlanCashierStart(m_db, entered);
        save.bankStatement = plan.start;
        save.moveCashierLater = plan.moveLater;
        // Set before the user has answered, which does no harm: a No returns below, and save is
        // not used then.
        save.deleteCashierRows = plan.needsQuestion;
        if (plan.needsQuestion && !common::AskYesNo(QString::fromUtf8(kCashierMoveQuestion), 0)) {
            m_startPeriod->setFocus();
            return;
        }
    }
    // Applies when the stored setting was yes and the box now says no. The question depends on the
    // existing data, but the clearing is requested even when no question was needed.
    if (m_notBankCheck->isChecked() && m_storedBankCheck) {
        if (BankCheckOffNeedsQuestion(m_db) && !common::AskYesNo(QString::fromUtf8(kBankCheckOffQuestion), 0)) {
            m_notBankCheck->setFocus();
            return;
        }
        save.clearBankReconciliation = true;
    }

    // The widgets are read once every question is settled, so the save takes one consistent state.
    save.values = readValues();
    save.groups = m_groups;
    save.loadedGroups = m_loadedGroups;
    for (int i = 0; i < m_settles->count(); ++i) save.settlements << m_settles->item(i)->text();
    save.settlementMark = m_settleMark;
    // With no cheque method chosen, chequeMethod keeps its default.
    if (m_cheque->currentIndex() >= 0)
        save.chequeMethod = m_cheque->currentText();
    save.consolidationEnabled = m_csEnabled;
    save.attendCs = m_attendCs->isChecked();
    save.companyId = m_csCompany->currentText();
    const int cycle = m_csPeriod->currentIndex();
    // Turns the list position into periods a year through the array that filled the list, and uses
    // 12 when nothing is selected, as btnRecvTemplate_Click() does.
    save.csPeriodsPerYear = cycle >= 0 ? kConsolidationCycles[cycle].periodsPerYear : 12;

    // All or nothing: after a failure the dialog stays open with what the
    // user typed, and the account set is as it was.
    auto saved = SaveAccountSetOptions(m_db, save);
    if (!saved.ok()) {
        // kOptionWriteReported marks a failure that has been reported already, so no second
        // message is shown for it.
        if (saved.error().code != kOptionWriteReported)
            common::ShowCurrentError();
        return;
    }
    // The warning switch is not part of OptionsSave. It is stored after the save has succeeded, so
    // a failed save leaves it alone.
    if (voucher::DsPrefPresent(m_db))
        voucher::SetAccountAlert(m_db, m_acctAlert->isChecked());
    for (const QString& notice : *saved) common::ShowInfo(notice);
    // 上报数据 is shown while the set takes part in a consolidation.
    common::RefreshNavigator();
    // The one place where the dialog closes as accepted; the refusals and failures above return
    // before it.
    accept();
}

void OpenAccountSetOptions() {
    Db* db = db::CurrentDb();
    // Does nothing without an open account set, since the dialog needs a database for its whole
    // life.
    if (!db)
        return;
    dlgOptions dlg(*db);
    dlg.exec();
}

}  // namespace qb::app
