// The opening asset card window: showing and reading a card, the field
// rules, the splits, OK and the moves.  Its pages are built in
// dlgFAInitCard_build.cpp.
#include "assets/dlgFAInitCard.h"

#include "assets/form_parts.h"
#include "admin/admin_globals.h"
#include "assets/code_tables.h"
#include "assets/dlgFACodeLists.h"
#include "assets/dlgFADeprFormula.h"
#include "assets/dlgFAExtra.h"
#include "assets/dlgFASplits.h"
#include "basedata/lookup_lists.h"
#include "common/app_session.h"
#include "common/coded_list_widgets.h"
#include "common/messages.h"
#include "common/pickers.h"
#include "common/form_helpers.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/lookups.h"
#include "platform/current_error.h"
#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/date_box.h"
#include "platform/sql/db.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace qb::assets {

// The order matters here: the context is read before the load that needs it, and the pages, lists
// and the accessory dialog must exist before showCard writes into them. A tag that is blank or
// can't be loaded leads to a blank card, and the window then behaves as one for adding.
dlgFAInitCard::dlgFAInitCard(Db& db, const QString& tag, QWidget* parent) : QDialog(parent), m_db(db) {
    m_card.drift = admin::DriftRegime;
    setObjectName(m_card.drift ? QStringLiteral("dlgFAInitCardDrift") : QStringLiteral("dlgFAInitCard"));
    setWindowTitle(u("固定资产卡片"));
    m_ctx = ReadCardContext(db, common::CurrentSession.depreciationOn != 0);
    build();
    fillLists();
    m_extra = new dlgFAExtra(this);

    std::optional<OpeningCard> loaded;
    if (!tag.trimmed().isEmpty()) {
        auto r = LoadOpeningCard(db, tag, m_card.drift, m_ctx);
        if (r)
            loaded = std::move(*r);
        ClearCurrentError();
    }
    if (loaded) {
        showCard(*loaded);
    } else {
        // A new card: the basis of type 2 with the whole remainder taken.
        OpeningCard blank;
        blank.drift = m_card.drift;
        showCard(blank);
    }
    // Judged by the card shown, not by the tag asked for, so a failed load also gives the captions
    // for a new card and hides the move buttons.
    const bool isNew = m_card.tag.isEmpty();
    m_ok->setText(isNew ? u("增加") : u("确定"));
    m_cancel->setText(isNew ? u("关闭") : u("取消"));
    for (QPushButton* b : m_move)
        b->setVisible(!isNew);
    m_changed = false;
    m_tabs->setCurrentIndex(0);
    m_id->setFocus();
    common::PrepareForm(this, common::FormFlags::Dialog);
}

dlgFAInitCard::~dlgFAInitCard() = default;

// ---- showing and reading --------------------------------------------------------------

void dlgFAInitCard::showCard(const OpeningCard& c) {
    // Filling a box can set off the same slots as typing. While m_loading is set they neither mark
    // the card changed nor recompute from a half-filled window.
    m_loading = true;
    m_card = c;
    m_card.drift = admin::DriftRegime;
    m_id->setText(c.tag.isEmpty() ? c.id : c.tag);
    m_name->setText(c.name);
    m_assetAcct->setText(c.assetAcct);
    m_deprAcct->setText(c.deprAcct);
    m_devalueAcct->setText(c.devalueAcct);
    m_model->setText(c.model);
    m_use->setText(c.use);
    m_location->setText(c.location);
    m_factory->setText(c.factory);
    m_remark->setText(c.remark);
    m_produceDate->setDate(c.produceDate);
    if (c.produceDate.isNull())
        m_produceDate->clear();
    m_date->setDate(c.entryDate.isValid() ? c.entryDate : QDate());
    m_group->setCurrentIndex(c.group ? m_group->findData(*c.group) : -1);
    // Statuses run from 1 to 4 and the list counts from 0, so status 2 selects row 1 and an
    // out-of-range 7 falls to the last row. readCard adds the 1 back.
    m_status->setCurrentIndex(std::clamp(c.status, 1, 4) - 1);
    m_alter->setCurrentIndex(c.alter ? m_alter->findData(*c.alter) : -1);
    m_method->setCurrentIndex(std::clamp(c.method, 0, 4));
    m_jobUnit->setText(c.jobUnit);
    // A life of 0 is shown as an empty box just on a card that has neither tag nor code yet; on an
    // existing card the 0 is shown.
    m_life->setText(c.life == 0 && c.tag.isEmpty() && c.id.isEmpty() ? QString() : numberText(c.life));
    m_periods->setText(numberText(c.periods));
    // Departments.
    m_savedDept.clear();
    common::SelectItemListByCode(m_dept, c.dept);
    (c.severalDepts ? m_moreDept : m_oneDept)->setChecked(true);
    setDeptMode(c.severalDepts);
    // Entry value.
    if (!c.entryCy.isEmpty())
        common::SelectComboByCode(m_cy, c.entryCy);
    m_rate->setText(c.entryRateText);
    m_orgValFor->setValue(c.entryAmountFor);
    m_orgValService->setValue(c.orgValService);
    m_deprService->setValue(c.deprService);
    m_devalueService->setValue(c.devalueService);
    // The switches run once the boxes hold the card (below), with nothing
    // kept aside from the card shown before.
    m_savedCy.clear();
    m_savedRateText.clear();
    m_savedAmountFor = Money();
    m_savedAcct = {};
    m_savedItem = {};
    {
        const QSignalBlocker quiet(m_oneCyService);
        (c.severalEntryCy ? m_moreCyService : m_oneCyService)->setChecked(true);
    }
    // Start period.
    m_orgVal->setValue(c.orgVal);
    m_accumDepr->setValue(c.accumDepr);
    m_devalue->setValue(c.devalue);
    m_salvage->setValue(c.salvage);
    (c.severalStartCy ? m_moreCy : m_oneCy)->setChecked(true);
    // Accounts.
    m_expenseAcct[0]->setText(c.expense.account);
    m_expenseItem[0]->setText(c.expense.item);
    m_expenseAcct[1]->setText(c.contra.account);
    m_expenseItem[1]->setText(c.contra.item);
    for (size_t k = 0; k < 2; ++k) {
        const QSignalBlocker quiet(m_oneExpense[k]);
        ((k == 0 ? c.severalExpense : c.severalContra) ? m_moreExpense[k] : m_oneExpense[k])->setChecked(true);
    }
    // This year.
    m_debitOrg->setValue(c.debitOrg);
    m_creditOrg->setValue(c.creditOrg);
    m_debitDepr->setValue(c.debitDepr);
    m_creditDepr->setValue(c.creditDepr);
    m_ytdDepr->setValue(c.ytdDepr);
    m_ytdDevalue->setValue(c.ytdDevalue);
    m_extra->setRows(c.accessories);
    // Loading ends before the calls below because refreshDerived and refreshThisYear return at
    // once while it is set. Those calls mark the card changed as a side effect, which is why
    // m_changed is cleared last.
    m_loading = false;
    entryCySplitSwitched(c.severalEntryCy);
    setStartCyMode(c.severalStartCy);
    expenseSplitSwitched(c.severalExpense, false);
    expenseSplitSwitched(c.severalContra, true);
    // Called for both accounts even though setExpenseMode does so for a single one: with a split
    // it does not, and the account class and the name shown would be left from the card before.
    expenseAccountChanged(false);
    expenseAccountChanged(true);
    refreshMethod();
    refreshThisYear(true);
    // Without depreciation the Drift card greys what depreciation needs.
    if (m_card.drift && !m_ctx.depreciationOn) {
        for (QWidget* w : std::initializer_list<QWidget*>{m_method, m_periods, m_basis, m_ytdDepr, m_deprAcct,
                                                          m_accumDepr, m_deprService, m_debitDepr, m_creditDepr})
            w->setEnabled(false);
        m_expenseAcct[0]->parentWidget()->setEnabled(false);
    }
    m_changed = false;
}

OpeningCard dlgFAInitCard::readCard() {
    // Starts from the card held in memory, because the tag, the depreciation basis and the split
    // lists have no boxes of their own. Everything the window does show is then overwritten from
    // the boxes.
    OpeningCard c = m_card;
    c.drift = admin::DriftRegime;
    c.id = m_id->text();
    c.name = m_name->text();
    c.assetAcct = m_assetAcct->text();
    c.deprAcct = m_deprAcct->text();
    c.devalueAcct = m_devalueAcct->text();
    c.model = m_model->text();
    c.use = m_use->text();
    c.location = m_location->text();
    c.factory = m_factory->text();
    c.remark = m_remark->text();
    c.produceDate = m_produceDate->isBlank() ? QDate() : m_produceDate->date();
    // A date still incomplete or out of range is read as no date, not as some earlier value.
    c.entryDate = m_date->dateAcceptable() ? m_date->date() : QDate();
    c.group.reset();
    if (m_group->currentIndex() >= 0)
        c.group = m_group->currentData().toInt();
    c.status = m_status->currentIndex() + 1;
    c.alter.reset();
    if (m_alter->currentIndex() >= 0)
        c.alter = m_alter->currentData().toInt();
    c.method = m_method->currentIndex();
    c.jobUnit = m_jobUnit->text();
    c.life = number(m_life);
    c.periods = number(m_periods);
    c.severalDepts = m_moreDept->isChecked();
    c.dept = common::ListItemKey(m_dept).trimmed();
    c.severalEntryCy = m_moreCyService->isChecked();
    c.entryCy = common::ComboItemCode(m_cy).trimmed();
    c.entryRateText = m_rate->text();
    c.entryAmountFor = m_orgValFor->value();
    c.orgValService = m_orgValService->value();
    c.deprService = m_deprService->value();
    c.devalueService = m_devalueService->value();
    c.orgVal = m_orgVal->value();
    c.accumDepr = m_accumDepr->value();
    c.devalue = m_devalue->value();
    c.salvage = m_salvage->value();
    c.severalStartCy = m_moreCy->isChecked();
    c.severalExpense = m_moreExpense[0]->isChecked();
    c.expense = {m_expenseAcct[0]->text().trimmed(), m_expenseCls[0], m_expenseItem[0]->text().trimmed(), 100};
    if (m_card.drift && !m_ctx.depreciationOn) {
        // Without depreciation the expense goes to the chart's last account.
        auto last = m_db.scalar("SELECT FAcctID FROM GLAcct ORDER BY FAcctID DESC LIMIT 1");
        ClearCurrentError();
        c.expense = {last ? last->toText() : QString(), 0, QString(), 100};
        c.severalExpense = false;
    }
    c.severalContra = m_moreExpense[1]->isChecked();
    c.contra = {m_expenseAcct[1]->text().trimmed(), m_expenseCls[1], m_expenseItem[1]->text().trimmed(), 100};
    c.debitOrg = m_debitOrg->value();
    c.creditOrg = m_creditOrg->value();
    c.debitDepr = m_debitDepr->value();
    c.creditDepr = m_creditDepr->value();
    c.ytdDepr = m_ytdDepr->value();
    c.ytdDevalue = m_ytdDevalue->value();
    c.accessories = m_extra->rows();
    return c;
}

void dlgFAInitCard::markChanged() {
    if (!m_loading)
        m_changed = true;
}

// Gives the period of the entry date, or 0 while the date is not acceptable. Callers treat a
// result below 1 as entry before this year, so an unfinished date falls into that case.
int dlgFAInitCard::entryPeriod() const {
    if (!m_date->dateAcceptable())
        return 0;
    const int p = db::PeriodOfDate(m_db, m_date->date());
    ClearCurrentError();
    return p;
}

// ---- field rules --------------------------------------------------------------------

void dlgFAInitCard::refreshMethod() {
    // Method 2 depreciates by workload: life and used amount are then quantities with up to four
    // decimals, and the life in years is hidden. With the other methods both are counts of
    // periods, so switching away from workload cuts fractions, 60.75 becoming 60.
    const int method = m_method->currentIndex();
    const bool workload = method == 2;
    m_lifeLabel->setText(workload ? u("从入账日期起的预计工作总量：") : u("从入账日期起的预计使用期间数："));
    m_periodsLabel->setText(workload ? u("累计已使用工作量：") : u("累计已计提折旧期间数："));
    m_jobUnit->setVisible(workload);
    m_jobUnitLabel->setVisible(workload);
    m_years->setVisible(!workload);
    m_periodsValidator->setDecimals(workload ? 4 : 0);
    if (workload) {
        // The used amount may not exceed the expected total. The floor of 0.01 keeps a usable
        // limit when the total is 0.
        setPeriodsLimit(std::max(0.01, number(m_life)));
    } else {
        m_loading = true;
        m_life->setText(numberText(std::floor(number(m_life))));
        m_periods->setText(numberText(std::floor(number(m_periods))));
        m_loading = false;
        // Must come after the life has been cut to whole periods, and may replace it by 60.
        // Without an acceptable date the limit set before stays in force.
        checkLifeInYears();
        if (m_date->dateAcceptable())
            setPeriodsLimit(std::max(0, PeriodsSinceEntry(m_ctx, entryPeriod())));
    }
    if (m_card.drift)
        m_basis->setEnabled(method != 0);
    refreshDerived();
}

void dlgFAInitCard::refreshDerived() {
    if (m_loading)
        return;
    // Works on what the boxes hold now, saved or not, so the net value, the formula and the
    // expected depreciation agree with what the user sees.
    OpeningCard c = readCard();
    m_years->setText(LifeInYearsText(c.life, m_ctx.periodsInYear));
    // The devaluation lowers the net value just on the Drift card: 10000 less 3000 depreciation
    // less 500 devaluation shows 6500 there and 7000 otherwise.
    m_netVal->setText(StandardText(c.orgVal - c.accumDepr - (c.drift ? c.devalue : Money())));
    // The formula in words.
    const bool straight = c.method == 1 || c.method == 2;
    QString formula;
    // The basis types 0 to 2 have a written formula just for methods 1 and 2. The other methods
    // tell which original value and life go into the calculation: the card's own figures, or those
    // entered for type 3.
    if (!straight) {
        formula = c.formularyType == 3 ? u("用于折旧计算的原值=") + StandardText(c.orgValA) +
                                             u("，用于折旧计算的预计使用期间数=") + numberText(c.lifeA)
                                       : u("用于折旧计算的原值=入账原值，用于折旧计算的预计使用期间数=从入账日期起的预计使用期间数");
    } else if (c.formularyType == 0) {
        formula = u("折旧=(入账原值-预计净残值)/从入账日期起的预计使用期间数");
    } else if (c.formularyType == 1) {
        formula = u("折旧=(入账原值-入账累计折旧-预计净残值)/从入账日期起的预计使用期间数");
    } else if (c.formularyType == 2) {
        formula = c.drift ? u("折旧=(启用期初原值-启用期初累计折旧-启用期初减值准备-预计净残值)/(从入账日期起的预计使用期间数-累计已计提折旧期间数)")
                          : u("折旧=(启用期初原值-启用期初累计折旧-预计净残值)/(从入账日期起的预计使用期间数-累计已计提折旧期间数)");
    } else {
        formula = u("折旧 = ( ") + c.orgValA.toString(2) + u(" - ") + c.salvage.toString(2) + u(" ) / ") +
                  numberText(c.lifeA);
    }
    m_formula->setText(formula);
    m_deprPerPeriod->setText(ExpectedDepreciationText(c, m_ctx));
}

void dlgFAInitCard::categoryChosen() {
    if (m_loading || m_group->currentIndex() < 0)
        return;
    const int id = m_group->currentData().toInt();
    // A failed read of the categories gives an empty list, so nothing on the card changes.
    for (const Category& c : ReadCategories(m_db).valueOr({})) {
        if (c.id != id)
            continue;
        // On the Drift card without depreciation the category's own method is ignored and method 0
        // is kept. The comparison has to be made before the list is moved, or the change would go
        // unnoticed.
        const int method = m_card.drift && !m_ctx.depreciationOn ? 0 : c.method;
        const bool changedMethod = m_method->currentIndex() != method;
        m_method->setCurrentIndex(std::clamp(method, 0, 4));
        if (!m_netVal->text().isEmpty()) {
            m_loading = true;
            // The salvage value follows from the start period's original value and the category's
            // rate. Loading is switched off again before markChanged, which would otherwise ignore
            // the change.
            m_salvage->setValue(SalvageFromRate(m_orgVal->value(), c.salvageRate));
            m_loading = false;
        }
        markChanged();
        // refreshMethod ends in refreshDerived, so one of the two is enough.
        if (changedMethod)
            refreshMethod();
        else
            refreshDerived();
    }
    ClearCurrentError();
}

void dlgFAInitCard::entryDateChanged() {
    if (m_loading)
        return;
    markChanged();
    if (m_method->currentIndex() == 2) {
        // With workload the limit comes from the life and not from the date, so a new date leaves
        // the used amount alone unless it exceeds that limit.
        setPeriodsLimit(std::max(0.01, number(m_life)));
    } else if (m_date->dateAcceptable()) {
        // A date in the same period keeps the periods the user typed; a new
        // limit fills in every period since entry.
        const int m = PeriodsSinceEntry(m_ctx, entryPeriod());
        if (!m_periodsLimit || *m_periodsLimit != std::max(0, m)) {
            int periods = std::max(0, m);
            // The periods filled in stop at the life: 14 periods since entry with a life of 10
            // give 10, while a blank life does not cap them. The limit itself is still set to 14.
            if (number(m_life) < periods && !m_life->text().trimmed().isEmpty())
                periods = int(number(m_life));
            m_loading = true;
            m_periods->setText(QString::number(periods));
            m_loading = false;
            setPeriodsLimit(std::max(0, m));
        }
    }
    refreshThisYear(true);
    refreshDerived();
}

void dlgFAInitCard::checkLifeInYears() {
    // The life must fit a 32-bit integer once rounded; otherwise it is replaced by 60 and the user
    // is told. With no period count in the context, 12 periods make a year.
    const double life = std::round(number(m_life));
    const int p = m_ctx.periodsInYear > 0 ? m_ctx.periodsInYear : 12;
    const bool whole = life >= double(std::numeric_limits<std::int32_t>::min()) &&
                       life <= double(std::numeric_limits<std::int32_t>::max());
    // The small-enterprise card counts the years in 16 bits.
    if (whole && !(m_card.drift && life / p > 32767))
        return;
    // Puts back the former state instead of clearing it, since the caller may itself be in the
    // middle of loading.
    const bool loading = m_loading;
    m_loading = true;
    m_life->setText(QStringLiteral("60"));
    m_loading = loading;
    common::ShowMessageBox(u("使用期间数超出限制!"), 48, u("信息提示"));
}

void dlgFAInitCard::setPeriodsLimit(double limit) {
    // The limit is kept as well as applied: entryDateChanged compares against it to tell whether a
    // new date really moves the periods.
    m_periodsLimit = limit;
    cutPeriodsToLimit();
}

void dlgFAInitCard::cutPeriodsToLimit() {
    // Until a limit has been set the typed periods stand. Afterwards a larger number is lowered to
    // it, 30 with a limit of 24 becoming 24; a smaller one is not raised.
    if (!m_periodsLimit || number(m_periods) <= *m_periodsLimit)
        return;
    const bool loading = m_loading;
    m_loading = true;
    m_periods->setText(numberText(*m_periodsLimit));
    m_loading = loading;
}

void dlgFAInitCard::entryCurrencyChanged() {
    if (!m_loading)
        markChanged();
    const QString cy = common::ComboItemCode(m_cy).trimmed();
    const bool base = cy.isEmpty() || sameCode(cy, m_ctx.baseCy);
    const bool single = !m_moreCyService->isChecked();
    // The rate and the foreign amount can be typed just for one single foreign currency. No
    // currency chosen counts as the base currency.
    m_rate->setEnabled(single && !base);
    m_orgValFor->setEnabled(single && !base);
    if (base) {
        m_loading = true;
        m_rate->clear();
        // In the base currency both amounts are the same, so the foreign amount mirrors the entry
        // value and the rate is blank.
        m_orgValFor->setValue(m_orgValService->value());
        m_loading = false;
    } else if (!m_loading) {
        // The currency's opening rate is fetched when the user picks a currency, but not while
        // loading, where it would overwrite the rate stored on the card.
        auto rate = m_db.scalar("SELECT FBegRate FROM GLCy WHERE FCyID = ?", {cy});
        ClearCurrentError();
        if (rate && !rate->isEmpty())
            m_rate->setText(numberText(rate->toDouble()));
    }
}

void dlgFAInitCard::convertEntryValue() {
    if (m_loading)
        return;
    const QString cy = common::ComboItemCode(m_cy).trimmed();
    if (cy.isEmpty() || sameCode(cy, m_ctx.baseCy))
        return;
    bool numeric = false;
    const double rate = m_rate->text().trimmed().toDouble(&numeric);
    // A rate that is not a number, zero or negative leaves the entry value as it stands, so a
    // half-typed rate does not disturb it.
    if (!numeric || rate <= 0)
        return;
    auto oper = m_db.scalar("SELECT FOper FROM GLCy WHERE FCyID = ?", {cy});
    ClearCurrentError();
    // Each currency says how its rate is applied. An operator other than "*", or one that can't be
    // read, means the rate is not multiplied.
    const bool multiply = oper && oper->toText().trimmed() == QLatin1String("*");
    m_orgValService->setValue(ConvertToBase(m_orgValFor->value(), rate, multiply));
}

void dlgFAInitCard::thisYearChanged(ThisYearField field) {
    if (m_loading)
        return;
    markChanged();
    // For an asset entered this year the four turnover figures depend on one another, so the field
    // just typed is passed along and the balanced figures go back into the boxes. Loading is set
    // meanwhile, or each box written would start the balancing again.
    if (entryPeriod() > 0 && m_ctx.period > 1) {
        OpeningCard c = readCard();
        BalanceThisYear(c, field);
        m_loading = true;
        m_debitOrg->setValue(c.debitOrg);
        m_creditOrg->setValue(c.creditOrg);
        m_debitDepr->setValue(c.debitDepr);
        m_creditDepr->setValue(c.creditDepr);
        m_loading = false;
        return;
    }
    refreshThisYear(false);
}

void dlgFAInitCard::refreshThisYear(bool apply) {
    if (m_loading)
        return;
    // Three cases follow. In period 1 there is no earlier turnover this year, so the figures are
    // zeroed and the year-begin boxes emptied. An asset from before this year gets its year-begin
    // figures calculated. One entered this year has none, and its credit figures are balanced
    // instead.
    const bool later = m_ctx.period > 1;
    // The groups are switched as a whole when a card is shown or its date changes, not on each
    // typed figure.
    if (apply) {
        m_thisYearGroup->setEnabled(later);
        m_yearBeginGroup->setEnabled(later);
    }
    auto clearBegin = [this] {
        m_yearOrgVal->clear();
        m_yearAccumDepr->clear();
        m_yearDevalue->clear();
    };
    if (!later) {
        m_loading = true;
        for (AmountBox* b : {m_debitOrg, m_creditOrg, m_debitDepr, m_creditDepr, m_ytdDepr, m_ytdDevalue})
            b->setValue(Money());
        m_loading = false;
        clearBegin();
        return;
    }
    const bool before = entryPeriod() < 1;
    m_yearBeginGroup->setEnabled(before);
    OpeningCard c = readCard();
    if (before) {
        const YearBegin y = YearBeginFigures(c);
        m_yearOrgVal->setText(StandardText(y.orgVal));
        m_yearAccumDepr->setText(StandardText(y.accumDepr));
        m_yearDevalue->setText(StandardText(y.devalue));
        return;
    }
    BalanceEnteredThisYear(c);
    m_loading = true;
    m_creditOrg->setValue(c.creditOrg);
    m_creditDepr->setValue(c.creditDepr);
    m_loading = false;
    clearBegin();
}

void dlgFAInitCard::expenseAccountChanged(bool contra) {
    const size_t k = contra ? 1 : 0;
    markChanged();
    const QString acct = m_expenseAcct[k]->text().trimmed();
    int cls = 0;
    // The class of items is looked up just for a detail account. Any other account, an unknown one
    // included, gets class 0, and the item box is greyed.
    if (db::IsDetailAccount(m_db, acct)) {
        auto v = m_db.scalar("SELECT IFNULL(FClsID, 0) FROM GLAcct WHERE FAcctID = ?", {acct});
        cls = v && !v->isEmpty() ? int(v->toInt()) : 0;
    }
    ClearCurrentError();
    // Kept because readCard and the first row of a new split take the class from here and do not
    // look it up again.
    m_expenseCls[k] = cls;
    const bool single = !m_moreExpense[k]->isChecked();
    if (cls != 0) {
        auto name = m_db.scalar("SELECT FClsName FROM GLCls WHERE FClsID = ?", {cls});
        ClearCurrentError();
        m_expenseItemLabel[k]->setText((name && !name->isEmpty() ? name->toText().trimmed() : QString()) + u("代码:"));
        m_expenseItemLabel[k]->setEnabled(single);  // greyed while a split holds the item
        m_expenseItem[k]->setEnabled(single);
        m_lookExpenseItem[k]->setEnabled(single);
        // With class 2 the expense item is filled with the chosen department's code. The contra
        // account is left out of this, and so are boxes being filled while loading.
        if (cls == 2 && !contra && !m_loading && m_dept->currentIndex() >= 0)
            m_expenseItem[k]->setText(common::ListItemKey(m_dept).trimmed());
    } else {
        m_expenseItemLabel[k]->setText(u("核算项目代码:"));
        m_expenseItemLabel[k]->setEnabled(false);
        m_expenseItem[k]->setEnabled(false);
        m_lookExpenseItem[k]->setEnabled(false);
    }
    m_expenseName[k]->setText(db::AccountFullName(m_db, acct, cls, m_expenseItem[k]->text().trimmed(), false, false));
    ClearCurrentError();
}

// ---- splits -----------------------------------------------------------------------------

void dlgFAInitCard::setDeptMode(bool several) {
    // The single department is kept aside while several are set, and comes
    // back when the card returns to one.
    if (several)
        m_savedDept = common::ListItemKey(m_dept).trimmed();
    // A first split starts from the department chosen so far, with the full 100 in both figures.
    // Not while loading, where an empty list must stay as the card has it.
    if (!m_loading && several && m_card.depts.empty() && !m_savedDept.isEmpty())
        m_card.depts = {{m_savedDept, 100, 100}};
    // The greyed list shows the first department of the split; the single one has already been put
    // aside above.
    if (several && !m_card.depts.empty())
        common::SelectItemListByCode(m_dept, m_card.depts.front().dept);
    if (!several && !m_savedDept.isEmpty())
        common::SelectItemListByCode(m_dept, m_savedDept);
    m_setDept->setEnabled(several);
    m_dept->setEnabled(!several);
    markChanged();
}

void dlgFAInitCard::expenseSplitSwitched(bool several, bool contra) {
    const size_t k = contra ? 1 : 0;
    auto& rows = contra ? m_card.contras : m_card.expenses;
    if (several) {
        // The typed account and item wait for the return to one; the boxes
        // show the first entry of the split, or the split starts from them.
        m_savedAcct[k] = m_expenseAcct[k]->text();
        m_savedItem[k] = m_expenseItem[k]->text();
        if (rows.empty()) {
            if (!m_loading && !m_savedAcct[k].trimmed().isEmpty())
                rows = {{m_savedAcct[k].trimmed(), m_expenseCls[k], m_savedItem[k].trimmed(), 100}};
        } else {
            m_expenseAcct[k]->setText(rows.front().account);
            // An item of "*" in the first row is not copied into the box, which keeps the text it
            // had.
            if (rows.front().item.trimmed() != QLatin1String("*"))
                m_expenseItem[k]->setText(rows.front().item);
        }
    } else if (!m_savedAcct[k].trimmed().isEmpty()) {
        // Back to one account, the typed values return. If nothing was put aside the boxes stay as
        // they are, so switching to one on a card that never had a split does not wipe its
        // account.
        m_expenseAcct[k]->setText(m_savedAcct[k]);
        m_expenseItem[k]->setText(m_savedItem[k]);
    }
    setExpenseMode(several, contra);
}

void dlgFAInitCard::entryCySplitSwitched(bool several) {
    if (several) {
        // The first row of the split has to be made before the boxes are emptied further down,
        // since it is read from them.
        if (!m_loading && m_card.entryCys.empty() && !m_orgValService->value().isZero()) {
            const QString cy = common::ComboItemCode(m_cy).trimmed();
            const bool base = cy.isEmpty() || sameCode(cy, m_ctx.baseCy);
            // In the base currency the rate is 0 and both amounts are the entry value: 5000 gives
            // 5000 and 5000. A foreign 1000 at rate 7.2 with an entry value of 7200 gives the row
            // 7.2, 1000, 7200.
            m_card.entryCys = {{cy.isEmpty() ? m_ctx.baseCy : cy, base ? 0.0 : number(m_rate),
                                base ? m_orgValService->value() : m_orgValFor->value(), m_orgValService->value()}};
        }
        // The single currency, rate and foreign amount wait for the return
        // to one; meanwhile the boxes are empty: the split holds the values.
        m_savedCy = common::ComboItemCode(m_cy).trimmed();
        m_savedRateText = m_rate->text();
        m_savedAmountFor = m_orgValFor->value();
        // Emptying the boxes is not an edit by the user, so the slots are kept quiet, and the
        // former state is put back in case the caller was loading.
        const bool loading = m_loading;
        m_loading = true;
        m_cy->setCurrentIndex(-1);
        m_rate->clear();
        m_orgValFor->setValue(Money());
        m_loading = loading;
    } else if (!m_savedCy.isEmpty()) {
        const bool loading = m_loading;
        m_loading = true;
        common::SelectComboByCode(m_cy, m_savedCy);
        m_rate->setText(m_savedRateText);
        m_orgValFor->setValue(m_savedAmountFor);
        m_loading = loading;
    }
    setEntryCyMode(several);
}

void dlgFAInitCard::setExpenseMode(bool several, bool contra) {
    const size_t k = contra ? 1 : 0;
    m_setExpense[k]->setEnabled(several);
    EnableWithLabel(m_expenseAcct[k], !several);
    // The box carries its lookup button in the property "lookup". eventFilter finds the button for
    // F7 by the same property, so greying it here stops F7 as well.
    if (auto* look = qobject_cast<QPushButton*>(m_expenseAcct[k]->property("lookup").value<QObject*>()))
        look->setEnabled(!several);
    if (several) {
        m_expenseItemLabel[k]->setEnabled(false);
        m_expenseItem[k]->setEnabled(false);
        m_lookExpenseItem[k]->setEnabled(false);
    } else {
        // For a single account the item boxes depend on the account's class, so their state is
        // left to expenseAccountChanged.
        expenseAccountChanged(contra);
    }
    markChanged();
}

void dlgFAInitCard::setEntryCyMode(bool several) {
    m_setCyService->setEnabled(several);
    EnableWithLabel(m_cy, !several);
    EnableWithLabel(m_orgValService, !several);
    // With one currency the rate and the foreign amount then take their
    // state from the currency chosen; their captions grey only with many.
    EnableWithLabel(m_rate, !several);
    EnableWithLabel(m_orgValFor, !several);
    if (!several) {
        // Loading is set so that entryCurrencyChanged settles which boxes are enabled without
        // fetching the opening rate over the one just restored. It has to run after the boxes were
        // enabled above, because it greys them again for the base currency.
        const bool loading = m_loading;
        m_loading = true;
        entryCurrencyChanged();
        m_loading = loading;
    }
    markChanged();
}

void dlgFAInitCard::setStartCyMode(bool several) {
    // The split of the start period begins with one row in the base currency that holds the whole
    // original value, unless that value is zero.
    if (!m_loading && several && m_card.startCys.empty() && !m_orgVal->value().isZero())
        m_card.startCys = {{m_ctx.baseCy, 0, m_orgVal->value(), m_orgVal->value()}};
    m_setCy->setEnabled(several);
    EnableWithLabel(m_orgVal, !several);
    markChanged();
}

void dlgFAInitCard::editDepartments() {
    dlgListFADept list(m_db, m_card.depts, false, m_ctx.depreciationOn, this);
    list.exec();
    // The rows are taken back however the list was closed; the result of exec is not looked at.
    // The editors for expenses and currencies do the same.
    m_card.depts = list.rows();
    if (!m_card.depts.empty()) {
        const bool loading = m_loading;
        m_loading = true;
        common::SelectItemListByCode(m_dept, m_card.depts.front().dept);
        m_loading = loading;
    }
    markChanged();
}

void dlgFAInitCard::editExpenses(bool contra) {
    auto& rows = contra ? m_card.contras : m_card.expenses;
    dlgListFAExpense list(m_db, rows, false, contra, this);
    list.exec();
    rows = list.rows();
    const size_t k = contra ? 1 : 0;
    if (!rows.empty()) {
        m_expenseAcct[k]->setText(rows.front().account);
        m_expenseItem[k]->setText(rows.front().item);
    }
    markChanged();
}

void dlgFAInitCard::editEntryCurrencies() {
    markChanged();
    dlgListFACy list(m_db, m_card.entryCys, false, this);
    list.exec();
    m_card.entryCys = list.rows();
    // With a split the entry value is greyed and is the sum of its rows, so it is set from the
    // list's total.
    m_orgValService->setValue(list.total());
}

void dlgFAInitCard::editStartCurrencies() {
    markChanged();
    dlgListFACy list(m_db, m_card.startCys, false, this);
    list.exec();
    m_card.startCys = list.rows();
    m_orgVal->setValue(list.total());
}

void dlgFAInitCard::editBasis() {
    // The dialog gets the method, life and periods from the boxes, so the basis is worked out for
    // what is typed and not for what was last saved.
    OpeningCard c = readCard();
    DepreciationBasis basis{c.formularyType, c.deprAll, c.orgValA, c.accumDeprA, c.lifeA, c.periodsA};
    BasisCardFigures figures{c.method, c.life, c.periods, c.accumDepr, m_ctx.useDevalue, m_ctx.periodsPerYear};
    dlgFADeprFormula dialog(basis, figures, this);
    if (dialog.exec() == QDialog::Accepted) {
        const DepreciationBasis b = dialog.basis();
        // Types other than 3 are kept for methods 1 and 2 alone: method 3 with type 2 is stored as
        // type 0, while type 3 is kept for every method.
        m_card.formularyType = b.type != 3 && c.method != 1 && c.method != 2 ? 0 : b.type;
        m_card.orgValA = b.orgValA;
        m_card.lifeA = b.lifeA;
        m_card.accumDeprA = b.accumDeprA;
        m_card.periodsA = b.periodsA;
        m_card.deprAll = b.deprAll;
        markChanged();
    }
    refreshDerived();
}

// ---- OK, moves, closing ---------------------------------------------------------------

void dlgFAInitCard::showFailedCheck(const CardCheck& check) {
    // Pages are numbered from 1 in the check and from 0 in the tabs; page 0 leaves the current tab
    // open.
    if (check.page > 0)
        m_tabs->setCurrentIndex(check.page - 1);
    // When check 2 fails, the code box goes back to the tag the card was loaded with, which is
    // empty for a new card.
    if (check.check == 2) {
        m_loading = true;
        m_id->setText(m_card.tag);
        m_loading = false;
        return;
    }
    QWidget* w = check.focus.isEmpty() ? nullptr : findChild<QWidget*>(check.focus);
    if (!w)
        return;
    if (w->isEnabled() && w->isVisibleTo(this))
        w->setFocus();
    if (check.then == CheckThen::Drop) {
        if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->isEnabled())
            QTimer::singleShot(0, combo, [combo] { combo->showPopup(); });
    } else if (check.then == CheckThen::Press) {
        if (auto* b = qobject_cast<QPushButton*>(w); b && b->isEnabled())
            b->click();
    }
}

bool dlgFAInitCard::ok() {
    // Reads, checks and saves in that order. The result is false when the check or the save fails,
    // and the window then stays open with its contents. A new card clears the window for the next
    // one; an existing card closes it, unless the save was made on the way to another card.
    OpeningCard c = readCard();
    const CardCheck check = ValidateOpeningCard(m_db, c, m_ctx);
    if (!check.ok) {
        showFailedCheck(check);
        return false;
    }
    m_loading = true;
    m_id->setText(c.id);
    m_loading = false;
    if (auto r = SaveOpeningCard(m_db, c, m_ctx); !r) {
        common::ReportError(r.error().text.isEmpty() ? u("保存固定资产卡片时发生错误。") : r.error().text);
        return false;
    }
    m_saved = true;
    m_changed = false;
    if (m_card.tag.isEmpty()) {
        clearForNext();
        return true;
    }
    m_card = c;
    if (!m_moving)
        accept();
    return true;
}

void dlgFAInitCard::clearForNext() {
    // The next card starts with one entry currency: the single currency
    // kept aside while several were set.
    if (m_moreCyService->isChecked())
        m_oneCyService->setChecked(true);
    OpeningCard next = readCard();
    // What is not cleared carries over to the next card, such as the category, accounts,
    // departments, method, life and location, so that similar assets can be entered one after
    // another.
    next.tag.clear();
    next.id.clear();
    next.name.clear();
    next.model.clear();
    next.use.clear();
    next.remark.clear();
    next.severalEntryCy = false;
    next.entryCys.clear();
    next.severalStartCy = false;
    next.startCys.clear();
    next.entryAmountFor = Money();
    next.orgValService = next.deprService = next.devalueService = Money();
    next.orgVal = next.accumDepr = next.devalue = next.salvage = Money();
    next.debitOrg = next.creditOrg = next.debitDepr = next.creditDepr = next.ytdDepr = next.ytdDevalue = Money();
    next.accessories.clear();
    showCard(next);
    m_tabs->setCurrentIndex(0);
    m_id->setFocus();
}

void dlgFAInitCard::move(int i) {
    if (m_moving || !onMove || m_card.tag.isEmpty())
        return;
    // Blocks a second move while this one runs, and tells ok() not to close the window. The guard
    // object resets the flag on each of the returns below.
    m_moving = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_moving};
    // Unsaved changes are saved first; if that fails, or the card still counts as changed, the
    // move is given up and the user stays on this card.
    if (m_changed && (!ok() || m_changed))
        return;
    const QString code = onMove(i, m_card.tag);
    if (code.isEmpty())
        return;
    auto loaded = LoadOpeningCard(m_db, code, m_card.drift, m_ctx);
    ClearCurrentError();
    // If the other card can't be read or does not exist, the present one stays on show.
    if (!loaded || !loaded->has_value())
        return;
    showCard(**loaded);
    m_tabs->setCurrentIndex(0);
    m_id->setFocus();
    m_id->selectAll();
}

void dlgFAInitCard::reject() {
    // Once a card has been saved in this window, closing it counts as accepted, even if the card
    // on show now is abandoned.
    if (m_saved)
        QDialog::accept();
    else
        QDialog::reject();
}

bool dlgFAInitCard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F7) {
            if (auto* b = qobject_cast<QPushButton*>(watched->property("lookup").value<QObject*>());
                b && b->isEnabled()) {
                if (b->isCheckable())
                    b->setChecked(true);
                b->click();
                return true;
            }
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            auto* combo = qobject_cast<QComboBox*>(watched);
            // Enter moves on to the next field instead of pressing the default button. With a
            // combo box's list open it is passed on, so that it can still choose the marked entry.
            if (!(combo && combo->view()->isVisible())) {
                focusNextChild();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool ShowOpeningCard(Db& db, const QString& tag, std::function<QString(int, const QString&)> onMove, QWidget* parent) {
    dlgFAInitCard card(db, tag, parent);
    // Set after construction, which does not need it; without a callback move() does nothing.
    card.onMove = std::move(onMove);
    card.exec();
    // Tells whether a card was saved at least once while the window was open, whichever way it was
    // closed.
    return card.saved();
}

}  // namespace qb::assets
