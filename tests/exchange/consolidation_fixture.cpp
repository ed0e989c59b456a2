/*
 * Builds the inputs of the consolidation tests: a template database, its receipt into the open
 * set, and custom reports whose cells carry item names. The contents from GroupTemplate go through
 * receive, which has WriteTemplate put them in a file and then imports that file into `db`;
 * storeReport saves its sheets in the same set.
 */
#include "tests/exchange/consolidation_fixture.h"

#include "exchange/consolidation/cs_template.h"
#include "platform/spreadsheet/sheet.h"
#include "platform/sql/db.h"
#include "reports/report_storage.h"

#include <QFile>
#include <gtest/gtest.h>

namespace qb::test {

// Fills the file from `contents` alone. A failed ASSERT marks the test failed but returns from
// this function only, so the caller carries on. `opened` owns the database until the return.
void WriteTemplate(const QString& path, const TemplateContents& contents) {
    // A test may receive twice under one file name, as the quarterly one does after SetUp. The
    // result is ignored because a missing file is normal.
    QFile::remove(path);
    Db::Options create;
    create.mode = Db::Mode::Create;
    auto opened = Db::open(path, create);
    ASSERT_TRUE(opened.ok());
    Db& t = **opened;
    const char* ddl[] = {
        "CREATE TABLE MMCompany (FCompanyID TEXT(10) PRIMARY KEY, FCompanyName TEXT(40), FMother YESNO)",
        "CREATE TABLE MMRptGroup (FRptGroupID INTEGER PRIMARY KEY, FRptGroupName TEXT(40))",
        "CREATE TABLE MMRptItem (FItemID TEXT(10) PRIMARY KEY, FItemName TEXT(40), FRptGroupID INTEGER)",
        "CREATE TABLE MMRptSampleCells (FRptGroupID INTEGER, FRow SMALLINT, FCol SMALLINT, FItemID TEXT(10))",
        "CREATE TABLE MMRptSampleCols (FRptGroupID INTEGER, FCol SMALLINT, FWidth INTEGER)",
        "CREATE TABLE MMRptSampleRows (FRptGroupID INTEGER, FRow SMALLINT, FHeight INTEGER)",
        "CREATE TABLE MMRptSampleText (FRptGroupID INTEGER, FRow SMALLINT, FCol SMALLINT, FText TEXT(80))",
    };
    for (const char* s : ddl) ASSERT_TRUE(t.exec(QString::fromUtf8(s)).ok());
    // The wide form puts FRptGroupID before the two sides and FNote after them, so a reader going
    // by column position would take the wrong ones.
    ASSERT_TRUE(t.exec(contents.extraRelationColumn
                           ? QStringLiteral("CREATE TABLE MMRelation (FRptGroupID INTEGER, FLExpress TEXT(255), "
                                            "FRExpress TEXT(255), FNote TEXT(40))")
                           : QStringLiteral("CREATE TABLE MMRelation (FLExpress TEXT(255), FRExpress TEXT(255))"))
                    .ok());
    // True is stored as -1, the Access convention for YESNO.
    for (const auto& c : contents.companies)
        ASSERT_TRUE(t.exec("INSERT INTO MMCompany VALUES (?, ?, ?)",
                           {QString::fromUtf8(c.id), QString::fromUtf8(c.name), c.mother ? -1 : 0})
                        .ok());
    for (const auto& [id, name] : contents.reports)
        ASSERT_TRUE(t.exec("INSERT INTO MMRptGroup VALUES (?, ?)", {id, QString::fromUtf8(name)}).ok());
    for (const auto& i : contents.items)
        ASSERT_TRUE(t.exec("INSERT INTO MMRptItem VALUES (?, ?, ?)",
                           {QString::fromUtf8(i.id), QString::fromUtf8(i.name), i.report})
                        .ok());
    // These inserts name no columns, so they must match the layout chosen above. The wide form
    // files every relation under group 1, even that of B01, an item of report 2.
    for (const auto& r : contents.relations)
        ASSERT_TRUE(t.exec(contents.extraRelationColumn
                               ? QStringLiteral("INSERT INTO MMRelation VALUES (1, ?, ?, 'x')")
                               : QStringLiteral("INSERT INTO MMRelation VALUES (?, ?)"),
                           {QString::fromUtf8(r.left), QString::fromUtf8(r.right)})
                        .ok());
}

TemplateContents GroupTemplate() {
    TemplateContents s;
    s.companies = {{"01", "总公司", true}, {"02", "甲公司", false}, {"03", "乙公司", false}};
    s.reports = {{1, "资产负债表"}, {2, "利润表"}};
    s.items = {{"A01", "货币资金", 1}, {"A02", "应收账款", 1}, {"A03", "流动资产合计", 1},
               {"A04", "固定资产", 1}, {"A05", "资产总计", 1},  {"B01", "主营业务收入", 2}};
    // With A01 = 10, A02 = 20, A03 = 30 and B01 = 100 both relations balance; a side may be a
    // plain number.
    s.relations = {{"<A01>+<A02>", "<A03>"}, {"<B01>", "100"}};
    return s;
}

void ConsolidationFixture::receive(const TemplateContents& contents, const QString& own, int periodsPerYear) {
    const QString file = path("group.MSS");
    WriteTemplate(file, contents);
    auto r = exchange::ReceiveCsTemplate(*db, file, own, periodsPerYear);
    ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
}

// EXPECT is used because ASSERT cannot return from a function with a value. The id is read after
// the save.
int ConsolidationFixture::storeReport(const QString& name, const std::vector<CellEntry>& cells) {
    spreadsheet::Sheet s;
    // Rows and columns count from 1: {1, 1} is A1 in formulas.
    s.setRowCount(20);
    s.setColCount(6);
    s.setSpreadName(name);
    for (const auto& c : cells) {
        s.setCellFormula(c.row, c.col, c.formula);
        // An unnamed cell keeps its value but belongs to no item. Two cells may share a name.
        if (!c.name.isEmpty())
            s.setCellName(c.row, c.col, c.name);
    }
    auto r = reports::SaveReport(*db, s, 1);
    EXPECT_TRUE(r.ok()) << r.error().text.toStdString();
    return s.reportId();
}

}  // namespace qb::test
