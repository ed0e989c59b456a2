/*
 * Builds the dialog whose controls hold the choices for a detail ledger and converts them to and
 * from plain structures. The constructor creates the controls, fills them from the current
 * database and connects the handlers that keep dependent controls in step. Values leave through
 * filter() and come back through applySnapshot() or preset(), which both finish with
 * enableAccountScope() so that the greying matches what was written. ok() stores two options in
 * the database and accepts only after the commit succeeds. The row distance and the window count
 * are globals shared with the ledger windows.
 */
#include "books/subledger/dlgSLFilter.h"

#include "basedata/lookup_lists.h"
#include "basedata/condition_rows.h"
#include "books/shell/filter_rows.h"
#include "books/shell/ledger_helpers.h"
#include "common/app_session.h"
#include "common/coded_list_widgets.h"
#include "common/date_helpers.h"
#include "common/filter_buttons.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/pickers.h"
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
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qb::books {

// The 5 holds until a dialog is constructed with a database open; the constructor then replaces it
// with the stored option.
int SubLedgerRowDistance = 5;
// Raised by CountAndBuild and lowered by frmSubLdg::unload; here it is only compared with the
// limit.
int OpenSubLedgerCount = 0;

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

// Only asks, without counting, so call it before creating a window. With 3 open the answer is
// true; with 4 the test 4 < 4 fails and the message appears.
bool SubLedgerWindowAvailable() {
    if (OpenSubLedgerCount < kMaxSubLedgerWindows)
        return true;
    common::ShowInfo(u("同时打开的明细账窗口最多只能有") + QString::number(kMaxSubLedgerWindows) + u("个。"));
    return false;
}

std::vector<conditions::QueryField> SubLedgerQueryFields() {
    return VoucherQueryFields(true);
}

// The initial values are set before the signals are connected, so no handler of this class runs on
// half-filled controls; the handlers' work is then done once by hand at the end. Without a
// database the dialog is still built, with empty lists.
dlgSLFilter::dlgSLFilter(QWidget* parent) : ConditionFilterDialog(parent) {
    setObjectName(QStringLiteral("dlgSLFilter"));
    setWindowTitle(u("过滤条件"));
    Db* db = db::CurrentDb();

    auto* main = new QVBoxLayout(this);
    addPages(main);

    // The ranges and options.
    auto* ranges = new QWidget(m_frames);
    auto* grid = new QGridLayout(ranges);
    // One counter numbers the grid rows. A label uses row as it stands and the field beside it
    // uses row++, so the pair shares a line and the next control starts below it.
    int row = 0;
    addPeriodRange(grid, row++, 3);

    m_cy = new QComboBox(ranges);
    m_cy->setObjectName(QStringLiteral("lstCy"));
    grid->addWidget(new QLabel(u("币别："), ranges), row, 0);
    grid->addWidget(m_cy, row++, 1, 1, 3);

    m_detail = new QRadioButton(u("明细科目范围"), ranges);
    m_detail->setObjectName(QStringLiteral("optDetail"));
    grid->addWidget(m_detail, row++, 0, 1, 4);
    m_accts = AddCodeRangeRow(grid, row++, 3, "科目代码：",
                              {"txtStartAcct", "btnLookStartAcct", "txtEndAcct", "btnLookEndAcct"});

    m_general = new QRadioButton(u("非明细科目"), ranges);
    m_general->setObjectName(QStringLiteral("optGeneral"));
    grid->addWidget(m_general, row++, 0, 1, 4);
    m_generalLabel = new QLabel(u("科目代码："), ranges);
    m_generalAcct = new QLineEdit(ranges);
    m_generalAcct->setObjectName(QStringLiteral("txtGeneralAcct"));
    m_lookGeneralAcct = MakeLookButton(ranges, "btnLookGeneralAcct", true);
    auto* general = new QHBoxLayout;
    general->addWidget(m_generalAcct);
    general->addWidget(m_lookGeneralAcct);
    general->addStretch();
    grid->addWidget(m_generalLabel, row, 0);
    grid->addLayout(general, row++, 1, 1, 3);

    m_includeObj = new QCheckBox(u("包括核算项目"), ranges);
    m_includeObj->setObjectName(QStringLiteral("optIncludeObj"));
    grid->addWidget(m_includeObj, row++, 0, 1, 4);
    m_clsLabel = new QLabel(u("项目类别："), ranges);
    m_cls = new QComboBox(ranges);
    m_cls->setObjectName(QStringLiteral("lstCls"));
    grid->addWidget(m_clsLabel, row, 0);
    grid->addWidget(m_cls, row++, 1, 1, 3);
    m_objs = AddCodeRangeRow(grid, row++, 3, "项目代码：",
                             {"txtStartObj", "btnLookStartObj", "txtEndObj", "btnLookEndObj"});

    // row is captured by reference, so the boxes appear in the order of these calls.
    auto check = [&](const char* name, const char* caption) {
        QCheckBox* c = FilterCheck(ranges, name, caption);
        grid->addWidget(c, row++, 0, 1, 4);
        return c;
    };
    m_unposted = check("optUnposted", "包括未过账凭证");
    m_showDCMoney = check("chkShowDCMoney", "本期有发生且期末余额不为零");
    m_onlyShowDC = check("chkOnlyShowDC", "无发生额不显示");
    m_displayMoney = check("chkDisplayMoney", "逐笔显示余额");
    m_moreSideAc = check("optMoreSideAcRecord", "现金类科目分行显示多个对方科目记录");
    m_forwardNext = check("optForwardNext", "打印“承前页/过次页”");
    m_rowDistance = new IntegerBox(ranges);
    m_rowDistance->setObjectName(QStringLiteral("txtRowDistance"));
    m_rowDistance->setRange(0, 999);
    grid->addLayout(FilterRow({new QLabel(u("报表预览和打印时"), ranges), m_rowDistance,
                               new QLabel(u("行显示一条间隔线"), ranges)}),
                    row++, 0, 1, 4);
    // row is now the first unused line; giving it the stretch keeps the controls together at the
    // top.
    grid->setRowStretch(row, 1);
    m_frames->addWidget(ranges);

    // The condition rows.
    addConditionPage(SubLedgerQueryFields());

    const OkCancelRow buttons = MakeOkCancelRow(this, [this] { ok(); }, OkCancelNames::enterPressesOk());
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;
    main->addLayout(buttons.row);

    // Load: the currency list, the period bounds, the row distance, the
    // classes, the split option, the account scope and the condition rows.
    if (db) {
        basedata::FillCurrencyCombo(m_cy, *db, false, true);
        // Data 4 is what filter() turns into CurrencyMode::AllInColumns. This entry has to stay
        // last, because preset() picks the last index for kPresetAllInColumns.
        if (m_cy->count() >= 2)
            m_cy->addItem(u("(所有币别多栏式)"), 4);
        const int currYear = db::GetPref(5).toInt();
        m_currPeriod = std::max(1, int(db::GetPref(6).toInt()));
        const Value startYear = db->scalar(QStringLiteral("SELECT FStartYear FROM GLPref")).valueOr(Value());
        const Value startPeriod = db->scalar(QStringLiteral("SELECT FstartPeriod FROM GLPref")).valueOr(Value());
        // A set started in period 4 of the current year gives 4. A set started in another year, or
        // with start period 0, gives 1.
        m_lowest = startYear.toInt() == currYear && startPeriod.toInt() > 0 ? int(startPeriod.toInt()) : 1;
        int year = 0;
        m_periods = std::max(1, db::PeriodsInYear(*db, year));
        SubLedgerRowDistance = int(db::GetOption(QStringLiteral("RPT_SubldgRowDistance")).toInt());
        // Class 0 stands for all classes: itemRule() keeps the item range disabled for it, and the
        // query leaves out FClsID 0 so that it cannot appear twice.
        m_cls->addItem(u("(全部)"), 0);
        if (auto q = db->prepare(QStringLiteral("SELECT FClsName, FClsID FROM GLCls WHERE FClsID <> 0 ORDER BY rowid"))) {
            while (q->next().valueOr(false))
                m_cls->addItem(q->getText(0), int(q->getInt(1)));
        }
        const Value split = db->scalar(QStringLiteral("SELECT FSubLdgMoreSideAcRecord FROM GLPref")).valueOr(Value());
        m_moreSideAc->setChecked(!split.isMissing() && split.toBool());
    }
    m_cls->setCurrentIndex(0);
    // The current period is pulled into the allowed range: with m_lowest 4 and 12 periods, a
    // current period of 2 starts both boxes at 4.
    for (IntegerBox* box : {m_startPeriod, m_endPeriod}) {
        box->setRange(m_lowest, m_periods);
        box->setValue(std::clamp(m_currPeriod, m_lowest, m_periods));
    }
    m_rowDistance->setValue(SubLedgerRowDistance);
    m_displayMoney->setChecked(true);
    m_detail->setChecked(true);

    prepareConditionRows(db);

    // clicked fires for the user but not for setChecked(), so applySnapshot() and preset() call
    // unpostedClicked() themselves. toggled, used below, fires for both whenever the state
    // changes.
    connect(m_unposted, &QCheckBox::clicked, this, [this](bool on) { unpostedClicked(on); });
    connect(m_showDCMoney, &QCheckBox::clicked, this, [this](bool on) { unpostedClicked(on); });
    connect(m_detail, &QRadioButton::toggled, this, [this] { enableAccountScope(); });
    connect(m_includeObj, &QCheckBox::toggled, this, [this] { enableAccountScope(); });
    connect(m_cls, &QComboBox::currentIndexChanged, this, [this] { itemRule(); });
    addAccountLookUp(m_accts.from, m_accts.lookFrom);
    addAccountLookUp(m_accts.to, m_accts.lookTo);
    addAccountLookUp(m_generalAcct, m_lookGeneralAcct);
    // The class is read when the function is called, so the look-up follows a later choice in the
    // class list.
    for (auto [box, look] : {std::pair{m_objs.from, m_objs.lookFrom}, std::pair{m_objs.to, m_objs.lookTo}})
        addItemLookUp(box, look, [this] { return m_cls->currentData().toInt(); });

    enableAccountScope();
    refreshDateRange();
    common::PrepareForm(this, common::FormFlags::Dialog);
}

QString dlgSLFilter::SqlWhere_GLVch() const {
    return conditions::ConditionText(m_rows->fields(), m_rows->rows(), QStringLiteral("GLVch."));
}

// Pulls the start into range and pushes the end up if it falls behind: start 9 with end 6 becomes
// 9 to 9. A blank start is left alone.
void dlgSLFilter::startPeriodChanged() {
    if (m_startPeriod->isBlank())
        return refreshDateRange();
    int start = int(m_startPeriod->value());
    if (start < m_lowest)
        start = m_lowest;
    if (start > m_startPeriod->maximum())
        start = int(m_startPeriod->maximum());
    if (start != m_startPeriod->value())
        m_startPeriod->setText(QString::number(start));
    if (!m_endPeriod->isBlank() && m_endPeriod->value() < start)
        m_endPeriod->setText(QString::number(start));
    refreshDateRange();
}

// An end below the start pulls the start down, and startPeriodChanged() then applies the lower
// bound. With m_lowest 4, start 6 and an end of 2, the start goes to 2, is raised to 4, and the
// end is lifted to 4.
void dlgSLFilter::endPeriodChanged() {
    if (!m_endPeriod->isBlank() && !m_startPeriod->isBlank() && m_endPeriod->value() < m_startPeriod->value()) {
        m_startPeriod->setText(QString::number(m_endPeriod->value()));
        startPeriodChanged();
        return;
    }
    refreshDateRange();
}

// Serves both m_unposted and m_showDCMoney, each of which caps the start at the current period.
// The cap goes only when neither is ticked: with current period 5 and both ticked, clearing one
// leaves the maximum at 5.
void dlgSLFilter::unpostedClicked(bool on) {
    if (on) {
        // The value is lowered before the maximum, so the box does not hold a period above its own
        // limit.
        if (m_startPeriod->value() > m_currPeriod)
            m_startPeriod->setText(QString::number(m_currPeriod));
        m_startPeriod->setMaximum(m_currPeriod);
    } else if (!m_unposted->isChecked() && !m_showDCMoney->isChecked()) {
        m_startPeriod->setMaximum(m_periods);
    }
    refreshDateRange();
}

void dlgSLFilter::enableAccountScope() {
    const bool detail = m_detail->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{m_accts.caption, m_accts.from, m_accts.to, m_accts.lookFrom,
                                                      m_accts.lookTo, m_accts.between, m_includeObj})
        common::EnableOrGrey(w, detail);
    for (QWidget* w : std::initializer_list<QWidget*>{m_generalLabel, m_generalAcct, m_lookGeneralAcct})
        common::EnableOrGrey(w, !detail);
    // m_includeObj keeps its tick while greyed, and filter() reports that tick. Code that reads
    // the filter therefore has to test detail together with includeItems.
    const bool items = detail && m_includeObj->isChecked();
    common::EnableOrGrey(m_cls, items);
    common::EnableOrGrey(m_clsLabel, items);
    // itemRule() reads m_cls->isEnabled(), so it must run after the class list has been switched.
    itemRule();
}

// A range of item codes is offered only within one chosen class, hence the test for a class other
// than 0.
void dlgSLFilter::itemRule() {
    const bool on = m_cls->isEnabled() && m_includeObj->isChecked() && m_cls->currentData().toInt() != 0;
    for (QWidget* w : std::initializer_list<QWidget*>{m_objs.caption, m_objs.between, m_objs.from, m_objs.to,
                                                      m_objs.lookFrom, m_objs.lookTo})
        common::EnableOrGrey(w, on);
}

SubLedgerFilter dlgSLFilter::filter() const {
    SubLedgerFilter f;
    f.startPeriod = startPeriod();
    f.endPeriod = endPeriod();
    const int mode = m_cy->currentData().toInt();
    // Data 0, or no entry at all, falls through to Base. applySnapshot() compares the same data
    // with int(currencyMode), so these numbers and the enum's values must agree.
    f.currencyMode = mode == 1 ? CurrencyMode::Foreign
                     : mode == 3 ? CurrencyMode::All
                     : mode == 4 ? CurrencyMode::AllInColumns
                                 : CurrencyMode::Base;
    f.currency = common::ComboItemCode(m_cy);
    // Collects the single currencies in list order and skips the entries that stand for all
    // currencies; the ledger takes its currency columns in this order.
    for (int i = 0; i < m_cy->count(); ++i) {
        const int data = m_cy->itemData(i).toInt();
        if (data == 0 || data == 1)
            f.currencies << common::ComboItemCode(m_cy, i);
    }
    f.detail = m_detail->isChecked();
    f.acctFrom = m_accts.from->text().trimmed();
    f.acctTo = m_accts.to->text().trimmed();
    f.generalAcct = m_generalAcct->text().trimmed();
    f.includeItems = m_includeObj->isChecked();
    f.clsId = m_cls->currentData().toInt();
    f.objFrom = m_objs.from->text().trimmed();
    f.objTo = m_objs.to->text().trimmed();
    f.includeUnposted = m_unposted->isChecked();
    f.onlyWithMovement = m_onlyShowDC->isChecked();
    f.movementAndBalance = m_showDCMoney->isChecked();
    f.splitSideAccounts = m_moreSideAc->isChecked();
    f.showBalanceOnEveryRow = m_displayMoney->isChecked();
    f.forwardLines = m_forwardNext->isChecked();
    f.condition = conditions::BoundConditionSql(m_rows->fields(), m_rows->rows(), QStringLiteral("GLVch."));
    return f;
}

// In the first year of a set started after period 1, period 1 holds the
// year's movements before the first period of use.  A book row of that
// period opens the ledger on it (and the ledger's own filter keeps it)
// rather than on the first period of use.
void dlgSLFilter::admitPeriodsBeforeStart(int period) {
    // With m_lowest 4, period 2 opens the range down to 1, while 0 and 5 change nothing.
    if (period < 1 || period >= m_lowest)
        return;
    // startPeriodChanged() clamps to m_lowest and the boxes have their own minimum, so both must
    // drop together or an early period would be pushed back up.
    m_lowest = 1;
    for (IntegerBox* box : {m_startPeriod, m_endPeriod})
        box->setMinimum(1);
}

// The bounds are settled before the periods are written, because the periods have to fit the
// limits of the snapshot rather than those left from earlier use.
void dlgSLFilter::applySnapshot(const SubLedgerFilter& s) {
    admitPeriodsBeforeStart(s.startPeriod);
    m_unposted->setChecked(s.includeUnposted);
    // m_unposted must already be set here: with false passed, the handler reads both boxes to
    // decide whether the cap can go.
    unpostedClicked(s.includeUnposted || m_showDCMoney->isChecked());
    m_startPeriod->setText(QString::number(s.startPeriod));
    m_endPeriod->setText(QString::number(s.endPeriod));
    refreshDateRange();
    for (int i = 0; i < m_cy->count(); ++i) {
        const int data = m_cy->itemData(i).toInt();
        // An entry with data above 1 is matched by mode alone; a single currency must match by
        // code too. If nothing matches, the current choice stays.
        if (data == int(s.currencyMode) &&
            (data > 1 || common::ComboItemCode(m_cy, i).compare(s.currency, Qt::CaseInsensitive) == 0)) {
            m_cy->setCurrentIndex(i);
            break;
        }
    }
    (s.detail ? m_detail : m_general)->setChecked(true);
    m_accts.from->setText(s.acctFrom);
    m_accts.to->setText(s.acctTo);
    m_generalAcct->setText(s.generalAcct);
    m_includeObj->setChecked(s.includeItems);
    // A class that is no longer in the list falls back to the first entry, all classes.
    const int cls = m_cls->findData(s.clsId);
    m_cls->setCurrentIndex(cls >= 0 ? cls : 0);
    m_objs.from->setText(s.objFrom);
    m_objs.to->setText(s.objTo);
    enableAccountScope();
}

// Ticks and fills but does not reset everything, so it expects a dialog in its default state;
// OpenSubLedgerWithPreset unloads the old one first.
void dlgSLFilter::preset(const SubLedgerPreset& v) {
    m_unposted->setChecked(v.includeUnposted);
    unpostedClicked(v.includeUnposted);
    admitPeriodsBeforeStart(v.startPeriod);
    setStartPeriod(v.startPeriod);
    // An end of 0 means a single period: start 3 with end 0 gives 3 to 3.
    setEndPeriod(v.endPeriod > 0 ? v.endPeriod : v.startPeriod);
    if (v.currencyIndex == kPresetAllCurrencies) {
        const int all = m_cy->findData(int(db::kAllCurrenciesEntry));
        m_cy->setCurrentIndex(all >= 0 ? all : 0);
    } else {
        // A negative index means the last entry and one too large is cut back: index 5 in a list
        // of 3 entries selects position 2.
        m_cy->setCurrentIndex(v.currencyIndex < 0 ? m_cy->count() - 1
                                                  : std::min(v.currencyIndex, m_cy->count() - 1));
    }
    if (v.general) {
        m_general->setChecked(true);
        m_generalAcct->setText(v.account);
    } else {
        m_detail->setChecked(true);
        m_accts.from->setText(v.account);
        m_accts.to->setText(v.account);
    }
    // With includeItems and class 0, findData(0) lands on the entry for all classes.
    if ((v.clsId > 0 || v.includeItems) && !v.general) {
        m_includeObj->setChecked(true);
        const int cls = m_cls->findData(v.clsId);
        m_cls->setCurrentIndex(cls >= 0 ? cls : 0);
        m_objs.from->setText(v.item);
        m_objs.to->setText(v.item);
    }
    enableAccountScope();
    m_tag = QStringLiteral("OK");
}

// Each early return leaves before accepted(), so the dialog is not confirmed.
void dlgSLFilter::ok() {
    orderPeriods();
    if (!conditionsComplete())
        return;
    Db* db = db::CurrentDb();
    if (!db)
        return;
    SubLedgerRowDistance = int(m_rowDistance->value());
    WriteTransaction tx(*db);
    // GLPref is used as a one-row table: the constructor reads this column and this statement
    // writes it, both without a WHERE.
    if (auto r = db->exec(QStringLiteral("UPDATE GLPref SET FSubLdgMoreSideAcRecord = ?"), {m_moreSideAc->isChecked()});
        !r) {
        common::ReportError(u("保存明细账选项时发生错误。"));
        return;
    }
    // A failed query and a missing row are told apart here. An UPDATE that matches no row would
    // still succeed, and the distance would be lost without a word.
    auto row = db->scalar(QStringLiteral("SELECT 1 FROM GLOptions WHERE OptionName = 'RPT_SubldgRowDistance'"));
    if (!row) {
        common::ReportError(u("保存明细账选项时发生错误。"));
        return;
    }
    if (row->isEmpty()) {
        // The split option stays saved; the set lacks the option row.
        (void)tx.commit();
        common::ShowInfo(u("该账套需强行升级。"));
        return;
    }
    if (auto r = db->exec(QStringLiteral("UPDATE GLOptions SET LongNumVal = ? WHERE OptionName = "
                                         "'RPT_SubldgRowDistance'"),
                          {SubLedgerRowDistance});
        !r) {
        common::ReportError(u("保存明细账选项时发生错误。"));
        return;
    }
    if (auto r = tx.commit(); !r) {
        common::ReportError(u("保存明细账选项时发生错误。"));
        return;
    }
    accepted();
}

// The dialog stays loaded between uses, so a distance typed and then cancelled is replaced by the
// confirmed one at the next showing.
void dlgSLFilter::showEvent(QShowEvent* event) {
    m_rowDistance->setValue(SubLedgerRowDistance);
    QDialog::showEvent(event);
}

}  // namespace qb::books
