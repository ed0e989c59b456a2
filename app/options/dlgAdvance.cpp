/*
 * Builds and runs the advanced options dialog. The constructor makes the tab pages and turns the
 * rows of AdvancedOptionFields() into widgets; load() and edited() walk the same table and find
 * the check boxes by the control name given there, so names must stay unique in the dialog. OK
 * runs accept(), which gathers the widgets with edited(), puts the questions, saves, and then runs
 * the card upgrade if it is ticked. The key-lock button stands apart from this path: it acts when
 * pressed, and Cancel does not undo it.
 */
#include "app/options/dlgAdvance.h"

#include "admin/admin_globals.h"
#include "app/options/advanced_impairment.h"
#include "common/form_helpers.h"
#include "db/current_db.h"
#include "db/ini_settings.h"
#include "db/lookups.h"
#include "platform/sql/db.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb::app {

namespace {

QString u8(const char* text) {
    return QString::fromUtf8(text);
}

// The position of a caption is the tab number that the option table uses, and kPayrollTab and
// kAssetsTab are positions in this list too. Inserting or moving a caption means renumbering all
// three.
const char* const kTabCaptions[] = {"系统", "凭证", "账簿报表", "结账", "工资", "固定资产", "出纳"};
constexpr int kPayrollTab = 4;
constexpr int kAssetsTab = 5;

// Boxes SpecFun.INI hides besides those of the option table.
const char kSummaryOutsideBox[] = "chkSummaryTableOutside";

}  // namespace

dlgAdvance::dlgAdvance(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgAdvance"));
    setWindowTitle(u8("高级配置选项"));
    // Read once, so that loading, the questions and saving of one dialog all follow the same
    // regime.
    m_smallEnterprise = admin::DriftRegime;

    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    for (const char* caption : kTabCaptions) {
        auto* p = new QWidget;
        // Code below casts page(tab)->layout() to QVBoxLayout, so the pages must keep this type of
        // layout. addTab() makes the tab widget the owner of the page, which is created without a
        // parent.
        new QVBoxLayout(p);
        m_tabs->addTab(p, u8(caption));
    }
    layout->addWidget(m_tabs);

    // Runs before the loop because layouts append in call order: the version marks and the lock
    // panel then stand above the option boxes of the first tab.
    buildSystemTab();
    for (const AdvancedOptionField& field : AdvancedOptionFields()) {
        // The box is kept in the single pointer m_qtyDecimals, so the table may hold one Number
        // row. With a second, load() and edited() would serve both rows from the box made last.
        if (field.shape == OptionShape::Number) {
            auto* row = new QHBoxLayout;
            row->addWidget(new QLabel(u8("数量保留"), page(field.tab)));
            m_qtyDecimals = new QSpinBox(page(field.tab));
            m_qtyDecimals->setObjectName(QLatin1String(field.control));
            // The spin box clamps what load() sets: a stored 12 would show as 8, and OK would then
            // store 8.
            m_qtyDecimals->setRange(0, 8);
            row->addWidget(m_qtyDecimals);
            row->addWidget(new QLabel(u8("位小数位"), page(field.tab)));
            row->addStretch();
            static_cast<QVBoxLayout*>(page(field.tab)->layout())->addLayout(row);
            continue;
        }
        if (field.shape == OptionShape::YearEnd) {
            auto* frame = new QGroupBox(u8("在年结发生错误时"), page(field.tab));
            frame->setObjectName(QLatin1String(field.control));
            auto* column = new QVBoxLayout(frame);
            auto* group = new QButtonGroup(frame);
            const char* const names[] = {"optYearEndE", "optYearEndC", "optYearEndI"};
            const char* const captions[] = {"立即中断结账过程(&E)", "询问是否继续(&A)", "忽略所发生的错误(&I)"};
            for (int i = 0; i < 3; ++i) {
                m_yearEnd[i] = new QRadioButton(u8(captions[i]), frame);
                m_yearEnd[i]->setObjectName(QLatin1String(names[i]));
                // Button i stands for the stored choice i + 1, so optYearEndE is 1 and optYearEndI
                // is 3. yearEndOption() and edited() count the same way.
                group->addButton(m_yearEnd[i], i + 1);
                column->addWidget(m_yearEnd[i]);
            }
            page(field.tab)->layout()->addWidget(frame);
            continue;
        }
        QCheckBox* b = addBox(field.tab, field.control, field.caption);
        if (field.neverVisible)
            b->hide();
        if (field.tab == 2 && QLatin1String(field.control) == QLatin1String("chkTableOutside"))
            addBox(2, kSummaryOutsideBox, "凭证汇总表包含表外科目");  // not stored
        // m_calcAllPay is set nowhere else and is used later without a null check, so the table
        // must keep one check-box row on the payroll tab even though that tab is hidden.
        if (field.tab == kPayrollTab)
            m_calcAllPay = addBox(kPayrollTab, "chkCalcAllMayBeEmp", "自动升级账套时更新工资系统的查询");
    }
    // The stored value is shown but cannot be changed. edited() still reads the disabled box, so
    // OK writes back what was loaded.
    box("chkTransferIsPlus")->setEnabled(false);
    buildImpairmentPanel();
    for (int tab = 0; tab < m_tabs->count(); ++tab)
        static_cast<QVBoxLayout*>(page(tab)->layout())->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(u8("确定"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(u8("取消"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(buttons);
    // QDialog::accept is virtual, so this connection ends in dlgAdvance::accept() with its
    // questions and saving.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // SpecFun.INI fixes these switches for the whole installation: they are
    // still loaded and saved, only not offered.
    if (db::HasSpecFunIni()) {
        for (const AdvancedOptionField& field : AdvancedOptionFields())
            if (field.hiddenBySpecFun)
                if (QCheckBox* b = box(field.control))
                    b->hide();
        box(kSummaryOutsideBox)->hide();
        m_calcAllPay->hide();
    }
    // Hiding the tab leaves its boxes in place, so load() and edited() still reach them and
    // CalcAllPay is still written on OK.
    m_tabs->setTabVisible(kPayrollTab, false);
    // The assets tab belongs to the small-enterprise regime, whose cards
    // carry impairment accounts: its no-depreciation switch, and the panel
    // that gives cards without an impairment account the set's one (the
    // impairment worksheet refuses a provision on such a card).
    m_tabs->setTabVisible(kAssetsTab, m_smallEnterprise);
    m_noDepreciation->setVisible(m_smallEnterprise);
    m_impairmentPanel->setVisible(m_smallEnterprise);

    load();
    common::PrepareForm(this, common::FormFlags::Dialog);
}

QWidget* dlgAdvance::page(int tab) {
    return m_tabs->widget(tab);
}

QCheckBox* dlgAdvance::addBox(int tab, const char* control, const char* caption) {
    auto* b = new QCheckBox(u8(caption), page(tab));
    b->setObjectName(QLatin1String(control));
    page(tab)->layout()->addWidget(b);
    return b;
}

// Searches by type as well as by name: an unknown name, or a table row that is shown as a number
// box or as the year-end frame, gives nullptr.
QCheckBox* dlgAdvance::box(const char* control) const {
    return findChild<QCheckBox*>(QLatin1String(control));
}

// A number outside 1 to 3 gives nullptr. load() then ticks no button, and edited() reports 0 for
// "none chosen".
QRadioButton* dlgAdvance::yearEndOption(int number) const {
    return number >= 1 && number <= 3 ? m_yearEnd[number - 1] : nullptr;
}

void dlgAdvance::buildSystemTab() {
    QWidget* p = page(0);
    auto* marks = new QGridLayout;
    marks->addWidget(new QLabel(u8("软件日期标识："), p), 0, 0);
    auto* programMark = new QLabel(QString::number(kProgramDateMark), p);
    programMark->setObjectName(QStringLiteral("lblAppDate"));
    marks->addWidget(programMark, 0, 1);
    marks->addWidget(new QLabel(u8("账套日期标识："), p), 1, 0);
    m_setMark = new QLabel(p);
    m_setMark->setObjectName(QStringLiteral("lblAisDate"));
    marks->addWidget(m_setMark, 1, 1);
    marks->setColumnStretch(2, 1);
    static_cast<QVBoxLayout*>(p->layout())->addLayout(marks);

    auto* frame = new QGroupBox(u8("关键锁"), p);
    frame->setObjectName(QStringLiteral("fraKeyLock"));
    auto* column = new QVBoxLayout(frame);
    auto* text = new QLabel(u8("关键锁是系统用来保护网络共享账套的的安全开关，它控制多用户对共享账套同时进行过账、"
                               "结账等操作或同时保存凭证、初始化数据时刻可能产生的冲突。"),
                            frame);
    text->setWordWrap(true);
    column->addWidget(text);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(u8("当前关键锁状态："), frame));
    m_lockState = new QLineEdit(frame);
    m_lockState->setObjectName(QStringLiteral("txtKeyLock"));
    m_lockState->setReadOnly(true);
    row->addWidget(m_lockState);
    // Has no caption yet: showKeyLock() sets it to match the lock state when load() runs.
    m_lockButton = new QPushButton(frame);
    m_lockButton->setObjectName(QStringLiteral("btnCritcal"));
    row->addWidget(m_lockButton);
    column->addLayout(row);
    p->layout()->addWidget(frame);
    connect(m_lockButton, &QPushButton::clicked, this, &dlgAdvance::onKeyLockButton);
}

void dlgAdvance::buildImpairmentPanel() {
    QWidget* p = page(kAssetsTab);
    // This box has no row in the option table, so load() and edited() handle it by its own
    // pointer.
    m_noDepreciation = addBox(kAssetsTab, "chkFANoCalcDepr", "固定资产不计提折旧");

    m_impairmentPanel = new QWidget(p);
    m_impairmentPanel->setObjectName(QStringLiteral("fraDevalue"));
    auto* grid = new QGridLayout(m_impairmentPanel);
    auto* withImpairment = new QCheckBox(u8("固定资产折旧时将减值准备的值计算在内"), m_impairmentPanel);
    withImpairment->setObjectName(QStringLiteral("chkDeprWithDevalue"));  // not stored
    grid->addWidget(withImpairment, 0, 0, 1, 3);

    // Builds one row of caption, edit and pick button. label and pick may be null when the caller
    // never has to hide them; edit must not be. The clicked handler copies the pointer e, because
    // it runs long after this lambda's locals are gone.
    auto accountRow = [&](int row, const char* caption, const char* boxName, QLabel** label, QLineEdit** edit,
                          QToolButton** pick) {
        auto* l = new QLabel(u8(caption), m_impairmentPanel);
        auto* e = new QLineEdit(m_impairmentPanel);
        e->setObjectName(QLatin1String(boxName));
        auto* b = new QToolButton(m_impairmentPanel);
        b->setObjectName(QLatin1String(boxName) + QStringLiteral("Pick"));
        b->setText(QStringLiteral("..."));
        grid->addWidget(l, row, 0);
        grid->addWidget(e, row, 1);
        grid->addWidget(b, row, 2);
        // Connected for both rows because the panel's state depends on the two codes together. The
        // check runs at each change of the text, not only after a finished entry.
        connect(e, &QLineEdit::textChanged, this, &dlgAdvance::checkImpairmentAccounts);
        connect(b, &QToolButton::clicked, this, [this, e] { pickAccount(e); });
        if (label) *label = l;
        *edit = e;
        if (pick) *pick = b;
    };
    accountRow(1, "减值准备科目代码：", "txtDevalueAc", nullptr, &m_devalueAc, nullptr);
    accountRow(2, "默认减值准备对方科目：", "txtDevalueAc2", &m_devalueAc2Label, &m_devalueAc2, &m_devalueAc2Pick);
    m_autoUpdate = new QCheckBox(u8("自动升级固定资产卡片"), m_impairmentPanel);
    m_autoUpdate->setObjectName(QStringLiteral("chkAutoUpdate"));
    grid->addWidget(m_autoUpdate, 3, 0, 1, 3);
    p->layout()->addWidget(m_impairmentPanel);
}

void dlgAdvance::load() {
    m_setMark->setText(AccountSetDateMark());
    const AdvancedOptions o = LoadAdvancedOptions(m_smallEnterprise);
    for (const AdvancedOptionField& field : AdvancedOptionFields()) {
        // LoadAdvancedOptions() has already reduced the different stored forms to numbers, so the
        // check-box shapes can share the default case below.
        const int v = o.value(field.option);
        switch (field.shape) {
        case OptionShape::Number: m_qtyDecimals->setValue(v); break;
        case OptionShape::YearEnd:
            if (QRadioButton* r = yearEndOption(v))
                r->setChecked(true);
            break;
        default: box(field.control)->setChecked(v != 0); break;
        }
    }
    m_calcAllPay->setChecked(o.calcAllPay);
    // Kept beside the box because the tick alone cannot restore a text such as "2" when the user
    // has not touched it.
    m_calcAllPayText = o.calcAllPayText;
    if (m_smallEnterprise) {
        m_noDepreciation->setChecked(o.noDepreciation);
        m_noDepreciation->setEnabled(!o.noDepreciationLocked);
    }
    showKeyLock(ProbeKeyLock());
    // Called directly because both account boxes start empty and no textChanged signal has come
    // yet to set which parts of the panel show.
    checkImpairmentAccounts();
}

AdvancedOptions dlgAdvance::edited() const {
    AdvancedOptions o;
    for (const AdvancedOptionField& field : AdvancedOptionFields()) {
        int v = 0;
        switch (field.shape) {
        case OptionShape::Number: v = m_qtyDecimals->value(); break;
        case OptionShape::YearEnd:
            for (int n = 1; n <= 3; ++n)
                if (m_yearEnd[n - 1]->isChecked())
                    v = n;
            break;
        default: v = box(field.control)->isChecked() ? 1 : 0; break;
        }
        o.values[QLatin1String(field.option)] = v;
    }
    o.calcAllPay = m_calcAllPay->isChecked();
    o.calcAllPayText = m_calcAllPayText;
    o.noDepreciation = m_smallEnterprise && m_noDepreciation->isChecked();
    // The lock is read back from the enabled state that load() gave the box, so nothing else may
    // disable this box without making ConfirmAdvancedOptions() take it for locked.
    o.noDepreciationLocked = !m_noDepreciation->isEnabled();
    return o;
}

void dlgAdvance::showKeyLock(KeyLockShown shown) {
    // Remembered because the next press of the button acts on the state the user was shown, not on
    // a fresh probe.
    m_lockShown = shown;
    const bool locked = shown == KeyLockShown::Locked;
    m_lockState->setText(locked ? u8("被锁定") : u8("未锁定"));
    QPalette palette = m_lockState->palette();
    palette.setColor(QPalette::Text, locked ? Qt::red : Qt::darkGreen);
    m_lockState->setPalette(palette);
    m_lockButton->setText(locked ? u8("撤消(&C)...") : u8("加锁(&C)"));
}

void dlgAdvance::onKeyLockButton() {
    showKeyLock(PressKeyLockButton(m_lockShown));
}

void dlgAdvance::checkImpairmentAccounts() {
    Db* db = db::CurrentDb();
    // With no open set the panel falls back to the defaults of ImpairmentPanel, and the database
    // is not touched.
    const ImpairmentPanel panel =
        db ? CheckImpairmentAccounts(*db, m_devalueAc->text(), m_devalueAc2->text()) : ImpairmentPanel{};
    m_devalueAc2Label->setVisible(panel.counterShown);
    m_devalueAc2->setVisible(panel.counterShown);
    m_devalueAc2Pick->setVisible(panel.counterShown);
    m_autoUpdate->setVisible(panel.autoUpgradeShown);
}

void dlgAdvance::pickAccount(QLineEdit* edit) {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    QString code = edit->text();
    // code goes in as the present text and comes back as the choice. When the picker returns false
    // the edit keeps its text; otherwise setText() also triggers checkImpairmentAccounts().
    bool detailOnly = false;
    if (db::PickAccount(*db, code, detailOnly) && edit->isEnabled())
        edit->setText(code);
}

void dlgAdvance::accept() {
    const AdvancedOptions o = edited();
    if (!ConfirmAdvancedOptions(o, m_smallEnterprise))
        return;
    // The options are saved before the upgrade. The test below uses isHidden(), not isVisible(): a
    // box on a tab that is not in front is not visible, yet its tick must still count when OK is
    // pressed from another tab.
    SaveAdvancedOptions(o, m_smallEnterprise);
    // A tick left on the box after the accounts stopped qualifying (and the
    // box was hidden) does not run the upgrade.
    if (m_autoUpdate->isChecked() && !m_autoUpdate->isHidden() && !m_impairmentPanel->isHidden())
        if (Db* db = db::CurrentDb())
            RunCardUpgrade(*db, m_devalueAc->text(), m_devalueAc2->text());
    QDialog::accept();
}

void ShowAdvancedOptions(QWidget* parent) {
    dlgAdvance dialog(parent);
    dialog.exec();
}

}  // namespace qb::app
