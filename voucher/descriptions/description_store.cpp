/*
 * Reads and changes the descriptions in GLExp and their groups in GLExpGroup. Readers return the
 * rows as values, or the error that stopped them. Writers go through two helpers that open a
 * transaction, run one statement and commit, and a failure at any of these steps comes back to the
 * caller. The writers test nothing themselves: a caller first runs the matching Problem function
 * on the trimmed text, and for a group also asks whether the name is taken or the group still
 * holds descriptions.
 */
#include "voucher/descriptions/description_store.h"

#include "platform/sql/db.h"
#include "platform/text/gbk_text.h"

namespace qb::voucher {

namespace {

// An insert that fails returns before the commit, so an id handed back belongs to a row whose
// commit succeeded.
Result<std::int32_t> insertReturningId(Db& db, const QString& sql, const Params& params) {
    WriteTransaction t(db);
    if (!t.active())
        return t.beginError();
    if (auto r = db.exec(sql, params); !r)
        return r.error();
    // Read straight after the insert, before another statement on this connection can replace it.
    const auto id = std::int32_t(db.lastInsertId());
    if (auto c = t.commit(); !c)
        return c.error();
    return id;
}

Result<void> writeOne(Db& db, const QString& sql, const Params& params) {
    WriteTransaction t(db);
    if (!t.active())
        return t.beginError();
    if (auto r = db.exec(sql, params); !r)
        return r.error();
    return t.commit();
}

}  // namespace

Result<std::vector<DescriptionGroup>> ReadDescriptionGroups(Db& db) {
    std::vector<DescriptionGroup> list;
    auto q = db.prepare(QStringLiteral("SELECT FExpGroupID, FExpGroupName FROM GLExpGroup ORDER BY FExpGroupID"));
    if (!q)
        return q.error();
    if (auto r = q->forEach([&] { list.push_back({std::int32_t(q->getInt(0)), q->getText(1)}); }); !r)
        return r.error();
    return list;
}

Result<std::vector<Description>> ReadDescriptions(Db& db, std::int32_t groupId) {
    std::vector<Description> list;
    // The marker -1 selects the statement without a WHERE, which has no placeholder; only the
    // other one gets its parameter bound below.
    const bool all = groupId == kAllDescriptionGroups;
    auto q = db.prepare(all ? QStringLiteral("SELECT FExpID, FExp, FExpGroupID FROM GLExp ORDER BY FExpID")
                            : QStringLiteral("SELECT FExpID, FExp, FExpGroupID FROM GLExp WHERE FExpGroupID = ? "
                                             "ORDER BY FExpID"));
    if (!q)
        return q.error();
    if (!all)
        q->bind(1, groupId);
    if (auto r = q->forEach([&] {
            list.push_back({std::int32_t(q->getInt(0)), q->getText(1), std::int32_t(q->getInt(2))});
        });
        !r)
        return r.error();
    return list;
}

Result<Description> ReadDescription(Db& db, std::int32_t id) {
    auto q = db.prepare(QStringLiteral("SELECT FExpID, FExp, FExpGroupID FROM GLExp WHERE FExpID = ?"));
    if (!q)
        return q.error();
    q->bind(1, id);
    auto more = q->next();
    if (!more)
        return more.error();
    // next() has three outcomes: an error, no row, or a row. The missing row becomes an error with
    // a text of its own, so callers have just one kind of failure to handle.
    if (!*more)
        return Error{0, QStringLiteral("摘要不存在。")};
    return Description{std::int32_t(q->getInt(0)), q->getText(1), std::int32_t(q->getInt(2))};
}

QString DescriptionTextProblem(const QString& text) {
    if (text.isEmpty())
        return QStringLiteral("摘要不能为空。");
    // Counted in bytes, not characters: 20 Chinese characters make 40 and pass, 21 make 42 and are
    // refused, while 40 Latin letters pass as well.
    if (ByteLen(text) > kDescriptionBytes)
        return QStringLiteral("摘要不能超过20个汉字。");
    return {};
}

QString DescriptionGroupNameProblem(const QString& name) {
    if (name.isEmpty())
        return QStringLiteral("摘要类别不能为空。");
    if (ByteLen(name) > kDescriptionGroupBytes)
        return QStringLiteral("摘要类别不能不能超过5个汉字。");
    return {};
}

Result<std::int32_t> AddDescription(Db& db, std::int32_t groupId, const QString& text) {
    return insertReturningId(db, QStringLiteral("INSERT INTO GLExp (FExp, FExpGroupID) VALUES (?, ?)"),
                             {text, groupId});
}

Result<void> ChangeDescription(Db& db, std::int32_t id, std::int32_t groupId, const QString& text) {
    return writeOne(db, QStringLiteral("UPDATE GLExp SET FExp = ?, FExpGroupID = ? WHERE FExpID = ?"),
                    {text, groupId, id});
}

Result<void> DeleteDescription(Db& db, std::int32_t id) {
    return writeOne(db, QStringLiteral("DELETE FROM GLExp WHERE FExpID = ?"), {id});
}

bool DescriptionGroupNameTaken(Db& db, const QString& name) {
    auto r = db.scalar(QStringLiteral("SELECT 1 FROM GLExpGroup WHERE FExpGroupName = ? LIMIT 1"), {name});
    return !r || !r->isMissing();
}

Result<std::int32_t> AddDescriptionGroup(Db& db, const QString& name) {
    return insertReturningId(db, QStringLiteral("INSERT INTO GLExpGroup (FExpGroupName) VALUES (?)"), {name});
}

Result<void> RenameDescriptionGroup(Db& db, std::int32_t id, const QString& name) {
    return writeOne(db, QStringLiteral("UPDATE GLExpGroup SET FExpGroupName = ? WHERE FExpGroupID = ?"), {name, id});
}

Result<void> DeleteDescriptionGroup(Db& db, std::int32_t id) {
    return writeOne(db, QStringLiteral("DELETE FROM GLExpGroup WHERE FExpGroupID = ?"), {id});
}

// Unlike the name check above, a failed read is passed on as an error, so that the caller can stop
// before deleting.
Result<bool> DescriptionGroupHasDescriptions(Db& db, std::int32_t id) {
    auto r = db.scalar(QStringLiteral("SELECT 1 FROM GLExp WHERE FExpGroupID = ? LIMIT 1"), {id});
    if (!r)
        return r.error();
    return !r->isMissing();
}

}  // namespace qb::voucher
