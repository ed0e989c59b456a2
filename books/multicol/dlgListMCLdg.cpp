/*
 * Gathers what a multi-column ledger query needs, a definition from the list plus periods,
 * currency, item range and display options, and lets the user add, change or delete definitions.
 * The constructor fills the tabs, restores the saved switches and selects the first definition,
 * which loads its line interval. ok() runs its checks in order and closes the dialog, and
 * settings() turns the widgets into one structure. m_tag notes that the user added, modified or
 * confirmed, and QtyLedgerLineInterval, which lives outside the dialog, is rewritten on selection
 * and on OK.
 */
#include "books/multicol/dlgListMCLdg.h"

#include "admin/frmNoAcctRight.h"
#include "admin/rights.h"
#include "basedata/condition_rows.h"
#include "basedata/lookup_lists.h"
#include "books/multicol/dlgEditMcldg.h"
#include "books/multicol/mc_definitions.h"
#include "books/quantity/dlgQSLFilter.h"
#include "books/shell/filter_rows.h"
#include "books/shell/ledger_helpers.h"
#include "common/app_session.h"
#include "common/coded_list_widgets.h"
#include "common/filter_buttons.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/pickers.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "db/lookups.h"
#include "db/oplog.h"
#include "platform/current_error.h"
#include "platform/entry_form/integer_box.h"
#include "platform/sql/db.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qb::books {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

// Most signals are connected only after the loading step, so filling the boxes doesn't run their
// handlers; the calls at the end then bring the dependent widgets into line once. Without a
// database the definition list stays empty and OK, modify and delete are disabled.
dlgListMCLdg::dlgListMCLdg(QWidget* parent) : FilterDialog(parent) {
    setObjectName(QStringLiteral("dlgListMCLdg"));
    setWindowTitle(u("多栏式明细账"));
    Db* db = db::CurrentDb();
    auto* main = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("TabStrip1"));
    main->addWidget(m_tabs);

    // 多栏账: the definitions and the display options.
    auto* page1 = new QWidget(m_tabs);
    auto* p1 = new QGridLayout(page1);
    m_list = new QListWidget(page1);
    m_list->setObjectName(QStringLiteral("lstLdg"));
    p1->addWidget(m_list, 0, 0, 4, 1);
    auto button = [&](QWidget* parentWidget, const char* name, const char* caption) {
        auto* b = new QPushButton(u(caption), parentWidget);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    m_add = button(page1, "btnAdd", "增加(&A)...");
    m_modify = button(page1, "btnModify", "修改(&M)...");
    m_delete = button(page1, "btnDelete", "删除(&D)");
    p1->addWidget(m_add, 0, 1);
    p1->addWidget(m_modify, 1, 1);
    p1->addWidget(m_delete, 2, 1);
    auto* show = new QGroupBox(u("显示格式"), page1);
    auto* showLayout = new QHBoxLayout(show);
    // Radio buttons exclude each other within one parent, so the group box is what makes these two
    // a pair.
    m_showType[0] = new QRadioButton(u("标准式"), show);
    m_showType[1] = new QRadioButton(u("余额式"), show);
    m_showType[0]->setObjectName(QStringLiteral("OptShowType0"));
    m_showType[1]->setObjectName(QStringLiteral("OptShowType1"));
    m_showType[0]->setChecked(true);
    showLayout->addWidget(m_showType[0]);
    showLayout->addWidget(m_showType[1]);
    p1->addWidget(show, 4, 0, 1, 2);
    m_single = FilterCheck(page1, "chkSingle", "业务记录集中一行显示(&L)");
    m_displayMoney = FilterCheck(page1, "chkDisplayMoney", "逐笔显示余额");
    m_negShow = FilterCheck(page1, "chkNegShow", "负数显示结转损益的金额(&F)");
    m_monNegShow = FilterCheck(page1, "chkMonNegShow", "负数显示非损益类科目的金额");
    m_showPlus = FilterCheck(page1, "chkShowPlus", "单价总以正数显示");
    m_displayMoney->setChecked(true);
    // The list takes grid rows 0 to 3 and the group box row 4, so the five checks land on rows 5
    // to 9 and the interval line on row 10.
    int row = 5;
    for (QCheckBox* c : {m_single, m_displayMoney, m_negShow, m_monNegShow, m_showPlus})
        p1->addWidget(c, row++, 0, 1, 2);
    m_rowDistance = FilterNumberBox(page1, "txtMulRowDistance", 50);
    m_rowDistance->setRange(0, 999);
    p1->addLayout(FilterRow({new QLabel(u("报表预览和打印时"), page1), m_rowDistance,
                             new QLabel(u("行显示一条间隔线"), page1)}),
                  row++, 0, 1, 2);
    m_tabs->addTab(page1, u("多栏账"));

    // 查询条件.
    auto* page2 = new QWidget(m_tabs);
    auto* p2 = new QGridLayout(page2);
    m_startPeriod = FilterNumberBox(page2, "txtStartPeriod");
    m_endPeriod = FilterNumberBox(page2, "txtEndPeriod");
    m_dateRange = new QLabel(page2);
    m_dateRange->setObjectName(QStringLiteral("lblDateRange"));
    p2->addWidget(new QLabel(u("会计期间："), page2), 0, 0);
    p2->addLayout(FilterRow({m_startPeriod, new QLabel(u("至"), page2), m_endPeriod, m_dateRange}), 0, 1);
    m_cy = new QComboBox(page2);
    m_cy->setObjectName(QStringLiteral("lstCy"));
    p2->addWidget(new QLabel(u("币别："), page2), 1, 0);
    p2->addWidget(m_cy, 1, 1);
    m_unposted = FilterCheck(page2, "optUnposted", "包括未过账凭证");
    m_forwardNext = FilterCheck(page2, "optForwardNext", "打印“承前页/过次页”");
    m_qty = FilterCheck(page2, "chkQtyAux", "数量金额辅助核算科目显示数量和金额");
    m_cls = FilterCheck(page2, "chkCls", "核算项目");
    p2->addWidget(m_unposted, 2, 0, 1, 2);
    p2->addWidget(m_forwardNext, 3, 0, 1, 2);
    p2->addWidget(m_qty, 4, 0, 1, 2);
    p2->addWidget(m_cls, 5, 0, 1, 2);
    m_clsList = new QComboBox(page2);
    m_clsList->setObjectName(QStringLiteral("lstCls"));
    p2->addWidget(new QLabel(u("项目类别："), page2), 6, 0);
    p2->addWidget(m_clsList, 6, 1);
    // Index 0 is the lower end of the item range and 1 the upper. The lambda captures `i` by value
    // because it runs long after the loop has ended.
    for (int i = 0; i < 2; ++i) {
        m_obj[i] = new QLineEdit(page2);
        m_obj[i]->setObjectName(QStringLiteral("txtObjID%1").arg(i));
        m_lookObj[i] = MakeLookButton(page2, i == 0 ? "btnLookObjID0" : "btnLookObjID1", true);
        connect(m_lookObj[i], &QPushButton::clicked, this, [this, i] { lookUpItem(i); });
        addLookUp(m_obj[i], m_lookObj[i]);
    }
    p2->addWidget(new QLabel(u("项目代码："), page2), 7, 0);
    p2->addLayout(FilterRow({m_obj[0], m_lookObj[0], new QLabel(u("至："), page2), m_obj[1], m_lookObj[1]}), 7, 1);
    p2->setRowStretch(8, 1);
    m_tabs->addTab(page2, u("查询条件"));

    // 凭证过滤.
    auto* page3 = new QWidget(m_tabs);
    m_rows = AddConditionRows(page3, QtySubLedgerQueryFields());
    m_tabs->addTab(page3, u("凭证过滤"));

    // 条件设定.
    auto* page4 = new QWidget(m_tabs);
    auto* p4 = new QVBoxLayout(page4);
    const char* const negCaptions[] = {"普通科目发生额方向与多栏账明细方向相反的金额也显示",
                                       "损益类科目（非结转损益凭证）发生额方向与多栏账明细方向相反的金额也显示",
                                       "损益类科目（结转损益凭证）发生额方向与多栏账明细方向相反的金额也显示"};
    // The third switch has no sum check below it, so m_sum is used for indexes 0 and 1 only.
    for (int i = 0; i < 3; ++i) {
        m_showNeg[i] = new QCheckBox(u(negCaptions[i]), page4);
        m_showNeg[i]->setObjectName(QStringLiteral("chkShowNeg%1").arg(i));
        p4->addWidget(m_showNeg[i]);
        if (i < 2) {
            m_sum[i] = new QCheckBox(u("显示了就参加合计的计算"), page4);
            m_sum[i]->setObjectName(QStringLiteral("chkSum%1").arg(i));
            auto* indent = new QHBoxLayout;
            indent->addSpacing(24);
            indent->addWidget(m_sum[i]);
            p4->addLayout(indent);
            // Switching the display off also clears the sum check, so amounts that aren't shown
            // aren't flagged for the totals either.
            connect(m_showNeg[i], &QCheckBox::toggled, this, [this, i](bool on) {
                m_sum[i]->setEnabled(on);
                if (!on)
                    m_sum[i]->setChecked(false);
            });
        }
    }
    auto* ytd = new QGroupBox(u("明细期初本年累计的取法"), page4);
    auto* ytdLayout = new QVBoxLayout(ytd);
    m_setYtd[0] = new QRadioButton(u("取与明细相同方向的本年累计"), ytd);
    m_setYtd[1] = new QRadioButton(u("取借贷本年累计的差"), ytd);
    m_setYtd[0]->setObjectName(QStringLiteral("OptSetYtd0"));
    m_setYtd[1]->setObjectName(QStringLiteral("OptSetYtd1"));
    ytdLayout->addWidget(m_setYtd[0]);
    ytdLayout->addWidget(m_setYtd[1]);
    p4->addWidget(ytd);
    p4->addWidget(new QLabel(u("注意：不同的条件设定，所得的结果不一样。"), page4));
    p4->addStretch();
    m_tabs->addTab(page4, u("条件设定"));

    const OkCancelRow okRow = MakeOkCancelRow(this, [this] { ok(); });
    m_ok = okRow.ok;
    main->addLayout(okRow.row);

    // Load.
    if (db) {
        const int currYear = int(db::GetPref(5).toInt());
        // An unset or zero preference would give period 0, so the value is raised to at least 1.
        m_currPeriod = std::max(1, int(db::GetPref(6).toInt()));
        // Preference 4 sets the first period only when preference 3 equals the current year. With
        // equal years and a 4 there, `lowest` is 4; with different years it is 1.
        const int lowest = db::GetPref(3).toInt() == currYear && db::GetPref(4).toInt() > 0 ? int(db::GetPref(4).toInt()) : 1;
        int year = 0;
        m_periods = std::max(1, db::PeriodsInYear(*db, year));
        for (IntegerBox* b : {m_startPeriod, m_endPeriod}) {
            // The current period must fit into the range even when it lies before `lowest`: with
            // lowest 5 and current 3 the boxes start at 3.
            b->setRange(std::min(lowest, m_currPeriod), m_periods);
            b->setValue(m_currPeriod);
        }
        if (auto q = db->prepare(QStringLiteral("SELECT FLdgID, FLdgName FROM GLMcLdg ORDER BY FLdgID"))) {
            // A failed step counts as false, so an error ends the loop just as the last row does.
            while (q->next().valueOr(false)) {
                auto* it = new QListWidgetItem(q->getText(1), m_list);
                it->setData(Qt::UserRole, int(q->getInt(0)));
            }
        }
        ClearCurrentError();
        // This choice is tested later with isHidden(). isVisible() would also be false while
        // another tab is in front.
        m_qty->setVisible(db::GetOption(QStringLiteral("RPT_MCLdgQtyShow")).toBool());
        if (auto q = db->prepare(QStringLiteral("SELECT FClsName, FClsID FROM GLCls WHERE FClsID <> 0 ORDER BY rowid"))) {
            while (q->next().valueOr(false))
                m_clsList->addItem(q->getText(0), int(q->getInt(1)));
        }
        // Without item classes the check is disabled, and itemRangeRule then keeps the whole item
        // range grey.
        if (m_clsList->count() == 0)
            m_cls->setEnabled(false);
        basedata::FillCurrencyCombo(m_cy, *db, false, true);
        if (m_cy->count() >= 2)
            m_qty->setEnabled(false);
    }
    // Stands outside the block above, so the condition rows are set up even when there is no
    // database.
    SetVoucherConditionLists(*m_rows, db, m_periods, m_currPeriod);
    readParam();

    connect(m_list, &QListWidget::currentRowChanged, this, [this] { selectionChanged(); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { ok(); });
    connect(m_add, &QPushButton::clicked, this, [this] { addDefinition(); });
    connect(m_modify, &QPushButton::clicked, this, [this] { modifyDefinition(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { deleteDefinition(); });
    connect(m_startPeriod, &QLineEdit::textChanged, this, [this] { refreshDateRange(); });
    connect(m_endPeriod, &QLineEdit::textChanged, this, [this] { refreshDateRange(); });
    // Including unposted vouchers limits the start to the current period: with current period 3, a
    // start of 5 is set back to 3. Switching it off allows starts up to m_periods again, though
    // ok() still refuses one after the current period.
    connect(m_unposted, &QCheckBox::toggled, this, [this](bool on) {
        if (on && m_startPeriod->value() > m_currPeriod)
            m_startPeriod->setText(QString::number(m_currPeriod));
        m_startPeriod->setMaximum(on ? m_currPeriod : m_periods);
    });
    connect(m_cy, &QComboBox::currentIndexChanged, this, [this] { currencyChanged(); });
    connect(m_cls, &QCheckBox::toggled, this, [this] { itemRangeRule(); });
    // Item codes belong to one class, so those typed for the former class are dropped.
    connect(m_clsList, &QComboBox::currentIndexChanged, this, [this] {
        m_obj[0]->clear();
        m_obj[1]->clear();
        itemRangeRule();
    });

    // A newly filled list has no current row, so this raises currentRowChanged and
    // selectionChanged loads the line interval.
    if (m_list->count() > 0) {
        m_list->setCurrentRow(0);
    } else {
        for (QPushButton* b : {m_ok, m_delete, m_modify})
            b->setEnabled(false);
    }
    itemRangeRule();
    refreshDateRange();
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Reads the string that param() writes, one character per switch, where only 1 means on. For
// 110010 the first amounts are shown and summed, the second are neither, the third are shown, and
// the last 0 picks m_setYtd[1]. Positions past the end count as off, so an empty option gives all
// switches off and m_setYtd[1].
void dlgListMCLdg::readParam() {
    const QString p = db::GetOption(QStringLiteral("MCLdgParam")).toText();
    auto on = [&](int i) { return p.size() > i && p[i] == QLatin1Char('1'); };
    m_showNeg[0]->setChecked(on(0));
    m_sum[0]->setChecked(on(0) && on(1));
    // Set explicitly because toggled fires only on a change: a display switch that was off and
    // stays off would leave its sum check enabled.
    m_sum[0]->setEnabled(on(0));
    m_showNeg[1]->setChecked(on(2));
    m_sum[1]->setChecked(on(2) && on(3));
    m_sum[1]->setEnabled(on(2));
    m_showNeg[2]->setChecked(on(4));
    m_setYtd[on(5) ? 0 : 1]->setChecked(true);
}

// The order of the characters is the stored format. readParam finds each switch by position, so a
// new one belongs at the end.
QString dlgListMCLdg::param() const {
    auto c = [](bool on) { return on ? QLatin1Char('1') : QLatin1Char('0'); };
    QString p;
    p += c(m_showNeg[0]->isChecked());
    p += c(m_sum[0]->isChecked());
    p += c(m_showNeg[1]->isChecked());
    p += c(m_sum[1]->isChecked());
    p += c(m_showNeg[2]->isChecked());
    p += c(m_setYtd[0]->isChecked());
    return p;
}

// Text form of the condition rows; settings() turns the same rows into SQL for the query instead.
QString dlgListMCLdg::SqlWhere() const {
    return conditions::ConditionText(m_rows->fields(), m_rows->rows());
}

// Returns 0 when no row is current, which callers take as nothing to do.
std::int32_t dlgListMCLdg::selectedId() const {
    const QListWidgetItem* it = m_list->currentItem();
    return it ? it->data(Qt::UserRole).toInt() : 0;
}

// An id that isn't in the list leaves the selection as it was.
void dlgListMCLdg::selectDefinition(std::int32_t id) {
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->data(Qt::UserRole).toInt() == id)
            m_list->setCurrentRow(i);
}

// OK stays usable, so a definition can still be chosen and queried while the set of definitions is
// locked.
void dlgListMCLdg::disableDefinitionButtons() {
    for (QPushButton* b : {m_add, m_delete, m_modify})
        b->setEnabled(false);
}

// Unchecking runs itemRangeRule, which greys the range; the codes remain in their boxes but
// settings() reports itemFilter as false.
void dlgListMCLdg::clearItemRange() {
    m_cls->setChecked(false);
}

void dlgListMCLdg::selectionChanged() {
    Db* db = db::CurrentDb();
    const std::int32_t id = selectedId();
    if (!db || id == 0)
        return;
    const Value v = db->scalar(QStringLiteral("SELECT FRowDistance FROM GLMcLdg WHERE FLdgID = ?"), {id}).valueOr(Value());
    ClearCurrentError();
    // A definition without a stored interval gets 3, while a stored 0 is kept as 0.
    m_rowDistance->setValue(v.isMissing() ? 3 : v.toInt());
    QtyLedgerLineInterval = int(m_rowDistance->value());
}

// A blank box is passed as 0 rather than as whatever value() gives for it.
void dlgListMCLdg::refreshDateRange() {
    ShowPeriodDates(m_dateRange, db::CurrentDb(), m_startPeriod->isBlank() ? 0 : int(m_startPeriod->value()),
                    m_endPeriod->isBlank() ? 0 : int(m_endPeriod->value()), m_currPeriod);
}

// Quantities go only with the currency entry whose data is 3. With two or more entries and data 1
// the check is cleared and disabled, and going back to 3 enables it without checking it again. A
// hidden check needs no such handling.
void dlgListMCLdg::currencyChanged() {
    m_qty->setEnabled(true);
    if (m_cy->count() >= 2 && m_cy->currentData().toInt() != 3 && !m_qty->isHidden()) {
        m_qty->setEnabled(false);
        m_qty->setChecked(false);
    }
}

// Works in two steps: the class list needs the item check to be both on and enabled, and the code
// boxes with their buttons also need a class to be chosen.
void dlgListMCLdg::itemRangeRule() {
    const bool on = m_cls->isChecked() && m_cls->isEnabled();
    common::EnableOrGrey(m_clsList, on);
    const bool range = on && m_clsList->currentIndex() >= 0;
    for (QWidget* w : std::initializer_list<QWidget*>{m_obj[0], m_obj[1], m_lookObj[0], m_lookObj[1]})
        common::EnableOrGrey(w, range);
}

// A click that leaves the button unchecked does nothing. Otherwise the button is released and the
// box gets the focus before the database is tested, so both happen even if no picker can open.
void dlgListMCLdg::lookUpItem(int i) {
    if (!m_lookObj[i]->isChecked())
        return;
    m_lookObj[i]->setChecked(false);
    m_obj[i]->setFocus();
    Db* db = db::CurrentDb();
    if (!db)
        return;
    // The current text is handed to the picker, and the box is rewritten only when the picker
    // reports a choice.
    QString code = m_obj[i]->text().trimmed();
    bool needDetail = false;
    if (db::PickItemOfClass(*db, m_clsList->currentData().toInt(), code, needDetail))
        m_obj[i]->setText(code);
}

// OK, delete and modify may have been disabled by an empty list, so a successful add turns them
// on.
void dlgListMCLdg::addDefinition() {
    m_tag = QStringLiteral("Add");
    dlgEditMcldg editor(0, this);
    if (editor.exec() != QDialog::Accepted || editor.savedId() == 0)
        return;
    auto* it = new QListWidgetItem(editor.savedName(), m_list);
    // The id has to be in place before the row becomes current, because selectionChanged reads it
    // to fetch the interval.
    it->setData(Qt::UserRole, editor.savedId());
    m_list->setCurrentItem(it);
    for (QPushButton* b : {m_ok, m_delete, m_modify})
        b->setEnabled(true);
}

void dlgListMCLdg::modifyDefinition() {
    const std::int32_t id = selectedId();
    if (id == 0)
        return;
    m_tag = QStringLiteral("M");
    dlgEditMcldg editor(id, this);
    // missing() is known as soon as the editor is built, so an editor with nothing loaded is never
    // shown.
    if (editor.missing())
        return;
    // The result isn't needed: for an existing definition the editor reports the name it loaded,
    // so the row in the list stays as it is.
    editor.exec();
}

// Deletes in the database first and takes the row out of the list only when that succeeded, so a
// failure leaves both as they were. The log gets 1 before the attempt, then 4 for failure or 3 for
// success; a refused confirmation isn't logged.
void dlgListMCLdg::deleteDefinition() {
    Db* db = db::CurrentDb();
    QListWidgetItem* it = m_list->currentItem();
    if (!db || !it)
        return;
    if (!common::AskYesNo(common::WrapText(u("是否确认删除多栏账 ") + it->text() + u(" ？"), 34), 0))
        return;
    db::WriteLog(db, QStringLiteral("F003041"), 1);
    if (auto r = DeleteMcDefinition(*db, it->data(Qt::UserRole).toInt()); !r) {
        common::ReportError(r.error().text);
        db::WriteLog(db, QStringLiteral("F003041"), 4);
        return;
    }
    const int at = m_list->row(it);
    // takeItem() hands over ownership, so the item must be deleted here.
    delete m_list->takeItem(at);
    if (m_list->count() > 0) {
        // Keeps the position where possible: deleting index 2 of 3 rows leaves two and selects
        // min(2, 1) = 1.
        m_list->setCurrentRow(std::min(at, m_list->count() - 1));
    } else {
        for (QPushButton* b : {m_ok, m_delete, m_modify})
            b->setEnabled(false);
    }
    db::WriteLog(db, QStringLiteral("F003041"), 3);
}

// Reads the widgets as they stand and checks nothing, so the values have passed the tests only
// when ok() has run before.
McLedgerSettings dlgListMCLdg::settings() const {
    McLedgerSettings s;
    s.ldgId = selectedId();
    s.startPeriod = int(m_startPeriod->value());
    s.endPeriod = int(m_endPeriod->value());
    const int mode = m_cy->currentData().toInt();
    // Modes 3 and 1 are passed on and everything else becomes 0, including an empty box, whose
    // missing data converts to 0.
    s.cyMode = mode == 3 ? 3 : mode == 1 ? 1 : 0;
    s.cyCode = common::ComboItemCode(m_cy);
    s.cyName = common::ComboItemName(m_cy);
    s.itemFilter = m_cls->isChecked();
    // The class and both codes are filled in even when itemFilter is false, so a reader has to
    // test that flag first.
    s.itemCls = m_clsList->currentData().toInt();
    s.objLow = m_obj[0]->text().trimmed();
    s.objHigh = m_obj[1]->text().trimmed();
    s.includeUnposted = m_unposted->isChecked();
    s.forwardLines = m_forwardNext->isChecked();
    s.balanceStyle = m_showType[1]->isChecked();
    s.balanceOnEveryRow = m_displayMoney->isChecked();
    s.ytdOwnSide = m_setYtd[0]->isChecked();
    s.sum[0] = m_sum[0]->isChecked();
    s.sum[1] = m_sum[1]->isChecked();
    for (int i = 0; i < 3; ++i)
        s.showNeg[i] = m_showNeg[i]->isChecked();
    s.negShow = m_negShow->isChecked();
    s.monNegShow = m_monNegShow->isChecked();
    s.showPlus = m_showPlus->isChecked();
    s.single = m_single->isChecked();
    // A check hidden by the option counts as off, whatever its state.
    s.quantities = m_qty->isChecked() && !m_qty->isHidden();
    // The column names get the prefix GLVch., so the condition fits a query that uses that table
    // name.
    s.condition = conditions::BoundConditionSql(m_rows->fields(), m_rows->rows(), QStringLiteral("GLVch."));
    return s;
}

// Checks run from the currency through the definition's columns to the periods and the condition
// rows, and the first one to fail returns with the dialog still open. Account rights are looked up
// only after all of these have passed.
void dlgListMCLdg::ok() {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    // Stored before the checks, so the switches are remembered even if the query is then refused.
    db::SetOption(QStringLiteral("MCLdgParam"), Value(param()));
    // currencyChanged runs only when the currency changes, so the rule is tested again here. As
    // the message says, quantities require the choice of all currencies.
    if (m_cy->count() >= 2 && m_cy->currentData().toInt() != 3 && m_qty->isChecked()) {
        common::ShowInfo(u("很抱歉，当前版本不支持同时查询指定币别和数量信息！如果想查询数量信息，则必须选所有币别"));
        return;
    }
    const std::int32_t id = selectedId();
    if (id == 0)
        return;
    struct Col {
        QString acct;
        std::int32_t cls = 0;
    };
    std::vector<Col> cols;
    if (auto q = db->prepare(QStringLiteral("SELECT FAcctID, FClsID FROM GLMclCol WHERE FLdgID = ? ORDER BY FAcctID, "
                                            "FClsID, FColName"))) {
        q->bind(1, id);
        // A null class is read as 0, which the checks below take as a column without an item
        // class.
        while (q->next().valueOr(false))
            cols.push_back({q->getText(0), q->isNull(1) ? 0 : std::int32_t(q->getInt(1))});
    }
    if (m_cls->isChecked()) {
        const std::int32_t cls = m_clsList->currentData().toInt();
        const char* const wrong[] = {"第一个核算项目代码不正确，请重新设置", "第二个核算项目代码不正确，请重新设置"};
        for (int i = 0; i < 2; ++i) {
            const QString code = m_obj[i]->text().trimmed();
            // A blank code leaves that end of the range open, so only codes actually typed must
            // exist in the chosen class.
            if (code.isEmpty())
                continue;
            const auto v = db->scalar(QStringLiteral("SELECT 1 FROM GLObj WHERE FClsID = ? AND FObjID = ?"), {cls, code});
            if (!v || v->isEmpty()) {
                common::ShowInfo(u(wrong[i]));
                return;
            }
        }
        // With no columns there is no account to which an item range could apply.
        if (cols.empty())
            return;
        for (const Col& c : cols) {
            // A column tied to a class must have the one being queried. A column with class 0
            // passes this test but its account is still checked below.
            if (c.cls != 0 && c.cls != cls) {
                common::ShowInfo(u("您在多栏账中设置的核算类别与您现在查询的核算类别不一致，请按设置的核算类别进行查询！"));
                return;
            }
            auto a = db->prepare(QStringLiteral("SELECT FCustomer, FDepartment, FEmployee, FClsID FROM GLAcct WHERE "
                                                "FAcctID = ?"));
            if (!a)
                return;
            a->bind(1, c.acct);
            if (!a->next().valueOr(false))
                return;
            const char* const missing[] = {" 没有设置往来单位核算，限制往来单位的范围没有意义，请重新确定",
                                           " 没有设置部门核算，限制部门的范围没有意义，请重新确定",
                                           " 没有设置职员核算，限制职员的范围没有意义，请重新确定"};
            // Classes 1 to 3 are flags of the account, read from result columns 0 to 2: class 2
            // reads FDepartment at index 1 and, if it is off, shows missing[1]. Any other class
            // has to equal the account's FClsID, where null counts as 0.
            if (cls >= 1 && cls <= 3) {
                if (!a->getBool(cls - 1)) {
                    common::ShowInfo(u("科目：") + c.acct + u(missing[cls - 1]));
                    return;
                }
            } else if ((a->isNull(3) ? 0 : a->getInt(3)) != cls) {
                common::ShowInfo(u("科目：") + c.acct + u(" 没有设置该类别的核算，限制它的范围没有意义，请重新确定"));
                return;
            }
        }
    }
    // Applies with or without an item range: a column that has an item class needs an account that
    // is itself at the lowest level, while plain account columns may be at any level.
    for (const Col& c : cols) {
        if (c.cls != 0 && !db::IsDetailAccount(*db, c.acct)) {
            common::ShowInfo(u("该多栏账设置有误，系统当前只支持“科目+子科目”和“最明细科目+核算项目”两种多栏账，请重新设置！"));
            return;
        }
    }
    OrderPeriods(m_startPeriod, m_endPeriod, m_currPeriod);
    if (m_startPeriod->value() > m_currPeriod) {
        common::ShowInfo(u("查询的起始期间超过了当前期间。"));
        // Tabs count from 0 in the order they were added, so 1 is the page with the period boxes
        // and 2, used by the next check, is the voucher filter.
        m_tabs->setCurrentIndex(1);
        m_startPeriod->setFocus();
        return;
    }
    if (!ConditionRowsComplete(*m_rows, [this] { m_tabs->setCurrentIndex(2); }))
        return;
    m_tag = QStringLiteral("OK");
    // The box may have been edited since the definition was selected, so the interval is published
    // again and stored with the definition. The result of the update is dropped, so failing to
    // remember the interval doesn't stop the query.
    QtyLedgerLineInterval = int(m_rowDistance->value());
    (void)db->exec(QStringLiteral("UPDATE GLMcLdg SET FRowDistance = ? WHERE FLdgID = ?"),
                   {int(m_rowDistance->value()), id});
    ClearCurrentError();
    // All columns are tested before anything is shown, so the user sees the refused accounts in
    // one list rather than one message at a time.
    std::vector<admin::AccountLine> refused;
    for (const Col& c : cols) {
        if (!admin::UserHasAccountRight(common::CurrentSession.userName, c.acct)) {
            const QString name =
                db->scalar(QStringLiteral("SELECT FAcctName FROM GLAcct WHERE FAcctID = ?"), {c.acct}).valueOr(Value()).toText();
            refused.push_back({c.acct, name});
        }
    }
    if (!refused.empty()) {
        m_tag = QStringLiteral(" Cancel");
        admin::ShowAccountsWithoutRight(refused, this);
    }
    accept();
}

}  // namespace qb::books
