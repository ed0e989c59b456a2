// The ledger step of first-generation account sets (one auxiliary class per
// entry) and the late column step.

#include "db/upgrade/steps_subledger.h"
#include "db/upgrade/steps_internal.h"

#include "common/app_session.h"
#include "common/messages.h"
#include "common/product.h"
#include "db/db_utils.h"
#include "db/gloptions.h"
#include "db/schema/schema.h"
#include "db/table_rebuild.h"
#include "platform/current_error.h"

#include <QDate>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace qb::db {

namespace {

// The locator lives in a function-local static, built on first use and handed out by reference:
// SetAccountSetRegisterLocator assigns through it and registerAccountSet reads it. Until it is set
// it is empty, which counts as having no register.
std::function<std::optional<QString>()>& registerLocator() {
    static std::function<std::optional<QString>()> locator;
    return locator;
}

// The DDL of a table whose first-generation layout is the one the template
// still carries (items, balances, breakdown).
QString oldLayoutDdl(const QString& table) {
    // The name must match exactly, case included. An unknown name gives an empty string, not an
    // error, so callers must pass names that OldLayoutTables() lists.
    for (const TableDdl& t : OldLayoutTables()) {
        if (t.name == table)
            return t.ddl;
    }
    return {};
}

// Drops the number a successful statement returns and keeps only its error, so that exec calls fit
// the Result<void> chain of the steps.
Result<void> ok(const Result<int>& r) {
    if (!r)
        return r.error();
    return {};
}

// Drops the flag that tells whether the column was added: a column that is already there counts as
// success.
Result<void> addIfMissing(Db& db, const QString& table, const QString& column, const QString& type) {
    auto r = AddColumnIfMissing(db, table, column, type);
    if (!r)
        return r.error();
    return {};
}

// FCustID, FDeptID and FEmplID take the entry's item where its class is the
// customers', departments' or employees'.
// FCustID is what a later run tests: the three columns and their values
// come in one transaction.
Result<void> splitItemColumns(Db& db, const QString& table, const QString& blank) {
    if (!db.tableExists(table) || db.columnExists(table, "FCustID"))
        return {};
    // The failing returns below leave before commit(), so FCustID must not be kept without its two
    // sisters and their values; otherwise the test above would skip the table for good.
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    const QString t = Db::quoteName(table);
    // The second value is the class number. An entry with FClsID 2 and FObjID 'D01' gets FDeptID
    // 'D01', while FCustID and FEmplID stay NULL, or take the blank where one is given.
    const char* const cols[][2] = {{"FCustID", "1"}, {"FDeptID", "2"}, {"FEmplID", "3"}};
    for (const auto& c : cols) {
        const QString col = QString::fromUtf8(c[0]);
        if (auto r = db.addColumn(table, ColumnDef{col, QStringLiteral("TEXT(20) COLLATE NOCASE"), false, QString()}); !r)
            return r;
        if (auto r = ok(db.exec(QStringLiteral("UPDATE %1 SET %2 = FObjID WHERE FClsID = %3").arg(t, col, QString::fromUtf8(c[1]))));
            !r)
            return r;
        // GLTrans passes "*" here because the three columns become part of its primary key. SQLite
        // treats NULLs in such a key as distinct, so rows without an item would escape the
        // uniqueness check.
        if (!blank.isEmpty()) {
            if (auto r = ok(db.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 IS NULL OR %2 = ''").arg(t, col),
                                    {blank}));
                !r)
                return r;
        }
    }
    return tx.commit();
}

Result<void> transPrimaryKey(Db& db) {
    // A table that is not found or whose DDL cannot be parsed ends the step as a success, with its
    // key unchanged.
    const auto stored = FindStoredTable(db, "GLTrans");
    auto def = stored ? TableDefinition::parse(stored->sql) : std::nullopt;
    if (!def)
        return {};
    static const QRegularExpression pk(QStringLiteral("^\\s*(CONSTRAINT\\s+\\S+\\s+)?PRIMARY\\s+KEY\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    // The order counts as well as the names: the lists are compared element by element, so the
    // same columns in another order lead to a rebuild. The item columns must exist by now, which
    // is why splitItemColumns runs first.
    const QStringList want = {"FAcctID", "FClsID", "FObjID", "FCustID", "FDeptID", "FEmplID",
                              "FCyID",   "FTransID", "FDate", "FSerialNum"};
    if (steps::KeyColumns(db, "GLTrans", "PrimaryKey") == want)
        return {};
    // SQLite allows one primary key per table, so the old clause is taken out before the new one
    // is appended.
    def->items.removeIf([](const QString& item) { return pk.match(item).hasMatch(); });
    def->items << QStringLiteral("CONSTRAINT PrimaryKey PRIMARY KEY (%1)").arg(want.join(QStringLiteral(", ")));
    return RebuildTable(db, stored->name, *def);
}

// Adds the set's row to the register when it has none.  A set the register
// already knows keeps the number it is registered under, so that its GLPref
// and its register row never disagree.
Result<void> registerAccountSet(Db& db, std::int64_t* number) {
    // Without a locator, or when it finds no register, this is a success and *number keeps the
    // value the caller drew.
    const auto& locate = registerLocator();
    const std::optional<QString> path = locate ? locate() : std::nullopt;
    if (!path)
        return {};
    auto opened = Db::open(*path);
    if (!opened)
        return opened.error();
    Db& reg = **opened;
    const Value year = steps::PrefColumn(db, "FCurrYear");
    const QString name = steps::PrefColumn(db, "FCompany").toText();
    const QString fullPath = db.path();
    // Year, company name and file path together identify a set. A set whose file has moved, or
    // whose current year has changed, is therefore not found and gets a new row.
    auto found = reg.scalar(QStringLiteral("SELECT FAisNo FROM SysAisMngr WHERE FAisYear = ? AND FAisName = ? "
                                           "AND FFullPath = ?"),
                            {year, name, fullPath});
    if (!found)
        return found.error();
    // isEmpty() means that no row was found, isNull() that the row's FAisNo is NULL. In the second
    // case no further row is added and the caller's number stands.
    if (!found->isEmpty()) {
        if (!found->isNull())
            *number = found->toInt();
        return {};
    }
    const QDate today = QDate::currentDate();
    // Only the first two parts of the version go into the description: "7.2.5" gives 7 and 2, and
    // a plain "7" gives 7 and 0.
    const QStringList version = QStringLiteral(QB_VERSION).split(QLatin1Char('.'));
    const QString desc = name + QString::fromUtf8("账套") + QLatin1Char('\r') +
                         today.toString(QStringLiteral("yyyy/MM/dd")) + QString::fromUtf8("：由") +
                         common::ProductTitle() + QLatin1Char('.') + version.value(0) + QLatin1Char('.') +
                         version.value(1, QStringLiteral("0")) + QString::fromUtf8("自动升级") + QLatin1Char('\r');
    // This row goes into another database, outside any transaction of the account set. If a later
    // part of the upgrade fails, it stays, and the next run finds it and takes its number again.
    return ok(reg.exec(QStringLiteral("INSERT INTO SysAisMngr (FAisNo, FAisYear, FAisName, FFullPath, FDesc, "
                                      "FCreateDate, FCreater, FDeleted) VALUES (?, ?, ?, ?, ?, ?, ?, 0)"),
                       {*number, year, name, fullPath, desc, today, common::CurrentSession.userName}));
}

}  // namespace

// Must be called before UpgradeLedgerToItemColumns runs, or the set is not entered in the
// register. A second call replaces the first locator.
void SetAccountSetRegisterLocator(std::function<std::optional<QString>()> locator) {
    registerLocator() = std::move(locator);
}

// The body runs the parts in order and stops at the first error, with `step` naming the part
// reached for the message. Most parts test a marker column or table first, so a repeated run
// passes over what is complete.
bool UpgradeLedgerToItemColumns(Db& db) {
    QString step;
    auto u = [](const char* s) { return QString::fromUtf8(s); };
    auto body = [&]() -> Result<void> {
        step = u("往GLPref增加列");
        if (auto r = addIfMissing(db, "GLPref", "FAisNo", "INTEGER"); !r)
            return r;
        // A proposal from 0 to 65535. registerAccountSet overwrites it when the register already
        // holds a number for this set, so GLPref is written only after that call.
        std::int64_t number = QRandomGenerator::global()->bounded(65536);
        step = u("升级外部的账套管理数据库SysAisMngr");
        if (auto r = registerAccountSet(db, &number); !r)
            return r;
        step = u("往GLPref增加列");
        if (auto r = ok(db.exec(QStringLiteral("UPDATE GLPref SET FAisNo = ?"), {number})); !r)
            return r;

        step = u("为GLAcct增加列");
        if (db.tableExists("GLAcct") && !db.columnExists("GLAcct", "FMutiCls")) {
            // FMutiCls is what a later run tests: the flags and their values
            // come in one transaction.
            WriteTransaction tx(db);
            if (!tx.active())
                return tx.beginError();
            // FMutiCls has no class number and is added without a value. The others are set from
            // the account's single class: FClsID 3 sets FEmployee to 1 and leaves FCustomer and
            // FDepartment unset.
            const char* const flags[][2] = {{"FMutiCls", nullptr}, {"FCustomer", "1"}, {"FDepartment", "2"},
                                            {"FEmployee", "3"}};
            for (const auto& f : flags) {
                if (auto r = addIfMissing(db, "GLAcct", u(f[0]), "YESNO"); !r)
                    return r;
                if (f[1]) {
                    if (auto r = ok(db.exec(QStringLiteral("UPDATE GLAcct SET %1 = 1 WHERE FClsID = %2").arg(u(f[0]), u(f[1]))));
                        !r)
                        return r;
                }
            }
            if (auto r = tx.commit(); !r)
                return r;
        }
        step = u("为GLVch增加列");
        // The empty blank leaves entries without an item at NULL here and in GLVchTemplate1,
        // unlike GLTrans below.
        if (auto r = splitItemColumns(db, "GLVch", QString()); !r)
            return r;

        step = u("创建GLVchDetail");
        if (!db.tableExists("GLVchDetail")) {
            // The breakdown comes with its two relations (entry and item).
            if (auto r = db.execScript(oldLayoutDdl("GLVchDetail")); !r)
                return r;
        }
        step = u("为GLVchTemplate1增加列");
        if (auto r = splitItemColumns(db, "GLVchTemplate1", QString()); !r)
            return r;

        step = u("为GLObj增加列");
        if (db.tableExists("GLObj") && !db.columnExists("GLObj", "FParentID")) {
            WriteTransaction tx(db);
            if (!tx.active())
                return tx.beginError();
            bool added = false;
            for (const auto& c : {std::pair{"FParentID", "TEXT(20) COLLATE NOCASE"}, std::pair{"FLevel", "INTEGER"},
                                  std::pair{"FDetail", "YESNO"}}) {
                auto r = AddColumnIfMissing(db, "GLObj", u(c.first), u(c.second));
                if (!r)
                    return r.error();
                added = added || *r;
            }
            // Existing items had no hierarchy, so each becomes a detail item of level 1 under "*",
            // the subtotal row that the next part writes at level 0. Class 0 is left out in both
            // places.
            if (added) {
                if (auto r = ok(db.exec(QStringLiteral("UPDATE GLObj SET FParentID = '*', FLevel = 1, FDetail = 1 "
                                                       "WHERE FClsID <> 0")));
                    !r)
                    return r;
            }
            if (auto r = tx.commit(); !r)
                return r;
        }
        step = u("为GLObj增加记录");
        // Comes after the columns above, since the insert names FLevel and FDetail. The WHERE
        // clause also serves the parser: in an INSERT ... SELECT, SQLite could otherwise take ON
        // CONFLICT for the ON of a join.
        if (db.tableExists("GLObj") && db.tableExists("GLCls")) {
            // Every class gets its subtotal row "*"; errors are let pass.
            (void)db.exec(QStringLiteral("INSERT INTO GLObj (FClsID, FObjID, FObjName, FLevel, FDetail) "
                                         "SELECT FClsID, '*', coalesce(FClsName, '') || ?, 0, 0 FROM GLCls "
                                         "WHERE FClsID <> 0 ON CONFLICT DO UPDATE SET FObjName = excluded.FObjName, "
                                         "FLevel = 0, FDetail = 0"),
                          {u("小计")});
            // The failure let pass above must not remain as the current error, where later code
            // could take it for its own.
            ClearCurrentError();
        }
        step = u("为GLTrans增加列并重建索引");
        if (auto r = splitItemColumns(db, "GLTrans", QStringLiteral("*")); !r)
            return r;
        if (db.tableExists("GLTrans")) {
            if (auto r = transPrimaryKey(db); !r)
                return r;
        }
        step = u("重建GLShowTrans");
        // The table is always made anew in the old layout, and its rows are not kept.
        if (db.tableExists("GLShowTrans")) {
            if (auto r = db.dropTable("GLShowTrans"); !r)
                return r;
        }
        if (auto r = db.execScript(oldLayoutDdl("GLShowTrans")); !r)
            return r;
        step = u("创建GLInitObjBal");
        for (const char* table : {"GLInitObjBal", "GLObjBal"}) {
            if (!db.tableExists(table)) {
                if (auto r = db.execScript(oldLayoutDdl(u(table))); !r)
                    return r;
            }
        }
        return {};
    };
    const Result<void> r = body();
    if (r)
        return true;
    // The caller gets only a bool, so the error is stored as the current one and shown here,
    // together with the last step label.
    SetCurrentError(r.error());
    common::ReportError(u("总账自动升级时发生错误：在Auto...GL60To61，在[") + step + u("]附近。") +
                        QStringLiteral("\r\n") + u("错误明细：") + r.error().text);
    return false;
}

// Opens no transaction of its own; TailColumns runs it inside the batch. The column changes test
// before they act, while the GLVch clean-up and the subtotal rows near the end are repeated on
// each run with the same result.
Result<void> UpgradeAccountSetTailColumns(Db& db) {
    auto u = [](const char* s) { return QString::fromUtf8(s); };
    if (auto r = addIfMissing(db, "GLAcct", "FSubGroup", "INTEGER"); !r)
        return r;

    // FIsAdmin was a yes/no flag: true becomes 1, anything else 2.
    if (db.columnExists("GLPref", "FIsAdmin") && ColumnHasType(db, "GLPref", "FIsAdmin", "YESNO")) {
        // The YESNO type is the only sign that the values are still old. Once the column is
        // INTEGER the mapping must not run again, since it would turn every 2 into 1.
        if (auto r = ReplaceColumnByCopy(db, "GLPref", "FIsAdmin", "INTEGER", "FIsAdmin1"); !r)
            return r;
        // A NULL flag becomes 2 as well, because NULL <> 0 is not true and falls to ELSE.
        if (auto r = ok(db.exec(QStringLiteral("UPDATE GLPref SET FIsAdmin = CASE WHEN FIsAdmin <> 0 THEN 1 ELSE 2 END"))); !r)
            return r;
    }
    if (auto r = addIfMissing(db, "GLPref", "FIsAdmin", "INTEGER"); !r)
        return r;
    if (auto r = addIfMissing(db, "GLPref", "FIsTypeGH", "YESNO"); !r)
        return r;
    if (db.tableExists("GLOptions"))
        AddOption(db, u("FANoCalcDepr"), 3, Value(false), u("固定资产不计提折旧"));

    if (!db.tableExists("Saveformat")) {
        // SaveformatEntry is made first because the test above looks only at Saveformat: if the
        // run stops between the two, the next one comes back here.
        if (auto r = CreateCurrentTableIfMissing(db, "SaveformatEntry"); !r)
            return r.error();
        if (auto r = CreateCurrentTable(db, "Saveformat"); !r)
            return r;
    }
    // TailColumns normally makes this change beforehand, outside the batch, and the test then
    // finds DOUBLE. It acts for a caller that comes here directly.
    if (db.columnExists("FAExtra", "FQty") && !ColumnHasType(db, "FAExtra", "FQty", "DOUBLE")) {
        if (auto r = ChangeColumnType(db, "FAExtra", "FQty", "DOUBLE"); !r)
            return r;
    }
    const char* const pref[][2] = {{"FWorkBalAc", "TEXT(15)"}, {"FOperationBalAc", "TEXT(15)"},
                                   {"FCoType", "INTEGER"},     {"FDBMajor", "SMALLINT"},
                                   {"FDBMinor", "SMALLINT"},   {"FMCLdgParam", "TEXT(255)"},
                                   {"FBeginTrans", "YESNO"}};
    for (const auto& c : pref) {
        if (auto r = addIfMissing(db, "GLPref", u(c[0]), u(c[1])); !r)
            return r;
    }
    if (auto r = addIfMissing(db, "GLCust", "FTypeID", "INTEGER"); !r)
        return r;
    for (const char* table : {"GLPrnFormat", "GLPrnFormatSave"}) {
        for (const char* column : {"FWCover1", "FPrintInHead", "FPrintCover", "FWCover2"}) {
            if (db.columnExists(table, column)) {
                if (auto r = db.dropColumn(table, column); !r)
                    return r;
            }
        }
    }
    for (const char* table : {"GLVch", "GLVchCheck"}) {
        if (auto r = addIfMissing(db, table, "FCashNo", "TEXT(60)"); !r)
            return r;
        if (auto r = addIfMissing(db, table, "FCompany", "TEXT(50)"); !r)
            return r;
    }
    const int fileNameWidth = ColumnWidth(db, "GLNoteFile", "FFileName");
    // Any other non-zero width is replaced, so 255 is changed to 150 just as 50 is.
    if (fileNameWidth != 0 && fileNameWidth != 150) {
        if (auto r = ReplaceColumnByCopy(db, "GLNoteFile", "FFileName", "TEXT(150)", "FFileName1",
                                         {QStringLiteral("CREATE INDEX IF NOT EXISTS GLNoteFile_FName ON GLNoteFile (FName)")});
            !r)
            return r;
    }
    // The column FID is what tells the replaced layout apart, so a list without it is kept.
    if (db.columnExists("GLRegion", "FID")) {
        // The region list of that layout is replaced; its rows are not kept.
        if (auto r = db.dropTable("GLRegion"); !r)
            return r;
        // Regions returns no result, so the existence of the table afterwards serves as the check.
        UpgradeRun regions(db, false);
        steps::Regions(regions);
        if (!db.tableExists("GLRegion"))
            return Error{Error::SetupError, QStringLiteral("GLRegion could not be created")};
    }
    if (db.columnExists("GLVch", "FObjID")) {
        // In GLVch an entry without an item has NULL, not the "*" that GLTrans uses; the class is
        // cleared along with it.
        if (auto r = ok(db.exec(QStringLiteral("UPDATE GLVch SET FClsID = NULL, FObjID = NULL WHERE FObjID = '*'"))); !r)
            return r;
    }
    if (db.tableExists("GLObj") && db.tableExists("GLCls") && db.columnExists("GLObj", "FLevel")) {
        // Only classes above 3 are handled here, and FDetail is not written. A class named "项目"
        // gets the row "项目小计"; a NULL name gives just "小计", as coalesce keeps the concatenation
        // from becoming NULL.
        if (auto r = ok(db.exec(QStringLiteral("INSERT INTO GLObj (FClsID, FObjID, FObjName, FLevel) "
                                               "SELECT FClsID, '*', coalesce(FClsName, '') || ?, 0 FROM GLCls "
                                               "WHERE FClsID > 3 ON CONFLICT DO UPDATE SET "
                                               "FObjName = excluded.FObjName, FLevel = 0"),
                                {u("小计")}));
            !r)
            return r;
    }
    if (db.tableExists("PAData") && !db.indexExists(IndexName("PAData", "Sec"))) {
        if (auto r = ok(db.exec(QStringLiteral("CREATE INDEX PAData_Sec ON PAData (FPeriod, FEmpID, FItemID)"))); !r)
            return r;
    }
    return {};
}

namespace steps {

void LedgerToItemColumns(UpgradeRun& run) {
    Db& db = run.db();
    // The step belongs to first-generation sets; it is run again while any
    // of its column changes is missing, so a run stopped half-way through
    // it is completed by the next one.
    auto lacks = [&](const char* table, const char* column) {
        // A table that does not exist lacks nothing; otherwise a set without it would run the step
        // again every time.
        return db.tableExists(table) && !db.columnExists(table, column);
    };
    if (!db.tableExists("GLAcct") ||
        !(lacks("GLAcct", "FMutiCls") || lacks("GLVch", "FCustID") || lacks("GLVchTemplate1", "FCustID") ||
          lacks("GLObj", "FParentID") || lacks("GLTrans", "FCustID")))
        return;
    // It rebuilds tables and reports its own errors.
    if (!run.leaveBatch())
        return;
    // UpgradeLedgerToItemColumns returns a bool and has already shown its error, so the outcome
    // goes to require() and not through act().
    run.require(UpgradeLedgerToItemColumns(run.db()));
}

void TailColumns(UpgradeRun& run) {
    Db& db = run.db();
    // The one rebuild of a table that others may refer to runs outside the
    // batch, where foreign keys can be switched off; the rest of the step
    // runs inside it instead of committing every column.
    if (db.columnExists("FAExtra", "FQty") && !ColumnHasType(db, "FAExtra", "FQty", "DOUBLE") && run.leaveBatch()) {
        run.act([&] { return ChangeColumnType(db, "FAExtra", "FQty", "DOUBLE"); });
        // Back into the batch, so that the remaining changes are not committed one by one.
        run.enterBatch();
    }
    run.act([&] { return UpgradeAccountSetTailColumns(db); });
}

}  // namespace steps

}  // namespace qb::db
