/*
 * Reads, checks and stores the pay items and the calculation method that uses them. The read
 * functions load both, the checks on names and lists work on memory alone, and SavePayItems() or
 * ReplacePayItemsAndMethod() writes back inside a WriteTransaction. A normal save marks dropped
 * items as deleted, so an item added again can take back its id and values; a replacement deletes
 * items and values outright. Both clean up sorters and report columns after the items are written.
 * Renames and mentions in the method text share one scanner, forEachMethodName().
 */
#include "payroll/pay_items.h"

#include "payroll/pay_engine.h"
#include "platform/formula/pay_method.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"

#include <set>

namespace qb::payroll {

namespace {

constexpr PresetPayItem kPresets[] = {
    {"职员代码", "FEmpID"},        {"职员姓名", "FEmpName"},  {"部门代码", "FDeptObjID"},
    {"部门", "FDeptName"},         {"职员类别", "FEmpGroupName"}, {"性别", "FSex"},
    {"出生日期", "FBirthDay"},     {"文化程度", "FDegree"},   {"地址", "FAddress"},
    {"电话", "FPhone"},            {"职务", "FDuty"},         {"入职日期", "FHireDate"},
    {"离职日期", "FLeaveDate"},    {"月份", "Period"},        {"银行账号", "FBankAccount"},
    {"身份证号", "FId"},
};

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// A method whose blocks nest too deep would bring the next calculation down:
// it is never stored, whoever writes it.
Result<void> refuseDeepMethod(const QString& method) {
    // An empty message means the method is accepted; otherwise the message itself becomes the
    // error.
    if (QString message = formula::PayMethodNestingError(method); !message.isEmpty())
        return Error::data(message);
    return {};
}

Result<void> run(Db& db, const QString& sql, const Params& params = {}) {
    if (auto r = db.exec(sql, params); !r)
        return r.error();
    return {};
}

// The sorters keep keys on live items only, numbered from 0 without gaps;
// a sorter left without keys goes.
Result<void> cleanSorters(Db& db) {
    // Keys on dead items go first, so the counts and the renumbering below see only the keys that
    // stay.
    if (auto r = run(db, QStringLiteral("DELETE FROM PASortItem WHERE FItemID IS NULL OR FItemID NOT IN "
                                        "(SELECT FItemID FROM PAItem WHERE FDeleted = 0)"));
        !r)
        return r;
    auto keys = db.scalar(QStringLiteral("SELECT count(*) FROM PASortItem"));
    auto items = db.scalar(QStringLiteral("SELECT count(*) FROM PAItem"));
    if (!keys)
        return keys.error();
    if (!items)
        return items.error();
    // With no key left, every sorter is empty and one statement removes them all.
    if (keys->toInt() == 0 || items->toInt() == 0)
        return run(db, QStringLiteral("DELETE FROM PASort"));
    std::vector<int> sorters;
    {
        // The ids are collected first and the query ends with this block, so no read of PASort is
        // open while the loop deletes from it.
        auto q = db.prepare(QStringLiteral("SELECT FSortID FROM PASort ORDER BY FSortID"));
        if (!q)
            return q.error();
        while (q->next().valueOr(false))
            sorters.push_back(int(q->getInt(0)));
    }
    for (int sorter : sorters) {
        std::vector<int> orders;
        {
            auto q = db.prepare(QStringLiteral("SELECT FSortOrderID FROM PASortItem WHERE FSortID = ? "
                                               "ORDER BY FSortOrderID"));
            if (!q)
                return q.error();
            q->bind(1, sorter);
            while (q->next().valueOr(false))
                orders.push_back(int(q->getInt(0)));
        }
        if (orders.empty()) {
            if (auto r = run(db, QStringLiteral("DELETE FROM PASort WHERE FSortID = ?"), {sorter}); !r)
                return r;
            continue;
        }
        // Going upwards, a key moves only into a number already free. Distinct keys 0, 2, 5 become
        // 0, 1, 2: 2 moves to 1, then 5 moves to 2. In the reverse order 5 would land on the 2
        // still in use.
        for (size_t i = 0; i < orders.size(); ++i) {
            if (orders[i] == int(i))
                continue;
            if (auto r = run(db, QStringLiteral("UPDATE PASortItem SET FSortOrderID = ? WHERE FSortID = ? AND "
                                                "FSortOrderID = ?"),
                             {int(i), sorter, orders[i]});
                !r)
                return r;
        }
    }
    return {};
}

// The report columns and sorter keys of items no longer listed go.
Result<void> cleanItemReferences(Db& db) {
    if (auto r = cleanSorters(db); !r)
        return r;
    return run(db, QStringLiteral("DELETE FROM PAFilterItem WHERE FItemID NOT IN "
                                  "(SELECT FItemID FROM PAItem WHERE FDeleted = 0)"));
}

}  // namespace

std::span<const PresetPayItem> PresetPayItems() {
    return kPresets;
}

// The match is exact, including case. An empty result means the name is no preset, which is how
// RefuseItemName() uses it.
QString PresetField(const QString& name) {
    for (const PresetPayItem& p : kPresets)
        if (name == u(p.name))
            return u(p.field);
    return {};
}

QString PayItemKindText(PayItemKind kind) {
    switch (kind) {
    case PayItemKind::Numeric: return u("数值");
    case PayItemKind::Text: return u("文字");
    case PayItemKind::EmployeeAttribute: return {};
    }
    return {};
}

PayItemKind KindOf(bool isPayrollData, const QString& empField) {
    // The employee field decides first: a row that has one is an attribute even when its payroll
    // flag is set.
    if (!empField.trimmed().isEmpty())
        return PayItemKind::EmployeeAttribute;
    return isPayrollData ? PayItemKind::Numeric : PayItemKind::Text;
}

Result<std::vector<PayItem>> ReadPayItems(Db& db) {
    std::vector<PayItem> items;
    // The id breaks ties between equal FSNO values, so the order is the same at each reading.
    auto q = db.prepare(QStringLiteral("SELECT FItemID, FItemName, FCyID, FIsPayrollData, FEmpField FROM PAItem "
                                       "WHERE FDeleted = 0 ORDER BY FSNO, FItemID"));
    if (!q)
        return q.error();
    if (auto r = q->forEach([&] {
            PayItem item;
            // Fills columns 0 to 2 in the order of the SELECT, so the two must change together.
            // Columns 3 and 4 are read separately because the kind depends on both.
            ReadColumns(*q, 0, item.id, item.name, item.cyId);
            // Trimming turns a field of blanks into an empty one, which KindOf() does not take as
            // an attribute.
            item.empField = q->isNull(4) ? QString() : q->getText(4).trimmed();
            item.kind = KindOf(q->getBool(3), item.empField);
            items.push_back(std::move(item));
        });
        !r)
        return r.error();
    return items;
}

Result<QString> ReadPayMethod(Db& db) {
    auto v = db.scalar(QStringLiteral("SELECT FFormula FROM PAFormula LIMIT 1"));
    if (!v)
        return v.error();
    // No stored method is not an error: it reads as an empty text.
    return v->isMissing() ? QString() : v->toText();
}

// The result -1 stands for no headings, whether the table is absent or holds no end position.
Result<int> LastHeadingPosition(Db& db) {
    if (!db.tableExists(QStringLiteral("LdgDblHead")))
        return -1;
    auto v = db.scalar(QStringLiteral("SELECT max(FEndFSNO) FROM LdgDblHead"));
    if (!v)
        return v.error();
    return v->isMissing() ? -1 : int(v->toInt());
}

std::optional<QString> RefuseItemName(const std::vector<PayItem>& list, const QString& name, int row) {
    if (name.size() > kMaxPayItemName)
        return u("工资项目名长度不能超过12。");
    // A negative row stands for a new item and skips this test, which also protects the list
    // access. An existing custom item may not take a preset name, while an attribute may.
    if (row >= 0 && !PresetField(name).isEmpty() && list[size_t(row)].kind != PayItemKind::EmployeeAttribute)
        return u("不能将自定义项目改为系统预设工资项目。");
    for (size_t i = 0; i < list.size(); ++i) {
        // The row itself is left out, so changing only the case of its own name is allowed: "abc"
        // may become "ABC" unless another row holds either form.
        if (int(i) != row && list[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return u("工资项目名称不能重复。");
    }
    return std::nullopt;
}

std::optional<QString> RefuseItemList(const std::vector<PayItem>& list) {
    const QString code = u("职员代码");
    const QString name = u("职员姓名");
    bool hasCode = false, hasName = false;
    for (const PayItem& i : list) {
        hasCode = hasCode || i.name == code;
        hasName = hasName || i.name == name;
    }
    // Both missing is tested first, so each message below can name the single item that is absent.
    if (!hasCode && !hasName)
        return u("职员代码、姓名是必须的工资项目！");
    if (!hasName)
        return u("职员姓名是必须的工资项目！");
    if (!hasCode)
        return u("职员代码是必须的工资项目！");
    return std::nullopt;
}

std::optional<QString> AdviseItemOrder(const std::vector<PayItem>& list) {
    if (list.empty() || (list.front().name != u("职员代码") && list.front().name != u("职员姓名")))
        return u("建议第一、二栏目是职员代码和职员名称！");
    return std::nullopt;
}

std::vector<PayItem> OfferedPayItems(const QString& baseCurrency) {
    std::vector<PayItem> list;
    // Id -1 says that no stored row belongs to the item yet; SavePayItems() then looks for one by
    // name or inserts it.
    for (const char* name : {"职员代码", "职员姓名"})
        list.push_back({-1, u(name), baseCurrency, PayItemKind::EmployeeAttribute, PresetField(u(name))});
    return list;
}

QStringList MethodNames(const std::vector<PayItem>& list) {
    QStringList names;
    for (const PayItem& item : list)
        names << item.name;
    // A temporary engine supplies the attribute names, so this list follows
    // DeclarePayAttributeVariables() without a copy to maintain. A name that is also an item
    // appears twice, which knownNames() folds into one.
    PayEngine attributes;
    DeclarePayAttributeVariables(attributes);
    for (int i = 0; i < attributes.VariableCount(); ++i)
        names << attributes.NameOf(i);
    return names;
}

namespace {

// U+3000 is the full-width space common in Chinese text; it is trimmed like an ordinary one.
bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\u3000';
}

// QChar::isDigit() would also accept digits of other scripts, such as full-width ones, which are
// not meant here.
bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// The characters of a name: letters of any script, digits and "_".
bool isNameChar(QChar c) {
    return c.isLetter() || c == u'_' || isAsciiDigit(c);
}

// The words of a condition that may follow a name directly ("奖金是1").
constexpr const char16_t* kMethodWords[] = {u"不是", u"是", u"且", u"或", u"则"};

// Calls f(position, length) for every name the method uses, read as the
// calculation reads it: a statement line, the condition of a "如果" line,
// and the text of a comment line; never inside a text value in double
// quotes.  `known` holds the names in capitals.
template <class F>
void forEachMethodName(const QString& method, const std::set<QString>& known, F&& f) {
    // The scanner uses only the sign of the answer: 0 for a known name, -1 for an unknown one.
    // Capitals on both sides make the lookup ignore case.
    const formula::NameTable names = [&known](const QString& n) { return known.count(n.toUpper()) ? 0 : -1; };
    qsizetype lineStart = 0;
    // The last line ends at size(), and lineStart then becomes size() + 1 and stops the loop. An
    // empty method passes once with an empty line.
    while (lineStart <= method.size()) {
        qsizetype lineEnd = method.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = method.size();
        qsizetype b = lineStart, e = lineEnd;
        // The "\r" of a Windows line end is not a blank for isBlank(), so it must go first;
        // otherwise the trailing blanks before it would stay and a closing 则 would be missed.
        if (e > b && method.at(e - 1) == u'\r')
            --e;
        while (b < e && isBlank(method.at(b)))
            ++b;
        while (e > b && isBlank(method.at(e - 1)))
            --e;
        const QStringView line = QStringView(method).mid(b, e - b);
        // Only the two slashes are skipped, so a rename also reaches names written in comments.
        if (line.startsWith(u"//")) {
            b += 2;
        } else if (line == u"否则" || line == u"如果完") {
            // These lines consist of a keyword alone; an empty range leaves nothing to scan.
            e = b;
        } else if (line.startsWith(u"如果")) {
            // The keywords would otherwise run into the names beside them, as there need be no
            // space: "如果奖金是1则" is scanned as "奖金是1".
            b += 2;
            if (line.endsWith(u"则") && e > b)
                --e;
        }
        const QString part = method.mid(b, e - b);
        // The quote state starts afresh on each line, so an unclosed quote hides names only to the
        // end of its own line.
        bool quoted = false;
        qsizetype i = 0;
        while (i < part.size()) {
            const QChar c = part.at(i);
            if (c == u'"') {
                quoted = !quoted;
                ++i;
            } else if (quoted || !isNameChar(c)) {
                ++i;
            } else if (isAsciiDigit(c)) {
                // A number; what follows it starts afresh ("0且").
                while (i < part.size() && (isAsciiDigit(part.at(i)) || part.at(i) == u'.'))
                    ++i;
            } else {
                // NameEnd() gets the known names as well, since a name may be followed directly by
                // a condition word without any separator.
                const qsizetype end = formula::NameEnd(part, i, names);
                if (names(part.mid(i, end - i)) >= 0) {
                    // i counts within the trimmed part, so b is added to give a position in the
                    // whole method.
                    f(b + i, end - i);
                    i = end;
                    continue;
                }
                qsizetype word = 0;
                // Reached when no known name starts here. A condition word is stepped over alone,
                // so that a name right behind it is still seen: in "且奖金" the scan goes on at 奖金.
                // Any other unknown word is skipped up to its end.
                for (const char16_t* w : kMethodWords)
                    if (QStringView(part).mid(i).startsWith(QStringView(w))) {
                        word = QStringView(w).size();
                        break;
                    }
                i = word > 0 ? i + word : end;
            }
        }
        lineStart = lineEnd + 1;
    }
}

std::set<QString> knownNames(const QStringList& names, const QString& name) {
    std::set<QString> known;
    for (const QString& n : names)
        known.insert(n.toUpper());
    // The name being looked for is added too, so the scanner recognises it even when the caller's
    // list lacks it.
    known.insert(name.toUpper());
    return known;
}

}  // namespace

QString ReplaceNameInMethod(const QString& method, const QString& oldName, const QString& newName,
                            const QStringList& names) {
    if (oldName.isEmpty())
        return method;
    // Comparison in capitals matches how the scanner recognises names, so each spelling by case is
    // replaced.
    const QString key = oldName.toUpper();
    QString out;
    // Everything in the method before this position is already in out, changed or not.
    qsizetype copied = 0;
    forEachMethodName(method, knownNames(names, oldName), [&](qsizetype at, qsizetype length) {
        // The scanner reports whole names. A longer known name that merely begins with the old one
        // differs from the key and stays as it is.
        if (method.mid(at, length).toUpper() != key)
            return;
        // Copies the unchanged text since the last hit. In "奖金+补贴" with 补贴 replaced, the hit is at
        // 3 with length 2: "奖金+" is copied, the new name follows and copied becomes 5.
        out += QStringView(method).mid(copied, at - copied);
        out += newName;
        copied = at + length;
    });
    // Adds the rest after the last hit; with no hit at all this is the whole method unchanged.
    out += QStringView(method).mid(copied);
    return out;
}

bool MethodMentions(const QString& method, const QString& name, const QStringList& names) {
    if (name.isEmpty())
        return false;
    const QString key = name.toUpper();
    bool found = false;
    forEachMethodName(method, knownNames(names, name), [&](qsizetype at, qsizetype length) {
        // The scan cannot be stopped early, so a hit is kept while later names are compared.
        found = found || method.mid(at, length).toUpper() == key;
    });
    return found;
}

Result<std::int64_t> CountItemValues(Db& db, int itemId) {
    // Counts over the whole table, with no limit to a period. A row with 0 and a blank or absent
    // text does not count as a value.
    auto v = db.scalar(QStringLiteral("SELECT count(FItemID) FROM PAData WHERE FItemID = ? AND (FData <> 0 OR "
                                      "(FDataText IS NOT NULL AND trim(FDataText) <> ''))"),
                       {itemId});
    if (!v)
        return v.error();
    return v->toInt();
}

Result<void> SavePayItems(Db& db, PayItemsSave& save) {
    if (save.methodChanged) {
        // The check comes before the transaction and before the list is written, so a refused
        // method leaves the item changes unwritten too.
        if (auto r = refuseDeepMethod(save.method); !r)
            return r;
    }
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    if (save.listChanged) {
        if (save.clearHeadings && db.tableExists(QStringLiteral("LdgDblHead"))) {
            if (auto r = run(db, QStringLiteral("DELETE FROM LdgDblHead")); !r)
                return r;
        }
        // Every item is marked deleted and the loop revives those in the list. What remains marked
        // is what the user dropped, with no need to compare old and new lists.
        if (auto r = run(db, QStringLiteral("UPDATE PAItem SET FDeleted = 1, FSNO = NULL")); !r)
            return r;
        // The stored rows the list's rows hold by their ids: a new row of the
        // name another row had before a rename takes none of them, and no
        // two rows ever write one stored row.
        std::set<int> claimed;
        for (const PayItem& item : save.list)
            if (item.id >= 0)
                claimed.insert(item.id);
        for (size_t n = 0; n < save.list.size(); ++n) {
            PayItem& item = save.list[n];
            int id = -1;
            if (item.id >= 0) {
                // An id from the list may no longer exist in the table; the row is then treated
                // like a new one and looked up by name.
                auto v = db.scalar(QStringLiteral("SELECT FItemID FROM PAItem WHERE FItemID = ?"), {item.id});
                if (!v)
                    return v.error();
                if (!v->isMissing())
                    id = int(v->toInt());
            }
            if (id < 0) {
                // The stored row of that name no list row holds: an item
                // deleted and added again keeps its id and its values.
                auto q = db.prepare(QStringLiteral("SELECT FItemID FROM PAItem WHERE FItemName = ? ORDER BY FItemID"));
                if (!q)
                    return q.error();
                q->bind(1, item.name);
                // Takes the lowest unclaimed id when several stored rows share the name.
                while (id < 0) {
                    auto more = q->next();
                    if (!more)
                        return more.error();
                    if (!*more)
                        break;
                    const int found = int(q->getInt(0));
                    if (!claimed.count(found))
                        id = found;
                }
            }
            const bool attribute = item.kind == PayItemKind::EmployeeAttribute;
            // Only attributes keep an employee field. One stored for another kind would make
            // KindOf() read the item back as an attribute.
            const Value field = attribute ? Value(item.empField) : Value::null();
            // The order serves both statements below: the INSERT takes the five values as they
            // are, the UPDATE needs the id appended for its WHERE. The list position n becomes
            // FSNO, from 0.
            const Params values = {item.name, int(n), item.cyId, item.kind == PayItemKind::Numeric, field};
            if (id < 0) {
                if (auto r = run(db, QStringLiteral("INSERT INTO PAItem (FItemName, FSNO, FCyID, FIsPayrollData, "
                                                    "FEmpField, FDeleted) VALUES (?, ?, ?, ?, ?, 0)"),
                                 values);
                    !r)
                    return r;
                id = int(db.lastInsertId());
            } else {
                Params p = values;
                p.push_back(id);
                if (auto r = run(db, QStringLiteral("UPDATE PAItem SET FItemName = ?, FSNO = ?, FCyID = ?, "
                                                    "FIsPayrollData = ?, FEmpField = ?, FDeleted = 0 WHERE FItemID = ?"),
                                 p);
                    !r)
                    return r;
            }
            // The caller's list receives the id, so a later save finds the same stored row even
            // after a rename.
            item.id = id;
            // From here on no later list row of the same name can take this stored row.
            claimed.insert(id);
        }
        // This has to wait until the loop is done: right after the blanket UPDATE all items count
        // as deleted, and every sorter key and report column would be lost.
        if (auto r = cleanItemReferences(db); !r)
            return r;
    }
    if (save.methodChanged) {
        // The table is kept to one method: an existing row is overwritten, and a row is inserted
        // only when there is none.
        auto rows = db.scalar(QStringLiteral("SELECT count(*) FROM PAFormula"));
        if (!rows)
            return rows.error();
        const QString sql = rows->toInt() > 0 ? QStringLiteral("UPDATE PAFormula SET FFormula = ?")
                                              : QStringLiteral("INSERT INTO PAFormula (FFormula) VALUES (?)");
        if (auto r = run(db, sql, {save.method}); !r)
            return r;
    }
    return tx.commit();
}

Result<void> ReplacePayItemsAndMethod(Db& db, const std::vector<ImportedPayItem>& items,
                                      const std::optional<QString>& method) {
    if (method) {
        if (auto r = refuseDeepMethod(*method); !r)
            return r;
    }
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // The values belong to the items that go: ids are never given again
    // (AUTOINCREMENT), so rows left behind would only be dead weight that
    // every per-period read walks past.
    if (auto r = run(db, QStringLiteral("DELETE FROM PAData")); !r)
        return r;
    if (auto r = run(db, QStringLiteral("DELETE FROM PAItem")); !r)
        return r;
    for (const ImportedPayItem& it : items) {
        // An import without a deleted flag counts as a live item.
        const Value deleted = it.deleted.isMissing() ? Value(false) : Value(it.deleted.toBool());
        // A missing or blank field is stored as null, so the item does not read back as an
        // attribute.
        const Value field = it.empField.isMissing() || it.empField.toText().trimmed().isEmpty()
                                ? Value::null()
                                : Value(it.empField.toText().trimmed());
        // The table was emptied above, so a hit can only be an earlier item of this same import.
        // When a name comes twice, the later entry overwrites the earlier one.
        auto existing = db.scalar(QStringLiteral("SELECT FItemID FROM PAItem WHERE FItemName = ? LIMIT 1"), {it.name});
        if (!existing)
            return existing.error();
        // The name stands last to fit both statements: it is the final column of the INSERT and
        // the WHERE value of the UPDATE.
        const Params values = {it.sno, it.cyId, deleted, it.payrollData.toBool(), field, it.name};
        auto r = existing->isMissing()
                     ? run(db, QStringLiteral("INSERT INTO PAItem (FSNO, FCyID, FDeleted, FIsPayrollData, FEmpField, "
                                              "FItemName) VALUES (?, ?, ?, ?, ?, ?)"),
                           values)
                     : run(db, QStringLiteral("UPDATE PAItem SET FSNO = ?, FCyID = ?, FDeleted = ?, FIsPayrollData = ?, "
                                              "FEmpField = ? WHERE FItemName = ?"),
                           values);
        if (!r)
            return r;
    }
    // The old method goes even when the import brings none; ReadPayMethod() then returns an empty
    // text.
    if (auto r = run(db, QStringLiteral("DELETE FROM PAFormula")); !r)
        return r;
    if (method) {
        if (auto r = run(db, QStringLiteral("INSERT INTO PAFormula (FFormula) VALUES (?)"), {*method}); !r)
            return r;
    }
    // Since the new items have new ids, the sorter keys and report columns of the old ones match
    // nothing and are removed here.
    if (auto r = cleanItemReferences(db); !r)
        return r;
    return tx.commit();
}

}  // namespace qb::payroll
