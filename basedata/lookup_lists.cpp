/*
 * Fills combo and list boxes from base-data queries and hooks this module's list windows into the
 * pickers of the lower modules. The fill functions clear the box first and then add what was read,
 * so old entries do not survive a failed read. Where a read returns an error, it goes through
 * entriesOrReport, which shows the message and yields an empty list, so the loops need no error
 * path of their own. RegisterBaseDataPickers has to run before the pickers it registers are used.
 */
#include "basedata/lookup_lists.h"

#include "basedata/account_lists.h"
#include "basedata/dlgListAcct.h"
#include "basedata/dlgListCy.h"
#include "basedata/dlgListObj.h"
#include "common/app_session.h"
#include "common/coded_list_widgets.h"
#include "common/messages.h"
#include "common/pickers.h"
#include "common/text_helpers.h"
#include "db/current_db.h"
#include "db/lookups.h"
#include "platform/current_error.h"

#include <QComboBox>
#include <QListWidget>

namespace qb::basedata {

// The error is made the current one before the message is raised, so that its details are there to
// be shown with it.
void ReportListReadFailure(const Error& error) {
    SetCurrentError(error);
    common::ReportError(QString::fromUtf8(db::kListReadFailedText));
}

namespace {

// The entries read, or nothing after the read's error has been shown: a list
// left empty says more than one cut short.
std::vector<db::CodedEntry> entriesOrReport(Result<std::vector<db::CodedEntry>> read) {
    // Moved out and returned by value, so the temporary list lives as long as the range-for loop
    // that walks it.
    if (read)
        return std::move(*read);
    ReportListReadFailure(read.error());
    return {};
}

}  // namespace

namespace {

// A combo box or a list box: the items of the class, as the list filters
// them.
template <typename Box>
void fillItems(Box* box, Db& db, std::int32_t classId, bool addAll, bool includeDeleted, bool detailOnly,
               bool firstLevelOnly) {
    // Class 0 returns before the clear, so the box keeps its old entries.
    if (classId == 0 || !box) return;
    box->clear();
    for (const auto& e : entriesOrReport(
             db::ItemListEntries(db, classId, addAll, includeDeleted, detailOnly, firstLevelOnly)))
        common::AddItemListEntry(box, e.name, e.code);
}

}  // namespace

void FillItemList(QComboBox* combo, Db& db, std::int32_t classId, bool addAll,
                  bool includeDeleted, bool detailOnly, bool firstLevelOnly) {
    fillItems(combo, db, classId, addAll, includeDeleted, detailOnly, firstLevelOnly);
}

void FillItemList(QListWidget* list, Db& db, std::int32_t classId, bool addAll,
                  bool includeDeleted, bool detailOnly, bool firstLevelOnly) {
    fillItems(list, db, classId, addAll, includeDeleted, detailOnly, firstLevelOnly);
}

void FillCurrencyCombo(QComboBox* combo, Db& db, bool addComposite, bool addAllCurrencies) {
    if (!combo) return;
    combo->clear();
    for (const auto& e : entriesOrReport(db::CurrencyEntries(db, common::CurrentSession.baseCurrency,
                                                             addComposite, addAllCurrencies)))
        common::AddComboItem(combo, e.name, e.code, e.data);
    if (combo->count() > 0) combo->setCurrentIndex(0);
}

void FillAllItemClassesCombo(QComboBox* combo, Db& db, bool includeClass0) {
    if (!combo) return;
    combo->clear();
    for (const auto& e : entriesOrReport(db::ItemClassEntries(db, includeClass0)))
        combo->addItem(e.name, e.data);
    // With no entries there is nothing to select, and the Tag is not looked at.
    if (combo->count() == 0) return;
    combo->setCurrentIndex(0);
    const QString tag = combo->property("Tag").toString();
    if (common::IsBlank(tag)) return;
    // The text must match in full, including case. A Tag that matches nothing leaves the first
    // entry selected. When it matches a later entry the index changes twice, so connected slots
    // see the first entry before the wanted one.
    const int i = combo->findText(tag, Qt::MatchExactly);
    if (i >= 0) combo->setCurrentIndex(i);
}

void FillAccountCurrencyCombo(QComboBox* combo, Db& db, const QString& acct, bool withComposite) {
    if (!combo) return;
    combo->clear();
    for (const auto& e : entriesOrReport(
             AccountCurrencyEntries(db, acct, common::CurrentSession.baseCurrency, withComposite)))
        common::AddComboItem(combo, e.name, e.code, e.data);
    if (combo->count() > 0) combo->setCurrentIndex(0);
}

void FillItemClassCombo(QComboBox* combo, Db& db, const QString& acct) {
    if (!combo) return;
    combo->clear();
    combo->setEnabled(false);
    // The choice carries a flag and not an error, so nothing is reported here. The flag alone
    // decides whether the combo is enabled: with the flag set and no entries, the combo ends up
    // enabled and empty.
    const ItemClassChoice choice = AccountItemClassEntries(db, acct);
    if (!choice.enabled) return;
    combo->setEnabled(true);
    for (const auto& e : choice.entries)
        combo->addItem(e.name, e.data);
    if (combo->count() == 0) return;
    combo->setCurrentIndex(0);
    const QString tag = combo->property("Tag").toString();
    if (common::IsBlank(tag)) return;
    const int i = combo->findText(tag, Qt::MatchExactly);
    if (i >= 0) combo->setCurrentIndex(i);
}

void RegisterBaseDataPickers() {
    db::SetAccountListWindowFactory(
        [](Db& db) -> std::unique_ptr<db::AccountListWindow> {
            return std::make_unique<dlgListAcct>(db);
        });
    db::SetItemListWindowFactory([](Db& db) -> std::unique_ptr<db::ItemListWindow> {
        return std::make_unique<dlgListObj>(db);
    });
    // This factory and the account hook below are handed no Db, so they ask for the current one at
    // each call instead of capturing it. They therefore follow a change of account set, and give
    // null or false when none is open.
    common::SetCurrencyListFactory([]() -> std::unique_ptr<common::CurrencyListWindow> {
        Db* db = db::CurrentDb();
        if (!db) return nullptr;
        return std::make_unique<dlgListCy>(*db);
    });
    common::SetAccountPickerHook([](QString& code, bool detailOnly) {
        Db* db = db::CurrentDb();
        return db ? db::PickAccount(*db, code, detailOnly) : false;
    });
}

}  // namespace qb::basedata
