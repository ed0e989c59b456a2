#include "voucher/store/voucher_numbering.h"

#include "common/messages.h"
#include "common/progress.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "voucher/store/voucher_settings.h"

namespace qb::voucher {

Result<NumberState> ReadNumberState(Db& db, int period, const QString& group) {
    NumberState s;
    auto counter = db.scalar("SELECT FNum FROM GLVchMaxNum WHERE FPeriod = ? AND FGroup = ?", {period, group});
    if (!counter)
        return counter.error();
    if (!counter->isEmpty())
        s.counter = int(counter->toInt());
    auto q = db.prepare("SELECT DISTINCT FNum FROM GLVch WHERE FPeriod = ? AND FGroup = ? ORDER BY FNum");
    if (!q)
        return q.error();
    q->bind(1, period).bind(2, group);
    if (auto r = q->forEach([&] { s.stored.push_back(int(q->getInt(0))); }); !r)
        return r.error();
    s.highest = s.stored.empty() ? 0 : std::max(0, s.stored.back());
    return s;
}

NumberChoice ChooseVoucherNumber(const NumberState& state, bool autoNum, NumberUse use) {
    NumberChoice c;
    if (!state.counter)
        return c;
    const int counter = *state.counter;
    if (!autoNum) {
        c.number = counter + 1;
    } else if (int(state.stored.size()) >= counter) {
        c.number = use == NumberUse::Propose ? state.highest + 1 : counter + 1;
    } else if (state.stored.empty()) {
        c.number = 1;
    } else {
        int expected = 1;
        bool gap = false;
        for (int n : state.stored) {
            if (n != expected) {
                gap = true;
                break;
            }
            expected = n + 1;
        }
        if (gap) {
            c.number = expected;
            c.gapFilled = true;
        } else {
            c.number = use == NumberUse::Save ? counter + 1 : state.highest + 1;
        }
    }
    c.number = std::max(c.number, 1);
    return c;
}

namespace {

Result<void> writeCounter(Db& db, int period, const QString& group, int number) {
    auto r = db.exec("INSERT INTO GLVchMaxNum (FPeriod, FGroup, FNum) VALUES (?, ?, ?) "
                     "ON CONFLICT (FPeriod, FGroup) DO UPDATE SET FNum = excluded.FNum",
                     {period, group, number});
    if (!r)
        return r.error();
    return {};
}

}  // namespace

int NextVoucherNumber(Db& db, int period, const QString& group, bool reserve) {
    common::BeginWait();
    auto run = [&]() -> Result<int> {
        WriteTransaction tx(db);
        if (!tx.active())
            return tx.beginError();
        auto highest = db.scalar("SELECT MAX(FNum) FROM GLVch WHERE FPeriod = ? AND FGroup = ?", {period, group});
        if (!highest)
            return highest.error();
        const int next = int(highest->isMissing() ? 0 : highest->toInt()) + 1;
        if (reserve) {
            if (auto w = writeCounter(db, period, group, next); !w)
                return w.error();
        }
        if (auto c = tx.commit(); !c)
            return c.error();
        return next;
    };
    const auto result = run();
    common::EndWait();
    if (!result) {
        common::ReportError(QStringLiteral("在计算最大凭证号过程中发生了错误。"));
        return 0;
    }
    return *result;
}

Result<int> ProposeVoucherNumber(Db& db, int period, const QString& group) {
    const bool autoNum = ReadVoucherSettings(db).autoNum;
    auto state = ReadNumberState(db, period, group);
    if (!state)
        return state.error();
    return ChooseVoucherNumber(*state, autoNum, NumberUse::Propose).number;
}

int NextFreeVoucherNumber(Db& db, int period, const QString& group) {
    const bool autoNum = ReadVoucherSettings(db).autoNum;
    auto state = ReadNumberState(db, period, group);
    if (!state) {
        ClearCurrentError();
        return 1;
    }
    return ChooseVoucherNumber(*state, autoNum, NumberUse::NextFree).number;
}

Result<void> StoreVoucherMaxNumber(Db& db, int period, const QString& group, int number) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    if (auto w = writeCounter(db, period, group, number); !w)
        return w;
    return tx.commit();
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

Result<std::int32_t> ReserveSerialNumber(Db& db) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    auto next = peekSerial(db);
    if (!next)
        return next.error();
    if (auto w = storeSerial(db, next->first, next->second); !w)
        return w.error();
    if (auto c = tx.commit(); !c)
        return c.error();
    return next->first;
}

}  // namespace qb::voucher
