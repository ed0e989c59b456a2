/*
 * Reads, saves and deletes the rows of FAGroup and FAAlter and supplies the fixed names of
 * depreciation methods and use statuses. A save checks the typed texts, opens a write transaction,
 * looks for duplicates inside it, then updates the row or inserts one under a new key. A refusal
 * comes back as an ordinary value with a message, a database failure as the error of the Result,
 * so callers have to test both. Deletions share one helper that searches for users of the key
 * before removing the row.
 */
#include "assets/code_tables.h"

#include "db/account_codes.h"
#include "platform/sql/db.h"
#include "platform/text/gbk_text.h"

#include <cmath>
#include <optional>

namespace qb::assets {

int FAChangeType = 0;
bool AddingAssetDocument = false;

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Leaves saved false. The Result around it still counts as a success, so a caller testing only
// that would take a refusal for a stored row.
CodeSave refused(const QString& message, const char* field) {
    CodeSave s;
    s.message = message;
    s.field = QString::fromLatin1(field);
    return s;
}

// The key a new row of the table takes: one above the highest.
Result<int> nextKey(Db& db, const QString& table, const QString& column) {
    // An empty table gives 1; keys 1, 2 and 7 give 8, so gaps are not filled. Table and column
    // names cannot be bound as parameters and go into the text, so they must be fixed literals, as
    // the callers here pass.
    auto v = db.scalar(QStringLiteral("SELECT IFNULL(MAX(%1), 0) + 1 FROM %2").arg(column, table));
    if (!v)
        return v.error();
    return int(v->toInt());
}

Result<bool> exists(Db& db, const QString& sql, const Params& params) {
    auto v = db.scalar(sql, params);
    if (!v)
        return v.error();
    return v->toBool();
}

// The save's end: committed, the row's key.
Result<CodeSave> committed(WriteTransaction& tx, int id) {
    // The key is handed out only after the commit succeeded, so no caller gets the id of a row
    // that was not stored.
    if (auto r = tx.commit(); !r)
        return r.error();
    CodeSave s;
    s.saved = true;
    s.id = id;
    return s;
}

// Deletes the row of `key` = id from `table` in one transaction, unless a
// table of `usedBy` that has the column holds the id.
Result<DeleteEnd> deleteUnused(Db& db, const char* table, const char* key, int id,
                               std::initializer_list<const char*> usedBy) {
    const QString t = QString::fromLatin1(table), k = QString::fromLatin1(key);
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // Looked up first so that a row already gone is reported as Missing; the DELETE alone would
    // succeed without removing anything.
    auto there = exists(db, QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE %2 = ?)").arg(t, k), {id});
    if (!there)
        return there.error();
    if (!*there)
        return DeleteEnd::Missing;
    for (const char* user : usedBy) {
        // A table without the key column is skipped, since the query on it would fail. A check
        // that fails ends the deletion and does not count as unused.
        if (!db.columnExists(QString::fromLatin1(user), k))
            continue;
        auto used = exists(db, QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE %2 = ?)")
                                   .arg(QString::fromLatin1(user), k),
                           {id});
        if (!used)
            return used.error();
        if (*used)
            return DeleteEnd::InUse;
    }
    if (auto r = db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(t, k), {id}); !r)
        return r.error();
    if (auto r = tx.commit(); !r)
        return r.error();
    return DeleteEnd::Deleted;
}

}  // namespace

// The position is the method code, 0 to 4. dlgFAVch uses a category's method as a list index and
// treats 2 as workload, so a new order would change the meaning of stored codes.
QStringList DepreciationMethodNames() {
    return {u("不计提折旧"), u("平均年限法"), u("工作量法"), u("双倍余额递减法"), u("年数总和法")};
}

QStringList UseStatusNames() {
    return {u("使用中"), u("未使用"), u("不需用"), u("经营性租出")};
}

Result<std::vector<Category>> ReadCategories(Db& db) {
    std::vector<Category> list;
    auto q = db.prepare("SELECT FGroupID, FGroupName, FDeprMethod, FSalvageRate FROM FAGroup "
                        "WHERE FGroupID IS NOT NULL ORDER BY FGroupID");
    if (!q)
        return q.error();
    if (auto r = q->forEach([&] {
            list.push_back({int(q->value(0).toInt()), q->value(1).toText(), int(q->value(2).toInt()),
                            int(q->value(3).toInt())});
        });
        !r)
        return r.error();
    return list;
}

Result<CodeSave> SaveCategory(Db& db, int editing, const QString& typedName, int method, double ratePercent) {
    const QString name = typedName.trimmed();
    // Measured after trimming, with a Chinese character counting two: ten make 20 and pass, eleven
    // make 22 and are refused.
    if (ByteLen(name) > 20)
        return refused(u("类别名称太长，字符串长度不能超过20个英文字符（中文一个字算两个英文字符）！"), "txtGroupName");
    if (name.isEmpty())
        return refused(u("请输入类别名称。"), "txtGroupName");
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // The row being edited is left out, so saving under an unchanged name passes. A new category
    // comes with 0, which leaves out no row numbered by nextKey, as those keys start at 1.
    auto other = exists(db, "SELECT EXISTS (SELECT 1 FROM FAGroup WHERE FGroupName = ? AND FGroupID <> ?)",
                        {name, editing});
    if (!other)
        return other.error();
    if (*other)
        return refused(u("固定资产类别“") + name + u("”已经存在。"), "txtGroupName");
    // 5.25 percent is stored as 525; 3.125 gives 312.5 and is stored as 312 under the default
    // rounding mode.
    const int rate = int(std::nearbyint(ratePercent * 100));
    auto there = exists(db, "SELECT EXISTS (SELECT 1 FROM FAGroup WHERE FGroupID = ?)", {editing});
    if (!there)
        return there.error();
    int id = editing;
    // A category that vanished while being edited is inserted again under the next key.
    if (editing > 0 && *there) {
        if (auto r = db.exec("UPDATE FAGroup SET FGroupName = ?, FDeprMethod = ?, FSalvageRate = ? WHERE FGroupID = ?",
                             {name, method, rate, editing});
            !r)
            return r.error();
    } else {
        auto key = nextKey(db, QStringLiteral("FAGroup"), QStringLiteral("FGroupID"));
        if (!key)
            return key.error();
        id = *key;
        if (auto r = db.exec("INSERT INTO FAGroup (FGroupID, FGroupName, FDeprMethod, FSalvageRate) VALUES (?, ?, ?, ?)",
                             {id, name, method, rate});
            !r)
            return r.error();
    }
    return committed(tx, id);
}

Result<DeleteEnd> DeleteCategory(Db& db, int id) {
    // A change document not posted yet names the category its asset moves
    // to: posting it would leave the asset in a category that is gone.
    return deleteUnused(db, "FAGroup", "FGroupID", id, {"FABal", "FACard", "FAVch"});
}

namespace {

// Reads by position, so both queries that feed it must list their columns in this order.
ChangeMethod methodOf(const Query& q) {
    ChangeMethod m;
    m.id = int(q.value(0).toInt());
    m.name = q.value(1).toText();
    m.mode = int(q.value(2).toInt());
    m.account = q.value(3).toText();
    m.group = q.value(4).toText();
    m.summary = q.value(5).toText();
    return m;
}

}  // namespace

Result<std::vector<ChangeMethod>> ReadChangeMethods(Db& db, int mode) {
    std::vector<ChangeMethod> list;
    // A NULL mode counts as 0, so such rows appear among the additions.
    auto q = db.prepare("SELECT FAlterID, FAlterName, FMode, FAcctID, FVchGroup, FExp FROM FAAlter "
                        "WHERE IFNULL(FMode, 0) = ? ORDER BY FAlterID");
    if (!q)
        return q.error();
    q->bind(1, mode);
    if (auto r = q->forEach([&] {
            list.push_back(methodOf(*q));
        });
        !r)
        return r.error();
    return list;
}

Result<std::optional<ChangeMethod>> ReadChangeMethod(Db& db, int id) {
    auto q = db.prepare("SELECT FAlterID, FAlterName, FMode, FAcctID, FVchGroup, FExp FROM FAAlter WHERE FAlterID = ?");
    if (!q)
        return q.error();
    q->bind(1, id);
    auto more = q->next();
    if (!more)
        return more.error();
    // No such row is an empty optional, which lets the caller tell a method that is gone from a
    // failed read.
    if (!*more)
        return std::optional<ChangeMethod>();
    return std::optional<ChangeMethod>(methodOf(*q));
}

// Among several accounts of that name the first in code order counts. The whole code must be a
// number: 2171 is returned, 2171.01 gives an empty string, as does a failed query.
QString DonationDefaultAccount(Db& db) {
    auto v = db.scalar("SELECT FAcctID FROM GLAcct WHERE FAcctName = ? ORDER BY FAcctID LIMIT 1", {u("待转资产价值")});
    if (!v || v->isMissing())
        return {};
    bool ok = false;
    const qlonglong n = v->toText().trimmed().toLongLong(&ok);
    return ok && n > 0 ? QString::number(n) : QString();
}

Result<CodeSave> SaveChangeMethod(Db& db, int editing, int mode, const QString& typedName, const QString& typedAccount,
                                  const QString& typedGroup, const QString& summary) {
    const QString name = typedName.trimmed();
    const QString account = typedAccount.trimmed();
    QString group = typedGroup;
    if (name.isEmpty())
        return refused(u("请输入固定资产变动方式名称。"), "txtAlterName");
    if (group.trimmed().isEmpty()) {
        auto groupVch = db.scalar("SELECT FGroupVch FROM GLPref");
        if (!groupVch)
            return groupVch.error();
        if (groupVch->toBool())
            return refused(u("请输入凭证字。"), "lstVchGroup");
        group = QStringLiteral("    ");
    }
    // The untrimmed length counts, so the four blanks set above pass and a fifth character is
    // refused.
    if (group.size() >= 5)
        return refused(u("凭证字不能超过两个汉字。"), "lstVchGroup");
    if (summary.trimmed().isEmpty())
        return refused(u("请输入摘要信息。"), "txtExp");
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    auto other = exists(db, "SELECT EXISTS (SELECT 1 FROM FAAlter WHERE FAlterName = ? AND FAlterID <> ?)",
                        {name, editing});
    if (!other)
        return other.error();
    if (*other)
        return refused(u("固定资产变动方式“") + name + u("”已经存在。"), "txtAlterName");
    // The account is optional, and a blank one skips both tests. Existence comes first so that an
    // unknown account gets its own message.
    if (!account.isEmpty()) {
        auto found = exists(db, "SELECT EXISTS (SELECT 1 FROM GLAcct WHERE FAcctID = ?)", {account});
        if (!found)
            return found.error();
        if (!*found)
            return refused(u("科目“") + account + u("”不存在。"), "txtAcctID");
        if (!db::IsDetailAccount(db, account))
            return refused(u("科目“") + account + u("”必须是明细科目。"), "txtAcctID");
    }
    auto there = exists(db, "SELECT EXISTS (SELECT 1 FROM FAAlter WHERE FAlterID = ?)", {editing});
    if (!there)
        return there.error();
    int id = editing;
    if (editing > 0 && *there) {
        // FMode is not written, so the mode argument matters only for a new row.
        if (auto r = db.exec("UPDATE FAAlter SET FAlterName = ?, FAcctID = ?, FVchGroup = ?, FExp = ? WHERE FAlterID = ?",
                             {name, account, group, summary, editing});
            !r)
            return r.error();
    } else {
        auto key = nextKey(db, QStringLiteral("FAAlter"), QStringLiteral("FAlterID"));
        if (!key)
            return key.error();
        id = *key;
        if (auto r = db.exec("INSERT INTO FAAlter (FAlterID, FAlterName, FMode, FAcctID, FVchGroup, FExp) "
                             "VALUES (?, ?, ?, ?, ?, ?)",
                             {id, name, mode, account, group, summary});
            !r)
            return r.error();
    }
    return committed(tx, id);
}

Result<DeleteEnd> DeleteChangeMethod(Db& db, int id) {
    // deleteUnused searches these tables for a column named like the key, so a table that kept the
    // method under another name would not protect it.
    return deleteUnused(db, "FAAlter", "FAlterID", id, {"FACard", "FAVch"});
}

}  // namespace qb::assets
