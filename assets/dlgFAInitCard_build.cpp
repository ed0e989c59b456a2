// The opening asset card window's pages and controls.
#include "assets/dlgFAInitCard.h"

#include "assets/form_parts.h"
#include "admin/admin_globals.h"
#include "assets/code_tables.h"
#include "assets/dlgFACodeLists.h"
#include "assets/dlgFADeprFormula.h"
#include "assets/dlgFAExtra.h"
#include "assets/dlgFASplits.h"
#include "basedata/lookup_lists.h"
#include "common/app_session.h"
#include "common/coded_list_widgets.h"
#include "common/messages.h"
#include "common/pickers.h"
#include "common/form_helpers.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/lookups.h"
#include "platform/current_error.h"
#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/date_box.h"
#include "platform/sql/db.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QDoubleValidator>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace qb::assets {

// ---- building -------------------------------------------------------------------

void dlgFAInitCard::build() {
    // The pages are built in tab order, and that order is relied on elsewhere: handlers bring a
    // page forward by its number (0 for the entry data, 1 for the depreciation data) and the help
    // topics below are picked by the same number. m_card.drift must be settled before this runs,
    // since the pages read it once to show or hide the impairment controls.
    m_tabs = named(new QTabWidget(this), "tabPages");
    m_tabs->addTab(buildBasicPage(), u("基本-入账信息"));
    m_tabs->addTab(buildDepreciationPage(), u("折旧信息"));
    m_tabs->addTab(buildThisYearPage(), u("本年变动数据"));
    // Each page has its own help topic.
    auto topic = [this](int i) {
        // Indexed by page number, so a page added or moved needs its topic at the same place here.
        static const char* const topics[] = {"301205", "301210", "301214"};
        // QTabWidget reports -1 when no page is current, which must not index the array.
        if (i >= 0 && i < 3)
            common::SetFormHelpTopic(this, QString::fromLatin1(topics[i]));
    };
    // The first page became current while the tabs were being added, before the connection below
    // existed, so its topic has to be set by hand.
    topic(0);
    connect(m_tabs, &QTabWidget::currentChanged, this, topic);
    m_ok = button(this, "btnOK", u("确定"));
    m_cancel = button(this, "btnCancel", u("取消"));
    m_extraButton = button(this, "btnExtra", u("附属设备..."));
    const char* moves[] = {"btnMove0", "btnMove1", "btnMove2", "btnMove3"};
    const char* arrows[] = {"|<", "<", ">", ">|"};
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_extraButton);
    // The loop index is the move number itself: 0 first, 1 previous, 2 next, 3 last, as move() and
    // onMove take it. Names, arrows and tooltips must stay in that order.
    for (int i = 0; i < 4; ++i) {
        m_move[size_t(i)] = button(this, moves[i], QString::fromLatin1(arrows[i]));
        m_move[size_t(i)]->setToolTip(QStringList{u("第一张"), u("上一张"), u("下一张"), u("最后一张")}[i]);
        buttons->addWidget(m_move[size_t(i)]);
        connect(m_move[size_t(i)], &QPushButton::clicked, this, [this, i] { move(i); });
    }
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);
    // A click has no use for the result of ok(), so it is dropped on purpose.
    connect(m_ok, &QPushButton::clicked, this, [this] { (void)ok(); });
    connect(m_cancel, &QPushButton::clicked, this, &dlgFAInitCard::reject);
    // m_extra is looked up at the click and not at the connect, so it need not exist yet while the
    // pages are being built, but it must exist before the button can be pressed.
    connect(m_extraButton, &QPushButton::clicked, this, [this] { m_extra->exec(); });
    // Enter moves on from box to box; on a button it presses it.
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QRadioButton*>(w))
            w->installEventFilter(this);
}

// Creates the controls of the first page, lays them out and only then connects them. Some handlers
// also touch controls of the other pages; those are still null here, which works because the
// handlers read the members when a signal arrives, after build() has made all three pages.
QWidget* dlgFAInitCard::buildBasicPage() {
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    // Captured by reference in `add`, so each ++row moves the place where the next call puts its
    // label and box.
    int row = 0;
    // Puts the label in `col` and the control right after it, `span` columns wide. The label is
    // returned so that a caller can hide it together with its control.
    auto add = [&](const QString& label, QWidget* w, int col = 0, int span = 1) {
        auto* l = new QLabel(label, page);
        l->setBuddy(w);
        grid->addWidget(l, row, col);
        grid->addWidget(w, row, col + 1, 1, span);
        return l;
    };
    // Makes the "..." button of an account box. prefIndex picks the GLPref column whose account
    // the picker starts from: 22 the asset account, 23 the depreciation account, any other number
    // (73 is passed) the impairment account.
    auto lookup = [&](QLineEdit* box, const char* name, int prefIndex) {
        auto* b = button(page, name, QStringLiteral("..."));
        b->setCheckable(true);
        // Without this a click on the button would take the focus away from the box and end the
        // editing there.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, box, b, prefIndex] {
            // The button is checkable, so the click has just switched it on; it is put back up
            // before the picker opens.
            b->setChecked(false);
            box->setFocus();
            // The picker starts from the account set in GLPref and not from the text in the box. A
            // failed read falls back to a default Value, and its error is cleared, so the picker
            // still opens.
            QString code = m_db.scalar(prefIndex == 22 ? QStringLiteral("SELECT FAssetAc FROM GLPref")
                                       : prefIndex == 23 ? QStringLiteral("SELECT FDeprAc FROM GLPref")
                                                         : QStringLiteral("SELECT FDevalueAc FROM GLPref"))
                               .valueOr(Value())
                               .toText()
                               .trimmed();
            ClearCurrentError();
            bool detail = false;
            // The picker is run first and the box tested second: with a disabled box the user can
            // still look through the accounts, but the choice is not written.
            if (db::PickAccount(m_db, code, detail) && box->isEnabled())
                box->setText(code);
        });
        // Lets code that holds just the box find its button. It is stored as a plain QObject
        // pointer, so a reader has to fetch it as that and cast it.
        box->setProperty("lookup", QVariant::fromValue<QObject*>(b));
        return b;
    };

    m_id = named(new QLineEdit(page), "txtAssetID");
    m_id->setMaxLength(20);
    m_name = named(new QLineEdit(page), "txtAssetName");
    add(u("资产代码："), m_id);
    add(u("资产名称："), m_name, 2, 2);
    ++row;
    m_assetAcct = named(new QLineEdit(page), "txtAssetAcct");
    add(u("固定资产科目："), m_assetAcct);
    grid->addWidget(lookup(m_assetAcct, "btnLookAssetAcct", 22), row, 2);
    m_deprAcct = named(new QLineEdit(page), "txtDeprAcct");
    grid->addWidget(new QLabel(u("累计折旧科目："), page), row, 3);
    grid->addWidget(m_deprAcct, row, 4);
    grid->addWidget(lookup(m_deprAcct, "btnLookDeprAcct", 23), row, 5);
    ++row;
    m_devalueAcct = named(new QLineEdit(page), "txtDevalueAcct");
    // The impairment row is built under both regimes and merely hidden without drift, so other
    // methods can use these pointers without a null test. Label, box and button are hidden
    // together, or a stray label or button would remain.
    QLabel* devalueLabel = add(u("减值准备科目："), m_devalueAcct);
    QPushButton* devalueLook = lookup(m_devalueAcct, "btnLookDevalueAcct", 73);
    grid->addWidget(devalueLook, row, 2);
    for (QWidget* w : {static_cast<QWidget*>(devalueLabel), static_cast<QWidget*>(m_devalueAcct),
                       static_cast<QWidget*>(devalueLook)})
        w->setVisible(m_card.drift);
    ++row;

    auto* basic = named(new QGroupBox(u("基本信息"), page), "fmBasic");
    auto* b = new QGridLayout(basic);
    m_group = named(new QComboBox(basic), "lstGroup");
    auto* editGroup = button(basic, "btnEditGroup", QStringLiteral("..."));
    m_status = named(new QComboBox(basic), "lstStatus");
    m_status->addItems(UseStatusNames());
    m_model = named(new QLineEdit(basic), "txtModel");
    m_use = named(new QLineEdit(basic), "txtUse");
    m_location = named(new QLineEdit(basic), "txtLocation");
    m_factory = named(new QLineEdit(basic), "txtProduceFactory");
    m_produceDate = named(new DateBox(basic), "txtProduceDate");
    // The date of manufacture may be left blank; the entry date further down does not get this
    // setting.
    m_produceDate->setMayBeEmpty(true);
    m_remark = named(new QLineEdit(basic), "txtRemark");
    b->addWidget(new QLabel(u("固定资产类别："), basic), 0, 0);
    b->addWidget(m_group, 0, 1);
    b->addWidget(editGroup, 0, 2);
    b->addWidget(new QLabel(u("使用状态："), basic), 0, 3);
    b->addWidget(m_status, 0, 4);
    b->addWidget(new QLabel(u("规格型号："), basic), 1, 0);
    b->addWidget(m_model, 1, 1, 1, 2);
    b->addWidget(new QLabel(u("经济用途："), basic), 1, 3);
    b->addWidget(m_use, 1, 4);
    b->addWidget(new QLabel(u("存放地点："), basic), 2, 0);
    b->addWidget(m_location, 2, 1, 1, 2);
    b->addWidget(new QLabel(u("生产厂家："), basic), 2, 3);
    b->addWidget(m_factory, 2, 4);
    b->addWidget(new QLabel(u("出厂日期："), basic), 3, 0);
    b->addWidget(m_produceDate, 3, 1, 1, 2);
    b->addWidget(new QLabel(u("备注："), basic), 3, 3);
    b->addWidget(m_remark, 3, 4);
    auto* deptFrame = named(new QGroupBox(u("使用部门"), basic), "fmDept");
    auto* d = new QHBoxLayout(deptFrame);
    // Radio buttons with the same parent exclude each other, so the frame is what makes these two
    // a pair. A switch either way toggles m_oneDept, which is why that button alone is connected
    // below.
    m_oneDept = named(new QRadioButton(u("单一"), deptFrame), "optOneDept");
    m_moreDept = named(new QRadioButton(u("多个"), deptFrame), "optMoreDept");
    m_dept = named(new QComboBox(deptFrame), "lstDept");
    auto* editDept = button(deptFrame, "btnEditDept", QStringLiteral("..."));
    m_setDept = button(deptFrame, "btnSetDept", u("部门..."));
    d->addWidget(m_oneDept);
    d->addWidget(m_dept, 1);
    d->addWidget(editDept);
    d->addWidget(m_moreDept);
    d->addWidget(m_setDept);
    b->addWidget(deptFrame, 4, 0, 1, 5);
    grid->addWidget(basic, row++, 0, 1, 6);

    auto* entry = named(new QGroupBox(u("入账信息"), page), "fmEntry");
    auto* e = new QGridLayout(entry);
    m_date = named(new DateBox(entry), "txtDate");
    m_alter = named(new QComboBox(entry), "lstAlter");
    auto* editAlter = button(entry, "btnEditAlter", QStringLiteral("..."));
    e->addWidget(new QLabel(u("入账日期："), entry), 0, 0);
    e->addWidget(m_date, 0, 1);
    e->addWidget(new QLabel(u("增加方式："), entry), 0, 2);
    e->addWidget(m_alter, 0, 3);
    e->addWidget(editAlter, 0, 4);
    // These two are paired through their parent `entry`. Another radio button put straight into
    // this group box would join the pair and break the one/many switch.
    m_oneCyService = named(new QRadioButton(u("单一币种"), entry), "optOneCyService");
    m_moreCyService = named(new QRadioButton(u("多币种"), entry), "optMoreCyService");
    m_setCyService = button(entry, "btnSetMoreCyService", u("币种..."));
    m_cy = named(new QComboBox(entry), "lstCy");
    m_rate = named(new QLineEdit(entry), "txtExchRate");
    m_orgValFor = named(new AmountBox(entry), "txtOrgValFor");
    m_orgValService = named(new AmountBox(entry), "txtOrgValService");
    m_deprService = named(new AmountBox(entry), "txtDeprService");
    m_devalueService = named(new AmountBox(entry), "txtDevalueService");
    e->addWidget(m_oneCyService, 1, 0);
    e->addWidget(m_moreCyService, 1, 1);
    e->addWidget(m_setCyService, 1, 2);
    e->addWidget(LabelFor(u("币别："), m_cy), 2, 0);
    e->addWidget(m_cy, 2, 1);
    e->addWidget(LabelFor(u("汇率："), m_rate), 2, 2);
    e->addWidget(m_rate, 2, 3);
    e->addWidget(LabelFor(u("原值原币："), m_orgValFor), 3, 0);
    e->addWidget(m_orgValFor, 3, 1);
    e->addWidget(LabelFor(u("原值本位币："), m_orgValService), 3, 2);
    e->addWidget(m_orgValService, 3, 3);
    e->addWidget(new QLabel(u("累计折旧："), entry), 4, 0);
    e->addWidget(m_deprService, 4, 1);
    auto* devalueServiceLabel = new QLabel(u("累计减值准备："), entry);
    e->addWidget(devalueServiceLabel, 4, 2);
    e->addWidget(m_devalueService, 4, 3);
    devalueServiceLabel->setVisible(m_card.drift);
    m_devalueService->setVisible(m_card.drift);
    grid->addWidget(entry, row++, 0, 1, 6);

    // The code is free while a new card is typed, when the held tag is blank. On an existing card
    // the first keystroke that makes a different code is undone: with tag A001, typing A0012 puts
    // A001 back and the message names both. Codes are compared trimmed, so added blanks alone are
    // not refused.
    connect(m_id, &QLineEdit::textChanged, this, [this] {
        if (m_loading)
            return;
        const QString tag = m_card.tag.trimmed();
        if (!tag.isEmpty() && m_id->text().trimmed() != tag) {
            // Taken before the box is reset, since the message still has to show what was typed.
            const QString typed = m_id->text().trimmed();
            // setText fires textChanged again; the flag makes this same handler return at once for
            // the restored text.
            m_loading = true;
            m_id->setText(tag);
            m_loading = false;
            common::ShowInfo(u("原有固定资产代码不允许修改！将现代码") + typed + u("改回原代码") + tag +
                             u(",如要修改只能删除原有固定资产再新增！"));
            // The card is as it was before the keystroke, so it is not marked changed.
            return;
        }
        markChanged();
    });
    for (QLineEdit* w : {m_name, m_model, m_use, m_location, m_factory, m_assetAcct, m_deprAcct, m_devalueAcct})
        connect(w, &QLineEdit::textChanged, this, &dlgFAInitCard::markChanged);
    connect(m_produceDate, &QLineEdit::textChanged, this, &dlgFAInitCard::markChanged);
    // activated comes from a choice by the user and not from setCurrentIndex or a refill, so
    // loading a card does not trigger it.
    connect(m_status, &QComboBox::activated, this, &dlgFAInitCard::markChanged);
    connect(m_alter, &QComboBox::currentIndexChanged, this, &dlgFAInitCard::markChanged);
    // With activated, refilling the list or setting its index in code does not bring in the
    // category's defaults. Code that wants them calls categoryChosen() itself, as the edit button
    // below does.
    connect(m_group, &QComboBox::activated, this, &dlgFAInitCard::categoryChosen);
    connect(m_date, &QLineEdit::textChanged, this, &dlgFAInitCard::entryDateChanged);
    // When the expense account is itemised by class 2, the class that fills this department list,
    // the chosen department also becomes the expense item. With several expense accounts set, the
    // single item box is left alone.
    onEdit(m_dept, &QComboBox::currentIndexChanged, [this] {
        if (m_expenseCls[0] == 2 && !m_moreExpense[0]->isChecked())
            m_expenseItem[0]->setText(common::ListItemKey(m_dept).trimmed());
    });
    connect(m_oneDept, &QRadioButton::toggled, this, [this](bool on) { setDeptMode(!on); });
    connect(m_setDept, &QPushButton::clicked, this, &dlgFAInitCard::editDepartments);
    connect(editDept, &QPushButton::clicked, this, [this] {
        QString code;
        bool detail = false;
        (void)db::PickItemOfClass(m_db, 2, code, detail);
        ClearCurrentError();
        m_dept->clear();
        // Same class and flags as in fillLists(), so that the refilled list has the same form as
        // the first one; change both together.
        basedata::FillItemList(m_dept, m_db, 2, false, false, false, false);
    });
    connect(editGroup, &QPushButton::clicked, this, [this] {
        // -1 stands for no category chosen. Example: from an empty box, picking 7 in the list
        // gives id 7 against before -1, so 7 is selected and its defaults are applied. With 3
        // already chosen, picking 5 changes nothing: id stays 3 and the defaults are not applied
        // again.
        int id = m_group->currentData().isValid() ? m_group->currentData().toInt() : -1;
        const int before = id;
        dlgListFAGroup list(m_db, this);
        list.exec();
        // A box without a choice takes the category chosen in the list.
        if (id < 0 && list.chosenId() > 0)
            id = list.chosenId();
        // The list is read again because the dialog may have changed the categories. A failed read
        // leaves it empty.
        m_group->clear();
        for (const Category& c : ReadCategories(m_db).valueOr({}))
            m_group->addItem(c.name, c.id);
        // findData gives -1 for a category that is gone, and the box then stands without a choice.
        m_group->setCurrentIndex(m_group->findData(id));
        // The category's defaults (method, salvage) come with a category
        // chosen; the list refilled on the same category keeps the card's.
        if (id != before)
            categoryChosen();
    });
    connect(editAlter, &QPushButton::clicked, this, [this] {
        // Kept as a QVariant, so that an invalid one means no method was chosen. As with the
        // category, the choice made in the dialog counts just in that case; otherwise the card
        // keeps its method.
        QVariant id = m_alter->currentData();
        dlgListAlter list(m_db, this);
        // Mode 0 goes with the 0 passed to ReadChangeMethods below and in fillLists(); the dialog
        // and the box must offer the same kind of methods.
        list.setMode(0);  // the addition methods
        list.exec();
        if (!id.isValid() && list.chosenId() > 0)
            id = list.chosenId();
        m_alter->clear();
        for (const ChangeMethod& m : ReadChangeMethods(m_db, 0).valueOr({}))
            m_alter->addItem(m.name, m.id);
        m_alter->setCurrentIndex(m_alter->findData(id));
    });
    connect(m_oneCyService, &QRadioButton::toggled, this, [this](bool on) { entryCySplitSwitched(!on); });
    connect(m_setCyService, &QPushButton::clicked, this, &dlgFAInitCard::editEntryCurrencies);
    connect(m_cy, &QComboBox::currentIndexChanged, this, &dlgFAInitCard::entryCurrencyChanged);
    // The conversion is called even while the card loads; just the changed mark is held back then.
    connect(m_rate, &QLineEdit::textChanged, this, [this] {
        if (!m_loading)
            markChanged();
        convertEntryValue();
    });
    // Checked when the editing ends and not at each key, because a rate such as 0.85 passes
    // through "0" while it is typed and would be refused there. A blank or disabled box is passed
    // over.
    connect(m_rate, &QLineEdit::editingFinished, this, [this] {
        if (m_loading || !m_rate->isEnabled() || m_rate->text().trimmed().isEmpty())
            return;
        bool numeric = false;
        const double rate = m_rate->text().trimmed().toDouble(&numeric);
        if (!numeric || rate <= 0) {
            // Two messages for two cases: a number that is zero or negative must be positive, and
            // other text must be a number. The text stays in the box for the user to correct.
            common::ShowInfo(numeric ? u("请输入一个正数。") : u("请输入一个数值。"));
            // The box may be on a page that is now hidden, so its page is brought forward before
            // the focus is set.
            m_tabs->setCurrentIndex(0);
            m_rate->setFocus();
        }
    });
    // Works like the rate: either factor changing leads to convertEntryValue(), also during a
    // load.
    connect(m_orgValFor, &AmountBox::valueChanged, this, [this] {
        if (!m_loading)
            markChanged();
        convertEntryValue();
    });
    // The home value can be typed directly, and this is the way back from it: the handler does not
    // call convertEntryValue(), it brings the foreign amount into line where that is certain and
    // then renews the figures that depend on the value.
    connect(m_orgValService, &AmountBox::valueChanged, this, [this](Money v) {
        if (m_loading)
            return;
        markChanged();
        // In the base currency both amounts are the same, so 12000 typed here also goes into the
        // foreign box. In another currency the foreign amount stays as entered.
        if (sameCode(common::ComboItemCode(m_cy), m_ctx.baseCy)) {
            // The copied amount is not an edit by the user; the flag keeps the foreign box's
            // handler from treating it as one.
            m_loading = true;
            m_orgValFor->setValue(v);
            m_loading = false;
        }
        refreshThisYear(false);
        refreshDerived();
    });
    onEdit(m_deprService, &AmountBox::valueChanged, [this] {
        refreshThisYear(false);
        refreshDerived();
    });
    // Unlike the accumulated depreciation above, this amount leads to no refresh of the year's or
    // the derived figures; it just marks the card.
    connect(m_devalueService, &AmountBox::valueChanged, this, &dlgFAInitCard::markChanged);
    return page;
}

// Builds the depreciation settings, the two account frames, the opening balances and the formula
// panel, in that order, with the connections of the frames made inside their loop and the others
// at the end.
QWidget* dlgFAInitCard::buildDepreciationPage() {
    auto* page = new QWidget(this);
    auto* layout = new QGridLayout(page);
    auto* depr = named(new QGroupBox(u("折旧信息"), page), "fmDepr");
    auto* g = new QGridLayout(depr);
    m_method = named(new QComboBox(depr), "lstDeprMethod");
    // The position in this list is used as the method's number: index 2 is the workload method,
    // tested below when the life is edited. A reordered list would change that meaning.
    m_method->addItems(DepreciationMethodNames());
    m_jobUnitLabel = new QLabel(u("工作量单位："), depr);
    m_jobUnit = named(new QLineEdit(depr), "txtJobUnit");
    m_jobUnit->setMaxLength(10);
    m_lifeLabel = named(new QLabel(u("从入账日期起的预计使用期间数："), depr), "lblLife");
    m_life = named(new QLineEdit(depr), "txtLife");
    m_years = named(new QLabel(depr), "lblYears");
    g->addWidget(new QLabel(u("折旧方法："), depr), 0, 0);
    g->addWidget(m_method, 0, 1);
    g->addWidget(m_jobUnitLabel, 0, 2);
    g->addWidget(m_jobUnit, 0, 3);
    g->addWidget(m_lifeLabel, 1, 0);
    g->addWidget(m_life, 1, 1);
    g->addWidget(m_years, 1, 2);
    layout->addWidget(depr, 0, 0, 1, 2);

    // Expense (0) and impairment contra (1) accounts.
    const char* frames[] = {"折旧费用科目", "减值准备对方科目"};
    // One row for each frame, read by position: one, many, account box, account button, item box,
    // item button, split button, item label. Both rows must keep this order.
    const char* names[2][8] = {{"optOneExpense", "optMoreExpense", "txtExpenseAcctID", "btnLookExpenseAcct",
                                "txtExpenseObjID", "btnLookExpenseObj", "btnSetExpense", "lblExpenseObj"},
                               {"optOneDevalue", "optMoreDevalue", "txtDevalueAcctID", "btnLookDevAcct",
                                "txtDevalueObjID", "btnLookDevObj", "btnSetDevalue", "lblDevalueObj"}};
    // k is the index into all the paired arrays and k == 1 is the contra side. Each frame is the
    // parent of its own radio buttons, so the one/many choice of the expense accounts does not
    // disturb that of the contra accounts.
    for (int k = 0; k < 2; ++k) {
        auto* frame = new QGroupBox(u(frames[k]), page);
        auto* f = new QGridLayout(frame);
        m_oneExpense[size_t(k)] = named(new QRadioButton(u("单一"), frame), names[k][0]);
        m_moreExpense[size_t(k)] = named(new QRadioButton(u("多个"), frame), names[k][1]);
        m_expenseAcct[size_t(k)] = named(new QLineEdit(frame), names[k][2]);
        // The limit holds for setText as well as for typing: QLineEdit cuts a longer code to this
        // width without a message.
        m_expenseAcct[size_t(k)]->setMaxLength(kAccountCodeWidth);
        auto* lookAcct = button(frame, names[k][3], QStringLiteral("..."));
        lookAcct->setCheckable(true);
        lookAcct->setFocusPolicy(Qt::NoFocus);
        m_expenseItem[size_t(k)] = named(new QLineEdit(frame), names[k][4]);
        m_expenseItem[size_t(k)]->setMaxLength(kItemCodeWidth);
        m_lookExpenseItem[size_t(k)] = button(frame, names[k][5], QStringLiteral("..."));
        m_lookExpenseItem[size_t(k)]->setFocusPolicy(Qt::NoFocus);
        m_setExpense[size_t(k)] = button(frame, names[k][6], u("科目..."));
        m_expenseItemLabel[size_t(k)] = named(new QLabel(u("核算项目代码:"), frame), names[k][7]);
        m_expenseName[size_t(k)] = new QLabel(frame);
        f->addWidget(m_oneExpense[size_t(k)], 0, 0);
        f->addWidget(m_moreExpense[size_t(k)], 0, 1);
        f->addWidget(m_setExpense[size_t(k)], 0, 2);
        f->addWidget(LabelFor(u("科目代码:"), m_expenseAcct[size_t(k)]), 1, 0);
        f->addWidget(m_expenseAcct[size_t(k)], 1, 1);
        f->addWidget(lookAcct, 1, 2);
        f->addWidget(m_expenseItemLabel[size_t(k)], 2, 0);
        f->addWidget(m_expenseItem[size_t(k)], 2, 1);
        f->addWidget(m_lookExpenseItem[size_t(k)], 2, 2);
        f->addWidget(m_expenseName[size_t(k)], 3, 0, 1, 3);
        layout->addWidget(frame, 1 + k, 0);
        if (k == 1)
            m_contraFrame = frame;
        const bool contra = k == 1;
        connect(m_expenseAcct[size_t(k)], &QLineEdit::textChanged, this, [this, contra] { expenseAccountChanged(contra); });
        // Each keystroke looks up the full name of account and item, so half-typed codes are
        // looked up too, and the error is cleared afterwards. The item class is read at that
        // moment and not captured, since it belongs to the account, which can change after the
        // connect.
        connect(m_expenseItem[size_t(k)], &QLineEdit::textChanged, this, [this, k] {
            markChanged();
            const int c = m_expenseCls[size_t(k)];
            m_expenseName[size_t(k)]->setText(db::AccountFullName(m_db, m_expenseAcct[size_t(k)]->text().trimmed(), c,
                                                                  m_expenseItem[size_t(k)]->text().trimmed(), false,
                                                                  false));
            ClearCurrentError();
        });
        connect(lookAcct, &QPushButton::clicked, this, [this, k, lookAcct] {
            common::LookUpAccountIntoBox(m_expenseAcct[size_t(k)], lookAcct);
        });
        // The links go both ways for the account, from button to box and from box to button. The
        // item boxes get just the link from box to button.
        lookAcct->setProperty("box", QVariant::fromValue<QObject*>(m_expenseAcct[size_t(k)]));
        m_expenseAcct[size_t(k)]->setProperty("lookup", QVariant::fromValue<QObject*>(lookAcct));
        m_expenseItem[size_t(k)]->setProperty("lookup", QVariant::fromValue<QObject*>(m_lookExpenseItem[size_t(k)]));
        // Item class 0 means there is nothing to pick from, and the click then does no more than
        // move the focus to the item box. Otherwise the picker starts from the code in the box and
        // writes back if it reports a choice.
        connect(m_lookExpenseItem[size_t(k)], &QPushButton::clicked, this, [this, k] {
            m_tabs->setCurrentIndex(1);
            m_expenseItem[size_t(k)]->setFocus();
            QString code = m_expenseItem[size_t(k)]->text().trimmed();
            bool detail = false;
            if (m_expenseCls[size_t(k)] != 0 && db::PickItemOfClass(m_db, m_expenseCls[size_t(k)], code, detail))
                m_expenseItem[size_t(k)]->setText(code);
            ClearCurrentError();
        });
        connect(m_oneExpense[size_t(k)], &QRadioButton::toggled, this,
                [this, contra](bool on) { expenseSplitSwitched(!on, contra); });
        connect(m_setExpense[size_t(k)], &QPushButton::clicked, this, [this, contra] { editExpenses(contra); });
    }
    // Both frames are built under either regime, so index 1 of the arrays is valid even where the
    // contra frame is hidden.
    m_contraFrame->setVisible(m_card.drift);

    auto* start = named(new QGroupBox(u("账套启用期初数据"), page), "fmStart");
    auto* s = new QGridLayout(start);
    // Paired through their parent `start`, like the other one/many switches, so connecting m_oneCy
    // is enough.
    m_oneCy = named(new QRadioButton(u("不反映外币"), start), "optOneCy");
    m_moreCy = named(new QRadioButton(u("反映外币"), start), "optMoreCy");
    m_setCy = button(start, "btnSetMoreCy", u("币种..."));
    m_orgVal = named(new AmountBox(start), "txtOrgVal");
    m_accumDepr = named(new AmountBox(start), "txtAccumDepr");
    m_devalue = named(new AmountBox(start), "txtDevalue");
    m_salvage = named(new AmountBox(start), "txtSalvage");
    m_periodsLabel = named(new QLabel(u("累计已计提折旧期间数："), start), "lblDeprPeriod");
    m_periods = named(new QLineEdit(start), "txtPeriods");
    // No sign and no text: the count is read from the box as it stands.
    m_periodsValidator = new QDoubleValidator(0, 1e15, 0, m_periods);
    // Standard notation keeps out exponents such as 1e5, and the C locale fixes the decimal point
    // whatever the system's setting. The validator holds for typed input; setText passes it by, so
    // code that fills the box must give a fitting number itself.
    m_periodsValidator->setNotation(QDoubleValidator::StandardNotation);
    m_periodsValidator->setLocale(QLocale::c());
    m_periods->setValidator(m_periodsValidator);
    m_netVal = named(new QLabel(start), "lblNetVal");
    s->addWidget(m_oneCy, 0, 0);
    s->addWidget(m_moreCy, 0, 1);
    s->addWidget(m_setCy, 0, 2);
    s->addWidget(LabelFor(u("原值："), m_orgVal), 1, 0);
    s->addWidget(m_orgVal, 1, 1);
    s->addWidget(new QLabel(u("累计折旧："), start), 2, 0);
    s->addWidget(m_accumDepr, 2, 1);
    auto* devalueLabel = new QLabel(u("累计减值准备："), start);
    s->addWidget(devalueLabel, 3, 0);
    s->addWidget(m_devalue, 3, 1);
    devalueLabel->setVisible(m_card.drift);
    m_devalue->setVisible(m_card.drift);
    s->addWidget(new QLabel(u("预计净残值："), start), 4, 0);
    s->addWidget(m_salvage, 4, 1);
    s->addWidget(m_periodsLabel, 5, 0);
    s->addWidget(m_periods, 5, 1);
    s->addWidget(new QLabel(u("净值："), start), 6, 0);
    s->addWidget(m_netVal, 6, 1);
    // Stands to the right of the two account frames and spans both of their rows.
    layout->addWidget(start, 1, 1, 2, 1);

    auto* formula = named(new QGroupBox(u("折旧计算方法"), page), "fmFormula");
    auto* fl = new QVBoxLayout(formula);
    m_formula = named(new QLabel(formula), "lblMethod");
    m_formula->setWordWrap(true);
    m_basis = button(formula, "btnFormula", u("设置折旧计算方法..."));
    m_deprPerPeriod = named(new QLabel(formula), "lblDeprPerPeriod");
    fl->addWidget(m_formula);
    fl->addWidget(m_basis, 0, Qt::AlignLeft);
    fl->addWidget(m_deprPerPeriod);
    layout->addWidget(formula, 3, 0, 1, 2);

    // Runs for a choice by the user. Code that sets the method itself has to call refreshMethod()
    // as well, or the controls would still follow the old method.
    connect(m_method, &QComboBox::activated, this, [this] {
        markChanged();
        refreshMethod();
    });
    connect(m_jobUnit, &QLineEdit::textChanged, this, &dlgFAInitCard::markChanged);
    // The box holds two things: the total workload under method 2, else a number of periods. A
    // valid workload also becomes the limit of the workload used, but not below 0.01: a total of
    // 5000 limits the box to 5000, while a blank or zero total gives 0.01.
    connect(m_life, &QLineEdit::textChanged, this, [this] {
        if (m_loading)
            return;
        bool numeric = false;
        const double life = m_life->text().trimmed().toDouble(&numeric);
        // A blank box is let through so that the number can be retyped. Text, a negative number
        // or, under drift, more than 99999 is refused. As this runs at each keystroke, a lone "-"
        // is already refused, since it is not a number.
        if (!m_life->text().trimmed().isEmpty() && (!numeric || life < 0 || (m_card.drift && life > 99999))) {
            common::ShowInfo(u("期间数超过限制。"));
            // Keeps the replacement text from running this handler again; the mark and the refresh
            // follow once, below.
            m_loading = true;
            m_life->setText(m_method->currentIndex() == 2 ? QStringLiteral("0") : QStringLiteral("60"));
            m_loading = false;
        } else if (m_method->currentIndex() == 2) {
            // The workload used never exceeds the total workload.
            setPeriodsLimit(std::max(0.01, number(m_life)));
        } else {
            // Reached just for a life counted in periods; a workload has no years to show.
            checkLifeInYears();
        }
        markChanged();
        refreshDerived();
    });
    // The count is cut to its limit first, so that the derived figures are worked out from the
    // number that stays in the box.
    onEdit(m_periods, &QLineEdit::textChanged, [this] {
        cutPeriodsToLimit();
        refreshDerived();
    });
    onEdit(m_salvage, &AmountBox::valueChanged, [this] { refreshDerived(); });
    // The three opening amounts share one handler, and the captured box tells which one was
    // edited.
    for (AmountBox* box : {m_orgVal, m_accumDepr, m_devalue}) {
        onEdit(box, &AmountBox::valueChanged, [this, box] {
            // Just a new original value renews the salvage, from the rate of the chosen category
            // as it now stands in the database. This replaces a salvage typed by hand, so such a
            // figure has to be entered after the original value. Without a category, or if the
            // category is not found, the salvage stays.
            if (box == m_orgVal && m_group->currentIndex() >= 0) {
                for (const Category& c : ReadCategories(m_db).valueOr({}))
                    if (c.id == m_group->currentData().toInt()) {
                        // Suppresses the salvage box's own handler, which would otherwise refresh
                        // before the year's figures are renewed; the refreshes below cover the new
                        // salvage too.
                        m_loading = true;
                        m_salvage->setValue(SalvageFromRate(m_orgVal->value(), c.salvageRate));
                        m_loading = false;
                    }
            }
            refreshThisYear(false);
            refreshDerived();
        });
    }
    // Goes straight to the mode of the controls; the entry currencies instead go through
    // entryCySplitSwitched(), which also keeps the single value.
    connect(m_oneCy, &QRadioButton::toggled, this, [this](bool on) { setStartCyMode(!on); });
    connect(m_setCy, &QPushButton::clicked, this, &dlgFAInitCard::editStartCurrencies);
    connect(m_basis, &QPushButton::clicked, this, &dlgFAInitCard::editBasis);
    return page;
}

// The figures at the start of the year are labels, which the user cannot type into; the changes of
// the year are boxes. An edit of a box goes to thisYearChanged() or refreshThisYear().
QWidget* dlgFAInitCard::buildThisYearPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* begin = named(new QGroupBox(u("本年年初数据"), page), "fmYearBegin");
    auto* b = new QGridLayout(begin);
    m_yearOrgVal = named(new QLabel(begin), "lblYearOrgVal");
    m_yearAccumDepr = named(new QLabel(begin), "lblYearAccumDepr");
    m_yearDevalue = named(new QLabel(begin), "lblYearDevalue");
    b->addWidget(new QLabel(u("年初原值："), begin), 0, 0);
    b->addWidget(m_yearOrgVal, 0, 1);
    b->addWidget(new QLabel(u("年初累计折旧："), begin), 1, 0);
    b->addWidget(m_yearAccumDepr, 1, 1);
    auto* devalueLabel = new QLabel(u("年初减值准备："), begin);
    b->addWidget(devalueLabel, 2, 0);
    b->addWidget(m_yearDevalue, 2, 1);
    devalueLabel->setVisible(m_card.drift);
    m_yearDevalue->setVisible(m_card.drift);
    layout->addWidget(begin);
    m_yearBeginGroup = begin;

    auto* change = named(new QGroupBox(u("本年变动数据"), page), "fmThisYear");
    auto* c = new QGridLayout(change);
    m_debitOrg = named(new AmountBox(change), "txtDebitOrg");
    m_creditOrg = named(new AmountBox(change), "txtCreditOrg");
    m_debitDepr = named(new AmountBox(change), "txtDebitDepr");
    m_creditDepr = named(new AmountBox(change), "txtCreditDepr");
    m_ytdDepr = named(new AmountBox(change), "txtYtdDepr");
    m_ytdDevalue = named(new AmountBox(change), "txtYtdDevalue");
    c->addWidget(new QLabel(u("本年原值调增："), change), 0, 0);
    c->addWidget(m_debitOrg, 0, 1);
    c->addWidget(new QLabel(u("本年原值减少："), change), 0, 2);
    c->addWidget(m_creditOrg, 0, 3);
    // By the texts beside them, m_debitDepr takes the increase of the accumulated depreciation and
    // m_creditDepr its decrease. Go by these texts when using the two boxes.
    c->addWidget(named(new QLabel(u("本年累计折旧调增："), change), "lblCreditDepr"), 1, 0);
    c->addWidget(m_debitDepr, 1, 1);
    c->addWidget(named(new QLabel(u("本年累计折旧减少："), change), "lblDebitDepr"), 1, 2);
    c->addWidget(m_creditDepr, 1, 3);
    c->addWidget(new QLabel(u("本年计提折旧："), change), 2, 0);
    c->addWidget(m_ytdDepr, 2, 1);
    auto* ytdDevalueLabel = new QLabel(u("本年累计减值准备："), change);
    c->addWidget(ytdDevalueLabel, 2, 2);
    c->addWidget(m_ytdDevalue, 2, 3);
    ytdDevalueLabel->setVisible(m_card.drift);
    m_ytdDevalue->setVisible(m_card.drift);
    layout->addWidget(change);
    layout->addStretch(1);
    m_thisYearGroup = change;
    // Ties each box to the field that thisYearChanged() is told about. A new box needs its entry
    // here, or its edits go unnoticed.
    const std::pair<AmountBox*, ThisYearField> fields[] = {{m_debitOrg, ThisYearField::DebitOrg},
                                                          {m_creditOrg, ThisYearField::CreditOrg},
                                                          {m_debitDepr, ThisYearField::DebitDepr},
                                                          {m_creditDepr, ThisYearField::CreditDepr},
                                                          {m_ytdDepr, ThisYearField::YtdDepr}};
    for (const auto& [box, field] : fields) {
        // A plain copy, because before C++20 a lambda cannot capture a structured binding.
        const ThisYearField f = field;
        // Connected without onEdit, so thisYearChanged() is also called while a card loads and has
        // to allow for that.
        connect(box, &AmountBox::valueChanged, this, [this, f] { thisYearChanged(f); });
    }
    // Has no ThisYearField in the table above, so it goes through onEdit and asks for a refresh
    // without apply.
    onEdit(m_ytdDevalue, &AmountBox::valueChanged, [this] { refreshThisYear(false); });
    return page;
}

// Needs the boxes from build() and is meant to run once: categories and methods are appended
// without clearing, so a second call would list them twice.
void dlgFAInitCard::fillLists() {
    // The first item added to an empty combo box becomes its choice and fires currentIndexChanged.
    // The flag lets the handlers that test it tell this from an edit.
    m_loading = true;
    for (const Category& c : ReadCategories(m_db).valueOr({}))
        m_group->addItem(c.name, c.id);
    for (const ChangeMethod& m : ReadChangeMethods(m_db, 0).valueOr({}))
        m_alter->addItem(m.name, m.id);
    basedata::FillItemList(m_dept, m_db, 2, false, false, false, false);
    basedata::FillCurrencyCombo(m_cy, m_db, false, false);
    // A list that could not be read stays empty and the window still opens, so the error is not
    // carried on.
    ClearCurrentError();
    m_loading = false;
}

}  // namespace qb::assets
