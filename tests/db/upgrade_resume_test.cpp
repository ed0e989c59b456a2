// An upgrade cut short (a killed process, a failure between adding a column
// and filling it) is completed by the next opening, and the result is the
// same file as an upgrade that ran through at once.

#include "tests/db/support_upgrade.h"

#include "db/upgrade/auto_upgrade.h"
#include "tests/support/scripted_ui.h"

#include <sqlite3.h>

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace qb::test {
namespace {

using db::UpgradeOutcome;

class UpgradeResume : public UpgradeFixture {
protected:
    ScriptedUi ui;
    ScopedUi installed{ui};

    // The dump of a template-made set upgraded in one go.
    QString cleanDump() {
        const QString set = newSetFromTemplate(QStringLiteral("clean.AIS"));
        EXPECT_EQ(db::UpgradeAccountSetIfNeeded(set), UpgradeOutcome::Upgraded);
        return DumpText(set);
    }
};

// Kills a child process at its n-th statement of the upgrade; the next
// opening must complete the upgrade to the same file as a clean run.
TEST_F(UpgradeResume, KilledAtAnyStatementTheNextOpeningCompletesTheSameFile) {
    const QString clean = cleanDump();

    // How many statements a whole upgrade runs.
    int total = 0;
    {
        const QString set = newSetFromTemplate(QStringLiteral("count.AIS"));
        UpgradeWatch watch;
        watch.onStatement = [&](const QString&, Db&) { ++total; };
        ASSERT_EQ(db::UpgradeAccountSetIfNeeded(set), UpgradeOutcome::Upgraded);
    }
    ASSERT_GT(total, 100);

    // Evenly spread kill points, and as many more at random (a fixed seed,
    // so a failure can be repeated), always before the very last statement.
    std::vector<int> points;
    const int spread = 10;
    for (int i = 1; i <= spread; ++i)
        points.push_back(i * (total - 1) / (spread + 1));
    std::mt19937 random(20060418);
    std::uniform_int_distribution<int> anywhere(1, total - 1);
    for (int i = 0; i < spread; ++i)
        points.push_back(anywhere(random));
    points.push_back(total);  // the stamp itself

    for (int killAt : points) {
        SCOPED_TRACE(QStringLiteral("killed at statement %1 of %2").arg(killAt).arg(total).toStdString());
        const QString set = newSetFromTemplate(QStringLiteral("killed.AIS"));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int seen = 0;
            UpgradeWatch watch;
            watch.onStatement = [&](const QString&, Db&) {
                if (++seen == killAt)
                    raise(SIGKILL);
            };
            db::UpgradeAccountSetIfNeeded(set);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        EXPECT_NE(stamp(set).toInt(), db::kCurrentWriterStamp);

        EXPECT_EQ(db::UpgradeAccountSetIfNeeded(set), UpgradeOutcome::Upgraded);
        EXPECT_TRUE(ui.boxes().empty());
        EXPECT_EQ(DumpText(set), clean);
        expectSound(set);
    }
}

// Every column the upgrade adds and then fills: a failure of the fill (a
// full disk) stops the upgrade with the old stamp and no column half-made,
// and the next opening completes it.  The openings are chained: the opening
// that completes one interrupted fill is itself interrupted at the next
// column, so every column is tested for the price of one upgrade and one
// short rerun per column; the last opening must give the file of a clean run.
TEST_F(UpgradeResume, FailedFillAfterAnAddedColumnIsCompletedByTheNextOpening) {
    const QString clean = cleanDump();

    static const QRegularExpression add(
        QStringLiteral("^ALTER TABLE \"([^\"]+)\" ADD COLUMN \"([^\"]+)\""));
    static const QRegularExpression drop(
        QStringLiteral("^ALTER TABLE \"([^\"]+)\" DROP COLUMN \"([^\"]+)\""));
    struct AddThenFill {
        QString table;
        QString column;
        bool operator==(const AddThenFill&) const = default;
    };
    // The columns a clean run adds and fills right after.  A column added
    // again after it was dropped (a changed type or width) is part of a
    // rebuild, which is one transaction of its own and is covered by the
    // kill test above.
    std::vector<AddThenFill> pairs;
    {
        const QString set = newSetFromTemplate(QStringLiteral("count.AIS"));
        std::optional<AddThenFill> lastAdd;
        std::vector<AddThenFill> dropped;
        UpgradeWatch watch;
        watch.onStatement = [&](const QString& sql, Db&) {
            if (const auto m = drop.match(sql); m.hasMatch())
                dropped.push_back({m.captured(1), m.captured(2)});
            if (const auto m = add.match(sql); m.hasMatch()) {
                const AddThenFill p{m.captured(1), m.captured(2)};
                const bool again = std::find(dropped.begin(), dropped.end(), p) != dropped.end();
                lastAdd = again ? std::nullopt : std::optional(p);
                return;
            }
            if (lastAdd && sql.startsWith(QLatin1String("UPDATE"), Qt::CaseInsensitive) &&
                sql.contains(lastAdd->table, Qt::CaseInsensitive) &&
                std::find(pairs.begin(), pairs.end(), *lastAdd) == pairs.end())
                pairs.push_back(*lastAdd);
            if (!sql.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) &&
                !sql.startsWith(QLatin1String("PRAGMA"), Qt::CaseInsensitive))
                lastAdd.reset();
        };
        ASSERT_EQ(db::UpgradeAccountSetIfNeeded(set), UpgradeOutcome::Upgraded);
    }
    // Only the columns the upgrade brings new and keeps: scratch columns of
    // a six-move copy are gone at the end.
    {
        const QString before = newSetFromTemplate(QStringLiteral("before.AIS"));
        auto old = open(before);
        const QString after = newSetFromTemplate(QStringLiteral("after.AIS"));
        ASSERT_EQ(db::UpgradeAccountSetIfNeeded(after), UpgradeOutcome::Upgraded);
        auto upgraded = open(after);
        std::erase_if(pairs, [&](const AddThenFill& p) {
            return old->columnInfo(p.table, p.column) || !upgraded->columnInfo(p.table, p.column);
        });
    }
    ASSERT_GE(pairs.size(), 5u);

    const QString set = newSetFromTemplate(QStringLiteral("failed.AIS"));
    std::size_t next = 0;  // the first column not yet interrupted
    for (int opening = 0; next < pairs.size(); ++opening) {
        ASSERT_LE(opening, int(pairs.size())) << "no opening reached the next column";
        ui.clearRecords();
        std::optional<AddThenFill> injectedAt;
        {
            UpgradeWatch watch;
            watch.onStatement = [&](const QString& sql, Db& db) {
                const auto m = add.match(sql);
                if (injectedAt || !m.hasMatch())
                    return;
                const auto it = std::find(pairs.begin() + next, pairs.end(), AddThenFill{m.captured(1), m.captured(2)});
                if (it == pairs.end())
                    return;
                injectedAt = *it;
                next = std::size_t(it - pairs.begin()) + 1;
                db.injectFailure(SQLITE_FULL);  // the next statement: the fill
            };
            const UpgradeOutcome outcome = db::UpgradeAccountSetIfNeeded(set);
            if (!injectedAt) {
                ADD_FAILURE() << "no column of " << (pairs.size() - next) << " left was added again";
                break;
            }
            SCOPED_TRACE(QString(injectedAt->table + QLatin1Char('.') + injectedAt->column).toStdString());
            EXPECT_EQ(outcome, UpgradeOutcome::Failed);
        }
        SCOPED_TRACE(QString(injectedAt->table + QLatin1Char('.') + injectedAt->column).toStdString());
        EXPECT_EQ(ui.boxes().size(), 1u);
        EXPECT_EQ(stamp(set).toInt(), 0);
        // Nothing half-made: a column left without its values would never
        // be filled, since the next run finds it.
        EXPECT_FALSE(open(set)->columnInfo(injectedAt->table, injectedAt->column).has_value());
    }
    EXPECT_EQ(db::UpgradeAccountSetIfNeeded(set), UpgradeOutcome::Upgraded);
    EXPECT_EQ(stamp(set).toInt(), db::kCurrentWriterStamp);
    EXPECT_EQ(DumpText(set), clean);
    expectSound(set);
}

// A stamp column whose value never came (the run was cut off between adding
// it and writing it) still means "not upgraded".
TEST_F(UpgradeResume, EmptyStampColumnStillNeedsTheUpgrade) {
    const QString set = newSetFromTemplate();
    ASSERT_TRUE(open(set)->execScript("ALTER TABLE GLPref ADD COLUMN LastAppWriterID INTEGER").ok());

    EXPECT_EQ(db::UpgradeAccountSetIfNeeded(set), UpgradeOutcome::Upgraded);
    EXPECT_EQ(stamp(set).toInt(), db::kCurrentWriterStamp);
}

}  // namespace
}  // namespace qb::test
