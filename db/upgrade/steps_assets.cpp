// Upgrade of the fixed-asset tables: the end-of-period table, the
// impairment provision (columns, split tables, worksheet, relations, option
// and functions), the produce columns of the cards, the counts kept as
// doubles and the cards' default accounts.

#include "db/upgrade/asset_orphans.h"
#include "db/upgrade/steps_subledger.h"
#include "db/upgrade/steps_internal.h"

#include "db/db_utils.h"
#include "db/gloptions.h"
#include "db/schema/schema.h"
#include "platform/current_error.h"

namespace qb::db {

namespace {

// Adds the column when the table exists and lacks it, under its step text.
Result<void> addColumn(QString& step, Db& db, const QString& stepText, const QString& table,
                       const QString& column, const QString& type, const QString& defaultSql = QString()) {
    step = stepText;
    auto r = AddColumnIfMissing(db, table, column, type, defaultSql);
    if (!r)
        return r.error();
    return {};
}

Result<void> exec(Db& db, const QString& sql) {
    auto r = db.exec(sql);
    if (!r)
        return r.error();
    return {};
}

}  // namespace

Result<void> CreateImpairmentTables(QString& step, Db& db) {
    const QString zero = QStringLiteral("0");
    const QString dbl = QStringLiteral("DOUBLE");
    auto u = [](const char* s) { return QString::fromUtf8(s); };

    if (auto r = addColumn(step, db, u("往FACard增加FDevalueService"), "FACard", "FDevalueService", dbl, zero); !r)
        return r;
    if (auto r = addColumn(step, db, u("往FACard增加FDevalueAcID"), "FACard", "FDevalueAcID", "TEXT(255)",
                           QStringLiteral("''"));
        !r)
        return r;
    if (auto r = addColumn(step, db, u("往FAVch增加FDevalue"), "FAVch", "FAccumDevalue", dbl, zero); !r)
        return r;

    // The impairment figures of the balances; FYtdDevalue2 and
    // FAccumDevalue2 go under the texts of the columns before them.
    const char* const balance[][3] = {
        {"FDevalue", "往FABal增加FDevalue", "往FAEndBal增加FDevalue"},
        {"FDebitDevalue", "往FABal增加FDebitDevalue", "往FAEndBal增加FDebitDevalue"},
        {"FCreditDevalue", "往FABal增加FCreditDevalue", "往FAEndBal增加FCreditDevalue"},
        {"FYtdDebitDevalue", "往FABal增加FYtdDebitDevalue", "往FAEndBal增加FYtdDebitDevalue"},
        {"FYtdCreditDevalue", "往FABal增加FYtdCreditDevalue", "往FAEndBal增加FYtdCreditDevalue"},
        {"FYtdDevalue", "往FABal增加FYtdDevalue", "往FAEndBal增加FEndDevalue"},
        {"FYtdDevalue2", "往FABal增加FYtdDevalue", "往FAEndBal增加FEndDevalue"},
        {"FAccumDevalue", "往FABal增加FAccumDevalue", "往FAEndBal增加FYtdDevalue"},
        {"FAccumDevalue2", "往FABal增加FAccumDevalue2", "往FAEndBal增加FYtdDevalue"},
        {"FPreDevalue", "往FABal增加FPreDevalue", "往FAEndBal增加FPreDevalue"},
    };
    for (int table = 0; table < 2; ++table) {
        for (const auto& c : balance) {
            if (auto r = addColumn(step, db, u(c[1 + table]), table == 0 ? "FABal" : "FAEndBal", u(c[0]), dbl, zero);
                !r)
                return r;
        }
    }
    if (db.tableExists("FABal") && !db.columnExists("FABal", "FFormularyType")) {
        if (auto r = db.addColumn("FABal", ColumnDef{QStringLiteral("FFormularyType"), QStringLiteral("SMALLINT"), false, QString()}); !r)
            return r;
        if (auto r = AddColumnIfMissing(db, "FAEndBal", "FFormularyType", "SMALLINT"); !r)
            return r.error();
    }

    step = u("往FABalDept增加FDevalueRate");
    if (db.tableExists("FABalDept") && !db.columnExists("FABalDept", "FDevalueRate")) {
        // The column and its values together: a later run tests the column.
        WriteTransaction tx(db);
        if (!tx.active())
            return tx.beginError();
        if (auto r = db.addColumn("FABalDept", ColumnDef{QStringLiteral("FDevalueRate"), dbl, false, zero}); !r)
            return r;
        if (auto r = exec(db, QStringLiteral("UPDATE FABalDept SET FDevalueRate = FRate")); !r)
            return r;
        if (auto r = tx.commit(); !r)
            return r;
    }
    if (auto r = addColumn(step, db, u("往FABalDept增加FDevalue"), "FABalDept", "FDevalue", dbl, zero); !r)
        return r;
    step = u("往FAVchDept增加FDevalueRate");
    if (db.tableExists("FAVchDept") && !db.columnExists("FAVchDept", "FDevalueRate")) {
        // The column and its values together: a later run tests the column.
        WriteTransaction tx(db);
        if (!tx.active())
            return tx.beginError();
        if (auto r = db.addColumn("FAVchDept", ColumnDef{QStringLiteral("FDevalueRate"), dbl, false, zero}); !r)
            return r;
        if (auto r = exec(db, QStringLiteral("UPDATE FAVchDept SET FDevalueRate = FRate")); !r)
            return r;
        if (auto r = tx.commit(); !r)
            return r;
    }
    if (auto r = addColumn(step, db, u("往FAInitBal增加FYtdDevalue"), "FAInitBal", "FYtdDevalue", "MONEY", zero); !r)
        return r;

    // The split tables and their relations.  A relation that cannot be
    // made (a table missing) is left out without a word.  The contra item
    // has no relation to GLObj: an account without items stores class 0 and
    // item "*", which GLObj has no row for; the impairment run checks the
    // item of every contra row before it books.
    constexpr int both = RelationFlag::CascadeUpdate | RelationFlag::CascadeDelete;
    constexpr int update = RelationFlag::CascadeUpdate;
    const char* const splits[][3] = {{"FABalDevalue", "FACard_FADvalue", "GLAcct_FADvalue"},
                                     {"FAVchDevalue", "FACard_FAVchDvalue", "GLAcct_FAVchDvalue"}};
    for (const auto& s : splits) {
        const QString table = u(s[0]);
        step = table;
        if (db.tableExists(table))
            continue;
        // The table and its relations together: a later run tests only the
        // table.
        WriteTransaction tx(db);
        if (!tx.active())
            return tx.beginError();
        if (auto r = CreateCurrentTable(db, table); !r)
            return r;
        CreateTableRelation(db, u(s[1]), "FACard", "FAssetID", table, "FAssetID", both);
        CreateTableRelation(db, u(s[2]), "GLAcct", "FAcctID", table, "FDevAcctID", update);
        ClearCurrentError();
        if (auto r = tx.commit(); !r)
            return r;
    }

    if (db.tableExists("FASubLdg") && !db.columnExists("FASubLdg", "FDebitDevalue")) {
        for (const char* c : {"FDebitDevalue", "FCreditDevalue", "FBalDevalue"}) {
            if (auto r = db.addColumn("FASubLdg", ColumnDef{u(c), QStringLiteral("MONEY"), false, QString()}); !r)
                return r;
        }
    }
    if (auto r = AddColumnIfMissing(db, "GLPref", "FDevalueAc", "TEXT(255)"); !r)
        return r.error();
    if (db.tableExists("GLOptions"))
        AddOption(db, QStringLiteral("FA_UseDevalue"), 3, Value(false), QString());
    if (db.tableExists("GLFunction")) {
        auto found = db.scalar(QStringLiteral("SELECT 1 FROM GLFunction WHERE FFunctionID = 'H006'"));
        if (!found)
            return found.error();
        if (found->isEmpty()) {
            const char* const rows[][2] = {{"H006", "固定资产计提减值准备"},
                                           {"H006001", "制作固定资产计提减值准备凭证"}};
            for (const auto& row : rows) {
                if (auto r = db.exec(QStringLiteral("INSERT INTO GLFunction (FFunctionID, FFunctionName) VALUES (?, ?)"),
                                     {u(row[0]), u(row[1])});
                    !r)
                    return r.error();
            }
        }
    }

    // Misspelt columns of early end-of-period tables carry their values over.
    if (db.tableExists("FAEndBal")) {
        if (auto r = AddColumnIfMissing(db, "FAEndBal", "FLifeA", "INTEGER", zero); !r)
            return r.error();
        if (db.columnExists("FAEndBal", "FLiftA")) {
            if (auto r = exec(db, QStringLiteral("UPDATE FAEndBal SET FLifeA = FLiftA")); !r)
                return r;
            if (auto r = db.dropColumn("FAEndBal", "FLiftA"); !r)
                return r;
        }
        if (auto r = AddColumnIfMissing(db, "FAEndBal", "FCreditDepr", "MONEY", zero); !r)
            return r.error();
        if (db.columnExists("FAEndBal", "FCreditDept")) {
            if (auto r = exec(db, QStringLiteral("UPDATE FAEndBal SET FCreditDepr = FCreditDept")); !r)
                return r;
            if (auto r = db.dropColumn("FAEndBal", "FCreditDept"); !r)
                return r;
        }
    }
    step = QStringLiteral("FAEndDev");
    if (auto r = CreateCurrentTableIfMissing(db, "FAEndDev"); !r)
        return r.error();
    return {};
}

void DropImpairmentItemRelations(Db& db) {
    for (const char* name : {"GLObj_FADvalue", "GLObj_FAVchDvalue"}) {
        const QString relation = QString::fromLatin1(name);
        if (db.relationExists(relation))
            (void)DeleteTableRelation(db, relation);
    }
    ClearCurrentError();
}

void RelayoutAccessoryTable(Db& db) {
    if (!db.tableExists("FAExtra"))
        return;
    if (db.columnExists("FAExtra", "FEntryID") && !db.columnExists("FAExtra", "FRowID"))
        (void)db.exec(QStringLiteral("ALTER TABLE FAExtra RENAME COLUMN FEntryID TO FRowID"));
    (void)AddColumnIfMissing(db, "FAExtra", "FModel", "TEXT(40)");
    (void)AddColumnIfMissing(db, "FAExtra", "FUnit", "TEXT(10)");
    ClearCurrentError();
}

namespace steps {

void FixedAssetEndBal(UpgradeRun& run) {
    CreateIfMissing(run, "FAEndBal");
}

void AssetCardProduceColumns(UpgradeRun& run) {
    AddCol(run, "FACard", "FProduceFactory", "TEXT(40)");
    AddCol(run, "FACard", "FProduceDate", "DATE");
}

void ContractAndImpairment(UpgradeRun& run) {
    // Their relations are made by rebuilding tables the steps have just
    // created, which nothing refers to yet, so both run inside the batch
    // instead of committing every statement.  A failure of the moment (a
    // lock, a full disk) stops the run with the old stamp, so the next
    // opening does what did not happen now.
    run.act([&] { return CreateContractTables(run.db()); });
    QString step;
    run.act([&] { return CreateImpairmentTables(step, run.db()); });
    run.setStep(step);
}

void FixedAssetCountsToDouble(UpgradeRun& run) {
    // Each table is rebuilt once with all its columns still to convert; a
    // run stopped half-way converts the rest next time.
    ToDoubleByRebuild(run, "FABal", {"FLife", "FPeriods", "FLifeA", "FPeriodsA"});
    ToDoubleByRebuild(run, "FAEndBal", {"FLife", "FPeriods", "FLifeA", "FPeriodsA"});
    ToDoubleByRebuild(run, "FAJob", {"FJob"});
    ToDoubleByRebuild(run, "FAVch", {"FLife"});
    ToDoubleByRebuild(run, "FACard", {"FPeriodsBeforeService"});
}

void OrphanAssetRows(UpgradeRun& run) {
    run.act([&]() -> Result<void> {
        auto r = RemoveOrphanAssetRows(run.db());
        if (!r)
            return r.error();
        return {};
    });
}

void AssetCardAccounts(UpgradeRun& run) {
    Db& db = run.db();
    if (!db.tableExists("FACard") || db.columnExists("FACard", "FDeprAcID"))
        return;
    // FDeprAcID is what the next run tests: both columns and their values
    // come together.
    Atomic(run, [&]() -> Result<void> {
        if (auto r = AddColumnIfMissing(db, "FACard", "FAssetAcID", "TEXT(16)"); !r)
            return r.error();
        if (auto r = db.addColumn("FACard", ColumnDef{QStringLiteral("FDeprAcID"), QStringLiteral("TEXT(16)"), false, {}}); !r)
            return r;
        auto r = db.exec(QStringLiteral("UPDATE FACard SET FAssetAcID = (SELECT FAssetAc FROM GLPref LIMIT 1), "
                                        "FDeprAcID = (SELECT FDeprAc FROM GLPref LIMIT 1)"));
        if (!r)
            return r.error();
        return {};
    });
}

}  // namespace steps

}  // namespace qb::db
