/*
 * Fills drop-down lists from queries, account lists and fixed entries, then settles which entry is
 * current. Each filler puts its rows in first and looks at the remembered value afterwards,
 * because a value can be selected once its entry exists. A failed read does not skip that second
 * step: the error is kept aside and returned at the end. Two further helpers serve account entry,
 * one appending a picked code to a text box and one choosing the currency that goes with an
 * account.
 */
#include "cashier/cashier_combos.h"

#include "cashier/cashier_lookups.h"
#include "common/app_session.h"
#include "common/coded_list_widgets.h"
#include "common/form_helpers.h"
#include "common/text_helpers.h"
#include "db/lookups.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

namespace qb::cashier {

namespace {

// A list without the property gives an empty text, which the callers treat as nothing to
// preselect.
QString tagOf(const QComboBox* list) {
    return list->property("Tag").toString();
}

void selectByTagText(QComboBox* list, Qt::CaseSensitivity cs) {
    if (list->count() > 0)
        list->setCurrentIndex(0);
    const QString tag = tagOf(list);
    // The blank test trims but the comparison below does not, so a tag with surrounding blanks
    // matches an entry that has the same blanks.
    if (tag.trimmed().isEmpty())
        return;
    for (int i = 0; i < list->count(); ++i)
        if (list->itemText(i).compare(tag, cs) == 0) {
            list->setCurrentIndex(i);
            return;
        }
}

Result<void> fillAccounts(QComboBox* list, const Result<QStringList>& codes) {
    list->clear();
    if (codes)
        list->addItems(*codes);
    // Runs on failure too, where the list is empty and nothing gets selected. Codes that differ in
    // letter case count as the same account.
    selectByTagText(list, Qt::CaseInsensitive);
    if (!codes)
        return codes.error();
    return {};
}

}  // namespace

Result<void> FillComboFromSql(QComboBox* list, Db& db, const QString& sql, const QString& textColumn,
                              const QString& dataColumn, bool clear) {
    // Read before clear(), which also wipes the edit text of an editable list.
    const QString remembered = list->isEditable() ? list->currentText() : tagOf(list);
    if (clear)
        list->clear();
    Result<void> outcome;
    if (auto q = db.prepare(sql)) {
        const int textCol = textColumn.isEmpty() ? 0 : q->columnIndex(textColumn);
        // -1 stands for no data column and makes the row callback add plain text.
        const int dataCol = dataColumn.isEmpty() ? -1 : q->columnIndex(dataColumn);
        auto walked = q->forEach([&] {
            if (dataCol >= 0)
                list->addItem(q->getText(textCol), int(q->getInt(dataCol)));
            else
                list->addItem(q->getText(textCol));
        });
        if (!walked)
            outcome = walked.error();
    } else {
        outcome = q.error();
    }
    if (list->count() > 0)
        list->setCurrentIndex(0);
    if (list->isEditable()) {
        // Has to follow setCurrentIndex(0), which overwrites the edit text with the first entry.
        list->setEditText(remembered);
    } else if (!remembered.trimmed().isEmpty()) {
        const int at = list->findText(remembered, Qt::MatchExactly);
        if (at >= 0)
            list->setCurrentIndex(at);
    }
    return outcome;
}

Result<void> FillSettlementCombo(QComboBox* list, Db& db, bool withNone, bool withAll) {
    // Emptied here, and the filler below is told not to clear, or the fixed entries would be lost.
    // With withNone set, the none entry is at index 0 and becomes the default choice.
    list->clear();
    if (withNone)
        list->addItem(QString::fromUtf8(kNoneEntry));
    if (withAll)
        list->addItem(QString::fromUtf8(kAllEntry));
    return FillComboFromSql(list, db, QStringLiteral("SELECT DISTINCT FSettCode FROM GLSettle ORDER BY FSettCode"),
                            QString(), QString(), false);
}

Result<void> FillVoucherGroupCombo(QComboBox* list, Db& db, bool withNone, bool withAll) {
    // Same order as in FillSettlementCombo: clear, fixed entries, then the query appending behind
    // them.
    list->clear();
    if (withNone)
        list->addItem(QString::fromUtf8(kNoneEntry));
    if (withAll)
        list->addItem(QString::fromUtf8(kAllEntry));
    return FillComboFromSql(list, db, QStringLiteral("SELECT DISTINCT FGroup FROM GLVchGroup ORDER BY FGroup"),
                            QString(), QString(), false);
}

Result<void> FillCashAccountCombo(QComboBox* list, Db& db) {
    return fillAccounts(list, CashAccountCodes(db));
}

Result<void> FillBankAccountCombo(QComboBox* list, Db& db) {
    return fillAccounts(list, BankAccountCodes(db));
}

Result<void> FillBankSorterCombo(QComboBox* list, Db& db, bool forChoosing, bool selectFirst) {
    list->clear();
    list->addItem(QString::fromUtf8(forChoosing ? "(不排序)" : "(新增排序器)"), -1);
    Result<void> outcome;
    if (auto q = db.prepare(QStringLiteral("SELECT FSortID, FSortName FROM TRBankChkSort ORDER BY FSortName"))) {
        // Column 0 is the id and column 1 the name, so the name becomes the text and the id the
        // item data.
        if (auto r = q->forEach([&] { list->addItem(q->getText(1), int(q->getInt(0))); }); !r)
            outcome = r.error();
    } else {
        outcome = q.error();
    }
    if (selectFirst)
        list->setCurrentIndex(0);
    // The tag is matched against item data here, not text: "7" selects the sorter with id 7, and
    // "-1" the fixed first entry. A tag that is no whole number leaves the selection as it is.
    const QString tag = tagOf(list).trimmed();
    if (!tag.isEmpty()) {
        bool number = false;
        const int id = tag.toInt(&number);
        if (number)
            for (int i = 0; i < list->count(); ++i)
                if (list->itemData(i, common::kItemDataRole).toInt() == id) {
                    list->setCurrentIndex(i);
                    break;
                }
    }
    return outcome;
}

void FillBankSortItemCombo(QComboBox* list, bool withNone) {
    list->clear();
    if (withNone)
        list->addItem(QString::fromUtf8(kNoneEntry), -1);
    for (const SortKey& k : BankSortKeys())
        list->addItem(QString::fromUtf8(k.caption), int(k.data));
    selectByTagText(list, Qt::CaseSensitive);
}

void SelectComboByTag(QComboBox* list) {
    selectByTagText(list, Qt::CaseSensitive);
}

void LookUpAccountAppend(Db& db, QLineEdit* box, QAbstractButton* button) {
    if (!button->isChecked())
        return;
    // Released before the picker opens; should the button's toggle signal lead back here, the
    // check above ends that second call.
    button->setChecked(false);
    common::SafeSetFocus(box);
    QString code = box->text();
    bool detailOnly = false;
    if (!db::PickAccount(db, code, detailOnly))
        return;
    // The code goes behind the existing text, so a box holding "1001," ends up as "1001,1002" when
    // 1002 is picked.
    if (box->isEnabled() && !common::IsReadOnlyTextBox(box))
        box->setText(box->text() + code);
}

bool SelectAccountCurrency(Db& db, const QString& account, QComboBox* currencies) {
    auto q = db.prepare(QStringLiteral("SELECT FForCy FROM GLAcct WHERE FAcctID = ?"));
    if (!q) {
        ClearCurrentError();
        return false;
    }
    q->bind(1, account);
    // valueOr(false) folds a failed read into the no-row case. Both leave before the list is
    // touched, and clear the current error so that it does not linger after a plain false.
    if (!q->next().valueOr(false)) {
        ClearCurrentError();
        return false;
    }
    const QString forCy = q->getText(0).trimmed();
    QString currency = common::CurrentSession.baseCurrency;
    // An FForCy of "*" opens the list on the base currency, an empty one locks it on the base
    // currency, and a code such as "USD" locks it on that code.
    currencies->setEnabled(forCy == QLatin1String("*"));
    if (!forCy.isEmpty() && forCy != QLatin1String("*"))
        currency = forCy;
    common::SelectComboByCode(currencies, currency);
    return true;
}

}  // namespace qb::cashier
