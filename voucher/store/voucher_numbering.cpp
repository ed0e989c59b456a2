/*
 * Works out voucher numbers and serial numbers from two counter tables and the stored rows of
 * GLVch. For a proposal, ReadNumberState gathers the counter and the stored numbers,
 * ChooseVoucherNumber applies the rule without touching the set, and FirstFreeVoucherNumber walks
 * on past taken numbers. Writes go through statements that NumberingStatements prepares on first
 * use, or through direct SQL for the period rebuild and the one-off serial functions. A read whose
 * result decides a counter write shares one WriteTransaction with that write, or relies on the
 * caller's when NumberingStatements is used directly. Errors are returned at once, before any
 * commit.
 */
#include "voucher/store/voucher_numbering.h"

#include "common/progress.h"
#include "platform/sql/db.h"
#include "voucher/store/voucher_settings.h"

#include <algorithm>

namespace qb::voucher {

// Must give the same lowest, highest and firstGap as ReadNumberState does with autoNum on and a
// counter row present, though it works from a list. Sorting and dropping repeats comes first
// because the walk expects each number once. Stored 4, 1, 2, 2 becomes 1, 2, 4: count 3, highest
// 4, firstGap 3. An empty list leaves firstGap at 0, so callers test count before they trust "no
// gap".
NumberState SummarizeNumbers(std::optional<int> counter, std::vector<int> stored) {
    NumberState s;
    s.counter = counter;
    std::sort(stored.begin(), stored.end());
    stored.erase(std::unique(stored.begin(), stored.end()), stored.end());
    s.count = int(stored.size());
    if (stored.empty())
        return s;
    s.lowest = stored.front();
    s.highest = std::max(0, stored.back());
    int expected = 1;
    for (int n : stored) {
        if (n != expected) {
            s.firstGap = expected;
            break;
        }
        expected = n + 1;
    }
    return s;
}

namespace {

// A missing row must stay distinct from a counter of 0: ChooseVoucherNumber answers 1 at once for
// nullopt, but goes through its rules for 0.
Result<std::optional<int>> readCounter(Db& db, int period, const QString& group) {
    auto counter = db.scalar("SELECT FNum FROM GLVchMaxNum WHERE FPeriod = ? AND FGroup = ?", {period, group});
    if (!counter)
        return counter.error();
    if (counter->isEmpty())
        return std::optional<int>();
    return std::optional<int>(int(counter->toInt()));
}

// One aggregate of the period and group's numbers; 0 for none.  MIN and
// MAX alone in their statement are answered from the end of the key index.
Result<int> aggregate(Db& db, const char* function, int period, const QString& group) {
    // The function name is pasted into the SQL because a bound parameter cannot stand for one, so
    // pass fixed literals only, as the callers here do with "min" and "max".
    auto v = db.scalar(QStringLiteral("SELECT %1(FNum) FROM GLVch WHERE FPeriod = ? AND FGroup = ?")
                           .arg(QLatin1String(function)),
                       {period, group});
    if (!v)
        return v.error();
    return v->isMissing() ? 0 : int(v->toInt());
}

}  // namespace

// With 3, 4 and 6 stored and from = 3, the walk passes 3 and 4, meets 6 while expecting 5, and
// returns 5. When the rows run out, the number expected next is free, so an empty group returns
// `from` itself.
Result<int> FirstFreeVoucherNumber(Db& db, int period, const QString& group, int from) {
    // DISTINCT matters: a voucher has one row per entry, and a repeated 3 would be compared with
    // the expected 4 and reported as a gap. The order is needed for the same comparison.
    auto q = db.prepare("SELECT DISTINCT FNum FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum >= ? ORDER BY FNum");
    if (!q)
        return q.error();
    q->bind(1, period).bind(2, group).bind(3, from);
    int expected = from;
    for (;;) {
        auto row = q->next();
        if (!row)
            return row.error();
        if (!*row || q->getInt(0) != expected)
            return expected;
        ++expected;
    }
}

namespace {

// The temporary object prepares its statement for this single write; a run over many vouchers
// should keep one NumberingStatements instead.
Result<void> writeCounter(Db& db, int period, const QString& group, int number) {
    return NumberingStatements(db).storeCounter(period, group, number);
}

}  // namespace

Result<NumberState> ReadNumberState(Db& db, int period, const QString& group, bool autoNum) {
    NumberState s;
    auto counter = readCounter(db, period, group);
    if (!counter)
        return counter.error();
    s.counter = *counter;
    // Without a counter row the choice is 1 whatever is stored, so the reads below would be
    // wasted. The state then has count 0 even if vouchers exist.
    if (!autoNum || !s.counter)
        return s;
    auto count = db.scalar("SELECT count(DISTINCT FNum) FROM GLVch WHERE FPeriod = ? AND FGroup = ?", {period, group});
    if (!count)
        return count.error();
    s.count = int(count->toInt());
    if (s.count == 0)
        return s;
    auto lowest = aggregate(db, "min", period, group);
    // A failed minimum is carried over into `highest`, so the one check below covers both reads.
    auto highest = lowest ? aggregate(db, "max", period, group) : lowest;
    if (!highest)
        return highest.error();
    s.lowest = *lowest;
    s.highest = std::max(0, *highest);
    // The cheap tests come before the walk. Stored 2, 3 has its gap at 1 without reading further;
    // stored 1, 2, 4 has count 3 below highest 4, so the walk runs and finds 3; stored 1, 2, 3
    // needs no walk and keeps firstGap 0.
    if (s.lowest != 1) {
        s.firstGap = 1;
    } else if (s.count < s.highest) {
        // From 1 on, the stored numbers fill 1 .. highest only when there are
        // as many of them as the highest: anything less leaves a gap to find.
        auto gap = FirstFreeVoucherNumber(db, period, group, 1);
        if (!gap)
            return gap.error();
        s.firstGap = *gap;
    }
    return s;
}

// The order of the cases is the rule itself: each later case relies on the earlier ones having
// failed. Works on the state alone, so the number may already be taken; chooseFromSet checks that
// afterwards.
NumberChoice ChooseVoucherNumber(const NumberState& state, bool autoNum, NumberUse use) {
    NumberChoice c;
    if (!state.counter)
        return c;
    const int counter = *state.counter;
    if (!autoNum) {
        // The stored numbers are not consulted here, and ReadNumberState has not read them in this
        // mode.
        c.number = counter + 1;
    } else if (state.count >= counter) {
        // This case comes before the gap test, so firstGap is not looked at. Counter 3 with 1, 2,
        // 5 stored gives 6 for Propose and 4 for the other two uses.
        c.number = use == NumberUse::Propose ? state.highest + 1 : counter + 1;
    } else if (state.count == 0) {
        // The counter is above 0 but the group has no vouchers left, so numbering starts over.
        c.number = 1;
    } else if (state.firstGap != 0) {
        // Counter 5 with 1, 2, 4 stored gives 3. The flag tells the caller not to store 3 as the
        // counter, which would pull it down from 5.
        c.number = state.firstGap;
        c.gapFilled = true;
    } else {
        // Here the stored numbers are unbroken but end below the counter. Counter 5 with 1, 2, 3
        // stored gives 6 for Save and 4 for the other uses.
        c.number = use == NumberUse::Save ? counter + 1 : state.highest + 1;
    }
    // Guards against a negative counter: -5 without autoNum would otherwise give -4.
    c.number = std::max(c.number, 1);
    return c;
}

// Gaps are ignored: stored 1, 2, 7 gives 8. Reserving sets the counter rather than raising it, so
// a counter of 9 over a highest number of 5 becomes 6.
Result<int> NextVoucherNumber(Db& db, int period, const QString& group, bool reserve) {
    if (!reserve) {
        auto highest = aggregate(db, "max", period, group);
        if (!highest)
            return highest.error();
        return *highest + 1;
    }
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // The maximum is read again inside the transaction, since a number read before it could be out
    // of date by the time the counter is written.
    auto highest = aggregate(db, "max", period, group);
    if (!highest)
        return highest.error();
    const int next = *highest + 1;
    if (auto w = writeCounter(db, period, group, next); !w)
        return w.error();
    if (auto c = tx.commit(); !c)
        return c.error();
    return next;
}

namespace {

// Nothing is held for the caller: unless it already runs in a write transaction, another
// workstation may store the same number first. With no counter row and 1, 2, 3 stored, the choice
// is 1 and the walk turns it into 4.
Result<int> chooseFromSet(Db& db, int period, const QString& group, NumberUse use) {
    auto settings = LoadVoucherSettings(db);
    if (!settings)
        return settings.error();
    auto state = ReadNumberState(db, period, group, settings->autoNum);
    if (!state)
        return state.error();
    // A counter below a stored number proposes no taken key: the first
    // free number from the choice on.
    return FirstFreeVoucherNumber(db, period, group, ChooseVoucherNumber(*state, settings->autoNum, use).number);
}

}  // namespace

Result<int> ProposeVoucherNumber(Db& db, int period, const QString& group) {
    return chooseFromSet(db, period, group, NumberUse::Propose);
}

Result<int> NextFreeVoucherNumber(Db& db, int period, const QString& group) {
    return chooseFromSet(db, period, group, NumberUse::NextFree);
}

Result<void> StoreVoucherMaxNumber(Db& db, int period, const QString& group, int number) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    if (auto w = writeCounter(db, period, group, number); !w)
        return w;
    return tx.commit();
}

Result<void> RebuildVoucherCounters(Db& db, int period) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // Clearing first removes the rows of groups that no longer have vouchers and keeps the plain
    // INSERT below from meeting an existing row. With groups A and B the recursion yields A, B and
    // then NULL, which ends it and is filtered out. A period without vouchers starts at NULL and
    // inserts nothing.
    if (auto r = db.exec("DELETE FROM GLVchMaxNum WHERE FPeriod = ?", {period}); !r)
        return r.error();
    // The period's groups one after another along the key index (each the
    // least group above the one before), each with its highest number: a
    // few index seeks per group instead of a pass over the period's rows.
    if (auto r = db.exec("WITH RECURSIVE g(name) AS ("
                         "  SELECT (SELECT min(FGroup) FROM GLVch WHERE FPeriod = ?1) "
                         "  UNION ALL "
                         "  SELECT (SELECT min(FGroup) FROM GLVch WHERE FPeriod = ?1 AND FGroup > g.name) "
                         "  FROM g WHERE g.name IS NOT NULL) "
                         "INSERT INTO GLVchMaxNum (FPeriod, FGroup, FNum) "
                         "SELECT ?1, name, (SELECT max(FNum) FROM GLVch WHERE FPeriod = ?1 AND FGroup = g.name) "
                         "FROM g WHERE name IS NOT NULL",
                         {period});
        !r)
        return r.error();
    return tx.commit();
}

// Each slot belongs to one SQL text: once it is filled, `sql` is ignored, so sharing a slot
// between two texts would run the wrong one. The reset ends the previous run before new values are
// bound. The pointer refers into this object and must not outlive it.
Result<Query*> NumberingStatements::statement(std::optional<Query>& slot, const char* sql) {
    if (!slot) {
        auto q = m_db.prepare(QString::fromUtf8(sql));
        if (!q)
            return q.error();
        slot.emplace(std::move(*q));
    }
    slot->reset();
    return &*slot;
}

Result<std::int32_t> NumberingStatements::reserveSerial() {
    auto counter = statement(m_serial, "SELECT FVchSerialNum FROM GLVchSerialNum LIMIT 1");
    if (!counter)
        return counter.error();
    auto row = (*counter)->next();
    if (!row)
        return row.error();
    if (*row) {
        // The value is taken before the reset, which gives up the current row. A counter of 41
        // returns 42 and stores 42.
        const auto next = std::int32_t((*counter)->getInt(0) + 1);
        (*counter)->reset();
        auto raise = statement(m_raiseSerial, "UPDATE GLVchSerialNum SET FVchSerialNum = ? WHERE FVchSerialNum < ?");
        if (!raise)
            return raise.error();
        (*raise)->bindAll({next, next});
        if (auto r = (*raise)->exec(); !r)
            return r.error();
        return next;
    }
    // No counter row yet: the serials follow the stored vouchers.
    auto highest = statement(m_highestSerial, "SELECT MAX(FSerialNum) FROM GLVch");
    if (!highest)
        return highest.error();
    auto h = (*highest)->next();
    if (!h)
        return h.error();
    // MAX over no rows still returns a row, holding NULL, hence the null test: no vouchers gives
    // 1, a highest serial of 17 gives 18.
    const auto next = std::int32_t(((*h && !(*highest)->isNull(0)) ? (*highest)->getInt(0) : 0) + 1);
    (*highest)->reset();
    auto insert = statement(m_insertSerial, "INSERT INTO GLVchSerialNum (FVchSerialNum) VALUES (?)");
    if (!insert)
        return insert.error();
    (*insert)->bindAll({next});
    if (auto r = (*insert)->exec(); !r)
        return r.error();
    return next;
}

// Both counter statements take their parameters in this same order: period, group, number.
Result<void> NumberingStatements::writeCounter(std::optional<Query>& slot, const char* sql, int period,
                                               const QString& group, int number) {
    auto q = statement(slot, sql);
    if (!q)
        return q.error();
    (*q)->bindAll({period, group, number});
    if (auto r = (*q)->exec(); !r)
        return r.error();
    return {};
}

// Overwrites in both directions: a row at 9 stored with 4 becomes 4. The conflict clause needs a
// unique key on period and group.
Result<void> NumberingStatements::storeCounter(int period, const QString& group, int number) {
    return writeCounter(m_store,
                        "INSERT INTO GLVchMaxNum (FPeriod, FGroup, FNum) VALUES (?, ?, ?) "
                        "ON CONFLICT (FPeriod, FGroup) DO UPDATE SET FNum = excluded.FNum",
                        period, group, number);
}

// Unlike storeCounter, a row at 9 raised with 4 stays at 9.
Result<void> NumberingStatements::raiseCounter(int period, const QString& group, int number) {
    return writeCounter(m_raise,
                        "INSERT INTO GLVchMaxNum (FPeriod, FGroup, FNum) VALUES (?, ?, ?) "
                        "ON CONFLICT (FPeriod, FGroup) DO UPDATE SET FNum = max(FNum, excluded.FNum)",
                        period, group, number);
}

Result<bool> NumberingStatements::keyTaken(int period, const QString& group, int number) {
    auto q = statement(m_taken, "SELECT 1 FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ? AND FEntryID = 0");
    if (!q)
        return q.error();
    (*q)->bindAll({period, group, number});
    auto row = (*q)->next();
    if (!row)
        return row.error();
    // The answer is copied out before the reset so that the statement is not left standing on an
    // open row.
    const bool taken = *row;
    (*q)->reset();
    return taken;
}

namespace {

// Inside the caller's transaction: the next serial, and whether the counter
// row exists.
Result<std::pair<std::int32_t, bool>> peekSerial(Db& db) {
    auto counter = db.scalar("SELECT FVchSerialNum FROM GLVchSerialNum LIMIT 1");
    if (!counter)
        return counter.error();
    if (!counter->isEmpty())
        return std::pair{std::int32_t(counter->toInt() + 1), true};
    auto highest = db.scalar("SELECT MAX(FSerialNum) FROM GLVch");
    if (!highest)
        return highest.error();
    return std::pair{std::int32_t((highest->isMissing() ? 0 : highest->toInt()) + 1), false};
}

// `rowExists` must match the table: an UPDATE on an empty table stores nothing, and an INSERT
// beside an existing row would add a second counter. The WHERE keeps a newer, higher serial.
Result<void> storeSerial(Db& db, std::int32_t serial, bool rowExists) {
    auto r = rowExists ? db.exec("UPDATE GLVchSerialNum SET FVchSerialNum = ? WHERE FVchSerialNum < ?",
                                 {serial, serial})
                       : db.exec("INSERT INTO GLVchSerialNum (FVchSerialNum) VALUES (?)", {serial});
    if (!r)
        return r.error();
    return {};
}

}  // namespace

Result<std::int32_t> NextSerialNumber(Db& db) {
    common::SetStatusText(QStringLiteral("新增凭证..."));
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    auto next = peekSerial(db);
    if (!next)
        return next.error();
    // With a counter row at 41 each call returns 42 and leaves 41 in place. With an empty table
    // and a highest serial of 17 the call returns and stores 18, so the next call returns 19.
    if (!next->second) {
        if (auto w = storeSerial(db, next->first, false); !w)
            return w.error();
    }
    if (auto c = tx.commit(); !c)
        return c.error();
    common::SetStatusText(QStringLiteral("就绪"));
    return next->first;
}

Result<void> WriteSerialCounter(Db& db, std::int32_t serial) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    auto exists = db.scalar("SELECT count(*) FROM GLVchSerialNum");
    if (!exists)
        return exists.error();
    if (auto w = storeSerial(db, serial, exists->toInt() > 0); !w)
        return w;
    return tx.commit();
}

Result<std::int32_t> ReserveSerialNumber(Db& db) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // The temporary object and its statements are gone before the commit below.
    auto serial = NumberingStatements(db).reserveSerial();
    if (!serial)
        return serial.error();
    if (auto c = tx.commit(); !c)
        return c.error();
    return *serial;
}

Result<void> ReleaseSerialNumber(Db& db, std::int32_t serial) {
    if (serial <= 0)
        return {};
    // Test and change are one statement, so no separate transaction is needed. After 41 and 42
    // were reserved, releasing 41 changes nothing while the counter stands at 42; releasing 42
    // first brings it to 41, and 41 can then go back too.
    auto r = db.exec(QStringLiteral("UPDATE GLVchSerialNum SET FVchSerialNum = ? WHERE FVchSerialNum = ? "
                                    "AND NOT EXISTS (SELECT 1 FROM GLVch WHERE FSerialNum = ?)"),
                     {serial - 1, serial, serial});
    if (!r)
        return r.error();
    return {};
}

Result<std::int32_t> StoredSerialNumber(Db& db, int period, const QString& group, int number) {
    auto q = db.prepare("SELECT FSerialNum FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ? AND FEntryID = 0");
    if (!q)
        return q.error();
    q->bind(1, period).bind(2, group).bind(3, number);
    auto row = q->next();
    if (!row)
        return row.error();
    if (!*row)
        return Error::data(QStringLiteral("凭证不存在"));
    return q->isNull(0) ? 1 : std::int32_t(q->getInt(0));
}

}  // namespace qb::voucher
