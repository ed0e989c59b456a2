/*
 * Reconciles an account's bank journal (TRBankJnl) with its bank statement lines (TRBankChkNote).
 * load() reads both tables into compact slots holding a key and marks, and row() fetches the other
 * columns from the database when asked. Hand-made changes collect in m_pending and automatic
 * matches in m_pairs. Both stay in memory until save() writes them in one transaction or cancel()
 * drops them. confirmManual() is the exception: it writes the manually marked rows at once and
 * then reloads. Row numbers passed in are positions in the slots of the last load, so they must
 * not be kept across a reload.
 */
#include "cashier/reconciliation.h"

#include "common/date_helpers.h"
#include "common/number_helpers.h"
#include "db/calendar.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"

#include <QSet>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>

namespace qb::cashier {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The four placeholders stand in the order in which keyParams() returns its values. Any parameter
// of a SET clause comes earlier in the text and so must be bound before them.
const char kByKey[] = " WHERE FAcctID = ? AND FCyID = ? AND FDate = ? AND FOrderID = ?";
// Begins with AND because it is appended to a WHERE clause. A flag that is NULL counts as not
// reconciled, the same as 0.
const char kStillOpen[] = " AND IFNULL(FChecked, 0) = 0 AND IFNULL(FAutoChecked, 0) = 0";

// Stands for a missing date in a slot. As the smallest 32-bit value it sorts before any real day,
// so keys with and without a date can be ordered together.
constexpr std::int32_t kNoDay = std::numeric_limits<std::int32_t>::min();

std::int32_t dayOf(const QDate& d) {
    return d.isValid() ? std::int32_t(d.toJulianDay()) : kNoDay;
}

QDate dateOf(std::int32_t day) {
    return day == kNoDay ? QDate() : QDate::fromJulianDay(day);
}

// The checked flag wins when both are set, so checked = 1 with autoChecked = 1 gives 2, not 1.
std::uint8_t markOf(bool checked, bool autoChecked) {
    // "**" when checked, else "*" when reconciled automatically.
    return checked ? 2 : autoChecked ? 1 : 0;
}

QString markText(std::uint8_t mark) {
    return mark == 2 ? QStringLiteral("**") : mark == 1 ? QStringLiteral("*") : QString();
}

// Holds the file's read lock while many rows are read one at a time, so that
// each read does not take and drop it again (a statement left on its first
// row keeps the lock until it is reset).
class HeldReadLock {
public:
    // The query is kept only if it is standing on a row. If preparing or stepping fails, m_query
    // stays null and the reads that follow go on without a held lock.
    explicit HeldReadLock(Db& db) {
        if (auto q = db.prepare(QStringLiteral("SELECT 1 FROM sqlite_master")); q && q->next().valueOr(false))
            m_query = std::make_unique<Query>(std::move(*q));
    }
    // Resetting the statement ends its read, so the lock lasts as long as the object's scope,
    // early returns included.
    ~HeldReadLock() {
        if (m_query)
            m_query->reset();
    }

private:
    std::unique_ptr<Query> m_query;
};

// The columns a list row shows, as the journal and the statement hold them.
const char kJournalColumns[] = "FSettleDate, FSettleCode, FSettleNo, FDebit, FCredit, FGroup, FNum, FEntryID, FPeriod, "
                               "0, FCheckedDate, FAcctID, FCyID";
// Yields the same thirteen positions as kJournalColumns, since row() reads both by index. The
// single amount is spread over a debit and a credit column by FDC: 80 with 'D' becomes 80 and 0,
// with any other value 0 and 80. Columns one table lacks are filled with NULL or 0 to keep the
// positions aligned.
const char kStatementColumns[] = "NULL, FSettleCode, FSettleNo, CASE WHEN FDC = 'D' THEN FAmount ELSE 0 END, "
                                 "CASE WHEN FDC = 'D' THEN 0 ELSE FAmount END, FVGroup, FVNum, FVEntryID, FVPeriod, "
                                 "FBalance, FCheckedDate, FAcctID, FCyID";

const char* table(ReconList list) {
    return list == ReconList::Journal ? "TRBankJnl" : "TRBankChkNote";
}

// Splits "记-12" into the group before the first "-" and the number after it.
void splitVoucher(const QString& text, QString* group, int* number) {
    // For "记-12" dash is 1, so the group is "记" and the number 12. Without a dash indexOf gives
    // -1, and then left(-1) and mid(0) both return the whole text. Text that is not a number gives
    // 0.
    const int dash = text.indexOf(QLatin1Char('-'));
    *group = text.left(dash);
    *number = text.mid(dash + 1).trimmed().toInt();
}

}  // namespace

// A group without a number still gets its dash, such as "记-", and splitVoucher() reads that back
// as number 0. A row without a group has no voucher, whatever its number.
QString ReconRow::voucherText() const {
    if (group.isEmpty())
        return QString();
    return group + QStringLiteral("-") + (number.isMissing() ? QString() : number.toText());
}

BankReconciliation::BankReconciliation(Db& db) : m_db(db) {}

BankReconciliation::~BankReconciliation() = default;

// Slots store this small index instead of the currency text. Entries are appended and not removed
// or reordered, so an index in a slot, a pending key or a pair keeps naming the same text across
// reloads.
std::uint16_t BankReconciliation::currencyIndex(const QString& currency) {
    for (size_t i = 0; i < m_currencies.size(); ++i)
        if (m_currencies[i] == currency)
            return std::uint16_t(i);
    m_currencies.push_back(currency);
    return std::uint16_t(m_currencies.size() - 1);
}

// Pairs refer to their account through this index, which lets matches made on one account outlive
// a switch to another and still be saved under the right account.
std::uint16_t BankReconciliation::accountIndex(const QString& account) {
    for (size_t i = 0; i < m_accounts.size(); ++i)
        if (m_accounts[i] == account)
            return std::uint16_t(i);
    m_accounts.push_back(account);
    return std::uint16_t(m_accounts.size() - 1);
}

StatementKey BankReconciliation::keyOf(std::uint16_t account, const RowKey& k) const {
    return {m_accounts[account], m_currencies[k.currency], dateOf(k.day), k.order};
}

// Returns the values for kByKey in placeholder order. A missing day is bound as NULL, and in SQL
// "FDate = NULL" is not true for any row, so such a key finds nothing.
std::vector<Value> BankReconciliation::keyParams(std::uint16_t account, const RowKey& k) const {
    const QDate d = dateOf(k.day);
    return {m_accounts[account], m_currencies[k.currency], d.isValid() ? Value(d) : Value::null(), k.order};
}

// Keeps m_pending down to real differences: a mark set back to its stored value removes the entry.
// For a row stored as unmarked, toggling twice adds an entry and then erases it, and save() has
// nothing to write. Marks made by autoMatch() do not pass through here, because m_pairs carries
// them.
void BankReconciliation::setMark(ReconList list, Slot& slot, std::uint8_t mark) {
    slot.mark = mark;
    auto& pending = m_pending[int(list)];
    if (mark == slot.stored)
        pending.erase(slot.key());
    else
        pending[slot.key()] = mark;
}

Result<void> BankReconciliation::load(const QString& account, bool includeReconciled, const ReconOrders& orders) {
    // The changed marks belong to the account they were made on; the pairs
    // carry their account and stay.
    if (account != m_account || m_accounts.empty()) {
        for (auto& pending : m_pending)
            pending.clear();
    }
    m_account = account;
    m_accountIndex = accountIndex(account);
    m_include = includeReconciled;
    m_orders = orders;
    return reload();
}

Result<void> BankReconciliation::reload() {
    for (ReconList list : {ReconList::Journal, ReconList::Statement})
        if (auto r = loadList(list); !r)
            return r;
    return {};
}

// Builds the new list aside and swaps it in once the query has run to its end, so a failed read
// leaves the previous slots in place. Unsaved work is laid over the stored marks on the way: first
// the held sides of pairs, then pending marks.
Result<void> BankReconciliation::loadList(ReconList list) {
    const bool journal = list == ReconList::Journal;
    QString sql = QStringLiteral("SELECT FCyID, FDate, FOrderID, IFNULL(FChecked, 0), IFNULL(FAutoChecked, 0) FROM ") +
                  QLatin1String(table(list)) + QStringLiteral(" WHERE FAcctID = ?");
    if (!m_include)
        sql += QLatin1String(kStillOpen);
    // The orders come from the sorter's item map, never from typed text.
    sql += QStringLiteral(" ORDER BY ") + (journal ? m_orders.journal : m_orders.statement) +
           QStringLiteral(", rowid");
    auto q = m_db.prepare(sql);
    if (!q)
        return q.error();
    q->bind(1, m_account);
    std::vector<Slot> slots;
    // The list stays loaded while the window is open: room for its rows
    // only, counted first, rather than a doubling vector's spare half.
    QString counted = QStringLiteral("SELECT count(*) FROM %1 WHERE FAcctID = ?").arg(QLatin1String(table(list)));
    if (!m_include)
        counted += QLatin1String(kStillOpen);
    // The count uses the same filter as the list query. If it fails, the reserve is skipped and
    // the vector simply grows as rows arrive.
    if (auto n = m_db.scalar(counted, {m_account}); n && n->toInt() > 0)
        slots.reserve(std::size_t(n->toInt()));
    // This object's provisional rows of the list's account, in key order.
    std::vector<RowKey> held;
    for (const Pair& p : m_pairs)
        if (p.account == m_accountIndex && p.held(list))
            held.push_back(p.side(list));
    // binary_search below relies on this order, which must be the same one that RowKey's
    // comparison defines.
    std::sort(held.begin(), held.end());
    auto& pending = m_pending[int(list)];
    QString lastCurrency;
    std::uint16_t currency = 0;
    auto walked = q->forEach([&] {
        Slot r;
        const QString c = q->getText(0);
        // Neighbouring rows often share a currency, so the index is looked up only when the text
        // changes. The test for an empty list forces the lookup on the first row, where an empty
        // currency would otherwise compare equal to the fresh lastCurrency and never be entered in
        // m_currencies.
        if (slots.empty() || c != lastCurrency) {
            currency = currencyIndex(c);
            lastCurrency = c;
        }
        r.currency = currency;
        r.day = dayOf(q->getDate(1));
        r.order = std::int32_t(q->getInt(2));
        r.stored = markOf(q->getBool(3), q->getBool(4));
        r.mark = r.stored;
        // A held pair side takes precedence over a pending mark: the row shows as automatic
        // although the table does not say so yet, and stored keeps the table's own value.
        if (!held.empty() && std::binary_search(held.begin(), held.end(), r.key())) {
            r.mark = kAuto;
            r.provisional = 1;
        } else if (!pending.empty()) {
            // A mark changed in the list and not saved yet stays changed,
            // unless the table now holds it.
            if (auto it = pending.find(r.key()); it != pending.end()) {
                // Happens, for example, after confirmManual(): the pending manual mark now equals
                // the stored one and is dropped, so save() need not write it again.
                if (it->second == r.stored)
                    pending.erase(it);
                else
                    r.mark = it->second;
            }
        }
        slots.push_back(r);
    });
    if (!walked)
        return walked.error();
    m_slots[int(list)] = std::move(slots);
    return {};
}

// Prepares the single-row query of a list on first use and keeps it for later calls, because row()
// may run once per listed row. Returns null if preparing fails, and the next call tries again.
Query* BankReconciliation::reader(ReconList list) const {
    auto& q = m_readers[int(list)];
    if (!q) {
        auto prepared = m_db.prepare(QStringLiteral("SELECT ") +
                                     QLatin1String(list == ReconList::Journal ? kJournalColumns : kStatementColumns) +
                                     QStringLiteral(" FROM ") + QLatin1String(table(list)) + QLatin1String(kByKey));
        if (!prepared)
            return nullptr;
        q = std::make_unique<Query>(std::move(*prepared));
    }
    return q.get();
}

// Works in two stages: key and marks come from the slot, the rest from the table as it is now. If
// the row has been deleted since loading, or the query fails, the result still has its key and
// marks but found is not set. A row number out of range gives a default ReconRow.
ReconRow BankReconciliation::row(ReconList list, int row) const {
    ReconRow r;
    const auto& slots = m_slots[int(list)];
    if (row < 0 || row >= int(slots.size()))
        return r;
    const Slot& s = slots[size_t(row)];
    r.key = keyOf(s.key());
    r.mark = markText(s.mark);
    r.storedMark = markText(s.stored);
    r.provisional = s.provisional;
    Query* q = reader(list);
    if (!q)
        return r;
    // The cached statement may still stand on a row from an earlier call, and SQLite does not
    // accept new bindings until it is reset.
    q->reset();
    q->bindAll(keyParams(s.key()));
    if (auto found = q->next(); found && *found) {
        r.found = true;
        r.settleDate = q->getDate(0);
        r.settleCode = list == ReconList::Statement ? SettleCodeOf(q->getText(1)) : q->getText(1);
        ReadColumns(*q, 2, r.settleNo, r.debit, r.credit);
        // A journal row holding both amounts counts by its debit alone. checkManual() adds up
        // these values, so its totals follow the same rule.
        if (list == ReconList::Journal && !r.debit.isZero())
            r.credit = Money();  // the credit column is shown only without a debit
        r.group = q->getText(5).trimmed();
        r.number = q->value(6);
        r.entry = q->value(7);
        r.period = q->value(8);
        r.balance = q->getMoney(9);
        r.checkedDate = q->getDate(10);
        // The texts as stored.
        r.key.account = q->getText(11);
        r.key.currency = q->getText(12);
    }
    // A statement left on its row would go on holding the read lock after the call, since the
    // reader is kept.
    q->reset();
    return r;
}

QString BankReconciliation::mark(ReconList list, int row) const {
    const auto& slots = m_slots[int(list)];
    return row >= 0 && row < int(slots.size()) ? markText(slots[size_t(row)].mark) : QString();
}

// Counts held sides, not pairs, and covers every account: one whole pair and one pair with a
// released side give 2 + 1 = 3.
int BankReconciliation::provisionalCount() const {
    int n = 0;
    for (const Pair& p : m_pairs)
        n += int(p.journalHeld) + int(p.lineHeld);
    return n;
}

// Switches a row between unmarked and manually marked. An automatic mark is left unchanged and
// reported as AskReleaseAuto, so the caller can ask first and then call releaseAuto().
BankReconciliation::Toggle BankReconciliation::toggle(ReconList list, int row) {
    auto& slots = m_slots[int(list)];
    if (row < 0 || row >= int(slots.size()))
        return Toggle::Nothing;
    Slot& r = slots[size_t(row)];
    if (r.mark == kAuto)
        return Toggle::AskReleaseAuto;
    setMark(list, r, r.mark == kManual ? kNone : kManual);
    m_modified = true;
    return Toggle::Done;
}

// Lets go of one side of the pairs that hold the given keys, in the loaded account only. The other
// side stays held and save() then writes it alone. A pair disappears once both sides are released.
void BankReconciliation::releaseSides(ReconList list, std::vector<RowKey> keys) {
    if (keys.empty())
        return;
    // Sorted once, so that each pair costs a binary search instead of a walk through all keys.
    std::sort(keys.begin(), keys.end());
    for (Pair& p : m_pairs) {
        bool& held = p.held(list);
        if (held && p.account == m_accountIndex && std::binary_search(keys.begin(), keys.end(), p.side(list)))
            held = false;
    }
    std::erase_if(m_pairs, [](const Pair& p) { return !p.journalHeld && !p.lineHeld; });
}

void BankReconciliation::releaseAuto(ReconList list, int row) {
    auto& slots = m_slots[int(list)];
    if (row < 0 || row >= int(slots.size()))
        return;
    Slot& r = slots[size_t(row)];
    // A provisional mark lives in m_pairs, so its side must be released there as well. Otherwise
    // the next reload would find the key still held and show the automatic mark again.
    if (r.provisional) {
        releaseSides(list, {r.key()});
        r.provisional = 0;
    }
    setMark(list, r, kNone);
    m_modified = true;
}

// Sums the manually marked rows of both lists and decides whether they may be confirmed, without
// changing anything. Marked statement lines must balance the marked journal rows. With no
// statement line marked, at least two journal rows must cancel each other out. If either list is
// empty, the default ManualCheck is returned.
BankReconciliation::ManualCheck BankReconciliation::checkManual() const {
    ManualCheck c;
    if (m_slots[0].empty() || m_slots[1].empty())
        return c;
    Money jd, jc, sd, sc;
    int journalMarked = 0, statementMarked = 0;
    HeldReadLock lock(m_db);
    for (ReconList list : {ReconList::Journal, ReconList::Statement}) {
        const auto& slots = m_slots[int(list)];
        for (size_t i = 0; i < slots.size(); ++i) {
            if (slots[i].mark != kManual)
                continue;
            const ReconRow r = row(list, int(i));
            if (list == ReconList::Journal) {
                ++journalMarked;
                jd += r.debit;
                jc += r.credit;
            } else {
                ++statementMarked;
                sd += r.debit;
                sc += r.credit;
            }
        }
    }
    // Refused is set first, so the returns below need only a message, and the two accepted cases
    // switch the kind to Ask.
    c.kind = ManualCheck::Kind::Refused;
    if (journalMarked == 0) {
        c.message = u(kNoJournalMarkedText);
        return c;
    }
    if (statementMarked == 0 && journalMarked <= 1) {
        c.message = u(kNeedTwoJournalRowsText);
        return c;
    }
    if (statementMarked > 0) {
        // The bank books an account the other way round: a receipt is a debit in the journal and a
        // credit on the statement. Journal debits of 500 and credits of 200 give 300, which
        // matches statement credits of 350 and debits of 50.
        if (jd - jc == sc - sd) {
            c.kind = ManualCheck::Kind::Ask;
            c.message = u(kAskManualMatchText);
            return c;
        }
        const auto plain = common::PlainMoneyText;
        c.message = u("银行日记账借方合计：") + plain(jd) + QStringLiteral("\n") + u("银行日记账贷方合计：") +
                    plain(jc) + QStringLiteral("\n") + u("银行日记账借方合计减贷方合计：") + plain(jd - jc) +
                    QStringLiteral("     \n") + u("银行对账单借方合计：") + plain(sd) + QStringLiteral("\n") +
                    u("银行对账单贷方合计：") + plain(sc) + QStringLiteral("\n") +
                    u("银行对账单贷方合计减借方合计：") + plain(sc - sd) + QStringLiteral("     \n");
        return c;
    }
    // Journal rows alone may be confirmed when they offset each other, such as a debit of 500 and
    // a credit of 500.
    if (jd != jc) {
        c.message =
            u("银行日记账借方合计：") + common::PlainMoneyText(jd) + u("不等于贷方合计：") + common::PlainMoneyText(jc);
        return c;
    }
    c.kind = ManualCheck::Kind::Ask;
    c.message = u(kAskJournalOffsetText);
    return c;
}

// Writes the manually marked rows of both lists in one transaction. It does not repeat the sums of
// checkManual(), so the caller has to run that check first. If a row no longer exists, everything
// is rolled back and the result carries a message with ok not set to true; database failures come
// back as an error.
Result<BankReconciliation::Confirmed> BankReconciliation::confirmManual(const QDate& checkDate) {
    Confirmed out;
    {
        WriteTransaction tx(m_db);
        if (!tx.active())
            return tx.beginError();
        bool linked = false;
        QString group;
        int number = 0;
        Value entry, voucherPeriod;
        const auto& jr = m_slots[0];
        for (size_t i = 0; i < jr.size(); ++i) {
            if (jr[i].mark != kManual)
                continue;
            // The voucher as the row holds it now, read under the write.
            const ReconRow r = row(ReconList::Journal, int(i));
            Params p{checkDate};
            for (const Value& v : keyParams(jr[i].key()))
                p.push_back(v);
            // Reconciled by hand: a saved automatic mark the user released
            // and marked by hand goes, as the save would write it.
            auto n = m_db.exec(QStringLiteral("UPDATE TRBankJnl SET FChecked = 1, FAutoChecked = 0, FCheckedDate = ?") +
                                   QLatin1String(kByKey),
                               p);
            if (!n)
                return n.error();
            // No row updated means the key is gone from the table. Going on would confirm one part
            // of a balanced set without the other. The message counts rows from 1, hence i + 1.
            if (*n == 0) {
                tx.rollback();
                out.message = u("列表1中第") + QString::number(i + 1) + u("行，在银行日记账库中不存在！") +
                              u("当日序号：") + QString::number(jr[i].order);
                return out;
            }
            linked = !r.group.isEmpty();
            if (linked) {
                splitVoucher(r.voucherText(), &group, &number);
                entry = r.entry;
                voucherPeriod = r.period;
            }
        }
        const auto& sr = m_slots[1];
        for (size_t i = 0; i < sr.size(); ++i) {
            if (sr[i].mark != kManual)
                continue;
            const StatementKey k = keyOf(sr[i].key());
            // A line linked to a voucher names the voucher's period (its
            // journal row's), which a line the bank booked in a later period
            // than the voucher does not share with its own date; without a
            // link, the period of its date.
            Value period = voucherPeriod;
            if (!linked || voucherPeriod.isMissing()) {
                auto own = db::ReadPeriodOfDate(m_db, k.date);
                if (!own)
                    return own.error();
                period = *own;
            }
            QString sql =
                QStringLiteral("UPDATE TRBankChkNote SET FChecked = 1, FAutoChecked = 0, FCheckedDate = ?, FVPeriod = ?");
            // Values follow the placeholders of the growing SQL text: date, period, then the three
            // voucher fields if linked, then the four key values. That makes nine values with a
            // voucher and six without.
            Params p{checkDate, period};
            if (linked) {
                sql += QStringLiteral(", FVGroup = ?, FVNum = ?, FVEntryID = ?");
                p.push_back(group);
                p.push_back(number);
                p.push_back(entry.isMissing() ? Value::null() : entry);
            }
            for (const Value& v : keyParams(sr[i].key()))
                p.push_back(v);
            auto n = m_db.exec(sql + QLatin1String(kByKey), p);
            if (!n)
                return n.error();
            if (*n == 0) {
                tx.rollback();
                out.message = u("列表2中第") + QString::number(i + 1) + u("行，在银行对账单库中不存在！") +
                              u("银行账号：") + k.account + u(" 币别：") + k.currency + u(" 日期：") +
                              common::FormatDate(k.date) + u(" 序号") + QString::number(k.order);
                return out;
            }
        }
        if (auto c = tx.commit(); !c)
            return c.error();
    }
    // Reached after the transaction's block has closed, so reload() reads the committed rows.
    // Depending on the filter, the confirmed rows now show as stored marks or drop out of the
    // lists.
    out.ok = true;
    m_modified = true;
    if (auto r = reload(); !r)
        return r.error();
    return out;
}

QString BankReconciliation::autoMatchText(int pairs) {
    if (pairs == 0)
        return u(kNoAutoPairText);
    return u("成功对账 ") + QString::number(pairs) + u(" 对对账单记录。");
}

// Goes through the journal in list order and gives each open row the first statement line, by date
// and order number, that passes the settings. Nothing is written to the tables: matches become
// provisional marks plus an entry in m_pairs. Returns the number of new pairs, or 0 if either list
// is empty.
Result<int> BankReconciliation::autoMatch(const AutoMatchSettings& s) {
    auto& jr = m_slots[0];
    auto& sr = m_slots[1];
    if (jr.empty() || sr.empty())
        return 0;
    // The statement list by key, to find a candidate's row in it (four bytes
    // a line while the match runs).
    std::vector<std::uint32_t> byKey(sr.size());
    // Sorting row numbers instead of slots leaves the displayed order of the statement list
    // untouched.
    for (size_t i = 0; i < sr.size(); ++i)
        byKey[i] = std::uint32_t(i);
    std::sort(byKey.begin(), byKey.end(), [&](std::uint32_t a, std::uint32_t b) { return sr[a].key() < sr[b].key(); });
    // Returns a pointer into the statement slots, or null if the key is not listed. The pointers
    // hold because nothing is added to or removed from the slots during the run, and the marks
    // that do change are not part of the key.
    auto lineRow = [&](const RowKey& k) -> Slot* {
        auto it = std::lower_bound(byKey.begin(), byKey.end(), k,
                                   [&](std::uint32_t i, const RowKey& key) { return sr[i].key() < key; });
        return it != byKey.end() && sr[*it].key() == k ? &sr[*it] : nullptr;
    };

    // The journal row as it is stored now.
    auto journal = m_db.prepare(QStringLiteral("SELECT FSettleDate, FSettleCode, FSettleNo, FDebit, FCredit FROM "
                                               "TRBankJnl") +
                                QLatin1String(kByKey));
    if (!journal)
        return journal.error();
    // The candidates of a journal row: open lines of its currency, on the
    // other side, of its amount, within the dates the settings allow, in key
    // order (the index TRBankChkNote_Open answers it).
    auto candidates = m_db.prepare(QStringLiteral("SELECT FCyID, FDate, FOrderID, FSettleCode, FSettleNo FROM "
                                                  "TRBankChkNote WHERE FAcctID = ? AND FCyID = ? AND FDC = ? AND "
                                                  "FAmount = ? AND FDate >= ? AND FDate <= ?") +
                                   QLatin1String(kStillOpen) + QStringLiteral(" ORDER BY FDate, FOrderID"));
    if (!candidates)
        return candidates.error();
    HeldReadLock lock(m_db);
    const QDate earliest(1, 1, 1), latest(9999, 12, 31);
    int pairs = 0;
    for (Slot& j : jr) {
        // Checking stored as well leaves out rows whose stored mark the user has cleared but not
        // yet saved; the table still has them as reconciled.
        if (j.mark != kNone || j.stored != kNone)
            continue;
        const QDate date = dateOf(j.day);
        if (s.endDate.isValid() && date > s.endDate)
            continue;
        journal->reset();
        journal->bindAll(keyParams(j.key()));
        auto found = journal->next();
        if (!found)
            return found.error();
        if (!*found)
            continue;  // gone since loading
        // A row without a settlement date was settled on its own date.
        QDate settleDate = journal->getDate(0);
        if (!settleDate.isValid())
            settleDate = date;
        const QString code = journal->getText(1).trimmed();
        const QString number = journal->getText(2).trimmed();
        const Money debit = journal->getMoney(3);
        const Money credit = journal->getMoney(4);
        journal->reset();
        if (s.sameSettleDate && !settleDate.isValid())
            continue;
        // A receipt pairs with a line the bank credited, a payment with one
        // it debited.
        const bool receipt = !debit.isZero();
        // Starts from the widest range and lets each setting narrow it, both ends included. A row
        // dated the 10th with days = 3 allows the 7th to the 13th, and an end date of the 12th
        // cuts that to the 12th. A negative number of days counts as 0.
        QDate from = earliest, to = s.endDate.isValid() ? s.endDate : latest;
        if (s.withinDays && date.isValid()) {
            from = std::max(from, date.addDays(-qMax(0, s.days)));
            to = std::min(to, date.addDays(qMax(0, s.days)));
        }
        if (s.sameSettleDate) {
            from = std::max(from, settleDate);
            to = std::min(to, settleDate);
        }
        // The limits can exclude each other: a settlement date on the 20th with a window from the
        // 7th to the 13th gives from = 20th and to = 13th, so no line can qualify.
        if (from > to)
            continue;
        candidates->reset();
        candidates->bindAll({m_account, m_currencies[j.currency], QString::fromLatin1(receipt ? "C" : "D"),
                             receipt ? debit : credit, from, to});
        Slot* taken = nullptr;
        for (;;) {
            auto more = candidates->next();
            if (!more)
                return more.error();
            if (!*more)
                break;
            if (s.sameSettleCode) {
                // The statement's code goes through SettleCodeOf() before the comparison, as it
                // does in row(), while the journal's code is used as stored apart from trimming.
                const QString lc = SettleCodeOf(candidates->getText(3).trimmed());
                if (lc != code)
                    continue;
            }
            if (s.sameSettleNo && candidates->getText(4).trimmed() != number)
                continue;
            // Only an unmarked line of the list (the currency text as the
            // list met it).
            const QString c = candidates->getText(0);
            auto cy = std::find(m_currencies.begin(), m_currencies.end(), c);
            if (cy == m_currencies.end())
                continue;
            Slot* line = lineRow({dayOf(candidates->getDate(1)), std::int32_t(candidates->getInt(2)),
                                  std::uint16_t(cy - m_currencies.begin())});
            // The query still returns lines taken earlier in this run, because their marks are not
            // in the table. This test is what keeps one line from being paired with two journal
            // rows.
            if (!line || line->mark != kNone || line->stored != kNone)
                continue;
            taken = line;
            break;
        }
        candidates->reset();
        if (!taken)
            continue;
        // Set directly and not through setMark(), so the rows stay out of m_pending; save() writes
        // them from m_pairs, which also knows the partner.
        j.mark = kAuto;
        j.provisional = 1;
        taken->mark = kAuto;
        taken->provisional = 1;
        m_pairs.emplace_back(m_accountIndex, j.key(), taken->key());
        ++pairs;
    }
    if (pairs > 0)
        m_modified = true;
    return pairs;
}

// Clears the marks of listed rows whose reconciliation date lies between from and to, both days
// included. The tables change only when save() writes the resulting pending marks.
void BankReconciliation::eraseByDate(const QDate& from, const QDate& to) {
    HeldReadLock lock(m_db);
    for (ReconList list : {ReconList::Journal, ReconList::Statement}) {
        auto& slots = m_slots[int(list)];
        for (size_t i = 0; i < slots.size(); ++i) {
            // Only a row reconciled before has a reconciliation date.
            if (slots[i].mark == kNone || slots[i].stored == kNone)
                continue;
            // Slots do not hold this date, so it costs a query per row. The cheaper mark tests
            // come first for that reason.
            const QDate d = row(list, int(i)).checkedDate;
            if (d.isValid() && d >= from && d <= to)
                setMark(list, slots[i], kNone);
        }
    }
    m_modified = true;
}

// Clears the marks of the chosen rows and ignores row numbers outside the lists. The keys of
// provisional rows are gathered first, so that releaseSides() passes over the pairs once per list
// rather than once per row.
void BankReconciliation::eraseSelected(const std::set<int>& journalRows, const std::set<int>& statementRows) {
    for (ReconList list : {ReconList::Journal, ReconList::Statement}) {
        auto& slots = m_slots[int(list)];
        std::vector<RowKey> released;
        for (int i : list == ReconList::Journal ? journalRows : statementRows)
            if (i >= 0 && i < int(slots.size())) {
                Slot& r = slots[size_t(i)];
                if (r.provisional) {
                    released.push_back(r.key());
                    r.provisional = 0;
                }
                setMark(list, r, kNone);
            }
        releaseSides(list, std::move(released));
    }
    m_modified = true;
}

// Writes the pairs, then the pending marks, in one transaction. Pairs, pending marks and slots are
// changed only after the commit has succeeded, so a call that returns an error leaves the unsaved
// work in memory.
Result<void> BankReconciliation::save(const QDate& checkDate) {
    WriteTransaction tx(m_db);
    if (!tx.active())
        return tx.beginError();
    // This window's pairs become final where their rows are still open.  A
    // pair whose other row another workstation reconciled or deleted
    // meanwhile is not made on one side alone: both rows stay open (a side
    // released in the list on its own is still written alone).  A line takes
    // the voucher of its journal row as that row is now, with the row's
    // period (the voucher's); without a voucher, the period of the journal
    // row's date.
    auto voucher =
        m_db.prepare(QStringLiteral("SELECT FGroup, FNum, FEntryID, FPeriod FROM TRBankJnl") + QLatin1String(kByKey));
    if (!voucher)
        return voucher.error();
    const QString openSql = QStringLiteral("SELECT count(*) FROM %1") + QLatin1String(kByKey) + QLatin1String(kStillOpen);
    // False covers both a row that was deleted and one that is already reconciled, as the count is
    // 0 either way.
    auto isOpen = [&](ReconList list, std::uint16_t account, const RowKey& k) -> Result<bool> {
        auto n = m_db.scalar(openSql.arg(QLatin1String(table(list))), keyParams(account, k));
        if (!n)
            return n.error();
        return n->toInt() > 0;
    };
    // Remembers the period of each journal day, so pairs sharing a date look it up once.
    std::map<std::int32_t, int> periods;
    auto periodOf = [&](std::int32_t day) -> Result<int> {
        auto it = periods.find(day);
        if (it == periods.end()) {
            auto p = db::ReadPeriodOfDate(m_db, dateOf(day));
            if (!p)
                return p.error();
            it = periods.emplace(day, *p).first;
        }
        return it->second;
    };
    // The still-open condition is part of the update itself, so a row held on its own that has
    // been reconciled elsewhere is not overwritten. Zero updated rows is not treated as an error
    // here.
    const QString journalSql = QStringLiteral("UPDATE TRBankJnl SET FChecked = 0, FAutoChecked = 1, FCheckedDate = ?") +
                               QLatin1String(kByKey) + QLatin1String(kStillOpen);
    // Each pair is written for its own account, whichever is loaded now.
    for (const Pair& pair : m_pairs) {
        const RowKey journalKey = pair.side(ReconList::Journal);
        const RowKey lineKey = pair.side(ReconList::Statement);
        if (pair.journalHeld && pair.lineHeld) {
            auto journalOpen = isOpen(ReconList::Journal, pair.account, journalKey);
            if (!journalOpen)
                return journalOpen.error();
            auto lineOpen = isOpen(ReconList::Statement, pair.account, lineKey);
            if (!lineOpen)
                return lineOpen.error();
            if (!*journalOpen || !*lineOpen)
                continue;
        }
        if (pair.journalHeld) {
            Params p{checkDate};
            for (const Value& v : keyParams(pair.account, journalKey))
                p.push_back(v);
            if (auto n = m_db.exec(journalSql, p); !n)
                return n.error();
        }
        if (!pair.lineHeld)
            continue;
        // Based on the journal row's day even when only the statement side is still held; the pair
        // keeps the journal key for this.
        auto period = periodOf(pair.journalDay);
        if (!period)
            return period.error();
        QString sql = QStringLiteral("UPDATE TRBankChkNote SET FChecked = 0, FAutoChecked = 1, FCheckedDate = ?, "
                                     "FVPeriod = ?");
        // The second value, p[1], is the period taken from the date. It is replaced below if the
        // voucher has its own period, so nothing may be inserted ahead of it.
        Params p{checkDate, *period};
        voucher->reset();
        voucher->bindAll(keyParams(pair.account, journalKey));
        auto found = voucher->next();
        if (!found)
            return found.error();
        if (*found && !voucher->getText(0).trimmed().isEmpty()) {
            sql += QStringLiteral(", FVGroup = ?, FVNum = ?, FVEntryID = ?");
            p.push_back(voucher->getText(0).trimmed());
            p.push_back(voucher->value(1));
            p.push_back(voucher->value(2));
            // The voucher's period is its journal row's.
            if (!voucher->isNull(3))
                p[1] = voucher->value(3);
        }
        voucher->reset();
        for (const Value& v : keyParams(pair.account, lineKey))
            p.push_back(v);
        if (auto n = m_db.exec(sql + QLatin1String(kByKey) + QLatin1String(kStillOpen), p); !n)
            return n.error();
    }
    // Every other changed mark of the loaded account, listed now or not.
    for (ReconList list : {ReconList::Journal, ReconList::Statement}) {
        const QString t = QLatin1String(table(list));
        // Rows that the current filter hides are written too, since these entries are kept by key
        // and not by list position.
        for (const auto& [key, mark] : m_pending[int(list)]) {
            Result<int> n = 0;
            if (mark == kNone) {
                n = m_db.exec(QStringLiteral("UPDATE %1 SET FCheckedDate = NULL, FChecked = 0, FAutoChecked = 0").arg(t) +
                                  QLatin1String(kByKey),
                              keyParams(key));
            } else {
                const bool manual = mark == kManual;
                Params p{checkDate, manual, !manual};
                for (const Value& v : keyParams(key))
                    p.push_back(v);
                // In an UPDATE, SQL evaluates the right-hand sides with the values from before the
                // change, so the CASE sees the old flags. A row that was open gets checkDate,
                // while one already reconciled keeps its earlier date when its kind of mark
                // changes.
                n = m_db.exec(QStringLiteral("UPDATE %1 SET FCheckedDate = CASE WHEN IFNULL(FChecked, 0) = 0 AND "
                                             "IFNULL(FAutoChecked, 0) = 0 THEN ? ELSE FCheckedDate END, "
                                             "FChecked = ?, FAutoChecked = ?")
                                      .arg(t) +
                                  QLatin1String(kByKey),
                              p);
            }
            if (!n)
                return n.error();
        }
    }
    if (auto c = tx.commit(); !c)
        return c.error();
    m_pairs.clear();
    for (auto& pending : m_pending)
        pending.clear();
    // The lists now show what is stored.
    for (auto& slots : m_slots)
        for (Slot& r : slots) {
            if (r.provisional)
                r.stored = kAuto;
            else
                r.stored = r.mark;
            r.provisional = 0;
        }
    m_modified = false;
    return {};
}

// Returns the slots to their stored marks without touching the database. The pairs of all accounts
// go, not just those of the loaded one. Rows written by confirmManual() were committed at that
// time and are not undone.
void BankReconciliation::cancel() {
    m_pairs.clear();
    for (auto& pending : m_pending)
        pending.clear();
    for (auto& slots : m_slots)
        for (Slot& r : slots) {
            r.mark = r.stored;
            r.provisional = 0;
        }
    m_modified = false;
}

}  // namespace qb::cashier
