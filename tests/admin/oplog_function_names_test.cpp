// The operation log names what was done: every function id the program
// writes has its row in GLFunction, in a new set and in an older set once
// it has been opened again, so the viewer shows names, not bare ids.
#include "admin/account_set.h"
#include "admin/frmOperationLog.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "db/schema/rights_catalogue.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "tests/admin/admin_fixture.h"

#include <QRegularExpression>
#include <QSet>

namespace qb::admin {
namespace {

// Ids of the payroll, cashier, custom and analysis reports, asset reports,
// cheque register, contracts and fund reports, each as its window logs it.
const char* const kSampleIds[] = {"G002001", "G004032", "F006029", "TR001001", "F004032", "F005003", "H005001",
                                  "H005093", "J001005", "J004013", "C002003", "CT04004", "F006073", "F003016"};

class LogFunctionNames : public test::AdminFixture {
protected:
    void TearDown() override {
        CloseCurrentAccountSet(true, true);
        test::AdminFixture::TearDown();
    }
    // Every id the program names, as the lists hold them.
    static QStringList namedIds() {
        QStringList ids;
        for (const auto* list : {&db::AdminLogFunctions(), &db::ProgramLogFunctions(),
                                 &db::RegisteredLogFunctionNames()})
            for (const db::LogFunctionName& f : *list)
                ids << QString::fromLatin1(f.id);
        return ids;
    }
    static QSet<QString> heldIds(Db& db) {
        QSet<QString> held;
        auto q = db.prepare("SELECT FFunctionID FROM GLFunction");
        EXPECT_TRUE(q.ok());
        if (q)
            while (q->next().valueOr(false))
                held.insert(q->getText(0).toUpper());
        return held;
    }
    // The 操作 column of the viewer for entries of the given ids.
    static QStringList shownOperations(Db& db, const QStringList& ids) {
        EXPECT_TRUE(db.exec("DELETE FROM GLLog"));
        for (const QString& id : ids)
            db::WriteLog(db, id, db::LogState::Succeeded);
        frmShowLog w(db);
        QStringList shown;
        for (int row = w.ledger().fixedRows() + 1; row <= w.ledger().rows(); ++row)
            shown << w.ledger().cellText(row, 3);
        return shown;
    }
};

TEST_F(LogFunctionNames, ANewSetNamesEveryIdAndTheViewerShowsNames) {
    const QString file = createSet();
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
    Db& db = *db::CurrentDb();
    const QSet<QString> held = heldIds(db);
    for (const QString& id : namedIds())
        EXPECT_TRUE(held.contains(id.toUpper())) << id.toStdString();

    QStringList ids;
    for (const char* id : kSampleIds)
        ids << QString::fromLatin1(id);
    const QStringList shown = shownOperations(db, ids);
    ASSERT_EQ(shown.size(), ids.size());
    const QRegularExpression bareId(QStringLiteral("^[A-Z]{1,2}[0-9]+$"));
    for (const QString& operation : shown)
        EXPECT_FALSE(bareId.match(operation).hasMatch() || operation.isEmpty()) << operation.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("工资数据输入")));
    EXPECT_TRUE(shown.contains(QStringLiteral("查看银行日记账")));
}

// A set made before the names were known lacks the rows: its next opening
// adds them, and a name the set already holds stays as it is.
TEST_F(LogFunctionNames, AnOlderSetGetsTheMissingNamesAtItsNextOpening) {
    const QString file = createSet();
    execOn(file, "DELETE FROM GLFunction WHERE FFunctionID LIKE 'G%' OR FFunctionID LIKE 'F006%' "
                 "OR FFunctionID LIKE 'TR%' OR FFunctionID LIKE 'H005%' OR FFunctionID LIKE 'CT%'");
    execOn(file, "UPDATE GLFunction SET FFunctionName = '本账套自己的名称' WHERE FFunctionID = 'F004032'");
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
    Db& db = *db::CurrentDb();
    const QSet<QString> held = heldIds(db);
    for (const QString& id : namedIds())
        EXPECT_TRUE(held.contains(id.toUpper())) << id.toStdString();
    EXPECT_EQ(db.scalar("SELECT FFunctionName FROM GLFunction WHERE FFunctionID = 'G002001'")->toText(),
              QStringLiteral("工资数据输入"));
    EXPECT_EQ(db.scalar("SELECT FFunctionName FROM GLFunction WHERE FFunctionID = 'F004032'")->toText(),
              QStringLiteral("本账套自己的名称"));
}

}  // namespace
}  // namespace qb::admin
