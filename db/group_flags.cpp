/*
 * Turns a flag index into a Q_Control column name and reads that column from the table's last row.
 * A failed step on the way ends in false, so sets with no template or an older table stay
 * unrestricted. GroupControlApplies reads twice, first the template-in-use flag and then the one
 * asked for.
 */
#include "db/group_flags.h"

#include "db/current_db.h"
#include "platform/sql/db.h"

namespace qb::db {

namespace {

const char* flagColumn(int index) {
    switch (index) {
    case kFlagCheckBeforePost: return "CheckBeforePost";
    case kFlagForbidUnpost: return "IsForbidUNpost";
    case kFlagForbidUnsettle: return "IsForbidUnSettle";
    case kFlagExplanationEachEntry: return "ExplanationEachEntry";
    case kFlagVoucherSettleType: return "VoucherSettleType";
    case kFlagClosePnl: return "ClosePnl";
    case kFlagStopAllCheck: return "StopAllCheck";
    case kFlagUseModel: return "FIsUseModel";
    default: return nullptr;
    }
}

}  // namespace

bool GetControlFlag(Db& db, int index) {
    const char* column = flagColumn(index);
    if (!column) return false;
    const QString table = QStringLiteral("Q_Control");
    const QString name = QString::fromLatin1(column);
    // The column is looked up as well as the table, because a Q_Control table may exist without
    // this flag.
    if (!db.tableExists(table) || !db.columnExists(table, name)) return false;
    // The last row written: the import deletes the old rows and writes one.
    const auto v = db.scalar(QStringLiteral("SELECT ") + Db::quoteName(name) +
                             QStringLiteral(" FROM Q_Control ORDER BY rowid DESC LIMIT 1"));
    if (!v || v->isMissing()) return false;
    return v->toBool();
}

bool GetControlFlag(int index) {
    Db* db = CurrentDb();
    return db ? GetControlFlag(*db, index) : false;
}

bool GroupControlApplies(Db& db, int index) {
    // With FIsUseModel 0 and IsForbidUNpost 1 the result is false: a stored restriction has no
    // effect until the template is in use.
    return GetControlFlag(db, kFlagUseModel) && GetControlFlag(db, index);
}

}  // namespace qb::db
