/*
 * Builds the filter dialog of the counter-account summary and turns its boxes into the values the
 * generator takes. The constructor creates the controls, fills them from the current database and
 * only then connects the date label. filter() gathers the choices for a build, with the condition
 * borrowed from the detail-ledger filter, while snapshot() and applySnapshot() let the summary
 * window save and restore a smaller part of them. ok() puts the periods in order and stores the
 * split option before the dialog is accepted.
 */
#include "books/counter/dlgSideAcSumFlt.h"

#include "basedata/lookup_lists.h"
#include "books/balances/balance_books.h"
#include "books/subledger/dlgSLFilter.h"
#include "books/shell/filter_rows.h"
#include "books/subledger/frmSubLdg.h"
#include "common/app_session.h"
#include "common/coded_list_widgets.h"
#include "common/date_helpers.h"
#include "common/form_helpers.h"
#include "common/pickers.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "db/glpref.h"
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

dlgSideAcSumFlt::dlgSideAcSumFlt(QWidget* parent) : FilterDialog(parent) {
    setObjectName(QStringLiteral("dlgSideAcSumFlt"));
    setWindowTitle(u("过滤条件"));
    Db* db = db::CurrentDb();

    auto* main = new QVBoxLayout(this);
    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* grid = new QGridLayout(frame);
    int row = 0;

    auto* acctLabel = new QLabel(u("现金、银行存款科目代码范围："), frame);
    acctLabel->setObjectName(QStringLiteral("lblStartAcct"));
    grid->addWidget(acctLabel, row++, 0, 1, 2);
    m_startAcct = new QLineEdit(frame);
    m_startAcct->setObjectName(QStringLiteral("txtStartAcct"));
    m_endAcct = new QLineEdit(frame);
    m_endAcct->setObjectName(QStringLiteral("txtEndAcct"));
    m_lookStartAcct = MakeLookButton(frame, "btnLookStartAcct");
    m_lookEndAcct = MakeLookButton(frame, "btnLookEndAcct");
    auto* to = new QLabel(u("至"), frame);
    to->setObjectName(QStringLiteral("lblEndAcct"));
    auto* accts = new QHBoxLayout;
    accts->addWidget(m_startAcct);
    accts->addWidget(m_lookStartAcct);
    accts->addWidget(to);
    accts->addWidget(m_endAcct);
    accts->addWidget(m_lookEndAcct);
    grid->addLayout(accts, row++, 0, 1, 2);

    m_startPeriod = new IntegerBox(frame);
    m_startPeriod->setObjectName(QStringLiteral("txtStartPeriod"));
    m_endPeriod = new IntegerBox(frame);
    m_endPeriod->setObjectName(QStringLiteral("txtEndPeriod"));
    m_dateRange = new QLabel(frame);
    m_dateRange->setObjectName(QStringLiteral("lblDateRange"));
    grid->addWidget(new QLabel(u("会计期间："), frame), row, 0);
    grid->addLayout(FilterRow({m_startPeriod, new QLabel(u("至"), frame), m_endPeriod, m_dateRange}), row++, 1);

    m_cy = new QComboBox(frame);
    m_cy->setObjectName(QStringLiteral("lstCy"));
    grid->addWidget(new QLabel(u("币别："), frame), row, 0);
    grid->addWidget(m_cy, row++, 1);

    m_level = new IntegerBox(frame);
    m_level->setObjectName(QStringLiteral("txtAcctLevel"));
    auto* level = new QHBoxLayout;
    level->addWidget(m_level);
    level->addStretch();
    grid->addWidget(new QLabel(u("对方科目级别："), frame), row, 0);
    grid->addLayout(level, row++, 1);

    // `row` is captured by reference, so each check box takes the next free grid row.
    auto check = [&](const char* name, const char* caption) {
        QCheckBox* c = FilterCheck(frame, name, caption);
        grid->addWidget(c, row++, 0, 1, 2);
        return c;
    };
    m_moreSideAc = check("optMoreSideAcRecord", "分行显示多个对方科目记录");
    m_forwardNext = check("optForwardNext", "打印“承前页/过次页”");
    m_unposted = check("optUnposted", "包括未过账凭证");
    main->addWidget(frame);

    const OkCancelRow buttons = MakeOkCancelRow(this, [this] { ok(); }, OkCancelNames::enterPressesOk());
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;
    main->addLayout(buttons.row);

    // Load: the currency list, the period and level bounds, the split option.
    int periodCount = 12;
    // Without a database the currency list stays empty and the period boxes keep the fallback of
    // 12 periods.
    if (db) {
        basedata::FillCurrencyCombo(m_cy, *db, false, true);
        // Side-by-side currency columns are offered when the list has two entries or more. The
        // data value 4 is what currencyMode() maps to AllInColumns.
        if (m_cy->count() >= 2)
            m_cy->addItem(u("(所有币别多栏式)"), 4);
        m_currPeriod = std::max(1, int(db::GetPref(6).toInt()));
        int year = 0;
        periodCount = std::max(1, db::PeriodsInYear(*db, year));
        // A failed read or a missing value leaves the split option unchecked.
        const Value split = db->scalar(QStringLiteral("SELECT FSubLdgMoreSideAcRecord FROM GLPref")).valueOr(Value());
        m_moreSideAc->setChecked(!split.isMissing() && split.toBool());
    }
    m_cy->setCurrentIndex(0);
    for (IntegerBox* box : {m_startPeriod, m_endPeriod}) {
        // The range is set before the value, and the value is clipped to it: a current period of
        // 13 in a year of 12 periods shows 12.
        box->setRange(1, periodCount);
        box->setValue(std::min(m_currPeriod, periodCount));
    }
    // The summary folds to first-level opposite accounts unless asked for
    // more detail.
    m_level->setRange(1, std::max(1, common::CurrentSession.codeLevels));
    m_level->setValue(1);

    // Connected after the boxes have their first values, so the label needs the one explicit
    // refresh further down.
    connect(m_startPeriod, &QLineEdit::textChanged, this, [this] { refreshDateRangeLabel(); });
    connect(m_endPeriod, &QLineEdit::textChanged, this, [this] { refreshDateRangeLabel(); });
    addAccountLookUp(m_startAcct, m_lookStartAcct);
    addAccountLookUp(m_endAcct, m_lookEndAcct);

    refreshDateRangeLabel();
    common::PrepareForm(this, common::FormFlags::Dialog);
}

QString dlgSideAcSumFlt::SqlWhere() const {
    // A detail-ledger filter that was never loaded has no condition rows.
    return SubLedgerLauncher::filterLoaded() ? SubLedgerLauncher::filter().SqlWhere() : QString();
}

int dlgSideAcSumFlt::startPeriod() const {
    return m_startPeriod->isBlank() ? 0 : int(m_startPeriod->value());
}

int dlgSideAcSumFlt::endPeriod() const {
    return m_endPeriod->isBlank() ? 0 : int(m_endPeriod->value());
}

// Setting the text fires textChanged when it differs, so the date label follows without a call
// here.
void dlgSideAcSumFlt::setPeriods(int start, int end) {
    m_startPeriod->setText(QString::number(start));
    m_endPeriod->setText(QString::number(end));
}

int dlgSideAcSumFlt::accountLevel() const {
    // A blank level counts as 1, the same level the dialog starts with.
    return m_level->isBlank() ? 1 : int(m_level->value());
}

CurrencyMode dlgSideAcSumFlt::currencyMode() const {
    // The item data, not the position, decides the mode. An empty list gives 0 and so the base
    // currency, as does a value without a case here.
    switch (m_cy->currentData().toInt()) {
    case 1: return CurrencyMode::Foreign;
    case 3: return CurrencyMode::All;
    case 4: return CurrencyMode::AllInColumns;
    default: return CurrencyMode::Base;
    }
}

int dlgSideAcSumFlt::currencyEntries() const {
    return m_cy->count();
}

QString dlgSideAcSumFlt::currencyEntryName(int index) const {
    return common::ComboItemName(m_cy, index);
}

QString dlgSideAcSumFlt::currencyEntryCode(int index) const {
    return common::ComboItemCode(m_cy, index);
}

QString dlgSideAcSumFlt::currencyCaption() const {
    const int data = m_cy->currentData().toInt();
    // Data above 1 marks the entries that stand for several currencies; these share one caption,
    // while a single currency shows its own name.
    return data > 1 ? QStringLiteral("所有货币") : common::ComboItemName(m_cy);
}

// Collects the choices as they stand in the boxes. A blank period goes over as 0.
SideAcctSumFilter dlgSideAcSumFlt::filter() const {
    SideAcctSumFilter f;
    SubLedgerFilter& b = f.base;
    b.startPeriod = startPeriod();
    b.endPeriod = endPeriod();
    b.currencyMode = currencyMode();
    b.currency = common::ComboItemCode(m_cy);
    // Entries with data 0 or 1 are single currencies. The collective entries are left out, because
    // the window lays out one set of columns per code in this list.
    for (int i = 0; i < m_cy->count(); ++i) {
        const int data = m_cy->itemData(i).toInt();
        if (data == 0 || data == 1)
            b.currencies << common::ComboItemCode(m_cy, i);
    }
    b.detail = true;
    b.acctFrom = m_startAcct->text().trimmed();
    b.acctTo = m_endAcct->text().trimmed();
    b.includeUnposted = m_unposted->isChecked();
    b.splitSideAccounts = m_moreSideAc->isChecked();
    b.forwardLines = m_forwardNext->isChecked();
    // The condition is copied at this moment, so a later change to the detail-ledger filter does
    // not reach a summary already taken.
    if (SubLedgerLauncher::filterLoaded())
        b.condition = SubLedgerLauncher::filter().filter().condition;
    const int length = LevelCodeLength(accountLevel());
    // With no usable length for the level, sideCodeLength keeps the default of its type.
    if (length > 0)
        f.sideCodeLength = length;
    return f;
}

// Holds the range choices alone. The level, the split option and the carry-line option are not
// part of it, so applySnapshot() leaves those three boxes as the user last set them.
SideAcctSumSnapshot dlgSideAcSumFlt::snapshot() const {
    SideAcctSumSnapshot s;
    s.startPeriod = startPeriod();
    s.endPeriod = endPeriod();
    s.currencyIndex = m_cy->currentIndex();
    s.acctFrom = m_startAcct->text();
    s.acctTo = m_endAcct->text();
    s.includeUnposted = m_unposted->isChecked();
    return s;
}

void dlgSideAcSumFlt::applySnapshot(const SideAcctSumSnapshot& s) {
    setPeriods(s.startPeriod, s.endPeriod);
    // The index is checked against the present list; one that no longer fits leaves the current
    // choice in place.
    if (s.currencyIndex >= 0 && s.currencyIndex < m_cy->count())
        m_cy->setCurrentIndex(s.currencyIndex);
    m_startAcct->setText(s.acctFrom);
    m_endAcct->setText(s.acctTo);
    m_unposted->setChecked(s.includeUnposted);
}

void dlgSideAcSumFlt::refreshDateRangeLabel() {
    ShowPeriodDates(m_dateRange, db::CurrentDb(), startPeriod(), endPeriod(), m_currPeriod);
}

void dlgSideAcSumFlt::ok() {
    // The periods are ordered first, so whoever reads the dialog after accepted() finds them
    // already in order.
    OrderPeriods(m_startPeriod, m_endPeriod, m_currPeriod);
    // The split choice is the set's own setting; a failure to store it
    // leaves the summary to build all the same.
    if (Db* db = db::CurrentDb())
        (void)db->exec(QStringLiteral("UPDATE GLPref SET FSubLdgMoreSideAcRecord = ?"), {m_moreSideAc->isChecked()});
    accepted();
}

}  // namespace qb::books
