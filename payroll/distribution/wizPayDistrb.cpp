/*
 * Leads the user through three pages: an optional recalculation, the accounts for each pay item
 * and employee category, and the voucher. The boxes show one cell of m_map at a time; leaving a
 * cell goes through checkBoxes and storeBoxes, and showCell loads the next one. m_item and
 * m_category name the cell the boxes belong to, which can lag behind the list selection while a
 * change is being handled. m_busy mutes the selection handler and the several-classes message
 * while the code itself moves widgets. Edited cells reach the database only when the voucher run
 * starts or when the user agrees to save on cancelling.
 */
#include "payroll/distribution/wizPayDistrb.h"

#include "admin/rights.h"
#include "basedata/code_list_dialogs.h"
#include "common/form_helpers.h"
#include "common/progress.h"
#include "common/messages.h"
#include "common/text_helpers.h"
#include "db/account_codes.h"
#include "db/current_db.h"
#include "db/lookups.h"
#include "payroll/dlgPayItem.h"
#include "payroll/pay_calculation.h"
#include "payroll/pay_engine.h"
#include "payroll/pay_worktables.h"
#include "period/closing_support.h"
#include "period/wizard_widgets.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qb::payroll {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Without a focus policy, a click on the button leaves the focus in the box being filled.
QPushButton* LookButton(const char* name, QWidget* parent) {
    QPushButton* b = period::LookUpButton(name, parent);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLineEdit* Box(const char* name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// Column 1 holds the id as text, and selectedId and selectId read it back from there, so the
// column order must stay as it is.
QTreeWidget* List(const char* name, QWidget* parent) {
    auto* l = new QTreeWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setColumnCount(2);
    l->setHeaderLabels({u("名称"), u("代码")});
    l->setRootIsDecorated(false);
    l->setUniformRowHeights(true);
    l->header()->setStretchLastSection(false);
    l->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    l->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    return l;
}

}  // namespace

wizPayDistrb::wizPayDistrb(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("wizPayDistrb"));
    setWindowTitle(u("工资分配向导"));
    setModal(true);
    const common::WaitScope wait;
    auto* layout = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages, 1);

    // Page 0: the introduction and the recalculation.
    auto* intro = new QWidget(m_pages);
    auto* introLayout = new QVBoxLayout(intro);
    introLayout->addWidget(period::WrappedLabel(u("工资费用分配向导将根据您设置的各职员类别、各工资项目对应的工资费用科目和应付工资科目，"
                                     "汇总本期的工资数据，生成一张转账凭证。"),
                                   intro));
    introLayout->addWidget(period::WrappedLabel(u("如果工资数据或计算方法有变动，最好先重新计算工资。"), intro));
    optRecalc = new QCheckBox(u("重新计算工资"), intro);
    optRecalc->setObjectName(QStringLiteral("optRecalc"));
    introLayout->addWidget(optRecalc);
    introLayout->addStretch();
    m_pages->addWidget(intro);

    // Page 2: the lists and the account boxes.
    auto* accounts = new QWidget(m_pages);
    auto* accountsLayout = new QVBoxLayout(accounts);
    auto* lists = new QHBoxLayout;
    auto* itemColumn = new QVBoxLayout;
    itemColumn->addWidget(new QLabel(u("工资项目："), accounts));
    lstPAItem = List("lstPAItem", accounts);
    itemColumn->addWidget(lstPAItem);
    lists->addLayout(itemColumn);
    auto* groupColumn = new QVBoxLayout;
    auto* groupHead = new QHBoxLayout;
    groupHead->addWidget(new QLabel(u("职员类别："), accounts));
    groupHead->addStretch();
    btnEditGroup = period::LookUpButton("btnEditGroup", accounts);
    groupHead->addWidget(btnEditGroup);
    groupColumn->addLayout(groupHead);
    lstEmpGroup = List("lstEmpGroup", accounts);
    groupColumn->addWidget(lstEmpGroup);
    lists->addLayout(groupColumn);
    accountsLayout->addLayout(lists, 1);

    // The account boxes share one parent so that applyEnabling can switch them all with a single
    // call.
    m_accountFrame = new QWidget(accounts);
    auto* form = new QGridLayout(m_accountFrame);
    form->setContentsMargins(0, 0, 0, 0);
    txtDebitAcct = Box("txtDebitAcct", m_accountFrame);
    txtDebitObjID = Box("txtDebitObjID", m_accountFrame);
    txtCreditAcct = Box("txtCreditAcct", m_accountFrame);
    txtCreditObjID = Box("txtCreditObjID", m_accountFrame);
    btnLookDebitAcct = LookButton("btnLookDebitAcct", m_accountFrame);
    btnLookDebitObj = LookButton("btnLookDebitObj", m_accountFrame);
    btnLookCreditAcct = LookButton("btnLookCreditAcct", m_accountFrame);
    btnLookCreditObj = LookButton("btnLookCreditObj", m_accountFrame);
    lblDebitClsID = new QLabel(u("核算项目代码："), m_accountFrame);
    lblDebitClsID->setObjectName(QStringLiteral("lblDebitClsID"));
    lblCreditClsID = new QLabel(u("核算项目代码："), m_accountFrame);
    lblCreditClsID->setObjectName(QStringLiteral("lblCreditClsID"));
    lblDebitAcctName = new QLabel(m_accountFrame);
    lblDebitAcctName->setObjectName(QStringLiteral("lblDebitAcctName"));
    lblCreditAcctName = new QLabel(m_accountFrame);
    lblCreditAcctName->setObjectName(QStringLiteral("lblCreditAcctName"));
    for (QLabel* l : {lblDebitAcctName, lblCreditAcctName}) {
        l->setWordWrap(true);
        l->setMinimumHeight(32);
    }
    form->addWidget(new QLabel(u("费用科目代码："), m_accountFrame), 0, 0);
    form->addWidget(txtDebitAcct, 0, 1);
    form->addWidget(btnLookDebitAcct, 0, 2);
    form->addWidget(lblDebitClsID, 0, 3);
    form->addWidget(txtDebitObjID, 0, 4);
    form->addWidget(btnLookDebitObj, 0, 5);
    form->addWidget(new QLabel(u("费用科目名称："), m_accountFrame), 1, 0);
    form->addWidget(lblDebitAcctName, 1, 1, 1, 5);
    form->addWidget(new QLabel(u("应付工资代码："), m_accountFrame), 2, 0);
    form->addWidget(txtCreditAcct, 2, 1);
    form->addWidget(btnLookCreditAcct, 2, 2);
    form->addWidget(lblCreditClsID, 2, 3);
    form->addWidget(txtCreditObjID, 2, 4);
    form->addWidget(btnLookCreditObj, 2, 5);
    form->addWidget(new QLabel(u("工资科目名称："), m_accountFrame), 3, 0);
    form->addWidget(lblCreditAcctName, 3, 1, 1, 5);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(4, 1);
    accountsLayout->addWidget(m_accountFrame);
    m_pages->addWidget(accounts);

    // Page 3: the voucher.
    auto* voucher = new QWidget(m_pages);
    auto* voucherLayout = new QVBoxLayout(voucher);
    voucherLayout->addWidget(period::WrappedLabel(u("下面将根据您设置的工资费用分配科目汇总本期的工资数据，生成一张转账凭证。"), voucher));
    auto* vform = new QGridLayout;
    const period::VoucherGroupRow groupRow = period::AddVoucherGroupRow(m_db, vform, 0, voucher);
    lblVchGroup = groupRow.label;
    lstVchGroup = groupRow.list;
    vform->addWidget(new QLabel(u("凭证日期："), voucher), 1, 0);
    txtVchDate = new QDateEdit(voucher);
    txtVchDate->setObjectName(QStringLiteral("txtVchDate"));
    txtVchDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    txtVchDate->setCalendarPopup(true);
    vform->addWidget(txtVchDate, 1, 1);
    vform->addWidget(new QLabel(u("凭证摘要："), voucher), 2, 0);
    txtVchExp = new QLineEdit(u("结转工资费用"), voucher);
    txtVchExp->setObjectName(QStringLiteral("txtVchExp"));
    vform->addWidget(txtVchExp, 2, 1);
    vform->setColumnStretch(1, 1);
    voucherLayout->addLayout(vform);
    Progress = new QProgressBar(voucher);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->hide();
    voucherLayout->addWidget(Progress);
    lblStatus = new QLabel(u("按“完成”按钮开始工资费用分配。"), voucher);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    voucherLayout->addWidget(lblStatus);
    voucherLayout->addStretch();
    m_pages->addWidget(voucher);

    const period::WizardButtons buttons = period::AddWizardButtonRow(layout, this, "btnPrev", "btnNext", u("前进 >"));
    btnPrev = buttons.back;
    btnNext = buttons.next;
    btnCancel = buttons.cancel;

    connect(btnNext, &QPushButton::clicked, this, &wizPayDistrb::next);
    connect(btnPrev, &QPushButton::clicked, this, &wizPayDistrb::previous);
    connect(btnCancel, &QPushButton::clicked, this, &wizPayDistrb::cancel);
    connect(btnEditGroup, &QPushButton::clicked, this, &wizPayDistrb::editCategories);
    // In these handlers the flag names the side: false is the debit account, true the credit
    // account. textChanged also fires on setText, so filling the boxes from code runs the same
    // handlers as typing.
    connect(txtDebitAcct, &QLineEdit::textChanged, this, [this] { accountChanged(false); });
    connect(txtCreditAcct, &QLineEdit::textChanged, this, [this] { accountChanged(true); });
    connect(txtDebitObjID, &QLineEdit::textChanged, this, [this] { itemChanged(false); });
    connect(txtCreditObjID, &QLineEdit::textChanged, this, [this] { itemChanged(true); });
    connect(btnLookDebitAcct, &QPushButton::clicked, this, [this] { lookUpAccount(false); });
    connect(btnLookCreditAcct, &QPushButton::clicked, this, [this] { lookUpAccount(true); });
    connect(btnLookDebitObj, &QPushButton::clicked, this, [this] { lookUpItem(false); });
    connect(btnLookCreditObj, &QPushButton::clicked, this, [this] { lookUpItem(true); });
    connect(lstPAItem, &QTreeWidget::currentItemChanged, this, [this] { selectionChanged(lstPAItem); });
    connect(lstEmpGroup, &QTreeWidget::currentItemChanged, this, [this] { selectionChanged(lstEmpGroup); });
    // The filter lets F7 in a box press the look-up button beside it.
    for (QLineEdit* e : {txtDebitAcct, txtDebitObjID, txtCreditAcct, txtCreditObjID})
        e->installEventFilter(this);

    // The lists, the cells, the voucher groups and the date.
    (void)m_map.load(m_db);
    // The signals are already connected, and setting a current item fires them. The flag holds
    // selectionChanged back until m_item and m_category have been set from the finished lists.
    m_busy = true;
    for (const DistributionEntry& i : m_map.items())
        new QTreeWidgetItem(lstPAItem, {i.name, QString::number(i.id)});
    fillCategories();
    if (lstPAItem->topLevelItemCount() > 0)
        lstPAItem->setCurrentItem(lstPAItem->topLevelItem(0));
    m_item = selectedId(lstPAItem);
    m_category = selectedId(lstEmpGroup);
    m_busy = false;

    // The voucher date starts at the end of the current pay period; if that period can't be read,
    // the date edit keeps its own default.
    if (auto current = CurrentPayPeriod(m_db))
        txtVchDate->setDate(PayPeriodEnd(m_db, current->period));
    ClearCurrentError();
    common::PrepareForm(this, common::FormFlags::Dialog);
    showPage(0);
    resize(620, 460);
}

// Returns -1 when nothing is selected; storeBoxes takes a negative id as a sign that there is no
// cell to write.
int wizPayDistrb::selectedId(QTreeWidget* list) const {
    QTreeWidgetItem* i = list->currentItem();
    return i ? i->text(1).toInt() : -1;
}

// An id that is not in the list leaves the selection as it is, and fillCategories relies on this
// to notice a category that has gone.
void wizPayDistrb::selectId(QTreeWidget* list, int id) {
    for (int r = 0; r < list->topLevelItemCount(); ++r)
        if (list->topLevelItem(r)->text(1).toInt() == id) {
            list->setCurrentItem(list->topLevelItem(r));
            return;
        }
}

// Rebuilds the list and keeps the selection by id, since the old row objects are destroyed by
// clear(). The first row is taken when the kept id no longer exists. Callers set m_busy around the
// call, because clearing and selecting both fire currentItemChanged.
void wizPayDistrb::fillCategories() {
    const int keep = selectedId(lstEmpGroup);
    lstEmpGroup->clear();
    for (const DistributionEntry& c : m_map.categories())
        new QTreeWidgetItem(lstEmpGroup, {c.name, QString::number(c.id)});
    selectId(lstEmpGroup, keep);
    if (!lstEmpGroup->currentItem() && lstEmpGroup->topLevelItemCount() > 0)
        lstEmpGroup->setCurrentItem(lstEmpGroup->topLevelItem(0));
}

// The page numbers are 0, 2 and 3, while the stack counts 0, 1 and 2, so page 2 is stack index 1.
// Code that tests m_page must use the page numbers.
void wizPayDistrb::showPage(int page) {
    m_page = page;
    common::SetFormHelpTopic(this, page == 0   ? QStringLiteral("9128")
                                   : page == 2 ? QStringLiteral("9129")
                                               : QStringLiteral("9130"));
    m_pages->setCurrentIndex(page == 0 ? 0 : page == 2 ? 1 : 2);
    btnPrev->setEnabled(page > 0);
    btnNext->setText(page == 3 ? u("完成") : u("前进 >"));
    applyEnabling();
    if (page == 0)
        optRecalc->setFocus();
    else if (page == 2)
        (m_map.hasLists() ? static_cast<QWidget*>(txtDebitAcct) : static_cast<QWidget*>(lstPAItem))->setFocus();
    else
        txtVchDate->setFocus();
}

void wizPayDistrb::applyEnabling() {
    const bool on = m_map.hasLists();
    m_accountFrame->setEnabled(on);
    // Only page 2 can block the way forward: with no categories or no items there is no cell to
    // fill in.
    btnNext->setEnabled(m_page != 2 || on);
}

// The item class comes from the "cls" property that accountChanged put on the caption. With class
// 0 or -1 the item is left empty, even if the hidden item box still holds text from an earlier
// account.
DistributionCell wizPayDistrb::boxes() const {
    DistributionCell c;
    c.debitAcct = txtDebitAcct->text().trimmed();
    c.creditAcct = txtCreditAcct->text().trimmed();
    c.debitCls = lblDebitClsID->property("cls").toInt();
    c.creditCls = lblCreditClsID->property("cls").toInt();
    c.debitObj = c.debitCls > 0 ? txtDebitObjID->text().trimmed() : QString();
    c.creditObj = c.creditCls > 0 ? txtCreditObjID->text().trimmed() : QString();
    return c;
}

// Loads a cell into the boxes. The two closing accountChanged calls are needed because setText
// fires nothing when the text stays the same: an empty cell shown in boxes that are still empty
// would otherwise leave the item boxes visible.
void wizPayDistrb::showCell(int category, int item) {
    const DistributionCell c = m_map.cell(category, item);
    const bool was = m_busy;
    m_busy = true;  // no several-classes message while a stored cell is shown
    txtDebitAcct->setText(c.debitAcct);
    txtCreditAcct->setText(c.creditAcct);
    txtDebitObjID->setText(c.debitObj);
    txtCreditObjID->setText(c.creditObj);
    m_busy = was;
    accountChanged(false);
    accountChanged(true);
}

// Checks the boxes without storing them. CheckDistributionRow may replace the item codes in c with
// their stored form, so after a pass the boxes are brought into line with c. With withMessages
// false a fault only returns false, with no message and no change of focus.
bool wizPayDistrb::checkBoxes(bool withMessages) {
    DistributionCell c = boxes();
    auto fault = CheckDistributionRow(m_db, c);
    ClearCurrentError();
    if (!fault) {
        // The codes as stored.
        const bool was = m_busy;
        m_busy = true;
        // A box whose account has no item class is hidden and is not rewritten.
        if (txtDebitObjID->text().trimmed() != c.debitObj && c.debitCls > 0)
            txtDebitObjID->setText(c.debitObj);
        if (txtCreditObjID->text().trimmed() != c.creditObj && c.creditCls > 0)
            txtCreditObjID->setText(c.creditObj);
        m_busy = was;
        return true;
    }
    if (withMessages) {
        QLineEdit* box = fault->box == DistributionBox::DebitAcct    ? txtDebitAcct
                         : fault->box == DistributionBox::DebitObj   ? txtDebitObjID
                         : fault->box == DistributionBox::CreditAcct ? txtCreditAcct
                                                                     : txtCreditObjID;
        const bool was = m_busy;
        // The message box runs its own event loop; the flag makes selectionChanged ignore anything
        // that arrives meanwhile, so no second check starts on top of this one.
        m_busy = true;
        common::ShowInfo(common::WrapText(fault->message, 34));
        m_busy = was;
        box->setFocus();
        box->selectAll();
    }
    return false;
}

// Writes the boxes to the cell of m_category and m_item, in the map only. The check runs again
// just to fill in c, and its verdict is ignored because each caller has already passed checkBoxes.
void wizPayDistrb::storeBoxes() {
    if (m_category < 0 || m_item < 0)
        return;
    DistributionCell c = boxes();
    (void)CheckDistributionRow(m_db, c);  // classes and stored codes
    ClearCurrentError();
    m_map.setCell(m_category, m_item, c);
}

// Serves both lists. When the signal arrives the list already stands on the new row, but the boxes
// still hold the old cell, whose ids are in m_item and m_category.
void wizPayDistrb::selectionChanged(QTreeWidget* list) {
    if (m_busy)
        return;
    const int id = selectedId(list);
    // A reference, so the assignments below change m_item or m_category itself.
    int& remembered = list == lstPAItem ? m_item : m_category;
    if (id == remembered)
        return;
    // Away from page 2 the boxes are not being edited, so the new id is remembered without
    // checking or storing them.
    if (m_page != 2 || !m_map.hasLists()) {
        remembered = id;
        return;
    }
    if (!checkBoxes(true)) {
        // The faulty cell stays open: the list goes back to the row it came from, and the flag
        // keeps that move from calling this handler again.
        m_busy = true;
        selectId(list, remembered);
        m_busy = false;
        return;
    }
    // The boxes must be stored before the id changes. Going from item 3 to item 4 writes the boxes
    // to item 3, sets m_item to 4 and then shows the cell of item 4; in another order the old
    // accounts would land on the new item.
    storeBoxes();
    remembered = id;
    showCell(m_category, m_item);
}

// Adapts one side to its account code, on each edit of the text as well as after a look-up. The
// class is read afresh and kept on the caption, where boxes, itemChanged and lookUpItem find it.
void wizPayDistrb::accountChanged(bool credit) {
    QLineEdit* account = credit ? txtCreditAcct : txtDebitAcct;
    QLineEdit* item = credit ? txtCreditObjID : txtDebitObjID;
    QLabel* caption = credit ? lblCreditClsID : lblDebitClsID;
    QPushButton* look = credit ? btnLookCreditObj : btnLookDebitObj;
    QLabel* name = credit ? lblCreditAcctName : lblDebitAcctName;
    const QString code = account->text().trimmed();
    const int cls = DistributionAccountClass(m_db, code, credit);
    caption->setProperty("cls", cls);
    caption->setText(cls > 0 ? db::GetItemClassName(m_db, cls) + u("代码：") : u("核算项目代码："));
    // Both 0 (no class) and -1 (several classes) hide the item controls. The text of the hidden
    // box is kept, so readers of it must test the class first.
    for (QWidget* w : std::initializer_list<QWidget*>{caption, item, look})
        w->setVisible(cls > 0);
    // Has to come after the property is set, since itemChanged takes the class from it to build
    // the account name.
    itemChanged(credit);
    (void)name;
    // Here the user is only told and may keep typing; next() is what stops the way to page 3 for
    // such an account.
    if (!credit && !m_busy && DebitAccountMultiClassRefused(m_db, code)) {
        m_busy = true;
        common::ShowInfo(u(kMultiClassDebitText));
        m_busy = false;
        account->setFocus();
    }
    ClearCurrentError();
}

// Renews only the shown account name. The item code is passed on just when the account has a
// class, so leftover text in a hidden item box does not show up in the name.
void wizPayDistrb::itemChanged(bool credit) {
    QLineEdit* account = credit ? txtCreditAcct : txtDebitAcct;
    QLineEdit* item = credit ? txtCreditObjID : txtDebitObjID;
    QLabel* caption = credit ? lblCreditClsID : lblDebitClsID;
    QLabel* name = credit ? lblCreditAcctName : lblDebitAcctName;
    const int cls = caption->property("cls").toInt();
    const QString code = account->text().trimmed();
    name->setText(code.isEmpty() ? QString()
                                 : db::AccountFullName(m_db, code, cls, cls > 0 ? item->text().trimmed() : QString(),
                                                       false, false));
    ClearCurrentError();
}

void wizPayDistrb::lookUpAccount(bool credit) {
    QLineEdit* box = credit ? txtCreditAcct : txtDebitAcct;
    QLineEdit* other = credit ? txtDebitAcct : txtCreditAcct;
    box->setFocus();
    QString code = box->text().trimmed();
    bool detailOnly = true;
    if (db::PickAccount(m_db, code, detailOnly)) {
        box->setText(code);
        // Picking the code that is already in the box makes setText fire nothing, so the class and
        // name are read again explicitly.
        accountChanged(credit);
        // If both sides use the same account, say 2151, the other side is renewed as well, so that
        // the two don't show different states of it.
        if (other->text().trimmed() == code)
            accountChanged(!credit);
    }
    ClearCurrentError();
}

void wizPayDistrb::lookUpItem(bool credit) {
    QLineEdit* box = credit ? txtCreditObjID : txtDebitObjID;
    const int cls = (credit ? lblCreditClsID : lblDebitClsID)->property("cls").toInt();
    // Leaves for 0 and for -1 alike, as there is no single class to pick an item from.
    if (cls < 1)
        return;
    box->setFocus();
    QString code = box->text().trimmed();
    bool needDetail = false;
    if (db::PickItemOfClass(m_db, cls, code, needDetail))
        box->setText(code);
    ClearCurrentError();
}

// The list dialog is closed and destroyed before the categories are read again. If the current
// category still exists, the boxes are left alone and keep edits not yet stored. If it has gone,
// the selection falls to the first category and its cell replaces the boxes, whose content is not
// stored.
void wizPayDistrb::editCategories() {
    {
        basedata::dlgListEmpGroup list(m_db, this);
        list.exec();
    }
    (void)m_map.reloadCategories(m_db);
    m_busy = true;
    fillCategories();
    m_busy = false;
    const int now = selectedId(lstEmpGroup);
    if (now != m_category) {
        m_category = now;
        if (m_page == 2)
            showCell(m_category, m_item);
    }
    // Adding the first category or deleting the last one changes hasLists, so the frame and the
    // forward button are set again.
    applyEnabling();
    ClearCurrentError();
}

// The one button serves all pages: it recalculates and moves on from page 0, stores the open cell
// on page 2 and makes the voucher on page 3.
void wizPayDistrb::next() {
    if (m_page == 0) {
        if (optRecalc->isChecked()) {
            if (common::AskYesNo(common::WrapText(u("是否确认对工资数据全部重新计算？"), 34), 1)) {
                if (auto current = CurrentPayPeriod(m_db)) {
                    PayEngine engine;
                    RunPayCalculation(m_db, engine, current->period);
                }
            }
            // Cleared whether the user agreed or not, so coming back to page 0 and going forward
            // again does not repeat the question or the calculation.
            optRecalc->setChecked(false);
        }
        m_busy = true;
        m_item = selectedId(lstPAItem);
        m_category = selectedId(lstEmpGroup);
        m_busy = false;
        showPage(2);
        if (m_map.hasLists())
            showCell(m_category, m_item);
        return;
    }
    if (m_page == 2) {
        if (!m_map.hasLists() || !checkBoxes(true))
            return;
        // checkBoxes and this test are separate conditions: a debit account with several classes
        // holds the wizard here even if the row itself passes, unless the option allows it.
        if (DebitAccountMultiClassRefused(m_db, txtDebitAcct->text())) {
            common::ShowInfo(u(kMultiClassDebitText));
            txtDebitAcct->setFocus();
            return;
        }
        storeBoxes();
        showPage(3);
        return;
    }
    run();
}

// Going back from page 2 needs a valid cell just as going forward does, but without the
// several-classes test. From page 3 nothing is stored, because the boxes still hold the cell that
// next() stored.
void wizPayDistrb::previous() {
    if (m_page == 2) {
        if (m_map.hasLists()) {
            if (!checkBoxes(true))
                return;
            storeBoxes();
        }
        showPage(0);
    } else if (m_page == 3) {
        showPage(2);
    }
}

void wizPayDistrb::cancel() {
    if (m_map.hasLists()) {
        // Checks silently: a faulty open cell is left out of the comparison and the saving, while
        // cells stored earlier still count.
        if (m_page == 2 && checkBoxes(false))
            storeBoxes();
        auto changed = m_map.hasUnsavedChanges(m_db);
        ClearCurrentError();
        // If the comparison itself fails, the wizard closes without asking. A failed save is
        // reported, and the wizard closes after it too.
        if (changed && *changed &&
            common::AskYesNo(u("工资费用分配科目有修改，是否保存后再退出？"), 1)) {
            if (auto r = m_map.save(m_db); !r)
                common::ReportError(u("保存工资费用分配科目时发生错误。"));
        }
    }
    // The base class is named on purpose: plain reject() is overridden below to call cancel(), and
    // the two would call each other without end.
    QDialog::reject();
}

void wizPayDistrb::reject() {
    cancel();  // Esc and the window's close button ask as 取消 does
}

// Hands the map and the page's entries to MakeDistributionVoucher and turns the outcome into
// closing or staying. Both buttons are off during the run, since the status callback processes
// events in the middle of it.
void wizPayDistrb::run() {
    btnNext->setEnabled(false);
    btnPrev->setEnabled(false);
    DistributionFeedback feedback;
    feedback.status = [this](const QString& text) {
        lblStatus->setText(text);
        // Lets the label repaint during the run, while clicks and keys wait until the event loop
        // runs normally again.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    feedback.progress = [this](int value, int maximum) {
        Progress->show();
        // A QProgressBar with range 0 to 0 shows a busy animation; with maximum 0 the range
        // becomes 0 to 1 and the value 0, an empty bar.
        Progress->setRange(0, std::max(1, maximum));
        Progress->setValue(std::min(value, maximum));
    };
    DistributionVoucherRequest request;
    request.date = txtVchDate->date();
    // The chosen group is sent when the list is visible or has entries; otherwise the name stays
    // empty.
    request.group = lstVchGroup->isVisible() || lstVchGroup->count() > 0 ? lstVchGroup->currentText() : QString();
    request.summary = txtVchExp->text();
    m_outcome = MakeDistributionVoucher(m_db, m_map, request, feedback);
    Progress->hide();
    btnNext->setEnabled(true);
    btnPrev->setEnabled(true);
    switch (m_outcome.end) {
    case DistributionEnd::Made:
    // Closes also ends in accept(), so an accepted dialog does not prove that a voucher exists;
    // only m_outcome.end tells the two apart.
    case DistributionEnd::Closes:
        QDialog::accept();
        return;
    case DistributionEnd::DateRefused:
        txtVchDate->setFocus();
        return;
    case DistributionEnd::Stays:
        // The start prompt replaces the last progress text, since the user may press the button
        // again.
        lblStatus->setText(u(kDistributionStatusText));
        return;
    }
}

// F7 goes through click(), so a disabled look-up button does nothing. The key counts as handled
// for the four boxes; other keys and widgets go on to QDialog.
bool wizPayDistrb::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F7) {
        if (watched == txtDebitAcct)
            btnLookDebitAcct->click();
        else if (watched == txtCreditAcct)
            btnLookCreditAcct->click();
        else if (watched == txtDebitObjID)
            btnLookDebitObj->click();
        else if (watched == txtCreditObjID)
            btnLookCreditObj->click();
        else
            return QDialog::eventFilter(watched, event);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}


// Opens nothing without a current database or without the access right; the database is tested
// first, so the right is not asked for when there is none. exec() blocks until the wizard closes,
// which keeps the local object alive throughout.
void OpenPayDistribution() {
    Db* db = db::CurrentDb();
    if (!db || !admin::HasAccess(1, 0, 8, true))
        return;
    wizPayDistrb wizard(*db, QApplication::activeWindow());
    wizard.exec();
}

}  // namespace qb::payroll
