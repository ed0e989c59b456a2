#pragma once
// What the consolidation files' readers and writers share: a query's rows
// handed one by one, and a statement's count taken as success.

#include "platform/sql/db.h"

#include <utility>

namespace qb::exchange {

// Runs the query with `params` and hands each row to `each`.
template <typename F>
Result<void> EachCsRow(Db& db, const QString& sql, const Params& params, F each) {
    auto q = db.prepare(sql);
    if (!q)
        return q.error();
    q->bindAll(params);
    return q->forEach([&] { each(*q); });
}

template <typename F>
Result<void> EachCsRow(Db& db, const QString& sql, F each) {
    return EachCsRow(db, sql, Params{}, std::move(each));
}

// A statement's row count, as success or its failure.
inline Result<void> CsDone(const Result<int>& r) {
    if (!r)
        return r.error();
    return {};
}

}  // namespace qb::exchange
