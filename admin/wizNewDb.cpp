/*
 * Runs the wizard that collects the settings of a new account set and has it created.
 * RunNewAccountSetWizard puts the "Manager" user into the session, settles the file path and shows
 * the dialog; every abort after that point puts the former user back. Inside the dialog, onNext
 * and onPrev pass the current page through ValidateWizardPage before showPage switches, and finish
 * gathers the boxes into a NewAccountSetPlan for CreateAccountSet. The period page is recomputed
 * as a whole by RefreshPeriodPage on nearly every change. DefinedPeriods, DriftRegime and the
 * current session live outside the dialog and outlast it.
 */
#include "admin/wizNewDb.h"

#include "admin/account_register.h"
#include "admin/account_set.h"
#include "admin/account_set_commands.h"
#include "admin/admin_globals.h"
#include "admin/dlgCorrectSpecAcct.h"
#include "admin/dlgPeriodDef.h"
#include "admin/manager_db.h"
#include "admin/preset_charts.h"
#include "admin/shell_hooks.h"
#include "common/app_session.h"
#include "common/file_dialogs.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/text_helpers.h"
#include "common/widget_helpers.h"
#include "db/calendar.h"
#include "db/ini_settings.h"
#include "platform/sql/db.h"

#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace qb::admin {

namespace {

// Compared with the trimmed text of the selected industry; a match picks another lookup key on the
// currency page and turns on the drift flag in finish.
const QString kSmallEnterpriseSystem = QString::fromUtf8(kSmallEnterpriseSystemName);

// Empty or non-numeric text gives 0, so callers treat 0 as "nothing usable entered".
int number(const QLineEdit* box) {
    return box->text().trimmed().toInt();
}

QLineEdit* numberBox(QWidget* parent, const char* name, int low, int high, const QString& value) {
    auto* box = new QLineEdit(value, parent);
    box->setObjectName(QLatin1String(name));
    // A positive low is not enforced by the box: the lower bound becomes 0, so a box asked for 1
    // to 12 also takes 0. The page checks must deal with values that are too small. The validator
    // belongs to the box and goes with it.
    box->setValidator(new QIntValidator(low < 0 ? low : 0, high, box));
    return box;
}

}  // namespace

// Offers the two ways to divide a 365-day year into periods of the given length. 28 days give 13
// full periods with 1 day over, so the choice is 13 or 14; 73 days give exactly 5, so there is no
// second choice and more equals less. Beyond 365 days, less is 0 and more is 1. Fewer than 1 day
// returns the default choice before the division.
DaysPeriodChoice DaysPeriodOptions(int days) {
    DaysPeriodChoice c;
    if (days < 1)
        return c;
    c.less = 365 / days;
    c.moreShown = 365 % days != 0;
    c.more = c.moreShown ? c.less + 1 : c.less;
    return c;
}

// What the full periods leave for the last one in a non-leap year: 28 days with 13 periods leave
// 365 - 12 * 28 = 29 days, with 14 periods 365 - 13 * 28 = 1 day.
int LastPeriodDays(int days, int periodsPerYear) {
    return 365 - (periodsPerYear - 1) * days;
}

wizNewDb::wizNewDb(const QString& path, QWidget* parent) : QDialog(parent), m_path(path) {
    setObjectName(QStringLiteral("wizNewDb"));
    setWindowTitle(QStringLiteral("建账向导"));
    // Must come first: everything below fills or switches widgets made there, and the signal
    // connections are in place from here on.
    buildPages();
    m_txtCompany->setText(db::ReadIniValue(QStringLiteral("MS User Info"), QStringLiteral("DefCompany"), QString(),
                                           QStringLiteral("win.ini")));
    fillTypes();
    m_optByMonth->setChecked(true);
    m_txtBeginMonth->setText(QStringLiteral("1"));
    m_txtBeginDay->setText(QStringLiteral("1"));
    m_txtStartYear->setText(QString::number(QDate::currentDate().year()));
    // The month the set is made in; the user may start it earlier.
    m_txtStartPeriod->setText(QString::number(QDate::currentDate().month()));
    // RefreshPeriodPage returns at once while this flag is set. Clearing it only after the
    // defaults are in lets a single call compute the page from a complete set of values.
    m_refreshSuppressed = false;
    RefreshPeriodPage();
    // With the options for days and free periods hidden, the natural-month option checked above
    // stays chosen and periodMode() keeps returning -1.
    if (db::HasSpecFunIni()) {
        m_optByDays->hide();
        m_optByFree->hide();
        m_txtDays->parentWidget()->hide();
        m_txtPeriodNum->parentWidget()->hide();
        m_lblPeriodPage->setText(QStringLiteral("系统使用自然月份来界定会计期间。"));
    }
    showPage(0);
    common::PrepareForm(this, 818);
    // What the program filled in (the name from the profile, the defaults)
    // is not "typed": only the user's own edits make Escape ask.
    for (QLineEdit* box : findChildren<QLineEdit*>())
        connect(box, &QLineEdit::textEdited, this, [this] { m_typed = true; });
}

// Escape and the window's close button arrive here. The question is asked only after the user has
// typed something; answering no keeps the wizard open.
void wizNewDb::reject() {
    if (m_typed && !common::AskYesNo(QStringLiteral("是否放弃新建账套？"), 0))
        return;
    QDialog::reject();
}

// The order of the addPage calls fixes the page numbers 0 to 7 that ValidateWizardPage, showPage,
// onNext and onPrev use as plain numbers. A page inserted or removed here means changing all of
// them.
void wizNewDb::buildPages() {
    m_pages = new QStackedWidget(this);
    // Returns the page's layout, already holding one label per text. The callers reach the page
    // itself through the layout's parentWidget() and use it as the parent of their controls.
    auto addPage = [this](const QStringList& texts) {
        auto* page = new QWidget(m_pages);
        auto* layout = new QVBoxLayout(page);
        for (const QString& t : texts) {
            auto* label = new QLabel(t, page);
            label->setWordWrap(true);
            layout->addWidget(label);
        }
        m_pages->addWidget(page);
        return layout;
    };
    addPage({QStringLiteral("请在建账向导的指引下，建立一个最适合你公司实际情况的账套。"),
             QStringLiteral("“工欲善其事，必先利其器”，在当今竞争激烈的市场经济中，") + ProductTitle() +
                 QStringLiteral("是您理财的好帮手。")})
        ->addStretch();

    auto* p1 = addPage({QStringLiteral("请输入账套名称，这一名称将出现在所有的输出资料中。"), QStringLiteral("请输入账套名称：")});
    m_txtCompany = new QLineEdit(p1->parentWidget());
    m_txtCompany->setObjectName(QStringLiteral("txtCompany"));
    common::LimitToBytes(m_txtCompany, kCompanyNameMaxBytes);
    p1->addWidget(m_txtCompany);
    p1->addStretch();

    auto* p2 = addPage({QStringLiteral("请选择贵公司所属的行业"),
                        QStringLiteral("请从列表中选择一个行业，系统将自动为你建立该行业的会计科目表。如果你希望自己建立科目表，请选择不建立预设科目表。")});
    m_lstCoType = new QListWidget(p2->parentWidget());
    m_lstCoType->setObjectName(QStringLiteral("lstCoType"));
    m_btnAcctDetail = new QPushButton(QStringLiteral("详细资料..."), p2->parentWidget());
    m_btnAcctDetail->setObjectName(QStringLiteral("btnAcctDetail"));
    m_optNoPreset = new QCheckBox(QStringLiteral("不建立预设科目表"), p2->parentWidget());
    m_optNoPreset->setObjectName(QStringLiteral("optNoPreset"));
    p2->addWidget(m_lstCoType);
    p2->addWidget(m_btnAcctDetail);
    p2->addWidget(m_optNoPreset);
    connect(m_btnAcctDetail, &QPushButton::clicked, this, &wizNewDb::showPresetChart);

    addPage({QStringLiteral("标准模式")});  // the use-mode page is never shown

    auto* p4 = addPage({QStringLiteral("请定义记账本位币。"), QStringLiteral("记账本位币：")});
    m_txtBaseCyID = new QLineEdit(QStringLiteral("RMB"), p4->parentWidget());
    m_txtBaseCyID->setObjectName(QStringLiteral("txtBaseCyID"));
    m_txtBaseCyID->setMaxLength(3);
    m_txtBaseCyName = new QLineEdit(QStringLiteral("人民币"), p4->parentWidget());
    m_txtBaseCyName->setObjectName(QStringLiteral("txtBaseCyName"));
    m_txtBaseCyName->setMaxLength(10);
    auto* currency = new QFormLayout;
    currency->addRow(QStringLiteral("代码："), m_txtBaseCyID);
    currency->addRow(QStringLiteral("名称："), m_txtBaseCyName);
    p4->addLayout(currency);
    auto* note = new QLabel(QStringLiteral("大多数企业一般以人民币为记账本位币，但对于外币业务较多的企业，也可以以某一种外币作为记账本位币。企业的记账本位币一经确定，就不能随意变更，因此要仔细确认你输入的记账本位币代码和名称是否正确。"),
                            p4->parentWidget());
    note->setWordWrap(true);
    p4->addWidget(note);

    auto* p5 = addPage({QStringLiteral("请定义会计科目结构。")});
    auto* grid5 = new QGridLayout;
    m_txtAcLevels = numberBox(p5->parentWidget(), "txtAcLevels", 2, 6, QStringLiteral("6"));
    grid5->addWidget(new QLabel(QStringLiteral("会计科目级数："), p5->parentWidget()), 0, 0);
    grid5->addWidget(m_txtAcLevels, 0, 1);
    const char* names[] = {"一", "二", "三", "四", "五", "六"};
    for (int i = 0; i < 6; ++i) {
        m_txtAcLens[std::size_t(i)] = numberBox(p5->parentWidget(), "txtAcLens", 0, 15,
                                                i == 0 ? QStringLiteral("3") : QStringLiteral("2"));
        // Replaces the name shared by all six boxes with one that carries the index from zero, so
        // the first level's box is txtAcLens0.
        m_txtAcLens[std::size_t(i)]->setObjectName(QStringLiteral("txtAcLens%1").arg(i));
        grid5->addWidget(new QLabel(QString::fromUtf8(names[i]) + QStringLiteral("级科目代码长度："), p5->parentWidget()),
                         i + 1, 0);
        grid5->addWidget(m_txtAcLens[std::size_t(i)], i + 1, 1);
    }
    p5->addLayout(grid5);
    // Connected only after all six length boxes exist, since the handler writes to them. The
    // starting texts already agree with each other: six levels, with lengths 3, 2, 2, 2, 2, 2.
    connect(m_txtAcLevels, &QLineEdit::textChanged, this, &wizNewDb::onLevelsChanged);

    auto* p6 = addPage({QStringLiteral("请定义会计期间的界定方式。")});
    QWidget* w6 = p6->parentWidget();
    // Item 0 is the label that addPage made from the page's text. The constructor rewrites it when
    // natural months are the only choice, so nothing may be put in front of it before this line.
    m_lblPeriodPage = qobject_cast<QLabel*>(p6->itemAt(0)->widget());
    m_optByMonth = new QRadioButton(QStringLiteral("自然月份"), w6);
    m_optByMonth->setObjectName(QStringLiteral("optPeriodByMonth"));
    m_optByDays = new QRadioButton(QStringLiteral("天数"), w6);
    m_optByDays->setObjectName(QStringLiteral("optPeriodByDays"));
    m_optByFree = new QRadioButton(QStringLiteral("任意期间数"), w6);
    m_optByFree->setObjectName(QStringLiteral("optPeriodByFree"));
    auto* grid6 = new QGridLayout;
    m_txtBeginMonth = numberBox(w6, "txtAcctYearBeginMonth", 1, 12, QString());
    m_txtBeginDay = numberBox(w6, "txtAcctYearBeginDay", 1, 31, QString());
    // Four digits are let in; a year outside the calendar is refused with a
    // message when the page is left, not by silently eaten keys.
    m_txtStartYear = numberBox(w6, "txtStartYear", 0, 9999, QString());
    m_txtStartYear->setMaxLength(4);
    m_txtStartPeriod = numberBox(w6, "txtStartPeriod", 1, 99, QString());
    m_lblStartDate = new QLabel(w6);
    m_lblStartDate->setObjectName(QStringLiteral("lblStartDate"));
    // Each box of a pair carries its own caption: month and day of the
    // year's first day, year and period of the set's first period.
    auto pair = [w6](QLineEdit* first, const QString& firstUnit, QLineEdit* second, const QString& secondUnit,
                     const QString& secondPrefix = QString()) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        auto caption = [w6, row](const QString& text, QLineEdit* buddy) {
            auto* label = new QLabel(text, w6);
            label->setObjectName(buddy->objectName() + QStringLiteral("Caption"));
            label->setBuddy(buddy);
            row->addWidget(label);
        };
        row->addWidget(first);
        caption(firstUnit, first);
        if (!secondPrefix.isEmpty())
            row->addWidget(new QLabel(secondPrefix, w6));
        row->addWidget(second);
        caption(secondUnit, second);
        row->addStretch();
        return row;
    };
    grid6->addWidget(new QLabel(QStringLiteral("会计年度开始日期："), w6), 0, 0);
    grid6->addLayout(pair(m_txtBeginMonth, QStringLiteral("月"), m_txtBeginDay, QStringLiteral("日")), 0, 1);
    grid6->addWidget(new QLabel(QStringLiteral("账套启用会计期间："), w6), 1, 0);
    grid6->addLayout(pair(m_txtStartYear, QStringLiteral("年"), m_txtStartPeriod, QStringLiteral("期"),
                          QStringLiteral("第")),
                     1, 1);
    grid6->addWidget(new QLabel(QStringLiteral("账套启用日期："), w6), 2, 0);
    grid6->addWidget(m_lblStartDate, 2, 1);
    // The days box and the period-count box each sit in a frame of their own. The constructor
    // hides, and RefreshPeriodPage greys, a whole frame through the box's parentWidget(), so
    // neither box may be moved out of its frame.
    auto* days = new QWidget(w6);
    auto* daysLayout = new QHBoxLayout(days);
    m_txtDays = numberBox(days, "txtDaysPerPeriod", 1, 999, QStringLiteral("28"));
    // Qt makes radio buttons exclusive among siblings. With the days frame as parent, these two
    // form their own group, and choosing a count does not uncheck the period mode on the page.
    m_optLess = new QRadioButton(days);
    m_optLess->setObjectName(QStringLiteral("optPeriodsPerYearLess"));
    m_optMore = new QRadioButton(days);
    m_optMore->setObjectName(QStringLiteral("optPeriodsPerYearMore"));
    m_lblLastDays = new QLabel(days);
    m_lblLastDays->setObjectName(QStringLiteral("lblDaysOfLastPeriod"));
    daysLayout->setContentsMargins(0, 0, 0, 0);
    daysLayout->addWidget(m_txtDays);
    daysLayout->addSpacing(12);
    daysLayout->addWidget(new QLabel(QStringLiteral("会计年度期间个数："), days));
    daysLayout->addWidget(m_optLess);
    daysLayout->addWidget(m_optMore);
    daysLayout->addWidget(new QLabel(QStringLiteral("最后一个期间天数(非闰年)："), days));
    daysLayout->addWidget(m_lblLastDays);
    auto* free = new QWidget(w6);
    auto* freeLayout = new QHBoxLayout(free);
    m_txtPeriodNum = numberBox(free, "txtPeriodNum", 1, 99, QStringLiteral("12"));
    m_btnDefPeriod = new QPushButton(QStringLiteral("自定义..."), free);
    m_btnDefPeriod->setObjectName(QStringLiteral("btnDefPeriod"));
    freeLayout->setContentsMargins(0, 0, 0, 0);
    freeLayout->addWidget(new QLabel(QStringLiteral("会计年度期间个数："), free));
    freeLayout->addWidget(m_txtPeriodNum);
    freeLayout->addWidget(m_btnDefPeriod);
    // Each option on the row of its frame: "天数" names the days box beside it.
    auto* options = new QGridLayout;
    options->addWidget(m_optByMonth, 0, 0);
    options->addWidget(m_optByDays, 1, 0);
    options->addWidget(days, 1, 1);
    options->addWidget(m_optByFree, 2, 0);
    options->addWidget(free, 2, 1);
    options->setColumnStretch(2, 1);
    p6->addLayout(options);
    p6->addLayout(grid6);
    p6->addStretch();
    // Every text the start-period box gets is a choice, but the limit the
    // calendar page puts on it; connected before the page's refresh.
    connect(m_txtStartPeriod, &QLineEdit::textChanged, this, [this] {
        if (!m_limitingStartPeriod)
            m_chosenStartPeriod = number(m_txtStartPeriod);
    });
    // The refresh itself writes to the start-day and start-period boxes and so calls itself again.
    // That ends after one step, because the nested call finds the value already within its limit
    // and writes nothing.
    for (QLineEdit* box : {m_txtBeginMonth, m_txtBeginDay, m_txtStartYear, m_txtStartPeriod, m_txtDays, m_txtPeriodNum})
        connect(box, &QLineEdit::textChanged, this, &wizNewDb::RefreshPeriodPage);
    // The free option is missing from this list because it has its own handler below; choosing it
    // also unchecks one of the listed options, whose toggled signal brings a refresh.
    for (QRadioButton* opt : {m_optByMonth, m_optByDays, m_optLess, m_optMore})
        connect(opt, &QRadioButton::toggled, this, &wizNewDb::RefreshPeriodPage);
    connect(m_optByFree, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            onFreeChosen();
    });
    connect(m_btnDefPeriod, &QPushButton::clicked, this, &wizNewDb::onDefinePeriods);
    // An emptied period count is told at once, and again when the box is
    // left empty with "任意期间数" chosen; the focus stays on it.
    connect(m_txtPeriodNum, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text.trimmed().isEmpty())
            tellPeriodCountEmpty();
    });
    // Lets eventFilter see the box lose focus, which textEdited does not report.
    m_txtPeriodNum->installEventFilter(this);

    auto* p7 = addPage({QStringLiteral("你已经回答了为建立一个新账套所需要的所有问题，在按下“完成”按钮后，就可以开始对这个新建立的账套进行初始化了。")});
    m_noPresetNote = new QLabel(QStringLiteral("注意：尽管您选择不预设会计科目，但系统仍会预设特别科目，如果特别科目代码与您引入集团应用模板设置的会计科目代码不同，请在初始化引入集团应用模板前更改特别科目代码。"),
                                p7->parentWidget());
    m_noPresetNote->setWordWrap(true);
    p7->addWidget(m_noPresetNote);
    p7->addStretch();

    m_btnPrev = new QPushButton(QStringLiteral("< 上一步"), this);
    m_btnPrev->setObjectName(QStringLiteral("btnPrev"));
    m_btnNext = new QPushButton(QStringLiteral("下一步 >"), this);
    m_btnNext->setObjectName(QStringLiteral("btnNext"));
    m_btnCancel = new QPushButton(QStringLiteral("取消"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Enter anywhere but on another button goes on (下一步, on the last page
    // 完成); no button takes the default away by having had the focus.
    m_btnNext->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnPrev);
    buttons->addWidget(m_btnNext);
    buttons->addWidget(m_btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);
    // Tab from a page's last box lands on 下一步 (and Enter there goes on),
    // then 取消, and 上一步 last.
    setTabOrder(m_btnNext, m_btnCancel);
    setTabOrder(m_btnCancel, m_btnPrev);
    connect(m_btnNext, &QPushButton::clicked, this, &wizNewDb::onNext);
    connect(m_btnPrev, &QPushButton::clicked, this, &wizNewDb::onPrev);
    // done() goes round the reject() override, so this button closes the wizard without the
    // question that Escape may ask.
    connect(m_btnCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(m_lstCoType, &QListWidget::currentRowChanged, this, &wizNewDb::onTypeSelected);
    // A double click on an industry shows its preset chart, as 详细资料... does.
    connect(m_lstCoType, &QListWidget::itemDoubleClicked, this, &wizNewDb::showPresetChart);
    // The detail button needs both a preset chart wanted and an industry selected; onTypeSelected
    // applies the same rule when the selection changes.
    connect(m_optNoPreset, &QCheckBox::toggled, this, [this](bool on) {
        m_lstCoType->setEnabled(!on);
        m_btnAcctDetail->setEnabled(!on && m_lstCoType->currentItem());
    });
}

// Fills the industry list in rowid order. That order matters beyond display: ValidateWizardPage
// turns the row number into a lookup key. Without a manager database, or when the query can't be
// prepared, the list stays empty.
void wizNewDb::fillTypes() {
    Db* manager = ManagerDb();
    if (!manager)
        return;
    auto q = manager->prepare(QStringLiteral("SELECT FTypeName FROM SysCoType ORDER BY rowid"));
    if (!q)
        return;
    while (true) {
        auto more = q->next();
        // A read error ends the list just as the last row does; the names read so far stay.
        if (!more || !*more)
            break;
        m_lstCoType->addItem(q->getText(0));
    }
    // Selecting the first row fires currentRowChanged, and onTypeSelected then loads the type
    // number that belongs to it.
    if (m_lstCoType->count() > 0)
        m_lstCoType->setCurrentRow(0);
}

void wizNewDb::showPresetChart() {
    // Brings m_coTypeTag up to date with the selected item before it is handed to the dialog.
    onTypeSelected();
    Db* manager = ManagerDb();
    QListWidgetItem* item = m_lstCoType->currentItem();
    if (!manager || !item || m_optNoPreset->isChecked())
        return;
    dlgInitAcct dialog(*manager, chosenCoType(), item->text().trimmed(), this);
    dialog.exec();
}

// Enables the detail button and looks up the type number by the industry's name, not by its row.
// It is also called directly by showPresetChart and finish, so that neither works with an outdated
// number.
void wizNewDb::onTypeSelected() {
    Db* manager = ManagerDb();
    QListWidgetItem* item = m_lstCoType->currentItem();
    m_btnAcctDetail->setEnabled(manager && item && !m_optNoPreset->isChecked());
    if (!manager || !item)
        return;
    auto v = manager->scalar(QStringLiteral("SELECT FCoType FROM SysCoType WHERE FTypeName = ?"),
                             {item->text().trimmed()});
    // When the query fails or finds no value, the number of the earlier selection stays in force.
    if (v && !v->isMissing())
        m_coTypeTag = int(v->toInt());
}

int wizNewDb::chosenCoType() const {
    return m_coTypeTag;
}

// Resets the lengths from the third level on, overwriting what was typed there. With 4 levels, the
// boxes of levels 3 and 4 get "2" and are enabled, those of levels 5 and 6 get "0" and are greyed.
// Levels 1 and 2 are left alone, because 2 is the smallest count accepted; anything outside 2 to 6
// changes nothing.
void wizNewDb::onLevelsChanged() {
    bool ok = false;
    const int levels = m_txtAcLevels->text().toInt(&ok);
    if (!ok || levels < 2 || levels > 6)
        return;
    for (int i = 2; i < 6; ++i) {
        m_txtAcLens[std::size_t(i)]->setText(i < levels ? QStringLiteral("2") : QStringLiteral("0"));
        m_txtAcLens[std::size_t(i)]->setEnabled(i < levels);
    }
}

// The code of the period option as db::CalcPeriodDate and the plan take it: 0 for periods of a
// number of days, 1 for freely defined periods, -1 for natural months.
int wizNewDb::periodMode() const {
    if (m_optByDays->isChecked())
        return 0;
    if (m_optByFree->isChecked())
        return 1;
    return -1;
}

// Recomputes everything on the period page that depends on something else: which boxes are
// enabled, the limit on the first day, the period counts, the start period shown and the start
// date. It reads its input from the widgets each time, so it can be called at any moment once the
// page is built.
void wizNewDb::RefreshPeriodPage() {
    if (m_refreshSuppressed)
        return;
    const int mode = periodMode();
    m_txtDays->parentWidget()->setEnabled(mode == 0);
    m_txtPeriodNum->parentWidget()->setEnabled(mode == 1);
    m_txtBeginMonth->setEnabled(mode != 1);
    m_txtBeginDay->setEnabled(mode != 1);
    const int month = number(m_txtBeginMonth);
    // Only the days mode allows a year to begin after the 28th, up to the length of the month; 31
    // typed with month 4 becomes 30. In the other modes 28 is the limit, a day that every month
    // has.
    int dayLimit = 28;
    if (mode == 0) {
        if (month == 4 || month == 6 || month == 9 || month == 11)
            dayLimit = 30;
        else if (month == 2)
            dayLimit = 28;
        else
            dayLimit = 31;
    }
    if (number(m_txtBeginDay) > dayLimit)
        m_txtBeginDay->setText(QString::number(dayLimit));
    // The number of periods in a year: 12 for natural months, replaced below for the other two
    // modes.
    int n = 12;
    const int days = number(m_txtDays);
    if (mode == 1) {
        n = number(m_txtPeriodNum);
    }
    // The days frame shows its counts also while another option is chosen
    // (greyed), so the options never stand without a caption; with neither
    // count chosen the smaller one is, so the last period's days show too.
    int dayPeriods = 0;
    if (days >= 1) {
        const DaysPeriodChoice c = DaysPeriodOptions(days);
        m_optLess->setText(QString::number(c.less));
        m_optMore->setText(QString::number(c.more));
        m_optMore->setVisible(c.moreShown);
        if (!c.moreShown || (!m_optLess->isChecked() && !m_optMore->isChecked())) {
            // Signals of this option are blocked so that checking it here does not start another
            // refresh from its own toggled signal in the middle of this one.
            const bool was = m_optLess->blockSignals(true);
            m_optLess->setChecked(true);
            m_optLess->blockSignals(was);
        }
        dayPeriods = m_optMore->isChecked() && c.moreShown ? c.more : m_optLess->isChecked() ? c.less : 0;
        if (mode == 0)
            n = dayPeriods;
    } else if (mode == 0) {
        // No usable number of days means no known count; with 0 the start period is not limited
        // and no date is computed below.
        n = 0;
    }
    // With 400 days the smaller count is 0 and the label stays empty; the larger count of 1 shows
    // 365.
    m_lblLastDays->setText(days >= 1 && dayPeriods >= 1 ? QString::number(LastPeriodDays(days, dayPeriods))
                                                        : QString());
    // A count on its way (40 days typed for 400, 1 period for 13) lowers
    // the period shown, never the period chosen.
    if (m_chosenStartPeriod > 0) {
        // With period 8 chosen, a count of 1 shows period 1, and as soon as the count reads 13 the
        // 8 comes back. A count of 0 limits nothing. An emptied start-period box has a chosen
        // period of 0 and skips this block, so it can be cleared while typing.
        const int shown = n > 0 && m_chosenStartPeriod > n ? n : m_chosenStartPeriod;
        if (number(m_txtStartPeriod) != shown) {
            // Keeps the textChanged handler from taking the lowered number for the user's choice,
            // which would lose the period to return to.
            m_limitingStartPeriod = true;
            m_txtStartPeriod->setText(QString::number(shown));
            m_limitingStartPeriod = false;
        }
    }
    QDate start;
    const int year = number(m_txtStartYear), period = number(m_txtStartPeriod);
    if (mode == 1) {
        for (const PeriodDef& p : DefinedPeriods) {
            if (p.FYear == year && p.FPeriod == period)
                start = p.FStartDate;
        }
        // When the defined periods don't contain this year and period, the date is that of natural
        // months beginning on 1 January: mode -1, month 1, day 1, in the argument order of the
        // call below.
        if (!start.isValid())
            start = db::CalcPeriodDate(year, period, 1, -1, 28, 13, 1, 1, nullptr);
    } else if (n >= 1 && (mode != 0 || days >= 1)) {
        // An incomplete calendar (no period count chosen yet, no days) shows
        // no date rather than the calendar's error at every key.
        start = db::CalcPeriodDate(year, period, 1, mode, days, n, month, number(m_txtBeginDay), nullptr);
    }
    m_lblStartDate->setText(start.isValid() ? start.toString(QStringLiteral("yyyy年M月d日")) : QString());
    // Once periods have been defined in the dialog, the start year comes from there and can't be
    // typed in free mode.
    m_txtStartYear->setEnabled(!(mode == 1 && m_periodsDefined));
}

// The count is read back from the captions of the options, which RefreshPeriodPage writes. It is
// therefore only as current as the last refresh, and 0 when neither option is checked.
int wizNewDb::chosenDaysPeriods() const {
    return m_optMore->isChecked() ? m_optMore->text().toInt()
           : m_optLess->isChecked() ? m_optLess->text().toInt()
                                    : 0;
}

void wizNewDb::tellPeriodCountEmpty() {
    common::ShowInfo(QStringLiteral("会计期间数不能为空！"));
    m_txtPeriodNum->setFocus();
}

// The message waits for the event loop, because a message box opened inside the focus change would
// move the focus again. The conditions are tested a second time, since another option may have
// been chosen or the wizard closed in between. The event itself is passed on unchanged.
bool wizNewDb::eventFilter(QObject* watched, QEvent* event) {
    // Leaving the empty count: told once the focus has gone, then back.
    if (watched == m_txtPeriodNum && event->type() == QEvent::FocusOut && m_optByFree->isChecked() &&
        m_txtPeriodNum->text().trimmed().isEmpty() && isVisible())
        QTimer::singleShot(0, this, [this] {
            if (m_optByFree->isChecked() && m_txtPeriodNum->text().trimmed().isEmpty() && isVisible())
                tellPeriodCountEmpty();
        });
    return QDialog::eventFilter(watched, event);
}

// Makes sure that DefinedPeriods has at least one entry, which finish reads: period 1 of the
// current year, covering the current calendar month, in June the 1st to the 30th. This entry
// leaves m_periodsDefined false, so it does not count as a definition by the user.
void wizNewDb::onFreeChosen() {
    if (DefinedPeriods.empty()) {
        const QDate today = QDate::currentDate();
        const QDate first(today.year(), today.month(), 1);
        DefinedPeriods = {{today.year(), 1, 1, first, first.addDays(first.daysInMonth() - 1)}};
        RefreshPeriodPage();
    } else if (DefinedPeriods.size() > 1) {
        RefreshPeriodPage();
    }
    m_txtStartYear->setEnabled(false);
    // Comes after the refresh, which would otherwise write a date into the label again.
    m_lblStartDate->clear();
}

void wizNewDb::onDefinePeriods() {
    dlgPeriodDef dialog(this);
    dialog.iYear = number(m_txtStartYear);
    dialog.iPeriodNum = number(m_txtPeriodNum);
    dialog.exec();
    if (dialog.IsChanged) {
        // Set before the two boxes are filled, because their change signals run RefreshPeriodPage,
        // which uses this flag to lock the start year.
        m_periodsDefined = true;
        m_txtPeriodNum->setText(QString::number(dialog.iPeriodNum));
        m_txtStartYear->setText(QString::number(dialog.iYear));
        // Has to be last: the two setText calls above can bring a refresh that writes the label.
        m_lblStartDate->clear();
    }
}

// Returns 0 to stay on the page, after a message, and -1 to go on. It does more than check: it
// tidies the currency code, carries the code lengths over to the next page and fills in missing
// period values. Both directions of travel call it, so a faulty page mostly can't be left
// backwards either.
int wizNewDb::ValidateWizardPage(int page) {
    switch (page) {
    case 1:
        if (common::IsBlank(m_txtCompany->text())) {
            common::ShowInfo(QStringLiteral("请输入账套名称。"));
            m_txtCompany->setFocus();
            return 0;
        }
        // Only a name taken from the profile can be longer: the box stops typing.
        if (common::ByteLen(m_txtCompany->text().trimmed()) > kCompanyNameMaxBytes) {
            common::ShowInfo(QStringLiteral("账套名称不能超过%1个字节（一个汉字占两个字节）。").arg(kCompanyNameMaxBytes));
            m_txtCompany->setFocus();
            return 0;
        }
        return -1;
    case 4: {
        if (common::IsBlank(m_txtBaseCyID->text())) {
            common::ShowInfo(QStringLiteral("请输入记账本位币代码。"));
            m_txtBaseCyID->setFocus();
            return 0;
        }
        // The trimmed upper-case text is written back to the box, so the check below and finish
        // both see this form.
        m_txtBaseCyID->setText(m_txtBaseCyID->text().trimmed().toUpper());
        if (common::IsBlank(m_txtBaseCyName->text())) {
            common::ShowInfo(QStringLiteral("请输入记账本位币名称。"));
            m_txtBaseCyName->setFocus();
            return 0;
        }
        if (!common::IsSingleByteText(m_txtBaseCyID->text())) {
            common::ShowInfo(QStringLiteral("币别代码不能含有汉字或全角类非法字符。"));
            m_txtBaseCyID->setFocus();
            return 0;
        }
        if (m_optNoPreset->isChecked()) {
            // Undoes what an earlier visit with a preset chart left behind: the locked first
            // length and the minimum for the second level.
            m_txtAcLens[0]->setEnabled(true);
            m_level2Minimum = 0;
            return -1;
        }
        Db* manager = ManagerDb();
        QListWidgetItem* item = m_lstCoType->currentItem();
        if (!manager || !item)
            return -1;
        // Row 0 of the list stands for FCoType 1, row 1 for 2 and so on; the small-enterprise
        // system has a fixed key of its own, whatever its row.
        const int key = item->text().trimmed() == kSmallEnterpriseSystem ? kSmallEnterpriseSystemType : m_lstCoType->currentRow() + 1;
        auto q = manager->prepare(QStringLiteral("SELECT FAcctLen1, FAcctLen2 FROM SysCoType WHERE FCoType = ?"));
        if (q) {
            q->bind(1, key);
            auto found = q->next();
            if (found && *found) {
                // With a preset chart the first-level length is dictated by the chart, so the box
                // is filled and locked. The second level only gets a lower limit: with a minimum
                // of 3, a 2 is raised to 3 but a 4 stays.
                m_txtAcLens[0]->setEnabled(false);
                m_txtAcLens[0]->setText(QString::number(q->getInt(0)));
                m_level2Minimum = int(q->getInt(1));
                if (number(m_txtAcLens[1]) < m_level2Minimum)
                    m_txtAcLens[1]->setText(QString::number(m_level2Minimum));
            }
        }
        return -1;
    }
    case 5: {
        // Six lengths are filled in; the seventh element stays 0.
        std::array<int, 7> lengths{};
        for (int i = 0; i < 6; ++i)
            lengths[std::size_t(i)] = number(m_txtAcLens[std::size_t(i)]);
        const int levels = number(m_txtAcLevels);
        if (levels <= 1) {
            common::ShowInfo(QStringLiteral("科目级数必须在2到6之间。"));
            m_txtAcLevels->setFocus();
            return 0;
        }
        // The reported level counts from 1, so level 3 puts the focus on box 2; a level of 0 or
        // less points to the box with the number of levels.
        if (auto problem = CheckCodeStructure(levels, lengths, {3, m_level2Minimum})) {
            common::ShowInfo(problem->message);
            (problem->level > 0 ? m_txtAcLens[std::size_t(problem->level - 1)] : m_txtAcLevels)->setFocus();
            return 0;
        }
        return -1;
    }
    case 6:
        if (m_optByDays->isChecked() && number(m_txtDays) == 0) {
            common::ShowInfo(QStringLiteral("会计期间的天数不能为零。"));
            return 0;
        }
        // Days of a year or more leave "0" periods a year among the counts.
        if (m_optByDays->isChecked() && chosenDaysPeriods() < 1) {
            common::ShowInfo(QString::fromUtf8(kNoPeriodsInYearText));
            if (m_optLess->isChecked() && !m_optMore->isHidden())
                m_optMore->setFocus();
            else
                m_txtDays->setFocus();
            return 0;
        }
        // An empty or zero year becomes the current one before the range is checked, so only a
        // year really typed is refused.
        if (number(m_txtStartYear) <= 0)
            m_txtStartYear->setText(QString::number(QDate::currentDate().year()));
        if (const int year = number(m_txtStartYear); year < kFirstStartYear || year > kLastStartYear) {
            common::ShowInfo(QStringLiteral("账套启用会计年度必须在%1到%2之间。").arg(kFirstStartYear).arg(kLastStartYear));
            m_txtStartYear->setFocus();
            m_txtStartYear->selectAll();
            return 0;
        }
        // The text set here counts as a choice and passes through the refresh: in June, with 4
        // periods a year, 6 is remembered and 4 is shown.
        if (number(m_txtStartPeriod) <= 0)
            m_txtStartPeriod->setText(QString::number(QDate::currentDate().month()));
        if (number(m_txtBeginMonth) <= 0)
            m_txtBeginMonth->setText(QStringLiteral("1"));
        return -1;
    default:
        return -1;
    }
}

// Switches the page and brings the buttons into line with it. It moves the focus, so a caller that
// wants it elsewhere must set it afterwards.
void wizNewDb::showPage(int page) {
    m_page = page;
    m_pages->setCurrentIndex(page);
    m_btnPrev->setEnabled(page > 0);
    m_btnNext->setText(page == 7 ? QStringLiteral("完成") : QStringLiteral("下一步 >"));
    if (page == 1 && m_txtCompany->isEnabled())
        m_txtCompany->setFocus();
    else
        m_btnNext->setFocus();
}

void wizNewDb::onNext() {
    if (!ValidateWizardPage(m_page))
        return;
    if (m_page == 7) {
        finish();
        return;
    }
    // Page 3, the use mode, is jumped over: 2 leads straight to 4.
    int next = m_page == 2 ? 4 : m_page + 1;
    if (next == 7) {
        // Free periods need either a count or a definition made in the dialog; without both the
        // user is kept on page 6 and led to the button that opens it.
        if (m_optByFree->isChecked() && number(m_txtPeriodNum) <= 0 && !m_periodsDefined) {
            common::ShowInfo(QStringLiteral("请定义会计期间"));
            showPage(6);
            m_btnDefPeriod->setFocus();
            return;
        }
        m_noPresetNote->setVisible(m_optNoPreset->isChecked());
    }
    showPage(next);
}

void wizNewDb::onPrev() {
    // Going back from the currency page counts as leaving page 3, which has no checks, so an
    // unfinished currency doesn't hold the user there. It then leads to page 2; the other pages
    // are checked under their own number.
    int index = m_page == 4 ? 3 : m_page;
    if (!ValidateWizardPage(index) || index == 0)
        return;
    showPage(index == 3 ? 2 : index - 1);
}

// Turns the boxes into a plan and creates the set. Each early return leaves the wizard open with
// its entries intact, so the user can go back and correct them.
void wizNewDb::finish() {
    NewAccountSetPlan desc;
    desc.startYear = number(m_txtStartYear);
    desc.startPeriod = number(m_txtStartPeriod);
    // The start must lie within the defined periods: with periods 1 to 13 defined, a start in
    // period 14 is refused. The first and last entries are taken as the limits, which relies on
    // the list being in period order. If only the entry from onFreeChosen is there, period 1 of
    // the current year is the only start that passes.
    if (m_optByFree->isChecked() && !DefinedPeriods.empty()) {
        const int year = DefinedPeriods.front().FYear;
        if (desc.startYear != year) {
            common::ShowInfo(QStringLiteral("账套启用会计年度“%1”不在所定义的会计年度“%2”内,请按‘<上一步’返回！")
                                 .arg(desc.startYear)
                                 .arg(year));
            return;
        }
        const int first = DefinedPeriods.front().FPeriod, last = DefinedPeriods.back().FPeriod;
        if (desc.startPeriod < first || desc.startPeriod > last) {
            common::ShowInfo(QStringLiteral("账套启用会计期间“%1”不在所定义的会计期间 “%2 - %3” 内,请按‘<上一步’返回！")
                                 .arg(desc.startPeriod)
                                 .arg(first)
                                 .arg(last));
            return;
        }
    }
    onTypeSelected();
    QListWidgetItem* item = m_lstCoType->currentItem();
    const bool drift = item && item->text().trimmed() == kSmallEnterpriseSystem;
    // A global flag, set before the creation and not taken back when that fails; the next attempt
    // sets it anew.
    DriftRegime = drift;
    desc.company = m_txtCompany->text().trimmed();
    // The plan counts company types from 0, the table's FCoType from 1, so type 1 goes in as 0.
    desc.companyType = chosenCoType() - 1;
    desc.useMode = 1;
    desc.presetChart = m_optNoPreset->isChecked() ? 0 : -1;
    desc.baseCyID = m_txtBaseCyID->text().trimmed();
    desc.baseCyName = m_txtBaseCyName->text().trimmed();
    desc.codeLevels = number(m_txtAcLevels);
    for (int i = 0; i < 6; ++i)
        desc.levelLengths[std::size_t(i)] = number(m_txtAcLens[std::size_t(i)]);
    desc.beginMonth = number(m_txtBeginMonth);
    desc.beginDay = number(m_txtBeginDay);
    desc.periodMode = periodMode();
    // Only the days mode has a length per period, for example 28 days with 13 periods. Natural
    // months are fixed at 12, and free periods take the count stored with the first defined
    // period, not the text of the box.
    if (desc.periodMode == -1) {
        desc.daysPerPeriod = 0;
        desc.periodsPerYear = 12;
    } else if (desc.periodMode == 0) {
        desc.daysPerPeriod = number(m_txtDays);
        desc.periodsPerYear = chosenDaysPeriods();
    } else {
        desc.daysPerPeriod = 0;
        desc.periodsPerYear = DefinedPeriods.empty() ? 0 : DefinedPeriods.front().count;
    }
    if (!CreateAccountSet(m_path, desc, drift))
        return;
    // RunNewAccountSetWizard goes by this flag, not by the dialog's result, to tell whether there
    // is a set to open.
    m_created = true;
    accept();
}

// The session's identity is replaced before any file is chosen, so every exit from there on
// without an opened set has to call restore(); a new early return needs it too.
void RunNewAccountSetWizard() {
    common::AppSession& session = common::CurrentSession;
    const QString userName = session.userName;
    const QByteArray pid = session.FbinPID;
    const QByteArray pwd = session.FbinPWD;
    const std::int32_t role = session.FRole;
    // Works from the four copies made above and must be extended together with them if the loop of
    // borrowed fields below grows.
    auto restore = [&] {
        session.userName = userName;
        session.FbinPID = pid;
        session.FbinPWD = pwd;
        session.FRole = role;
    };
    Db* manager = ManagerDb();
    bool found = false;
    if (manager) {
        auto q = manager->prepare(QStringLiteral("SELECT FUser, FbinPID, FRole, FbinPWD FROM SysUsers WHERE FUser = ?"));
        if (q) {
            q->bind(1, QStringLiteral("Manager"));
            auto more = q->next();
            if (more && *more) {
                found = true;
                session.userName = q->getText(0);
                session.FbinPID = q->getBlob(1);
                session.FRole = std::int32_t(q->getInt(2));
                session.FbinPWD = q->getBlob(3);
            }
        }
    }
    // No restore() is needed here, since the session is only written to when the row has been
    // found.
    if (!found) {
        common::ShowMessageBox(QStringLiteral("本地安全信息文件SYSTEM.MDA被损坏，无法新建账套。请重装系统或与") + ProductTitle() +
                                   QStringLiteral("的技术支持机构联系。"),
                               16, QStringLiteral("信息提示"));
        return;
    }
    QString registerPath;
    if (!GetManagerDbLocation(registerPath)) {
        common::ShowInfo(QStringLiteral("账套管理数据设置不正确，请先进行账套管理数据维护。"));
        restore();
        return;
    }
    QString path;
    // A pending path is used without asking, but only while no account set is open. Otherwise the
    // user is asked, and the proposed name is cleared after that one question even when he
    // cancels.
    if (!common::IsBlank(PendingAccountSetPath) && !IsAccountSetOpen()) {
        path = PendingAccountSetPath;
    } else {
        path = AskNewAccountSetFileName(ProposedAccountSetPath);
        ProposedAccountSetPath.clear();
    }
    if (common::IsBlank(path)) {
        restore();
        return;
    }
    wizNewDb wizard(path);
    wizard.exec();
    if (!wizard.created()) {
        restore();
        return;
    }
    // If opening fails the former user returns to the session, but the set that has been created
    // is not removed here.
    if (!OpenAccountSet(path, true)) {
        restore();
        return;
    }
    // The successful way out does not call restore(), so the former user is not put back into the
    // session.
    common::BeginWait();
    Shell().showNavigator();
    common::EndWait();
}

}  // namespace qb::admin
