/*
 * Leads the user through one change of category, use status, departments or depreciation expense
 * accounts for many assets at once. The first page holds the conditions and options, the second
 * the new values; m_step counts from 0 (conditions) over 1 (values) and 2 (values checked) to 3
 * (applying). stepForward() drives this: it selects the assets anew at each press, has
 * validateChangeInfo() check the values on the way to step 2, and at step 3 hands change() and the
 * selection to ApplyBatchChange(). Index 0 to 3 means the same item in chkItem and fraItem
 * throughout.
 */
#include "assets/journal/frmFABatchChange.h"

#include "admin/admin_globals.h"
#include "assets/code_tables.h"
#include "assets/dlgFACodeLists.h"
#include "assets/dlgFASplits.h"
#include "common/app_session.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/ui_service.h"
#include "common/pickers.h"
#include "common/progress.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/glpref.h"
#include "db/lookups.h"
#include "platform/current_error.h"
#include "platform/entry_form/date_box.h"
#include "platform/sql/db.h"
#include "voucher/store/voucher_record.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb::assets {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Sets the object name and returns the widget with its own type, so that creating and naming fit
// in one expression. The names matter beyond styling: select() finds the widget to focus by the
// name in BatchStop.
template <class W>
W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}


// The selected assets: code and name, read-only.
class frmFABatchDetail : public QDialog {
public:
    frmFABatchDetail(const std::vector<BatchAsset>& assets, QWidget* parent) : QDialog(parent) {
        setObjectName(QStringLiteral("frmFABatchDetail"));
        setWindowTitle(u("选定信息描述"));
        auto* layout = new QVBoxLayout(this);
        auto* grid = named(new QTableWidget(int(assets.size()), 2, this), "LdgAsset");
        grid->setHorizontalHeaderLabels({u("固定资产代码"), u("固定资产名称")});
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->verticalHeader()->hide();
        grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        for (int i = 0; i < int(assets.size()); ++i) {
            // The table takes ownership of the items, so nothing here has to delete them.
            grid->setItem(i, 0, new QTableWidgetItem(assets[size_t(i)].id));
            grid->setItem(i, 1, new QTableWidgetItem(assets[size_t(i)].name));
        }
        layout->addWidget(grid);
        auto* exit = named(new QPushButton(u("返回(&O)"), this), "cmdExit");
        exit->setDefault(true);
        auto* row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(exit);
        row->addStretch();
        layout->addLayout(row);
        connect(exit, &QPushButton::clicked, this, &QDialog::accept);
        resize(480, 360);
        common::PrepareForm(this, common::FormFlags::Dialog);
    }
};

}  // namespace

bool BatchChangeAvailable() {
    return true;
}

// Blocks until the wizard is closed and returns no outcome; after a successful change
// stepForward() itself refreshes the window tagged FAEntry.
void RunBatchChangeWizard(Db& db, int period, QWidget* parent) {
    frmFABatchChange wizard(db, period, parent);
    wizard.exec();
}

frmFABatchChange::frmFABatchChange(Db& db, int period, QWidget* parent)
    : QDialog(parent), m_db(db), m_period(period) {
    setObjectName(QStringLiteral("frmFABatchChange"));
    m_adjustAc = db::GetPref(32).toText();
    setWindowTitle(u("批量变动向导"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    // Both pages must stand before the code below runs: filling the lists, the two mode functions
    // and enableItems() reach into widgets of both pages.
    fraSelect = buildSelectPage();
    fraBatchchange = buildChangePage();
    layout->addWidget(fraSelect);
    layout->addWidget(fraBatchchange);
    fraBatchchange->hide();
    auto* bar = new QHBoxLayout;
    CmdDetail = named(new QPushButton(u("选定信息.."), this), "CmdDetail");
    CmdBack = named(new QPushButton(u("<<上一步"), this), "CmdBack");
    CmdStep = named(new QPushButton(u("下一步>>"), this), "CmdStep");
    CmdCancel = named(new QPushButton(u("取消"), this), "CmdCancel");
    bar->addWidget(CmdDetail);
    bar->addStretch();
    bar->addWidget(CmdBack);
    bar->addWidget(CmdStep);
    bar->addWidget(CmdCancel);
    layout->addLayout(bar);
    // In a dialog an auto-default button takes over the Enter key when it has the focus. Switching
    // that off here, and for the small buttons of the change page, leaves Enter to CmdStep.
    for (QPushButton* b : {CmdDetail, CmdBack, CmdCancel})
        b->setAutoDefault(false);
    CmdStep->setDefault(true);
    // There is no step before the first page, and CmdStep waits until optionToggled() sees a
    // ticked option.
    CmdBack->setEnabled(false);
    CmdStep->setEnabled(false);
    connect(CmdStep, &QPushButton::clicked, this, &frmFABatchChange::stepForward);
    connect(CmdBack, &QPushButton::clicked, this, &frmFABatchChange::stepBack);
    connect(CmdDetail, &QPushButton::clicked, this, &frmFABatchChange::showDetail);
    connect(CmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The change date starts at the default voucher date.
    txtDate->setDate(voucher::DefaultVoucherDate(m_db));
    ClearCurrentError();
    const QStringList statuses = UseStatusNames();
    // The item data is the status code, which starts at 1 while the list position starts at 0: the
    // first name carries 1. change() reads this data, not the position.
    for (QComboBox* c : {CmbStatusSelect, lstStatusAlter})
        for (int i = 0; i < int(statuses.size()); ++i)
            c->addItem(statuses[i], i + 1);
    // The first item added to an empty list becomes the current one. Without this reset the first
    // status would already act as a condition, and validateChangeInfo() could not tell that no new
    // status was chosen.
    CmbStatusSelect->setCurrentIndex(-1);
    lstStatusAlter->setCurrentIndex(-1);
    fillCategories();
    fillDepartments();
    // Without depreciation the expense accounts cannot change.
    chkItem[3]->setEnabled(common::CurrentSession.depreciationOn != 0);
    // The mode functions hang on the toggled signal of the "多个" buttons, which are unchecked
    // already and so send nothing here. They are therefore called by hand to set the first enabled
    // states.
    optOneDeptAlter->setChecked(true);
    optOneExpenseAlter->setChecked(true);
    setDeptMode(false);
    setExpenseMode(false);
    enableItems();
    common::SetFormHelpTopic(this, QStringLiteral("frmFABatchChange"));
    resize(560, 460);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Reads the period from the database at each call and not from m_period, so a period that changed
// while the wizard was open is noticed. A read error is cleared and not reported.
int frmFABatchChange::currentPeriod() const {
    const int p = int(db::GetPrefOfDatabase(m_db, 6).toInt());
    ClearCurrentError();
    return p;
}

QWidget* frmFABatchChange::buildSelectPage() {
    auto* page = named(new QWidget(this), "fraSelect");
    auto* v = new QVBoxLayout(page);
    auto* items = named(new QGroupBox(u("变动选项"), page), "fraSelectItem");
    auto* h = new QHBoxLayout(items);
    const char* captions[] = {"类别", "使用状态", "部门", "折旧科目"};
    // The order of the captions fixes the meaning of the index: 0 category, 1 use status, 2
    // departments, 3 expense account. The group boxes of the change page, validateChangeInfo() and
    // change() rely on the same numbers.
    for (int i = 0; i < 4; ++i) {
        chkItem[size_t(i)] = new QCheckBox(u(captions[i]), items);
        chkItem[size_t(i)]->setObjectName(QStringLiteral("chkItem%1").arg(i));
        h->addWidget(chkItem[size_t(i)]);
        connect(chkItem[size_t(i)], &QCheckBox::toggled, this, &frmFABatchChange::optionToggled);
    }
    v->addWidget(items);
    auto* cond = named(new QGroupBox(u("变动条件"), page), "fraSelectcondition");
    auto* g = new QGridLayout(cond);
    g->addWidget(new QLabel(u("固定资产代码范围："), cond), 0, 0, 1, 4);
    txtStartAsset = named(new QLineEdit(cond), "txtStartAsset");
    txtEndAsset = named(new QLineEdit(cond), "txtEndAsset");
    auto lookButton = [&](QLineEdit* box, const char* name) {
        auto* b = named(new QToolButton(cond), name);
        b->setText(QStringLiteral("..."));
        // The box is captured by value because the click comes long after lookButton() has
        // returned. Its text changes only when the picker reports a choice.
        connect(b, &QToolButton::clicked, this, [this, box] {
            box->setFocus();
            QString code = box->text();
            if (common::PickAsset(code, std::int16_t(currentPeriod())))
                box->setText(code);
        });
        return b;
    };
    g->addWidget(new QLabel(u("代码从："), cond), 1, 0);
    g->addWidget(txtStartAsset, 1, 1);
    g->addWidget(lookButton(txtStartAsset, "btnLookStartAsset"), 1, 2);
    g->addWidget(new QLabel(u("至"), cond), 1, 3);
    g->addWidget(txtEndAsset, 1, 4);
    g->addWidget(lookButton(txtEndAsset, "btnLookEndAsset"), 1, 5);
    CmbGroupSelect = named(new QComboBox(cond), "CmbGroupSelect");
    CmbStatusSelect = named(new QComboBox(cond), "CmbStatusSelect");
    CmbDeptSelect = named(new QComboBox(cond), "CmbDeptSelect");
    // These three are conditions, so free text is allowed and select() passes on the text, not the
    // item data. NoInsert keeps a typed text from becoming a list entry when Enter is pressed.
    for (QComboBox* c : {CmbGroupSelect, CmbStatusSelect, CmbDeptSelect}) {
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
    }
    g->addWidget(new QLabel(u("类别："), cond), 2, 0);
    g->addWidget(CmbGroupSelect, 2, 1, 1, 2);
    g->addWidget(new QLabel(u("使用状态："), cond), 2, 3);
    g->addWidget(CmbStatusSelect, 2, 4, 1, 2);
    g->addWidget(new QLabel(u("部门："), cond), 3, 0);
    g->addWidget(CmbDeptSelect, 3, 1, 1, 2);
    g->addWidget(new QLabel(u("变动日期："), cond), 3, 3);
    txtDate = named(new DateBox(cond), "txtDate");
    txtDate->setDateOrder(common::CurrentSession.dateOrder, QStringLiteral("-"));
    g->addWidget(txtDate, 3, 4, 1, 2);
    v->addWidget(cond);
    auto* hint = new QLabel(u("请设置变动条件和选项，确定选择正确后请按‘下一步’进行变动信息设置"), page);
    hint->setWordWrap(true);
    v->addWidget(hint);
    v->addStretch();
    // Enter in the code boxes moves on.
    connect(txtStartAsset, &QLineEdit::returnPressed, txtEndAsset, [this] { txtEndAsset->setFocus(); });
    connect(txtEndAsset, &QLineEdit::returnPressed, this, [this] { CmdStep->setFocus(); });
    return page;
}

QWidget* frmFABatchChange::buildChangePage() {
    auto* page = named(new QWidget(this), "fraBatchchange");
    auto* v = new QVBoxLayout(page);
    fraItem[0] = named(new QGroupBox(u("类别变动"), page), "fraItem0");
    {
        auto* h = new QHBoxLayout(fraItem[0]);
        h->addWidget(new QLabel(u("类别变动："), fraItem[0]));
        lstGroupAlter = named(new QComboBox(fraItem[0]), "lstGroupAlter");
        h->addWidget(lstGroupAlter, 1);
        btnEditGroupAlter = named(new QPushButton(QStringLiteral("..."), fraItem[0]), "btnEditGroupAlter");
        btnEditGroupAlter->setAutoDefault(false);
        h->addWidget(btnEditGroupAlter);
        // The categories may have been edited, so both category lists are read again; they come
        // back with nothing chosen.
        connect(btnEditGroupAlter, &QPushButton::clicked, this, [this] {
            OpenFAGroups();
            fillCategories();
        });
    }
    fraItem[1] = named(new QGroupBox(u("使用情况变动"), page), "fraItem1");
    {
        auto* h = new QHBoxLayout(fraItem[1]);
        h->addWidget(new QLabel(u("使用情况变动："), fraItem[1]));
        lstStatusAlter = named(new QComboBox(fraItem[1]), "lstStatusAlter");
        h->addWidget(lstStatusAlter, 1);
    }
    fraItem[2] = named(new QGroupBox(u("使用部门变动"), page), "fraItem2");
    {
        auto* h = new QHBoxLayout(fraItem[2]);
        // Radio buttons exclude each other within one parent. This pair belongs to fraItem[2] and
        // the expense pair to fraItem[3], so the two choices are independent.
        optOneDeptAlter = named(new QRadioButton(u("单一"), fraItem[2]), "optOneDeptAlter");
        optMoreDeptAlter = named(new QRadioButton(u("多个"), fraItem[2]), "optMoreDeptAlter");
        lstDeptAlter = named(new QComboBox(fraItem[2]), "lstDeptAlter");
        btnEditDeptAlter = named(new QPushButton(QStringLiteral("..."), fraItem[2]), "btnEditDeptAlter");
        btnSetDeptAlter = named(new QPushButton(QStringLiteral("..."), fraItem[2]), "btnSetDeptAlter");
        btnEditDeptAlter->setToolTip(u("部门"));
        btnSetDeptAlter->setToolTip(u("多个部门"));
        for (QPushButton* b : {btnEditDeptAlter, btnSetDeptAlter})
            b->setAutoDefault(false);
        h->addWidget(optOneDeptAlter);
        h->addWidget(lstDeptAlter, 1);
        h->addWidget(btnEditDeptAlter);
        h->addWidget(optMoreDeptAlter);
        h->addWidget(btnSetDeptAlter);
        connect(optMoreDeptAlter, &QRadioButton::toggled, this, [this](bool on) { setDeptMode(on); });
        connect(btnSetDeptAlter, &QPushButton::clicked, this, &frmFABatchChange::editDeptSplit);
        connect(btnEditDeptAlter, &QPushButton::clicked, this, [this] {
            // Refilling empties both lists, so the choices are kept by department code and looked
            // up again afterwards. A code is found even when its position has moved; a department
            // that is gone gives -1, which is no choice.
            const QString a = CmbDeptSelect->currentData().toString(), b = lstDeptAlter->currentData().toString();
            QString code;
            bool detail = false;
            (void)db::PickItemOfClass(m_db, 2, code, detail);
            ClearCurrentError();
            // Typed text has to be saved before the refill clears it. It is put back only when no
            // list entry was chosen, since otherwise the entry found again supplies the text.
            const QString typed = CmbDeptSelect->currentText();
            fillDepartments();
            CmbDeptSelect->setCurrentIndex(CmbDeptSelect->findData(a));
            if (a.isEmpty())
                CmbDeptSelect->setEditText(typed);
            lstDeptAlter->setCurrentIndex(lstDeptAlter->findData(b));
        });
        // Class 2 is the department class that fillDepartments() reads. When the expense account
        // is kept by department and both sides are single, the item code follows the chosen
        // department. The handler uses expense widgets that are created further down, so the list
        // must stay empty until this page is complete.
        connect(lstDeptAlter, &QComboBox::currentIndexChanged, this, [this] {
            if (m_expenseClass == 2 && optOneDeptAlter->isChecked() && optOneExpenseAlter->isChecked() &&
                lstDeptAlter->currentIndex() >= 0)
                txtExpenseObjIDAlter->setText(lstDeptAlter->currentData().toString());
        });
    }
    fraItem[3] = named(new QGroupBox(u("折旧费用科目变动"), page), "fraItem3");
    {
        auto* g = new QGridLayout(fraItem[3]);
        optOneExpenseAlter = named(new QRadioButton(u("单一"), fraItem[3]), "optOneExpenseAlter");
        optMoreExpenseAlter = named(new QRadioButton(u("多个"), fraItem[3]), "optMoreExpenseAlter");
        txtExpenseAcctIDAlter = named(new QLineEdit(fraItem[3]), "txtExpenseAcctIDAlter");
        txtExpenseObjIDAlter = named(new QLineEdit(fraItem[3]), "txtExpenseObjIDAlter");
        btnLookExpenseAcctAlter = named(new QPushButton(QStringLiteral("..."), fraItem[3]), "btnLookExpenseAcctAlter");
        btnLookExpenseObjAlter = named(new QPushButton(QStringLiteral("..."), fraItem[3]), "btnLookExpenseObjAlter");
        btnSetExpenseAlter = named(new QPushButton(QStringLiteral("..."), fraItem[3]), "btnSetExpenseAlter");
        for (QPushButton* b : {btnLookExpenseAcctAlter, btnLookExpenseObjAlter, btnSetExpenseAlter})
            b->setAutoDefault(false);
        lblExpenseAcctNameAlter = named(new QLabel(fraItem[3]), "lblExpenseAcctNameAlter");
        lblExpenseObjAlter = named(new QLabel(u("核算项目代码："), fraItem[3]), "lblExpenseObjAlter");
        g->addWidget(optOneExpenseAlter, 0, 0);
        g->addWidget(new QLabel(u("科目代码："), fraItem[3]), 0, 1);
        g->addWidget(txtExpenseAcctIDAlter, 0, 2);
        g->addWidget(btnLookExpenseAcctAlter, 0, 3);
        g->addWidget(optMoreExpenseAlter, 0, 4);
        g->addWidget(btnSetExpenseAlter, 0, 5);
        g->addWidget(lblExpenseObjAlter, 1, 1);
        g->addWidget(txtExpenseObjIDAlter, 1, 2);
        g->addWidget(btnLookExpenseObjAlter, 1, 3);
        g->addWidget(lblExpenseAcctNameAlter, 2, 1, 1, 5);
        connect(optMoreExpenseAlter, &QRadioButton::toggled, this, [this](bool on) { setExpenseMode(on); });
        connect(btnSetExpenseAlter, &QPushButton::clicked, this, &frmFABatchChange::editExpenseSplit);
        connect(txtExpenseAcctIDAlter, &QLineEdit::textChanged, this, &frmFABatchChange::expenseAccountTyped);
        // The name shown is made from the account and its item together, so a change of the item
        // has to renew it as well.
        connect(txtExpenseObjIDAlter, &QLineEdit::textChanged, this, [this] {
            lblExpenseAcctNameAlter->setText(db::AccountFullName(m_db, txtExpenseAcctIDAlter->text().trimmed(),
                                                                 m_expenseClass, txtExpenseObjIDAlter->text().trimmed(),
                                                                 true, false));
            ClearCurrentError();
        });
        // The code is written back only after a choice and only while the box accepts input.
        // Setting it sends textChanged, so expenseAccountTyped() then works out the item class
        // just as for typed text.
        connect(btnLookExpenseAcctAlter, &QPushButton::clicked, this, [this] {
            txtExpenseAcctIDAlter->setFocus();
            QString code = txtExpenseAcctIDAlter->text();
            bool detail = true;
            if (db::PickAccount(m_db, code, detail) && txtExpenseAcctIDAlter->isEnabled() &&
                !txtExpenseAcctIDAlter->isReadOnly())
                txtExpenseAcctIDAlter->setText(code);
            ClearCurrentError();
        });
        connect(btnLookExpenseObjAlter, &QPushButton::clicked, this, [this] {
            txtExpenseObjIDAlter->setFocus();
            QString code = txtExpenseObjIDAlter->text();
            bool detail = false;
            if (db::PickItemOfClass(m_db, m_expenseClass, code, detail) && txtExpenseObjIDAlter->isEnabled())
                txtExpenseObjIDAlter->setText(code);
            ClearCurrentError();
        });
        // Lets eventFilter() catch F7 in the account box.
        txtExpenseAcctIDAlter->installEventFilter(this);
    }
    for (QGroupBox* f : fraItem)
        v->addWidget(f);
    ProgressBarChange = named(new QProgressBar(page), "ProgressBarChange");
    ProgressBarChange->hide();
    v->addWidget(ProgressBarChange);
    lblStep = named(new QLabel(u("设置好变动信息后请按‘确定’。"), page), "lblStep");
    v->addWidget(lblStep);
    v->addStretch();
    return page;
}

// Fills the category list of the conditions and that of the new values alike: the name is the
// text, the id the data. When reading fails the lists stay empty and the error is cleared. The
// index -1 undoes the automatic choice of the first entry.
void frmFABatchChange::fillCategories() {
    for (QComboBox* c : {CmbGroupSelect, lstGroupAlter}) {
        c->clear();
        if (auto list = ReadCategories(m_db))
            for (const Category& cat : *list)
                c->addItem(cat.name, cat.id);
        c->setCurrentIndex(-1);
    }
    ClearCurrentError();
}

void frmFABatchChange::fillDepartments() {
    for (QComboBox* c : {CmbDeptSelect, lstDeptAlter}) {
        c->clear();
        // Only detail departments that are not deleted can be chosen, and the "*" row is left out.
        auto q = m_db.prepare(QStringLiteral("SELECT FObjID, FObjName FROM GLObj WHERE FClsID = 2 AND FObjID <> '*' "
                                             "AND FDetail AND NOT FDeleted ORDER BY FObjID"));
        // Column 1, the name, is shown; column 0, the code, is the item data that change() and the
        // expense item use.
        if (q)
            (void)q->forEach([&] { c->addItem(q->getText(1), q->getText(0)); });
        c->setCurrentIndex(-1);
    }
    ClearCurrentError();
}

// One ticked option is enough to go on; when the last one is unticked CmdStep is disabled again.
void frmFABatchChange::optionToggled() {
    bool any = false;
    for (QCheckBox* c : chkItem)
        any = any || c->isChecked();
    CmdStep->setEnabled(any);
    enableItems();
}

void frmFABatchChange::enableItems() {
    // Disabling a group box disables what is in it, but enabling it does not wake children that
    // were disabled themselves. So the states set by setDeptMode() and setExpenseMode() survive
    // the ticking and unticking of an option.
    for (int i = 0; i < 4; ++i)
        fraItem[size_t(i)]->setEnabled(chkItem[size_t(i)]->isChecked());
}

// Changes only what is shown; m_step is left to the caller, which must have it at 0.
void frmFABatchChange::showSelectPage() {
    fraSelect->show();
    fraBatchchange->hide();
    CmdStep->setText(u("下一步>>"));
    CmdBack->setEnabled(false);
}

// The caption of CmdStep is not set here, because this page serves both step 1 ("确定") and step 2
// ("完成").
void frmFABatchChange::showChangePage() {
    fraSelect->hide();
    fraBatchchange->show();
    CmdBack->setEnabled(true);
}

// Turns the conditions of the first page into m_selected. False means that the conditions were
// refused and the user has been told; true can still come with an empty selection, which
// stepForward() reports.
bool frmFABatchChange::select() {
    // The current period replaces the one given to the constructor, so selection and change use
    // the same, fresh period.
    m_period = currentPeriod();
    BatchConditions c;
    c.startCode = txtStartAsset->text();
    c.endCode = txtEndAsset->text();
    c.category = CmbGroupSelect->currentText();
    c.status = CmbStatusSelect->currentText();
    c.department = CmbDeptSelect->currentText();
    BatchStop stop;
    const auto sql = BuildBatchSelection(m_db, m_period, c, &stop);
    if (!sql) {
        common::ShowInfo(stop.message);
        if (stop.focus != QLatin1String("CmbDeptSelect")) {
            // Counter and page go back together, so the next press of CmdStep starts again from
            // the conditions.
            m_step = 0;
            showSelectPage();
        }
        // stop.focus is an object name; when no widget bears it, the focus stays where it is.
        if (auto* w = findChild<QWidget*>(stop.focus))
            common::SafeSetFocus(w);
        return false;
    }
    auto assets = SelectBatchAssets(m_db, *sql);
    ClearCurrentError();
    // A failed read counts as an empty selection. The old list must not survive, or the change
    // would be applied to assets of earlier conditions.
    m_selected = assets ? std::move(*assets) : std::vector<BatchAsset>();
    return true;
}

void frmFABatchChange::stepForward() {
    // Selecting at each press, not just at the first, means that the assets changed at step 3 are
    // those that match at that moment.
    if (!CmdStep->isEnabled() || !select())
        return;
    if (m_selected.empty()) {
        common::ShowInfo(u("没有可变动的固定资产！"));
        return;
    }
    // Counted up before the branches, so each branch is named after the step being entered.
    ++m_step;
    if (m_step == 1) {
        showChangePage();
        enableItems();
        CmdStep->setText(u("确定"));
        lblStep->setText(u("设置好变动信息后请按‘确定’。"));
    } else if (m_step == 2) {
        showChangePage();
        ProgressBarChange->hide();
        lblStep->setText(u("请按‘完成’开始变动"));
        CmdStep->setText(u("完成"));
        // The captions of step 2 are already set at this point, so a refusal has to take back both
        // the button text and the counter. The next press then checks the values again.
        if (!validateChangeInfo()) {
            CmdStep->setText(u("确定"));
            --m_step;
        }
    } else if (m_step >= 3) {
        m_step = 3;
        // No going back and no new selection while the change is being written; both buttons
        // return only after a failure.
        CmdDetail->setEnabled(false);
        CmdBack->setEnabled(false);
        // The bar counts assets: with 25 selected it runs from 0 to 25, moved by the count the
        // callback receives.
        ProgressBarChange->setRange(0, int(m_selected.size()));
        ProgressBarChange->setValue(0);
        ProgressBarChange->show();
        lblStep->setText(u("变动处理正在进行..."));
        const BatchOutcome outcome =
            ApplyBatchChange(m_db, m_period, change(), m_selected, [this](int done, int) {
                ProgressBarChange->setValue(done);
            });
        if (outcome.ok) {
            ProgressBarChange->setValue(ProgressBarChange->maximum());
            lblStep->setText(u("变动处理已完成。"));
            // The entry window is refreshed before the message box blocks, so the new figures
            // already stand behind it.
            common::RefreshWindowByTag(QStringLiteral("FAEntry"));
            common::ShowMessageBox(u("批量变动成功！"), common::MsgStyle::Information, u("信息提示"));
            accept();
            return;
        }
        // The particular reason is shown first when there is one; the general message follows in
        // either case.
        if (!outcome.message.isEmpty())
            common::ShowInfo(outcome.message);
        common::ShowInfo(u("批量变动失败，请重新进行！"));
        CmdDetail->setEnabled(true);
        CmdBack->setEnabled(true);
        CmdStep->setText(u("确定"));
        lblStep->setText(u("重新设置好变动信息后请按‘确定’。"));
        ProgressBarChange->hide();
        m_step = 2;
    }
}

// From step 2 only the counter and the caption go back, since steps 1 and 2 share a page; the
// values are then checked again on the next press. From step 1 the conditions appear, and the
// counter cannot fall below 0.
void frmFABatchChange::stepBack() {
    m_step = qMax(0, m_step - 1);
    if (m_step == 0) {
        showSelectPage();
    } else {
        showChangePage();
        CmdStep->setText(u("确定"));
        ProgressBarChange->hide();
    }
}

// Shows what the conditions select now, not the list of the last step. The selection replaces
// m_selected, and refused conditions open no list.
void frmFABatchChange::showDetail() {
    if (!select())
        return;
    frmFABatchDetail detail(m_selected, this);
    detail.exec();
}

// Switches between one department and a split. The single choice is remembered on leaving and
// restored on return. The split rows are not cleared, so a second switch to "多个" finds them as
// they were.
void frmFABatchChange::setDeptMode(bool many) {
    if (many) {
        // Must be read before the index is set to -1, which empties currentData().
        m_rememberedDept = lstDeptAlter->currentData().toString();
        // An empty split starts with the single department at the full share: a chosen "03"
        // becomes one row "03" with 100. Existing rows are left alone.
        if (deptSplit.empty() && !m_rememberedDept.isEmpty())
            deptSplit.push_back({m_rememberedDept, 100, 100});
        lstDeptAlter->setCurrentIndex(-1);
    } else if (!m_rememberedDept.isEmpty()) {
        lstDeptAlter->setCurrentIndex(lstDeptAlter->findData(m_rememberedDept));
    }
    btnSetDeptAlter->setEnabled(many);
    lstDeptAlter->setEnabled(!many);
    btnEditDeptAlter->setEnabled(!many);
}

void frmFABatchChange::setExpenseMode(bool many) {
    if (many) {
        // Account, item and class have to be taken before the boxes are cleared. Clearing the
        // account box runs expenseAccountTyped(), which sets m_expenseClass to 0 and empties the
        // item box.
        m_rememberedAcct = txtExpenseAcctIDAlter->text();
        m_rememberedItem = txtExpenseObjIDAlter->text();
        if (expenseSplit.empty() && !m_rememberedAcct.trimmed().isEmpty())
            expenseSplit.push_back({m_rememberedAcct.trimmed(), m_expenseClass, m_rememberedItem.trimmed(), 100});
        txtExpenseAcctIDAlter->clear();
        txtExpenseObjIDAlter->clear();
    } else {
        // The account goes first: its textChanged handler finds the item class and clears the item
        // when there is none, so an item set earlier could be lost.
        if (!m_rememberedAcct.isEmpty())
            txtExpenseAcctIDAlter->setText(m_rememberedAcct);
        // The item "*" stands for no particular item and is shown as an empty box.
        if (!m_rememberedItem.isEmpty())
            txtExpenseObjIDAlter->setText(m_rememberedItem == QLatin1String("*") ? QString() : m_rememberedItem);
    }
    btnSetExpenseAlter->setEnabled(many);
    txtExpenseAcctIDAlter->setEnabled(!many);
    btnLookExpenseAcctAlter->setEnabled(!many);
    if (many) {
        txtExpenseObjIDAlter->setEnabled(false);
        btnLookExpenseObjAlter->setEnabled(false);
        lblExpenseObjAlter->setEnabled(false);
    } else {
        // The item box cannot simply be enabled, as only an account with an item class takes one;
        // this call decides that and renews the label and the name.
        expenseAccountTyped();
    }
}

// Runs at each change of the account text and keeps m_expenseClass in step with it. Only a detail
// account is looked up, so a half-typed code gives class 0, which empties and disables the item
// box.
void frmFABatchChange::expenseAccountTyped() {
    const QString code = txtExpenseAcctIDAlter->text().trimmed();
    m_expenseClass = 0;
    if (!code.isEmpty() && db::IsDetailAccount(m_db, code)) {
        auto v = m_db.scalar(QStringLiteral("SELECT FClsID FROM GLAcct WHERE FAcctID = ?"), {code});
        // A failed query and a missing value both count as no item class.
        m_expenseClass = v && !v->isMissing() ? int(v->toInt()) : 0;
    }
    ClearCurrentError();
    const bool item = m_expenseClass != 0 && !optMoreExpenseAlter->isChecked();
    if (m_expenseClass != 0) {
        // The label ends in exactly one colon, which validateChangeInfo() cuts off to use the rest
        // in its messages. A longer ending here would show up there.
        lblExpenseObjAlter->setText(db::GetItemClassName(m_db, m_expenseClass) + u("代码:"));
        // An account kept by department takes the department chosen above as its item, provided
        // that both sides are in single mode.
        if (m_expenseClass == 2 && optOneDeptAlter->isChecked() && lstDeptAlter->currentIndex() >= 0 &&
            !optMoreExpenseAlter->isChecked())
            txtExpenseObjIDAlter->setText(lstDeptAlter->currentData().toString());
    } else {
        txtExpenseObjIDAlter->clear();
    }
    lblExpenseObjAlter->setEnabled(item);
    txtExpenseObjIDAlter->setEnabled(item);
    btnLookExpenseObjAlter->setEnabled(item);
    lblExpenseAcctNameAlter->setText(
        db::AccountFullName(m_db, code, m_expenseClass, txtExpenseObjIDAlter->text().trimmed(), true, false));
    ClearCurrentError();
}

// The rows are taken over however the list was left; whether the shares add up is checked only in
// validateChangeInfo().
void frmFABatchChange::editDeptSplit() {
    dlgListFADept list(m_db, deptSplit, false, common::CurrentSession.depreciationOn != 0, this);
    list.exec();
    deptSplit = list.rows();
}

void frmFABatchChange::editExpenseSplit() {
    dlgListFAExpense list(m_db, expenseSplit, false, false, this);
    list.exec();
    expenseSplit = list.rows();
}

// Checks the ticked options from top to bottom and stops at the first fault, with its message
// shown. It changes no data, and true lets stepForward() stay at step 2.
bool frmFABatchChange::validateChangeInfo() {
    // Returns false so that each check can refuse in one statement. With openSplit the matching
    // split list opens right after the message, so the user can correct the rows at once.
    const auto refuse = [&](const QString& message, QWidget* focus, bool openSplit = false) {
        showChangePage();
        CmdStep->setText(u("确定"));
        common::ShowInfo(message);
        if (focus)
            common::SafeSetFocus(focus);
        if (openSplit && focus == btnSetDeptAlter)
            editDeptSplit();
        else if (openSplit && focus == btnSetExpenseAlter)
            editExpenseSplit();
        return false;
    };
    // The documents belong to the current period.
    if (!txtDate->date().isValid() || db::PeriodOfDate(m_db, txtDate->date()) != currentPeriod()) {
        ClearCurrentError();
        return refuse(u("固定资产减少和其它变动的日期必须在当前会计期间内。"), nullptr);
    }
    if (chkItem[0]->isChecked() && lstGroupAlter->currentIndex() < 0)
        return refuse(u("请从列表中选择一个固定资产类别。"), lstGroupAlter);
    if (chkItem[1]->isChecked() && lstStatusAlter->currentIndex() < 0)
        return refuse(u("请从列表中选择使用状态。"), lstStatusAlter);
    if (chkItem[2]->isChecked()) {
        if (optOneDeptAlter->isChecked()) {
            if (lstDeptAlter->currentIndex() < 0)
                return refuse(u("请从列表中选择使用部门。"), lstDeptAlter);
        } else if (deptSplit.empty() || SumShares(deptSplit) != kHundredPercent) {
            // Several departments need at least one row and shares that make up the whole; either
            // failure leads to the split list.
            return refuse(u("请从列表中选择使用部门。"), btnSetDeptAlter, true);
        }
    }
    if (chkItem[3]->isChecked()) {
        if (optOneExpenseAlter->isChecked()) {
            const QString code = txtExpenseAcctIDAlter->text().trimmed();
            if (code.isEmpty())
                return refuse(u("请输入折旧费用科目代码。"), txtExpenseAcctIDAlter);
            if (!db::IsDetailAccount(m_db, code))
                return refuse(u("折旧费用科目必须是一个明细科目。"), txtExpenseAcctIDAlter);
            // A result above 0 means that the code belongs to one of the two accounts named in the
            // message; depreciation expense must not be booked on these.
            if (db::SpecialAccountIndex(m_db, code, 22, 23, admin::DriftRegime) > 0)
                return refuse(u("折旧费用科目不能是“固定资产”或“累计折旧”科目。"), txtExpenseAcctIDAlter);
            // The class is current, because expenseAccountTyped() has followed each change of the
            // account box. An account without a class needs no item and passes.
            if (m_expenseClass != 0) {
                // Without its final colon the label names the item in the messages: "部门代码:" gives
                // "部门代码“03”不存在。" for an unknown 03.
                const QString label = lblExpenseObjAlter->text().chopped(1);
                const QString item = txtExpenseObjIDAlter->text().trimmed();
                if (item.isEmpty())
                    return refuse(u("请输入") + label + u("。"), txtExpenseObjIDAlter);
                auto deleted = m_db.scalar(QStringLiteral("SELECT FDeleted FROM GLObj WHERE FClsID = ? AND FObjID = ?"),
                                           {m_expenseClass, item});
                ClearCurrentError();
                // The item may have been typed and not picked, so it is looked up. No row, or a
                // failed query, counts as not existing, and this test must come before the value
                // is read as a flag.
                if (!deleted || deleted->isMissing())
                    return refuse(label + u("“") + item + u("”不存在。"), txtExpenseObjIDAlter);
                if (deleted->toBool())
                    return refuse(label + u("“") + item + u("”已经删除，不能再使用。"), txtExpenseObjIDAlter);
            }
        } else {
            if (expenseSplit.empty())
                return refuse(u("请输入折旧费用科目代码。"), btnSetExpenseAlter, true);
            // Shares of 60 and 40 pass, 60 and 30 are refused.
            if (SumShares(expenseSplit) != kHundredPercent)
                return refuse(u("固定资产折旧费用科目的费用分配百分比之和不为100。"), btnSetExpenseAlter, true);
        }
    }
    ClearCurrentError();
    return true;
}

// F7 in the account box works like a click on its look-up button. The key is consumed even while
// that button is disabled, so it does not reach the box or the dialog.
bool frmFABatchChange::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtExpenseAcctIDAlter && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F7) {
        if (btnLookExpenseAcctAlter->isEnabled())
            btnLookExpenseAcctAlter->click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Collects the input of both pages for ApplyBatchChange(). Values are filled in for unticked
// options too, and a list without a choice gives 0, so the four flags alone tell what the user
// asked for.
BatchChange frmFABatchChange::change() const {
    BatchChange c;
    c.date = txtDate->date();
    c.changeGroup = chkItem[0]->isChecked();
    c.changeStatus = chkItem[1]->isChecked();
    c.changeDepts = chkItem[2]->isChecked();
    // The option is disabled when depreciation is off, and then it must not count.
    c.changeExpenses = chkItem[3]->isChecked() && chkItem[3]->isEnabled();
    c.groupId = lstGroupAlter->currentData().toInt();
    c.status = lstStatusAlter->currentData().toInt();
    if (optOneDeptAlter->isChecked()) {
        // A single department takes the form of a split with one row at 100, so both modes deliver
        // the same kind of list.
        if (lstDeptAlter->currentIndex() >= 0)
            c.depts.push_back({lstDeptAlter->currentData().toString(), 100, 100});
    } else {
        c.depts = deptSplit;
    }
    if (optOneExpenseAlter->isChecked()) {
        // The same form for a single expense account. Without an item class the item stays empty,
        // whatever the box may hold.
        c.expenses.push_back({txtExpenseAcctIDAlter->text().trimmed(), m_expenseClass,
                              m_expenseClass == 0 ? QString() : txtExpenseObjIDAlter->text().trimmed(), 100});
    } else {
        c.expenses = expenseSplit;
    }
    c.preparer = common::CurrentSession.userName;
    c.adjustAc = m_adjustAc;
    return c;
}

}  // namespace qb::assets
