/*
 * Builds the SQL conditions that divide voucher lines between their breakdown's items and their
 * own, by a rule read from the database.
 */
#include "books/items/unposted_item_lines.h"

#include "books/shell/book_settings.h"
#include "platform/sql/db.h"

namespace qb::books {

QString UnpostedItemLines::breakdownItems(const QString& vch) const {
    if (!byBreakdown)
        return QStringLiteral("0");
    return QStringLiteral("(COALESCE(TRIM(%1.FModule), '') <> '' AND EXISTS (SELECT 1 FROM GLAcct AS ma WHERE "
                          "ma.FAcctID = %1.FAcctID AND COALESCE(ma.FMutiCls, 0)))")
        .arg(vch);
}

QString UnpostedItemLines::ownItems(const QString& vch) const {
    if (!byBreakdown)
        return QStringLiteral("1");
    // Both parts of the breakdown condition are true or false even for null columns, so NOT gives
    // its exact complement.
    return QStringLiteral("NOT ") + breakdownItems(vch);
}

UnpostedItemLines ReadUnpostedItemLines(Db& db) {
    UnpostedItemLines rule;
    const QString option = OptionValue(db, "GL_UseInputMobjForJZVch", Value()).toText().trimmed();
    // Without FMutiCls the breakdown condition would name a missing column.
    rule.byBreakdown = option.compare(QStringLiteral("YES"), Qt::CaseInsensitive) != 0 &&
                       db.columnExists(QStringLiteral("GLAcct"), QStringLiteral("FMutiCls"));
    return rule;
}

}  // namespace qb::books
