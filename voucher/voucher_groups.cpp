/*
 * Matches account codes against range lists, turns voucher groups into display lines and back, and
 * reads and rewrites the stored groups. The list check and the matching share splitItem, so both
 * see blanks and dashes alike. RangeRule order ties together the column names, the captions, the
 * ranges array and the parameter numbers of the rewrite. The rewrite replaces the whole table: it
 * saves the columns it does not edit, refuses to drop groups in use, deletes, inserts in list
 * order and then repoints the change methods.
 */
#include "voucher/voucher_groups.h"

#include "common/text_helpers.h"
#include "db/oplog.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace qb::voucher {

namespace {

// One item of a list, split at its dash; `range` false for a plain code.
struct RangeItem {
    bool range = false;
    QString lower;  // the code of a plain item
    QString upper;
};

// Splits at the first dash only: "1001-1002-1003" would give the upper code "1002-1003".
// IsValidRangeList therefore counts the dashes before it relies on the result.
RangeItem splitItem(const QString& item) {
    const int dash = int(item.indexOf(QLatin1Char('-')));
    if (dash < 0)
        return {false, item.trimmed(), QString()};
    return {true, item.left(dash).trimmed(), item.mid(dash + 1).trimmed()};
}

// Both arrays are indexed by RangeRule. Reordering the columns also shifts what
// RewriteVoucherGroups binds, since it builds its INSERT from this array.
constexpr const char* kColumns[kRangeRuleCount] = {"FDRange",  "FCRange",  "FDCRange",
                                                   "FNDRange", "FNCRange", "FNDCRange"};
constexpr const char* kCaptions[kRangeRuleCount] = {"借方必有", "贷方必有", "借或贷必有",
                                                    "借方必无", "贷方必无", "借和贷必无"};

}  // namespace

const char* RangeColumn(int rule) {
    return rule >= 0 && rule < kRangeRuleCount ? kColumns[rule] : "";
}

QString RangeCaption(int rule) {
    return rule >= 0 && rule < kRangeRuleCount ? QString::fromUtf8(kCaptions[rule]) : QString();
}

bool IsValidRangeList(const QString& list) {
    const QString trimmed = list.trimmed();
    if (trimmed.isEmpty())
        return true;
    // split keeps empty parts, so a doubled or trailing comma, as in "1001,", yields a blank item
    // and the list is refused.
    for (const QString& item : trimmed.split(QLatin1Char(','))) {
        if (item.trimmed().isEmpty())
            return false;
        if (item.count(QLatin1Char('-')) > 1)
            return false;
        const RangeItem r = splitItem(item);
        if (!r.range)
            continue;
        if (r.lower.isEmpty() || r.upper.isEmpty())
            return false;
        // The codes compare as text, not as numbers: "999-1001" is refused because '9' sorts after
        // '1', while "1002-101" is accepted.
        if (QString::compare(r.lower, r.upper, Qt::CaseSensitive) > 0)
            return false;
    }
    return true;
}

bool AccountStartsWith(const QString& code, const QString& item) {
    const QString c = code.trimmed();
    const QString i = item.trimmed();
    // A blank item is a prefix of every code, so matching expects lists that have passed
    // IsValidRangeList.
    return c.size() >= i.size() && c.startsWith(i, Qt::CaseInsensitive);
}

bool IsAccountInRangeList(const QString& account, const QString& list) {
    const QString code = account.trimmed();
    const QString trimmed = list.trimmed();
    if (trimmed.isEmpty())
        return true;
    for (const QString& item : trimmed.split(QLatin1Char(','))) {
        const RangeItem r = splitItem(item);
        if (!r.range) {
            if (AccountStartsWith(code, r.lower))
                return true;
            continue;
        }
        // Sub-accounts of the upper code sort after it: for "1001-1002" the code 100201 fails the
        // comparison below and matches only through this prefix test. Sub-accounts of the lower
        // code, such as 100101, need no such test because they sort between the two.
        if (AccountStartsWith(code, r.upper))
            return true;
        if (QString::compare(r.lower, code, Qt::CaseSensitive) <= 0 &&
            QString::compare(code, r.upper, Qt::CaseSensitive) <= 0)
            return true;
    }
    return false;
}

QString VoucherGroupLine(const VoucherGroup& group) {
    QString line = common::PadToWidth(group.group, kGroupNameWidth);
    for (const QString& range : group.ranges) line += common::PadToWidth(range, kGroupRangeWidth);
    line += common::PadToWidth(QString::number(group.type), kGroupRangeWidth);
    return line;
}

VoucherGroup ParseVoucherGroupLine(const QString& line) {
    VoucherGroup g;
    g.group = line.left(kGroupNameWidth).trimmed();
    // Offsets count from 0: rule 0 starts at 20, rule 5 at 20 + 5 * 30 = 170 and the type at 200.
    // Fields past the end of a short line read as blank, and the type as 0.
    for (int i = 0; i < kRangeRuleCount; ++i)
        g.ranges[size_t(i)] = line.mid(kGroupNameWidth + i * kGroupRangeWidth, kGroupRangeWidth).trimmed();
    g.type = line.mid(kGroupNameWidth + kRangeRuleCount * kGroupRangeWidth, kGroupRangeWidth)
                 .trimmed()
                 .toInt();
    return g;
}

int GetVoucherGroupType(Db& db, const QString& group) {
    auto q = db.prepare(QStringLiteral("SELECT FGroupType FROM GLVchGroup WHERE FGroup = ?"));
    if (!q.ok())
        return 0;
    q->bind(1, group.trimmed());
    auto found = q->next();
    // 0 is also GroupType::Receipt, so a caller cannot tell a failed read from a receipt group.
    if (!found.ok())
        return 0;
    if (!*found)
        return GroupType::Other;
    const Value v = q->value(0);
    return common::IsBlank(v) ? 0 : int(v.toInt());
}

Result<std::vector<VoucherGroup>> ReadVoucherGroups(Db& db) {
    // Columns a file lacks read as blank: only the present ones are selected.
    QStringList columns{QStringLiteral("FGroup")};
    // The position of each rule's column in the SELECT, -1 when the table lacks it. Without
    // FCRange, for example, FDRange is 1, FCRange stays -1 and FDCRange moves up to 2.
    std::vector<int> rangeAt(kRangeRuleCount, -1);
    for (int i = 0; i < kRangeRuleCount; ++i) {
        if (db.columnExists(QStringLiteral("GLVchGroup"), QString::fromLatin1(kColumns[i]))) {
            // The size before the append is the new column's position, counted from 0 with FGroup
            // first.
            rangeAt[size_t(i)] = int(columns.size());
            columns << QString::fromLatin1(kColumns[i]);
        }
    }
    const bool hasType = db.columnExists(QStringLiteral("GLVchGroup"), QStringLiteral("FGroupType"));
    // Taken before the type column is appended; it is a valid position only when hasType is true.
    const int typeAt = int(columns.size());
    if (hasType)
        columns << QStringLiteral("FGroupType");
    const QString order = db.columnExists(QStringLiteral("GLVchGroup"), QStringLiteral("FOrder"))
                              ? QStringLiteral("FOrder, FGroup")
                              : QStringLiteral("FGroup");
    auto q = db.prepare(QStringLiteral("SELECT %1 FROM GLVchGroup ORDER BY %2")
                            .arg(columns.join(QStringLiteral(", ")), order));
    if (!q.ok())
        return q.error();
    std::vector<VoucherGroup> groups;
    auto walked = q->forEach([&] {
        VoucherGroup g;
        g.group = q->getText(0);
        for (int i = 0; i < kRangeRuleCount; ++i)
            if (rangeAt[size_t(i)] >= 0)
                g.ranges[size_t(i)] = q->getText(rangeAt[size_t(i)]);
        if (hasType)
            g.type = int(q->value(typeAt).toInt());
        groups.push_back(std::move(g));
    });
    if (!walked)
        return walked.error();
    return groups;
}

int CountVouchersOfGroup(Db& db, const QString& group) {
    auto n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM GLVch WHERE FGroup = ?"), {group});
    // -1 keeps a failed read apart from an unused group, so a test for 0 does not take an error as
    // permission to rename.
    return n.ok() ? int(n->toInt()) : -1;
}

QString MovedAlterationText(const MovedAlteration& moved) {
    return QString::fromUtf8("固定资产变动方式[") + moved.alterName +
           QString::fromUtf8("]对应的凭证字[") + moved.oldGroup +
           QString::fromUtf8("]不存在，系统已经\r\n自动更改为[") + moved.newGroup +
           QString::fromUtf8("]。");
}

Result<std::vector<MovedAlteration>> RewriteVoucherGroups(Db& db,
                                                          const std::vector<VoucherGroup>& groups,
                                                          const QString& logFunctionId) {
    // Each early return below leaves the transaction uncommitted; only the commit at the end makes
    // the new list count.
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    db::WriteLog(db, logFunctionId, db::LogState::Started);

    // The editor holds the name, the ranges, the type and the order; every
    // other column of a stored group (its full name FGroupName, whatever a
    // later layout adds) is carried over to its new row.
    const QString table = QStringLiteral("GLVchGroup");
    // The order here fixes the parameter numbers of the INSERT: FGroup is 1, the six ranges 2 to
    // 7, FGroupType 8 and FOrder 9. Kept columns follow from 10.
    QStringList editedColumns{QStringLiteral("FGroup")};
    for (const char* c : kColumns) editedColumns << QString::fromLatin1(c);
    editedColumns << QStringLiteral("FGroupType") << QStringLiteral("FOrder");
    QStringList keptColumns;
    for (const ColumnInfo& c : db.columns(table))
        if (!editedColumns.contains(c.name, Qt::CaseInsensitive))
            keptColumns << c.name;
    // Names match without regard to outer blanks or case, so a group whose name changed only in
    // case still finds its kept values and does not count as dropped.
    auto groupKey = [](const QString& group) { return group.trimmed().toUpper(); };
    QHash<QString, std::vector<Value>> kept;  // by group, the kept columns' values
    if (!keptColumns.isEmpty()) {
        QStringList quoted;
        for (const QString& c : keptColumns) quoted << Db::quoteName(c);
        auto old = db.prepare(QStringLiteral("SELECT FGroup, %1 FROM GLVchGroup").arg(quoted.join(QLatin1Char(','))));
        if (!old.ok())
            return old.error();
        const auto read = old->forEach([&] {
            std::vector<Value> values;
            // Column 0 of this SELECT is FGroup, so kept column c is read at 1 + c.
            for (int c = 0; c < keptColumns.size(); ++c) values.push_back(old->value(1 + c));
            kept.insert(groupKey(old->getText(0)), std::move(values));
        });
        if (!read.ok())
            return read.error();
    }

    // A stored group that vouchers carry stays (under its name): the
    // windows refuse to delete or rename one, but another workstation may
    // have saved a voucher in it since the list was read.
    {
        // Hides the outer `kept` within this block: here it is the set of names in the new list,
        // not the saved column values.
        QSet<QString> kept;
        for (const VoucherGroup& g : groups) kept.insert(groupKey(g.group));
        auto stored = db.prepare(QStringLiteral("SELECT FGroup FROM GLVchGroup"));
        if (!stored.ok())
            return stored.error();
        QStringList dropped;
        const auto read = stored->forEach([&] {
            // The name is collected as stored, untrimmed, because the lookup in GLVch compares it
            // as it stands.
            if (!kept.contains(groupKey(stored->getText(0))))
                dropped << stored->getText(0);
        });
        if (!read.ok())
            return read.error();
        for (const QString& group : dropped) {
            auto used = db.scalar(QStringLiteral("SELECT 1 FROM GLVch WHERE FGroup = ? LIMIT 1"), {group});
            if (!used.ok())
                return used.error();
            if (!used->isMissing())
                return RaiseError(Error::data(QString::fromUtf8("凭证字“") + group.trimmed() +
                                              QString::fromUtf8("”已经使用,不能删除!")));
        }
    }

    // From here on the unedited columns exist only in `kept`, so reading them and checking for
    // groups in use must both come before the delete.
    if (auto r = db.exec(QStringLiteral("DELETE FROM GLVchGroup")); !r.ok())
        return r.error();
    // A new group must leave the kept columns out of the statement altogether: binding Null to
    // them would override their defaults.
    auto insertSql = [&](bool withKept) {
        QStringList columns = editedColumns;
        if (withKept) columns << keptColumns;
        QStringList quoted, marks;
        for (const QString& c : columns) {
            quoted << Db::quoteName(c);
            marks << QStringLiteral("?");
        }
        return QStringLiteral("INSERT INTO GLVchGroup (%1) VALUES (%2)")
            .arg(quoted.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    };
    auto insertNew = db.prepare(insertSql(false));  // a new group: the table's defaults
    if (!insertNew.ok())
        return insertNew.error();
    auto insertKept = db.prepare(insertSql(true));
    if (!insertKept.ok())
        return insertKept.error();
    for (size_t i = 0; i < groups.size(); ++i) {
        const VoucherGroup& g = groups[i];
        const auto stored = kept.constFind(groupKey(g.group));
        Query& insert = stored == kept.constEnd() ? *insertNew : *insertKept;
        insert.bind(1, g.group.trimmed());
        for (int r = 0; r < kRangeRuleCount; ++r) insert.bind(2 + r, g.ranges[size_t(r)].trimmed());
        insert.bind(8, g.type);
        // The list position becomes FOrder, which ReadVoucherGroups sorts by, so the order shown
        // in the editor survives the next read.
        insert.bind(9, int(i));
        // Follows the order of keptColumns, the same one used for reading the values and for
        // building the statement.
        if (stored != kept.constEnd())
            for (size_t c = 0; c < stored->size(); ++c) insert.bind(10 + int(c), (*stored)[c]);
        if (auto r = insert.exec(); !r.ok())
            return r.error();
    }

    // Change methods must name a stored group: the first one, or "记".
    std::vector<MovedAlteration> moved;
    if (db.tableExists(QStringLiteral("FAAlter"))) {
        // The rows went in by list order, so unless a kept column sets the rowid, the lowest one
        // belongs to the first group of the list.
        auto first = db.scalar(QStringLiteral("SELECT FGroup FROM GLVchGroup ORDER BY rowid LIMIT 1"));
        if (!first.ok())
            return first.error();
        const QString fallback = first->isMissing() ? QString::fromUtf8("记") : first->toText();
        QSet<QString> names;
        for (const VoucherGroup& g : groups) names.insert(g.group.trimmed().toUpper());
        auto q = db.prepare(QStringLiteral("SELECT FAlterID, FAlterName, FVchGroup FROM FAAlter ORDER BY FAlterID"));
        if (!q.ok())
            return q.error();
        std::vector<std::pair<std::int64_t, MovedAlteration>> rows;
        auto walked = q->forEach([&] {
            const QString group = q->getText(2);
            // An empty FVchGroup matches no named group, so such a change method is moved too.
            if (!names.contains(group.trimmed().toUpper()))
                rows.push_back({q->getInt(0), {q->getText(1), group, fallback}});
        });
        if (!walked)
            return walked.error();
        // The rows are gathered first and the query reset, so that FAAlter is not updated while a
        // read of it is still open.
        q->reset();
        for (const auto& [id, m] : rows) {
            if (auto r = db.exec(QStringLiteral("UPDATE FAAlter SET FVchGroup = ? WHERE FAlterID = ?"),
                                 {fallback, id});
                !r.ok())
                return r.error();
            moved.push_back(m);
        }
    }
    db::WriteLog(db, logFunctionId, db::LogState::Succeeded);
    // The moved methods are returned only after a successful commit, so the user is not told of
    // changes that were not kept.
    if (auto r = tx.commit(); !r.ok())
        return r.error();
    return moved;
}

}  // namespace qb::voucher
