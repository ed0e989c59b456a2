// Report names of the import from another set: a taken name gets the next
// free one, a long one is cut first, trailing digits count on.
#include "tests/exchange/exchange_fixture.h"

#include "exchange/report_import.h"
#include "exchange/source_set.h"
#include "platform/sql/db.h"
#include "platform/spreadsheet/sheet.h"
#include "reports/report_storage.h"
#include "reports/report_upgrade.h"

#include <gtest/gtest.h>

namespace qb::exchange {
namespace {

class ReportNames : public test::ExchangeFixture {
protected:
    void SetUp() override {
        ExchangeFixture::SetUp();
        SetSourcePasswordAsker([](const QString&) { return std::optional<QString>(QString()); });
    }
    void TearDown() override {
        SetSourcePasswordAsker({});
        ExchangeFixture::TearDown();
    }
};

TEST_F(ReportNames, TakenNamesGetTheNextFreeOne) {
    const QString longName = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ01");  // 28 characters
    const QStringList names{QStringLiteral("月报"), QStringLiteral("季报2023"), longName};
    // Rows by SQL: no save of this program writes a name beyond 26
    // characters; a foreign or older set carries them.  The images are
    // sheets the program can read, as the import loads each one it copies.
    const QByteArray image = spreadsheet::Sheet().image();
    for (const QString& file : {source, target}) {
        openSet(file);
        ASSERT_TRUE(reports::EnsureReportTables(*db).ok());
        for (const QString& n : names)
            ASSERT_TRUE(db->exec("INSERT INTO GLRpt (FRptName, FRptType, FRptData) VALUES (?, 0, ?)", {n, image}).ok());
    }
    ASSERT_TRUE(db->exec("INSERT INTO GLRpt (FRptName, FRptType, FRptData) VALUES ('月报_001', 0, ?)", {image}).ok());
    ASSERT_EQ(ImportReportsFromSet(*db, source), 3) << ui.prompts().join("|").toStdString();
    for (const QString& expected : {QStringLiteral("月报_002"), QStringLiteral("季报2024"), QString(longName.left(26) + "_001")})
        EXPECT_EQ(count("SELECT count(*) FROM GLRpt WHERE FRptName = ?", {expected}), 1) << expected.toStdString();
}

// A set made and never opened keeps the reports of its template in the
// older row-and-column layout: they arrive as sheets, formulas in their
// cells, under free names, with every right for the importing user.
TEST_F(ReportNames, OldFormatReportsArriveAsSheets) {
    const QString old = createSet(QStringLiteral("old.AIS"), -1);
    QStringList names;
    std::int32_t withFormula = 0;
    int row = 0, col = 0;
    QString formula;
    {
        auto file = Db::open(old);
        ASSERT_TRUE(file.ok());
        Db& o = **file;
        ASSERT_TRUE(reports::IsOldFormatReportSet(o));
        auto q = o.prepare("SELECT FRptName FROM GLRpt ORDER BY FRptName");
        ASSERT_TRUE(q.ok());
        (void)q->forEach([&] { names << q->getText(0); });
        auto f = o.prepare("SELECT c.FRptID, c.FRow, c.FCol, c.FFormula FROM GLRptCells c JOIN GLRpt r ON r.FRptID = c.FRptID "
                           "WHERE trim(coalesce(c.FFormula, '')) <> '' AND c.FRow <= r.FRows AND c.FCol <= r.FCols "
                           "ORDER BY c.FRptID, c.FRow, c.FCol LIMIT 1");
        ASSERT_TRUE(f.ok());
        ASSERT_TRUE(f->next().valueOr(false));
        withFormula = std::int32_t(f->getInt(0));
        row = int(f->getInt(1));
        col = int(f->getInt(2));
        formula = f->getText(3);
    }
    ASSERT_FALSE(names.isEmpty());
    // Sets of older programs hold their users and reports of the older
    // layout; no road of this program makes such a set (opening one
    // converts its reports), so the users come from a set it opened.
    {
        auto o = open(old);
        ASSERT_TRUE(o);
        ASSERT_TRUE(o->exec("ATTACH DATABASE ? AS opened", {source}).ok());
        ASSERT_TRUE(o->exec("CREATE TABLE SysUsers AS SELECT * FROM opened.SysUsers").ok());
    }
    openSet(target);
    const std::int64_t before = count("SELECT count(*) FROM GLRpt");
    ASSERT_EQ(ImportReportsFromSet(*db, old), names.size()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM GLRpt"), before + names.size());
    EXPECT_EQ(count("SELECT count(*) FROM GLRpt r JOIN GLRptRight g ON g.FRptID = r.FRptID AND g.FRight = 15 "
                    "WHERE r.FRptID > (SELECT max(FRptID) - ? FROM GLRpt)",
                    {names.size()}),
              names.size());
    // The report that had the formula: the newest of its name.
    QString name;
    {
        auto file = Db::open(old);
        ASSERT_TRUE(file.ok());
        name = (*file)->scalar("SELECT FRptName FROM GLRpt WHERE FRptID = ?", {withFormula})->toText();
    }
    const std::int64_t id = count("SELECT max(FRptID) FROM GLRpt WHERE FRptName = ? OR FRptName LIKE ? || '\\___' ESCAPE '\\'",
                                  {name, name});
    spreadsheet::Sheet sheet;
    sheet.setReportId(std::int32_t(id));
    ASSERT_TRUE(reports::LoadReportData(*db, sheet));
    EXPECT_EQ(sheet.cellFormula(row, col), formula);
}

}  // namespace
}  // namespace qb::exchange
