/*
 * Reads and changes the three code lists with one set of functions: tableOf picks a list's table,
 * columns and caption, and sql() puts the names into a shared statement pattern. Each change opens
 * its own WriteTransaction, makes its checks inside it and commits last; a refusal or an error
 * returns before the commit.
 */
#include "basedata/code_lists.h"

#include "basedata/maintenance_common.h"
#include "platform/sql/db.h"

namespace qb::basedata {

namespace {

struct ListTable {
    const char* table;
    const char* codeColumn;
    const char* nameColumn;
    const char* caption;
    CodeKind kind;
    int logBase;
};

// The entries stand in the order of CodeList, whose value is the index; a new list needs its entry
// at the matching position.
const ListTable& tableOf(CodeList list) {
    static const ListTable tables[] = {
        {"GLEmpGroup", "FEmpGroupID", "FEmpGroupName", "职员类别", CodeKind::EmpGroup, 6001},
        {"GLDegree", "FDegree", "FDegreeName", "文化程度", CodeKind::Degree, 6004},
        {"GLDuty", "FDuty", "FDutyName", "职务", CodeKind::Duty, 6007},
    };
    return tables[int(list)];
}

// Fills in names only; values stay ? parameters. For degrees, "SELECT $C, $N FROM $T ORDER BY $C"
// becomes "SELECT FDegree, FDegreeName FROM GLDegree ORDER BY FDegree".
QString sql(const ListTable& t, const char* pattern) {
    return QString::fromLatin1(pattern)
        .replace(QLatin1String("$T"), QLatin1String(t.table))
        .replace(QLatin1String("$C"), QLatin1String(t.codeColumn))
        .replace(QLatin1String("$N"), QLatin1String(t.nameColumn));
}

// Returns the reason for refusing a name, or an empty string. exceptCode leaves one row out of the
// duplicate test: a rename passes its own number, so changing only the case of a name is allowed,
// and an insert passes -1.
QString nameRefusal(Db& db, const ListTable& t, const QString& name, int exceptCode) {
    if (name.trimmed().isEmpty())
        return u8("名称不能为空！");
    if (name.trimmed().size() > 20)
        return u8("名称不能超过20个字符！");
    auto twin = db.scalar(sql(t, "SELECT 1 FROM $T WHERE trim($N) = ? COLLATE NOCASE AND $C <> ?"),
                          {name.trimmed(), exceptCode});
    if (twin && !twin->isMissing())
        return u8(t.caption) + u8("“") + name.trimmed() + u8("”已经存在！");
    return {};
}

}  // namespace

QString CodeListCaption(CodeList list) {
    return u8(tableOf(list).caption);
}

int CodeListLogBase(CodeList list) {
    return tableOf(list).logBase;
}

Result<std::vector<CodeListRow>> ReadCodeList(Db& db, CodeList list) {
    const ListTable& t = tableOf(list);
    std::vector<CodeListRow> rows;
    // A set without the table has an empty list; this is not an error.
    if (!db.tableExists(u8(t.table)))
        return rows;
    auto q = db.prepare(sql(t, "SELECT $C, $N FROM $T ORDER BY $C"));
    if (!q)
        return q.error();
    if (auto r = q->forEach([&] { rows.push_back({int(q->getInt(0)), q->getText(1).trimmed()}); }); !r)
        return r.error();
    return rows;
}

Result<int> AddCodeListRow(Db& db, CodeList list, const QString& name) {
    const ListTable& t = tableOf(list);
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    if (const QString why = nameRefusal(db, t, name, -1); !why.isEmpty())
        return Refusal(why);
    auto top = db.scalar(sql(t, "SELECT coalesce(max($C), 0) FROM $T"));
    if (!top)
        return top.error();
    // A highest number of 7 gives 8 and an empty table gives 1; the lower bound keeps a negative
    // highest number from leading to 0 or below.
    const int code = std::max(1, int(top->toInt()) + 1);
    if (auto ins = db.exec(sql(t, "INSERT INTO $T ($C, $N) VALUES (?, ?)"), {code, name.trimmed()}); !ins)
        return ins.error();
    if (auto c = tx.commit(); !c)
        return c.error();
    return code;
}

Result<void> RenameCodeListRow(Db& db, CodeList list, int code, const QString& name) {
    const ListTable& t = tableOf(list);
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    if (const QString why = nameRefusal(db, t, name, code); !why.isEmpty())
        return Refusal(why);
    auto up = db.exec(sql(t, "UPDATE $T SET $N = ? WHERE $C = ?"), {name.trimmed(), code});
    if (!up)
        return up.error();
    // No row was updated, so the number has gone since the list was read.
    if (*up == 0)
        return Refusal(u8(t.caption) + u8("已不存在，可能已被其他用户删除。"));
    return tx.commit();
}

Result<void> DeleteCodeListRow(Db& db, CodeList list, int code) {
    const ListTable& t = tableOf(list);
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    auto name = db.scalar(sql(t, "SELECT $N FROM $T WHERE $C = ?"), {code});
    if (!name)
        return name.error();
    if (name->isMissing())
        return Refusal(u8(t.caption) + u8("已不存在，可能已被其他用户删除。"));
    auto use = FindCodeUse(db, t.kind, QString::number(code));
    if (!use)
        return use.error();
    if (!use->isEmpty())
        return Refusal(u8(t.caption) + u8("“") + name->toText().trimmed() + u8("”已有") + *use + u8("使用，不能删除。"));
    // Removal is left to DeleteOwnedRows; no DELETE stands here. It must follow the use test,
    // which is what turns away a code still in use.
    if (auto d = DeleteOwnedRows(db, t.kind, QString::number(code)); !d)
        return d;
    return tx.commit();
}

}  // namespace qb::basedata
