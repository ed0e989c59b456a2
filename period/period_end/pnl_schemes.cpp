/*
 * Supplies the account mapping of the profit-and-loss transfer and keeps named versions of it in
 * the database. A default mapping pairs the detail accounts of one class range with the first
 * detail account found for the earnings account. Schemes are stored as a name in Saveformat and
 * its lines in SaveformatEntry, and both tables are changed inside one write transaction.
 * MappingOf reduces the edited rows to the pairs of account and target.
 */
#include "period/period_end/pnl_schemes.h"

#include "db/account_codes.h"
#include "platform/sql/db.h"

namespace qb::period {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Accounts of the class range with their names, keeping the detail ones:
// the next code in key order does not lie under the code.
Result<std::vector<std::pair<QString, QString>>> DetailAccountsOf(Db& db, int from, int to) {
    // Accounts outside the range are read as well, because the following code decides whether an
    // account is a detail one. A missing class becomes 0, outside the ranges used here.
    auto q = db.prepare("SELECT FAcctID, coalesce(FAcctName, ''), coalesce(FGroup, 0) FROM GLAcct ORDER BY FAcctID");
    if (!q)
        return q.error();
    std::vector<std::pair<QString, QString>> out;
    QString previous, previousName;
    bool previousIn = false;
    // Judges the previous account once its successor is known; an empty `next` marks the end of
    // the list. With 501, 50101 and 502 in range, 501 is dropped when 50101 arrives, 50101 is kept
    // when 502 arrives, and the last call keeps 502.
    auto flush = [&](const QString& next) {
        if (previousIn && (next.isEmpty() || !db::IsUnderAccount(next, previous)))
            out.emplace_back(previous, previousName);
    };
    if (auto r = q->forEach([&] {
            const QString code = q->getText(0);
            flush(code);
            const int group = int(q->getInt(2));
            previous = code;
            previousName = q->getText(1);
            // The upper bound is exclusive: 300 to 400 takes class 399 but not 400.
            previousIn = group >= from && group < to;
        });
        !r)
        return r.error();
    flush(QString());
    return out;
}

}  // namespace

// Gives "code(name)" texts for the earnings account itself, if it is a detail account, or for the
// detail accounts under it. A blank earnings account gives an empty list, not an error.
Result<QStringList> TransferTargets(Db& db, const QString& earnAccount) {
    auto accounts = DetailAccountsOf(db, 300, 400);
    if (!accounts)
        return accounts.error();
    QStringList out;
    const QString earn = earnAccount.trimmed();
    for (const auto& [code, name] : *accounts) {
        if (!earn.isEmpty() && (code.compare(earn, Qt::CaseInsensitive) == 0 || db::IsUnderAccount(code, earn)))
            out << code + u("(") + name + u(")");
    }
    return out;
}

Result<std::vector<TransferMappingRow>> DefaultTransferMapping(Db& db, const QString& earnAccount) {
    auto targets = TransferTargets(db, earnAccount);
    if (!targets)
        return targets.error();
    auto accounts = DetailAccountsOf(db, 500, 600);
    if (!accounts)
        return accounts.error();
    std::vector<TransferMappingRow> rows;
    // value(0) yields an empty string when there are no targets, so the rows then come back
    // without a target.
    for (const auto& [code, name] : *accounts)
        rows.push_back({code, name, targets->value(0)});
    return rows;
}

Result<QStringList> TransferSchemeNames(Db& db) {
    auto q = db.prepare("SELECT FName FROM Saveformat ORDER BY rowid");
    if (!q)
        return q.error();
    QStringList names;
    if (auto r = q->forEach([&] { names << q->getText(0); }); !r)
        return r.error();
    return names;
}

Result<std::vector<TransferMappingRow>> LoadTransferScheme(Db& db, const QString& name) {
    // The inner join leaves out scheme lines whose account is no longer in GLAcct.
    auto q = db.prepare("SELECT e.FAcctID, coalesce(a.FAcctName, ''), coalesce(e.FAcctID2, '') FROM SaveformatEntry e "
                        "JOIN GLAcct a ON a.FAcctID = e.FAcctID WHERE e.FName = ? ORDER BY e.FAcctID");
    if (!q)
        return q.error();
    q->bind(1, name);
    std::vector<TransferMappingRow> rows;
    if (auto r = q->forEach([&] { rows.push_back({q->getText(0), q->getText(1), q->getText(2)}); }); !r)
        return r.error();
    return rows;
}

Result<void> SaveTransferScheme(Db& db, const QString& name, bool isNew, const std::vector<TransferMappingRow>& rows) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // Checked inside the write transaction, so the answer still holds when the rows are written. A
    // new scheme must not exist yet, and an existing one must still be there.
    auto exists = db.scalar("SELECT EXISTS (SELECT 1 FROM Saveformat WHERE FName = ?)", {name});
    if (!exists)
        return exists.error();
    if (isNew && exists->toBool())
        return Error::data(u("方案名称已经存在！"));
    if (!isNew && !exists->toBool())
        return Error::data(u("方案名称可能被其他用户删除！"));
    if (isNew) {
        if (auto r = db.exec("INSERT INTO Saveformat (FName) VALUES (?)", {name}); !r)
            return r.error();
    }
    // The old lines are removed first, so `rows` must be the complete scheme; an empty list leaves
    // the name without lines.
    if (auto r = db.exec("DELETE FROM SaveformatEntry WHERE FName = ?", {name}); !r)
        return r.error();
    auto q = db.prepare("INSERT INTO SaveformatEntry (FName, FAcctID, FAcctID2) VALUES (?, ?, ?)");
    if (!q)
        return q.error();
    for (const TransferMappingRow& row : rows) {
        q->reset();
        q->bind(1, name).bind(2, row.account.trimmed()).bind(3, row.target.trimmed());
        if (auto r = q->exec(); !r)
            return r.error();
    }
    return tx.commit();
}

// A name that does not exist matches no rows, and the call still succeeds.
Result<void> DeleteTransferScheme(Db& db, const QString& name) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    if (auto r = db.exec("DELETE FROM SaveformatEntry WHERE FName = ?", {name}); !r)
        return r.error();
    if (auto r = db.exec("DELETE FROM Saveformat WHERE FName = ?", {name}); !r)
        return r.error();
    return tx.commit();
}

std::vector<PnlMappingRow> MappingOf(const std::vector<TransferMappingRow>& rows) {
    std::vector<PnlMappingRow> out;
    out.reserve(rows.size());
    for (const TransferMappingRow& r : rows)
        out.push_back({r.account, r.target});
    return out;
}

}  // namespace qb::period
