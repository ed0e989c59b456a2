// Upgrade of the cashier tables: the TR journals, statements, balances, bank
// accounts, cheques and reconciliation sorters, moved over from the GL
// tables of the previous generation, and the per-user journal work tables.

#include "db/upgrade/steps_subledger.h"
#include "db/upgrade/steps_internal.h"

#include "common/messages.h"
#include "db/db_utils.h"
#include "db/schema/schema.h"
#include "db/table_rebuild.h"
#include "db/upgrade/upgrade_log.h"
#include "platform/current_error.h"

#include <QRegularExpression>

namespace qb::db {

namespace steps {

QStringList IndexColumns(Db& db, const QString& index) {
    QStringList cols;
    auto q = db.prepare(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"));
    if (!q)
        return cols;
    q->bind(1, index);
    while (q->next().valueOr(false))
        cols << q->getText(0);
    return cols;
}

// Looks for a key in three places, from the most to the least explicit: a constraint named after
// the role in the stored CREATE TABLE text, then, for the role PrimaryKey, whatever primary key
// SQLite reports, then a separate index named for table and role. An empty result means the table
// has no such key in any of these forms, or does not exist.
QStringList KeyColumns(Db& db, const QString& table, const QString& role) {
    const auto stored = FindStoredTable(db, table);
    if (!stored)
        return {};
    if (const auto def = TableDefinition::parse(stored->sql)) {
        const int item = def->constraintItem(role);
        if (item >= 0) {
            // Takes the first bracketed list of the constraint, so "CONSTRAINT PrimaryKey PRIMARY
            // KEY (FAcctID, FCyID)" captures "FAcctID, FCyID" and is then split at the comma.
            static const QRegularExpression cols(QStringLiteral("\\(([^)]*)\\)"));
            const auto m = cols.match(def->items[item]);
            if (m.hasMatch()) {
                QStringList list;
                for (const QString& c : m.captured(1).split(QLatin1Char(',')))
                    list << FirstIdentifier(c);
                return list;
            }
        }
    }
    // Catches a primary key that was declared without the constraint name, including one written
    // on the column itself. The pk value is the column's 1-based place in the key and 0 for other
    // columns, hence the filter and the sort.
    if (role.compare(QLatin1String("PrimaryKey"), Qt::CaseInsensitive) == 0) {
        auto q = db.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk"));
        QStringList list;
        if (q) {
            q->bind(1, table);
            while (q->next().valueOr(false))
                list << q->getText(0);
        }
        if (!list.isEmpty())
            return list;
    }
    // An ordinary index can stand in for the key, as indexIfMissing creates one under this same
    // name; finding it here keeps a later run from making it again.
    return IndexColumns(db, IndexName(stored->name, role));
}

}  // namespace steps

using steps::KeyColumns;

namespace {

const QString kJournalKey = QStringLiteral("FAcctID, FCyID, FDate, FOrderID");

// FOrderID restarts at 1 on each date and runs over the accounts and
// currencies of that date in their order, which keeps the journal key
// unique.  Our own SQL over our own table.
QString orderIdExpression() {
    // The rowid at the end settles ties, so lines of the same date, account and currency are
    // numbered in rowid order and the numbering is repeatable.
    return QStringLiteral("row_number() OVER (PARTITION BY FDate ORDER BY FAcctID, FCyID, rowid)");
}

// Fills FOrderID of an existing table in one statement: the subquery works out the numbers for the
// whole table and the update joins them back by rowid. With two lines of account 1001 and one of
// 1002 on one date, they get 1, 2 and 3, and the next date starts at 1 again.
Result<void> numberOrderIds(Db& db, const QString& table) {
    const QString t = Db::quoteName(table);
    auto r = db.exec(QStringLiteral("UPDATE %1 SET FOrderID = n.k FROM (SELECT rowid AS r, %2 AS k FROM %1) AS n "
                                    "WHERE n.r = %1.rowid")
                         .arg(t, orderIdExpression()));
    if (!r)
        return r.error();
    return {};
}

// Recognises a table-level primary key item, named or not. The pattern is anchored at the start,
// so a column such as "FID INTEGER PRIMARY KEY" does not match and is not removed together with
// the key.
bool isPrimaryKeyItem(const QString& item) {
    static const QRegularExpression pk(QStringLiteral("^\\s*(CONSTRAINT\\s+\\S+\\s+)?PRIMARY\\s+KEY\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return pk.match(item).hasMatch();
}

// Holds one run of the upgrade. The steps share the database, the current step text and the first
// failure, and the Created flags tell the later steps which tables are new in this run. An object
// serves a single run, since none of this state is reset.
class CashierUpgrade {
public:
    explicit CashierUpgrade(Db& db) : m_db(db) {}

    bool run();

private:
    // Before the balance tables a failing statement is skipped; from there
    // on it ends the step.
    bool attempt(const Result<void>& r) {
        if (r)
            return true;
        // Once a failure is recorded, later ones are cleared like the skipped ones, so the report
        // names the original cause and not a consequence of it.
        if (m_strict && !m_failure)
            fail(r.error());
        else
            ClearCurrentError();
        return false;
    }
    bool exec(const QString& sql) {
        auto r = m_db.exec(sql);
        // Drops the statement's own result value and keeps just success or error, so that SQL goes
        // through the same phase rule as the other operations.
        return attempt(r ? Result<void>() : Result<void>(r.error()));
    }
    bool failed() const { return m_failure.has_value(); }
    // The first failure, with the step text it happened under.
    void fail(const Error& error) {
        // Copies the step text at this moment, because m_step may move on before the failure is
        // reported: after a failed copy in statementLines, run still goes through bankJournal,
        // which sets new texts.
        m_failure = error;
        m_failureStep = m_step;
    }
    bool create(const QString& table) { return attempt(CreateCurrentTable(m_db, table)); }
    // Copies every row of an old table into its successor, column by column
    // of the same name.  A failed copy fails the step whatever the phase:
    // the new table must not stay behind empty while the old rows wait in a
    // table that no later run copies again.
    void copyRows(const QString& from, const QString& to, const QString& orderIdFill = QString());
    // SQLite cannot drop a primary key with ALTER TABLE, so this and makePrimaryKey edit the
    // parsed table definition and rebuild the table from it.
    Result<void> dropPrimaryKeyAndColumn(const QString& table, const QString& column);
    Result<void> makePrimaryKey(const QString& table);
    void indexIfMissing(const QString& table, const QString& role, const QString& columns, bool unique = false);

    void statementLines();
    void bankJournal();
    void bankAccounts();
    void cheques();
    Result<void> uniqueBankIds();
    void relationsAndQuery();
    void report();

    Db& m_db;
    QString m_step;
    // False while the statement and journal tables are handled, then set by run and left on, also
    // for the dropping of old tables after the commit.
    bool m_strict = false;
    std::optional<Error> m_failure;
    QString m_failureStep;
    QStringList m_notes;  // for the upgrade's log, once committed
    // The Created flags are set only when this run made the table. They decide which relations and
    // which view are made, and m_accountCreated also whether the old tables are dropped.
    bool m_chkBalCreated = false;
    bool m_accountCreated = false;
    bool m_chequeCreated = false;
    bool m_settleCreated = false;
    bool m_sortItemCreated = false;
};

// The new table's columns lead: one that the old table shares is copied, one that it lacks gets
// its default, and old columns without a successor are left behind. When given, orderIdFill
// supplies FOrderID for an old table that has no such column; existing FOrderID values are copied
// unchanged.
void CashierUpgrade::copyRows(const QString& from, const QString& to, const QString& orderIdFill) {
    // A missing old table is normal, for instance in a database that never had the previous
    // generation, and leaves the new table empty without an error.
    if (!m_db.tableExists(from) || failed())
        return;
    QStringList targets;
    QStringList sources;
    for (const ColumnInfo& c : m_db.columns(to)) {
        if (m_db.columnExists(from, c.name)) {
            targets << Db::quoteName(c.name);
            sources << Db::quoteName(c.name);
        } else if (!orderIdFill.isEmpty() && c.name.compare(QLatin1String("FOrderID"), Qt::CaseInsensitive) == 0) {
            // Both lists must grow together, as they are matched by position. An old table with
            // FAcctID and FDate gives "(FAcctID, FDate, FOrderID) SELECT FAcctID, FDate,
            // row_number() ...", and the rowid in that expression is the old table's.
            targets << Db::quoteName(c.name);
            sources << orderIdFill;
        }
    }
    if (targets.isEmpty())
        return;
    auto r = m_db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                           .arg(Db::quoteName(to), targets.join(QStringLiteral(", ")),
                                sources.join(QStringLiteral(", ")), Db::quoteName(from)));
    // Calls fail directly, since attempt would discard the error in the early phase, where
    // statementLines and bankJournal do their copying.
    if (!r && !m_failure)
        fail(r.error());
}

Result<void> CashierUpgrade::dropPrimaryKeyAndColumn(const QString& table, const QString& column) {
    const auto stored = FindStoredTable(m_db, table);
    auto def = stored ? TableDefinition::parse(stored->sql) : std::nullopt;
    if (!def)
        return Error{Error::SetupError, QStringLiteral("unreadable layout of %1").arg(table)};
    // The key goes before the column is looked up, because removing items shifts the positions of
    // those after them and an index taken earlier could point at the wrong item.
    def->items.removeIf(isPrimaryKeyItem);
    const int item = def->columnItem(column);
    if (item >= 0)
        def->items.removeAt(item);
    // Indexes naming the column cannot come along.
    auto q = m_db.prepare(QStringLiteral("SELECT DISTINCT il.name FROM pragma_index_list(?) AS il, "
                                         "pragma_index_info(il.name) AS ii WHERE il.origin = 'c' "
                                         "AND ii.name = ? COLLATE NOCASE"));
    // The names are gathered first and the indexes dropped afterwards, so the schema does not
    // change while the query over it is being read. Origin 'c' keeps to indexes made by CREATE
    // INDEX; SQLite refuses to drop the automatic ones behind a constraint.
    QStringList indexes;
    if (q) {
        q->bind(1, table).bind(2, column);
        while (q->next().valueOr(false))
            indexes << q->getText(0);
    }
    for (const QString& index : indexes) {
        if (auto r = m_db.dropIndex(index); !r)
            return r;
    }
    return RebuildTable(m_db, stored->name, *def);
}

// Replaces whatever primary key the table has by the journal key. FOrderID must exist and be
// numbered by then, as it is part of that key and makes its rows distinct.
Result<void> CashierUpgrade::makePrimaryKey(const QString& table) {
    const auto stored = FindStoredTable(m_db, table);
    auto def = stored ? TableDefinition::parse(stored->sql) : std::nullopt;
    if (!def)
        return Error{Error::SetupError, QStringLiteral("unreadable layout of %1").arg(table)};
    def->items.removeIf(isPrimaryKeyItem);
    // A bare "PRIMARY KEY" on a column goes with the table key.
    static const QRegularExpression columnPk(QStringLiteral("\\s+PRIMARY\\s+KEY\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    // Turns a column such as "FNum INTEGER PRIMARY KEY" into "FNum INTEGER". A table may have one
    // primary key, so a leftover here would clash with the constraint added below.
    for (QString& item : def->items)
        item.remove(columnPk);
    def->items << QStringLiteral("CONSTRAINT PrimaryKey PRIMARY KEY (%1)").arg(kJournalKey);
    // An index carrying the key's name may exist from an earlier indexIfMissing; the real
    // constraint takes its place.
    const QString old = IndexName(stored->name, QStringLiteral("PrimaryKey"));
    if (m_db.indexExists(old)) {
        if (auto r = m_db.dropIndex(old); !r)
            return r;
    }
    return RebuildTable(m_db, stored->name, *def);
}

// Any key found under this role is accepted, whatever its columns, so a caller that needs other
// columns must drop or rebuild the old one first. The index is not unique unless asked for, so
// repeated rows do not stop it from being created, even for the role PrimaryKey.
void CashierUpgrade::indexIfMissing(const QString& table, const QString& role, const QString& columns,
                                    bool unique) {
    if (!KeyColumns(m_db, table, role).isEmpty())
        return;
    exec(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
             .arg(unique ? QStringLiteral("UNIQUE ") : QString(), Db::quoteName(IndexName(table, role)),
                  Db::quoteName(table), columns));
}

// Either creates the table and brings over the old rows, or brings an existing table up to the
// current key. Failures here are skipped and the next statement is tried, except for a failed
// copy.
void CashierUpgrade::statementLines() {
    const QString t = QStringLiteral("TRBankChkNote");
    m_step = QString::fromUtf8("创建TRBankChkNote");
    if (!m_db.tableExists(t)) {
        // The table comes with its key and VoucherKey.
        if (!create(t))
            return;
        m_step = QString::fromUtf8("更新GLBankChkNote");
        if (m_db.tableExists("GLBankChkNote")) {
            // The sides are translated in the old table before the copy, because copyRows takes
            // values as they are: '借' becomes 'D' and '贷' becomes 'C', while other values stay.
            // The change belongs to the same transaction and is undone with it.
            exec(QString::fromUtf8("UPDATE GLBankChkNote SET FDC = 'D' WHERE FDC = '借'"));
            exec(QString::fromUtf8("UPDATE GLBankChkNote SET FDC = 'C' WHERE FDC = '贷'"));
            copyRows(QStringLiteral("GLBankChkNote"), t, orderIdExpression());
        }
        return;
    }
    // FEntryID goes together with the primary key, and the call at the end then finds no key and
    // adds the new one. FOrderID has to be added in between, since that key names it.
    if (m_db.columnExists(t, "FEntryID"))
        attempt(dropPrimaryKeyAndColumn(t, QStringLiteral("FEntryID")));
    if (!m_db.columnExists(t, "FOrderID")) {
        // The numbering runs only when the column was really added, so FOrderID values already in
        // the table are never renumbered.
        if (attempt(m_db.addColumn(t, ColumnDef{QStringLiteral("FOrderID"), QStringLiteral("INTEGER"), false, QString()})))
            attempt(numberOrderIds(m_db, t));
    }
    indexIfMissing(t, QStringLiteral("PrimaryKey"), kJournalKey);
}

void CashierUpgrade::bankJournal() {
    const QString t = QStringLiteral("TRBankJnl");
    m_step = QString::fromUtf8("创建TRBankJnl");
    if (!m_db.tableExists(t)) {
        if (create(t))
            copyRows(QStringLiteral("GLBankJnl"), t, orderIdExpression());
        return;
    }
    if (!m_db.columnExists(t, "FOrderID")) {
        if (attempt(m_db.addColumn(t, ColumnDef{QStringLiteral("FOrderID"), QStringLiteral("INTEGER"), false, QString()})))
            attempt(numberOrderIds(m_db, t));
    }
    // There are three cases: no key gets an index on the journal columns, a key without FAcctID,
    // for instance on FDate and FOrderID alone, is replaced by a rebuild, and a key with FAcctID
    // is kept as it is.
    const QStringList key = KeyColumns(m_db, t, QStringLiteral("PrimaryKey"));
    if (key.isEmpty())
        indexIfMissing(t, QStringLiteral("PrimaryKey"), kJournalKey);
    else if (!key.contains(QStringLiteral("FAcctID"), Qt::CaseInsensitive))
        attempt(makePrimaryKey(t));
    indexIfMissing(t, QStringLiteral("VoucherKey"), QStringLiteral("FPeriod, FGroup, FNum, FEntryID"));
}

// Works in the strict phase, so each failed statement ends the step and the method returns at
// once. For an existing table the order matters: outdated indexes go first, then the number column
// is converted, then its values are made unique, and last comes the unique index.
void CashierUpgrade::bankAccounts() {
    const QString t = QStringLiteral("TRBankAccount");
    if (!m_db.tableExists(t)) {
        m_step = QString::fromUtf8("创建TRBankAccount");
        if (!create(t))
            return;
        m_accountCreated = true;
        copyRows(QStringLiteral("GLBankAccount"), t);
        return;
    }
    m_step = QString::fromUtf8("更新TRBankAccount");
    const QString byAccount = IndexName(t, QStringLiteral("FBankAccount"));
    if (m_db.indexExists(byAccount) && !attempt(m_db.dropIndex(byAccount)))
        return;
    const QString secondary = IndexName(t, QStringLiteral("SecondaryKey"));
    const QStringList cols = steps::IndexColumns(m_db, secondary);
    // A secondary key without the currency is dropped here, because indexIfMissing would otherwise
    // accept it; with FCyID in it the index is left alone.
    if (!cols.isEmpty() && !cols.contains(QStringLiteral("FCyID"), Qt::CaseInsensitive)) {
        if (!attempt(m_db.dropIndex(secondary)))
            return;
    }
    indexIfMissing(t, QStringLiteral("SecondaryKey"), QStringLiteral("FBankName, FBankAccount, FCyID"));
    if (failed())
        return;
    const auto bankId = m_db.columnInfo(t, "FBankID");
    if (bankId && bankId->baseType != QLatin1String("TEXT")) {
        // A numeric bank number becomes its text; the new index is unique,
        // so a number that repeats an earlier account's is made unique.
        if (!attempt(ReplaceColumnByCopy(m_db, t, QStringLiteral("FBankID"), QStringLiteral("TEXT(10) COLLATE NOCASE"),
                                         QStringLiteral("FBankID1"))))
            return;
        // Must come before the unique index, which could not be created while two accounts share a
        // number.
        if (!attempt(uniqueBankIds()))
            return;
        exec(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS TRBankAccount_FBankID ON TRBankAccount (FBankID)"));
    }
}

// A repeated bank number is kept with the account code added ("5-10201"),
// or, when that is taken too, with the row's own number; each change goes
// into the upgrade's log.
Result<void> CashierUpgrade::uniqueBankIds() {
    struct Repeat {
        std::int64_t id;
        QString bankId;
        QString account;
    };
    std::vector<Repeat> repeats;
    // Picks the rows for which an account with a smaller FID has the same number, so the first
    // holder keeps it. Null numbers never compare equal and are left alone. The rows are collected
    // before any update, as the updates would change what the query is reading.
    auto q = m_db.prepare(QStringLiteral("SELECT a.FID, a.FBankID, a.FAcctID FROM TRBankAccount AS a WHERE EXISTS "
                                         "(SELECT 1 FROM TRBankAccount AS b WHERE b.FBankID = a.FBankID "
                                         "AND b.FID < a.FID) ORDER BY a.FID"));
    if (!q)
        return q.error();
    if (auto walked = q->forEach([&] {
            repeats.push_back({q->getInt(0), q->getText(1), q->isNull(2) ? QString() : q->getText(2).trimmed()});
        });
        !walked)
        return walked;
    // Asks the table itself, so it also sees numbers given earlier in this loop. With three
    // accounts numbered 5 that all have the code 10201, the first keeps 5, the second becomes
    // "5-10201", and the third finds that taken and falls back to its own FID.
    auto taken = [&](const QString& candidate) -> Result<bool> {
        auto found = m_db.scalar(QStringLiteral("SELECT 1 FROM TRBankAccount WHERE FBankID = ?"), {candidate});
        if (!found)
            return found.error();
        return !found->isEmpty();
    };
    for (const Repeat& r : repeats) {
        QString candidate = r.account.isEmpty() ? QString() : r.bankId + QLatin1Char('-') + r.account;
        // For number 5, code 10201 and FID 17 the candidates are "5-10201", then "5-17", then
        // "5-17-2", "5-17-3" and so on. Clearing the candidate is what sends the next round to the
        // FID form, and the round number makes each further one new.
        for (int round = 0;; ++round) {
            if (candidate.isEmpty())
                candidate = r.bankId + QLatin1Char('-') + QString::number(r.id) +
                            (round > 1 ? QLatin1Char('-') + QString::number(round) : QString());
            auto t = taken(candidate);
            if (!t)
                return t.error();
            if (!*t)
                break;
            candidate.clear();
        }
        if (auto u = m_db.exec(QStringLiteral("UPDATE TRBankAccount SET FBankID = ? WHERE FID = ?"), {candidate, r.id});
            !u)
            return u.error();
        m_notes << QString::fromUtf8("银行账户编号 %1 重复（账户 %2，内码 %3），已改为 %4")
                       .arg(r.bankId, r.account, QString::number(r.id), candidate);
    }
    return {};
}

// Handles the cheque tables one after another and stops at the first failure. Tables that already
// exist are not copied into again, which would add the old rows a second time.
void CashierUpgrade::cheques() {
    m_step = QString::fromUtf8("更新TRCheque");
    if (m_db.tableExists("TRCheque")) {
        if (!m_db.columnExists("TRCheque", "FCyID"))
            attempt(m_db.addColumn("TRCheque", ColumnDef{QStringLiteral("FCyID"), QStringLiteral("TEXT(6) COLLATE NOCASE"), false, QString()}));
    } else if (create(QStringLiteral("TRCheque"))) {
        m_chequeCreated = true;
        copyRows(QStringLiteral("GLCheque"), QStringLiteral("TRCheque"));
    }
    if (failed())
        return;

    const QString setting = QStringLiteral("TRChequeSetting");
    m_step = QString::fromUtf8("创建TRChequeSetting");
    if (m_db.tableExists(setting)) {
        const QString old = IndexName(setting, QStringLiteral("Secondary"));
        // The index under the old role name gives way to a unique one on FName. Settings that
        // repeat a name make that index fail, and in this phase that ends the step.
        if (m_db.indexExists(old) && !attempt(m_db.dropIndex(old)))
            return;
        indexIfMissing(setting, QStringLiteral("SecondaryKey"), QStringLiteral("FName"), true);
    } else if (create(setting)) {
        copyRows(QStringLiteral("GLChequeSetting"), setting);
    }
    if (failed())
        return;

    m_step = QString::fromUtf8("创建TRChequeSettle");
    if (!m_db.tableExists("TRChequeSettle") && create(QStringLiteral("TRChequeSettle"))) {
        m_settleCreated = true;
        copyRows(QStringLiteral("GLChequeSettle"), QStringLiteral("TRChequeSettle"));
    }
    if (failed())
        return;
    m_step = QString::fromUtf8("创建TRBankChkSort");
    if (!m_db.tableExists("TRBankChkSort"))
        create(QStringLiteral("TRBankChkSort"));
    if (failed())
        return;
    m_step = QString::fromUtf8("创建TRBankChkSortItem");
    if (!m_db.tableExists("TRBankChkSortItem") && create(QStringLiteral("TRBankChkSortItem")))
        m_sortItemCreated = true;
}

// Relations are made only for tables created in this run, after their rows were copied, and the
// name test passes over one that already exists.
void CashierUpgrade::relationsAndQuery() {
    constexpr int both = RelationFlag::CascadeUpdate | RelationFlag::CascadeDelete;
    // A relation that cannot be made (a cheque of a missing account) is
    // left out, as the rows are worth more than the rule.
    if (m_accountCreated || m_chequeCreated) {
        m_step = QString::fromUtf8("创建关系：TRBankAccount -> TRCheque");
        if (!m_db.relationExists("TRBankCheque"))
            CreateTableRelation(m_db, "TRBankCheque", "TRBankAccount", "FID", "TRCheque", "FAccountID", both);
    }
    if (m_settleCreated) {
        m_step = QString::fromUtf8("创建关系：GLSettle  -> TRChequeSettle");
        if (!m_db.relationExists("TRChequeSettle"))
            CreateTableRelation(m_db, "TRChequeSettle", "GLSettle", "FSettCode", "TRChequeSettle", "FSettleCode",
                                both);
    }
    if (m_sortItemCreated) {
        m_step = QString::fromUtf8("创建关系：TRBankChkSort  -> TRBankChkSortItem");
        if (!m_db.relationExists("TRBankChkSort"))
            CreateTableRelation(m_db, "TRBankChkSort", "TRBankChkSort", "FSortID", "TRBankChkSortItem", "FSortID",
                                both);
    }
    // The results of the relation calls above are ignored on purpose, so an error they left behind
    // is cleared before it can be taken for one of a later step.
    ClearCurrentError();
    // The view is made anew only in the run that created TRBankChkBal; other runs leave an
    // existing Cheque view untouched.
    if (!m_chkBalCreated)
        return;
    m_step = QString::fromUtf8("创建查询：Cheque");
    if (m_db.viewExists("Cheque") && !exec(QStringLiteral("DROP VIEW Cheque")))
        return;
    // Department, user and bank account are required; the closing employee
    // is empty for an open cheque.
    exec(QStringLiteral(
        "CREATE VIEW Cheque AS SELECT TRCheque.*, TRBankAccount.FBankName, TRBankAccount.FBankAccount, "
        "Dept.FObjName AS FDeptName, UseEmp.FObjName AS FUseEmpName, CloseEmp.FObjName AS FCloseEmpName "
        "FROM TRCheque INNER JOIN TRBankAccount ON TRCheque.FAccountID = TRBankAccount.FID "
        "INNER JOIN GLObj AS Dept ON Dept.FClsID = TRCheque.FDept AND Dept.FObjID = TRCheque.FDeptID "
        "INNER JOIN GLObj AS UseEmp ON UseEmp.FClsID = TRCheque.FUseEmp AND UseEmp.FObjID = TRCheque.FUseEmpID "
        "LEFT JOIN GLObj AS CloseEmp ON CloseEmp.FClsID = TRCheque.FCloseEmp "
        "AND CloseEmp.FObjID = TRCheque.FCloseEmpID"));
}

// Needs a recorded failure, since it reads m_failure without a test; each caller has either called
// fail or seen a strict attempt fail. It names m_failureStep, as m_step may already be that of a
// later step.
void CashierUpgrade::report() {
    SetCurrentError(*m_failure);
    common::ReportError(QString::fromUtf8("出纳系统自动升级时发生错误：在Auto...TR60To61，在[") + m_failureStep +
                        QString::fromUtf8("]附近。") + QStringLiteral("\r\n") + QString::fromUtf8("错误明细：") +
                        m_failure->text);
}

// Does the creating, copying and altering in one transaction, so a failure leaves the database as
// it was. The old tables are dropped after the commit, outside that transaction. On false the user
// has already been shown the error.
bool CashierUpgrade::run() {
    {
        WriteTransaction tx(m_db);
        if (!tx.active()) {
            fail(tx.beginError());
            report();
            return false;
        }
        statementLines();
        m_step = QString::fromUtf8("创建TRBankChkBal");
        if (!m_db.tableExists("TRBankChkBal") && create(QStringLiteral("TRBankChkBal")))
            m_chkBalCreated = true;
        bankJournal();

        // From here on a failing statement is recorded and the remaining steps are passed over by
        // the failed() tests. A copy that failed earlier is also noticed by these tests.
        m_strict = true;
        m_step = QString::fromUtf8("创建TRBankJnlBal");
        if (!m_db.tableExists("TRBankJnlBal"))
            create(QStringLiteral("TRBankJnlBal"));
        if (!failed()) {
            m_step = QString::fromUtf8("创建TRCashJnl");
            if (!m_db.tableExists("TRCashJnl"))
                create(QStringLiteral("TRCashJnl"));
            else
                indexIfMissing(QStringLiteral("TRCashJnl"), QStringLiteral("VoucherKey"),
                               QStringLiteral("FPeriod, FGroup, FNum, FEntryID"));
        }
        if (!failed())
            bankAccounts();
        if (!failed())
            cheques();
        if (!failed()) {
            m_step = QString::fromUtf8("为GLTransBal增加列");
            // The missing FCustID stands for the whole change: the three columns and the new key
            // are made together in this transaction.
            if (m_db.tableExists("GLTransBal") && !m_db.columnExists("GLTransBal", "FCustID")) {
                // A work table: its rows belong to windows closed now.
                exec(QStringLiteral("DELETE FROM GLTransBal"));
                for (const char* c : {"FCustID", "FDeptID", "FEmplID"}) {
                    if (!failed())
                        attempt(m_db.addColumn("GLTransBal", ColumnDef{QString::fromUtf8(c),
                                                                       QStringLiteral("TEXT(20) COLLATE NOCASE"), false, QString()}));
                }
                if (!failed()) {
                    const auto stored = FindStoredTable(m_db, "GLTransBal");
                    if (auto def = stored ? TableDefinition::parse(stored->sql) : std::nullopt) {
                        // The new key includes the three added columns, so rows that differ only
                        // in one of them can stand side by side. The table was emptied above, so
                        // no old rows can violate it.
                        def->items.removeIf(isPrimaryKeyItem);
                        def->items << QStringLiteral("CONSTRAINT PrimaryKey PRIMARY KEY (FUID, FAcctID, FClsID, "
                                                     "FObjID, FCustID, FDeptID, FEmplID, FCyID, FTransID)");
                        attempt(RebuildTable(m_db, stored->name, *def));
                    }
                }
            }
        }
        if (!failed()) {
            m_step = QString::fromUtf8("为GLRight增加列");
            if (m_db.tableExists("GLRight") && !m_db.columnExists("GLRight", "FRightTR"))
                attempt(m_db.addColumn("GLRight", ColumnDef{QStringLiteral("FRightTR"), QStringLiteral("INTEGER"), false, QString()}));
        }
        if (!failed())
            relationsAndQuery();
        // A failed commit is recorded like any other failure and leads to the rollback and the
        // report below.
        if (!failed())
            attempt(tx.commit());
        if (failed()) {
            tx.rollback();
            report();
            return false;
        }
    }
    // Written after the commit, so the log does not tell of renumbered accounts that a rollback
    // has undone.
    for (const QString& note : m_notes)
        AppendUpgradeLog(m_db.path(), note);
    // The old tables go only once their rows are safely in the new ones.
    if (m_accountCreated) {
        const char* const old[][2] = {
            {"GLBankChkNote", "删除表：GLBankChkNote"}, {"GLBankJnl", "删除表：GLBankJnl"},
            {"GLCheque", "删除表：GLCheque"},           {"GLBankAccount", "删除表：GLBankAccount"},
            {"GLChequeSetting", "删除表：GLChequeSetting"}, {"GLChequeSettle", "删除表：GLChequeSettle"}};
        for (const auto& o : old) {
            m_step = QString::fromUtf8(o[1]);
            const QString table = QString::fromUtf8(o[0]);
            // The strict phase is still on, so a failed drop sets m_failure, which report needs.
            // The copied rows stay committed even when this returns false.
            if (m_db.tableExists(table) && !attempt(m_db.dropTable(table))) {
                report();
                return false;
            }
        }
    }
    // This table has no successor, so it is dropped without a copy, and whenever it is found
    // rather than just in the run that moved the accounts.
    m_step = QString::fromUtf8("删除表：GLShowTransBal");
    if (m_db.tableExists("GLShowTransBal") && !attempt(m_db.dropTable("GLShowTransBal"))) {
        report();
        return false;
    }
    return true;
}

}  // namespace

bool UpgradeCashierTables(Db& db) {
    return CashierUpgrade(db).run();
}

// Builds the two work tables anew from the present layout of TRBankJnl, so that table must exist.
// Existing work tables are dropped with their rows.
Result<void> CreateCashierWorkTables(Db& db) {
    if (!db.tableExists("TRBankJnl"))
        return Error{Error::SetupError, QStringLiteral("no table TRBankJnl")};
    // Both tables and their list rows together: the next run tests only the
    // first table.
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    for (const char* name : {"TRCashBankJnlTemp", "TRCashBankJnlShow"}) {
        const QString table = QString::fromUtf8(name);
        if (db.tableExists(table)) {
            if (auto r = db.dropTable(table); !r)
                return r;
        }
        // The journal's columns as they are now, without keys, then the
        // user's scratch key and the line's number.
        QStringList cols;
        // Only name and declared type are taken over, so constraints and defaults of the journal
        // do not apply here and several users can hold the same journal line under different FUID
        // values.
        for (const ColumnInfo& c : db.columns("TRBankJnl"))
            cols << Db::quoteName(c.name) + QLatin1Char(' ') + c.declaredType;
        cols << QStringLiteral("FUID INTEGER") << QStringLiteral("FID INTEGER");
        if (auto r = db.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(Db::quoteName(table), cols.join(QStringLiteral(", "))));
            !r)
            return r.error();
    }
    for (const char* name : {"TRCashBankJnlShow", "TRCashBankJnlTemp"}) {
        // OR IGNORE passes over a name that a unique key of the list already holds, so making the
        // tables again does not fail on it.
        if (auto r = db.exec(QStringLiteral("INSERT OR IGNORE INTO _TempTable (FName) VALUES (?)"), {name}); !r)
            return r.error();
    }
    return tx.commit();
}

namespace steps {

void BankAccountDate(UpgradeRun& run) {
    AddCol(run, "TRBankAccount", "FDate", "DATE");
}

void CashierTables(UpgradeRun& run) {
    // It rebuilds tables and reports its own errors.
    if (!run.leaveBatch())
        return;
    run.require(UpgradeCashierTables(run.db()));
}

void CashierDateColumns(UpgradeRun& run) {
    // The number is this step's place in the main step list, so inserting or removing a step
    // before it means changing it here too. The first column runs under the text already set, and
    // value() gives an empty text rather than failing when the list is shorter.
    const QStringList names = MainUpgradeSteps()[32].names;
    AddCol(run, "TRBankJnl", "FCheckedDate", "DATE");
    run.setStep(names.value(1));
    AddCol(run, "TRBankChkNote", "FCheckedDate", "DATE");
    run.setStep(names.value(2));
    AddCol(run, "TRBankJnl", "FSettleDate", "DATE");
}

void CashierClosedFlags(UpgradeRun& run) {
    const QStringList names = MainUpgradeSteps()[39].names;
    // The order must follow the step's list of names, as both are read with the same counter;
    // otherwise an error would be reported under another table's text. The 39 above depends on the
    // step list in the same way.
    const char* const tables[] = {"TRCashJnl", "TRBankChkNote", "TRBankJnl"};
    for (int i = 0; i < 3; ++i) {
        run.setStep(names.value(i));
        AddCol(run, QString::fromUtf8(tables[i]), "FBeenClosed", "YESNO");
    }
}

void CashierWorkTables(UpgradeRun& run) {
    // One table is enough to test, because CreateCashierWorkTables commits both tables and their
    // list rows together.
    if (run.db().tableExists("TRCashBankJnlTemp"))
        return;
    run.act([&] { return CreateCashierWorkTables(run.db()); });
}

}  // namespace steps

}  // namespace qb::db
