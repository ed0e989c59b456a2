/*
 * Reads and writes the hand-made links between an account set and the group's template: accounts
 * and items to organisations, accounts to template accounts. The readers build a SELECT around the
 * condition from UnmatchedSql and return plain rows; the savers take ticks back and update the
 * tables inside one WriteTransaction, leaving before the commit when a statement fails. A missing
 * link is a NULL column, so the savers write NULL for an unticked row. Account rows come from
 * scratch tables of the connection: MatchAccountRows builds its own first, while AccountMatchRows
 * and SaveAccountMatches need temp.GLACCT1 to exist already.
 */
#include "exchange/group/group_matching.h"

#include "exchange/group/group_scratch.h"
#include "platform/sql/db.h"

namespace qb::exchange::group {

namespace {

// The condition of the rows not matched yet by `column`, with those matched
// to `number` when `includeMatched`; a `category` above 0 keeps the accounts
// of that category only.
QString UnmatchedSql(const QString& column, bool includeMatched, const QString& number, int category,
                     Params& params) {
    // The brackets hold the OR together, since AND binds tighter and would otherwise apply to its
    // second half alone. With includeMatched and category 2 the text becomes "(col IS NULL OR col
    // = ?) AND substr(...) = ?".
    QString sql = QStringLiteral("(%1 IS NULL").arg(column);
    if (includeMatched) {
        sql += QStringLiteral(" OR %1 = ?").arg(column);
        // Values are pushed in the order of their question marks; a caller adding conditions after
        // this text must push its own values afterwards.
        params.push_back(number);
    }
    sql += QLatin1Char(')');
    if (category > 0) {
        // The category is the first digit of FGroup, so 203 falls under category 2. The digit is
        // bound as text because substr yields text, which SQLite does not find equal to an
        // integer.
        sql += QStringLiteral(" AND substr(CAST(FGroup AS TEXT), 1, 1) = ?");
        params.push_back(QString::number(category));
    }
    return sql;
}

}  // namespace

Result<QList<FrameworkEntry>> FrameworkList(Db& db) {
    QList<FrameworkEntry> out;
    // A set without the table gives an empty list, not an error.
    if (!db.tableExists(QStringLiteral("Q_FrameWork")))
        return out;
    auto q = db.prepare(QStringLiteral("SELECT FFwNumber, FName FROM Q_FrameWork ORDER BY FFwNumber"));
    if (!q)
        return q.error();
    if (auto r = q->forEach([&] { out.append({q->getText(0), q->getText(1)}); }); !r)
        return r.error();
    return out;
}

// The position in this list is the category number, so inserting or reordering a name shifts what
// UnmatchedSql is asked for.
QStringList AccountCategoryNames() {
    return {QStringLiteral("所有类别"), QStringLiteral("资产"), QStringLiteral("负债"), QStringLiteral("权益"),
            QStringLiteral("成本"),     QStringLiteral("损益"), QStringLiteral("表外")};
}

Result<std::vector<MatchAccountRow>> MatchAccountRows(Db& db, const QString& fwNumber, bool includeMatched,
                                                      int category) {
    // The query below reads GLACCTTEMP, which SaveOrganisationMatches does not update; without the
    // rebuild the list would go on showing the matches from before a save.
    if (auto r = BuildGlAcctTemp(db); !r)
        return r.error();
    Params params;
    // UnmatchedSql fills `params` while this text is put together, so the binding has to come
    // after it. The coalesce calls make a NULL flag read as false.
    const QString sql = QStringLiteral("SELECT FAcctID, FAcctName, coalesce(FTrans, 0), coalesce(TqSelect, 0), TqFwNumber "
                                       "FROM temp.GLACCTTEMP WHERE ") +
                        UnmatchedSql(QStringLiteral("TqFwNumber"), includeMatched, fwNumber, category, params) +
                        QStringLiteral(" ORDER BY FAcctID");
    auto q = db.prepare(sql);
    if (!q)
        return q.error();
    q->bindAll(params);
    std::vector<MatchAccountRow> out;
    if (auto r = q->forEach([&] {
            out.push_back({q->getText(0), q->getText(1), q->getInt(2) != 0, q->getInt(3) != 0, q->getText(4)});
        });
        !r)
        return r.error();
    return out;
}

// A NULL FDeleted counts as not deleted and a NULL FDetail as detail, so items with unset flags
// are listed. The 0 passed as category keeps the FGroup test, which concerns accounts, out of the
// condition.
Result<std::vector<MatchItemRow>> MatchItemRows(Db& db, const QString& fwNumber, bool includeMatched, int classId) {
    Params params;
    QString sql = QStringLiteral("SELECT o.FClsID, o.FObjID, o.FObjName, o.TqFwNumber FROM GLObj o "
                                 "WHERE coalesce(o.FDeleted, 0) = 0 AND coalesce(o.FDetail, 1) <> 0 AND o.FObjID <> '*' "
                                 "AND ") +
                  UnmatchedSql(QStringLiteral("o.TqFwNumber"), includeMatched, fwNumber, 0, params);
    // Any negative class id means the selected classes, looked up by the query itself; 0 is taken
    // as an ordinary class id by the other branch.
    if (classId < 0) {
        sql += QStringLiteral(" AND o.FClsID IN (SELECT FClsID FROM GLCls WHERE coalesce(TqSelect, 0) <> 0)");
    } else {
        sql += QStringLiteral(" AND o.FClsID = ?");
        // Pushed after the organisation number, as its question mark stands later in the text.
        params.push_back(classId);
    }
    sql += QStringLiteral(" ORDER BY o.FClsID, o.FObjID");
    auto q = db.prepare(sql);
    if (!q)
        return q.error();
    q->bindAll(params);
    std::vector<MatchItemRow> out;
    if (auto r = q->forEach([&] {
            out.push_back({int(q->getInt(0)), q->getText(1), q->getText(2), q->getText(3)});
        });
        !r)
        return r.error();
    return out;
}

Result<QList<ClassEntry>> MatchClasses(Db& db, bool selectedOnly) {
    // The coalesce on the name keeps a class whose name is NULL: a bare comparison with '*' would
    // yield NULL and drop the row.
    QString sql = QStringLiteral("SELECT FClsID, FClsName, coalesce(TqSelect, 0) FROM GLCls "
                                 "WHERE FClsID <> 0 AND coalesce(FClsName, '') <> '*'");
    if (selectedOnly)
        sql += QStringLiteral(" AND coalesce(TqSelect, 0) <> 0");
    sql += QStringLiteral(" ORDER BY FClsID");
    auto q = db.prepare(sql);
    if (!q)
        return q.error();
    QList<ClassEntry> out;
    if (auto r = q->forEach([&] { out.append({int(q->getInt(0)), q->getText(1), q->getInt(2) != 0}); }); !r)
        return r.error();
    return out;
}

bool ClassHasMatchedItems(Db& db, int classId) {
    // An existence test that stops at the first hit. Deleted and non-detail items count too,
    // unlike in MatchItemRows.
    auto v = db.scalar(QStringLiteral("SELECT 1 FROM GLObj WHERE FClsID = ? AND FObjID <> '*' AND "
                                      "TqFwNumber IS NOT NULL LIMIT 1"),
                       {classId});
    return v && !v->isMissing();
}

Result<int> SaveOrganisationMatches(Db& db, const FrameworkEntry& organisation, const std::vector<Tick>& accounts,
                                    const std::vector<Tick>& items) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // GLACCT1 may not have been built on this connection yet, and updating a missing table would
    // end the save with an error; the copy is updated just when it is there.
    const bool scratch = db.scalar(QStringLiteral("SELECT 1 FROM temp.sqlite_master WHERE name = 'GLACCT1'"))
                             .valueOr(Value())
                             .toBool();
    int count = 0;
    // Number and name are set or cleared together, so the two columns stay a pair. An account left
    // out of the list keeps the match it has.
    for (const Tick& t : accounts) {
        const Value number = t.ticked ? Value(organisation.number) : Value::null();
        const Value name = t.ticked ? Value(organisation.name) : Value::null();
        if (auto r = db.exec(QStringLiteral("UPDATE main.GLAcct SET TqFwNumber = ?, TqAcctName = ? WHERE FAcctID = ?"),
                             {number, name, t.code});
            !r)
            return r.error();
        if (scratch)
            if (auto r = db.exec(QStringLiteral("UPDATE temp.GLACCT1 SET TqFwNumber = ?, TqAcctName = ? "
                                                "WHERE FAcctID = ?"),
                                 {number, name, t.code});
                !r)
                return r.error();
        // Unticked rows are written but not counted: three ticks with one off update three
        // accounts and add 2.
        count += t.ticked ? 1 : 0;
    }
    for (const Tick& t : items) {
        const Value number = t.ticked ? Value(organisation.number) : Value::null();
        const Value name = t.ticked ? Value(organisation.name) : Value::null();
        // The class belongs to the key, since the same item code may occur in several classes.
        if (auto r = db.exec(QStringLiteral("UPDATE GLObj SET TqFwNumber = ?, TqObjName = ? WHERE FClsID = ? AND "
                                            "FObjID = ?"),
                             {number, name, t.classId, t.code});
            !r)
            return r.error();
        count += t.ticked ? 1 : 0;
    }
    if (auto c = tx.commit(); !c)
        return c.error();
    return count;
}

// Works in two passes, so no transaction is open while the user is being asked. For class 1
// ticked, class 2 unticked with matched items and class 3 ticked, a refusal at class 2 sets
// `stoppedAt` to 1, saves class 1, leaves class 3 as it was and returns 1.
Result<int> SaveClassSelection(Db& db, const std::vector<std::pair<int, bool>>& rows,
                               const std::function<bool(int classId)>& confirmClear, int* stoppedAt) {
    if (stoppedAt)
        *stoppedAt = -1;
    // The questions come first; the writes follow in one transaction.
    struct Decision {
        int classId;
        bool select;
        // Set for an unticked class whose matched items the user agreed to clear.
        bool clearItems;
    };
    std::vector<Decision> decisions;
    for (int i = 0; i < int(rows.size()); ++i) {
        const auto& [classId, ticked] = rows[std::size_t(i)];
        if (ticked) {
            decisions.push_back({classId, true, false});
        } else if (ClassHasMatchedItems(db, classId)) {
            // Without a callback the answer counts as no.
            if (!confirmClear || !confirmClear(classId)) {
                if (stoppedAt)
                    *stoppedAt = i;
                // Leaves the loop but not the method, so the decisions taken for the earlier rows
                // are still written below.
                break;
            }
            decisions.push_back({classId, false, true});
        } else {
            decisions.push_back({classId, false, false});
        }
    }
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    int count = 0;
    for (const Decision& d : decisions) {
        // The items lose their organisation in the same transaction as the class loses its
        // selection, so neither change is kept without the other. The "*" row is passed over, as
        // in ClassHasMatchedItems.
        if (d.clearItems)
            if (auto r = db.exec(QStringLiteral("UPDATE GLObj SET TqFwNumber = NULL, TqObjName = NULL WHERE FClsID = ? "
                                                "AND FObjID <> '*'"),
                                 {d.classId});
                !r)
                return r.error();
        // Selected is stored as -1; the readers test for a value other than 0.
        if (auto r = db.exec(QStringLiteral("UPDATE GLCls SET TqSelect = ? WHERE FClsID = ?"), {d.select ? -1 : 0, d.classId});
            !r)
            return r.error();
        count += d.select ? 1 : 0;
    }
    if (auto c = tx.commit(); !c)
        return c.error();
    return count;
}

Result<QList<FrameworkEntry>> GroupDetailAccounts(Db& db, int groupClass) {
    QList<FrameworkEntry> out;
    if (!db.tableExists(QStringLiteral("Q_HYAccount")))
        return out;
    QString sql = QStringLiteral("SELECT FNumber, FName FROM Q_HYAccount WHERE coalesce(FDetail, 0) <> 0");
    Params params;
    // Class 0 is a filter like any other; a negative value leaves the filter out.
    if (groupClass >= 0) {
        sql += QStringLiteral(" AND FGroupId = ?");
        params.push_back(groupClass);
    }
    auto q = db.prepare(sql + QStringLiteral(" ORDER BY FNumber"));
    if (!q)
        return q.error();
    q->bindAll(params);
    if (auto r = q->forEach([&] { out.append({q->getText(0), q->getText(1)}); }); !r)
        return r.error();
    return out;
}

Result<QList<int>> GroupAccountClasses(Db& db) {
    QList<int> out;
    if (!db.tableExists(QStringLiteral("Q_HYAccount")))
        return out;
    // Accounts without a class add no entry here; GroupDetailAccounts returns them when called
    // with a negative class.
    auto q = db.prepare(QStringLiteral("SELECT DISTINCT FGroupId FROM Q_HYAccount WHERE FGroupId IS NOT NULL "
                                       "ORDER BY FGroupId"));
    if (!q)
        return q.error();
    if (auto r = q->forEach([&] { out.append(int(q->getInt(0))); }); !r)
        return r.error();
    return out;
}

Result<std::vector<AccountMatchRow>> AccountMatchRows(Db& db, const QString& groupNumber, bool includeMatched,
                                                      int category) {
    Params params;
    // Reads GLACCT1 as it stands, without building it. SaveAccountMatches writes the same table,
    // so its changes show on the next call.
    const QString sql = QStringLiteral("SELECT FAcctID, FAcctName, coalesce(FTrans, 0), FNumber FROM temp.GLACCT1 WHERE ") +
                        UnmatchedSql(QStringLiteral("FNumber"), includeMatched, groupNumber, category, params);
    auto q = db.prepare(sql + QStringLiteral(" ORDER BY FAcctID"));
    if (!q)
        return q.error();
    q->bindAll(params);
    std::vector<AccountMatchRow> out;
    if (auto r = q->forEach([&] { out.push_back({q->getText(0), q->getText(1), q->getInt(2) != 0, q->getText(3)}); }); !r)
        return r.error();
    return out;
}

Result<int> SaveAccountMatches(Db& db, const QString& groupNumber, const std::vector<Tick>& accounts) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    int count = 0;
    for (const Tick& t : accounts) {
        const Value number = t.ticked ? Value(groupNumber) : Value::null();
        // Both tables are updated so that AccountMatchRows, which reads the scratch copy, agrees
        // with the stored accounts. There is no test for the scratch table here: if it is missing,
        // the second update fails and the whole save ends uncommitted. The table name is put into
        // the text because SQL cannot bind one.
        for (const char* table : {"main.GLAcct", "temp.GLACCT1"})
            if (auto r = db.exec(QStringLiteral("UPDATE %1 SET FNumber = ? WHERE FAcctID = ?").arg(QLatin1String(table)),
                                 {number, t.code});
                !r)
                return r.error();
        // Counted once per account, outside the loop over the two tables.
        count += t.ticked ? 1 : 0;
    }
    if (auto c = tx.commit(); !c)
        return c.error();
    return count;
}

}  // namespace qb::exchange::group
