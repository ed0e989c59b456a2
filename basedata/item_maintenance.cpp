/*
 * Reads, tests, stores and deletes the items of a class, whose shared fields sit in GLObj and
 * whose further fields sit in a side table picked by class id. AddItem and ModifyItem open a write
 * transaction, run CheckItem inside it, write the GLObj row, then the side row through
 * writeExtension, and commit last; an early return leaves the work uncommitted. DeleteItem works
 * the same way around plan(), which decides between removing and marking. A broken rule reaches
 * callers of CheckItem as an ItemRefusal with its field, and callers of the writing functions as
 * an error made from its text.
 */
#include "basedata/item_maintenance.h"

#include "basedata/code_columns.h"
#include "basedata/maintenance_common.h"
#include "common/text_helpers.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"
#include "platform/text/gbk_text.h"

#include <QRegularExpression>

namespace qb::basedata {

namespace {

// The function-local static is built on the first call, whatever the start-up order of other
// modules. SetPayrollValueHooks and DeleteItem share this one object.
PayrollValueHooks& payrollHooks() {
    static PayrollValueHooks hooks;
    return hooks;
}

// Makes one of CheckItem's three outcomes: an error when the database fails, a filled optional
// when a rule is broken, nullopt when the record passes. Callers therefore test the Result first
// and the optional second.
std::optional<ItemRefusal> refuse(ItemField field, const QString& text) {
    return ItemRefusal{field, text};
}

// An invalid QDate means a date not given and is stored as NULL; ReadItem turns that NULL back
// into QDate().
Value dateOrNull(const QDate& d) {
    return d.isValid() ? Value(d) : Value::null();
}

Value textOrNull(const QString& s) {
    const QString t = s.trimmed();
    return t.isEmpty() ? Value::null() : Value(t);
}

// The part of a GLObj row the rules need. It is filled for items marked deleted too, so whoever
// wants a live item must test deleted as well as the optional.
struct StoredItem {
    bool deleted = false;
    QString parent;
    int level = 0;
    QString path;
};

Result<std::optional<StoredItem>> storedItem(Db& db, int cls, const QString& code) {
    auto q = db.prepare(QStringLiteral("SELECT coalesce(FDeleted, 0), FParentID, FLevel, FFullPath FROM GLObj "
                                       "WHERE FClsID = ? AND FObjID = ?"));
    if (!q)
        return q.error();
    q->bindAll({cls, code});
    auto more = q->next();
    if (!more)
        return more.error();
    if (!*more)
        return std::optional<StoredItem>();
    return std::optional<StoredItem>(
        StoredItem{q->getBool(0), q->getText(1), int(q->getInt(2)), q->getText(3)});
}

// The class's properties: the columns of its own table but its key.
QStringList propertyColumns(Db& db, const QString& table) {
    // The catalogue's column order is kept, because ReadItem pairs value i of its SELECT with name
    // i of this list. Key names are compared without regard to case.
    QStringList names;
    for (const ColumnInfo& c : db.columns(table))
        if (c.name.compare(QLatin1String("FClsID"), Qt::CaseInsensitive) != 0 &&
            c.name.compare(QLatin1String("FObjID"), Qt::CaseInsensitive) != 0)
            names << c.name;
    return names;
}

// Updates the item's row of a side table, or adds the row it lacks.
Result<void> updateOrInsert(Db& db, const QString& update, const QString& insert, const Params& values) {
    // One parameter list serves both statements, so both must name their columns in the same order
    // with FClsID and FObjID last: the WHERE of the UPDATE and the tail of the INSERT then take
    // the same values. Zero changed rows is taken to mean that the side row is missing.
    auto changed = db.exec(update, values);
    if (!changed)
        return changed.error();
    if (*changed == 0)
        if (auto inserted = db.exec(insert, values); !inserted)
            return inserted.error();
    return {};
}

Result<void> writeCustomer(Db& db, const ItemRecord& r) {
    const CustomerFields& c = r.customer;
    Params v{c.address.trimmed(), c.phone.trimmed(), c.fax.trimmed(), c.contact.trimmed(), c.taxId.trimmed(),
             c.bank.trimmed(), r.classId, r.code};
    return updateOrInsert(db, QStringLiteral("UPDATE GLCust SET FAddress = ?, FPhone = ?, FFax = ?, FContact = ?, "
                                          "FTaxID = ?, FBank = ? WHERE FClsID = ? AND FObjID = ?"),
                          QStringLiteral("INSERT INTO GLCust (FAddress, FPhone, FFax, FContact, FTaxID, FBank, FClsID, "
                                          "FObjID) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"), v);
}

Result<void> writeEmployee(Db& db, const ItemRecord& r) {
    const EmployeeFields& e = r.employee;
    // Without a department the class is stored as NULL too; otherwise the default deptClass of 2
    // would remain as half a reference.
    const QString dept = e.dept.trimmed();
    Params v{textOrNull(dept),
             dept.isEmpty() ? Value::null() : Value(e.deptClass),
             e.group,
             e.male,
             dateOrNull(e.birthday),
             textOrNull(e.degree),
             e.address.trimmed(),
             e.phone.trimmed(),
             e.idNumber.trimmed(),
             textOrNull(e.duty),
             dateOrNull(e.hireDate),
             dateOrNull(e.leaveDate),
             e.bankAccount.trimmed(),
             r.classId,
             r.code};
    return updateOrInsert(db, QStringLiteral("UPDATE GLEmp SET FDeptObjID = ?, FDeptClsID = ?, FEmpGroup = ?, FSex = ?, "
                                          "FBirthday = ?, FDegree = ?, FAddress = ?, FPhone = ?, FId = ?, FDuty = ?, "
                                          "FHireDate = ?, FLeaveDate = ?, FBankAccount = ? "
                                          "WHERE FClsID = ? AND FObjID = ?"),
                          QStringLiteral("INSERT INTO GLEmp (FDeptObjID, FDeptClsID, FEmpGroup, FSex, FBirthday, "
                                          "FDegree, FAddress, FPhone, FId, FDuty, FHireDate, FLeaveDate, FBankAccount, "
                                          "FClsID, FObjID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"), v);
}

// Works in two steps: a bare key row is added when the item has none, then each known property is
// set by its own UPDATE. A class without a table has nothing to store and succeeds.
Result<void> writeProperties(Db& db, const ItemRecord& r) {
    const QString table = ClassTableOf(db, r.classId);
    if (table.isEmpty())
        return {};
    const bool hasCls = db.columnExists(table, QStringLiteral("FClsID"));
    const QStringList columns = propertyColumns(db, table);
    QString where = QStringLiteral(" WHERE FObjID = ?");
    Params key{r.code};
    if (hasCls) {
        where += QStringLiteral(" AND FClsID = ?");
        key.emplace_back(r.classId);
    }
    auto found = db.scalar(QStringLiteral("SELECT 1 FROM %1").arg(Db::quoteName(table)) + where, key);
    if (!found)
        return found.error();
    // Without a row the UPDATEs below would change nothing. Columns, marks and values grow under
    // the same condition so that their numbers agree: two each with FClsID, one each without.
    if (found->isMissing()) {
        QStringList cols{QStringLiteral("FObjID")};
        Params v{r.code};
        if (hasCls) {
            cols << QStringLiteral("FClsID");
            v.emplace_back(r.classId);
        }
        QStringList marks{QStringLiteral("?")};
        if (hasCls)
            marks << QStringLiteral("?");
        if (auto ins = db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(Db::quoteName(table), cols.join(QStringLiteral(", ")),
                                        marks.join(QStringLiteral(", "))),
                               v);
            !ins)
            return ins.error();
    }
    for (const auto& [name, value] : r.properties) {
        // Only the class's own columns are written; their names come from
        // the catalogue, never from the record.
        QString column;
        // The match ignores case and yields the catalogue's spelling: a property fnote is written
        // to a column FNote. A name that matches no column is skipped without an error.
        for (const QString& c : columns)
            if (c.compare(name, Qt::CaseInsensitive) == 0)
                column = c;
        if (column.isEmpty())
            continue;
        // The new value goes first because the SET placeholder stands before those of the WHERE;
        // the code follows, then the class if the table has FClsID.
        Params v{value};
        v.insert(v.end(), key.begin(), key.end());
        if (auto up = db.exec(QStringLiteral("UPDATE %1 SET %2 = ?").arg(Db::quoteName(table), Db::quoteName(column)) +
                                  where,
                              v);
            !up)
            return up.error();
    }
    return {};
}

// Picks the side table by class id. Departments (class 2) have no further fields, so success
// without a write is their normal result.
Result<void> writeExtension(Db& db, const ItemRecord& r) {
    if (r.classId == 1)
        return writeCustomer(db, r);
    if (r.classId == 3)
        return writeEmployee(db, r);
    if (r.classId > 3)
        return writeProperties(db, r);
    return {};
}

Result<bool> exists(Db& db, const char* sql, const Params& params) {
    auto v = db.scalar(QString::fromUtf8(sql), params);
    if (!v)
        return v.error();
    return !v->isMissing();
}

// Decides, without writing, what a deletion would do. PlanItemDeletion and DeleteItem both come
// through here, so the preview and the deed follow the same rules. The kind starts as Remove and
// turns into MarkDeleted when the code is in use or sub-items marked deleted remain.
Result<ItemDeletion> plan(Db& db, int cls, const QString& code) {
    auto item = storedItem(db, cls, code);
    if (!item)
        return item.error();
    if (!*item)
        return Refusal(u8("核算项目") + code + u8("已不存在，可能已被其他用户删除。"));
    auto live = exists(db, "SELECT 1 FROM GLObj WHERE FClsID = ? AND FParentID = ? AND coalesce(FDeleted, 0) = 0 LIMIT 1",
                       {cls, code});
    if (!live)
        return live.error();
    if (*live)
        return Refusal(u8("核算项目") + code + u8("有下级项目，不能删除。"));
    auto use = FindCodeUse(db, CodeKind::Item, code, cls);
    if (!use)
        return use.error();
    ItemDeletion d;
    if (!use->isEmpty()) {
        d.kind = ItemDeletion::MarkDeleted;
        d.use = *use;
    } else {
        // Sub-items marked deleted keep their parent's row: removing it
        // would leave their paths hanging.
        auto sub = exists(db, "SELECT 1 FROM GLObj WHERE FClsID = ? AND FParentID = ? LIMIT 1", {cls, code});
        if (!sub)
            return sub.error();
        if (*sub) {
            d.kind = ItemDeletion::MarkDeleted;
            d.use = u8("下级项目");
        }
    }
    // An item already marked is refused only when it would be marked again. Once its use and its
    // sub-items are gone the plan stays Remove, so a second deletion takes the row away.
    if (d.kind == ItemDeletion::MarkDeleted && (*item)->deleted)
        return Refusal(u8("核算项目") + code + u8("已有") + d.use + u8("，已经标记为删除。"));
    return d;
}

}  // namespace

void SetPayrollValueHooks(PayrollValueHooks hooks) {
    payrollHooks() = std::move(hooks);
}

// Blank passes before the table is looked for, so a database without MMCompany accepts an empty
// company code and rejects any other. A failed query counts as not valid.
bool IsValidCompanyId(Db& db, const Value& value) {
    if (common::IsBlank(value))
        return true;
    if (!db.tableExists(QStringLiteral("MMCompany")))
        return false;
    auto found = db.scalar(QStringLiteral("SELECT 1 FROM MMCompany WHERE FCompanyID = ?"), {value.toText()});
    return found && !found->isMissing();
}

bool ClassHasQuantities(Db& db, int classId) {
    if (!db.columnExists(QStringLiteral("GLCls"), QStringLiteral("FQtyAux")))
        return false;
    auto v = db.scalar(QStringLiteral("SELECT coalesce(FQtyAux, 0) FROM GLCls WHERE FClsID = ?"), {classId});
    return v && v->toBool();
}

// The name is returned as db.tables() lists it, so a class naming a table the database lacks gives
// "" and not a statement that fails later. GLObj is ruled out because callers would otherwise
// insert and delete property rows in the item table itself.
QString ClassTableOf(Db& db, int classId) {
    if (classId <= 3)
        return {};
    auto name = db.scalar(QStringLiteral("SELECT FObjTableName FROM GLCls WHERE FClsID = ?"), {classId});
    if (!name)
        return {};
    const QString wanted = name->toText().trimmed();
    if (wanted.isEmpty() || wanted.compare(QLatin1String("GLObj"), Qt::CaseInsensitive) == 0)
        return {};
    for (const QString& t : db.tables())
        if (t.compare(wanted, Qt::CaseInsensitive) == 0)
            return t;
    return {};
}

Result<std::optional<ItemRecord>> ReadItem(Db& db, int cls, const QString& code) {
    auto q = db.prepare(QStringLiteral("SELECT FObjID, FObjName, FParentID, FUnit, FCompanyID FROM GLObj "
                                       "WHERE FClsID = ? AND FObjID = ?"));
    if (!q)
        return q.error();
    q->bindAll({cls, code});
    auto more = q->next();
    if (!more)
        return more.error();
    if (!*more)
        return std::optional<ItemRecord>();
    ItemRecord r;
    r.classId = cls;
    r.code = q->getText(0);
    r.name = q->getText(1);
    // NULL and blank parents are both read as "*", the form AddItem and CheckItem test for.
    r.parent = q->isNull(2) || q->getText(2).trimmed().isEmpty() ? QStringLiteral("*") : q->getText(2);
    r.unit = q->getText(3);
    r.companyId = q->getText(4);
    q->reset();
    if (cls == 1) {
        auto c = db.prepare(QStringLiteral("SELECT FAddress, FPhone, FFax, FContact, FTaxID, FBank FROM GLCust "
                                           "WHERE FClsID = ? AND FObjID = ?"));
        if (!c)
            return c.error();
        c->bindAll({cls, r.code});
        if (auto has = c->next(); has && *has)
            r.customer = {c->getText(0), c->getText(1), c->getText(2), c->getText(3), c->getText(4), c->getText(5)};
    } else if (cls == 3) {
        auto e = db.prepare(QStringLiteral("SELECT FDeptObjID, FDeptClsID, FEmpGroup, FSex, FBirthday, FDegree, "
                                           "FAddress, FPhone, FId, FDuty, FHireDate, FLeaveDate, FBankAccount "
                                           "FROM GLEmp WHERE FClsID = ? AND FObjID = ?"));
        if (!e)
            return e.error();
        e->bindAll({cls, r.code});
        if (auto has = e->next(); has && *has) {
            EmployeeFields& f = r.employee;
            f.dept = e->getText(0);
            f.deptClass = e->isNull(1) ? 2 : int(e->getInt(1));
            f.group = int(e->getInt(2));
            f.male = e->isNull(3) ? true : e->getBool(3);
            f.birthday = e->isNull(4) ? QDate() : e->getDate(4);
            f.degree = e->getText(5).trimmed();
            // Takes columns 6, 7 and 8 in one call and the reading goes on at 9, so the SELECT
            // list and these numbers must change together.
            ReadColumns(*e, 6, f.address, f.phone, f.idNumber);
            f.duty = e->getText(9).trimmed();
            f.hireDate = e->isNull(10) ? QDate() : e->getDate(10);
            f.leaveDate = e->isNull(11) ? QDate() : e->getDate(11);
            f.bankAccount = e->getText(12);
        }
    } else if (cls > 3) {
        const QString table = ClassTableOf(db, cls);
        if (!table.isEmpty()) {
            // Quoted and plain names keep the same order for the pairing below. A table with key
            // columns alone is skipped, as its SELECT list would be empty.
            const QStringList columns = propertyColumns(db, table);
            QStringList quoted;
            for (const QString& c : columns)
                quoted << Db::quoteName(c);
            if (!quoted.isEmpty()) {
                const bool hasCls = db.columnExists(table, QStringLiteral("FClsID"));
                auto p = db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE FObjID = ?")
                                        .arg(quoted.join(QStringLiteral(", ")), Db::quoteName(table)) +
                                    (hasCls ? QStringLiteral(" AND FClsID = ?") : QString()));
                if (!p)
                    return p.error();
                Params key{r.code};
                if (hasCls)
                    key.emplace_back(cls);
                p->bindAll(key);
                // An item without a property row still gets one entry for each column, all NULL,
                // so the caller learns which properties the class has.
                const bool has = p->next().valueOr(false);
                for (int i = 0; i < columns.size(); ++i)
                    r.properties.emplace_back(columns[i], has ? p->value(i) : Value::null());
            }
        }
    }
    return std::optional<ItemRecord>(r);
}

// Both sides are compared trimmed. The row with code "*" is left out, and exceptCode keeps an item
// from clashing with itself when it is edited. Items marked deleted count as well, since FDeleted
// is not tested.
Result<bool> NameRepeats(Db& db, int classId, const QString& name, const QString& exceptCode) {
    auto v = db.scalar(QStringLiteral("SELECT 1 FROM GLObj WHERE FClsID = ? AND FObjID <> '*' AND FObjID <> ? AND "
                                      "trim(FObjName) = ? LIMIT 1"),
                       {classId, exceptCode, name.trimmed()});
    if (!v)
        return v.error();
    return !v->isMissing();
}

// The first broken rule ends the tests, so one refusal is reported at a time. Nothing is written
// here, which lets a window call it ahead of AddItem or ModifyItem; both repeat it inside their
// own transaction.
Result<std::optional<ItemRefusal>> CheckItem(Db& db, const ItemRecord& r, bool isNew) {
    const QString code = r.code;
    if (code.trimmed().isEmpty())
        return refuse(ItemField::Code, u8("代码不能为空！"));
    if (HasBlankOrQuote(code))
        return refuse(ItemField::Code, u8("代码中不能有空格或单引号！"));
    if (code == QLatin1String("*"))
        return refuse(ItemField::Code, u8("代码不能是“*”！"));
    // The limit counts bytes, not characters: twenty Latin letters fit, while Chinese characters,
    // at two or more bytes each, reach it after ten or fewer.
    if (ByteLen(code) > 20)
        return refuse(ItemField::Code, u8("代码不能超过20个字节！"));
    auto cls = exists(db, "SELECT 1 FROM GLCls WHERE FClsID = ?", {r.classId});
    if (!cls)
        return cls.error();
    if (!*cls)
        return refuse(ItemField::None, u8("核算项目类别不存在！"));
    auto stored = storedItem(db, r.classId, code);
    if (!stored)
        return stored.error();
    // An item marked deleted keeps its row and therefore its code, so the code cannot be given out
    // again until that row is removed.
    if (isNew && *stored)
        return refuse(ItemField::Code, (*stored)->deleted ? u8("代码") + code + u8("已被一个已删除的项目使用！")
                                                          : u8("代码") + code + u8("已经存在！"));
    if (!isNew && !*stored)
        return refuse(ItemField::None, u8("核算项目") + code + u8("已不存在，可能已被其他用户删除。"));
    const QString name = r.name.trimmed();
    if (name.isEmpty())
        return refuse(ItemField::Name, u8("名称不能为空！"));
    if (ByteLen(name) > 60)
        return refuse(ItemField::Name, u8("名称不能超过60个字节！"));
    // The parent is tested for new items alone, because ModifyItem does not write FParentID. "*"
    // stands for the class itself and needs no lookup.
    if (isNew) {
        const QString parent = r.parent.trimmed();
        if (parent.isEmpty() || parent.compare(code, Qt::CaseInsensitive) == 0)
            return refuse(ItemField::Parent, u8("上级项目不正确！"));
        if (parent != QLatin1String("*")) {
            auto p = storedItem(db, r.classId, parent);
            if (!p)
                return p.error();
            if (!*p || (*p)->deleted)
                return refuse(ItemField::Parent, u8("上级项目") + parent + u8("不存在！"));
            auto use = FindCodeUse(db, CodeKind::Item, parent, r.classId, true);
            if (!use)
                return use.error();
            if (!use->isEmpty())
                return refuse(ItemField::Parent,
                              u8("核算项目") + parent + u8("已有") + *use + u8("，不能增加下级项目。"));
        }
    }
    if (ByteLen(r.unit.trimmed()) > 10)
        return refuse(ItemField::Unit, u8("计量单位不能超过10个字节！"));
    if (r.classId == 1 && !IsValidCompanyId(db, Value(r.companyId.trimmed())))
        return refuse(ItemField::Company, u8("内部单位代码") + r.companyId.trimmed() + u8("不存在！"));
    if (r.classId == 3) {
        const EmployeeFields& e = r.employee;
        if (!e.dept.trimmed().isEmpty()) {
            auto d = storedItem(db, e.deptClass, e.dept.trimmed());
            if (!d)
                return d.error();
            if (!*d || (*d)->deleted)
                return refuse(ItemField::Dept, u8("部门") + e.dept.trimmed() + u8("不存在！"));
        }
        if (ByteLen(e.idNumber.trimmed()) > 18)
            return refuse(ItemField::None, u8("身份证号码不能超过18个字节！"));
        // Dates are compared only when both are given: leaving on the day of hiring passes,
        // leaving a day earlier is refused.
        if (e.hireDate.isValid() && e.leaveDate.isValid() && e.leaveDate < e.hireDate)
            return refuse(ItemField::None, u8("离职日期不能早于入职日期！"));
    }
    return std::optional<ItemRefusal>();
}

Result<void> AddItem(Db& db, const ItemRecord& input) {
    // Works on a copy so that the same trimmed code and parent are tested by CheckItem, built into
    // the path and stored in both tables.
    ItemRecord r = input;
    r.code = r.code.trimmed();
    r.parent = r.parent.trimmed();
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    auto refusal = CheckItem(db, r, true);
    if (!refusal)
        return refusal.error();
    if (*refusal)
        return Refusal((*refusal)->text);
    // Values of a top item: class 1 with code 01 gives level 1 and path 1*01. A sub-item 0102
    // below it gets level 2 and path 1*010102, the parent's path followed by the item's whole code
    // without a separator.
    int level = 1;
    QString path = QString::number(r.classId) + QLatin1Char('*') + r.code;
    if (r.parent != QLatin1String("*")) {
        auto p = storedItem(db, r.classId, r.parent);
        if (!p)
            return p.error();
        // CheckItem found this parent in the same transaction, so *p holds a value. A stored level
        // below 1 counts as 1, which puts the sub-item at level 2 or deeper.
        level = std::max(1, (*p)->level) + 1;
        QString parentPath = (*p)->path;
        if (parentPath.isEmpty())
            parentPath = QString::number(r.classId) + QLatin1Char('*') + r.parent;
        path = parentPath + r.code;
        if (auto u = db.exec(QStringLiteral("UPDATE GLObj SET FDetail = 0 WHERE FClsID = ? AND FObjID = ?"),
                             {r.classId, r.parent});
            !u)
            return u.error();
    }
    if (auto ins = db.exec(QStringLiteral("INSERT INTO GLObj (FClsID, FObjID, FObjName, FDeleted, FParentID, FLevel, "
                                          "FDetail, FFullPath, FUnit, FCompanyID) VALUES (?, ?, ?, 0, ?, ?, 1, ?, ?, ?)"),
                           {r.classId, r.code, r.name.trimmed(), r.parent, level, path, textOrNull(r.unit),
                            textOrNull(r.companyId)});
        !ins)
        return ins.error();
    if (auto e = writeExtension(db, r); !e)
        return e;
    if (auto m = MarkInitChanged(db); !m)
        return m;
    return tx.commit();
}

// The code is used as given, without the trimming AddItem does, so it must be exactly the stored
// one. Level, path and FDetail need no update because code and parent stay.
Result<void> ModifyItem(Db& db, const ItemRecord& r) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    auto refusal = CheckItem(db, r, false);
    if (!refusal)
        return refusal.error();
    if (*refusal)
        return Refusal((*refusal)->text);
    if (auto up = db.exec(QStringLiteral("UPDATE GLObj SET FObjName = ?, FUnit = ?, FCompanyID = ? "
                                         "WHERE FClsID = ? AND FObjID = ?"),
                          {r.name.trimmed(), textOrNull(r.unit), textOrNull(r.companyId), r.classId, r.code});
        !up)
        return up.error();
    if (auto e = writeExtension(db, r); !e)
        return e;
    if (auto m = MarkInitChanged(db); !m)
        return m;
    return tx.commit();
}

Result<ItemDeletion> PlanItemDeletion(Db& db, int classId, const QString& code) {
    return plan(db, classId, code);
}

Result<ItemDeletion> DeleteItem(Db& db, int cls, const QString& code) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    auto d = plan(db, cls, code);
    if (!d)
        return d;
    // Read before anything is deleted, because the parent is still needed once the item's own row
    // may be gone.
    auto parent = db.scalar(QStringLiteral("SELECT FParentID FROM GLObj WHERE FClsID = ? AND FObjID = ?"), {cls, code});
    if (!parent)
        return parent.error();
    if (d->kind == ItemDeletion::MarkDeleted) {
        // The per-period flags of the current period and the later ones.
        const int period = CurrentPeriodOf(db);
        // With current period 5 and columns A1 to A12, the UPDATE sets FDeleted and A5 to A12,
        // while A1 to A4 keep their values. The pattern is anchored at both ends, so FA5 does not
        // match, and numbers are compared as integers, so A10 comes after A9.
        QStringList sets{QStringLiteral("FDeleted = 1")};
        static const QRegularExpression flag(QStringLiteral("^A(\\d+)$"), QRegularExpression::CaseInsensitiveOption);
        for (const ColumnInfo& c : db.columns(QStringLiteral("GLObj"))) {
            const auto m = flag.match(c.name);
            if (m.hasMatch() && m.captured(1).toInt() >= period)
                sets << Db::quoteName(c.name) + QStringLiteral(" = 1");
        }
        // Both hooks must be set before either is called, since calling an empty std::function
        // throws. An error returns before the item is marked.
        if (cls == 3 && payrollHooks().hasValues && payrollHooks().deleteValues &&
            payrollHooks().hasValues(db, code, period)) {
            if (auto r = payrollHooks().deleteValues(db, code, period); !r)
                return r.error();
        }
        if (auto up = db.exec(QStringLiteral("UPDATE GLObj SET %1 WHERE FClsID = ? AND FObjID = ?")
                                  .arg(sets.join(QStringLiteral(", "))),
                              {cls, code});
            !up)
            return up.error();
    } else {
        // After the rows DeleteOwnedRows handles comes the class's own property row. ClassTableOf
        // gives "" for classes up to 3, so customers and employees skip that step.
        if (auto del = DeleteOwnedRows(db, CodeKind::Item, code, cls); !del)
            return del.error();
        const QString table = ClassTableOf(db, cls);
        if (!table.isEmpty()) {
            const bool hasCls = db.columnExists(table, QStringLiteral("FClsID"));
            Params key{code};
            if (hasCls)
                key.emplace_back(cls);
            if (auto del = db.exec(QStringLiteral("DELETE FROM %1 WHERE FObjID = ?").arg(Db::quoteName(table)) +
                                       (hasCls ? QStringLiteral(" AND FClsID = ?") : QString()),
                                   key);
                !del)
                return del.error();
        }
        const QString p = parent->toText().trimmed();
        if (!p.isEmpty() && p != QLatin1String("*")) {
            // This test must follow the removal: run earlier, it could still find the item being
            // deleted. Siblings marked deleted do not count, so they do not keep the parent from
            // becoming a detail item.
            auto live = exists(db, "SELECT 1 FROM GLObj WHERE FClsID = ? AND FParentID = ? AND coalesce(FDeleted, 0) = 0 "
                                   "LIMIT 1",
                               {cls, p});
            if (!live)
                return live.error();
            if (!*live) {
                if (auto up = db.exec(QStringLiteral("UPDATE GLObj SET FDetail = 1 WHERE FClsID = ? AND FObjID = ?"),
                                      {cls, p});
                    !up)
                    return up.error();
            }
        }
    }
    if (auto m = MarkInitChanged(db); !m)
        return m.error();
    if (auto c = tx.commit(); !c)
        return c.error();
    return d;
}

}  // namespace qb::basedata
