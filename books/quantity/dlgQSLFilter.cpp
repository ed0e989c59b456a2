/*
 * Collects the choices of the quantity-amount detail ledger on a range page and a condition page
 * and turns them into a QtySubLedgerFilter. Values come from the user or, for a drill-down, from
 * preset(), which also sets ClassID and ObjID; filter() lets that item override the visible class
 * and items until ok() clears it. itemRule() keeps the item controls and the unposted box
 * consistent. The line interval is a global that the constructor loads, ok() updates and
 * showEvent() puts back into its box.
 */
#include "books/quantity/dlgQSLFilter.h"

#include "basedata/condition_rows.h"
#include "books/shell/filter_rows.h"
#include "books/shell/ledger_helpers.h"
#include "common/filter_buttons.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/pickers.h"
#include "common/ui_service.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "db/lookups.h"
#include "platform/entry_form/integer_box.h"
#include "platform/sql/db.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace qb::books {

// One value for all instances of the dialog. The 5 holds until a constructor finds an open account
// set; the loaded value is clamped to 1 to 5.
int QtyLedgerLineInterval = 5;

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

std::vector<conditions::QueryField> QtySubLedgerQueryFields() {
    return VoucherQueryFields(false);
}

dlgQSLFilter::dlgQSLFilter(QWidget* parent) : ConditionFilterDialog(parent) {
    setObjectName(QStringLiteral("dlgQSLFilter"));
    setWindowTitle(u("数量金额明细账过滤"));
    Db* db = db::CurrentDb();

    auto* main = new QVBoxLayout(this);
    addPages(main);

    auto* ranges = new QWidget(m_frames);
    auto* grid = new QGridLayout(ranges);
    int row = 0;
    addPeriodRange(grid, row++, 1);

    const CodeRangeRow accts =
        AddCodeRangeRow(grid, row++, 1, "会计科目：", {"txtAcct0", "btnLookAcct0", "txtAcct1", "btnLookAcct1"});
    m_acct[0] = accts.from;
    m_lookAcct[0] = accts.lookFrom;
    m_acct[1] = accts.to;
    m_lookAcct[1] = accts.lookTo;
    for (int i = 0; i < 2; ++i)
        addAccountLookUp(m_acct[i], m_lookAcct[i]);

    m_unObj = FilterCheck(ranges, "optUnObj", "包括核算项目");
    grid->addWidget(m_unObj, row++, 0, 1, 2);
    m_cls = new QComboBox(ranges);
    m_cls->setObjectName(QStringLiteral("lstCls"));
    grid->addWidget(new QLabel(u("项目类别："), ranges), row, 0);
    grid->addWidget(m_cls, row++, 1);
    const CodeRangeRow objs = AddCodeRangeRow(grid, row++, 1, "项目代码：",
                                              {"txtStartObj", "btnLookStartObj", "txtEndObj", "btnLookEndObj"});
    m_startObj = objs.from;
    m_lookStartObj = objs.lookFrom;
    m_endObj = objs.to;
    m_lookEndObj = objs.lookTo;

    // Captures row by reference: each call takes the next grid row, so the order of the calls is
    // the order on the page.
    auto check = [&](const char* name, const char* caption) {
        QCheckBox* c = FilterCheck(ranges, name, caption);
        grid->addWidget(c, row++, 0, 1, 2);
        return c;
    };
    m_unposted = check("optUnposted", "包括未过账凭证");
    m_onlyShowDC = check("chkOnlyShowDC", "无发生额不显示");
    m_displayMoney = check("chkDisplayMoney", "逐笔显示余额");
    m_forwardNext = check("optForwardNext", "打印“承前页/过次页”");
    m_qtyDecimals = FilterNumberBox(ranges, "IntNo", 50);
    m_qtyDecimals->setRange(0, 6);
    grid->addLayout(FilterRow({new QLabel(u("数量列的内容显示"), ranges), m_qtyDecimals,
                               new QLabel(u("位小数位"), ranges)}),
                    row++, 0, 1, 2);
    m_priceDecimals = FilterNumberBox(ranges, "IntPrice", 50);
    m_priceDecimals->setRange(0, 8);
    grid->addLayout(FilterRow({new QLabel(u("单价列的内容显示"), ranges), m_priceDecimals,
                               new QLabel(u("位小数位"), ranges)}),
                    row++, 0, 1, 2);
    m_rowDistance = FilterNumberBox(ranges, "txtQtyRowDistance", 50);
    m_rowDistance->setRange(1, 5);
    grid->addLayout(FilterRow({new QLabel(u("报表预览和打印时"), ranges), m_rowDistance,
                               new QLabel(u("行显示一条间隔线"), ranges)}),
                    row++, 0, 1, 2);
    // row is now one past the last control; the stretch there takes the spare height and keeps the
    // controls together at the top.
    grid->setRowStretch(row, 1);
    // ok() switches to tab 0 to show the period boxes, so this page has to come before the
    // condition page.
    m_frames->addWidget(ranges);

    addConditionPage(QtySubLedgerQueryFields());

    const OkCancelRow buttons = MakeOkCancelRow(this, [this] { ok(); }, OkCancelNames::enterPressesOk());
    main->addLayout(buttons.row);

    if (db) {
        const int currYear = int(db::GetPref(5).toInt());
        m_currPeriod = std::max(1, int(db::GetPref(6).toInt()));
        m_lowest = db::GetPref(3).toInt() == currYear && db::GetPref(4).toInt() > 0 ? int(db::GetPref(4).toInt()) : 1;
        int year = 0;
        m_periods = std::max(1, db::PeriodsInYear(*db, year));
        m_qtyDecimals->setValue(std::clamp(int(db::GetOption(QStringLiteral("GL_QtyNum")).toInt()), 0, 6));
        m_priceDecimals->setValue(std::clamp(int(db::GetOption(QStringLiteral("GL_PriceNum")).toInt()), 0, 8));
        QtyLedgerLineInterval = std::clamp(int(db::GetOption(QStringLiteral("RPT_QtySubldgRowDistance")).toInt()), 1, 5);
        // The entry for all classes carries 0, which the query below leaves out, so it cannot be
        // mistaken for a class. It has to stay first, as itemRule() also recognises it by index 0.
        m_cls->addItem(u("(全部)"), 0);
        if (auto q = db->prepare(QStringLiteral("SELECT FClsName, FClsID FROM GLCls WHERE FClsID <> 0 ORDER BY FClsID"))) {
            // A failed read counts as the end of the rows; the classes read so far stay in the
            // list.
            while (q->next().valueOr(false))
                m_cls->addItem(q->getText(0), int(q->getInt(1)));
        }
    }
    m_rowDistance->setValue(QtyLedgerLineInterval);
    // The minimum is capped at the current period: lowest 4 with current period 2 gives 2 to 2.
    m_startPeriod->setRange(std::min(m_lowest, m_currPeriod), m_currPeriod);
    m_endPeriod->setRange(1, m_currPeriod);
    m_startPeriod->setValue(m_currPeriod);
    m_endPeriod->setValue(m_currPeriod);
    m_displayMoney->setChecked(true);
    m_forwardNext->setChecked(true);

    prepareConditionRows(db);

    connect(m_unposted, &QCheckBox::clicked, this, [this](bool on) { unpostedClicked(on); });
    // toggled, unlike clicked above, also fires when preset() changes the box from code, so the
    // item controls follow a drill-down.
    connect(m_unObj, &QCheckBox::toggled, this, [this] { itemRule(); });
    connect(m_cls, &QComboBox::currentIndexChanged, this, [this] { itemRule(); });
    // The lambda reads the class when it is called, so a look-up follows the class chosen by then.
    for (auto [box, look] : {std::pair{m_startObj, m_lookStartObj}, std::pair{m_endObj, m_lookEndObj}})
        addItemLookUp(box, look, [this] { return m_cls->currentData().toInt(); });

    // The signals report changes only, so the initial enabled states are set by hand.
    itemRule();
    refreshDateRange();
    common::PrepareForm(this, common::FormFlags::Dialog);
}

int dlgQSLFilter::currentTab() const {
    return m_tabs->currentIndex();
}

// Nothing moves while either box is blank. Otherwise the end is raised to the start: start 6 with
// end 4 gives 6 to 6.
void dlgQSLFilter::startPeriodChanged() {
    if (!m_startPeriod->isBlank() && !m_endPeriod->isBlank() && m_endPeriod->value() < m_startPeriod->value())
        m_endPeriod->setText(m_startPeriod->text());
    refreshDateRange();
}

// Here the start is lowered instead: the same 6 and 4 become 4 to 4.
void dlgQSLFilter::endPeriodChanged() {
    if (!m_startPeriod->isBlank() && !m_endPeriod->isBlank() && m_endPeriod->value() < m_startPeriod->value())
        m_startPeriod->setText(m_endPeriod->text());
    refreshDateRange();
}

void dlgQSLFilter::unpostedClicked(bool on) {
    m_startPeriod->setMaximum(on ? m_currPeriod : m_periods);
    refreshDateRange();
}

// Items off greys the class and the range. Items on with a class such as 3 opens them all; items
// on with the first entry opens the class alone, and clears and locks the unposted box. With an
// empty class list the index is -1 and the data converts to 0, so the range stays grey but the
// unposted box remains usable.
void dlgQSLFilter::itemRule() {
    const bool items = m_unObj->isChecked();
    common::EnableOrGrey(m_cls, items);
    const bool range = items && m_cls->currentData().toInt() != 0;
    for (QWidget* w : std::initializer_list<QWidget*>{m_startObj, m_endObj, m_lookStartObj, m_lookEndObj})
        common::EnableOrGrey(w, range);
    // Every item of every class: the balances of unposted vouchers are not
    // kept by item, so only posted ones count.
    const bool allItems = items && m_cls->currentIndex() == 0;
    if (allItems)
        m_unposted->setChecked(false);
    m_unposted->setEnabled(!allItems);
}

// Reads the controls at the time of the call. The class counts only with the items box on, while
// the item codes are passed on even when their boxes are greyed.
QtySubLedgerFilter dlgQSLFilter::filter() const {
    QtySubLedgerFilter f;
    f.startPeriod = startPeriod();
    f.endPeriod = endPeriod();
    f.acctFrom = m_acct[0]->text().trimmed();
    f.acctTo = m_acct[1]->text().trimmed();
    f.includeItems = m_unObj->isChecked();
    f.clsId = f.includeItems ? m_cls->currentData().toInt() : 0;
    f.objFrom = m_startObj->text().trimmed();
    f.objTo = m_endObj->text().trimmed();
    f.includeUnposted = m_unposted->isChecked();
    f.onlyWithMovement = m_onlyShowDC->isChecked();
    f.balanceOnEveryRow = m_displayMoney->isChecked();
    f.forwardLines = m_forwardNext->isChecked();
    f.qtyDecimals = int(m_qtyDecimals->value());
    f.priceDecimals = int(m_priceDecimals->value());
    // The condition's columns are qualified with GLVch., so a query that uses it needs a table or
    // alias of that name.
    f.condition = conditions::BoundConditionSql(m_rows->fields(), m_rows->rows(), QStringLiteral("GLVch."));
    f.presetCls = ClassID;
    f.presetObj = ObjID;
    if (ClassID != 0) {
        // A drill-down's item stands in for the class and items the dialog
        // stood on before: the ledger shows the row the user came from.
        f.includeItems = true;
        f.clsId = ClassID;
        f.objFrom = ObjID;
        f.objTo = ObjID;
    }
    return f;
}

// An end of 0 means a single period: start 5 with end 0 gives 5 to 5. The account fills both
// bounds. A ClassID of 0 leaves the visible class and items in force in filter().
void dlgQSLFilter::preset(const QtySubLedgerPreset& v) {
    m_startPeriod->setText(QString::number(v.startPeriod));
    m_endPeriod->setText(QString::number(v.endPeriod > 0 ? v.endPeriod : v.startPeriod));
    refreshDateRange();
    m_acct[0]->setText(v.account);
    m_acct[1]->setText(v.account);
    m_unObj->setChecked(v.includeItems);
    ClassID = v.clsId;
    ObjID = v.obj.trimmed().isEmpty() ? QStringLiteral("*") : v.obj.trimmed();
    m_tag = QStringLiteral("OK");
}

// Each early return comes before accepted() and leaves the entries in place for correction. The
// periods are put in order first, so testing the end alone against the current period covers the
// start too.
void dlgQSLFilter::ok() {
    orderPeriods();
    refreshDateRange();
    db::SetOption(QStringLiteral("GL_PriceNum"), Value(std::int64_t(m_priceDecimals->value())));
    if (m_endPeriod->value() > m_currPeriod) {
        common::ShowMessageBox(u("查询的最大期间超过了当前期间。"), common::MsgStyle::Information, u("范围越界"));
        m_tabs->setCurrentIndex(0);
        m_endPeriod->setFocus();
        return;
    }
    if (!conditionsComplete())
        return;
    Db* db = db::CurrentDb();
    if (!db)
        return;
    QtyLedgerLineInterval = int(m_rowDistance->value());
    // The option row must already exist. If the read fails or finds nothing, the user is told and
    // the interval is not saved to the account set.
    auto row = db->scalar(QStringLiteral("SELECT 1 FROM GLOptions WHERE OptionName = 'RPT_QtySubldgRowDistance'"));
    if (!row || row->isEmpty()) {
        common::ShowInfo(u("该账套需强行升级。"));
        return;
    }
    db::SetOption(QStringLiteral("RPT_QtySubldgRowDistance"), Value(std::int64_t(QtyLedgerLineInterval)));
    // The user confirmed what the dialog shows: a drill-down's item, which
    // it does not show, narrows no longer.
    ClassID = 0;
    ObjID = QStringLiteral("*");
    accepted();
}

// The dialog is reused, so its box may still hold an interval the user cancelled; each show puts
// back the last loaded or confirmed one.
void dlgQSLFilter::showEvent(QShowEvent* event) {
    m_rowDistance->setValue(QtyLedgerLineInterval);
    QDialog::showEvent(event);
}

}  // namespace qb::books
