// The change-document window's splits and depreciation figures: what a
// choice or a typed value changes on the pages.
#include "assets/changedoc/dlgFAVch.h"

#include "assets/form_parts.h"
#include "admin/admin_globals.h"
#include "assets/asset_documents.h"
#include "assets/code_tables.h"
#include "assets/changedoc/change_preview.h"
#include "assets/changedoc/change_save.h"
#include "admin/rights.h"
#include "common/form_helpers.h"
#include "common/input_box.h"
#include "voucher/frmVoucher.h"
#include "assets/dlgFACodeLists.h"
#include "assets/dlgFAExtra.h"
#include "assets/dlgFASplits.h"
#include "basedata/lookup_lists.h"
#include "common/app_session.h"
#include "common/coded_list_widgets.h"
#include "common/messages.h"
#include "common/number_helpers.h"
#include "common/progress.h"
#include "common/ui_service.h"
#include "voucher/store/voucher_numbering.h"
#include "common/pickers.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/lookups.h"
#include "platform/current_error.h"
#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/date_box.h"
#include "platform/sql/db.h"
#include "voucher/store/module_voucher.h"
#include "voucher/store/voucher_store.h"
#include "voucher/voucher_handover.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace qb::assets {

// ---- splits -------------------------------------------------------------------------------

bool dlgFAVch::splitReadOnly(int side) const {
    // Modes are ordered, so every mode from View upward is read-only. Side 0 can be edited only
    // while the change type is 0; side 1 depends on the mode alone.
    return m_mode >= ChangeMode::View || (side == 0 && m_type != 0);
}

void dlgFAVch::setDeptMode(int side, bool many) {
    DeptControls& d = m_dept[size_t(side)];
    if (!m_loading && many && d.rows.empty()) {
        // A first split starts from the single choice: department 03 becomes one row with both
        // shares at 100. With nothing chosen the rows stay empty.
        const QString one = common::ListItemKey(d.list).trimmed();
        if (!one.isEmpty())
            d.rows = {{one, 100, 100}};
    }
    d.set->setEnabled(many);
    const bool editable = side == 1 ? m_mode < ChangeMode::View : (m_type == 0 && m_mode < ChangeMode::View);
    d.list->setEnabled(editable && !many);
    // The choice is noted before the list is cleared, because the way back selects the noted
    // department first and falls back on the first row.
    if (many) {
        if (!m_loading)
            d.memo = common::ListItemKey(d.list).trimmed();
        d.list->setCurrentIndex(-1);
    } else if (!m_loading && d.list->currentIndex() < 0) {
        common::SelectItemListByCode(d.list, !d.memo.isEmpty() ? d.memo : d.rows.empty() ? QString() : d.rows.front().dept);
    }
}

// The enabled state of `one` serves as the sign of whether the account can be edited, so it has to
// be right before this runs.
void dlgFAVch::setAcctMode(int side, int k, bool many) {
    AcctControls& a = m_acct[size_t(side)][size_t(k)];
    if (!m_loading && many && a.rows.empty() && !a.acct->text().trimmed().isEmpty())
        a.rows = {{a.acct->text().trimmed(), a.cls, a.item->text().trimmed(), 100}};
    a.set->setEnabled(many);
    const bool editable = a.one->isEnabled();
    a.acct->setEnabled(editable && !many);
    a.lookAcct->setEnabled(editable && !many);
    // The captions follow the box they name.
    a.acctLabel->setEnabled(editable && !many);
    a.name->setEnabled(editable && !many);
    if (many) {
        a.itemLabel->setEnabled(false);
        a.item->setEnabled(false);
        a.lookItem->setEnabled(false);
        if (!m_loading) {
            a.memoAcct = a.acct->text().trimmed();
            a.memoItem = a.item->text().trimmed();
            a.acct->clear();
            a.item->clear();
        }
    } else {
        // The account goes in first, because acctChanged clears the item when the account has no
        // class. The noted item follows, and the second call below then builds states and name
        // from both boxes.
        if (!m_loading && a.acct->text().trimmed().isEmpty()) {
            a.acct->setText(a.memoAcct);
            acctChanged(side, k);
            a.item->setText(a.memoItem);
        }
        acctChanged(side, k);
    }
}

// Finds the item class of the typed account and fits the item box, its caption and the full name
// to it. It reads `many` from the check box, so that must be switched before setAcctMode calls
// here.
void dlgFAVch::acctChanged(int side, int k) {
    AcctControls& a = m_acct[size_t(side)][size_t(k)];
    const QString acct = a.acct->text().trimmed();
    int cls = 0;
    // An account that is not a detail account, a NULL class and a failed query all leave class 0,
    // which means no item.
    if (db::IsDetailAccount(m_db, acct)) {
        auto v = m_db.scalar("SELECT IFNULL(FClsID, 0) FROM GLAcct WHERE FAcctID = ?", {acct});
        cls = v && !v->isEmpty() ? int(v->toInt()) : 0;
    }
    ClearCurrentError();
    a.cls = cls;
    const bool editable = a.one->isEnabled() && !a.many->isChecked();
    if (cls != 0) {
        auto name = m_db.scalar("SELECT FClsName FROM GLCls WHERE FClsID = ?", {cls});
        ClearCurrentError();
        a.itemLabel->setText((name && !name->isEmpty() ? name->toText().trimmed() : QString()) + u("代码:"));
        a.itemLabel->setEnabled(true);
        a.item->setEnabled(editable || (k == 1 && !a.many->isChecked()));
        a.lookItem->setEnabled(a.item->isEnabled());
        // Class 2 with k at 0 proposes the side's chosen department as the item, but only into an
        // empty box, so a typed item stays.
        if (cls == 2 && k == 0 && !m_loading && m_dept[size_t(side)].list->currentIndex() >= 0 &&
            a.item->text().trimmed().isEmpty())
            a.item->setText(common::ListItemKey(m_dept[size_t(side)].list).trimmed());
    } else {
        a.itemLabel->setText(u("核算项目代码:"));
        a.itemLabel->setEnabled(false);
        if (!m_loading)
            a.item->clear();
        a.item->setEnabled(false);
        a.lookItem->setEnabled(false);
    }
    a.name->setText(db::AccountFullName(m_db, acct, cls, a.item->text().trimmed(), false, false));
    ClearCurrentError();
}

// Switches a side between one currency and a split over several. `set` and two captions follow the
// switch even in read-only states; the early returns then leave the entry boxes as they are.
void dlgFAVch::setCyMode(int side, bool many) {
    CyControls& c = m_cy[size_t(side)];
    if (!m_loading && many && c.rows.empty()) {
        QString cy = common::ComboItemCode(c.list).trimmed();
        if (cy.isEmpty())
            cy = m_ctx.baseCy;
        // A base currency row has rate 0 and the same amount twice. A foreign one takes the boxes
        // as they stand: 1000 at 7.1 with a value of 7100 is stored just so. An unreadable rate
        // becomes 0.
        const bool base = sameCode(cy, m_ctx.baseCy);
        const Money value = side == 0 ? m_orgValService->value() : m_orgValAlter->value();
        c.rows = {{cy, base ? 0 : c.rate->text().trimmed().toDouble(), base ? value : c.amountFor->value(), value}};
    }
    c.set->setEnabled(many);
    // The captions of the one currency and of the value it gives.
    c.cyLabel->setEnabled(!many);
    c.valueLabel->setEnabled(!many);
    if (side == 0 && (m_mode >= ChangeMode::View || m_type != 0))
        return;
    if (side == 1 && m_mode >= ChangeMode::View)
        return;
    c.list->setEnabled(!many);
    (side == 0 ? m_orgValService : m_orgValAlter)->setEnabled(!many);
    if (many) {
        c.rateLabel->setEnabled(false);
        c.forLabel->setEnabled(false);
        c.rate->setEnabled(false);
        c.amountFor->setEnabled(false);
        if (!m_loading) {
            // The value is the sum of the currencies' base amounts.
            Money sum;
            for (const CurrencyShare& s : c.rows)
                sum += s.amount;
            (side == 0 ? m_orgValService : m_orgValAlter)->setValue(sum);
        }
    } else {
        refreshCyBoxes(side);
    }
}

void dlgFAVch::refreshCyBoxes(int side) {
    CyControls& c = m_cy[size_t(side)];
    const QString cy = common::ComboItemCode(c.list).trimmed();
    const bool fixed = (side == 0 && (m_mode >= ChangeMode::View || m_type != 0)) ||
                       (side == 1 && m_mode >= ChangeMode::View) || c.many->isChecked();
    // A blank currency counts as the base currency: it has no rate, and the foreign amount mirrors
    // the value unless the side is fixed, where the amount already shown stays.
    if (cy.isEmpty() || sameCode(cy, m_ctx.baseCy)) {
        c.rate->clear();
        c.rate->setEnabled(false);
        c.rateLabel->setEnabled(false);
        if (!fixed)
            c.amountFor->setValue(side == 0 ? m_orgValService->value() : m_orgValAlter->value());
        c.amountFor->setEnabled(false);
        c.forLabel->setEnabled(false);
    } else {
        c.rate->setEnabled(!fixed);
        c.amountFor->setEnabled(!fixed);
        c.rateLabel->setEnabled(!fixed);
        c.forLabel->setEnabled(!fixed);
    }
}

// Checks the rate when its box is left. A blank, disabled or read-only box passes; 0 or -1 gets
// the message about a positive number, abc the one about a numeric value.
void dlgFAVch::rateLeft(int side) {
    CyControls& c = m_cy[size_t(side)];
    if (m_loading || !c.rate->isEnabled() || c.rate->isReadOnly() || c.rate->text().trimmed().isEmpty())
        return;
    bool numeric = false;
    const double rate = c.rate->text().trimmed().toDouble(&numeric);
    if (numeric && rate > 0)
        return;
    common::ShowInfo(numeric ? u("请输入一个正数。") : u("请输入一个数值。"));
    selectPage(side == 0 ? 3 : 5);
    c.rate->setFocus();
}

// The window opens in read-only states too, but its rows are then not taken over. Otherwise they
// replace d.rows whatever exec() returns.
void dlgFAVch::editDepartments(int side) {
    DeptControls& d = m_dept[size_t(side)];
    dlgListFADept list(m_db, d.rows, splitReadOnly(side), m_ctx.depreciationOn, this);
    list.exec();
    if (splitReadOnly(side))
        return;
    d.rows = list.rows();
}

void dlgFAVch::editAccounts(int side, int k) {
    AcctControls& a = m_acct[size_t(side)][size_t(k)];
    dlgListFAExpense list(m_db, a.rows, splitReadOnly(side), k == 1, this);
    list.exec();
    if (!splitReadOnly(side))
        a.rows = list.rows();
}

void dlgFAVch::editCurrencies(int side) {
    CyControls& c = m_cy[size_t(side)];
    const bool readOnly = splitReadOnly(side);
    dlgListFACy list(m_db, c.rows, readOnly, this);
    list.exec();
    if (readOnly)
        return;
    c.rows = list.rows();
    // With several currencies the value box is locked, so the value has to follow the rows here:
    // base amounts of 7100 and 500 make it 7600.
    Money sum;
    for (const CurrencyShare& s : c.rows)
        sum += s.amount;
    (side == 0 ? m_orgValService : m_orgValAlter)->setValue(sum);
}

// ---- depreciation page ----------------------------------------------------------------

void dlgFAVch::convertEntryValue() {
    convertCurrencyValue(0);
}

// Turns the foreign amount into the side's value. Without a readable positive rate, or for the
// base currency, the value stays untouched; this also rules out a division by zero.
void dlgFAVch::convertCurrencyValue(int side) {
    CyControls& c = m_cy[size_t(side)];
    bool numeric = false;
    const double rate = c.rate->text().trimmed().toDouble(&numeric);
    if (!numeric || rate <= 0)
        return;
    const QString cy = common::ComboItemCode(c.list).trimmed();
    if (cy.isEmpty() || sameCode(cy, m_ctx.baseCy))
        return;
    // FOper gives the direction: with * 1000 at 7.1 becomes 7100, with another mark 1000 at 8
    // becomes 125. A missing mark or a failed query means multiplying.
    auto oper = m_db.scalar("SELECT FOper FROM GLCy WHERE FCyID = ?", {cy});
    ClearCurrentError();
    const bool divide = oper && !oper->isMissing() && oper->toText().trimmed() != QLatin1String("*");
    const double base = divide ? c.amountFor->value().toDouble() / rate : c.amountFor->value().toDouble() * rate;
    (side == 0 ? m_orgValService : m_orgValAlter)->setValue(Money::fromDouble(base, 2).value_or(Money()));
}

// The order matters: FBegRate fills the rate box, refreshCyBoxes opens the boxes or blanks the
// rate for the base currency, and the conversion reads what is left. If no rate is found, the one
// in the box stays.
void dlgFAVch::chooseCurrency(int side) {
    CyControls& c = m_cy[size_t(side)];
    const QString cy = common::ComboItemCode(c.list).trimmed();
    if (!cy.isEmpty() && !sameCode(cy, m_ctx.baseCy)) {
        auto rate = m_db.scalar("SELECT FBegRate FROM GLCy WHERE FCyID = ?", {cy});
        ClearCurrentError();
        if (rate && !rate->isMissing())
            c.rate->setText(numberText(rate->toDouble()));
    }
    refreshCyBoxes(side);
    convertCurrencyValue(side);
}

void dlgFAVch::entryValueChanged() {
    const Money org = m_orgValService->value();
    // Impairment counts only with m_ctx.drift: 10000 less 2500 depreciation and 500 impairment
    // leaves 7000, without drift 7500.
    const Money net = org - m_deprService->value() - (m_ctx.drift ? m_devalueService->value() : Money());
    m_netValService->setText(m_ctx.keepDecimals ? StandardText(net) : plain(common::RoundToWhole(net)));
    const QString cy = common::ComboItemCode(m_cy[0].list).trimmed();
    if (!m_cy[0].many->isChecked() && (cy.isEmpty() || sameCode(cy, m_ctx.baseCy))) {
        // Handlers that test m_loading ignore this change. The flag must be down again before
        // showPreview, which returns at once while it is set.
        m_loading = true;
        m_cy[0].amountFor->setValue(org);
        m_loading = false;
    }
    if (m_type == 0) {
        m_loading = true;
        m_orgVal->setValue(org);
        m_accumDepr->setValue(m_deprService->value());
        if (m_ctx.drift)
            m_devalue->setValue(m_devalueService->value());
        m_netVal->setText(m_netValService->text());
        m_loading = false;
        // Salvage follows the original value by the category's rate. If the categories cannot be
        // read, the list is empty and the salvage stays as it was.
        if (m_group[0]->currentIndex() >= 0) {
            const int id = m_group[0]->currentData().toInt();
            for (const Category& c : ReadCategories(m_db).valueOr({}))
                if (c.id == id)
                    m_salvage->setValue(SalvageFromRate(org, c.salvageRate));
            ClearCurrentError();
        }
    }
    showPreview();
}

void dlgFAVch::categoryChosen() {
    if (m_loading || m_type != 0 || m_group[0]->currentIndex() < 0)
        return;
    const int id = m_group[0]->currentData().toInt();
    for (const Category& c : ReadCategories(m_db).valueOr({})) {
        if (c.id != id)
            continue;
        // The method code is used as the list index, so the list must hold the methods in code
        // order. With drift set and depreciation off, method 0 replaces the category's own.
        m_method->setCurrentIndex(m_ctx.drift && !m_ctx.depreciationOn ? 0 : c.method);
        methodChosen();
        // A blank net value means no value has been worked out yet; entryValueChanged sets the
        // salvage later.
        if (!m_netVal->text().trimmed().isEmpty())
            m_salvage->setValue(SalvageFromRate(m_orgVal->value(), c.salvageRate));
    }
    ClearCurrentError();
}

// Fits captions, visibility and limits to the method. Index 2 is the workload method, where life
// and used periods hold amounts of work and may have decimals.
void dlgFAVch::methodChosen() {
    const int m = m_method->currentIndex();
    const bool workload = m == 2;
    const bool used = m_useBefore->isChecked();
    m_jobUnitLabel->setVisible(workload);
    m_jobUnit->setVisible(workload);
    m_deprRate->setVisible(!workload);
    m_deprRateAlter->setVisible(!workload);
    m_deprAll->setVisible(m == 1);
    // The box is visible for method 1 alone, so under the others it goes back to checked and no
    // hidden choice remains.
    if (m != 1)
        m_deprAll->setChecked(true);
    if (!workload) {
        // A workload left in the boxes becomes a whole number of periods.
        m_life->setText(QString::number(std::llround(number(m_life))));
        m_periods->setText(QString::number(std::llround(number(m_periods))));
    }
    m_lifeLabel->setText(workload ? (used ? u("从开始使用日期起的预计工作总量：") : u("从入账日期起的预计工作总量："))
                                  : (used ? u("从开始使用日期起的预计使用期间：") : u("从入账日期起的预计使用期间数：")));
    m_periodsLabel->setText(workload ? u("已提折旧工作量：") : u("已提折旧期间数："));
    // Years appear from one full year on: with 12 periods a year a life of 12 shows them, 11 does
    // not.
    m_years->setVisible(!workload && number(m_life) >= m_ctx.periodsInYear);
    m_years->setText(LifeInYearsText(number(m_life), m_ctx.periodsInYear));
    limitUsedPeriods();
    showPreview();
}

// Raises the life to the number of periods between start of use and entry. An entry in period 15
// and a start in period 3 give a floor of 12, so a life of 10 becomes 12. lifeInRange later
// restores this floor.
void dlgFAVch::limitLifeFromUseDate() {
    // A bound set earlier stays while it does not apply.
    if (!m_useBefore->isChecked() || m_method->currentIndex() == 2)
        return;
    const QDate entry = m_date->date(), start = m_useDate->date();
    if (!entry.isValid() || !start.isValid())
        return;
    const int floor = db::PeriodOfDate(m_db, entry) - db::PeriodOfDate(m_db, start);
    ClearCurrentError();
    m_lifeFloor = floor;
    if (number(m_life) < floor)
        m_life->setText(QString::number(floor));
}

void dlgFAVch::limitUsedPeriods() {
    if (!m_useBefore->isChecked()) {
        if (number(m_periods) != 0)
            m_periods->setText(QStringLiteral("0"));
        return;
    }
    double ceiling = 0;
    if (m_method->currentIndex() == 2) {
        // The workload done before entry: at most the total workload.
        ceiling = std::max(number(m_life), 0.01);
    } else {
        const QDate entry = m_date->date(), start = m_useDate->date();
        if (!entry.isValid() || !start.isValid())
            return;
        // One less than the distance: an entry in period 15 and a start in period 3 allow 11, one
        // under the floor of limitLifeFromUseDate, so a period of life is left. A start in the
        // period just before gives 0.
        ceiling = db::PeriodOfDate(m_db, entry) - db::PeriodOfDate(m_db, start) - 1;
        ClearCurrentError();
    }
    if (number(m_periods) > ceiling)
        m_periods->setText(numberText(ceiling));
}

// A negative life is refused under every method. The upper bound holds only with drift and outside
// the workload method: 9999 passes, 10000 does not. A refused life is replaced in the box by the
// floor.
bool dlgFAVch::lifeInRange() {
    const double life = number(m_life);
    const bool workload = m_method->currentIndex() == 2;
    if (life >= 0 && (workload || !m_ctx.drift || life < 10000))
        return true;
    common::ShowInfo(u("期间数超过限制。"));
    m_loading = true;
    m_life->setText(QString::number(std::llround(m_lifeFloor)));
    m_loading = false;
    m_life->selectAll();
    return false;
}

// Opens or closes the boxes for use before entry. The closing methodChosen call rewords the
// captions, which depend on this check box, and limits the used periods again.
void dlgFAVch::useBeforeChanged() {
    const bool used = m_useBefore->isChecked();
    m_useDate->setEnabled(used);
    m_periods->setEnabled(used);
    m_useDateLabel->setEnabled(used);
    m_periodsLabel->setEnabled(used);
    if (used) {
        // The latest start of use: the end of the period before the entry.
        const int p = db::PeriodOfDate(m_db, m_date->date());
        const QDate latest = db::PeriodDate(m_db, m_ctx.currYear, p - 1, 2);
        ClearCurrentError();
        if (latest.isValid()) {
            // A blank box, or a date after the bound, shows the bound.
            const QDate shown = m_useDate->date();
            // Decided before setMaximum, so the test sees the date as it stood and not one the new
            // bound may have changed.
            const bool replace = m_useDate->isBlank() || !shown.isValid() || shown > latest;
            m_useDate->setMaximum(latest);
            if (replace)
                m_useDate->setDate(latest);
        }
    } else {
        m_useDate->clear();
        m_periods->setText(QStringLiteral("0"));
    }
    methodChosen();
}

void dlgFAVch::showPreview() {
    if (m_loading || m_batch.current < 0)
        return;
    // A copy, so what is filled in for the preview does not alter the batch record through r.
    AssetChangeRecord r = m_batch.records[size_t(m_batch.current)];
    storeAssetRecord(r);
    const int period = m_mode >= ChangeMode::View ? m_key.FPeriod : m_ctx.currPeriod;
    const DepreciationPreview p = PreviewForAsset(m_db, r, m_ctx, period, m_type);
    m_deprPerPeriod->setText(p.perPeriod);
    m_deprRate->setText(p.rate);
}

// Value, impairment and salvage are the present figure plus the change typed. The depreciation
// adjustment and the life are calculated from r, so it must be filled from the boxes first.
void dlgFAVch::showAlteredFigures() {
    if (m_loading || m_type != 2 || m_batch.current < 0)
        return;
    AssetChangeRecord r = m_batch.records[size_t(m_batch.current)];
    storeAssetRecord(r);
    const Money adjustment = ComputeDeprAdjustment(m_db, m_ctx, r, true);
    const Money org = m_orgVal->value() + m_orgValAlter->value();
    m_alteredOrgVal->setText(StandardText(org));
    m_alteredAccumDepr->setText(StandardText(m_accumDepr->value() + adjustment));
    // The impairment after the change takes the change typed, as the
    // document's voucher and its posting do.
    const Money devalue = m_ctx.drift ? m_devalue->value() + m_accumDevalueAlter->value() : Money();
    // With an altered value of 12000, depreciation of 3000, impairment of 200 and an adjustment of
    // 500, the net value is 8300.
    m_alteredNetVal->setText(StandardText(org - (m_accumDepr->value() + devalue + adjustment)));
    if (m_ctx.drift)
        m_alteredAccumDevalue->setText(StandardText(devalue));
    m_alteredSalvage->setText(StandardText(m_salvage->value() + m_salvageAlter->value()));
    m_alteredLife->setText(numberText(LifeAfterChange(r, r.FLife)));
    showChangeYears();
    showChangePreview();
}

// Does not test m_loading, so it also works while the boxes are being filled. It sets the fields
// it needs in r from the boxes.
void dlgFAVch::showChangeYears() {
    if (m_type != 2 || m_batch.current < 0)
        return;
    const int n = m_ctx.periodsInYear;
    const bool workloadAfter = m_methodAlter->currentIndex() == 2;
    // Under the workload method the box changes the total workload.
    m_lifeAlterLabel->setText(workloadAfter ? u("预计工作总量调整：") : u("预计使用期间数调整："));
    // The change itself: its years when it is a year or more.
    const double change = number(m_lifeAlter);
    // With 12 periods a year a change of 24 shows its years; 6 or -24 hides them.
    m_yearsAlter->setVisible(!workloadAfter && change >= n);
    if (change >= n)
        m_yearsAlter->setText(LifeInYearsText(change, n));
    // The life after the change.
    AssetChangeRecord r = m_batch.records[size_t(m_batch.current)];
    r.FDeprMethod = m_method->currentIndex();
    r.FDeprMethodAlter = m_methodAlter->currentIndex();
    r.FLifeAlter = change;
    const double after = LifeAfterChange(r, number(m_life));
    m_alteredYears->setText(after >= n ? LifeInYearsText(after, n) : u("（期）"));
    m_alteredYears->setVisible(!workloadAfter);
}

// Does for the state after the change what showPreview does for the present one; the altered
// original value goes in as an argument of its own.
void dlgFAVch::showChangePreview() {
    if (m_loading || m_type != 2 || m_batch.current < 0)
        return;
    AssetChangeRecord r = m_batch.records[size_t(m_batch.current)];
    storeAssetRecord(r);
    const int period = m_mode >= ChangeMode::View ? m_key.FPeriod : m_ctx.currPeriod;
    const Money altered = m_orgVal->value() + m_orgValAlter->value();
    const DepreciationPreview p = ChangeDepreciationPreview(m_db, m_ctx, r, period, altered);
    m_deprPerPeriodAlter->setText(p.perPeriod);
    m_deprRateAlter->setText(p.rate);
}

}  // namespace qb::assets
