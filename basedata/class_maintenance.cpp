/*
 * Maintains item classes, each held as a GLCls row, a "*" subtotal row in GLObj and, for user
 * classes, a property table whose columns are the properties. ReadClass rebuilds a ClassRecord
 * from the row and the table's columns. The add, modify and delete functions open a write
 * transaction, run their checks inside it, and only then write; a failed check returns a Refusal
 * before anything is changed. FindClassUse decides whether a class may be deleted or have its
 * quantities switched. MarkInitChanged and the commit come last in each.
 */
#include "basedata/class_maintenance.h"

#include "basedata/code_columns.h"
#include "basedata/item_maintenance.h"
#include "basedata/maintenance_common.h"
#include "platform/sql/db.h"
#include "platform/text/gbk_text.h"

#include <algorithm>

namespace qb::basedata {

namespace {

// Indexed by int(PropertyKind), so the order must follow the enumerators: index 2 is Date and
// gives "日期".
constexpr const char* kKindNames[] = {"文字", "数值", "日期", "是否", "金额"};

// propertyOf reads these type names back as the same kinds, so a type changed here needs a
// matching branch there.
QString declaredType(const ClassProperty& p) {
    switch (p.kind) {
    case PropertyKind::Text:
        // Keeps the declaration within 1 to 255 whatever the caller passes: width 0 gives TEXT(1),
        // 300 gives TEXT(255).
        return QStringLiteral("TEXT(%1)").arg(std::clamp(p.width, 1, 255));
    case PropertyKind::Number:
        return QStringLiteral("DOUBLE");
    case PropertyKind::Date:
        return QStringLiteral("DATE");
    case PropertyKind::YesNo:
        return QStringLiteral("YESNO");
    case PropertyKind::Amount:
        return QStringLiteral("MONEY");
    }
    // Reached only by a value outside the enumerators.
    return QStringLiteral("TEXT(20)");
}

// Works out the kind from the column's type alone. Text is matched by substring, so VARCHAR counts
// as text, and a type that fits no branch, such as INTEGER, becomes Number.
ClassProperty propertyOf(const ColumnInfo& c) {
    ClassProperty p;
    p.name = c.name;
    const QString t = c.baseType;
    if (t == QLatin1String("DATE") || t == QLatin1String("DATETIME"))
        p.kind = PropertyKind::Date;
    else if (t == QLatin1String("YESNO") || t == QLatin1String("BOOLEAN") || t == QLatin1String("BIT"))
        p.kind = PropertyKind::YesNo;
    else if (t == QLatin1String("MONEY") || t == QLatin1String("CURRENCY"))
        p.kind = PropertyKind::Amount;
    else if (t.contains(QLatin1String("TEXT")) || t.contains(QLatin1String("CHAR")))
        p.kind = PropertyKind::Text;
    else
        p.kind = PropertyKind::Number;
    // A text column without a declared width reads as 255, the widest propertiesRefusal accepts,
    // so such a property still passes the check when the class is modified.
    p.width = p.kind == PropertyKind::Text ? (c.textWidth > 0 ? c.textWidth : 255) : 0;
    return p;
}

// The two key columns are never shown as properties, accepted as property names or dropped.
bool isKey(const QString& name) {
    return name.compare(QLatin1String("FClsID"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("FObjID"), Qt::CaseInsensitive) == 0;
}

QString classNameRefusal(Db& db, const ClassRecord& r) {
    const QString name = r.name.trimmed();
    if (name.isEmpty())
        return u8("类别名称不能为空！");
    // The limit is in bytes, so Chinese characters use it up faster than letters.
    if (ByteLen(name) > 40)
        return u8("类别名称不能超过40个字节！");
    // The class's own id is left out, so an unchanged name passes on modify. NOCASE makes "Abc"
    // and "ABC" the same name.
    auto twin = db.scalar(QStringLiteral("SELECT 1 FROM GLCls WHERE trim(FClsName) = ? COLLATE NOCASE AND FClsID <> ?"),
                          {name, r.id});
    if (twin && !twin->isMissing())
        return u8("核算类别“") + name + u8("”已经存在！");
    return {};
}

QString propertiesRefusal(const std::vector<ClassProperty>& properties) {
    for (std::size_t i = 0; i < properties.size(); ++i) {
        // The others are picked by position, not by name; picking by name would drop the twin as
        // well and hide a duplicate.
        QStringList others;
        for (std::size_t j = 0; j < properties.size(); ++j)
            if (j != i)
                others << properties[j].name;
        if (const QString why = CheckPropertyName(properties[i].name, others); !why.isEmpty())
            return why;
        // Only text has a width to check; propertyOf gives the other kinds width 0.
        if (properties[i].kind == PropertyKind::Text && (properties[i].width < 1 || properties[i].width > 255))
            return u8("属性“") + properties[i].name + u8("”的宽度应在1到255之间！");
    }
    return {};
}

// Updates first and inserts only when no row was changed, so it serves both a new class and a
// renamed one without making a second "*" row.
Result<void> writeSubtotalRow(Db& db, int id, const QString& name) {
    const QString rowName = name.trimmed() + u8("小计");
    auto up = db.exec(QStringLiteral("UPDATE GLObj SET FObjName = ? WHERE FClsID = ? AND FObjID = '*'"), {rowName, id});
    if (!up)
        return up.error();
    if (*up == 0) {
        // The full path is the class id followed by the star: class 5 gets "5*".
        auto ins = db.exec(QStringLiteral("INSERT INTO GLObj (FClsID, FObjID, FObjName, FDeleted, FLevel, FDetail, "
                                          "FFullPath) VALUES (?, '*', ?, 0, 0, 0, ?)"),
                           {id, rowName, QString(QString::number(id) + QLatin1Char('*'))});
        if (!ins)
            return ins.error();
    }
    return {};
}

}  // namespace

QString PropertyKindName(PropertyKind kind) {
    return QString::fromUtf8(kKindNames[int(kind)]);
}

// The position in the list equals int(kind).
QStringList PropertyKindNames() {
    QStringList names;
    for (const char* n : kKindNames)
        names << QString::fromUtf8(n);
    return names;
}

QString CheckPropertyName(const QString& name, const QStringList& others) {
    if (name.trimmed().isEmpty())
        return u8("属性名称不能为空！");
    // The name is tested untrimmed, so a leading, trailing or inner space is refused here.
    for (const QChar c : name) {
        // isLetterOrNumber accepts letters of other scripts too; the limit of 128 narrows it to
        // A-Z, a-z and 0-9.
        const bool ascii = c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_'));
        const bool chinese = c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF;
        if (!ascii && !chinese)
            return u8("属性名称“") + name + u8("”只能由字母、数字、汉字和下划线组成！");
    }
    if (ByteLen(name) > 20)
        return u8("属性名称“") + name + u8("”不能超过20个字节！");
    if (isKey(name))
        return u8("属性名称不能是“") + name + u8("”！");
    // The caller must leave the name itself out of others. Case is ignored because SQL column
    // names ignore it: "Size" and "SIZE" could not share a table.
    for (const QString& o : others)
        if (o.compare(name, Qt::CaseInsensitive) == 0)
            return u8("属性名称“") + name + u8("”重复！");
    return {};
}

// An error means the query failed; an empty optional means it ran and found no class.
Result<std::optional<ClassRecord>> ReadClass(Db& db, int classId) {
    auto q = db.prepare(QStringLiteral("SELECT FClsName FROM GLCls WHERE FClsID = ?"));
    if (!q)
        return q.error();
    q->bindAll({classId});
    auto more = q->next();
    if (!more)
        return more.error();
    if (!*more)
        return std::optional<ClassRecord>();
    ClassRecord r;
    r.id = classId;
    r.name = q->getText(0).trimmed();
    q->reset();
    r.qtyAux = ClassHasQuantities(db, classId);
    const QString table = ClassTableOf(db, classId);
    // A class without a table of its own simply has no properties.
    if (!table.isEmpty())
        for (const ColumnInfo& c : db.columns(table))
            if (!isKey(c.name))
                r.properties.push_back(propertyOf(c));
    return std::optional<ClassRecord>(r);
}

Result<int> AddClass(Db& db, const ClassRecord& input) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    auto top = db.scalar(QStringLiteral("SELECT coalesce(max(FClsID), 0) FROM GLCls"));
    if (!top)
        return top.error();
    ClassRecord r = input;
    // The id in the input is ignored. An empty GLCls gives max(4, 0 + 1) = 4; a highest id of 7
    // gives 8.
    r.id = std::max<int>(4, int(top->toInt()) + 1);
    if (const QString why = classNameRefusal(db, r); !why.isEmpty())
        return Refusal(why);
    if (const QString why = propertiesRefusal(r.properties); !why.isEmpty())
        return Refusal(why);
    // Padded to three digits: id 5 gives Cstm_005, while 1234 stays Cstm_1234.
    const QString table = QStringLiteral("Cstm_%1").arg(r.id, 3, 10, QLatin1Char('0'));
    // A table already there under this name is not taken over, since its columns need not match
    // the properties.
    if (db.tableExists(table))
        return Refusal(u8("账套中已有表") + table + u8("，不能增加核算类别。"));
    QStringList columns{QStringLiteral("FClsID INTEGER NOT NULL"), QStringLiteral("FObjID TEXT(20) COLLATE NOCASE NOT NULL")};
    for (const ClassProperty& p : r.properties)
        columns << Db::quoteName(p.name.trimmed()) + QLatin1Char(' ') + declaredType(p);
    // SQL wants table constraints after the column definitions, so this is appended last.
    columns << QStringLiteral("CONSTRAINT PrimaryKey PRIMARY KEY (FClsID, FObjID)");
    if (auto c = db.execScript(QStringLiteral("CREATE TABLE %1 (%2)").arg(Db::quoteName(table), columns.join(QStringLiteral(", "))));
        !c)
        return c.error();
    // Where GLCls has no FQtyAux column, the class is added without the quantity flag.
    auto ins = db.columnExists(QStringLiteral("GLCls"), QStringLiteral("FQtyAux"))
                   ? db.exec(QStringLiteral("INSERT INTO GLCls (FClsID, FClsName, FObjTableName, FQtyAux) "
                                            "VALUES (?, ?, ?, ?)"),
                             {r.id, r.name.trimmed(), table, r.qtyAux})
                   : db.exec(QStringLiteral("INSERT INTO GLCls (FClsID, FClsName, FObjTableName) VALUES (?, ?, ?)"),
                             {r.id, r.name.trimmed(), table});
    if (!ins)
        return ins.error();
    if (auto s = writeSubtotalRow(db, r.id, r.name); !s)
        return s.error();
    if (auto m = MarkInitChanged(db); !m)
        return m.error();
    if (auto c = tx.commit(); !c)
        return c.error();
    return r.id;
}

Result<void> ModifyClass(Db& db, const ClassRecord& r, const QStringList& dropped) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    auto old = ReadClass(db, r.id);
    if (!old)
        return old.error();
    if (!*old)
        return Refusal(u8("核算类别已不存在，可能已被其他用户删除。"));
    if (const QString why = classNameRefusal(db, r); !why.isEmpty())
        return Refusal(why);
    // For classes 1 to 3 the properties are neither checked nor changed; only the name and the
    // quantity flag are saved.
    if (r.id > 3) {
        if (const QString why = propertiesRefusal(r.properties); !why.isEmpty())
            return Refusal(why);
    }
    // Use matters only when the flag changes, so a class in use can still be renamed and given new
    // properties.
    if (r.qtyAux != (*old)->qtyAux) {
        auto use = FindClassUse(db, r.id);
        if (!use)
            return use.error();
        if (!use->isEmpty())
            return Refusal(u8("核算类别“") + (*old)->name + u8("”已有") + *use + u8("，不能修改数量核算。"));
    }
    if (auto up = db.exec(QStringLiteral("UPDATE GLCls SET FClsName = ? WHERE FClsID = ?"), {r.name.trimmed(), r.id}); !up)
        return up.error();
    if (db.columnExists(QStringLiteral("GLCls"), QStringLiteral("FQtyAux"))) {
        if (auto up = db.exec(QStringLiteral("UPDATE GLCls SET FQtyAux = ? WHERE FClsID = ?"), {r.qtyAux, r.id}); !up)
            return up.error();
    }
    if (r.id > 3) {
        if (auto s = writeSubtotalRow(db, r.id, r.name); !s)
            return s;
        const QString table = ClassTableOf(db, r.id);
        if (!table.isEmpty()) {
            const std::vector<ColumnInfo> present = db.columns(table);
            auto has = [&](const QString& name) {
                for (const ColumnInfo& c : present)
                    if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                        return true;
                return false;
            };
            // A property merely missing from r.properties keeps its column; only names listed in
            // dropped go. Keys and unknown names are passed over.
            for (const QString& name : dropped)
                if (!isKey(name) && has(name))
                    if (auto d = db.dropColumn(table, name); !d)
                        return d;
            // Columns are matched by name alone, so a new kind or width for an existing property
            // leaves its column as it is.
            for (const ClassProperty& p : r.properties)
                if (!has(p.name.trimmed()))
                    if (auto a = db.addColumn(table, {p.name.trimmed(), declaredType(p), false, QString()}); !a)
                        return a;
        }
    }
    if (auto m = MarkInitChanged(db); !m)
        return m;
    return tx.commit();
}

Result<void> DeleteClass(Db& db, int classId) {
    if (classId <= 3)
        return Refusal(u8("系统预设的核算类别不能删除！"));
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    auto old = ReadClass(db, classId);
    if (!old)
        return old.error();
    if (!*old)
        return Refusal(u8("核算类别已不存在，可能已被其他用户删除。"));
    auto use = FindClassUse(db, classId);
    if (!use)
        return use.error();
    if (!use->isEmpty())
        return Refusal(u8("核算类别“") + (*old)->name + u8("”已有") + *use + u8("，不能删除。"));
    // Looked up while the class row still exists, because GLCls holds the table's name in
    // FObjTableName.
    const QString table = ClassTableOf(db, classId);
    // The class's unused items go with it (their zero opening rows too).
    for (const char* opening : {"GLInitBal", "GLInitData"})
        if (db.tableExists(QString::fromLatin1(opening)))
            if (auto d = db.exec(QStringLiteral("DELETE FROM %1 WHERE FClsID = ?").arg(QLatin1String(opening)), {classId});
                !d)
                return d.error();
    // This takes the "*" row too, which FindClassUse does not count as use.
    if (auto d = db.exec(QStringLiteral("DELETE FROM GLObj WHERE FClsID = ?"), {classId}); !d)
        return d.error();
    if (auto d = db.exec(QStringLiteral("DELETE FROM GLCls WHERE FClsID = ?"), {classId}); !d)
        return d.error();
    if (!table.isEmpty())
        if (auto d = db.dropTable(table); !d)
            return d;
    if (auto m = MarkInitChanged(db); !m)
        return m;
    return tx.commit();
}

}  // namespace qb::basedata
