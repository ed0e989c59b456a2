/*
 * Rebuilds damaged SQLite account-set files, compacts them on command and checks the bookkeeping
 * data of the open set. A repair holds the file through SetReplacement, reads its pages into a new
 * file beside it, and swaps that file in once it has passed both SQLite checks. The dialog
 * commands wrap this work in a ToolScope, which detaches the open set first and attaches it again
 * before the closing message and the log entry. The data check reads through the open connection
 * and leads into the same repair command when its error shows a damaged file.
 */
#include "admin/compact_repair.h"

#include "admin/account_set.h"
#include "admin/backup_restore.h"
#include "admin/set_replacement.h"
#include "admin/shell_hooks.h"
#include "common/messages.h"
#include "common/progress.h"
#include "db/current_db.h"
#include "db/db_utils.h"
#include "db/glpref.h"
#include "db/ini_settings.h"
#include "db/oplog.h"
#include "platform/current_error.h"
#include "platform/file_replace.h"
#include "platform/money.h"
#include "platform/sql/db.h"
#include "platform/sql/db_error.h"
#include "platform/sql/page_reader.h"
#include "platform/sql/schema_statement.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <sqlite3.h>

#include <functional>
#include <map>

namespace qb::admin {

namespace {

QString u8(const char* text) {
    return QString::fromUtf8(text);
}

bool passesChecks(Db& db) {
    auto check = db.scalar(QStringLiteral("PRAGMA integrity_check"));
    if (!check || check->toText() != QLatin1String("ok"))
        return false;
    auto orphans = db.scalar(QStringLiteral("SELECT count(*) FROM pragma_foreign_key_check"));
    return orphans && orphans->toInt() == 0;
}

// Finds a WHERE after a closing bracket, as in "CREATE INDEX i ON t(a) WHERE b > 0". Such an index
// has entries for some rows of the table and would give too low a row count in recoverInto. Empty
// text, as automatic indexes have, does not match.
bool isPartialIndex(const QString& sql) {
    static const QRegularExpression where(QStringLiteral("\\)\\s*WHERE\\s"),
                                          QRegularExpression::CaseInsensitiveOption);
    return where.match(sql).hasMatch();
}

// SQLite stores a WITHOUT ROWID table as an index tree, so walking it as a table with rowids
// cannot work; recoverInto sends these tables to copyThroughEngine. The pattern is tied to the end
// of the statement and allows a closing semicolon.
bool withoutRowid(const QString& sql) {
    static const QRegularExpression tail(QStringLiteral("\\)\\s*WITHOUT\\s+ROWID\\s*;?\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    return tail.match(sql).hasMatch();
}

// The column that is the rowid ("INTEGER PRIMARY KEY"), -1 when none.  The
// page holds NULL there; the row's key is the value.
int rowidColumn(const std::vector<ColumnInfo>& columns) {
    int pk = -1;
    for (int i = 0; i < int(columns.size()); ++i) {
        if (!columns[std::size_t(i)].primaryKey)
            continue;
        // With a key such as (FPeriod, FNum) the second key column ends the search: no column of a
        // combined key stands for the rowid, even one declared INTEGER.
        if (pk >= 0)
            return -1;  // a key of several columns
        pk = i;
    }
    // The declared type must be exactly INTEGER in any letter case. A column declared INT PRIMARY
    // KEY is an ordinary column whose value is stored in the row.
    if (pk >= 0 && columns[std::size_t(pk)].declaredType.trimmed().compare(QLatin1String("INTEGER"),
                                                                         Qt::CaseInsensitive) == 0)
        return pk;
    return -1;
}

// Rows of a table that the page reader cannot walk, read through the engine
// up to its first unreadable page.
std::int64_t copyThroughEngine(const QString& source, Db& out, const QString& table, RepairedTable* report) {
    // A second, read-only connection to the damaged file; the repair must not write to it. If it
    // cannot be opened, or the SELECT cannot be prepared, the table stays empty in the new file
    // and its loss is unknown (-1).
    auto from = Db::open(source, Db::Options{Db::Mode::ReadOnly});
    if (!from) {
        report->damaged = true;
        report->lost = -1;
        return 0;
    }
    auto rows = (*from)->prepare(QStringLiteral("SELECT * FROM %1").arg(Db::quoteName(table)));
    if (!rows) {
        report->damaged = true;
        report->lost = -1;
        return 0;
    }
    QStringList marks;
    for (int i = 0; i < rows->columnCount(); ++i)
        marks << QStringLiteral("?");
    auto ins = out.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)")
                               .arg(Db::quoteName(table), marks.join(QLatin1Char(','))));
    std::int64_t copied = 0;
    // Rows are inserted one by one as they are read, so those before an unreadable page are kept
    // when the walk fails. The result counts the rows the new table accepted.
    const auto walked = rows->forEach([&] {
        if (!ins)
            return;
        ins->reset();
        for (int i = 0; i < rows->columnCount(); ++i)
            ins->bind(i + 1, rows->value(i));
        if (ins->exec())
            ++copied;
    });
    if (!walked) {
        report->damaged = true;
        report->lost = -1;
    }
    return copied;
}

// A table whose CREATE statement has already run in the new file, so that its rows have somewhere
// to go.
struct TableSource {
    SchemaRecord record;
    std::int64_t expected = -1;  // from a clean index walk
};

// Reads every readable row of `source` into the new file `target`.
Result<RepairReport> recoverInto(const PageReader& reader, const QString& source, const QString& target) {
    TreeWalk schemaWalk;
    const std::vector<SchemaRecord> schema = reader.schema(&schemaWalk);
    // Without any definition there is no table to copy into, so the repair ends here, before the
    // target file is created.
    if (schema.empty())
        return Error{Error::DataError, u8("账套文件已损坏，无法修复：读不出账套的表结构。")};
    auto opened = Db::open(target, Db::Options{Db::Mode::Create});
    if (!opened)
        return opened.error();
    // SQLite ignores a change of foreign_keys inside a transaction, so this must come before the
    // WriteTransaction. With enforcement off, child rows can be copied before their parents;
    // broken relations are dealt with after the copy.
    Db& out = **opened;
    (void)out.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    (void)out.exec(QStringLiteral("PRAGMA user_version = %1").arg(reader.userVersion()));
    (void)out.exec(QStringLiteral("PRAGMA application_id = %1").arg(reader.applicationId()));

    RepairReport report;
    // Tables whose definitions sat on the unreadable part are missing from the schema list
    // altogether, so this line is the one sign of them in the report.
    if (!schemaWalk.clean())
        report.refused << u8("账套的表结构有损坏的部分，其中的表无法恢复。");
    // One transaction covers the definitions, the rows and the removal of orphans. On an error
    // before the commit, the caller deletes the file.
    WriteTransaction tx(out);
    if (!tx.active())
        return tx.beginError();

    std::vector<TableSource> tables;
    std::map<QString, std::int64_t> sequences;
    for (const SchemaRecord& r : schema) {
        if (r.type != QLatin1String("table"))
            continue;
        // SQLite creates sqlite_sequence itself with the first AUTOINCREMENT table and refuses a
        // CREATE for it. Its counters are therefore collected here and merged after the rows are
        // in.
        if (r.name.compare(QLatin1String("sqlite_sequence"), Qt::CaseInsensitive) == 0) {
            reader.walkTable(r.rootPage, [&](std::int64_t, const std::vector<Value>& v) {
                if (v.size() >= 2)
                    sequences[v[0].toText()] = v[1].toInt();
            });
            continue;
        }
        if (r.name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive) || r.sql.isEmpty())
            continue;
        // A table that cannot be created does not stop the repair. It is reported with an unknown
        // loss, and its rows are not read.
        if (auto made = ExecSchemaStatement(out, r.sql, SchemaObjectKind::Table); !made) {
            report.refused << r.name + u8("：") + made.error().text;
            RepairedTable lostTable;
            lostTable.name = r.name;
            lostTable.damaged = true;
            lostTable.lost = -1;
            report.tables.push_back(lostTable);
            continue;
        }
        tables.push_back({r, -1});
    }
    ClearCurrentError();

    // What a surviving index tells of each table's rows.
    for (TableSource& t : tables) {
        for (const SchemaRecord& r : schema) {
            if (r.type != QLatin1String("index") || r.tableName.compare(t.record.name, Qt::CaseInsensitive) != 0 ||
                r.rootPage <= 0 || isPartialIndex(r.sql))
                continue;
            // A full index has one entry for each row, so its count tells how many rows the table
            // should have. The first index that can be walked without damage decides; when there
            // is none, expected stays -1.
            const TreeWalk counted = reader.countIndex(r.rootPage);
            if (counted.clean()) {
                t.expected = counted.rows;
                break;
            }
        }
    }

    for (const TableSource& t : tables) {
        common::SetStatusText(u8("正在修复账套：") + t.record.name);
        RepairedTable row;
        row.name = t.record.name;
        if (withoutRowid(t.record.sql)) {
            row.recovered = copyThroughEngine(source, out, t.record.name, &row);
            report.tables.push_back(row);
            continue;
        }
        // The columns come from the new table, made by the old CREATE statement, so their order
        // matches the values in the stored rows.
        const std::vector<ColumnInfo> columns = out.columns(t.record.name);
        const int keyColumn = rowidColumn(columns);
        // Rows written before an ALTER TABLE ADD COLUMN can hold fewer values than the table has
        // columns. A row of 4 values in a table of 5 columns gets an INSERT naming the first 4,
        // and the fifth column takes its default. Each length is prepared once and then reused.
        std::map<int, Query> inserts;  // by the number of values in the row
        std::int64_t refusedRows = 0;
        const TreeWalk walk = reader.walkTable(t.record.rootPage, [&](std::int64_t rowid, const std::vector<Value>& v) {
            const int n = int(v.size());
            // A row with more values than columns, or with none, cannot belong to this table as
            // defined, so it is counted as refused.
            if (n > int(columns.size()) || n == 0) {
                ++refusedRows;
                return;
            }
            auto it = inserts.find(n);
            if (it == inserts.end()) {
                QStringList names, marks;
                for (int i = 0; i < n; ++i) {
                    names << Db::quoteName(columns[std::size_t(i)].name);
                    marks << QStringLiteral("?");
                }
                auto q = out.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                         .arg(Db::quoteName(t.record.name), names.join(QLatin1Char(',')),
                                              marks.join(QLatin1Char(','))));
                if (!q) {
                    ++refusedRows;
                    return;
                }
                it = inserts.emplace(n, std::move(*q)).first;
            }
            Query& q = it->second;
            q.reset();
            // For a row with rowid 17 whose INTEGER PRIMARY KEY column is stored as NULL, 17 is
            // bound. Binding the NULL would make SQLite assign a new key, and references from
            // other tables would point to the wrong row.
            for (int i = 0; i < n; ++i)
                q.bind(i + 1, i == keyColumn && v[std::size_t(i)].isNull() ? Value(rowid) : v[std::size_t(i)]);
            if (q.exec())
                ++row.recovered;
            else
                ++refusedRows;
        });
        ClearCurrentError();
        row.damaged = !walk.clean() || refusedRows > 0;
        // With a count from an index, 100 expected and 97 recovered give 3 lost; the result never
        // goes below 0. Without one, a damaged page makes the loss unknown (-1), because nobody
        // can tell how many rows it held; otherwise the unreadable cells and the refused rows are
        // added up.
        if (t.expected >= 0)
            row.lost = std::max<std::int64_t>(0, t.expected - row.recovered);
        else
            row.lost = walk.damagedPages > 0 ? -1 : walk.damagedCells + refusedRows;
        report.tables.push_back(row);
    }

    // Inserting the rows has already moved each counter to the highest key copied. The larger
    // value wins: with keys up to 40 and an old counter of 55, it becomes 55, so numbers of
    // deleted rows are not given out again. A table that received no rows has no counter row yet
    // and gets one.
    for (const auto& [name, seq] : sequences) {
        if (!out.tableExists(QStringLiteral("sqlite_sequence")))
            break;
        auto updated = out.exec(QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?"),
                                {Value(seq), name});
        if (updated && *updated == 0 && out.tableExists(name))
            (void)out.exec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {name, Value(seq)});
    }

    // Indexes, views and triggers after the rows, so no trigger fires on
    // the copy; each only as the one statement it claims to be.
    for (const SchemaRecord& r : schema) {
        const auto kind = SchemaObjectKindFromType(r.type);
        if (!kind || *kind == SchemaObjectKind::Table || r.sql.isEmpty() ||
            r.name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            continue;
        // A definition that fails is noted and left out, for instance a unique index over
        // recovered rows that contain duplicates.
        if (auto made = ExecSchemaStatement(out, r.sql, *kind); !made)
            report.refused << r.name + u8("：") + made.error().text;
    }
    ClearCurrentError();

    // Rows whose parent row was lost would fail the relation check: they go
    // too, and are counted as lost.  Deleting a row may orphan its own
    // children, hence the rounds.
    for (int round = 0; round < 16; ++round) {
        std::map<QString, std::int64_t> orphans;
        auto q = out.prepare(QStringLiteral("SELECT \"table\", count(*) FROM pragma_foreign_key_check "
                                            "GROUP BY \"table\""));
        if (!q)
            break;
        (void)q->forEach([&] { orphans[q->getText(0)] = q->getInt(1); });
        q->reset();
        if (orphans.empty())
            break;
        for (const auto& [table, count] : orphans) {
            (void)out.exec(QStringLiteral("DELETE FROM %1 WHERE rowid IN (SELECT rowid FROM pragma_foreign_key_check(?))")
                               .arg(Db::quoteName(table)),
                           {table});
            for (RepairedTable& t : report.tables) {
                if (t.name.compare(table, Qt::CaseInsensitive) == 0) {
                    t.orphans += count;
                    t.recovered -= count;
                    // An unknown loss (-1) stays unknown; adding to it would turn it into a false
                    // number.
                    if (t.lost >= 0)
                        t.lost += count;
                }
            }
        }
    }
    ClearCurrentError();
    if (auto r = tx.commit(); !r)
        return r.error();
    return report;
}

// Everything of the set is released while a tool replaces a file: its
// windows first (they save their layouts into the set), then the set.  The
// set is attached again on every way out.
class ToolScope {
public:
    // The windows are asked first, while nothing has changed yet. On a refusal `waiting` stays
    // false, so the destructor does nothing and the set remains attached; callers must test
    // `refused` before working on the file. The scratch tables are cleared before the detach
    // because that needs the open connection.
    explicit ToolScope(const QString& status) {
        current = CurrentAccountSetPath();
        if (!current.isEmpty() && !Shell().closeOtherWindows(true)) {
            refused = true;
            return;
        }
        common::BeginWait();
        common::SetStatusText(status);
        if (Db* db = db::CurrentDb())
            db::ClearScratchTables(*db);
        DetachAccountSet();
        waiting = true;
    }
    // Runs after success and failure alike, so the set that was open returns even when the tool
    // worked on another path or failed.
    ~ToolScope() {
        if (!waiting)
            return;
        common::EndWait();
        common::SetStatusText(QString());
        if (!current.isEmpty())
            AttachAccountSet(current);
    }
    QString current;
    bool refused = false;
    bool waiting = false;
};

QString windowsStayOpen(const char* action) {
    return u8("有窗口不能关闭，不能") + u8(action) + u8("。请先关闭打开的窗口。");
}

}  // namespace

QString RepairReport::text() const {
    std::int64_t rows = 0;
    for (const RepairedTable& t : tables)
        rows += t.recovered;
    QStringList lines;
    lines << u8("共恢复 %1 个表的 %2 条记录。").arg(tables.size()).arg(rows);
    for (const RepairedTable& t : tables) {
        // Tables that came through whole are left out of the list but are counted in the totals
        // above.
        if (!t.damaged && t.lost == 0 && t.orphans == 0)
            continue;
        // The lost number includes the orphans. Of 100 rows with 3 unreadable and 2 more removed
        // for a missing parent, the line says 95 recovered, 5 lost, 2 of them orphans.
        QString line = u8("表 %1：恢复 %2 条").arg(t.name).arg(t.recovered);
        if (t.lost > 0)
            line += u8("，丢失 %1 条").arg(t.lost);
        else if (t.lost < 0)
            line += u8("，有数据页损坏，丢失的记录数不明");
        if (t.orphans > 0)
            line += u8("（其中 %1 条因上级记录丢失而删除）").arg(t.orphans);
        lines << line + u8("。");
    }
    for (const QString& r : refused)
        lines << u8("未执行的定义：") + r;
    if (!damagedCopy.isEmpty())
        lines << u8("损坏的账套文件保存为：") + damagedCopy;
    return lines.join(QLatin1Char('\n'));
}

// Until replaceWith runs, the set file itself is not written, so every earlier error leaves it as
// it was. A sound file gives an empty report with `rebuilt` false, which callers use to tell the
// two successes apart.
Result<RepairReport> RepairDatabaseFile(const QString& path) {
    if (!QFileInfo(path).isFile())
        return Error{Error::DataError, u8("指定的账套文件不存在！")};
    auto held = SetReplacement::begin(path);
    if (!held)
        return held.error();
    SetReplacement& replacement = **held;
    // A file whose pages all hold together is left alone.
    if (replacement.db()) {
        // This decision rests on integrity_check alone: broken foreign keys do not start a
        // rebuild, although a rebuilt file has to pass both checks.
        auto check = replacement.db()->scalar(QStringLiteral("PRAGMA integrity_check"));
        if (check && check->toText() == QLatin1String("ok"))
            return RepairReport{};
    }
    ClearCurrentError();

    auto reader = PageReader::open(path);
    if (!reader)
        return Error{Error::DataError, u8("账套文件已损坏，无法修复：") + reader.error().text};
    const QString damaged = path + QLatin1String(SetFileSuffix::Damaged);
    // The damaged file is copied aside before any rebuilding, since the rebuilt file will take its
    // name and unread data would otherwise be gone. If the copy fails, the repair stops.
    if (auto r = CopyFileDurably(path, damaged, FileMode(path)); !r)
        return r.error();
    const QString fresh = path + QLatin1String(SetFileSuffix::Repair);
    const auto removeFresh = [&] {
        QFile::remove(fresh);
        QFile::remove(fresh + QStringLiteral("-journal"));
    };
    // Leftovers of an interrupted repair must go first: SQLite would open the old file instead of
    // a new one, and could roll a stale journal into it.
    removeFresh();
    auto recovered = recoverInto(**reader, path, fresh);
    if (!recovered) {
        removeFresh();
        return recovered.error();
    }
    {
        auto check = Db::open(fresh, Db::Options{Db::Mode::ReadOnly});
        if (!check || !passesChecks(**check)) {
            // Assigning an error closes the connection, because Windows does not delete a file
            // that is still open. On success the end of the block closes it before the file is
            // moved into place.
            check = Error{};
            removeFresh();
            return Error{Error::DataError, u8("修复后的账套文件没有通过完整性检查，原账套文件没有改动。")};
        }
    }
    if (auto r = replacement.replaceWith(fresh); !r) {
        removeFresh();
        return r.error();
    }
    RepairReport report = std::move(*recovered);
    report.rebuilt = true;
    report.damagedCopy = damaged;
    return report;
}

// Neither detaches nor attaches a set. A sound file returns true without any message.
bool RepairAccountSet(const QString& path, QString& errorText) {
    common::BeginWait();
    auto r = RepairDatabaseFile(path);
    common::EndWait();
    if (!r) {
        errorText = r.error().text;
        return false;
    }
    if (r->rebuilt)
        common::ShowMessageBox(u8("修复账套完毕。\n\n") + r->text(), 64, u8("信息提示"));
    ClearCurrentError();
    return true;
}

bool CompactAccountSetWithTools(const QString& path) {
    Result<void> r;
    {
        // The inner block ends the scope before any result is shown, so the wait state is over and
        // the set is attached again when the message box opens.
        ToolScope scope(u8("正在整理账套碎片..."));
        if (scope.refused) {
            common::ShowInfo(windowsStayOpen("整理账套碎片"));
            return false;
        }
        r = CompactSetFile(path);
    }
    if (!r) {
        common::ShowInfo(r.error().code == DbErrc::InUse ? r.error().text
                                                         : u8("不能整理账套碎片：") + r.error().text);
        return false;
    }
    ClearCurrentError();
    common::ShowMessageBox(u8("整理账套碎片完毕。"), 64, u8("信息提示"));
    return true;
}

bool RepairAccountSetWithTools(const QString& path) {
    // Logged in the set open when the command ends: done only when it was.
    const auto log = [](int state) {
        if (Db* db = db::CurrentDb())
            db::WriteLog(*db, QStringLiteral("A003"), state);
    };
    Result<RepairReport> r = Error{};
    {
        // The scope must end before the outcome is logged: while the set is detached there is no
        // open set to write the entry into. After a refusal the set was never detached, so logging
        // inside the block works.
        ToolScope scope(u8("正在修复账套..."));
        if (scope.refused) {
            common::ShowInfo(windowsStayOpen("修复账套"));
            log(db::LogState::Failed);
            return false;
        }
        r = RepairDatabaseFile(path);
    }
    if (!r) {
        const QString text = r.error().text;
        log(db::LogState::Failed);
        common::ShowInfo(text);
        return false;
    }
    log(db::LogState::Succeeded);
    ClearCurrentError();
    common::ShowMessageBox(r->rebuilt ? u8("修复账套完毕。\n\n") + r->text() : u8("修复账套完毕。"), 64,
                           u8("信息提示"));
    return true;
}

// The value counts as on when it reads as the number 1; a missing entry, text or any other number
// means off.
bool AutoCompactOnClose() {
    return db::ReadIniValue(QStringLiteral("PlumeSystem"), QStringLiteral("AutoCompactDB2"), QStringLiteral("0"),
                            QStringLiteral("VxwinStd.ini"))
               .toInt() == 1;
}

void SetAutoCompactOnClose(bool on) {
    db::WriteIniValue(QStringLiteral("PlumeSystem"), QStringLiteral("AutoCompactDB2"), on ? 1 : 0,
                      QStringLiteral("VxwinStd.ini"));
}

Result<QStringList> CheckAccountSetData(Db& set, int firstPeriod, int lastPeriod) {
    QStringList findings;
    // A NULL in FDeleted counts as not deleted. The two marks take the first and last period in
    // `run`, so each query must insert this condition exactly once and have no other parameters.
    const QString live = QStringLiteral("FPeriod BETWEEN ? AND ? AND coalesce(FDeleted, 0) = 0");
    // Every step is checked: a damaged page ends the check with its error.
    const auto run = [&](const QString& sql, const std::function<QString(Query&)>& line) -> Result<void> {
        auto q = set.prepare(sql);
        if (!q)
            return q.error();
        q->bindAll({firstPeriod, lastPeriod});
        return q->forEach([&] { findings << line(*q); });
    };
    // The lines of a voucher share period, group and number. Debits of 100 against credits of 90
    // give one finding; a side without any amounts counts as 0.
    if (auto r = run(QStringLiteral("SELECT FPeriod, FGroup, FNum, sum(FDebit), sum(FCredit) FROM GLVch "
                                    "WHERE %1 GROUP BY FPeriod, FGroup, FNum "
                                    "HAVING coalesce(sum(FDebit), 0) <> coalesce(sum(FCredit), 0) "
                                    "ORDER BY FPeriod, FGroup, FNum").arg(live),
                     [](Query& q) {
                         return u8("第%1期凭证 %2-%3 借贷不平衡：借方 %4，贷方 %5。")
                             .arg(q.getInt(0))
                             .arg(q.getText(1))
                             .arg(q.getInt(2))
                             .arg(q.getMoney(3).toString(2), q.getMoney(4).toString(2));
                     });
        !r)
        return r.error();
    if (auto r = run(QStringLiteral("SELECT FPeriod, FGroup, FNum, FEntryID, FAcctID FROM GLVch v WHERE %1 "
                                    "AND NOT EXISTS (SELECT 1 FROM GLAcct a WHERE a.FAcctID = v.FAcctID) "
                                    "ORDER BY FPeriod, FGroup, FNum, FEntryID").arg(live),
                     [](Query& q) {
                         return u8("第%1期凭证 %2-%3 第%4行的科目“%5”不存在。")
                             .arg(q.getInt(0))
                             .arg(q.getText(1))
                             .arg(q.getInt(2))
                             .arg(q.getInt(3))
                             .arg(q.getText(4));
                     });
        !r)
        return r.error();
    // The pattern '_%' asks for at least one more character after the account number. A line on
    // 1001 is reported when 100101 exists, while 1001 alone does not match itself. DISTINCT gives
    // one finding for several lines of a voucher on the same account.
    if (auto r = run(QStringLiteral("SELECT DISTINCT FPeriod, FGroup, FNum, FAcctID FROM GLVch v WHERE %1 "
                                    "AND EXISTS (SELECT 1 FROM GLAcct a WHERE a.FAcctID LIKE v.FAcctID || '_%' "
                                    "ESCAPE '\\') ORDER BY FPeriod, FGroup, FNum").arg(live),
                     [](Query& q) {
                         return u8("第%1期凭证 %2-%3 使用了非明细科目“%4”。")
                             .arg(q.getInt(0))
                             .arg(q.getText(1))
                             .arg(q.getInt(2))
                             .arg(q.getText(3));
                     });
        !r)
        return r.error();
    return findings;
}

void RunDataCheck() {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    const int period = int(db::GetPref(6).toInt());
    common::BeginWait();
    const auto findings = CheckAccountSetData(*db, period, period);
    common::EndWait();
    if (!findings) {
        const int code = findings.error().code;
        // Codes from OtherBase upwards carry an SQLite result code, whose low byte is the primary
        // code. The extended code 267 (SQLITE_CORRUPT_VTAB) gives 267 & 0xff = 11, which is
        // SQLITE_CORRUPT. Errors that do not point to a damaged file are reported without the
        // offer to repair.
        const int primary = code >= DbErrc::OtherBase ? (code - DbErrc::OtherBase) & 0xff : 0;
        const bool damaged = code == DbErrc::CannotOpen || primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
        if (!damaged) {
            common::ReportError(u8("数据检查没有完成：") + findings.error().text);
            return;
        }
        // The path is taken while the set is still attached. The repair detaches the set, so `db`
        // must not be used after that call.
        const QString path = CurrentAccountSetPath();
        if (common::AskYesNo(u8("数据检查时发现账套文件已损坏：") + findings.error().text +
                                 u8("\r\n\r\n是否现在修复账套？"),
                             1))
            RepairAccountSetWithTools(path);
        ClearCurrentError();
        return;
    }
    if (findings->isEmpty())
        common::ShowMessageBox(u8("数据检查完毕，没有发现错误。"), 64, u8("数据检查"));
    else
        common::ShowMessageBox(u8("数据检查发现下列问题：\n") + findings->join(QLatin1Char('\n')), 48, u8("数据检查"));
}

}  // namespace qb::admin
