/*
 * Turns a sorter's three keys into the ORDER BY texts of the two reconciliation lists, and reads,
 * saves and deletes the stored sorters. An item's index in kItems is its identity throughout:
 * SorterKeysOf() gets it from the stored FItemID, OrdersOfKeys() looks up the columns by it, and
 * SaveSorter() turns it back into the FItemID. Stored text therefore selects a table entry but
 * never enters the SQL itself.
 */
#include "cashier/reconciliation_sorter.h"

#include "cashier/cashier_lookups.h"
#include "platform/sql/db.h"
#include "platform/text/gbk_text.h"

namespace qb::cashier {

namespace {

struct ItemMap {
    const char* id;
    const char* journal;
    const char* statement;
};
// The position here must agree with BankSortKeys(), because SaveSorter() takes the FItemID from
// this table and the caption from that one by the same index. SortItemClashes() also relies on 0
// and 4.
constexpr ItemMap kItems[] = {
    {"FDate", "FDate", "FDate"},
    {"FSettleCode", "FSettleCode", "FSettleCode"},
    {"FSettleNo", "FSettleNo", "FSettleNo"},
    {"FAmount", "FDebit", "FDC ASC, FAmount"},
    {"FSettleDate", "FSettleDate", "FDate"},
};

QString u(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

QString SortItemId(int item) {
    if (item < 0 || item >= int(std::size(kItems)))
        return QString();
    return QLatin1String(kItems[item].id);
}

int SortItemOf(const QString& itemId) {
    for (int i = 0; i < int(std::size(kItems)); ++i)
        if (itemId.compare(QLatin1String(kItems[i].id), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Date ascending and amount descending give "FDate ASC, FDebit DESC" for the journal and "FDate
// ASC, FDC ASC, FAmount DESC" for the statement: the direction reaches only the last column of an
// entry. Both lists grow together, so testing one for emptiness is enough.
ReconOrders OrdersOfKeys(const SorterKeys& keys) {
    QStringList journal, statement;
    for (const SorterKey& k : keys) {
        if (k.item < 0 || k.item >= int(std::size(kItems)))
            continue;
        const QString dir = k.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
        journal << QLatin1String(kItems[k.item].journal) + dir;
        statement << QLatin1String(kItems[k.item].statement) + dir;
    }
    ReconOrders o;
    if (!journal.isEmpty()) {
        o.journal = journal.join(QStringLiteral(", "));
        o.statement = statement.join(QStringLiteral(", "));
    }
    return o;
}

Result<SorterKeys> SorterKeysOf(Db& db, int sortId) {
    SorterKeys keys;
    if (sortId < 0)
        return keys;
    auto q = db.prepare(QStringLiteral("SELECT FSortOrderID, FItemID, IFNULL(FSortAscendant, 0) FROM TRBankChkSortItem "
                                       "WHERE FSortID = ? ORDER BY FSortOrderID"));
    if (!q)
        return q.error();
    q->bind(1, sortId);
    auto walked = q->forEach([&] {
        // FSortOrderID is the key's box, so a gap between keys survives. An unknown FItemID
        // becomes item -1, which OrdersOfKeys() passes over; a Null FSortAscendant reads as
        // descending.
        const int pos = int(q->getInt(0));
        if (pos >= 0 && pos < 3)
            keys[size_t(pos)] = {SortItemOf(q->getText(1)), q->getBool(2)};
    });
    if (!walked)
        return walked.error();
    return keys;
}

Result<ReconOrders> SorterOrders(Db& db, int sortId) {
    auto keys = SorterKeysOf(db, sortId);
    if (!keys)
        return keys.error();
    return OrdersOfKeys(*keys);
}

bool SortItemClashes(const SorterKeys& keys, int position, int item) {
    if (item != 0 && item != 4)
        return false;
    // Both items order the statement list by FDate, so together they would name that column twice.
    // The box being changed is left out of the search, since its old item is about to be replaced.
    const int other = item == 0 ? 4 : 0;
    for (int i = 0; i < 3; ++i)
        if (i != position && keys[size_t(i)].item == other)
            return true;
    return false;
}

SorterSave SaveSorter(Db& db, int sortId, const QString& name, const SorterKeys& keys) {
    SorterSave out;
    const QString trimmed = name.trimmed();
    if (name == u(kNewSorterText)) {
        out.message = u(kSorterMeaninglessNameText);
        return out;
    }
    if (trimmed.isEmpty()) {
        out.message = u(kSorterNoNameText);
        return out;
    }
    // A Chinese character takes two bytes in GBK: 20 of them make 40 and pass, 21 make 42 and are
    // refused.
    if (ToGbk(name).size() > 40) {
        out.message = u(kSorterNameTooLongText);
        return out;
    }
    // Leaving out the sorter's own id lets it be saved again under its unchanged name.
    auto taken = db.scalar(QStringLiteral("SELECT 1 FROM TRBankChkSort WHERE FSortName = ? AND FSortID <> ?"),
                           {name, sortId});
    if (!taken) {
        out.message = u(kSorterFailedText);
        return out;
    }
    if (!taken->isMissing()) {
        out.message = u(kSorterNameTakenText);
        return out;
    }
    // The later box of an equal pair gets the focus: items 3, 1, 3 give focusKey 2. Empty boxes
    // (-1) may repeat.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < i; ++j)
            if (keys[size_t(i)].item >= 0 && keys[size_t(i)].item == keys[size_t(j)].item) {
                out.message = u(kSorterKeyTwiceText);
                out.focusKey = i;
                return out;
            }

    auto fail = [&] {
        out.message = u(kSorterFailedText);
        return out;
    };
    WriteTransaction tx(db);
    if (!tx.active())
        return fail();
    int id = sortId;
    if (id < 0) {
        if (!db.exec(QStringLiteral("INSERT INTO TRBankChkSort (FSortName) VALUES (?)"), {name}))
            return fail();
        // Read before the key rows are inserted, which would change the last inserted id.
        id = int(db.lastInsertId());
    } else {
        // The old keys go first and are written anew below, so a sorter cut from three keys to one
        // keeps no leftovers.
        if (!db.exec(QStringLiteral("DELETE FROM TRBankChkSortItem WHERE FSortID = ?"), {id}))
            return fail();
        auto n = db.exec(QStringLiteral("UPDATE TRBankChkSort SET FSortName = ? WHERE FSortID = ?"), {name, id});
        // No row updated means the sorter no longer exists; going on would store keys that belong
        // to nothing.
        if (!n || *n == 0)
            return fail();
    }
    const auto captions = BankSortKeys();
    for (int i = 0; i < 3; ++i) {
        const SorterKey& k = keys[size_t(i)];
        if (k.item < 0 || k.item >= int(captions.size()))
            continue;
        if (!db.exec(QStringLiteral("INSERT INTO TRBankChkSortItem (FSortID, FSortOrderID, FItemID, FItemName, "
                                    "FSortAscendant) VALUES (?, ?, ?, ?, ?)"),
                     {id, i, SortItemId(k.item), u(captions[size_t(k.item)].caption), k.ascending}))
            return fail();
    }
    if (!tx.commit())
        return fail();
    out.ok = true;
    out.sortId = id;
    return out;
}

Result<void> DeleteSorter(Db& db, int sortId) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    if (auto r = db.exec(QStringLiteral("DELETE FROM TRBankChkSortItem WHERE FSortID = ?"), {sortId}); !r)
        return r.error();
    if (auto r = db.exec(QStringLiteral("DELETE FROM TRBankChkSort WHERE FSortID = ?"), {sortId}); !r)
        return r.error();
    return tx.commit();
}

}  // namespace qb::cashier
