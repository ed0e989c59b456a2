/*
 * Lets the user choose the analysis method, the kind of period and the years and periods to report
 * on, and refuses to close with OK on conditions that fail the check. The constructor builds one
 * page per method and fills them through setConditions(); conditions() reads the same widgets
 * back, so the widgets themselves hold the state. Clicks lead to the ...Changed() handlers, which
 * switch pages and hide, grey or refill fields to suit the choice. The number fields are found by
 * object name, and m_tag records whether the dialog ended with OK or Cancel.
 */
#include "reports/analysis/dlgAnaRptFilter.h"

#include "common/form_helpers.h"

#include "common/messages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qb::reports::analysis {

namespace {

constexpr int kYearMin = 1900;
constexpr int kYearMax = 9999;

// The object name is the key by which box() finds the field again, so it must match the names used
// in setConditions() and conditions().
QSpinBox* Box(const QString& name, QWidget* parent, bool year) {
    auto* b = new QSpinBox(parent);
    b->setObjectName(name);
    // The boxes take any number; OK says what is out of range.
    b->setRange(0, year ? 99999 : 999);
    return b;
}

}  // namespace

dlgAnaRptFilter::dlgAnaRptFilter(int currentYear, int currentPeriod, int periodsPerYear, QWidget* parent)
    : QDialog(parent), m_year(currentYear), m_period(currentPeriod), m_periods(periodsPerYear > 0 ? periodsPerYear : 12) {
    setObjectName(QStringLiteral("dlgAnaRptFilter"));
    setWindowTitle(QStringLiteral("报表分析选项"));
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    root->addLayout(top);

    // The ids double as the values stored in AnalysisConditions: checkedId() goes straight into a
    // field, and setConditions() picks the button by that value. Changing an id changes what is
    // read back.
    auto radios = [this](QGroupBox* box, const QString& prefix, const QStringList& captions, QList<int> ids) {
        auto* group = new QButtonGroup(this);
        auto* l = new QVBoxLayout(box);
        for (int i = 0; i < captions.size(); ++i) {
            auto* r = new QRadioButton(captions[i], box);
            r->setObjectName(prefix + QString::number(ids[i]));
            group->addButton(r, ids[i]);
            l->addWidget(r);
        }
        return group;
    };
    auto* methodBox = new QGroupBox(QStringLiteral("分析方法"), this);
    m_method = radios(methodBox, QStringLiteral("optType"),
                      {QStringLiteral("结构分析"), QStringLiteral("比较分析"), QStringLiteral("趋势分析")}, {0, 1, 2});
    top->addWidget(methodBox);
    auto* kindBox = new QGroupBox(QStringLiteral("报告期间类别"), this);
    m_kind = radios(kindBox, QStringLiteral("optPeriod"), {QStringLiteral("期"), QStringLiteral("季"), QStringLiteral("年")},
                    {0, 1, 2});
    m_yearKind = static_cast<QRadioButton*>(m_kind->button(2));
    m_cross = new QCheckBox(QStringLiteral("跨年度同期趋势分析"), kindBox);
    m_cross->setObjectName(QStringLiteral("optHistoPerPeriod"));
    kindBox->layout()->addWidget(m_cross);
    top->addWidget(kindBox);

    auto* options = new QGroupBox(QStringLiteral("选项"), this);
    auto* optionsLayout = new QVBoxLayout(options);
    // The pages must be added in the order of the method ids, because methodChanged() uses the id
    // as the page index: 0 structure, 1 comparison, 2 trend.
    m_pages = new QStackedWidget(options);
    optionsLayout->addWidget(m_pages);
    root->addWidget(options);

    // The period rows: 第 [year] 年 [period] 期.
    struct RowLabels {
        QLabel *first, *year, *period;
    };
    // Lays out one row and enters its labels and period box in the shared lists. Those lists are
    // what periodKindChanged() and setConditions() walk to hide or recaption period fields, so a
    // row built without this helper is not reached by them. The year box is left out of the lists
    // because it stays visible under "年".
    auto periodRow = [this](QWidget* parent, QGridLayout* grid, int row, int col, QSpinBox* year, QSpinBox* period) {
        auto* first = new QLabel(QStringLiteral("第"), parent);
        grid->addWidget(first, row, col);
        grid->addWidget(year, row, col + 1);
        auto* yearLabel = new QLabel(QStringLiteral("年"), parent);
        grid->addWidget(yearLabel, row, col + 2);
        grid->addWidget(period, row, col + 3);
        auto* label = new QLabel(QStringLiteral("期"), parent);
        grid->addWidget(label, row, col + 4);
        m_firstLabels << first;
        m_periodLabels << label;
        m_periodBoxes << period;
        return RowLabels{first, yearLabel, label};
    };

    // Page 0: structure.
    auto* structure = new QWidget(m_pages);
    auto* sg = new QGridLayout(structure);
    sg->addWidget(new QLabel(QStringLiteral("报告期："), structure), 0, 0);
    periodRow(structure, sg, 0, 1, Box(QStringLiteral("txtStructYear"), structure, true),
              Box(QStringLiteral("txtStructPeriod"), structure, false));
    sg->setRowStretch(1, 1);
    m_pages->addWidget(structure);

    // Page 1: comparison.
    auto* compare = new QWidget(m_pages);
    auto* cg = new QGridLayout(compare);
    m_compare = new QButtonGroup(this);
    const QStringList compareCaptions{QStringLiteral("与年初比较"), QStringLiteral("与预算数比较"),
                                      QStringLiteral("与指定基期比较")};
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(compareCaptions[i], compare);
        r->setObjectName(QStringLiteral("optCompare") + QString::number(i));
        m_compare->addButton(r, i);
        cg->addWidget(r, i, 0, 1, 6);
    }
    m_firstCompare = static_cast<QRadioButton*>(m_compare->button(0));
    m_baseLabel = new QLabel(QStringLiteral("基期："), compare);
    cg->addWidget(m_baseLabel, 3, 0);
    const RowLabels base = periodRow(compare, cg, 3, 1, Box(QStringLiteral("txtBaseYear"), compare, true),
                                     Box(QStringLiteral("txtBasePeriod"), compare, false));
    // These three are the labels of the base row, not its numbers; compareChanged() greys them
    // together with the base boxes.
    m_baseFirst = base.first;
    m_baseYear = base.year;
    m_basePeriod = base.period;
    cg->addWidget(new QLabel(QStringLiteral("报告期间："), compare), 4, 0);
    periodRow(compare, cg, 4, 1, Box(QStringLiteral("txtYear"), compare, true),
              Box(QStringLiteral("txtPeriod"), compare, false));
    m_pages->addWidget(compare);

    // Page 2: trend.
    auto* trend = new QWidget(m_pages);
    auto* tl = new QVBoxLayout(trend);
    auto* modes = new QHBoxLayout;
    m_trend = new QButtonGroup(this);
    const QStringList trendCaptions{QStringLiteral("绝对数分析"), QStringLiteral("定基分析"), QStringLiteral("环比分析")};
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(trendCaptions[i], trend);
        r->setObjectName(QStringLiteral("optHistogram") + QString::number(i));
        m_trend->addButton(r, i);
        modes->addWidget(r);
    }
    tl->addLayout(modes);
    // Panel 0 takes a start and an end, each with its own period; panel 1 takes two years and the
    // one period compared across them. crossYearChanged() selects them by these indexes.
    m_trendPanels = new QStackedWidget(trend);
    auto* panel0 = new QWidget(m_trendPanels);
    auto* p0 = new QGridLayout(panel0);
    p0->addWidget(new QLabel(QStringLiteral("报告期："), panel0), 0, 0);
    periodRow(panel0, p0, 0, 1, Box(QStringLiteral("txtStartYear"), panel0, true),
              Box(QStringLiteral("txtStartPeriod"), panel0, false));
    p0->addWidget(new QLabel(QStringLiteral("至"), panel0), 1, 0);
    periodRow(panel0, p0, 1, 1, Box(QStringLiteral("txtEndYear"), panel0, true),
              Box(QStringLiteral("txtEndPeriod"), panel0, false));
    m_trendPanels->addWidget(panel0);
    auto* panel1 = new QWidget(m_trendPanels);
    auto* p1 = new QHBoxLayout(panel1);
    p1->addWidget(Box(QStringLiteral("txtStartYear2"), panel1, true));
    p1->addWidget(new QLabel(QStringLiteral("年至"), panel1));
    p1->addWidget(Box(QStringLiteral("txtEndYear2"), panel1, true));
    p1->addWidget(new QLabel(QStringLiteral("年"), panel1));
    // This box and its label stay out of the shared lists, as the cross-year panel always needs a
    // period. periodKindChanged() therefore reaches them by name.
    p1->addWidget(Box(QStringLiteral("txtPeriod2"), panel1, false));
    auto* label2 = new QLabel(QStringLiteral("期"), panel1);
    label2->setObjectName(QStringLiteral("lblPeriod5"));
    p1->addWidget(label2);
    m_trendPanels->addWidget(panel1);
    tl->addWidget(m_trendPanels);
    m_pages->addWidget(trend);

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &dlgAnaRptFilter::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &dlgAnaRptFilter::reject);
    root->addWidget(buttons);

    // idClicked comes from the user's clicks only, not from setChecked(), so code that checks a
    // button must call the handler itself. The check box uses toggled, which setChecked() does
    // raise.
    connect(m_method, &QButtonGroup::idClicked, this, [this](int) { methodChanged(); });
    connect(m_kind, &QButtonGroup::idClicked, this, [this](int) { periodKindChanged(); });
    connect(m_compare, &QButtonGroup::idClicked, this, [this](int) { compareChanged(); });
    connect(m_cross, &QCheckBox::toggled, this, [this](bool) { crossYearChanged(); });

    // This comes after the widgets and connections, since it looks up the fields by name and runs
    // the handlers. It also checks one button in each group, so that checkedId() has a value from
    // here on.
    setConditions(DefaultConditions(currentYear, currentPeriod));
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Searches the whole tree below the dialog. A name that matches no field gives null, and the
// callers use the result unchecked.
QSpinBox* dlgAnaRptFilter::box(const QString& name) const {
    return findChild<QSpinBox*>(name);
}

// The highest period accept() allows: 4 under "季", otherwise the periods of the year, which the
// constructor sets to 12 when it was given 0 or less.
int dlgAnaRptFilter::periodMax() const {
    return m_kind->checkedId() == KindOfQuarter ? 4 : m_periods;
}

// Only the caption changes; the button keeps its id, so conditions() returns the same compareBase
// either way.
void dlgAnaRptFilter::setFlowData(bool flow) {
    m_firstCompare->setText(flow ? QStringLiteral("与上年同期比较") : QStringLiteral("与年初比较"));
}

void dlgAnaRptFilter::setConditions(const AnalysisConditions& c) {
    // Without the blocker, setChecked() on the box would run crossYearChanged() before the number
    // fields below are filled.
    const QSignalBlocker block(m_cross);
    // Each choice is clamped to 0..2, so a stored value out of range selects the nearest button
    // instead of asking the group for one it does not have.
    m_method->button(std::clamp(c.method, 0, 2))->setChecked(true);
    m_kind->button(std::clamp(c.periodKind, 0, 2))->setChecked(true);
    m_compare->button(std::clamp(c.compareBase, 0, 2))->setChecked(true);
    m_trend->button(std::clamp(c.trendKind, 0, 2))->setChecked(true);
    m_cross->setChecked(c.crossYear);
    const std::pair<const char*, int> values[] = {
        {"txtStructYear", c.structYear}, {"txtStructPeriod", c.structPeriod}, {"txtYear", c.year},
        {"txtPeriod", c.period},         {"txtBaseYear", c.baseYear},         {"txtBasePeriod", c.basePeriod},
        {"txtStartYear", c.startYear},   {"txtStartPeriod", c.startPeriod},   {"txtEndYear", c.endYear},
        {"txtEndPeriod", c.endPeriod},   {"txtStartYear2", c.startYear2},     {"txtEndYear2", c.endYear2},
        {"txtPeriod2", c.period2}};
    for (const auto& [name, value] : values)
        box(QLatin1String(name))->setValue(value);
    for (QLabel* l : m_periodLabels)
        l->setText(c.periodKind == KindOfQuarter ? QStringLiteral("季") : QStringLiteral("期"));
    methodChanged();
    compareChanged();
    crossYearChanged();
    // The visibility is set here and not through periodKindChanged(), because that would overwrite
    // the periods just filled in with the current one.
    const bool year = c.periodKind == KindOfYear;
    for (QSpinBox* b : m_periodBoxes)
        b->setVisible(!year);
    for (QLabel* l : m_periodLabels + m_firstLabels)
        l->setVisible(!year);
    compareChanged();
}

// Reads every field whatever the method, so values on pages not shown are carried along. The
// cross-year tick is the exception: it counts only under the trend method, as the box is hidden,
// but may still be ticked, under the others.
AnalysisConditions dlgAnaRptFilter::conditions() const {
    AnalysisConditions c;
    c.method = m_method->checkedId();
    c.periodKind = m_kind->checkedId();
    c.compareBase = m_compare->checkedId();
    c.trendKind = m_trend->checkedId();
    c.crossYear = c.method == MethodTrend && m_cross->isChecked();
    c.structYear = box(QStringLiteral("txtStructYear"))->value();
    c.structPeriod = box(QStringLiteral("txtStructPeriod"))->value();
    c.year = box(QStringLiteral("txtYear"))->value();
    c.period = box(QStringLiteral("txtPeriod"))->value();
    c.baseYear = box(QStringLiteral("txtBaseYear"))->value();
    c.basePeriod = box(QStringLiteral("txtBasePeriod"))->value();
    c.startYear = box(QStringLiteral("txtStartYear"))->value();
    c.startPeriod = box(QStringLiteral("txtStartPeriod"))->value();
    c.endYear = box(QStringLiteral("txtEndYear"))->value();
    c.endPeriod = box(QStringLiteral("txtEndPeriod"))->value();
    c.startYear2 = box(QStringLiteral("txtStartYear2"))->value();
    c.endYear2 = box(QStringLiteral("txtEndYear2"))->value();
    c.period2 = box(QStringLiteral("txtPeriod2"))->value();
    return c;
}

// Runs when the user picks a kind, and from crossYearChanged(). Under "年" the period fields are
// hidden and their values left alone. Under "季" the period is turned into its quarter by whole
// division: period 8 gives (8 - 1) / 3 + 1 = 3, and period 12 gives 4.
void dlgAnaRptFilter::periodKindChanged() {
    const int kind = m_kind->checkedId();
    const bool year = kind == KindOfYear;
    for (QSpinBox* b : m_periodBoxes)
        b->setVisible(!year);
    for (QLabel* l : m_periodLabels + m_firstLabels)
        l->setVisible(!year);
    if (year)
        return;
    // Every period box takes the current period, or under "季" the current
    // quarter; the hidden values are not kept across a change of kind.
    const int value = kind == KindOfQuarter ? (m_period - 1) / 3 + 1 : m_period;
    for (QSpinBox* b : m_periodBoxes)
        b->setValue(value);
    box(QStringLiteral("txtPeriod2"))->setValue(value);
    const QString caption = kind == KindOfQuarter ? QStringLiteral("季") : QStringLiteral("期");
    for (QLabel* l : m_periodLabels)
        l->setText(caption);
    findChild<QLabel*>(QStringLiteral("lblPeriod5"))->setText(caption);
}

void dlgAnaRptFilter::methodChanged() {
    const int method = m_method->checkedId();
    // checkedId() is -1 while no button is checked; the first page is shown then.
    m_pages->setCurrentIndex(std::max(0, method));
    m_cross->setVisible(method == MethodTrend);
    // The cross-year tick matters under the trend method only, so a change of method has to settle
    // the trend panel and the "年" button again.
    crossYearChanged();
}

void dlgAnaRptFilter::compareChanged() {
    // The base year and "基期：" serve only a chosen base period; so do the
    // base period and its labels, which under "年" are hidden as they stand.
    const bool chosen = m_compare->checkedId() == CompareChosen;
    common::EnableOrGrey(box(QStringLiteral("txtBaseYear")), chosen);
    common::EnableOrGrey(m_baseLabel, chosen);
    if (m_kind->checkedId() != KindOfYear) {
        common::EnableOrGrey(box(QStringLiteral("txtBasePeriod")), chosen);
        for (QLabel* l : {m_baseFirst, m_baseYear, m_basePeriod})
            common::EnableOrGrey(l, chosen);
    }
}

void dlgAnaRptFilter::showEvent(QShowEvent* event) {
    // The owner sets mModuleIndex after building the dialog: the topic is
    // taken when it is shown.
    static const char* const topics[] = {"Asset", "Profit", "UserDefine"};
    // The clamp keeps the index inside the three topics: a module index of 5 takes "UserDefine", a
    // negative one "Asset".
    common::SetFormHelpTopic(this, objectName(), QLatin1String(topics[std::clamp(mModuleIndex, 0, 2)]));
    QDialog::showEvent(event);
}

// Cross-year comparison sets the same period of several years side by side, so it cannot work with
// "年" as the kind. If that was chosen, the kind moves to "季" before the button is hidden;
// otherwise a hidden button would stay checked.
void dlgAnaRptFilter::crossYearChanged() {
    const bool cross = m_method->checkedId() == MethodTrend && m_cross->isChecked();
    m_trendPanels->setCurrentIndex(cross ? 1 : 0);
    if (cross && m_kind->checkedId() == KindOfYear) {
        m_kind->button(KindOfQuarter)->setChecked(true);
        // setChecked() raises no idClicked, so the period fields are shown and refilled by this
        // direct call.
        periodKindChanged();
    }
    m_yearKind->setVisible(!cross);
}

// A refusal text keeps the dialog open with the entries as they are. An empty text lets it go on
// to the question about equal periods, where a "no" also returns to the dialog.
void dlgAnaRptFilter::accept() {
    const AnalysisConditions c = conditions();
    const QString refusal = CheckConditions(c, periodMax(), kYearMin, kYearMax);
    if (!refusal.isEmpty()) {
        common::ShowInfo(refusal);
        return;
    }
    if (SameComparisonPeriods(c) && !common::AskYesNo(QStringLiteral("警告：比较分析的报告期与基期相同，是否继续？"), 1))
        return;
    // The tag is set before the base call, because QDialog::accept() closes the dialog and emits
    // its signals; a slot run from there already finds the tag.
    m_tag = QStringLiteral("OK");
    QDialog::accept();
}

// Qt also calls this for the Esc key and for closing the window, so those leave the same tag as
// the Cancel button.
void dlgAnaRptFilter::reject() {
    m_tag = QStringLiteral("Cancel");
    QDialog::reject();
}

}  // namespace qb::reports::analysis
