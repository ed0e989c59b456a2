#include "admin/compact_repair.h"

#include "admin/account_set.h"
#include "admin/backup_restore.h"
#include "common/messages.h"
#include "common/progress.h"
#include "db/current_db.h"
#include "db/db_utils.h"
#include "db/glpref.h"
#include "db/ini_settings.h"
#include "db/oplog.h"
#include "platform/current_error.h"
#include "platform/money.h"
#include "platform/sql/db.h"

#include <QFile>
#include <QFileInfo>

namespace qb::admin {

namespace {

bool fileIsSound(const QString& path) {
    auto opened = Db::open(path, Db::Options{Db::Mode::ReadOnly});
    if (!opened)
        return false;
    auto check = (*opened)->scalar(QStringLiteral("PRAGMA integrity_check"));
    return check && check->toText() == QLatin1String("ok");
}

// Copies what can be read of `source` into the new file `target`.
Result<void> recoverInto(const QString& source, const QString& target) {
    auto from = Db::open(source, Db::Options{Db::Mode::ReadOnly});
    if (!from)
        return from.error();
    auto to = Db::open(target, Db::Options{Db::Mode::Create});
    if (!to)
        return to.error();
    Db& in = **from;
    Db& out = **to;
    auto schema = in.prepare(QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL "
                                            "AND name NOT LIKE 'sqlite_%' ORDER BY type = 'table' DESC, rowid"));
    if (!schema)
        return schema.error();
    QStringList tables, others;
    while (true) {
        auto more = schema->next();
        if (!more || !*more)
            break;
        if (schema->getText(0) == QLatin1String("table")) {
            if (out.execScript(schema->getText(2)))
                tables << schema->getText(1);
        } else {
            others << schema->getText(2);
        }
    }
    schema->reset();
    (void)out.execScript(QStringLiteral("PRAGMA foreign_keys = OFF"));
    for (const QString& table : tables) {
        WriteTransaction tx(out);
        // The names come from the file's own catalogue; quoted, they can only
        // name a table.
        auto rows = in.prepare(QStringLiteral("SELECT * FROM %1").arg(Db::quoteName(table)));
        if (!rows)
            continue;
        QStringList marks;
        for (int i = 0; i < rows->columnCount(); ++i)
            marks << QStringLiteral("?");
        auto ins = out.prepare(QStringLiteral("INSERT OR IGNORE INTO %1 VALUES (%2)")
                                   .arg(Db::quoteName(table), marks.join(QLatin1Char(','))));
        if (!ins)
            continue;
        // A damaged page ends the table's rows; what came before it is kept.
        while (true) {
            auto more = rows->next();
            if (!more || !*more)
                break;
            ins->reset();
            for (int i = 0; i < rows->columnCount(); ++i)
                ins->bind(i + 1, rows->value(i));
            (void)ins->exec();
        }
        (void)tx.commit();
    }
    for (const QString& sql : others)
        (void)out.execScript(sql);
    return {};
}

void removeDbFile(const QString& path) {
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

struct ToolScope {
    explicit ToolScope(const QString& status) {
        common::BeginWait();
        common::SetStatusText(status);
        current = CurrentAccountSetPath();
        if (Db* db = db::CurrentDb())
            db::ClearScratchTables(*db);
        DetachAccountSet();
    }
    ~ToolScope() {
        common::EndWait();
        common::SetStatusText(QString());
        if (!current.isEmpty())
            AttachAccountSet(current);
    }
    QString current;
};

}  // namespace

Result<void> RepairDatabaseFile(const QString& path) {
    if (!QFileInfo(path).isFile())
        return Error{Error::DataError, QStringLiteral("指定的账套文件不存在！")};
    if (fileIsSound(path))
        return {};
    const QString fresh = path + QStringLiteral(".repair");
    removeDbFile(fresh);
    if (auto r = recoverInto(path, fresh); !r) {
        removeDbFile(fresh);
        return r;
    }
    if (!fileIsSound(fresh)) {
        removeDbFile(fresh);
        return Error{Error::DataError, QStringLiteral("账套文件已损坏，无法修复。")};
    }
    const QString damaged = path + QStringLiteral(".damaged");
    removeDbFile(damaged);
    if (!QFile::rename(path, damaged) || !QFile::rename(fresh, path)) {
        if (!QFileInfo::exists(path))
            QFile::rename(damaged, path);
        removeDbFile(fresh);
        return Error{Error::DataError, QStringLiteral("不能替换账套文件：") + path};
    }
    QFile::remove(path + QStringLiteral("-journal"));
    return {};
}

bool RepairAccountSet(const QString& path, QString& errorText) {
    common::BeginWait();
    auto r = RepairDatabaseFile(path);
    common::EndWait();
    if (!r) {
        errorText = r.error().text;
        return false;
    }
    return true;
}

bool CompactAccountSetWithTools(const QString& path) {
    bool ok = false;
    {
        ToolScope scope(QStringLiteral("正在整理账套碎片..."));
        ok = CompactAccountSetFile(path);
    }
    if (!ok) {
        common::ShowInfo(QStringLiteral("不能整理账套碎片：账套文件正在使用或不能写入。"));
        return false;
    }
    common::ShowMessageBox(QStringLiteral("整理账套碎片完毕。"), 64, QStringLiteral("信息提示"));
    return true;
}

bool RepairAccountSetWithTools(const QString& path) {
    if (Db* db = db::CurrentDb())
        db::WriteLog(*db, QStringLiteral("A003"), db::LogState::Succeeded);
    Result<void> r;
    {
        ToolScope scope(QStringLiteral("正在修复账套..."));
        r = RepairDatabaseFile(path);
    }
    if (!r) {
        common::ShowInfo(r.error().text);
        return false;
    }
    common::ShowMessageBox(QStringLiteral("修复账套完毕。"), 64, QStringLiteral("信息提示"));
    return true;
}

bool AutoCompactOnClose() {
    return db::ReadIniValue(QStringLiteral("PlumeSystem"), QStringLiteral("AutoCompactDB2"), QStringLiteral("0"),
                            QStringLiteral("VxwinStd.ini"))
               .toInt() == 1;
}

void SetAutoCompactOnClose(bool on) {
    db::WriteIniValue(QStringLiteral("PlumeSystem"), QStringLiteral("AutoCompactDB2"), on ? 1 : 0,
                      QStringLiteral("VxwinStd.ini"));
}

QStringList CheckAccountSetData(Db& set, int firstPeriod, int lastPeriod) {
    QStringList findings;
    const QString live = QStringLiteral("FPeriod BETWEEN ? AND ? AND coalesce(FDeleted, 0) = 0");
    auto unbalanced = set.prepare(QStringLiteral("SELECT FPeriod, FGroup, FNum, sum(FDebit), sum(FCredit) FROM GLVch "
                                                 "WHERE %1 GROUP BY FPeriod, FGroup, FNum "
                                                 "HAVING coalesce(sum(FDebit), 0) <> coalesce(sum(FCredit), 0) "
                                                 "ORDER BY FPeriod, FGroup, FNum").arg(live));
    if (unbalanced) {
        unbalanced->bindAll({firstPeriod, lastPeriod});
        while (*unbalanced->next()) {
            findings << QStringLiteral("第%1期凭证 %2-%3 借贷不平衡：借方 %4，贷方 %5。")
                            .arg(unbalanced->getInt(0))
                            .arg(unbalanced->getText(1))
                            .arg(unbalanced->getInt(2))
                            .arg(unbalanced->getMoney(3).toString(2), unbalanced->getMoney(4).toString(2));
        }
    }
    auto missing = set.prepare(QStringLiteral("SELECT FPeriod, FGroup, FNum, FEntryID, FAcctID FROM GLVch v WHERE %1 "
                                              "AND NOT EXISTS (SELECT 1 FROM GLAcct a WHERE a.FAcctID = v.FAcctID) "
                                              "ORDER BY FPeriod, FGroup, FNum, FEntryID").arg(live));
    if (missing) {
        missing->bindAll({firstPeriod, lastPeriod});
        while (*missing->next()) {
            findings << QStringLiteral("第%1期凭证 %2-%3 第%4行的科目“%5”不存在。")
                            .arg(missing->getInt(0))
                            .arg(missing->getText(1))
                            .arg(missing->getInt(2))
                            .arg(missing->getInt(3))
                            .arg(missing->getText(4));
        }
    }
    auto parent = set.prepare(QStringLiteral("SELECT DISTINCT FPeriod, FGroup, FNum, FAcctID FROM GLVch v WHERE %1 "
                                             "AND EXISTS (SELECT 1 FROM GLAcct a WHERE a.FAcctID LIKE v.FAcctID || '_%' "
                                             "ESCAPE '\\') ORDER BY FPeriod, FGroup, FNum").arg(live));
    if (parent) {
        parent->bindAll({firstPeriod, lastPeriod});
        while (*parent->next()) {
            findings << QStringLiteral("第%1期凭证 %2-%3 使用了非明细科目“%4”。")
                            .arg(parent->getInt(0))
                            .arg(parent->getText(1))
                            .arg(parent->getInt(2))
                            .arg(parent->getText(3));
        }
    }
    return findings;
}

void RunDataCheck() {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    const int period = int(db::GetPref(6).toInt());
    common::BeginWait();
    const QStringList findings = CheckAccountSetData(*db, period, period);
    common::EndWait();
    if (findings.isEmpty())
        common::ShowMessageBox(QStringLiteral("数据检查完毕，没有发现错误。"), 64, QStringLiteral("数据检查"));
    else
        common::ShowMessageBox(QStringLiteral("数据检查发现下列问题：\n") + findings.join(QLatin1Char('\n')), 48,
                               QStringLiteral("数据检查"));
}

}  // namespace qb::admin
