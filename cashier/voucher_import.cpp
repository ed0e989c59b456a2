#include "cashier/voucher_import.h"

#include "admin/rights.h"
#include "books/shell/book_settings.h"
#include "cashier/cashier_close.h"
#include "cashier/cashier_prefs.h"
#include "db/calendar.h"
#include "platform/sql/db.h"
#include "voucher/journal/journal_selection.h"

#include <QHash>

namespace qb::cashier {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

QString blankToSpace(const QString& s) {
    return s.isEmpty() ? QStringLiteral(" ") : s;
}

// The journal row of a voucher entry: the one that carries its link
// (period, word, number, entry), whatever its date, so a voucher whose date
// changed after an import still finds its row.  Should a journal hold two
// (an earlier build added one a date change), the one on the entry's date
// comes first.  Binds period, (word,) number, entry and the entry's date.
QString linkedRow(bool blankWord) {
    return QStringLiteral(" WHERE FPeriod = ? AND %1 AND FNum = ? AND FEntryID = ? "
                          "ORDER BY FDate = ? DESC, FDate, FOrderID LIMIT 1")
        .arg(blankWord ? QStringLiteral("FGroup IN ") + QLatin1String(kBlankGroupList) : QStringLiteral("FGroup = ?"));
}

// The statements of linkedRow over one column list: in a set without
// voucher groups a blank word matches any blanks (the entry dialogs store
// one or none, the vouchers four).
class LinkedRowQuery {
public:
    LinkedRowQuery(Db& db, const QString& head, bool voucherGroups) : m_groups(voucherGroups) {
        if (auto q = db.prepare(head + linkedRow(false)))
            m_exact.emplace(std::move(*q));
        else
            m_error = q.error();
        if (!voucherGroups) {
            if (auto q = db.prepare(head + linkedRow(true)))
                m_blank.emplace(std::move(*q));
            else
                m_error = q.error();
        }
    }
    bool ok() const { return m_exact && (m_groups || m_blank); }
    const Error& error() const { return m_error; }
    // The statement for the entry, bound and ready to step.
    Query& bound(const VoucherImportEntry& e) {
        const bool blank = !m_groups && e.group.trimmed().isEmpty();
        Query& q = blank ? *m_blank : *m_exact;
        q.reset();
        if (blank)
            q.bindAll({e.period, e.number, e.entry, e.date});
        else
            q.bindAll({e.period, e.group, e.number, e.entry, e.date});
        return q;
    }

private:
    bool m_groups;
    std::optional<Query> m_exact, m_blank;
    Error m_error;
};

// A journal row j whose link names no voucher entry of the journal's
// accounts (cash accounts, or bank accounts): the voucher deleted for good,
// renumbered by a move into another period, or saved again with its entries
// in another order, so that the link's entry is now another account's line.
// A blank word looks for a voucher without group in any blanks.  Its
// parameters (goneParams) say whether the set keeps voucher groups and name
// the cash accounts.
// With `anyAccount` a row is gone only when no voucher entry at all carries
// its link.
QString voucherGone(JournalKind kind, bool anyAccount = false) {
    const QString journalAccount =
        anyAccount ? QStringLiteral("1 = 1")
        : kind == JournalKind::Bank
            ? QStringLiteral("v.FAcctID IN (SELECT FAcctID FROM GLAcct WHERE IFNULL(FIsBankAc, 0) <> 0)")
            : QStringLiteral("substr(v.FAcctID, 1, length(?)) = ? COLLATE NOCASE");
    const QString sameEntry = QStringLiteral("v.FPeriod = j.FPeriod AND v.FNum = j.FNum AND v.FEntryID = j.FEntryID AND ") +
                              journalAccount;
    return QStringLiteral("(TRIM(IFNULL(j.FGroup, '')) <> '' OR (? = 0 AND IFNULL(j.FNum, 0) > 0)) AND "
                          "NOT EXISTS (SELECT 1 FROM GLVch v WHERE %1 AND v.FGroup = j.FGroup) AND "
                          "(TRIM(IFNULL(j.FGroup, '')) <> '' OR NOT EXISTS (SELECT 1 FROM GLVch v WHERE %1 AND "
                          "v.FGroup IN %2))")
        .arg(sameEntry, QLatin1String(kBlankGroupList));
}

Params goneParams(JournalKind kind, bool voucherGroups, const QString& cashAccount, bool anyAccount = false) {
    Params p{voucherGroups ? 1 : 0};
    if (kind != JournalKind::Bank && !anyAccount)
        p.insert(p.end(), {cashAccount, cashAccount, cashAccount, cashAccount});
    return p;
}

// What a row takes of a voucher entry: its base amounts, or, when the entry
// has a foreign amount, that amount on the side of its base amount.
std::pair<Money, Money> rowAmounts(Money baseDebit, Money baseCredit, Money foreign) {
    if (foreign.isZero())
        return {baseDebit, baseCredit};
    return baseDebit.isZero() ? std::make_pair(Money(), foreign) : std::make_pair(foreign, Money());
}

QString entryName(int period, const QString& group, int number, int entry) {
    return u("第") + QString::number(period) + u("期") + group + u("字") + QString::number(number) + u("号") +
           u("第") + QString::number(entry + 1) + u("条分录");
}

// The key of a row offered as a moved voucher's: account, word and entry.
QString movedKey(const QString& account, const QString& group, int entry) {
    return account.trimmed().toUpper() + QLatin1Char('\n') + group.trimmed().toUpper() + QLatin1Char('\n') +
           QString::number(entry);
}

// The key of a row offered to another entry of its own voucher: account,
// period, word and number.
QString sameVoucherKey(const QString& account, int period, const QString& group, int number) {
    return account.trimmed().toUpper() + QLatin1Char('\n') + QString::number(period) + QLatin1Char('\n') +
           group.trimmed().toUpper() + QLatin1Char('\n') + QString::number(number);
}

}  // namespace

QString VoucherImportEntry::question() const {
    return entryName(period, group, number, entry) + u("已经存在对应日记账记录，是否覆盖，请确认？");
}

QString VoucherImportPlan::movedQuestion(const VoucherImportEntry& e) const {
    const MovedJournalRow r = movedRows.value(e.movedRow);
    QString q = entryName(r.period, r.group, r.number, r.entry) + u("的日记账记录（") +
                r.date.toString(QStringLiteral("yyyy-MM-dd")) + u("）已找不到对应的凭证，") +
                entryName(e.period, e.group, e.number, e.entry) + u("是否就是该凭证移来的？");
    if (r.locked)
        return q + u(r.reconciled ? "该记录已勾对" : "该记录已轧账") +
               u("，不能覆盖：选“是”不引入本分录，选“否”作为新记录引入。");
    return q + u("选“是”用本分录覆盖该记录，选“否”作为新记录引入。");
}

std::optional<VoucherImportEntry> VoucherImportPlan::movedAnswer(const VoucherImportEntry& e, bool yes) const {
    VoucherImportEntry out = e;
    if (!yes) {
        out.action = VoucherImportEntry::Action::Add;
        out.movedRow = 0;
        return out;
    }
    if (movedRows.value(e.movedRow).locked)
        return std::nullopt;
    out.action = VoucherImportEntry::Action::TakeMoved;
    return out;
}

QString ReconciledRowsNotice(int entries) {
    return QString::number(entries) + u(kReconciledRowsText);
}

basedata::BoundSql JournalImportCondition(const VoucherImportFilter& filter,
                                          const std::vector<voucher::QueryField>& fields) {
    basedata::BoundSql q;
    q.sql = QStringLiteral(" (");
    switch (filter.post) {
    case voucher::PostFilter::Posted: q.sql += QStringLiteral("IFNULL(GLVch.FPosted, 0) <> 0"); break;
    case voucher::PostFilter::All: q.sql += QStringLiteral("1 = 1"); break;
    default: q.sql += QStringLiteral("IFNULL(GLVch.FPosted, 0) = 0"); break;
    }
    if (filter.check == voucher::CheckFilter::Checked)
        q.sql += QStringLiteral(" AND (GLVch.FChecker IS NOT NULL AND GLVch.FChecker <> '')");
    else if (filter.check == voucher::CheckFilter::Unchecked)
        q.sql += QStringLiteral(" AND (GLVch.FChecker IS NULL OR GLVch.FChecker = '')");
    const basedata::BoundSql rows = voucher::ConditionGroup(filter.conditions, fields);
    q.sql += rows.sql + QStringLiteral(") ");
    q.params = rows.params;
    const admin::SqlCondition preparer = admin::PreparerFilterClause(QStringLiteral("GLVch"));
    q.sql += preparer.sql;
    q.params.insert(q.params.end(), preparer.params.begin(), preparer.params.end());
    return q;
}

QString ClosedDateNotice(int entries, const QDate& closed) {
    return QString::number(entries) + u("条分录的日期小于或等于系统轧账日期( ") +
           closed.toString(QStringLiteral("yyyy-MM-dd")) + u(" )，没有引入。");
}

QString VoucherImportDoneText(int written) {
    return u("引入了") + QString::number(written) + u("条日记账资料（只引入扎账期数后的一期或二期期间数据）。");
}

Result<VoucherImportPlan> PlanVoucherImport(Db& db, JournalKind kind, const QString& currency, const QDate& start,
                                            const basedata::BoundSql& filter) {
    VoucherImportPlan plan;
    auto closed = CashierClosedDate(db);
    if (!closed)
        return closed.error();
    plan.closedDate = *closed;
    auto prefs = ReadCashierPrefs(db);
    if (!prefs)
        return prefs.error();
    const bool bank = kind == JournalKind::Bank;
    const QString table = JournalTable(kind);
    QString sql = QStringLiteral("SELECT FDate, FPeriod, FGroup, FNum, FEntryID, FAcctID, FDebit, FCredit, FFcyAmt "
                                 "FROM GLVch WHERE ");
    Params params;
    if (bank) {
        sql += QStringLiteral("FAcctID IN (SELECT FAcctID FROM GLAcct WHERE IFNULL(FIsBankAc, 0) <> 0)");
    } else {
        sql += QStringLiteral("substr(FAcctID, 1, length(?)) = ? COLLATE NOCASE");
        params = {prefs->cashAccount, prefs->cashAccount};
    }
    sql += QStringLiteral(" AND IFNULL(FModule, '') <> 'RA' AND FDate >= ? AND IFNULL(FDeleted, 0) = 0 AND");
    params.emplace_back(start);
    sql += filter.sql;
    params.insert(params.end(), filter.params.begin(), filter.params.end());
    sql += QStringLiteral(" AND FCyID = ? ORDER BY FDate, FPeriod, FGroup, FNum, FEntryID");
    params.emplace_back(currency);

    int year = prefs->currentYear;
    const int n = db::PeriodsInYear(db, year);
    auto last = LastClosedCashierPeriod(db, prefs->currentYear, bank ? 2 : 1);
    if (!last)
        return last.error();
    const bool lastPeriodOnly = *last + 1 == n;
    const int highest = lastPeriodOnly ? *last + 1 : *last + 2;
    const QDate yearEnd = db::PeriodDate(db, prefs->currentYear, n, 0);
    const bool overwrite = books::OptionValue(db, "TR_OverWriteTrRecOnImp", false).toBool();
    const auto onClosedDate = [&](const QDate& d) { return plan.closedDate.isValid() && d <= plan.closedDate; };

    // The rows whose voucher entry is gone, in date order: each is offered
    // once, to an entry without a row of its own voucher and account (its
    // entries saved again in another order), else, when no entry carries its
    // link at all, to one with its account, word and entry number (its
    // voucher moved), one of the same amounts first.
    struct GoneRow {
        std::int64_t rowid;
        Money debit, credit;
        bool offered = false;
    };
    std::vector<GoneRow> goneRows;
    QHash<QString, std::vector<std::size_t>> gone, goneInVoucher;
    {
        auto q = db.prepare(QStringLiteral("SELECT j.rowid, j.FAcctID, j.FPeriod, j.FGroup, j.FNum, j.FEntryID, j.FDate, "
                                           "IFNULL(j.FBeenClosed, 0), %1, j.FDebit, j.FCredit, CASE WHEN %4 THEN 1 "
                                           "ELSE 0 END FROM %2 j WHERE j.FCyID = ? AND %3 ORDER BY j.FDate, j.FOrderID")
                                .arg(bank ? QStringLiteral("IFNULL(j.FChecked, 0) <> 0 OR IFNULL(j.FAutoChecked, 0) <> 0")
                                          : QStringLiteral("0"),
                                     table, voucherGone(kind), voucherGone(kind, true)));
        if (!q)
            return q.error();
        Params p = goneParams(kind, prefs->voucherGroups, prefs->cashAccount, true);
        p.push_back(currency);
        const Params g = goneParams(kind, prefs->voucherGroups, prefs->cashAccount);
        p.insert(p.end(), g.begin(), g.end());
        q->bindAll(p);
        if (auto r = q->forEach([&] {
                MovedJournalRow row;
                row.period = int(q->getInt(2));
                row.group = q->getText(3);
                row.number = int(q->getInt(4));
                row.entry = int(q->getInt(5));
                row.date = q->getDate(6);
                row.reconciled = q->getInt(8) != 0;
                row.locked = q->getInt(7) != 0 || onClosedDate(row.date) || row.reconciled;
                const std::int64_t rowid = q->getInt(0);
                plan.movedRows.insert(rowid, row);
                goneRows.push_back({rowid, q->getMoney(9), q->getMoney(10)});
                if (q->getInt(11) != 0)
                    gone[movedKey(q->getText(1), row.group, row.entry)].push_back(goneRows.size() - 1);
                goneInVoucher[sameVoucherKey(q->getText(1), row.period, row.group, row.number)].push_back(
                    goneRows.size() - 1);
            });
            !r)
            return r.error();
    }

    LinkedRowQuery linked(db,
                          QStringLiteral("SELECT IFNULL(FBeenClosed, 0), FDate, FAcctID, FDebit, FCredit, %1 FROM %2")
                              .arg(bank ? QStringLiteral("IFNULL(FChecked, 0) <> 0 OR IFNULL(FAutoChecked, 0) <> 0")
                                        : QStringLiteral("0"),
                                   table),
                          prefs->voucherGroups);
    if (!linked.ok())
        return linked.error();
    auto q = db.prepare(sql);
    if (!q)
        return q.error();
    q->bindAll(params);
    QHash<QString, QString> groups;  // one text per voucher word
    Result<void> failed;
    if (auto r = q->forEach([&] {
            if (!failed)
                return;
            ++plan.selected;
            VoucherImportEntry e;
            e.date = q->getDate(0);
            e.period = int(q->getInt(1));
            e.number = int(q->getInt(3));
            e.entry = int(q->getInt(4));
            if (e.period > highest || (lastPeriodOnly && yearEnd.isValid() && e.date > yearEnd))
                return;
            const QString group = q->getText(2);
            auto shared = groups.constFind(group);
            if (shared == groups.constEnd())
                shared = groups.insert(group, group);
            e.group = *shared;
            const QString account = q->getText(5);
            Query* existing = &linked.bound(e);
            auto found = existing->next();
            if (!found) {
                failed = found.error();
                return;
            }
            if (!*found) {
                e.action = onClosedDate(e.date) ? VoucherImportEntry::Action::ClosedDate : VoucherImportEntry::Action::Add;
                if (e.action == VoucherImportEntry::Action::Add) {
                    // A row whose voucher entry is gone may be this entry's:
                    // its voucher's entries were saved again in another
                    // order, or its voucher moved.
                    const auto amounts = rowAmounts(q->getMoney(6), q->getMoney(7), q->getMoney(8));
                    auto pickFrom = [&](const QHash<QString, std::vector<std::size_t>>& rows,
                                        const QString& key) -> GoneRow* {
                        auto it = rows.constFind(key);
                        if (it == rows.constEnd())
                            return nullptr;
                        GoneRow* pick = nullptr;
                        for (std::size_t i : *it) {
                            GoneRow& g = goneRows[i];
                            if (g.offered)
                                continue;
                            if (g.debit == amounts.first && g.credit == amounts.second)
                                return &g;
                            if (!pick)
                                pick = &g;
                        }
                        return pick;
                    };
                    GoneRow* pick = pickFrom(goneInVoucher, sameVoucherKey(account, e.period, e.group, e.number));
                    if (!pick)
                        pick = pickFrom(gone, movedKey(account, e.group, e.entry));
                    if (pick) {
                        pick->offered = true;
                        e.action = VoucherImportEntry::Action::AskMoved;
                        e.movedRow = pick->rowid;
                    }
                }
            } else if (existing->getInt(0) != 0 || onClosedDate(existing->getDate(1)) || onClosedDate(e.date)) {
                // A closed row stays, and an open one is not moved onto a
                // closed day.
                e.action = VoucherImportEntry::Action::ClosedRow;
            } else if (existing->getInt(5) != 0) {
                // A reconciled row stays; the run tells of those the entry
                // would change.
                const auto [debit, credit] = rowAmounts(q->getMoney(6), q->getMoney(7), q->getMoney(8));
                const bool same = existing->getDate(1) == e.date &&
                                  existing->getText(2).compare(account, Qt::CaseInsensitive) == 0 &&
                                  existing->getMoney(3) == debit && existing->getMoney(4) == credit;
                e.action = same ? VoucherImportEntry::Action::ClosedRow : VoucherImportEntry::Action::ReconciledRow;
            } else if (overwrite) {
                e.action = VoucherImportEntry::Action::Overwrite;
            } else {
                e.action = VoucherImportEntry::Action::AskOverwrite;
            }
            existing->reset();
            plan.entries.push_back(std::move(e));
        });
        !r)
        return r.error();
    if (!failed)
        return failed.error();
    // Only the rows offered stay in the plan.
    QHash<std::int64_t, MovedJournalRow> offered;
    for (const VoucherImportEntry& e : plan.entries)
        if (e.action == VoucherImportEntry::Action::AskMoved)
            offered.insert(e.movedRow, plan.movedRows.value(e.movedRow));
    plan.movedRows = std::move(offered);
    return plan;
}

Result<int> WriteVoucherImport(Db& db, JournalKind kind, const std::vector<VoucherImportEntry>& accepted,
                               const ImportStep& step) {
    if (accepted.empty())
        return 0;
    const QString table = JournalTable(kind);
    const bool bank = kind == JournalKind::Bank;
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    auto closed = CashierClosedDate(db);
    if (!closed)
        return closed.error();
    auto prefs = ReadCashierPrefs(db);
    if (!prefs)
        return prefs.error();
    const QString reconciled = bank ? QStringLiteral("IFNULL(FChecked, 0) <> 0 OR IFNULL(FAutoChecked, 0) <> 0")
                                    : QStringLiteral("0");
    // The largest order number of each date, read once and counted on.
    QHash<QDate, int> lastOrder;
    {
        auto q = db.prepare(QStringLiteral("SELECT FDate, MAX(FOrderID) FROM %1 GROUP BY FDate").arg(table));
        if (!q)
            return q.error();
        if (auto r = q->forEach([&] { lastOrder.insert(q->getDate(0), int(q->getInt(1))); }); !r)
            return r.error();
    }
    LinkedRowQuery linked(db,
                          QStringLiteral("SELECT rowid, IFNULL(FBeenClosed, 0), FDate, FOrderID, %1 FROM %2")
                              .arg(reconciled, table),
                          prefs->voucherGroups);
    if (!linked.ok())
        return linked.error();
    // The row a moved voucher's entry takes over, as it stands now: still
    // without voucher, open and unreconciled.
    auto movedRow = db.prepare(QStringLiteral("SELECT IFNULL(j.FBeenClosed, 0), j.FDate, j.FOrderID, %1 FROM %2 j "
                                              "WHERE j.rowid = ? AND %3")
                                   .arg(bank ? QStringLiteral("IFNULL(j.FChecked, 0) <> 0 OR IFNULL(j.FAutoChecked, 0) <> 0")
                                             : QStringLiteral("0"),
                                        table, voucherGone(kind)));
    if (!movedRow)
        return movedRow.error();
    auto add = db.prepare(bank ? QStringLiteral("INSERT INTO TRBankJnl (FDate, FSettleDate, FBeenClosed, FOrderID, FPeriod, "
                                                "FGroup, FNum, FEntryID, FAcctID, FCyID, FExp, FDebit, FCredit, FSettleCode, "
                                                "FSettleNo) VALUES (?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                               : QStringLiteral("INSERT INTO TRCashJnl (FDate, FBeenClosed, FOrderID, FPeriod, FGroup, FNum, "
                                                "FEntryID, FAcctID, FCyID, FExp, FDebit, FCredit) VALUES (?, 0, ?, ?, ?, ?, ?, "
                                                "?, ?, ?, ?, ?)"));
    if (!add)
        return add.error();
    auto over = db.prepare(QStringLiteral("UPDATE %1 SET FAcctID = ?, FCyID = ?, FExp = ?, FDebit = ?, FCredit = ?, "
                                          "FDate = ?, FOrderID = ? WHERE rowid = ?")
                               .arg(table));
    if (!over)
        return over.error();
    auto takeOver = db.prepare(QStringLiteral("UPDATE %1 SET FPeriod = ?, FGroup = ?, FNum = ?, FEntryID = ?, FAcctID = ?, "
                                              "FCyID = ?, FExp = ?, FDebit = ?, FCredit = ?, FDate = ?, FOrderID = ? "
                                              "WHERE rowid = ?")
                                   .arg(table));
    if (!takeOver)
        return takeOver.error();
    // The entry as it stands now.
    auto source = db.prepare(QStringLiteral("SELECT FAcctID, FCyID, IFNULL(FExp, ''), FDebit, FCredit, FFcyAmt, "
                                            "IFNULL(FSettleCode, ''), IFNULL(FSettleNo, ''), %1 FROM GLVch WHERE "
                                            "FPeriod = ? AND FGroup = ? AND FNum = ? AND FEntryID = ? AND "
                                            "IFNULL(FDeleted, 0) = 0")
                                 .arg(db.columnExists(QStringLiteral("GLVch"), QStringLiteral("FSettleDate"))
                                          ? QStringLiteral("FSettleDate")
                                          : QStringLiteral("NULL")));
    if (!source)
        return source.error();
    const auto onClosedDate = [&](const QDate& d) { return closed->isValid() && d <= *closed; };
    // The order number of the date for a row that comes to it.
    const auto nextOrder = [&](const QDate& d) {
        const int order = lastOrder.value(d, 0) + 1;
        lastOrder.insert(d, order);
        return order;
    };
    int written = 0, done = 0;
    for (const VoucherImportEntry& e : accepted) {
        if (step && !step(done++, int(accepted.size())))
            return -1;
        using A = VoucherImportEntry::Action;
        const bool isNew = e.action == A::Add;
        const bool isOverwrite = e.action == A::Overwrite || e.action == A::AskOverwrite;
        const bool isMoved = e.action == A::TakeMoved || e.action == A::AskMoved;
        if (!isNew && !isOverwrite && !isMoved)
            continue;
        Query* existing = &linked.bound(e);
        auto found = existing->next();
        if (!found)
            return found.error();
        source->reset();
        source->bindAll({e.period, e.group, e.number, e.entry});
        auto had = source->next();
        if (!had)
            return had.error();
        if (!*had) {
            existing->reset();
            continue;  // the entry went meanwhile
        }
        const QString account = source->getText(0), currency = source->getText(1), description = source->getText(2);
        const Money baseDebit = source->getMoney(3), baseCredit = source->getMoney(4), foreign = source->getMoney(5);
        const QString settleCode = source->getText(6), settleNo = source->getText(7);
        const QDate settleDate = source->getDate(8);
        source->reset();
        if (isNew || isMoved) {
            // Another workstation may have taken the entry over meanwhile,
            // or closed its day.
            const bool taken = *found;
            existing->reset();
            if (taken || onClosedDate(e.date))
                continue;
        }
        if (isMoved) {
            movedRow->reset();
            Params p{e.movedRow};
            const Params g = goneParams(kind, prefs->voucherGroups, prefs->cashAccount);
            p.insert(p.end(), g.begin(), g.end());
            movedRow->bindAll(p);
            auto row = movedRow->next();
            if (!row)
                return row.error();
            if (!*row)
                continue;  // a voucher came back to its link, or the row went
            const bool locked = movedRow->getInt(0) != 0 || onClosedDate(movedRow->getDate(1)) || movedRow->getInt(3) != 0;
            const QDate rowDate = movedRow->getDate(1);
            const int rowOrder = int(movedRow->getInt(2));
            movedRow->reset();
            if (locked)
                continue;
            const auto [debit, credit] = rowAmounts(baseDebit, baseCredit, foreign);
            const int order = rowDate == e.date ? rowOrder : nextOrder(e.date);
            takeOver->reset();
            takeOver->bindAll({e.period, e.group, e.number, e.entry, account, currency, description, debit, credit, e.date,
                               order, e.movedRow});
            if (auto r = takeOver->exec(); !r)
                return r.error();
            ++written;
            continue;
        }
        if (isNew) {
            // A new row takes the own-currency amount on the side of the
            // base amount.
            const Money newDebit = baseDebit.isZero() ? Money() : foreign;
            const Money newCredit = baseDebit.isZero() ? foreign : Money();
            const int order = nextOrder(e.date);
            Params p{e.date};
            if (bank)
                p.emplace_back(settleDate.isValid() ? Value(settleDate) : Value::null());
            p.insert(p.end(), {order, e.period, e.group, e.number, e.entry, account, currency, blankToSpace(description),
                               newDebit, newCredit});
            if (bank) {
                p.emplace_back(blankToSpace(settleCode));
                p.emplace_back(blankToSpace(settleNo));
            }
            add->reset();
            add->bindAll(p);
            if (auto r = add->exec(); !r)
                return r.error();
            ++written;
            continue;
        }
        if (!*found)
            continue;
        const std::int64_t rowid = existing->getInt(0);
        const QDate rowDate = existing->getDate(2);
        // A closed row stays, and so does a reconciled one.
        const bool keptRow = existing->getInt(1) != 0 || onClosedDate(rowDate) || onClosedDate(e.date) ||
                             existing->getInt(4) != 0;
        const int rowOrder = int(existing->getInt(3));
        existing->reset();
        if (keptRow)
            continue;
        const auto [debit, credit] = rowAmounts(baseDebit, baseCredit, foreign);
        // A voucher whose date changed moves its row to that date, after
        // the day's rows.
        const int order = rowDate == e.date ? rowOrder : nextOrder(e.date);
        over->reset();
        over->bindAll({account, currency, description, debit, credit, e.date, order, rowid});
        if (auto r = over->exec(); !r)
            return r.error();
        ++written;
    }
    if (auto r = tx.commit(); !r)
        return r.error();
    return written;
}

}  // namespace qb::cashier
