/*
 * Answers read-only questions about accounts, items, print formats and stored vouchers for the
 * voucher code. The account text is built from the account's name path and the names of the
 * entry's items, in an order given by digits. Several lookups keep the caller's current error and
 * answer a failed read like a missing row. The search for a module's voucher hands its error back
 * instead, and the account-rights check turns one into a refusal.
 */
#include "voucher/store/voucher_lookups.h"

#include "admin/admin_globals.h"
#include "admin/rights.h"
#include "common/ui_service.h"
#include "db/account_codes.h"
#include "db/column_values.h"
#include "db/gloptions.h"
#include "platform/sql/db.h"
#include "voucher/store/voucher_record.h"

#include <array>

namespace qb::voucher {

namespace {

// Item positions of the order characters "1" to "4".
constexpr int kItemKinds = 4;

// The item's name when GLObj holds it (callers keep the current error).
std::optional<QString> itemName(Db& db, std::int32_t cls, const QString& code) {
    auto v = db.scalar(QStringLiteral("SELECT FObjName FROM GLObj WHERE FClsID = ? AND FObjID = ?"),
                       {Value(cls), Value(code)});
    if (!v || v->isMissing()) return std::nullopt;
    return v->toText();
}

// The item kind (0..3) an order character names; -1 for any other character.
int orderKind(QChar c) {
    // Turns '1' into 0 and '4' into 3, which are positions in the arrays of codes and names below.
    return c >= u'1' && c <= u'4' ? c.unicode() - u'1' : -1;
}

}  // namespace

QString EntryAccountFullName(Db& db, const QString& account, const QString& customer,
                             const QString& department, const QString& employee, std::int32_t otherClass,
                             const QString& otherItem, const QString& businessNumber,
                             const QString& itemOrder, bool withCodes) {
    db::KeepCurrentError keep;
    // An account without a name path gives an empty text, whatever items the entry has.
    const QString path = db::AccountNamePath(db, account);
    if (path.isEmpty()) return QString();
    const bool codesWanted = db::GetOption(QStringLiteral("GL_PrintAcctIdInVch")).toBool();

    // Any answer but -1 takes this short way: the path alone, or the code, a blank and the path
    // when both the caller and the option want codes.
    if (db::IsMultiClassAccount(db, account) != -1)
        return withCodes && codesWanted ? account + u' ' + path : path;

    // Several item classes: customer, department, employee, other item.
    const std::array<QString, kItemKinds> codes{customer, department, employee, otherItem};
    std::array<QString, kItemKinds> parts;  // " - " + name, "" when not found
    for (int k = 0; k < kItemKinds; ++k) {
        // Customer, department and employee are classes 1, 2 and 3; the fourth position takes the
        // caller's class, and 0 there means the entry has no other item.
        const std::int32_t cls = k < 3 ? k + 1 : otherClass;
        if (cls == 0) continue;
        if (auto name = itemName(db, cls, codes[k])) parts[k] = QStringLiteral(" - ") + *name;
    }

    // Without an order the item names found above are not used, and the account's full name
    // follows the code directly.
    const QString order = itemOrder.trimmed();
    if (order.isEmpty())
        return account + db::AccountFullName(db, account, 0, QString(), false, false) + u' ' + businessNumber;

    // One pass over the order characters per part added; each bad character
    // beeps once per pass.
    const QString counted = order.left(kItemKinds);
    // Characters after the fourth are ignored, and a digit given twice adds its part twice.
    auto eachInOrder = [&counted](auto&& add) {
        for (QChar c : counted) {
            const int k = orderKind(c);
            if (k < 0) common::Ui().beep();
            else add(k);
        }
    };

    // With codes on, account 1131, order "21", department 02 and customer 001, this gives 1131 -
    // 02 - 001 - path - department name - customer name, then a blank and the business number. An
    // item whose name was not found drops out of both halves.
    QString text;
    if (codesWanted) {
        text = account;
        eachInOrder([&](int k) {
            if (!parts[k].isEmpty()) text += QStringLiteral(" - ") + codes[k];
        });
        text += QStringLiteral(" - ") + path;
    } else {
        text = path;
    }
    eachInOrder([&](int k) { text += parts[k]; });
    return text + u' ' + businessNumber;
}

QString EntryAccountFullName(Db& db, const VoucherEntry& entry, const QString& itemOrder, bool withCodes) {
    // A NULL or empty class becomes 0, which leaves the other item out.
    const std::int32_t cls = entry.FClsID.isNull() || entry.FClsID.isEmpty() ? 0 : std::int32_t(entry.FClsID.toInt());
    return EntryAccountFullName(db, entry.FAcctID, entry.FCustID, entry.FDeptID, entry.FEmplID, cls,
                                entry.FObjID, entry.FTransID, itemOrder, withCodes);
}

bool IsBankAccount(Db& db, const QString& account) {
    db::KeepCurrentError keep;
    QStringList marks;
    // Either column may be missing from a set; those present are joined with OR, so one mark that
    // is set is enough. With neither column no account is a bank account.
    for (const char* column : {"FIsBankAc", "FBank"})
        if (db.columnExists(QStringLiteral("GLAcct"), QString::fromLatin1(column)))
            marks << QStringLiteral("COALESCE(%1, 0) <> 0").arg(QString::fromLatin1(column));
    if (marks.isEmpty()) return false;
    auto v = db.scalar(QStringLiteral("SELECT 1 FROM GLAcct WHERE FAcctID = ? AND (%1)").arg(marks.join(" OR ")),
                       {Value(account)});
    return v && !v->isMissing();
}

std::optional<std::int32_t> SeekDefaultPrintFormat(Db& db, std::int16_t kind, std::int16_t type) {
    db::KeepCurrentError keep;
    const QString table = QStringLiteral("GLPrnFormat");
    // A set whose format table lacks one of these columns has no default to offer.
    for (const char* column : {"FNote", "fType", "FDefaultID"})
        if (!db.columnExists(table, QString::fromLatin1(column))) return std::nullopt;
    // Every row of the pair carries the pair's default; the first in key
    // order answers.  An unreadable default counts as 0.
    auto def = db.scalar(QStringLiteral("SELECT COALESCE(FDefaultID, 0) FROM GLPrnFormat "
                                        "WHERE FNote = ? AND fType = ? ORDER BY FID LIMIT 1"),
                         {Value(int(kind)), Value(int(type))});
    if (!def || def->isMissing()) return std::nullopt;
    const std::int32_t id = std::int32_t(def->toInt());
    // The default must itself be a format of the same pair. If the rows name 7 and the pair has no
    // row with FID 7, the answer is nullopt and not 7.
    auto found = db.scalar(QStringLiteral("SELECT 1 FROM GLPrnFormat WHERE FNote = ? AND fType = ? AND FID = ?"),
                           {Value(int(kind)), Value(int(type)), Value(id)});
    if (!found || found->isMissing()) return std::nullopt;
    return id;
}

bool ItemExists(Db& db, std::int32_t itemClass, const QString& code) {
    db::KeepCurrentError keep;
    return itemName(db, itemClass, code).has_value();
}

// Looks at entry 0 for the module code and passes over voided vouchers, so a module whose voucher
// was voided counts as having none. No row gives an empty optional, while a failed read gives an
// error that callers must keep apart from it.
Result<std::optional<ModuleVoucher>> FindModuleVoucher(Db& db, int period, const QString& module) {
    auto q = db.prepare(QStringLiteral("SELECT FGroup, FNum, FPosted FROM GLVch WHERE FPeriod = ? AND FModule = ? "
                                       "AND FEntryID = 0 AND IFNULL(FDeleted, 0) = 0 LIMIT 1"));
    if (!q)
        return q.error();
    q->bind(1, period).bind(2, module);
    auto more = q->next();
    if (!more)
        return more.error();
    if (!*more)
        return std::optional<ModuleVoucher>();
    return std::optional<ModuleVoucher>(ModuleVoucher{q->value(0).toText(), int(q->value(1).toInt()), q->value(2).toBool()});
}

// Passes a read error on rather than answering false, which would read as no voucher made yet.
Result<bool> HasModuleVoucher(Db& db, int period, const QString& module) {
    auto found = FindModuleVoucher(db, period, module);
    if (!found)
        return found.error();
    return found->has_value();
}

// An empty text means the voucher may be used; any other text is the refusal for the user, naming
// period, word and number.
QString ForbiddenVoucherText(Db& db, int period, const QString& group, int number) {
    // With account rights switched off nothing is read and every voucher passes.
    if (!admin::AcctRightsOn)
        return QString();
    QString key = QString::fromUtf8("在第") + QString::number(period) + QString::fromUtf8("期 ");
    if (!group.trimmed().isEmpty())
        key += group + QString::fromUtf8("字");
    key += QString::fromUtf8("第") + QString::number(number) + QString::fromUtf8("号凭证中");
    // Accounts that cannot be read cannot be shown to be allowed: the
    // voucher is refused, never let through.
    const QString unread = key + QString::fromUtf8("的科目无法读取，不能确认您有权使用。");
    auto q = db.prepare(QStringLiteral("SELECT FAcctID FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ? "
                                       "ORDER BY FEntryID"));
    if (!q)
        return unread;
    q->bindAll({period, group, number});
    // Stops at the first account the user has no right to. Running out of rows without one allows
    // the voucher, and so does a key that has no rows at all.
    while (true) {
        auto more = q->next();
        if (!more)
            return unread;
        if (!*more)
            return QString();
        if (!admin::HasAccountRight(q->getText(0)))
            return key + QString::fromUtf8("有您无权使用的科目。");
    }
}

}  // namespace qb::voucher
