/*
 * Resolves account, item, class and currency codes against the chart tables, fills the selection
 * lists and runs the two picker windows. A picker first moves the typed code to one that exists,
 * then creates its window through a registered factory or reuses the kept one, shows it and takes
 * the choice back only if the window's tag is "OK". The globals below carry state between pickers
 * and callers, and the factories must be set before a pick can succeed.
 */
#include "db/lookups.h"

#include "common/messages.h"
#include "common/text_helpers.h"
#include "db/account_codes.h"
#include "platform/sql/db.h"

namespace qb::db {

PickerBusyFlags PickerState;
QString AccountPickerTypedText;
// With 1 the picker destroys its window after each pick; with another value the window is kept for
// the next call.
std::int16_t UnloadAccountPicker = 1;
std::int16_t UnloadItemPicker = 1;
std::int16_t PickerFromVoucher = 0;
QString PickerTypedCode;
QString PickerPattern;
std::int32_t PickerClassId = 0;
bool PickerFilterChanged = false;

namespace {

using common::IsBlank;
using common::TrimBlanks;

// The factories and kept windows are function-local statics, created at first use, so registering
// a factory does not depend on the initialisation order of globals.
AccountListWindowFactory& accountFactory() {
    static AccountListWindowFactory f;
    return f;
}
ItemListWindowFactory& itemFactory() {
    static ItemListWindowFactory f;
    return f;
}
std::unique_ptr<AccountListWindow>& keptAccountWindow() {
    static std::unique_ptr<AccountListWindow> w;
    return w;
}
std::unique_ptr<ItemListWindow>& keptItemWindow() {
    static std::unique_ptr<ItemListWindow> w;
    return w;
}

// Clears a busy flag on every way out of a picker.
class BusyGuard {
public:
    explicit BusyGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~BusyGuard() { m_flag = false; }
    // A copy would clear the flag when it is destroyed, while the picker is still open.
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    bool& m_flag;
};

bool accountExists(Db& db, const QString& code) {
    auto v = db.scalar(QStringLiteral("SELECT 1 FROM GLAcct WHERE FAcctID = ?"), {Value(code)});
    return v && !v->isEmpty();
}

// Walks the accounts from `sql` (codes in walking order) until a detail
// account; the code follows the walk.  False when the walk met no row; a
// failed read is reported and counts as a walk (the code unchanged).
bool walkToDetail(Db& db, const QString& sql, QString& code) {
    auto q = db.prepare(sql);
    if (!q) return false;
    q->bind(1, Value(code));
    bool any = false;
    std::vector<QString> codes;
    if (auto walked = q->forEach([&] { codes.push_back(q->getText(0)); }); !walked) {
        // A failed read is not the end of the chart: the code stays as
        // typed, and the caller must not walk the other way on a guess.
        common::ReportError(QString::fromUtf8(kListReadFailedText));
        return true;
    }
    q->reset();
    // If 5501 is a parent and 5501.01 a detail account, walking up from 5501 ends at 5501.01. When
    // no visited account is a detail one, the code ends as the last one visited.
    for (const QString& c : codes) {
        any = true;
        code = c;
        if (IsDetailAccount(db, c)) break;
    }
    return any;
}

}  // namespace

QString GetItemClassName(Db& db, std::int32_t classId) {
    auto v = db.scalar(QStringLiteral("SELECT FClsName FROM GLCls WHERE FClsID = ?"),
                       {Value(classId)});
    return v && !v->isMissing() ? TrimBlanks(v->toText()) : QString();
}

QString GetItemName(Db& db, std::int32_t classId, const QString& itemCode) {
    auto v = db.scalar(QStringLiteral("SELECT FObjName FROM GLObj WHERE FClsID = ? AND FObjID = ?"),
                       {Value(classId), Value(itemCode)});
    return v && !v->isMissing() ? v->toText() : QString();
}

bool GetItemStatus(Db& db, std::int32_t classId, const QString& itemCode, bool allowDeleted,
                   bool acceptStar, bool detailOnly) {
    // The star means all items and is decided before the table is read, so the deleted and detail
    // conditions do not apply to it.
    if (itemCode == QLatin1String("*")) return acceptStar;
    if (IsBlank(itemCode)) return false;
    auto q = db.prepare(QStringLiteral(
        "SELECT FDeleted, FDetail FROM GLObj WHERE FClsID = ? AND FObjID = ?"));
    if (!q) return false;
    q->bind(1, Value(classId)).bind(2, Value(itemCode));
    auto row = q->next();
    if (!row || !*row) return false;
    if (!allowDeleted && q->value(0).toBool()) return false;
    if (detailOnly && !q->value(1).toBool()) return false;
    return true;
}

Result<std::vector<CodedEntry>> ItemListEntries(Db& db, std::int32_t classId, bool addAll,
                                                bool includeDeleted, bool detailOnly,
                                                bool firstLevelOnly) {
    std::vector<CodedEntry> out;
    // Class 0 gives an empty list, without even the entry for all items.
    if (classId == 0) return out;
    if (addAll) out.push_back({QString::fromUtf8(kAllItemsText), QStringLiteral("*"), 0});
    QString sql = QStringLiteral(
        "SELECT FObjName, FObjID FROM GLObj WHERE FClsID = ? AND FObjID <> '*'");
    if (firstLevelOnly) sql += QStringLiteral(" AND FLevel = 1");
    // A null FDetail counts as not detail, and a null FDeleted below as not deleted.
    if (detailOnly) sql += QStringLiteral(" AND COALESCE(FDetail, 0) <> 0");
    if (!includeDeleted) sql += QStringLiteral(" AND COALESCE(FDeleted, 0) = 0");
    sql += QStringLiteral(" ORDER BY FObjID");
    auto q = db.prepare(sql);
    if (!q) return q.error();
    q->bind(1, Value(classId));
    if (auto r = q->forEach([&] { out.push_back({q->getText(0), q->getText(1), 0}); }); !r)
        return r.error();
    return out;
}

Result<std::vector<CodedEntry>> CurrencyEntries(Db& db, const QString& baseCurrency, bool addComposite,
                                                bool addAllCurrencies) {
    std::vector<CodedEntry> out;
    auto q = db.prepare(
        QStringLiteral("SELECT FCyName, FCyID FROM GLCy WHERE FCyID <> '*' ORDER BY rowid"));
    if (!q) return q.error();
    const auto read = q->forEach([&] {
        const QString code = q->getText(1);
        // The base currency goes to the front wherever its row stands: with base RMB, rows USD,
        // RMB, HKD are listed as RMB, USD, HKD. Case is ignored in the comparison.
        if (code.compare(baseCurrency, Qt::CaseInsensitive) == 0)
            out.insert(out.begin(), {q->getText(0), code, kBaseCurrencyEntry});
        else
            out.push_back({q->getText(0), code, kOtherCurrencyEntry});
    });
    if (!read) return read.error();
    // The composite and all-currencies entries make sense only with several currencies, so a set
    // with one gets neither.
    if (out.size() > 1 && addComposite)
        out.push_back({QString::fromUtf8(kCompositeBaseText), QString(), kCompositeEntry});
    if (out.size() > 1 && addAllCurrencies)
        out.push_back({QString::fromUtf8(kAllCurrenciesText), QString(), kAllCurrenciesEntry});
    return out;
}

Result<std::vector<CodedEntry>> ItemClassEntries(Db& db, bool includeClass0) {
    std::vector<CodedEntry> out;
    auto q = db.prepare(QStringLiteral("SELECT FClsName, FClsID FROM GLCls ORDER BY FClsID"));
    if (!q) return q.error();
    const auto read = q->forEach([&] {
        const std::int32_t id = std::int32_t(q->getInt(1));
        if (id != 0 || includeClass0)
            out.push_back({q->getText(0), QString::number(id), id});
    });
    if (!read) return read.error();
    return out;
}

void SetAccountListWindowFactory(AccountListWindowFactory factory) {
    // The kept window came from the old factory; dropping it makes the next pick use the new one.
    keptAccountWindow().reset();
    accountFactory() = std::move(factory);
}

void SetItemListWindowFactory(ItemListWindowFactory factory) {
    keptItemWindow().reset();
    itemFactory() = std::move(factory);
}

void ReleasePickerWindows() {
    keptAccountWindow().reset();
    keptItemWindow().reset();
}

bool PickAccount(Db& db, QString& code, bool& detailOnly) {
    // Saved before the code is moved, since the caller's code can change even when the pick
    // returns false.
    AccountPickerTypedText = code;
    // The walk up includes the typed code itself, so a detail account stays as it is. The walk
    // down runs only when no code is equal or higher.
    if (!IsBlank(code) && detailOnly) {
        if (!walkToDetail(db,
                          QStringLiteral("SELECT FAcctID FROM GLAcct WHERE FAcctID >= ? "
                                         "ORDER BY FAcctID"),
                          code))
            walkToDetail(db,
                         QStringLiteral("SELECT FAcctID FROM GLAcct WHERE FAcctID < ? "
                                        "ORDER BY FAcctID DESC"),
                         code);
    }
    // Tested before the guard is built: a nested call that built its own guard would clear the
    // outer picker's flag on return.
    if (PickerState.accountPicker) return false;
    BusyGuard busy(PickerState.accountPicker);

    if (IsBlank(code)) {
        code = PickerState.lastAccountCode;
    } else if (!accountExists(db, code)) {
        // A text that is no account code is tried as a helper code; several matches give the
        // lowest account code, none the last account picked.
        auto byHelper = db.scalar(QStringLiteral("SELECT FAcctID FROM GLAcct WHERE FHelperCode = ? "
                                                 "ORDER BY FAcctID LIMIT 1"),
                                  {Value(code)});
        code = byHelper && !byHelper->isMissing() ? byHelper->toText()
                                                  : PickerState.lastAccountCode;
    }

    auto& window = keptAccountWindow();
    if (!window) {
        if (!accountFactory()) return false;
        window = accountFactory()(db);
        if (!window) return false;
    }
    window->setTreeTag(code);
    window->showModal();
    bool chosen = false;
    if (window->tag() == QLatin1String("OK")) {
        const QString picked = window->selectedNodeTag();
        if (!picked.isEmpty()) {
            code = picked;
            PickerState.lastAccountCode = picked;
            chosen = true;
        }
    }
    // The reference is to the kept pointer itself, so the reset empties it and the next pick
    // builds a new window.
    if (UnloadAccountPicker == 1) window.reset();
    return chosen;
}

bool PickItemOfClass(Db& db, std::int32_t classId, QString& code, bool& needDetailItem) {
    // Moves to the nearest code at or above the typed one, else to the highest below. With items
    // 01 and 03, both 02 and 09 become 03.
    auto nearest = db.scalar(QStringLiteral("SELECT FObjID FROM GLObj WHERE FClsID = ? AND "
                                            "FObjID <> '*' AND FObjID >= ? ORDER BY FObjID LIMIT 1"),
                             {Value(classId), Value(code)});
    if (!nearest || nearest->isMissing())
        nearest = db.scalar(QStringLiteral("SELECT FObjID FROM GLObj WHERE FClsID = ? AND "
                                           "FObjID <> '*' AND FObjID < ? ORDER BY FObjID DESC "
                                           "LIMIT 1"),
                            {Value(classId), Value(code)});
    if (nearest && !nearest->isMissing()) code = nearest->toText();

    if (PickerState.itemOfClassPicker) return false;
    BusyGuard busy(PickerState.itemOfClassPicker);

    auto& window = keptItemWindow();
    // A kept window is reused only for the same class and an unchanged filter. A different db is
    // not checked here; ReleasePickerWindows drops the windows for that case.
    if (window && (PickerFilterChanged || window->currClassID() != classId)) window.reset();
    PickerFilterChanged = false;
    if (!window) {
        if (!itemFactory()) return false;
        window = itemFactory()(db);
        if (!window) return false;
    }
    window->setClassID(classId);
    window->setOkCaption(QStringLiteral("确定"));
    // Replaces an "OK" that a kept window may still carry from its last pick, which would
    // otherwise pass for a new choice.
    window->setTag(QStringLiteral("SEL"));
    window->setObjectID(code);
    window->setNeedDetailObj(needDetailItem);
    // With -1 the window is not shown modally: it is repainted and goes straight to addObject, and
    // the tag is then judged in the same way.
    if (PickerFromVoucher == -1) {
        window->repaintNow();
        window->addObject();
    } else {
        window->showModal();
    }
    bool chosen = false;
    if (window->tag() == QLatin1String("OK")) {
        code = window->objectID();
        chosen = true;
    }
    if (UnloadItemPicker == 1) window.reset();
    return chosen;
}

}  // namespace qb::db
