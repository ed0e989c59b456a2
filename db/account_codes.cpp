/*
 * Works out the place of an account code in the hierarchy, builds display names from it and
 * matches codes to the special accounts. The level lengths come from CurrentSession, so the same
 * code can have another parent under another session setup. Names are built by walking up with
 * ParentAccountCode and reading each level from GLAcct. The lookups report no errors: a failed
 * query gives the same result as a missing account or name.
 */
#include "db/account_codes.h"

#include "common/app_session.h"
#include "common/text_helpers.h"
#include "db/glpref.h"
#include "platform/sql/db.h"

namespace qb::db {

namespace {

using common::CurrentSession;

// Special accounts are GLPref fields 20..30.
Value specialAccount(Db& db, int index) { return GetPrefOfDatabase(db, index); }

// The account's own name; nullopt when the account is missing.
std::optional<QString> accountName(Db& db, const QString& code) {
    auto q = db.prepare(QStringLiteral("SELECT FAcctName FROM GLAcct WHERE FAcctID = ?"));
    if (!q) return std::nullopt;
    q->bind(1, Value(code));
    auto row = q->next();
    if (!row || !*row) return std::nullopt;
    return q->getText(0);
}

// Walks upwards and puts each parent in front of the path. With the levels 3/5/7, "1010203" leads
// to "10102", then "101", then a blank code that ends the loop.
QString namePath(Db& db, const QString& code, const QString& ownName) {
    QString path = ownName;
    // Each step shortens the code to a shorter level, so the walk ends within
    // the number of levels.
    for (QString c = ParentAccountCode(code); !c.isEmpty(); c = ParentAccountCode(c))
        path = accountName(db, c).value_or(QStringLiteral("?")) + QStringLiteral(" - ") + path;
    return path;
}

}  // namespace

int AccountLevelOfCode(const QString& code) {
    const int levels = std::min(CurrentSession.codeLevels, 6);
    for (int n = 1; n <= levels; ++n)
        if (CurrentSession.codeLengths[n - 1] == code.size()) return n;
    return 0;
}

QString ParentAccountCode(const QString& code) {
    const int levels = std::min(CurrentSession.codeLevels, 6);
    const int len = ByteLen(code);
    // Starts at 2 because a first-level code has no parent. With the levels 3/5/7 a code of 7
    // bytes matches n = 3 and is cut to codeLengths[1], 5 bytes.
    for (int n = 2; n <= levels; ++n)
        if (CurrentSession.codeLengths[n - 1] == len)
            return LeftBytes(code, CurrentSession.codeLengths[n - 2]);
    return QString();
}

bool IsUnderAccount(const QString& code, const QString& parentCode) {
    if (common::IsBlank(parentCode)) return false;
    return code.startsWith(parentCode, Qt::CaseSensitive);
}

bool IsDetailAccount(Db& db, const QString& code) {
    if (!accountName(db, code)) return false;
    // One row is enough, as accounts beneath the code would come next in key order: "101" followed
    // by "10101" is not a detail account, followed by "102" it is. No next row means the last
    // account, which has nothing beneath it.
    auto next = db.scalar(QStringLiteral(
                              "SELECT FAcctID FROM GLAcct WHERE FAcctID > ? ORDER BY FAcctID LIMIT 1"),
                          {Value(code)});
    if (!next) return false;
    if (next->isMissing()) return true;
    return !IsUnderAccount(next->toText(), code);
}

std::int32_t IsMultiClassAccount(Db& db, const QString& code) {
    auto v = db.scalar(QStringLiteral("SELECT FMutiCls FROM GLAcct WHERE FAcctID = ?"),
                       {Value(code)});
    return v && !v->isMissing() && v->toBool() ? -1 : 0;
}

QString AccountNamePath(Db& db, const QString& code) {
    const auto own = accountName(db, code);
    return own ? namePath(db, code, *own) : QString();
}

QString AccountFullName(Db& db, const QString& code, std::int32_t classId,
                        const QString& itemCode, bool itemEvenForMultiClass, bool itemPartOnly) {
    const auto own = accountName(db, code);
    if (!own) return QString();
    QString text = itemPartOnly ? QString() : namePath(db, code, *own);
    // A failed multi-class lookup yields 0, so the account is treated as single-class and the item
    // part is still added.
    if (classId != 0 && (itemEvenForMultiClass || IsMultiClassAccount(db, code) != -1)) {
        auto cls = db.scalar(QStringLiteral("SELECT FClsName FROM GLCls WHERE FClsID = ?"),
                             {Value(classId)});
        if (cls && !cls->isEmpty())
            text += QStringLiteral(" - (") + common::TrimBlanks(cls->toText()) +
                    QStringLiteral(")");
        auto item = db.scalar(
            QStringLiteral("SELECT FObjName FROM GLObj WHERE FClsID = ? AND FObjID = ?"),
            {Value(classId), Value(itemCode)});
        if (item && !item->isEmpty()) text += item->toText();
    }
    return text;
}

int SpecialAccountIndex(Db& db, const QString& code, int firstIndex, int lastIndex,
                        bool smallEnterpriseRegime) {
    if (firstIndex == 0) firstIndex = 20;
    else if (firstIndex == -1) firstIndex = 22;
    if (lastIndex == -1) lastIndex = 30;
    firstIndex = std::max(firstIndex, 20);
    lastIndex = std::min(lastIndex, 30);
    int candidate = 0;
    for (int i = firstIndex; i <= lastIndex; ++i) {
        const QString special = specialAccount(db, i).toText();
        // A blank setting must be skipped: an empty head equals the empty start of every code and
        // would end the search at once.
        if (common::IsBlank(special)) continue;
        if (code.left(special.size()).compare(special, Qt::CaseInsensitive) == 0) {
            candidate = i;
            break;
        }
    }
    if (candidate == 0) return 0;
    // Index 23 is returned under the small-enterprise regime but gives 0 otherwise; 20, 21 and 30
    // pass under both.
    const int excludedFrom = smallEnterpriseRegime ? 24 : 22;
    if (candidate >= excludedFrom && candidate <= 29) return 0;
    return candidate;
}

}  // namespace qb::db
