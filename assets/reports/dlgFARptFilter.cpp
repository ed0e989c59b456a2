/*
 * Pairs a report list with option panels and turns the state of the widgets into an
 * FAReportOptions value. A change of list row runs showPanels(), which shows the panels that the
 * row number calls for, while other handlers keep period captions, tick boxes and asset boxes in
 * step. The widgets themselves hold the choices, and options() reads them afresh at each call.
 * ok() puts the period range in order, sets the tag to OK and hides the dialog. Cancel leaves the
 * tag untouched, so a caller that shows the same instance again and goes by the tag has to reset
 * it through setTag() first.
 */
#include "assets/reports/dlgFARptFilter.h"

#include "assets/asset_documents.h"
#include "assets/reports/fa_report_defs.h"
#include "common/date_helpers.h"
#include "common/form_helpers.h"
#include "common/pickers.h"
#include "db/calendar.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "platform/sql/db.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace qb::assets {

namespace {

// Takes the bytes as UTF-8, so the Chinese literals come out right only if the compiler also
// stores them as UTF-8.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The reports whose builders are there; the others stay out of the list.
constexpr bool kOffered[kFAReportCount] = {true, true, true, true, true, true, true, true,
                                           true, true, true, true, true, true, true};

// Returns the widget with its own type, so that creating, naming and assigning it to a typed
// member fit in one expression. The name is read as Latin-1 and must therefore stay plain ASCII
// like the present ones.
template <class W>
W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Asked at the moment of use and not kept in a member. When it is false, scopeClicked() and
// startPeriodChanged() copy the start period into the end period for scopes 1 and 2.
bool canViewMorePeriods() {
    return db::GetOption(QStringLiteral("GL_FaLdgCanViewMorePeriod")).toBool();
}

}  // namespace

// The range tests come before the array access, so -1, which the list gives when no row is
// current, answers false and never indexes kOffered.
bool dlgFARptFilter::reportOffered(int report) {
    return report >= 0 && report < kFAReportCount && kOffered[report];
}

// The order matters here: widgets are built first, then grouped, then given defaults, and most
// signals are connected after that. Setting a default therefore runs no handler on a half-built
// dialog, and the calls at the end bring captions and panels up to date once.
dlgFARptFilter::dlgFARptFilter(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgFARptFilter"));
    setWindowTitle(u("固定资产报表"));
    m_current = int(db::GetPrefOfDatabase(db, 6).toInt());
    int year = 0;
    // At least one period is kept, so the combo boxes below are not empty and the spin boxes have
    // a usable range.
    m_periods = qMax(1, db::PeriodsInYear(db, year));
    if (m_current < 1)
        m_current = 1;

    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(u("报表："), this));
    lstRpt = named(new QListWidget(this), "lstRpt");
    for (int i = 0; i < kFAReportCount; ++i) {
        auto* item = new QListWidgetItem(FAReportTitle(i), lstRpt);
        item->setData(Qt::UserRole, i);
        // An unoffered report is hidden but still takes its row. Row number and report code stay
        // equal that way, which selectedReport() and selectReport() rely on; skipping the item
        // would shift the codes of the reports after it.
        item->setHidden(!kOffered[i]);
    }
    lstRpt->setMinimumWidth(220);
    left->addWidget(lstRpt);
    top->addLayout(left);

    auto* right = new QVBoxLayout;
    // Sub-ledgers and asset list.
    picOptions = named(new QWidget(this), "picOptions");
    auto* ol = new QVBoxLayout(picOptions);
    ol->setContentsMargins(0, 0, 0, 0);
    PicPeriods = named(new QGroupBox(picOptions), "PicPeriods");
    auto* pl = new QGridLayout(PicPeriods);
    txtStartPeriod = named(new QSpinBox(PicPeriods), "txtStartPeriod");
    txtEndPeriod = named(new QSpinBox(PicPeriods), "txtEndPeriod");
    for (QSpinBox* b : {txtStartPeriod, txtEndPeriod}) {
        // Zero is a legal entry and stands for the current period; the caption, ok() and options()
        // each replace it with m_current. setValue() clamps, so a current period above m_periods
        // ends up as m_periods.
        b->setRange(0, m_periods);
        b->setValue(m_current);
    }
    pl->addWidget(new QLabel(u("会计期间："), PicPeriods), 0, 0);
    pl->addWidget(txtStartPeriod, 0, 1);
    pl->addWidget(named(new QLabel(u("至"), PicPeriods), "lblTo"), 0, 2);
    pl->addWidget(txtEndPeriod, 0, 3);
    lblDateRange = named(new QLabel(PicPeriods), "lblDateRange");
    pl->addWidget(lblDateRange, 1, 0, 1, 4);
    optUnposted = named(new QCheckBox(u("包括未过账变动资料"), PicPeriods), "optUnposted");
    pl->addWidget(optUnposted, 2, 0, 1, 4);
    ol->addWidget(PicPeriods);

    picPeriodsList = named(new QGroupBox(picOptions), "picPeriodsList");
    auto* ll = new QGridLayout(picPeriodsList);
    lstPeriodList = named(new QComboBox(picPeriodsList), "lstPeriodList");
    // Created under the dialog because picDepr does not exist yet, and filled in the same loop as
    // the other list. It moves to its real parent further down.
    lstPeriodDepr = named(new QComboBox(this), "lstPeriodDepr");
    // Period p sits at index p - 1, so readers add 1 to the index to get the period back.
    for (int p = 1; p <= m_periods; ++p) {
        lstPeriodList->addItem(QString::number(p));
        lstPeriodDepr->addItem(QString::number(p));
    }
    // The cap keeps the index inside the list: with 12 periods and a current period of 13, qMin
    // gives 12 and index 11 is chosen.
    lstPeriodList->setCurrentIndex(qMin(m_current, m_periods) - 1);
    lstPeriodDepr->setCurrentIndex(qMin(m_current, m_periods) - 1);
    ll->addWidget(new QLabel(u("会计期间："), picPeriodsList), 0, 0);
    ll->addWidget(lstPeriodList, 0, 1);
    lblDateRangeList = named(new QLabel(picPeriodsList), "lblDateRangeList");
    ll->addWidget(lblDateRangeList, 0, 2);
    optPeriodBegin = named(new QRadioButton(u("期初"), picPeriodsList), "optPeriodBegin");
    optPeriodEnd = named(new QRadioButton(u("期末"), picPeriodsList), "optPeriodEnd");
    auto* be = new QHBoxLayout;
    be->addWidget(optPeriodBegin);
    be->addWidget(optPeriodEnd);
    be->addStretch();
    ll->addLayout(be, 1, 0, 1, 3);
    chkIncNormal = named(new QCheckBox(u("在册固定资产"), picPeriodsList), "chkIncNormal");
    chkIncRetired = named(new QCheckBox(u("退役固定资产"), picPeriodsList), "chkIncRetired");
    chkIncService = named(new QCheckBox(u("当期新增的固定资产"), picPeriodsList), "chkIncService");
    ll->addWidget(chkIncNormal, 2, 0);
    ll->addWidget(chkIncRetired, 2, 1);
    ll->addWidget(chkIncService, 3, 0, 1, 2);
    cmboCy = named(new QComboBox(picPeriodsList), "cmboCy");
    // options() tests for index 1 to set allCurrencies, so the order of these two entries must not
    // change.
    cmboCy->addItem(u("综合本位币"));
    cmboCy->addItem(u("所有币别"));
    ll->addWidget(new QLabel(u("币别："), picPeriodsList), 4, 0);
    ll->addWidget(cmboCy, 4, 1);
    ol->addWidget(picPeriodsList);

    picScope = named(new QGroupBox(picOptions), "picScope");
    auto* sl = new QGridLayout(picScope);
    // The position in this array is the scope code handed out by options(). Index 3 is also the
    // one that opens the asset range boxes, so a new entry in the middle would change the meaning
    // of the later ones.
    const char* const scopes[] = {"全部固定资产", "固定资产类别", "固定资产使用部门", "单个固定资产："};
    for (int i = 0; i < 4; ++i) {
        optType[i] = new QRadioButton(u(scopes[i]), picScope);
        optType[i]->setObjectName(QStringLiteral("optType%1").arg(i));
        sl->addWidget(optType[i], i, 0, 1, 3);
        // clicked is emitted for user action and not for setChecked(), so code that checks one of
        // these buttons has to call scopeClicked() itself.
        connect(optType[i], &QRadioButton::clicked, this, [this, i] { scopeClicked(i); });
    }
    lblStartAsset = named(new QLabel(u("代码："), picScope), "lblStartAsset");
    lblEndAsset = named(new QLabel(u("至"), picScope), "lblEndAsset");
    txtStartAsset = named(new QLineEdit(picScope), "txtStartAsset");
    txtEndAsset = named(new QLineEdit(picScope), "txtEndAsset");
    btnLookStartAsset = named(new QPushButton(QStringLiteral("..."), picScope), "btnLookStartAsset");
    btnLookEndAsset = named(new QPushButton(QStringLiteral("..."), picScope), "btnLookEndAsset");
    for (QPushButton* b : {btnLookStartAsset, btnLookEndAsset}) {
        // Without this, Enter in the dialog could press a lookup button instead of btnOK. Taking
        // no focus also lets Tab go from one text box to the next, and a click on the button does
        // not pull the focus out of the box being edited.
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        b->setMaximumWidth(28);
    }
    auto* rl = new QHBoxLayout;
    rl->addWidget(lblStartAsset);
    rl->addWidget(txtStartAsset);
    rl->addWidget(btnLookStartAsset);
    rl->addWidget(lblEndAsset);
    rl->addWidget(txtEndAsset);
    rl->addWidget(btnLookEndAsset);
    sl->addLayout(rl, 4, 0, 1, 3);
    ol->addWidget(picScope);
    right->addWidget(picOptions);

    // Depreciation reports.
    picDepr = named(new QGroupBox(this), "picDepr");
    auto* dl = new QGridLayout(picDepr);
    lblPeriod = named(new QLabel(u("会计期间："), picDepr), "lblPeriod");
    // Moves the list from the dialog into the panel, so that hiding picDepr hides it too.
    lstPeriodDepr->setParent(picDepr);
    dl->addWidget(lblPeriod, 0, 0);
    dl->addWidget(lstPeriodDepr, 0, 1);
    lblDateRangeDepr = named(new QLabel(picDepr), "lblDateRangeDepr");
    dl->addWidget(lblDateRangeDepr, 0, 2);
    // A plain container, so showPanels() can switch the whole begin/end row with one call.
    // picAlterRange below serves the same purpose.
    picDeprBeginEnd = new QWidget(picDepr);
    auto* dbe = new QHBoxLayout(picDeprBeginEnd);
    dbe->setContentsMargins(0, 0, 0, 0);
    optDeprPeriodBegin = named(new QRadioButton(u("期初"), picDeprBeginEnd), "optDeprPeriodBegin");
    optDeprPeriodEnd = named(new QRadioButton(u("期末"), picDeprBeginEnd), "optDeprPeriodEnd");
    dbe->addWidget(optDeprPeriodBegin);
    dbe->addWidget(optDeprPeriodEnd);
    dbe->addStretch();
    dl->addWidget(picDeprBeginEnd, 1, 0, 1, 3);
    picAlterRange = new QWidget(picDepr);
    auto* al = new QHBoxLayout(picAlterRange);
    al->setContentsMargins(0, 0, 0, 0);
    txtStartAlter = named(new QSpinBox(picAlterRange), "txtStartAlter");
    txtEndAlter = named(new QSpinBox(picAlterRange), "txtEndAlter");
    for (QSpinBox* b : {txtStartAlter, txtEndAlter}) {
        b->setRange(0, m_periods);
        b->setValue(m_current);
    }
    al->addWidget(new QLabel(u("会计期间："), picAlterRange));
    al->addWidget(txtStartAlter);
    al->addWidget(new QLabel(u("至"), picAlterRange));
    al->addWidget(txtEndAlter);
    dl->addWidget(picAlterRange, 2, 0, 1, 3);
    lblAlter = new QLabel(u("处理方式："), picDepr);
    cmbAlter = named(new QComboBox(picDepr), "cmbAlter");
    dl->addWidget(lblAlter, 3, 0);
    dl->addWidget(cmbAlter, 3, 1, 1, 2);
    optSubTotalByDept = named(new QRadioButton(u("按部门小计"), picDepr), "optSubTotalByDept");
    optSubTotalByGroup = named(new QRadioButton(u("按类别小计"), picDepr), "optSubTotalByGroup");
    dl->addWidget(optSubTotalByDept, 4, 0);
    dl->addWidget(optSubTotalByGroup, 4, 1);
    chkHasZeroDepr = named(new QCheckBox(u("包含本期折旧为零的固定资产"), picDepr), "chkHasZeroDepr");
    chkIncluFA = named(new QCheckBox(u("包含每项固定资产"), picDepr), "chkIncluFA");
    dl->addWidget(chkHasZeroDepr, 5, 0, 1, 3);
    dl->addWidget(chkIncluFA, 6, 0, 1, 3);
    right->addWidget(picDepr);
    right->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = named(new QPushButton(u("确定"), this), "btnOK");
    btnCancel = named(new QPushButton(u("取消"), this), "btnCancel");
    // Enter confirms the dialog, while the Cancel button cannot become the default by taking the
    // focus.
    btnOK->setDefault(true);
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    right->addLayout(buttons);
    top->addLayout(right);

    // Each set of options is one exclusive group, whatever panel it sits in.
    auto group = [this](std::initializer_list<QRadioButton*> buttons) {
        // The dialog owns the group through the parent argument. No pointer to it is kept, because
        // the buttons are read one by one in options().
        auto* g = new QButtonGroup(this);
        g->setExclusive(true);
        for (QRadioButton* b : buttons)
            g->addButton(b);
    };
    group({optType[0], optType[1], optType[2], optType[3]});
    group({optPeriodBegin, optPeriodEnd});
    group({optDeprPeriodBegin, optDeprPeriodEnd});
    group({optSubTotalByDept, optSubTotalByGroup});

    // Defaults.
    chkHasZeroDepr->setChecked(true);
    optSubTotalByGroup->setChecked(true);
    optDeprPeriodBegin->setChecked(true);
    chkIncService->setChecked(false);
    optPeriodEnd->setChecked(true);
    chkIncNormal->setChecked(true);
    optType[0]->setChecked(true);
    chkIncluFA->setChecked(true);
    // The setChecked() call above emits no clicked signal, so the asset boxes are disabled by hand
    // to match scope 0.
    scopeClicked(0);

    connect(lstRpt, &QListWidget::currentRowChanged, this, [this] { showPanels(); });
    connect(lstRpt, &QListWidget::itemDoubleClicked, this, [this] { ok(); });
    connect(txtStartPeriod, &QSpinBox::valueChanged, this, [this] { startPeriodChanged(); });
    connect(txtEndPeriod, &QSpinBox::valueChanged, this, [this] { showPeriodRangeLabel(); });
    // Both the caption and the visible tick boxes depend on the chosen period, so each change
    // refreshes the two together.
    connect(lstPeriodList, &QComboBox::currentIndexChanged, this, [this] {
        showComboDates(lstPeriodList, lblDateRangeList);
        updateListPeriodChecks();
    });
    connect(lstPeriodDepr, &QComboBox::currentIndexChanged, this,
            [this] { showComboDates(lstPeriodDepr, lblDateRangeDepr); });
    connect(optPeriodBegin, &QRadioButton::toggled, this, [this] { updateListPeriodChecks(); });
    connect(btnLookStartAsset, &QPushButton::clicked, this, [this] { lookAsset(txtStartAsset); });
    connect(btnLookEndAsset, &QPushButton::clicked, this, [this] { lookAsset(txtEndAsset); });
    for (QLineEdit* box : {txtStartAsset, txtEndAsset}) {
        // Lets eventFilter() see F7 before the text box does.
        box->installEventFilter(this);
        // Replaces what was typed with the result of FindAssetId() when editing ends. An empty box
        // is left alone, since it means no bound was given. setText() does not emit
        // editingFinished, so this does not call itself again.
        connect(box, &QLineEdit::editingFinished, this, [this, box] {
            if (!box->text().trimmed().isEmpty())
                box->setText(FindAssetId(m_db, box->text().trimmed()));
        });
    }
    connect(btnOK, &QPushButton::clicked, this, [this] { ok(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });

    // The lists got their values before the signals were connected, so the first captions and tick
    // boxes have to be worked out here.
    showComboDates(lstPeriodList, lblDateRangeList);
    showComboDates(lstPeriodDepr, lblDateRangeDepr);
    showPeriodRangeLabel();
    updateListPeriodChecks();
    // The list has no current row yet, so this moves it to row 0 and the row change runs
    // showPanels() for the first time.
    selectReport(0);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// A code that is not offered falls back to report 0. Setting the row that is already current emits
// no signal, so that case calls showPanels() directly; otherwise the row change does it. The
// panels are refreshed on either path.
void dlgFARptFilter::selectReport(int report) {
    if (!reportOffered(report))
        report = 0;
    if (lstRpt->currentRow() == report)
        showPanels();
    else
        lstRpt->setCurrentRow(report);
}

// The row is the report code, because hidden reports keep their place in the list. The result is
// -1 when no row is current.
int dlgFARptFilter::selectedReport() const {
    return lstRpt->currentRow();
}

QString dlgFARptFilter::selectedTitle() const {
    QListWidgetItem* item = lstRpt->currentItem();
    return item ? item->text() : QString();
}

// Maps the report code to panels: 0 gets the single-period list, 3 and 4 get the period range and
// the scope, 10 to 13 get the depreciation panel, and the other codes get no options. For code 12,
// the period list gives way to the range picAlterRange and cmbAlter is refilled. Visibility is all
// that changes for most widgets, so entries survive a switch between reports.
void dlgFARptFilter::showPanels() {
    const int r = selectedReport();
    // Hidden up front, so only the branch for report 13 has to bring it back.
    chkIncluFA->hide();
    const bool options = r == 0 || r == 3 || r == 4;
    // picOptions is the container, so a panel inside it appears only when both it and the
    // container are visible.
    picOptions->setVisible(options);
    picPeriodsList->setVisible(r == 0);
    PicPeriods->setVisible(r == 3 || r == 4);
    picScope->setVisible(r == 3 || r == 4);
    const bool depr = r >= 10 && r <= 13;
    picDepr->setVisible(depr);
    if (depr) {
        picDeprBeginEnd->setVisible(r == 10);
        const bool period = r != 12;
        lblPeriod->setVisible(period);
        lstPeriodDepr->setVisible(period);
        // showComboDates() leaves the text empty when there are no dates to show; the label must
        // then stay hidden even though the period list is visible.
        lblDateRangeDepr->setVisible(period && !lblDateRangeDepr->text().isEmpty());
        picAlterRange->setVisible(r == 12);
        lblAlter->setVisible(r == 12);
        cmbAlter->setVisible(r == 12);
        optSubTotalByDept->setVisible(r != 13);
        optSubTotalByDept->setText(r == 11 ? u("按部门汇总") : u("按部门小计"));
        optSubTotalByGroup->setText(r == 11 ? u("按类别汇总") : u("按类别小计"));
        chkHasZeroDepr->setVisible(r == 10);
        // The list is read again whenever this panel is set up, so it follows changes in FAAlter,
        // and the selection goes back to the first entry.
        if (r == 12)
            refillAlter();
        if (r == 13) {
            chkIncluFA->show();
            // Ticked again each time the panels are set up for report 13, so an earlier untick
            // does not last beyond a change of report.
            chkIncluFA->setChecked(true);
        }
    }
    // Fits the window to the panels that are now visible, so it shrinks as well as grows.
    adjustSize();
}

// Shows FAlterName and keeps FAlterID as the item's data, which options() reads back. Clearing
// first prevents doubled entries on a second visit. If the query cannot be prepared the list stays
// empty, and options() then reports alterId as -1.
void dlgFARptFilter::refillAlter() {
    cmbAlter->clear();
    auto q = m_db.prepare(QStringLiteral("SELECT FAlterID, FAlterName FROM FAAlter WHERE FMode = 1 ORDER BY FAlterID"));
    if (q)
        while (q->next().valueOr(false))
            cmbAlter->addItem(q->getText(1), int(q->getInt(0)));
    if (cmbAlter->count() > 0)
        cmbAlter->setCurrentIndex(0);
}

// The asset range is open for scope 3 only; its text is kept while disabled. Scopes 1 and 2 are
// cut to one period if the user may not view more: start 3 and end 6 become 3 and 3.
void dlgFARptFilter::scopeClicked(int index) {
    const bool range = index == 3;
    for (QWidget* w : std::initializer_list<QWidget*>{lblStartAsset, lblEndAsset, txtStartAsset, txtEndAsset,
                                                      btnLookStartAsset, btnLookEndAsset})
        w->setEnabled(range);
    if (!canViewMorePeriods() && (index == 1 || index == 2))
        txtEndPeriod->setValue(txtStartPeriod->value());
}

// In the first year of the account set, a start before startPeriod is lifted to it. With
// startPeriod 4, an entry of 2 is set to 4; that change calls this method again, where 4 < 4 is
// false and the rest runs. Zero passes the test, because it stands for the current period.
void dlgFARptFilter::startPeriodChanged() {
    const int startYear = int(db::GetPrefOfDatabase(m_db, 3).toInt());
    const int currYear = int(db::GetPrefOfDatabase(m_db, 5).toInt());
    const int startPeriod = int(db::GetPrefOfDatabase(m_db, 4).toInt());
    if (currYear == startYear && txtStartPeriod->value() > 0 && txtStartPeriod->value() < startPeriod) {
        txtStartPeriod->setValue(startPeriod);
        return;  // the change runs again
    }
    if (!canViewMorePeriods() && (optType[1]->isChecked() || optType[2]->isChecked()))
        txtEndPeriod->setValue(txtStartPeriod->value());
    // Called directly because the end box emits no signal when its value stays the same.
    showPeriodRangeLabel();
}

// Works on copies, so the boxes keep what the user typed until ok(). With current period 7, start
// 0 and end 3, the copies become 7 and 3, are swapped, and the caption covers periods 3 to 7.
void dlgFARptFilter::showPeriodRangeLabel() {
    int a = txtStartPeriod->value(), b = txtEndPeriod->value();
    if (a == 0)
        a = m_current;
    if (b == 0)
        b = m_current;
    if (b < a)
        std::swap(a, b);
    if (a <= 0 || b <= 0 || db::IsNaturalYearMonthly(m_db)) {
        lblDateRange->clear();
        lblDateRange->hide();
        return;
    }
    db::AccountSetCalendar calendar(m_db);
    lblDateRange->setText(QLatin1Char('(') + common::PeriodRangeCaption(calendar, 0, a, b, false) + QLatin1Char(')'));
    lblDateRange->show();
}

// Passes the same period as start and end, which gives the dates of that one period. An empty
// selection has index -1, so p is 0 and the label is cleared and hidden.
void dlgFARptFilter::showComboDates(QComboBox* combo, QLabel* label) {
    const int p = combo->currentIndex() + 1;
    if (p <= 0 || db::IsNaturalYearMonthly(m_db)) {
        label->clear();
        label->hide();
        return;
    }
    db::AccountSetCalendar calendar(m_db);
    label->setText(QLatin1Char('(') + common::PeriodRangeCaption(calendar, 0, p, p, false) + QLatin1Char(')'));
    label->show();
}

// With current period 7, choosing 7 and period end shows the normal and retired boxes; choosing 6
// and period end shows none; period begin shows the service box for any period. A hidden box keeps
// its tick, and options() still reports it.
void dlgFARptFilter::updateListPeriodChecks() {
    const bool endNow = lstPeriodList->currentIndex() + 1 == m_current && optPeriodEnd->isChecked();
    chkIncNormal->setVisible(endNow);
    chkIncRetired->setVisible(endNow);
    chkIncService->setVisible(optPeriodBegin->isChecked());
}

// The text changes only when PickAsset() returns true, so a picker closed without a choice leaves
// the entry as it was.
void dlgFARptFilter::lookAsset(QLineEdit* box) {
    box->setFocus();
    QString code = box->text();
    if (common::PickAsset(code, 0))
        box->setText(code);
}

bool dlgFARptFilter::eventFilter(QObject* watched, QEvent* event) {
    // The type is tested before the cast, since only a key event may be treated as a QKeyEvent.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F7) {
        if (watched == txtStartAsset)
            lookAsset(txtStartAsset);
        else if (watched == txtEndAsset)
            lookAsset(txtEndAsset);
        // True consumes F7, so the text box does not handle it as well; other events go on to
        // QDialog.
        return watched == txtStartAsset || watched == txtEndAsset;
    }
    return QDialog::eventFilter(watched, event);
}

void dlgFARptFilter::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Done at each showing, after the base class, so the arrow keys move through the reports
    // straight away.
    lstRpt->setFocus();
}

// Also reached by a double click on a report. Zero becomes the current period and a reversed range
// is swapped, then the result goes back into the boxes, where options() will read it. With current
// period 7, start 0 and end 3 are written back as 3 and 7.
void dlgFARptFilter::ok() {
    int a = txtStartPeriod->value(), b = txtEndPeriod->value();
    if (a <= 0)
        a = m_current;
    if (b <= 0)
        b = m_current;
    if (b < a)
        std::swap(a, b);
    txtStartPeriod->setValue(a);
    txtEndPeriod->setValue(b);
    // Set before hiding, so code that reacts to the dialog closing already finds the tag. A modal
    // caller also gets the Accepted result; a modeless one has just the tag.
    m_tag = QStringLiteral("OK");
    hide();
    if (isModal())
        accept();
}

// Takes a snapshot of every option, including those on hidden panels, so the receiver must go by
// the report code to know which fields count. Zero periods are replaced here too, but the range is
// not swapped; that is left to ok().
FAReportOptions dlgFARptFilter::options() const {
    FAReportOptions o;
    o.report = selectedReport();
    o.scope = 0;
    for (int i = 0; i < 4; ++i)
        if (optType[i]->isChecked()) {
            o.scope = i;
            break;
        }
    o.startAsset = txtStartAsset->text().trimmed();
    o.endAsset = txtEndAsset->text().trimmed();
    o.startPeriod = txtStartPeriod->value() > 0 ? txtStartPeriod->value() : m_current;
    o.endPeriod = txtEndPeriod->value() > 0 ? txtEndPeriod->value() : m_current;
    o.unposted = optUnposted->isChecked();
    o.listPeriod = lstPeriodList->currentIndex() + 1;
    o.listEnd = optPeriodEnd->isChecked();
    o.incNormal = chkIncNormal->isChecked();
    o.incRetired = chkIncRetired->isChecked();
    o.incService = chkIncService->isChecked();
    o.allCurrencies = cmboCy->currentIndex() == 1;
    o.deprPeriod = lstPeriodDepr->currentIndex() + 1;
    o.deprEnd = optDeprPeriodEnd->isChecked();
    // The index test separates an empty list from a real ID: currentData() of an empty list would
    // convert to 0, so -1 is given instead.
    o.alterId = cmbAlter->currentIndex() >= 0 ? cmbAlter->currentData().toInt() : -1;
    o.alterName = cmbAlter->currentText();
    // These two are handed over as entered, so a 0 reaches the receiver as 0 and is not replaced
    // by the current period.
    o.alterStart = txtStartAlter->value();
    o.alterEnd = txtEndAlter->value();
    o.byDept = optSubTotalByDept->isChecked();
    o.hasZeroDepr = chkHasZeroDepr->isChecked();
    o.incluFA = chkIncluFA->isChecked();
    return o;
}

}  // namespace qb::assets
