/*
 * Keeps payroll report sorters in PASort and PASortItem and turns them into SQL for the reports.
 * SavePaySorter does not repeat the checks of RefusePaySorter, so the refusal has to be asked for
 * first. Replacing a sorter deletes its rows and inserts new ones under a fresh id, so callers
 * must carry on with the returned id. PaySortClause and PaySortSummaryColumn read a sorter back
 * and match its keys against the columns a report really has.
 */
#include "payroll/reports/pay_sorters.h"

#include "common/text_helpers.h"
#include "platform/sql/db.h"

namespace qb::payroll {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

struct KeyItem {
    QString empField;
    bool payroll = false;
    bool found = false;
};

// A failed query and an unknown item both come back with `found` false, which keyColumn treats as
// no column.
KeyItem keyItem(Db& db, int itemId) {
    KeyItem k;
    auto q = db.prepare(QStringLiteral("SELECT FEmpField, FIsPayrollData FROM PAItem WHERE FItemID = ?"));
    if (!q)
        return k;
    q->bind(1, itemId);
    if (q->next().valueOr(false)) {
        k.found = true;
        k.empField = q->isNull(0) ? QString() : q->getText(0).trimmed();
        k.payroll = q->getBool(1);
    }
    return k;
}

// The column of a key, "" when the rows have none for it.
QString keyColumn(Db& db, int itemId, const std::set<QString>& columns) {
    const KeyItem k = keyItem(db, itemId);
    if (!k.found)
        return {};
    if (!k.empField.isEmpty()) {
        // Case is ignored in the match, but the name is returned as the report spells it.
        for (const QString& c : columns)
            if (c.compare(k.empField, Qt::CaseInsensitive) == 0)
                return c;
        return {};
    }
    const QString id = QString::number(itemId);
    return columns.count(id) ? id : QString();
}

}  // namespace

Result<std::optional<PaySorter>> ReadPaySorter(Db& db, int id) {
    auto q = db.prepare(QStringLiteral("SELECT FSortName, coalesce(fSummary, 0) FROM PASort WHERE FSortID = ?"));
    if (!q)
        return q.error();
    q->bind(1, id);
    auto more = q->next();
    if (!more)
        return more.error();
    // An unknown id is no error; it gives an empty optional.
    if (!*more)
        return std::optional<PaySorter>();
    PaySorter s;
    s.id = id;
    s.name = q->getText(0);
    s.summary = q->getBool(1);
    auto k = db.prepare(QStringLiteral("SELECT FSortOrderID, FItemID, coalesce(FSortAscendant, 1) FROM PASortItem "
                                       "WHERE FSortID = ? ORDER BY FSortOrderID"));
    if (!k)
        return k.error();
    k->bind(1, id);
    while (k->next().valueOr(false)) {
        const int pos = int(k->getInt(0));
        // Positions outside 0 to 2 are ignored because there are only three places. A null item
        // becomes -1, the same mark that a position without a row keeps by default.
        if (pos >= 0 && pos <= 2)
            s.keys[size_t(pos)] = {k->isNull(1) ? -1 : int(k->getInt(1)), k->getBool(2)};
    }
    return std::optional<PaySorter>(s);
}

// Returns the later position of the first clashing pair: items 5, 7, 5 give 2. Empty positions do
// not clash with each other.
int DuplicateSortKey(const PaySorter& s) {
    static const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto& p : pairs) {
        const int a = s.keys[size_t(p[0])].itemId, b = s.keys[size_t(p[1])].itemId;
        if (a >= 0 && a == b)
            return p[1];
    }
    return -1;
}

std::optional<QString> RefusePaySorter(Db& db, const PaySorter& s, int replacing) {
    // The first refusal ends the checks, so their order decides which message appears.
    if (s.name == u("(新增排序器)"))
        return u("请输入符合实际意义的名称！");
    if (s.name.trimmed().isEmpty())
        return u("请输入排序器名称！");
    // The length is measured by ByteLen, not in characters, and exactly 40 passes.
    if (common::ByteLen(s.name) > 40)
        return u("排序器名称太长，请选择合适的长度(<40)！");
    // The sorter being replaced is left out of the comparison, so it may keep its own name.
    auto same = db.scalar(QStringLiteral("SELECT FSortID FROM PASort WHERE FSortName = ? AND FSortID <> ? LIMIT 1"),
                          {s.name, replacing});
    if (same && !same->isMissing())
        return u("排序器名称不能相同。");
    if (s.keys[0].itemId < 0)
        return u("请选择主关键字。");
    if (DuplicateSortKey(s) >= 0)
        return u("关键字不能相同。");
    return std::nullopt;
}

Result<int> SavePaySorter(Db& db, const PaySorter& s, int replacing) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    if (replacing >= 0) {
        if (auto r = db.exec(QStringLiteral("DELETE FROM PASortItem WHERE FSortID = ?"), {replacing}); !r)
            return r.error();
        if (auto r = db.exec(QStringLiteral("DELETE FROM PASort WHERE FSortID = ?"), {replacing}); !r)
            return r.error();
    }
    // A counter: the new row never takes an id used before in this set's
    // current rows.
    auto next = db.scalar(QStringLiteral("SELECT max(coalesce((SELECT max(FSortID) FROM PASort), 0), ?) + 1"),
                          {replacing});
    if (!next)
        return next.error();
    // Replacing sorter 7 when 5 is the highest id left gives max(5, 7) + 1 = 8, so the replaced id
    // is not handed out again. With -1 and an empty table the first id is 1.
    const int id = int(next->toInt());
    if (auto r = db.exec(QStringLiteral("INSERT INTO PASort (FSortID, FSortName, fSummary) VALUES (?, ?, ?)"),
                         {id, s.name, s.summary});
        !r)
        return r.error();
    for (int k = 0; k < 3; ++k) {
        const PaySortKey& key = s.keys[size_t(k)];
        // Empty positions get no row. The position itself is stored, so a gap between keys
        // survives reading back.
        if (key.itemId < 0)
            continue;
        if (auto r = db.exec(QStringLiteral("INSERT INTO PASortItem (FSortID, FSortOrderID, FItemID, FSortAscendant) "
                                            "VALUES (?, ?, ?, ?)"),
                             {id, k, key.itemId, key.ascending});
            !r)
            return r.error();
    }
    if (auto r = tx.commit(); !r)
        return r.error();
    return id;
}

Result<void> DeletePaySorter(Db& db, int id) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // An id without rows deletes nothing and still succeeds.
    if (auto r = db.exec(QStringLiteral("DELETE FROM PASortItem WHERE FSortID = ?"), {id}); !r)
        return r.error();
    if (auto r = db.exec(QStringLiteral("DELETE FROM PASort WHERE FSortID = ?"), {id}); !r)
        return r.error();
    return tx.commit();
}

QString PaySortClause(Db& db, int sorterId, const std::set<QString>& columns, const QString& prefix,
                      bool stopAtGap) {
    if (sorterId < 0)
        return {};
    auto s = ReadPaySorter(db, sorterId);
    if (!s || !*s)
        return {};
    // Column names are put in double quotes because pay item columns are named by digits, which
    // SQL would not read as a name otherwise.
    QStringList parts;
    for (const PaySortKey& key : (*s)->keys) {
        // With keys at positions 0 and 2 only, stopAtGap keeps just the first; without it both
        // sort.
        if (key.itemId < 0) {
            if (stopAtGap)
                break;
            continue;
        }
        // A key whose column is absent is skipped alone, even with stopAtGap; only an empty
        // position ends the list.
        const QString column = keyColumn(db, key.itemId, columns);
        if (column.isEmpty())
            continue;
        // Item columns hold numbers for numeric items: they order as numbers.
        parts << prefix + QStringLiteral("\"%1\"").arg(column) +
                     (key.ascending ? QString() : QStringLiteral(" DESC"));
    }
    return parts.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", "));
}

QString PaySortSummaryColumn(Db& db, int sorterId, const std::set<QString>& columns, int* itemId) {
    if (sorterId < 0)
        return {};
    auto s = ReadPaySorter(db, sorterId);
    if (!s || !*s || !(*s)->summary || (*s)->keys[0].itemId < 0)
        return {};
    // Written only when the sorter subtotals and has a main key; otherwise the caller's value
    // stays. It is set even if the column is then not found and the result is empty.
    if (itemId)
        *itemId = (*s)->keys[0].itemId;
    return keyColumn(db, (*s)->keys[0].itemId, columns);
}

}  // namespace qb::payroll
