// The first opening of a new account set: the automatic upgrade of a set
// copied from the template (every new set is made in the older layout and
// brought to the current one when it is first opened).  Each iteration
// upgrades a fresh copy; the copy itself is not timed.
// Run: build/bench/qb_bench --benchmark_filter=FirstOpening

#include "db/schema/template.h"
#include "db/upgrade/auto_upgrade.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace qb {
namespace {

void BM_FirstOpeningOfTemplateMadeSet(benchmark::State& state) {
    // A data and config folder of the benchmark's own, so that the template
    // is built here and the user's INI switches play no part.
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("home"));
    QDir(dir.path()).mkpath(QStringLiteral("config"));
    qputenv("QUILLBOOK_HOME", (dir.path() + QStringLiteral("/home/")).toUtf8());
    qputenv("QUILLBOOK_CONFIG", (dir.path() + QStringLiteral("/config/")).toUtf8());
    if (auto ensured = db::EnsureTemplateAccountSet(); !ensured) {
        state.SkipWithError(ensured.error().text.toStdString().c_str());
        return;
    }
    const QString set = dir.filePath(QStringLiteral("first.AIS"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(set);
        QFile::copy(db::TemplateAccountSetPath(), set);
        QFile::setPermissions(set, QFile::permissions(set) | QFile::WriteOwner);
        state.ResumeTiming();
        if (db::UpgradeAccountSetIfNeeded(set) != db::UpgradeOutcome::Upgraded) {
            state.SkipWithError("the upgrade did not complete");
            return;
        }
    }
}
BENCHMARK(BM_FirstOpeningOfTemplateMadeSet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace qb
