/*
 * Keeps the register of account sets and prepares the manager database that points to it. Opening
 * the manager database creates its file if needed, then its tables, then the preset company types
 * with their charts and a starter report, so later code can rely on all of them. The register
 * itself is a separate database file whose path is stored in the manager database and is accepted
 * only while that file exists. The remaining functions draw free set numbers, compose the
 * description and tool settings texts, and list or change single register rows, which are
 * addressed by number and year.
 */
#include "admin/account_register.h"

#include "admin/admin_globals.h"
#include "admin/preset_charts.h"
#include "admin/user_identity.h"
#include "common/app_session.h"
#include "db/current_db.h"
#include "db/schema/template.h"
#include "platform/profile/app_paths.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <cmath>

namespace qb::admin {

namespace {

// The key is number and year together, so one set number may appear once for each of several
// years.
constexpr const char* kRegisterDdl = R"(CREATE TABLE IF NOT EXISTS SysAisMngr (
    FAisNo INTEGER NOT NULL, FAisYear SMALLINT NOT NULL, FAisName TEXT(100),
    FFullPath TEXT(255), FDesc LONGTEXT, FCreateDate DATE, FCreater TEXT(16), FDeleted YESNO,
    CONSTRAINT PrimaryKey PRIMARY KEY (FAisNo, FAisYear)))";

// The last statement carries no semicolon; EnsureManagerLifecycleTables adds one before it appends
// the report detail tables. SysRpt is keyed by FRptID alone, so report ids must differ across
// company types as well.
constexpr const char* kManagerDdl = R"(
CREATE TABLE IF NOT EXISTS SysAisMngrLoc (FAisMngrLoc TEXT(255));
CREATE TABLE IF NOT EXISTS SysCoType (
    FCoType SMALLINT NOT NULL, FTypeName TEXT(40), FAcctLen1 SMALLINT, FAcctLen2 SMALLINT,
    FCashAc TEXT(15), FBankAc TEXT(15), FAssetAc TEXT(15), FDeprAc TEXT(15),
    FDevalueAc TEXT(15), FEarnAc TEXT(15),
    CONSTRAINT PrimaryKey PRIMARY KEY (FCoType));
CREATE TABLE IF NOT EXISTS SysInitAcct (
    FCoType SMALLINT NOT NULL, FAcctID TEXT(15) COLLATE NOCASE NOT NULL, FAcctName TEXT(60),
    FGroup INTEGER, FDC TEXT(1), FInventory YESNO,
    CONSTRAINT PrimaryKey PRIMARY KEY (FCoType, FAcctID));
CREATE TABLE IF NOT EXISTS SysRpt (
    FCoType SMALLINT, FRptID INTEGER NOT NULL, FRptName TEXT(40), FRows SMALLINT,
    FCols SMALLINT, FGridLines YESNO, FColHeaders SMALLINT, FLeftMargin INTEGER,
    FRightMargin INTEGER, FTopMargin INTEGER, FBottomMargin INTEGER, FWholeTextLine YESNO,
    CONSTRAINT PrimaryKey PRIMARY KEY (FRptID)))";

}  // namespace

// The report-cell, text and column tables have the same columns in the same
// order in the manager database (Sys...) and in an account set (GL...), so
// the creation copies their rows by position.
QString ReportDetailTablesDdl(const QString& prefix) {
    // One arg call fills all the %1 markers, as QString::arg replaces every occurrence of the
    // lowest marker: "GL" gives GLRptCells, GLRptText and GLRptCols.
    return QStringLiteral(R"(
CREATE TABLE IF NOT EXISTS %1RptCells (
    FRptID INTEGER NOT NULL, FRow SMALLINT NOT NULL, FCol SMALLINT NOT NULL,
    FCellName TEXT(40), FFormula TEXT(255), FFormat TEXT(40), FAlignment SMALLINT,
    FLock YESNO, FForeColor INTEGER, FBackColor INTEGER,
    CONSTRAINT PrimaryKey PRIMARY KEY (FRptID, FRow, FCol));
CREATE TABLE IF NOT EXISTS %1RptText (
    FRptID INTEGER NOT NULL, FIndex SMALLINT NOT NULL, FText TEXT(255), FFontName TEXT(40),
    fFontSize DOUBLE, fFontBold YESNO, FFontItalic YESNO, FFontUnderline YESNO,
    FBackColor INTEGER, FForeColor INTEGER,
    CONSTRAINT PrimaryKey PRIMARY KEY (FRptID, FIndex));
CREATE TABLE IF NOT EXISTS %1RptCols (
    FRptID INTEGER NOT NULL, FColIndex SMALLINT NOT NULL, FColWidth INTEGER,
    CONSTRAINT PrimaryKey PRIMARY KEY (FRptID, FColIndex)))")
        .arg(prefix);
}

namespace {

// One small balance-sheet skeleton per company type: the heading row and the
// first lines.  Report ids are the type number times 100 plus a serial.
Result<void> seedReports(Db& manager, const CompanyTypeData& type) {
    // Type 3 gets report 301, which leaves 302 to 399 for further reports before the range of type
    // 4 begins.
    const int id = type.coType * 100 + 1;
    if (auto r = manager.exec(
            "INSERT INTO SysRpt (FCoType, FRptID, FRptName, FRows, FCols, FGridLines, FColHeaders, "
            "FLeftMargin, FRightMargin, FTopMargin, FBottomMargin, FWholeTextLine) "
            "VALUES (?, ?, ?, 4, 4, 1, 0, 1000, 1000, 1000, 1000, 0)",
            {type.coType, id, "资产负债表"});
        !r)
        return r.error();
    // Four cells per row, read from left to right. The empty strings hold the places of the amount
    // columns; leaving one out would shift the cells after it.
    const QStringList cells = {"资产", "期末数", "负债和所有者权益", "期末数",
                               "货币资金", QString(), "短期借款", QString(),
                               "应收账款", QString(), "应付账款", QString(),
                               "资产合计", QString(), "负债和所有者权益合计", QString()};
    auto q = manager.prepare("INSERT INTO SysRptCells (FRptID, FRow, FCol, FFormula, FAlignment) "
                             "VALUES (?, ?, ?, ?, ?)");
    if (!q)
        return q.error();
    for (int i = 0; i < cells.size(); ++i) {
        // A blank cell gets no row in the table, but its index still counts for the position of
        // the others.
        if (cells[i].isEmpty())
            continue;
        q->reset();
        // Index 10 becomes row 10 / 4 + 1 = 3 and column 10 % 4 + 1 = 3. The first four cells, the
        // headings, get alignment 2 and the rest 0.
        q->bindAll({id, i / 4 + 1, i % 4 + 1, cells[i], i < 4 ? 2 : 0});
        if (auto r = q->exec(); !r)
            return r.error();
    }
    // Even columns hold the item names and are wider than the odd ones, which hold the amounts.
    for (int c = 0; c < 4; ++c) {
        if (auto r = manager.exec("INSERT INTO SysRptCols (FRptID, FColIndex, FColWidth) VALUES (?, ?, ?)",
                                  {id, c, c % 2 == 0 ? 2400 : 1600});
            !r)
            return r.error();
    }
    if (auto r = manager.exec("INSERT INTO SysRptText (FRptID, FIndex, FText, FFontName, fFontSize) "
                              "VALUES (?, 1, ?, ?, 16)",
                              {id, "资产负债表", "宋体"});
        !r)
        return r.error();
    return {};
}

// The preset company types the manager database lacks, each with its chart
// and reports: a database made by an earlier release gets the types added
// since, and keeps its own.
Result<void> seedCompanyTypes(Db& manager) {
    for (const CompanyTypeData& type : PresetCompanyTypes()) {
        auto present = manager.scalar("SELECT count(*) FROM SysCoType WHERE FCoType = ?", {type.coType});
        if (!present)
            return present.error();
        // The type row stands for the whole package: when it exists, its accounts and reports are
        // neither checked nor added to. The plain INSERTs below rely on this, since a second run
        // for the same type would break the primary keys.
        if (present->toInt() > 0)
            continue;
        if (auto r = manager.exec(
                "INSERT INTO SysCoType (FCoType, FTypeName, FAcctLen1, FAcctLen2, FCashAc, FBankAc, "
                "FAssetAc, FDeprAc, FDevalueAc, FEarnAc) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {type.coType, type.name, type.acctLen1, type.acctLen2, type.cash, type.bank,
                 type.asset, type.depr, type.devalue, type.earn});
            !r)
            return r.error();
        auto q = manager.prepare("INSERT INTO SysInitAcct (FCoType, FAcctID, FAcctName, FGroup, FDC, "
                                 "FInventory) VALUES (?, ?, ?, ?, ?, ?)");
        if (!q)
            return q.error();
        for (const PresetAccount& a : type.accounts) {
            q->reset();
            // Stock accounts (14xx) keep quantities in the business mode.
            const bool inventory = QByteArray(a.code).startsWith("14");
            q->bindAll({type.coType, a.code, a.name, a.group, a.dc, inventory});
            if (auto r = q->exec(); !r)
                return r.error();
        }
        // The report comes last and relies on the SysRpt tables being there, so the DDL has to run
        // before any seeding.
        if (auto r = seedReports(manager, type); !r)
            return r;
    }
    return {};
}

}  // namespace

Result<void> EnsureRegisterTable(Db& db) {
    return db.execScript(QString::fromUtf8(kRegisterDdl));
}

Result<void> EnsureRegisterFile(const QString& path) {
    // An existing file is accepted as it is, without being opened or checked for the table.
    if (QFileInfo::exists(path))
        return {};
    auto opened = Db::open(path, Db::Options{Db::Mode::Create});
    if (!opened)
        return opened.error();
    // The connection belongs to this function and closes on return; the caller opens the file
    // again for its own use.
    return EnsureRegisterTable(**opened);
}

Result<void> EnsureManagerLifecycleTables(Db& manager) {
    // Tables and presets are committed together. Without this, a failure between a type row and
    // its accounts could leave a type that later runs skip as present.
    WriteTransaction tx(manager);
    if (!tx.active())
        return tx.beginError();
    // The separator is needed because the first script ends without a semicolon.
    const QString ddl = QString::fromUtf8(kManagerDdl) + QLatin1Char(';') +
                        ReportDetailTablesDdl(QStringLiteral("Sys"));
    if (auto r = manager.execScript(ddl); !r)
        return r;
    if (auto r = seedCompanyTypes(manager); !r)
        return r;
    return tx.commit();
}

// The order matters: the file must exist before it is opened, and the tables are completed before
// the connection is handed out. The caller owns the returned connection.
Result<std::unique_ptr<Db>> OpenManagerDatabase() {
    if (auto r = db::EnsureManagerDatabase(); !r)
        return r.error();
    auto opened = Db::open(db::ManagerDatabasePath());
    if (!opened)
        return opened.error();
    if (auto r = EnsureManagerLifecycleTables(**opened); !r)
        return r.error();
    EnsureManagerIdentity(**opened);
    return std::move(*opened);
}

bool GetManagerDbLocation(Db& manager, QString& path) {
    auto q = manager.prepare("SELECT FAisMngrLoc FROM SysAisMngrLoc");
    if (!q)
        return false;
    QString found;
    int rows = 0;
    // Reads on past the first row, because the number of rows decides as well: a second row makes
    // the location ambiguous and the answer false.
    while (true) {
        auto more = q->next();
        if (!more || !*more)
            break;
        if (++rows == 1)
            found = q->getText(0);
    }
    if (rows != 1 || found.isEmpty() || !QFileInfo(found).isFile())
        return false;
    // Assigned only after every check has passed, so a caller's earlier value survives a false
    // result.
    path = found;
    return true;
}

Result<void> SetManagerDbLocation(Db& manager, const QString& path) {
    // An aggregate over an empty table still returns one row, holding NULL, and that selects the
    // INSERT below. Otherwise the lowest rowid names the row to update.
    auto first = manager.scalar("SELECT min(rowid) FROM SysAisMngrLoc");
    if (!first)
        return first.error();
    Result<int> written = first->isNull() || first->isEmpty()
                              ? manager.exec("INSERT INTO SysAisMngrLoc (FAisMngrLoc) VALUES (?)", {path})
                              : manager.exec("UPDATE SysAisMngrLoc SET FAisMngrLoc = ? WHERE rowid = ?",
                                             {path, *first});
    if (!written)
        return written.error();
    return {};
}

std::int32_t NewAccountSetNumber() {
    // A uniform draw in [0, 1) scaled to 65535 and rounded half to even, so
    // both ends can come up.
    const double x = QRandomGenerator::global()->generateDouble() * 65535.0;
    // A draw of 0.4 gives 0, 32767.5 gives 32768 and 65534.6 gives 65535. The two ends each come
    // up half as often as the numbers between them.
    return std::int32_t(std::nearbyint(x));
}

// `table` goes into the SQL text and must be a name chosen by the program. The number is not
// reserved: it counts as free only until somebody writes a row with it.
Result<std::int32_t> NewFreeAccountSetNumber(Db& db, const QString& table) {
    // The limit keeps a full register from looping forever. A number is taken as soon as any year
    // uses it, since the query leaves the year out.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::int32_t n = NewAccountSetNumber();
        auto used = db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE FAisNo = ?").arg(table), {n});
        if (!used)
            return used.error();
        if (used->toInt() == 0)
            return n;
    }
    // A nearly full register: the lowest free number, found in one pass.
    auto q = db.prepare(QStringLiteral("SELECT DISTINCT FAisNo FROM %1 WHERE FAisNo BETWEEN 0 AND 65535 "
                                       "ORDER BY FAisNo").arg(table));
    if (!q)
        return q.error();
    // Walks the sorted numbers beside a counter and stops at the first gap: 0, 1, 3 gives 2, and
    // 0, 1, 2 gives 3 at the end of the rows. This needs DISTINCT and the lower bound, as a
    // repeated or negative number would look like a gap.
    std::int32_t expected = 0;
    while (true) {
        auto more = q->next();
        if (!more)
            return more.error();
        if (!*more || q->getInt(0) != expected)
            break;
        ++expected;
    }
    // The counter reaches 65536 only when all numbers from 0 to 65535 are taken.
    if (expected <= 65535)
        return expected;
    return Error{Error::DataError, QStringLiteral("账套管理数据库中已经没有可用的账套号。")};
}

QString RegisterDescription(const QString& name, const QDate& date) {
    const QString title = ProductTitle();
    const QStringList version = QStringLiteral(QB_VERSION).split(QLatin1Char('.'));
    // A part missing from the version text falls back to its default, so "3" reads V3.0, while
    // "2.5.1" reads V2.5 because further parts are left out.
    const QString major = version.value(0, QStringLiteral("1"));
    const QString minor = version.value(1, QStringLiteral("0"));
    const QChar cr(13);
    return name + QStringLiteral("账套") + cr + date.toString(QStringLiteral("yyyy/MM/dd")) +
           QStringLiteral("：由") + title + QStringLiteral(" V") + major + QLatin1Char('.') + minor +
           QStringLiteral("创建") + cr;
}

QString BuildToolConnectString(const QString& accountSetPath, const QString& workgroupFile) {
    QString a = accountSetPath;
    // With no path given and no set open the path stays empty, and the text is built all the same.
    if (a.isEmpty() && db::CurrentDb())
        a = db::CurrentDb()->path();
    QString w = workgroupFile;
    // The file name is appended directly, which relies on DataFolder ending with a slash.
    if (w.isEmpty())
        w = DataFolder() + QStringLiteral("system.mda");
    QString folder = DataFolder();
    // The sample path below brings its own slash, so "C:/data/" is cut to "C:/data" to avoid a
    // double one.
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    // Each setting has the form Key={value}; and the set path and workgroup file appear twice,
    // once inside ConnectString and once as settings of their own.
    return QStringLiteral("ConnectString={Data Source=") + a + QStringLiteral(";System database=") + w +
           QStringLiteral("};") + QStringLiteral("UserName={") + common::CurrentSession.userName +
           QStringLiteral("};") + QStringLiteral("AisFilePath={") + a + QStringLiteral("};") +
           QStringLiteral("SystemFilePath={") + w + QStringLiteral("};") + QStringLiteral("AisSample={") +
           folder + QStringLiteral("/DataCheck.dat};") + QStringLiteral("ProgramVersion={1};");
}

Result<std::vector<RegisterEntry>> ReadRegister(Db& reg) {
    auto q = reg.prepare("SELECT FAisNo, FAisYear, FAisName, FFullPath, FDesc, FCreateDate, FCreater, "
                         "FDeleted FROM SysAisMngr ORDER BY FCreateDate, FAisNo, FAisYear");
    if (!q)
        return q.error();
    std::vector<RegisterEntry> rows;
    auto walked = q->forEach([&] {
        RegisterEntry e;
        e.aisNo = std::int32_t(q->getInt(0));
        // Fills the fields from column 1 onward in the order given, so the argument list and the
        // SELECT list must be changed together.
        ReadColumns(*q, 1, e.year, e.name, e.fullPath, e.description, e.created, e.creator, e.deleted);
        rows.push_back(e);
    });
    if (!walked)
        return walked.error();
    return rows;
}

namespace {
// Turns the number of changed rows into found or not found, so a missing row is false and only a
// failed statement is an error. SQLite counts a matched row even when the new value equals the
// old, so renaming to the same name still gives true.
Result<bool> updateOne(Db& reg, const QString& sql, const Params& params) {
    auto n = reg.exec(sql, params);
    if (!n)
        return n.error();
    return *n > 0;
}
}  // namespace

Result<bool> RenameRegisterEntry(Db& reg, std::int32_t aisNo, int year, const QString& name) {
    return updateOne(reg, "UPDATE SysAisMngr SET FAisName = ? WHERE FAisNo = ? AND FAisYear = ?",
                     {name, aisNo, year});
}

// Changes only the stored text; the path is not checked and no file is moved.
Result<bool> RepointRegisterEntry(Db& reg, std::int32_t aisNo, int year, const QString& path) {
    return updateOne(reg, "UPDATE SysAisMngr SET FFullPath = ? WHERE FAisNo = ? AND FAisYear = ?",
                     {path, aisNo, year});
}

// Removes the row itself instead of setting FDeleted, and leaves the account set's file where it
// is.
Result<bool> DeleteRegisterEntry(Db& reg, std::int32_t aisNo, int year) {
    return updateOne(reg, "DELETE FROM SysAisMngr WHERE FAisNo = ? AND FAisYear = ?", {aisNo, year});
}

}  // namespace qb::admin
