#include "books/items/dlgAGLFilter.h"

#include "basedata/lookup_lists.h"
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

    txtPeriod = new IntegerBox(this);
    txtPeriod->setObjectName(QStringLiteral("txtPeriod"));
    txtPeriod->setMaximumWidth(70);
    int year = 0;
    txtPeriod->setRange(0, qMax(1, db::PeriodsInYear(db, year)));
    txtPeriod->setValue(m_prefs.currPeriod);
    lblDateRange = new QLabel(this);
    lblDateRange->setObjectName(QStringLiteral("lblDateRange"));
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
    txtStartObj = itemBox("txtStartObj", lookStartObj);
    txtEndObj = itemBox("txtEndObj", lookEndObj);
    grid->addWidget(new QLabel(u("项目代码："), this), row, 0);
    grid->addLayout(widgetRow({txtStartObj, lookStartObj, new QLabel(u("至："), this), txtEndObj, lookEndObj}), row++, 1);

    QPushButton* lookStartAcct = lookButton("btnLookStartAcct");
    QPushButton* lookEndAcct = lookButton("btnLookEndAcct");
    txtStartAcct = accountBox("txtStartAcct", lookStartAcct);
    txtEndAcct = accountBox("txtEndAcct", lookEndAcct);
    grid->addWidget(new QLabel(u("会计科目："), this), row, 0);
    grid->addLayout(widgetRow({txtStartAcct, lookStartAcct, new QLabel(u("至："), this), txtEndAcct, lookEndAcct}), row++, 1);

    lstCy = new QComboBox(this);
    lstCy->setObjectName(QStringLiteral("lstCy"));
    basedata::FillCurrencyCombo(lstCy, db, true, false);
    if (lstCy->count() >= 2)
        common::AddComboItem(lstCy, u("(所有币别多栏式)"), QString(), 4);
    lstCy->setCurrentIndex(0);
    grid->addWidget(new QLabel(u("币别："), this), row, 0);
    grid->addWidget(lstCy, row++, 1);

    ChkHierObjs = new QCheckBox(u("汇总下级项目"), this);
    ChkHierObjs->setObjectName(QStringLiteral("ChkHierObjs"));
    grid->addWidget(ChkHierObjs, row++, 0, 1, 2);

    QPushButton *okButton = nullptr, *cancelButton = nullptr;
    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(okCancelRow(okButton, cancelButton));
    connect(okButton, &QPushButton::clicked, this, [this] { ok(); });
    connect(txtPeriod, &QLineEdit::textChanged, this, [this] { UpdateItemLedgerDateRange(); });
    UpdateItemLedgerDateRange();
    common::PrepareForm(this, common::FormFlags::Dialog);
}

QLineEdit* dlgAGLFilter::itemBox(const char* name, QPushButton* look) {
    auto* box = new QLineEdit(this);
    box->setObjectName(QString::fromLatin1(name));
    connect(look, &QPushButton::clicked, this, [this, box, look] {
        // The button springs back; the picker opens at the typed code.
        if (!look->isChecked())
            return;
        look->setChecked(false);
        box->setFocus();
        QString code = box->text().trimmed();
        bool needDetail = false;
        if (db::PickItemOfClass(m_db, std::int32_t(lstCls->currentData().toInt()), code, needDetail))
            box->setText(code);
    });
    m_lookups.push_back({box, look});
    return box;
}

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
    s.mode = data == 4 ? BookCyMode::AllColumns : BookCyMode(qBound(0, data, 2));
    s.cyCode = common::ComboItemCode(lstCy);
    s.cyName = common::ComboItemName(lstCy);
    for (int i = 0; i < lstCy->count(); ++i) {
        const int d = common::GetComboItemData(lstCy, i);
        if (d == 0 || d == 1)
            s.currencies.push_back({common::ComboItemCode(lstCy, i), common::ComboItemName(lstCy, i)});
    }
    s.rollUp = ChkHierObjs->isChecked();
    return s;
}

}  // namespace qb::books
