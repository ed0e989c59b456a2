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
// full disk) stops the upgrade with the old stamp and no column half-made;
// the next opening gives the same file as a clean run.
// Disabled: the pairs it finds still include columns that a table rebuild
// re-adds (GLVchCheck.FExp), where the injected failure lands outside the
// step's savepoint; the pair finder must learn the rebuilds before this runs.
TEST_F(UpgradeResume, DISABLED_FailedFillAfterAnAddedColumnIsCompletedByTheNextOpening) {
    const QString clean = cleanDump();

    // The columns that the clean run adds and fills right after.
    static const QRegularExpression add(
        QStringLiteral("^ALTER TABLE \"([^\"]+)\" ADD COLUMN \"([^\"]+)\""));
    struct AddThenFill {
        QString table;
        QString column;
    };
    std::vector<AddThenFill> pairs;
    {
        const QString set = newSetFromTemplate(QStringLiteral("count.AIS"));
        std::optional<AddThenFill> lastAdd;
        UpgradeWatch watch;
        watch.onStatement = [&](const QString& sql, Db&) {
            const auto m = add.match(sql);
            if (m.hasMatch()) {
                lastAdd = AddThenFill{m.captured(1), m.captured(2)};
                return;
            }
            if (lastAdd && sql.startsWith(QLatin1String("UPDATE"), Qt::CaseInsensitive) &&
                sql.contains(lastAdd->table, Qt::CaseInsensitive))
                pairs.push_back(*lastAdd);
            if (!sql.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) &&
                !sql.startsWith(QLatin1String("PRAGMA"), Qt::CaseInsensitive))
                lastAdd.reset();
        };
        ASSERT_EQ(db::UpgradeAccountSetIfNeeded(set), UpgradeOutcome::Upgraded);
    }
    // Only the columns the upgrade brings new: a changed type re-adds a
    // column inside a table rebuild, which is one transaction of its own and
    // is covered by the kill test above.  Each column once.
    {
        const QString set = newSetFromTemplate(QStringLiteral("before.AIS"));
        auto db = open(set);
        std::vector<AddThenFill> added;
        for (const AddThenFill& p : pairs) {
            const bool seen = std::any_of(added.begin(), added.end(), [&](const AddThenFill& a) {
                return a.table == p.table && a.column == p.column;
            });
            if (!seen && !db->columnInfo(p.table, p.column))
                added.push_back(p);
        }
        pairs.swap(added);
    }
    ASSERT_GE(pairs.size(), 5u);

    for (const AddThenFill& p : pairs) {
        SCOPED_TRACE(QString(p.table + QLatin1Char('.') + p.column).toStdString());
        const QString set = newSetFromTemplate(QStringLiteral("failed.AIS"));
        // A changed type re-adds a column that was there; a new column was not.
        const auto before = open(set)->columnInfo(p.table, p.column);
        ui.clearRecords();
        {
            bool injected = false;
            UpgradeWatch watch;
            watch.onStatement = [&](const QString& sql, Db& db) {
                const auto m = add.match(sql);
                if (!injected && m.hasMatch() && m.captured(1) == p.table && m.captured(2) == p.column) {
                    injected = true;
                    db.injectFailure(SQLITE_FULL);  // the next statement: the fill
                }
            };
            EXPECT_EQ(db::UpgradeAccountSetIfNeeded(set), UpgradeOutcome::Failed);
            EXPECT_TRUE(injected);
        }
        EXPECT_EQ(ui.boxes().size(), 1u);
        EXPECT_EQ(stamp(set).toInt(), 0);
        // Nothing half-made: the column as it was before the upgrade.
        const auto after = open(set)->columnInfo(p.table, p.column);
        EXPECT_EQ(after.has_value(), before.has_value());
        if (before && after)
            EXPECT_EQ(after->declaredType, before->declaredType);

        EXPECT_EQ(db::UpgradeAccountSetIfNeeded(set), UpgradeOutcome::Upgraded);
        EXPECT_EQ(stamp(set).toInt(), db::kCurrentWriterStamp);
        EXPECT_EQ(DumpText(set), clean);
    }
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
