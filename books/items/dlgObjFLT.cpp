/*
 * Collects the conditions of an item detail query: periods, account and item ranges, class,
 * currency, sort order and the summing options. The constructor builds the rows and connects the
 * controls that depend on each other, such as the end period that follows the start period and the
 * currency that can lock the box for unposted vouchers. UpdateItemDetailDateRange() keeps the date
 * caption in step with the periods. ok() fills blank periods, checks their order and the range
 * texts, and calls accepted() only when all pass. settings() copies the controls as they stand.
 */
#include "books/items/dlgObjFLT.h"

#include "basedata/lookup_lists.h"
#include "books/shell/filter_rows.h"
#include "common/app_session.h"
#include "common/coded_list_widgets.h"
#include "common/date_helpers.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "db/calendar.h"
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
#include <QVBoxLayout>

namespace qb::books {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

dlgObjFLT::dlgObjFLT(Db& db, QWidget* parent) : BookFilterDialog(db, parent) {
    setObjectName(QStringLiteral("dlgObjFLT"));
    setWindowTitle(u(kItemDetailCaption));
    auto* grid = new QGridLayout;
    int row = 0;
    int year = 0;
    const int periods = qMax(1, db::PeriodsInYear(db, year));
    // A current period outside the year is pulled to the nearest valid one. The boxes themselves
    // accept 0 too, which the caption reads as the current period.
    const int current = qBound(1, m_prefs.currPeriod, periods);
    for (int i = 0; i < 2; ++i) {
        txtPeriod[i] = FilterNumberBox(this, i == 0 ? "txtPeriod0" : "txtPeriod1");
        txtPeriod[i]->setRange(0, periods);
        txtPeriod[i]->setValue(current);
        txtPeriod[i]->setEnabled(m_prefs.enabled);
    }
    lblDateRange = new QLabel(this);
    lblDateRange->setObjectName(QStringLiteral("lblDateRange"));
    grid->addWidget(new QLabel(u("会计期间："), this), row, 0);
    grid->addLayout(widgetRow({txtPeriod[0], new QLabel(u("至："), this), txtPeriod[1], lblDateRange}), row++, 1);

    accountRangeRow(grid, row, txtStartAcct, txtEndAcct, "　　　至");

    lstCls = new QComboBox(this);
    lstCls->setObjectName(QStringLiteral("lstCls"));
    basedata::FillAllItemClassesCombo(lstCls, db, false);
    // Class 2 is preselected when the list has it. Otherwise findData() gives -1 and the selection
    // stays as the fill left it.
    if (const int departments = lstCls->findData(2); departments >= 0)
        lstCls->setCurrentIndex(departments);
    grid->addWidget(new QLabel(u("项目类别："), this), row, 0);
    grid->addWidget(lstCls, row++, 1);

    QPushButton* lookStartObj = lookButton("btnLookStartObj");
    QPushButton* lookEndObj = lookButton("btnLookEndObj");
    // Read at each call, so the item boxes follow a later change of class.
    const auto cls = [this] { return std::int32_t(common::GetComboItemData(lstCls)); };
    txtStartObj = itemBox("txtStartObj", lookStartObj, cls);
    txtEndObj = itemBox("txtEndObj", lookEndObj, cls);
    grid->addWidget(new QLabel(u("项目代码："), this), row, 0);
    grid->addLayout(widgetRow({txtStartObj, lookStartObj, new QLabel(u("　　　至"), this), txtEndObj, lookEndObj}), row++, 1);

    lstCy = new QComboBox(this);
    lstCy->setObjectName(QStringLiteral("lstCy"));
    basedata::FillCurrencyCombo(lstCy, db, true, false);
    grid->addWidget(new QLabel(u("币别："), this), row, 0);
    grid->addWidget(lstCy, row++, 1);
    lstOrder = makeOrderList();
    grid->addWidget(new QLabel(u("排序："), this), row, 0);
    grid->addWidget(lstOrder, row++, 1);

    chkSumGenAcct = FilterCheck(this, "chkSumGenAcct", "汇总到第");
    txtAcctLevel = FilterNumberBox(this, "txtAcctLevel", 50);
    // The deepest level on offer is one less than the number of code levels: 4 levels allow 1 to
    // 3. With a single level the range is held at 1 to 1.
    txtAcctLevel->setRange(1, qMax(1, common::CurrentSession.codeLevels - 1));
    txtAcctLevel->setValue(1);
    txtAcctLevel->setEnabled(false);
    grid->addLayout(widgetRow({chkSumGenAcct, txtAcctLevel, new QLabel(u("级科目"), this)}), row++, 0, 1, 2);
    chkIncludeUnPostedVch = FilterCheck(this, "chkIncludeUnPostedVch", "包括未过账凭证");
    grid->addWidget(chkIncludeUnPostedVch, row++, 0, 1, 2);
    ChkHierObjs = FilterCheck(this, "ChkHierObjs", "汇总下级项目");
    grid->addWidget(ChkHierObjs, row++, 0, 1, 2);

    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(MakeOkCancelRow(this, [this] { ok(); }).row);

    // textEdited fires for the user's typing only. Each edit of the start period overwrites the
    // end period, so 3 to 6 becomes 4 to 4 when 4 is typed. A longer range therefore has to be
    // entered start first.
    connect(txtPeriod[0], &QLineEdit::textEdited, this, [this] {
        txtPeriod[1]->setText(txtPeriod[0]->text());
        UpdateItemDetailDateRange();
    });
    connect(txtPeriod[1], &QLineEdit::textEdited, this, [this] { UpdateItemDetailDateRange(); });
    connect(chkSumGenAcct, &QCheckBox::toggled, txtAcctLevel, &QWidget::setEnabled);
    // Connected after the list is filled, so filling it does not run currencyChanged().
    connect(lstCy, &QComboBox::currentIndexChanged, this, [this] { currencyChanged(); });
    UpdateItemDetailDateRange();
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Sets both periods to the same value. setText() emits no textEdited, so the caption has to be
// updated here.
void dlgObjFLT::setStartPeriod(int period) {
    txtPeriod[0]->setText(QString::number(period));
    txtPeriod[1]->setText(QString::number(period));
    UpdateItemDetailDateRange();
}

// Works on copies of the two periods, so the boxes keep what was typed. 0 is read as the current
// period and a reversed pair is swapped: a start of 0 with current period 5 and an end of 3 shows
// the dates of periods 3 to 5. The caption is hidden when a period is still not above 0 or when
// periods are calendar months.
void dlgObjFLT::UpdateItemDetailDateRange() {
    int a = boxValue(txtPeriod[0]), b = boxValue(txtPeriod[1]);
    if (a == 0)
        a = m_prefs.currPeriod;
    if (b == 0)
        b = m_prefs.currPeriod;
    if (b < a)
        std::swap(a, b);
    if (a <= 0 || b <= 0 || db::IsNaturalYearMonthly(m_db)) {
        lblDateRange->clear();
        lblDateRange->setVisible(false);
        return;
    }
    db::AccountSetCalendar calendar(m_db);
    lblDateRange->setText(QStringLiteral("(") + common::PeriodRangeCaption(calendar, 0, a, b, false) +
                          QStringLiteral(")"));
    lblDateRange->setVisible(true);
}

void dlgObjFLT::currencyChanged() {
    if (lstCy->count() < 3)
        return;
    // Entry 2 excludes unposted vouchers: their box is unticked and locked. Choosing another
    // currency unlocks it but does not restore an earlier tick.
    const bool composite = common::GetComboItemData(lstCy) == 2;
    if (composite)
        chkIncludeUnPostedVch->setChecked(false);
    chkIncludeUnPostedVch->setEnabled(!composite);
}

void dlgObjFLT::ok() {
    // Has to come before the order check, so that the check sees the periods that will really be
    // used.
    FillBlankPeriods({txtPeriod[0], txtPeriod[1]}, m_prefs.currPeriod);
    if (!PeriodsInOrder(txtPeriod[0], txtPeriod[1]))
        return;
    // An apostrophe in any of the four range boxes stops the run with a message. The text stays as
    // typed for the user to correct.
    for (const QLineEdit* box : {txtStartAcct, txtEndAcct, txtStartObj, txtEndObj}) {
        if (box->text().contains(QLatin1Char('\''))) {
            common::ShowInfo(kBadQueryText);
            return;
        }
    }
    accepted();
}

ItemDetailSettings dlgObjFLT::settings() const {
    ItemDetailSettings s;
    s.startPeriod = boxValue(txtPeriod[0]);
    s.endPeriod = boxValue(txtPeriod[1]);
    s.cls = std::int32_t(common::GetComboItemData(lstCls));
    s.clsName = lstCls->currentText();
    s.startObj = txtStartObj->text().trimmed();
    s.endObj = txtEndObj->text().trimmed();
    s.startAcct = txtStartAcct->text().trimmed();
    s.endAcct = txtEndAcct->text().trimmed();
    // Entry data outside 0..3 is held to the nearest end, so the cast starts from a value in that
    // range.
    s.mode = BookCyMode(qBound(0, int(common::GetComboItemData(lstCy)), 3));
    s.cyCode = common::ComboItemCode(lstCy);
    s.cyName = common::ComboItemName(lstCy);
    s.accountFirst = lstOrder->currentData().toInt() != 0;
    s.sumAccounts = chkSumGenAcct->isChecked();
    // Filled in whether or not summing is ticked, so the level counts only together with
    // sumAccounts. It is held at 1 or more.
    s.acctLevel = qMax(1, boxValue(txtAcctLevel));
    s.rollUp = ChkHierObjs->isChecked();
    s.unposted = chkIncludeUnPostedVch->isChecked();
    return s;
}

}  // namespace qb::books
