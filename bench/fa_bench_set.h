#pragma once
// The start the fixed-asset benchmark sets share: a set made and opened in
// the bench home, one write transaction, categories 1-8 ("类别n"),
// departments D01-D10 ("部门n") and period 12 current; statements that give
// up the benchmark when they fail.

#include "bench_set.h"

#include <memory>

namespace qb::bench {

class FABenchSet {
public:
    FABenchSet(const QString& fileName, const char* what)
        : m_home(BenchHome::instance()), m_what(what) {
        m_home.createAndOpen(m_home.filePath(fileName));
        m_db = db::CurrentDb();
        m_tx = std::make_unique<WriteTransaction>(*m_db);
        for (int g = 1; g <= 8; ++g)
            run("INSERT OR REPLACE INTO FAGroup (FGroupID, FGroupName) VALUES (?, ?)", {g, QStringLiteral("类别%1").arg(g)});
        for (int k = 1; k <= 10; ++k)
            run("INSERT OR REPLACE INTO GLObj (FClsID, FObjID, FObjName, FDetail, FDeleted) VALUES (2, ?, ?, 1, 0)",
                {QStringLiteral("D%1").arg(k, 2, 10, QLatin1Char('0')), QStringLiteral("部门%1").arg(k)});
        run("UPDATE GLPref SET FCurrPeriod = 12");
    }

    Db& db() { return *m_db; }
    void run(const QString& sql, const Params& p = {}) {
        if (!m_db->exec(sql, p))
            m_home.giveUp(m_what);
    }
    Query prepare(const char* sql) {
        auto q = m_db->prepare(QString::fromUtf8(sql));
        if (!q)
            m_home.giveUp(m_what);
        return std::move(*q);
    }
    void step(Query& q, const Params& p) {
        q.bindAll(p);
        if (!q.exec())
            m_home.giveUp(m_what);
        q.reset();
    }
    // Commits and hands the set on.
    Db* commit() {
        if (!m_tx->commit())
            m_home.giveUp(m_what);
        return m_db;
    }

private:
    BenchHome& m_home;
    const char* m_what;
    Db* m_db = nullptr;
    std::unique_ptr<WriteTransaction> m_tx;
};

}  // namespace qb::bench
