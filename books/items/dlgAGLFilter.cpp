/*
 * Builds the filter form for a ledger of a single period and turns its controls into an
 * ItemLedgerSettings. The constructor lays out the rows with the helpers of BookFilterDialog and
 * ties the period box to the date caption beside it. The OK button goes through ok(), which
 * replaces a zero period before it calls accepted(). settings() reads the controls afresh at each
 * call and corrects no period itself, so ok() has to run first.
 */
#include "books/items/dlgAGLFilter.h"

#include "basedata/lookup_lists.h"
#include "books/shell/filter_rows.h"
#include "common/coded_list_widgets.h"
#include "common/date_helpers.h"
#include "common/form_helpers.h"
#include "db/calendar.h"
#include "db/lookups.h"
#include "platform/entry_form/integer_box.h"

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

dlgAGLFilter::dlgAGLFilter(Db& db, QWidget* parent) : BookFilterDialog(db, parent) {
    setObjectName(QStringLiteral("dlgAGLFilter"));
    setWindowTitle(u("核算项目总账"));
    auto* grid = new QGridLayout;
    int row = 0;

    txtPeriod = FilterNumberBox(this, "txtPeriod");
    int year = 0;
    // The range starts at 0 because 0 stands for the current period until ok() replaces it. qMax
    // keeps the upper limit at 1 or more.
    txtPeriod->setRange(0, qMax(1, db::PeriodsInYear(db, year)));
    txtPeriod->setValue(m_prefs.currPeriod);
    lblDateRange = new QLabel(this);
    lblDateRange->setObjectName(QStringLiteral("lblDateRange"));
    // Must be set before the first UpdateItemLedgerDateRange() below: the member starts as true,
    // which would hide the caption.
    m_naturalMonths = db::IsNaturalYearMonthly(db);
    grid->addWidget(new QLabel(u("会计期间："), this), row, 0);
    grid->addLayout(widgetRow({txtPeriod, lblDateRange}), row++, 1);

    lstCls = new QComboBox(this);
    lstCls->setObjectName(QStringLiteral("lstCls"));
    basedata::FillAllItemClassesCombo(lstCls, db, false);
    grid->addWidget(new QLabel(u("项目类别："), this), row, 0);
    grid->addWidget(lstCls, row++, 1);

    QPushButton* lookStartObj = lookButton("btnLookStartObj");
    QPushButton* lookEndObj = lookButton("btnLookEndObj");
    // The class is read when the lambda runs, not here, so both item boxes follow the class
    // selected at that moment.
    const auto cls = [this] { return std::int32_t(lstCls->currentData().toInt()); };
    txtStartObj = itemBox("txtStartObj", lookStartObj, cls);
    txtEndObj = itemBox("txtEndObj", lookEndObj, cls);
    grid->addWidget(new QLabel(u("项目代码："), this), row, 0);
    grid->addLayout(widgetRow({txtStartObj, lookStartObj, new QLabel(u("至："), this), txtEndObj, lookEndObj}), row++, 1);

    accountRangeRow(grid, row, txtStartAcct, txtEndAcct);

    lstCy = ledgerCurrencyList(true);
    grid->addWidget(new QLabel(u("币别："), this), row, 0);
    grid->addWidget(lstCy, row++, 1);

    ChkHierObjs = FilterCheck(this, "ChkHierObjs", "汇总下级项目");
    grid->addWidget(ChkHierObjs, row++, 0, 1, 2);

    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(MakeOkCancelRow(this, [this] { ok(); }).row);
    connect(txtPeriod, &QLineEdit::textChanged, this, [this] { UpdateItemLedgerDateRange(); });
    // The period was set before the signal was connected, so the caption needs this first call.
    UpdateItemLedgerDateRange();
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Shows the dates of the chosen period, but only where periods are not calendar months. With 0 in
// the box and current period 5, the caption covers period 5; the box itself stays as typed.
void dlgAGLFilter::UpdateItemLedgerDateRange() {
    int period = boxValue(txtPeriod);
    if (period == 0)
        period = m_prefs.currPeriod;
    if (period > 0 && !m_naturalMonths) {
        db::AccountSetCalendar calendar(m_db);
        lblDateRange->setText(QLatin1Char('(') + common::PeriodDateRangeCaption(calendar, 0, period, period) +
                              QLatin1Char(')'));
        lblDateRange->setVisible(true);
    } else {
        lblDateRange->clear();
        lblDateRange->setVisible(false);
    }
}

void dlgAGLFilter::ok() {
    if (boxValue(txtPeriod) <= 0)
        txtPeriod->setText(QString::number(m_prefs.currPeriod));
    accepted();
}

ItemLedgerSettings dlgAGLFilter::settings() const {
    ItemLedgerSettings s;
    s.period = boxValue(txtPeriod);
    s.cls = std::int32_t(lstCls->currentData().toInt());
    s.fromObj = txtStartObj->text().trimmed();
    s.toObj = txtEndObj->text().trimmed();
    s.fromAcct = txtStartAcct->text().trimmed();
    s.toAcct = txtEndAcct->text().trimmed();
    const int data = common::GetComboItemData(lstCy);
    // 4 has to be tested before the clamp, which would turn it into 2. Other values are held to
    // 0..2, so 3 gives 2 and -1 gives 0.
    s.mode = data == 4 ? BookCyMode::AllColumns : BookCyMode(qBound(0, data, 2));
    s.cyCode = common::ComboItemCode(lstCy);
    s.cyName = common::ComboItemName(lstCy);
    s.currencies = ListedCurrencies(lstCy);
    s.rollUp = ChkHierObjs->isChecked();
    return s;
}

}  // namespace qb::books
