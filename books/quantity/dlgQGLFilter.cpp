/*
 * Builds the filter dialog of the quantity-amount general ledger, loads its defaults from the
 * account set and hands the choices out as a value. The constructor lays out the controls, then
 * applies period bounds and decimals from preferences and options, and only then connects the
 * signals. m_currPeriod stands in wherever a period is blank. ok() fills blank periods and saves
 * the decimals before it reports acceptance; the window then reads settings().
 */
#include "books/quantity/dlgQGLFilter.h"

#include "books/shell/filter_rows.h"
#include "common/form_helpers.h"
#include "common/pickers.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "platform/entry_form/integer_box.h"

#include <QCheckBox>
#include <QGridLayout>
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

dlgQGLFilter::dlgQGLFilter(QWidget* parent) : FilterDialog(parent) {
    setObjectName(QStringLiteral("dlgQGLFilter"));
    setWindowTitle(u("数量金额总账"));
    auto* main = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    main->addLayout(grid);
    int row = 0;
    m_startPeriod = FilterNumberBox(this, "txtStartPeriod");
    m_endPeriod = FilterNumberBox(this, "txtEndPeriod");
    m_dateRange = new QLabel(this);
    m_dateRange->setObjectName(QStringLiteral("lblDateRange"));
    grid->addWidget(new QLabel(u("会计期间："), this), row, 0);
    grid->addLayout(FilterRow({m_startPeriod, new QLabel(u("至："), this), m_endPeriod, m_dateRange}), row++, 1);
    for (int i = 0; i < 2; ++i) {
        m_acct[i] = new QLineEdit(this);
        m_acct[i]->setObjectName(QStringLiteral("txtAcct%1").arg(i));
        m_lookAcct[i] = MakeLookButton(this, i == 0 ? "btnLookAcct0" : "btnLookAcct1", true);
        addAccountLookUp(m_acct[i], m_lookAcct[i]);
    }
    grid->addWidget(new QLabel(u("会计科目："), this), row, 0);
    grid->addLayout(FilterRow({m_acct[0], m_lookAcct[0], new QLabel(u("到："), this), m_acct[1], m_lookAcct[1]}),
                    row++, 1);
    m_showObj = FilterCheck(this, "optShowObj", "显示核算项目");
    m_showSum = FilterCheck(this, "optShowSum", "逐级汇总数量");
    m_showPrice = FilterCheck(this, "optShowPrice", "显示汇总后的平均单价");
    for (QCheckBox* c : {m_showObj, m_showSum, m_showPrice})
        grid->addWidget(c, row++, 0, 1, 2);
    m_qtyDecimals = FilterNumberBox(this, "IntNo", 50);
    m_qtyDecimals->setRange(0, 8);
    grid->addLayout(FilterRow({new QLabel(u("数量列的内容显示"), this), m_qtyDecimals, new QLabel(u("位小数位"), this)}),
                    row++, 0, 1, 2);
    m_priceDecimals = FilterNumberBox(this, "IntPrice", 50);
    m_priceDecimals->setRange(0, 6);
    grid->addLayout(FilterRow({new QLabel(u("单价列的内容显示"), this), m_priceDecimals, new QLabel(u("位小数位"), this)}),
                    row++, 0, 1, 2);
    const OkCancelRow buttons = MakeOkCancelRow(this, [this] { ok(); });
    main->addLayout(buttons.row);

    // Without an open account set these defaults stand: m_currPeriod stays 1, so both period boxes
    // offer only 1.
    int lowest = 1;
    bool enabled = true;
    if (db::CurrentDb()) {
        m_currPeriod = std::max(1, int(db::GetPref(6).toInt()));
        // Pref 4 is the lower bound only while pref 3 equals pref 5; otherwise, or when pref 4 is
        // 0, the range starts at 1. With pref 4 at 4 and the current period 7, the boxes take 4 to
        // 7.
        lowest = db::GetPref(3).toInt() == db::GetPref(5).toInt() && db::GetPref(4).toInt() > 0
                     ? int(db::GetPref(4).toInt())
                     : 1;
        enabled = db::GetPref(37).toBool();
        // Stored decimals are clamped to the limits of the boxes: a stored 12 shows as 8 for
        // quantities and 6 for prices.
        m_qtyDecimals->setValue(std::clamp(int(db::GetOption(QStringLiteral("GL_QtyNum")).toInt()), 0, 8));
        m_priceDecimals->setValue(std::clamp(int(db::GetOption(QStringLiteral("GL_PriceNum")).toInt()), 0, 6));
    }
    for (IntegerBox* b : {m_startPeriod, m_endPeriod}) {
        // The minimum is capped at the current period, so the range cannot turn round: lowest 5
        // with current period 3 gives 3 to 3.
        b->setRange(std::min(lowest, m_currPeriod), m_currPeriod);
        b->setValue(m_currPeriod);
        b->setEnabled(enabled);
    }
    m_showPrice->setEnabled(false);
    m_priceDecimals->setEnabled(false);
    // Each click clears the average-price box, so switching the sums on again does not bring back
    // an earlier price choice.
    connect(m_showSum, &QCheckBox::clicked, this, [this](bool on) {
        m_showPrice->setEnabled(on);
        m_priceDecimals->setEnabled(on);
        m_showPrice->setChecked(false);
    });
    // The box just edited wins: 5 to 3 becomes 5 to 5 after editing the start, 3 to 3 after
    // editing the end. setText() emits no editingFinished, so the two handlers do not set each
    // other off.
    connect(m_startPeriod, &QLineEdit::editingFinished, this, [this] {
        if (!m_endPeriod->isBlank() && m_endPeriod->value() < m_startPeriod->value())
            m_endPeriod->setText(m_startPeriod->text());
        refreshDateRange();
    });
    connect(m_endPeriod, &QLineEdit::editingFinished, this, [this] {
        if (!m_startPeriod->isBlank() && m_endPeriod->value() < m_startPeriod->value())
            m_startPeriod->setText(m_endPeriod->text());
        refreshDateRange();
    });
    refreshDateRange();
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// setText() emits no editingFinished, so the label is refreshed by hand and the other bound stays
// as it is.
void dlgQGLFilter::setStartPeriod(int period) {
    m_startPeriod->setText(QString::number(period));
    refreshDateRange();
}

void dlgQGLFilter::setEndPeriod(int period) {
    m_endPeriod->setText(QString::number(period));
    refreshDateRange();
}

void dlgQGLFilter::refreshDateRange() {
    ShowPeriodDates(m_dateRange, db::CurrentDb(), m_startPeriod->isBlank() ? 0 : int(m_startPeriod->value()),
                    m_endPeriod->isBlank() ? 0 : int(m_endPeriod->value()), m_currPeriod);
}

// Reads the controls without changing them. A period not above zero yields the current one, so
// this also works before ok() has run, as in the window's constructor.
QtyGeneralLedgerSettings dlgQGLFilter::settings() const {
    QtyGeneralLedgerSettings s;
    s.startPeriod = m_startPeriod->value() > 0 ? int(m_startPeriod->value()) : m_currPeriod;
    s.endPeriod = m_endPeriod->value() > 0 ? int(m_endPeriod->value()) : m_currPeriod;
    s.acctFrom = m_acct[0]->text().trimmed();
    s.acctTo = m_acct[1]->text().trimmed();
    s.showItems = m_showObj->isChecked();
    s.showSums = m_showSum->isChecked();
    s.showPrice = m_showSum->isChecked() && m_showPrice->isChecked();
    s.qtyDecimals = int(m_qtyDecimals->value());
    s.priceDecimals = int(m_priceDecimals->value());
    return s;
}

// The order of the bounds is not checked here; RequeryQtyGeneralLedger() raises an end that lies
// below the start.
void dlgQGLFilter::ok() {
    for (IntegerBox* b : {m_startPeriod, m_endPeriod})
        if (b->isBlank() || b->value() <= 0)
            b->setText(QString::number(m_currPeriod));
    db::SetOption(QStringLiteral("GL_QtyNum"), Value(std::int64_t(m_qtyDecimals->value())));
    db::SetOption(QStringLiteral("GL_PriceNum"), Value(std::int64_t(m_priceDecimals->value())));
    accepted();
}

}  // namespace qb::books
