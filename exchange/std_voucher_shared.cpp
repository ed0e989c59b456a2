/*
 * Reads the accounts, item classes, items, currencies and preferences of a set into memory, so
 * that voucher entries can be looked up without a query for each. The other helpers write an
 * account code with dots at its levels, turn away users who are not administrators, and pass texts
 * to the message boxes and the status line. The dots and the administrator check depend on the
 * current session.
 */
#include "exchange/std_voucher_shared.h"

#include "common/app_session.h"
#include "common/messages.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "db/oplog.h"
#include "exchange/file_text.h"
#include "platform/sql/db.h"
#include "platform/text/gbk_text.h"
#include "voucher/store/voucher_settings.h"

namespace qb::exchange::stdvch {

QString wrapped(const QString& text) { return common::WrapText(text, 34); }

void status(const QString& text) { common::Ui().setStatusText(text); }

// The first failing query ends the reading with its error, so a caller gets complete lookups or
// none. The result is a copy of that moment: accounts or items added later are not seen until it
// is read again.
Result<SetLookups> ReadLookups(Db& db) {
    SetLookups s;
    {
        auto q = db.prepare(QStringLiteral("SELECT FAcctID, FDC, FMutiCls, FQtyAux, FGroup, FQtyUnit FROM GLAcct"));
        if (!q)
            return q.error();
        if (auto r = q->forEach([&] {
                // The side as a number: 1 debit, -1 credit (stored "D"/"C" or 1/-1).
                const QString dc = q->getText(1).trimmed();
                // Whatever is not "D" or "1" counts as credit, a blank side included.
                const int side = dc == QLatin1String("D") || dc == QLatin1String("1") ? 1 : -1;
                // The key is trimmed and in upper case. SetLookups::account() raises the case of
                // what it is asked but does not trim it.
                s.accounts.insert(q->getText(0).trimmed().toUpper(),
                                  {side, q->getBool(2), q->getBool(3), int(q->getInt(4)), q->getText(5)});
            });
            !r)
            return r.error();
    }
    {
        auto q = db.prepare(QStringLiteral("SELECT FClsID, FClsName FROM GLCls ORDER BY FClsID"));
        if (!q)
            return q.error();
        if (auto r = q->forEach([&] {
                const QString name = q->getText(1).trimmed();
                s.classNames.insert(q->getInt(0), name);
                // Rows come in order of FClsID, so the lowest number wins when classes share a
                // name: with 3 and 5 named alike, the name leads to 3, while classNames keeps
                // both.
                if (!s.classIds.contains(name))
                    s.classIds.insert(name, q->getInt(0));
            });
            !r)
            return r.error();
    }
    {
        auto q = db.prepare(QStringLiteral("SELECT FClsID, FObjID, FObjName FROM GLObj"));
        if (!q)
            return q.error();
        if (auto r = q->forEach([&] {
                // The separator in the key keeps class 1 with item "23" apart from class 12 with
                // item "3".
                const QString key = SetLookups::itemKey(q->getInt(0), q->getText(1).trimmed());
                s.items.insert(key);
                s.itemNames.insert(key, q->getText(2));
            });
            !r)
            return r.error();
    }
    {
        auto q = db.prepare(QStringLiteral("SELECT FCyID FROM GLCy"));
        if (!q)
            return q.error();
        if (auto r = q->forEach([&] { s.currencies.insert(q->getText(0).trimmed().toUpper()); }); !r)
            return r.error();
    }
    auto pref = db.prepare(QStringLiteral("SELECT FAssetAc, FDeprAc, FDevalueAc, FBaseCy FROM GLPref LIMIT 1"));
    if (!pref)
        return pref.error();
    auto row = pref->next();
    if (!row)
        return row.error();
    // An empty GLPref is no error: the asset accounts and the base currency then stay blank.
    if (*row) {
        s.assetAc = pref->getText(0).trimmed();
        s.deprAc = pref->getText(1).trimmed();
        s.devalueAc = pref->getText(2).trimmed();
        s.baseCurrency = pref->getText(3).trimmed();
    }
    s.groupVch = voucher::ReadVoucherSettings(db).groupVch;
    return s;
}

// The lengths are running totals in GBK bytes, not the size of each level. With 4, 6, 8 the code
// 10020103 gives bytes 0-3, 4-5 and 6-7, so 1002.01.03.
QString DottedAccountCode(const QString& code) {
    const common::AppSession& s = common::CurrentSession;
    const QByteArray bytes = ToGbk(code);
    if (s.codeLevels < 1 || s.codeLengths[0] <= 0)
        return code;
    QString out = FromGbk(bytes.left(s.codeLengths[0]));
    for (int n = 1; n < s.codeLevels && n < int(s.codeLengths.size()); ++n) {
        const int from = s.codeLengths[std::size_t(n - 1)];
        const int to = s.codeLengths[std::size_t(n)];
        // Stops at the first level the code does not fill, so 100201 gives 1002.01; a total that
        // does not grow also ends the walk.
        if (to <= from || bytes.size() < to)
            break;
        out += QLatin1Char('.') + FromGbk(bytes.mid(from, to - from));
    }
    return out;
}

// True means the user was refused and has been told, so the action must not go on; an
// administrator passes without a message or a log row.
bool RefusedNonAdministrator(Db& db, const QString& log, const QString& what) {
    if (common::CurrentSession.isAdministrator())
        return false;
    common::Ui().beep();
    common::ShowInfo(wrapped(common::CurrentSession.userName + QStringLiteral("：您不是系统管理员。只有系统管理员才能") +
                             what + QStringLiteral("。")));
    db::WriteLog(db, log, 4);
    return true;
}

}  // namespace qb::exchange::stdvch
