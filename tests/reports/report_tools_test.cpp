// The report tools' rules on a set made by the program and opened after a
// real logon: cross-check relations (validation, storage, the check), the
// numeric-column list and the exported rows, the printed formula list, the
// parent's report items and the naming of cells for the upload.

#include "tests/reports/report_fixture.h"

#include "common/export/export_protocol.h"
#include "exchange/consolidation_items.h"
#include "platform/spreadsheet/sheet.h"
#include "reports/formula_list.h"
#include "reports/report_admin.h"
#include "reports/report_check.h"
#include "reports/report_export.h"
#include "reports/report_items.h"
#include "reports/report_storage.h"
#include "tests/support/xlsx_sheet.h"

#include <QProcess>
#include <QRegularExpression>
#include <sqlite3.h>

namespace qb::test {
namespace {

using reports::RptRelation;

QString u8(const char* text) { return QString::fromUtf8(text); }

class ReportTools : public ReportSetFixture {
protected:
    // Thirty columns reach past Z, which the two-letter captions need. The name is set here
    // because SaveReport, unlike AskAndSaveReport, has nobody to ask for one.
    void SetUp() override {
        ReportSetFixture::SetUp();
        ASSERT_TRUE(openSet()) << ui.prompts().join("|").toStdString();
        sheet.setRowCount(10);
        sheet.setColCount(30);
        sheet.setSpreadName(u8("月报"));
    }
    // Saves the sheet as a report (the program's save).
    void save() { ASSERT_TRUE(reports::SaveReport(*db, sheet, 1).ok()); }
    spreadsheet::Sheet sheet;
};

// Fills in what a user would type. The result and the two values stay as constructed until
// CheckRelations writes them.
RptRelation rel(const char* name, const char* e1, const char* op, const char* e2, const char* msg = "") {
    RptRelation r;
    r.name = u8(name);
    r.exp1 = u8(e1);
    r.relation = u8(op);
    r.exp2 = u8(e2);
    r.msg = u8(msg);
    return r;
}

TEST(RelationCompare, NumbersCompareAsNumbersAndOtherTextsAsTexts) {
    // Both sides must read as numbers to be compared as such; otherwise the texts are compared.
    // "1,000" is a number but "12,34" is not, as its groups are wrong, and so it differs from
    // "1234". An operator may have spaces around it, while an unknown one such as "=>" does not
    // hold even for equal values.
    const struct {
        const char* left;
        const char* op;
        const char* right;
        bool holds;
    } cases[] = {
        {"100", ">", "99", true},          {"99", "<", "100", true},       {"9", ">", "10", false},
        {"1,000", "=", "1000", true},      {"100", "=", "100.00", true},   {"-5", "<", "3", true},
        {"-5", "<", "-3", true},           {"0", "=", "-0", true},         {"0.5", ">", ".25", true},
        {"1,000,000.10", ">=", "1000000.1", true}, {"12,34", "=", "1234", false},
        {"abc", "<", "abd", true},         {"abc", "=", "abc", true},      {"100", "=", "100元", false},
        {"", "=", "", true},               {"1", "<>", "2", true},         {"2", "<=", "2", true},
        {"1", "=>", "1", false},           {"1", " = ", "1", true},
        // Results are texts of doubles: the noise in their last digits is
        // rounded away (10 decimals, 15 significant digits), a real
        // difference within them is not.
        {"300.29999999999995", "=", "300.3", true}, {"0.30000000000000004", "<>", "0.3", false},
        {"-0.30000000000000004", ">=", "-0.3", true}, {"0.00000000000005684341886080801", "=", "0", true},
        {"99.99999999999999", "=", "100", true},  {"1.0000000001", ">", "1", true},
        {"9999999999999.98", "<", "9999999999999.99", true}, {"12345678901234567", "=", "12345678901234570", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reports::RelationHolds(u8(c.left), u8(c.op), u8(c.right)), c.holds)
            << c.left << " " << c.op << " " << c.right;
}

TEST_F(ReportTools, RelationsAreCheckedOnTheSheetWithOneMessagePerFailure) {
    sheet.setCellFormula(1, 1, "100");
    sheet.setCellFormula(1, 2, "100");
    sheet.setCellFormula(2, 1, "99");
    sheet.setCellFormula(2, 2, "100");
    // Cleared so that the check at the end can tell whether evaluating the expressions marked the
    // sheet as changed.
    sheet.setModified(false);

    // One row for each outcome: satisfied, failed with a hint, satisfied without a name, and an
    // expression that can't be evaluated.
    std::vector<RptRelation> rows = {rel("资产平衡", "A1", "=", "B1"), rel("", "A2", ">", "B2", "小于"),
                                     rel("", "B2", ">", "A2"), rel("坏", "A1+", "=", "B1")};
    // Results and values are written back into the rows, while the returned list has texts only
    // for those that failed or could not be evaluated, in row order.
    const QStringList messages = reports::CheckRelations(sheet, rows);
    EXPECT_EQ(rows[0].result, u8("满足条件"));
    EXPECT_EQ(rows[0].val1, "100");
    EXPECT_EQ(rows[1].result, u8("不满足条件"));
    EXPECT_EQ(rows[1].val1, "99");
    EXPECT_EQ(rows[1].val2, "100");
    EXPECT_EQ(rows[2].result, u8("满足条件"));  // 100 > 99 as numbers
    EXPECT_EQ(rows[3].result, u8("表达式错误"));
    // The value of a broken expression is its error text, which starts with #, so the user can see
    // what went wrong.
    EXPECT_TRUE(rows[3].val1.startsWith('#'));
    // A relation is called by its name, or by its number, counted from 1, when it has none. Its
    // own hint follows on a new line.
    EXPECT_EQ(messages, QStringList({u8("公式( 2)不满足条件\r\n小于"), u8("公式(坏) 有错误.")}));
    EXPECT_FALSE(sheet.modified());

    // A1 + A2 is 100 + 99 = 199, so both relations hold and the list has the one success text, not
    // an empty list.
    std::vector<RptRelation> good = {rel("", "A1", "=", "B1"), rel("", "SUM(A1:A2)", "=", "199")};
    EXPECT_EQ(reports::CheckRelations(sheet, good), QStringList({u8("审核成功,全部条件满足。")}));
}

// Sums equal in money are equal, although their doubles differ in the last
// digit: 100.10 + 200.20 against 150.15 + 150.15, directly and through
// total cells.
TEST_F(ReportTools, SumsEqualInMoneySatisfyTheRelation) {
    // 100.10 + 200.20 comes out as 300.29999999999995 in doubles, 150.15 + 150.15 as 300.3.
    sheet.setCellFormula(8, 3, "100.10");
    sheet.setCellFormula(9, 3, "200.20");
    sheet.setCellFormula(8, 4, "150.15");
    sheet.setCellFormula(9, 4, "150.15");
    sheet.setCellFormula(10, 3, "=C8+C9");
    sheet.setCellFormula(10, 4, "=D8+D9");
    sheet.recalculate();
    // The third row compares the difference of the totals, about -0.00000000000006, with 0, which
    // is equal at 10 decimals. The last two rows make sure that the rounding works for <> and > as
    // well, where the noise would make a relation hold wrongly or fail wrongly.
    std::vector<RptRelation> rows = {rel("资产平衡", "C8+C9", "=", "D8+D9"), rel("", "C10", "=", "D10"),
                                     rel("", "C10-D10", "=", "0"), rel("", "C10", "<>", "D10"),
                                     rel("", "C10", ">", "D10")};
    const QStringList messages = reports::CheckRelations(sheet, rows);
    // Guards the test itself: if the two sums came out as the same text, the checks below would
    // pass without any rounding.
    EXPECT_NE(rows[0].val1, rows[0].val2) << "the doubles differ";
    EXPECT_EQ(rows[0].result, u8("满足条件")) << rows[0].val1.toStdString() << " " << rows[0].val2.toStdString();
    EXPECT_EQ(rows[1].result, u8("满足条件"));
    EXPECT_EQ(rows[2].result, u8("满足条件")) << rows[2].val1.toStdString();
    EXPECT_EQ(rows[3].result, u8("不满足条件"));
    EXPECT_EQ(rows[4].result, u8("不满足条件"));
    EXPECT_EQ(messages, QStringList({u8("公式( 4)不满足条件"), u8("公式( 5)不满足条件")}));
}

TEST_F(ReportTools, ValidationDropsRowsWithoutExpressionsAndPointsAtTheMissingPart) {
    // The first and last rows have only a name or a hint. Spaces count as blank, so " " does not
    // keep a row alive.
    std::vector<RptRelation> rows = {rel("只有名称", "", "", ""), rel("", "A1", "=", "B1"),
                                     rel("", " ", "", " ", "只有提示")};
    // Row 0 means that no problem was found, since real rows count from 1. The vector is shortened
    // in place, so the caller's grid has to be shown again from it.
    EXPECT_EQ(reports::ValidateRelations(rows).row, 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].exp1, "A1");

    // The columns are those of the grid: 2 is the first expression, 4 the relation and 5 the
    // second expression.
    const struct {
        RptRelation row;
        int col;
        const char* message;
    } cases[] = {
        {rel("", "A1", "=", " "), 5, "请输入表达式"},
        {rel("", "", "=", "B1"), 2, "请输入表达式"},
        {rel("", "A1", " ", "B1"), 4, "请选择比较关系"},
    };
    for (const auto& c : cases) {
        std::vector<RptRelation> grid = {rel("", "", "", ""), rel("", "A1", "=", "B1"), c.row};
        const reports::RelationProblem p = reports::ValidateRelations(grid);
        // The faulty row was third when passed in. The number refers to the rows that are left, so
        // it must be used with the shortened vector.
        EXPECT_EQ(p.row, 2) << c.message;  // the blank first row went away
        EXPECT_EQ(p.col, c.col);
        EXPECT_EQ(p.message, u8(c.message));
    }
}

TEST_F(ReportTools, RelationsAreStoredInOrderUntrimmedAndAFailedWriteKeepsTheFormerOnes) {
    save();
    const std::int32_t id = sheet.reportId();
    ASSERT_GT(id, 0);
    // Spaces around the name and the expression are there to show that storing does not trim them,
    // although validation looks past them.
    std::vector<RptRelation> rows = {rel(" 名 ", " A1 ", "=", "B1", "提示"), rel("", "A2", "<>", "B2")};
    // The result of the last check is stored with its relation and comes back on loading.
    rows[0].result = u8("满足条件");
    ASSERT_TRUE(reports::WriteRelations(*db, id, rows).ok());
    // Positions are numbered from 1, and that number is what keeps the order of the rows.
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLRptCheck WHERE FRptID = ? AND FIndex IN (1, 2)", {id}), 2);
    auto loaded = reports::LoadRelations(*db, id);
    ASSERT_TRUE(loaded.ok());
    ASSERT_EQ(loaded->size(), 2u);
    EXPECT_EQ((*loaded)[0].name, u8(" 名 "));
    EXPECT_EQ((*loaded)[0].exp1, u8(" A1 "));
    EXPECT_EQ((*loaded)[0].result, u8("满足条件"));
    EXPECT_EQ((*loaded)[1].relation, "<>");

    // The second insert fails: the whole rewrite goes back.
    db->injectFailure(SQLITE_IOERR, 3);
    // Three new rows replace two old ones, so both the count and the text of the second row would
    // betray a rewrite that stopped halfway.
    EXPECT_FALSE(reports::WriteRelations(*db, id, {rel("", "1", "=", "1"), rel("", "2", "=", "2"),
                                                   rel("", "3", "=", "3")})
                     .ok());
    // Switched off before reading, so that the load below can't fail for the same reason as the
    // write.
    db->injectFailure(0);
    loaded = reports::LoadRelations(*db, id);
    ASSERT_EQ(loaded->size(), 2u);
    EXPECT_EQ((*loaded)[1].exp1, "A2");

    // An empty list is a valid write and removes all relations of the report.
    ASSERT_TRUE(reports::WriteRelations(*db, id, {}).ok());
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLRptCheck WHERE FRptID = ?", {id}), 0);
}

TEST(NumericColumns, TheListNamesColumnsByLettersOrNumbers) {
    // Letters count in base 26 with A as 1: "ab" is 1 * 26 + 2 = 28. A part that starts with
    // digits gives their number, so "3x" is 3. A part that names no column, such as "abc" or " B",
    // gives 0 and keeps its place in the list. The Chinese comma separates like the plain one, and
    // the two may be mixed.
    const struct {
        const char* text;
        std::vector<int> columns;
    } cases[] = {
        {"A,B,C,L,O", {1, 2, 3, 12, 15}}, {"B，D", {2, 4}}, {"ab", {28}}, {"AA", {27}}, {"a", {1}},
        {"A，C", {1, 3}},                 {"A, B", {1, 0}},  // " B" names no column
        {"12,3x,7", {12, 3, 7}},          {"abc", {0}},       {"A,C，D", {1, 3, 4}},
    };
    for (const auto& c : cases) {
        auto r = reports::ParseNumericColumns(u8(c.text));
        ASSERT_TRUE(r.ok()) << c.text;
        EXPECT_EQ(*r, c.columns) << c.text;
    }
    // Columns are compared after conversion, so "a,A" is the same column twice and makes the whole
    // list fail.
    for (const char* twice : {"C,C", "a,A", "A，A"})
        EXPECT_FALSE(reports::ParseNumericColumns(u8(twice)).ok()) << twice;
}

TEST_F(ReportTools, ExportTitlesTypesAndRowsFollowTheSheetAndTheXlsxHoldsNumbers) {
    sheet.setHeaderRowCount(1);
    sheet.setCellFormula(1, 1, u8("项目"));
    sheet.setCellFormula(1, 2, u8("金额.元"));
    // Column 27 is the first with two letters, which checks the caption past Z.
    sheet.setCellFormula(1, 27, u8("合.计"));
    sheet.setCellFormula(2, 1, u8("现金"));
    sheet.setCellFormula(2, 2, "=1000+234.5");
    sheet.setCellFormat(2, 2, QString::fromUtf8(reports::kThousandFormat));
    sheet.setCellFormula(3, 2, u8("无"));
    sheet.setCellFormula(2, 4, "7");
    // D is hidden but also listed as numeric: it keeps its place and its type in the export, and
    // only its values are left out.
    sheet.setColHidden(4, true);

    auto numeric = reports::ParseNumericColumns("B,D");
    ASSERT_TRUE(numeric.ok());
    common::ExpData exp;
    reports::DescribeReportExport(sheet, exp, *numeric);
    EXPECT_EQ(exp.ColumnCount(), 30);
    EXPECT_EQ(exp.RowCount(), 10);
    // The heading row of the sheet goes out as an ordinary row. A caption row on top of it would
    // push every cell one row down.
    EXPECT_FALSE(exp.CaptionRow());
    // Captions are the column letters followed by the heading text with its dots removed. A column
    // without a heading, like Z, has the letters alone.
    EXPECT_EQ(exp.ColumnCaption(1), u8("A项目"));
    EXPECT_EQ(exp.ColumnCaption(2), u8("B金额元"));
    EXPECT_EQ(exp.ColumnCaption(26), "Z");
    EXPECT_EQ(exp.ColumnCaption(27), u8("AA合计"));
    EXPECT_EQ(exp.ColumnWidth(2), 80);
    EXPECT_EQ(exp.ColumnType(1), common::ExportType::Text);
    EXPECT_EQ(exp.ColumnType(2), common::ExportType::Double);
    EXPECT_EQ(exp.ColumnType(4), common::ExportType::Double);

    // Loads one sheet row as the export does. The row buffer must have as many columns as the
    // export describes.
    auto rowOf = [&](int n) {
        common::ColData row(exp.ColumnCount());
        reports::LoadReportExportRow(sheet, exp, n, row);
        return row;
    };
    // The heading row is text, in the numeric columns too.
    const common::ColData heading = rowOf(1);
    EXPECT_EQ(std::get<QString>(heading.value(2)), u8("金额.元"));
    const common::ColData first = rowOf(2);
    // Asserted rather than expected, because std::get<double> below would throw if the value were
    // still a text.
    ASSERT_TRUE(std::holds_alternative<double>(first.value(2))) << sheet.cellText(2, 2).toStdString();
    EXPECT_EQ(std::get<QString>(first.value(1)), u8("现金"));
    // The value is exported, not the text as formatted for display, so the thousands format has no
    // effect on it.
    EXPECT_DOUBLE_EQ(std::get<double>(first.value(2)), 1234.5);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(first.value(4)));  // hidden
    const common::ColData second = rowOf(3);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(second.value(2)));  // a text in a numeric column
    EXPECT_TRUE(std::holds_alternative<std::monostate>(rowOf(4).value(2)));  // blank: left blank

    // Has to be set before the export runs, as that is how rows are fetched. It captures the sheet
    // and the export by reference, so both must outlive the call.
    exp.LoadData = [&](std::int32_t n, common::ColData& row) { reports::LoadReportExportRow(sheet, exp, n, row); };
    const QString file = path("report.xlsx");
    ASSERT_TRUE(exp.RunExportTo(file, common::ExportFormat::Xlsx, u8("报表")).ok());
    const auto rows = ReadSheet(file);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_FALSE(rows[0].contains(u8("AA合计")));  // no caption row
    EXPECT_TRUE(rows[0].contains(u8("合.计")));
    EXPECT_TRUE(rows[1].contains(u8("现金")));
    EXPECT_TRUE(rows[1].contains("1234.5"));
    QProcess unzip;
    // With -p the sheet's XML goes to standard output and no file is unpacked. The raw XML is
    // needed because the rows read above are texts and can't show whether a cell holds a number.
    unzip.start("unzip", {"-p", file, "xl/worksheets/sheet1.xml"});
    unzip.waitForFinished();
    const QString xml = QString::fromUtf8(unzip.readAllStandardOutput());
    EXPECT_TRUE(xml.contains(QRegularExpression(R"(<c r="B2"[^>]*><v>1234.5</v>)"))) << xml.left(1500).toStdString();
}

// Every cell of the report is the same cell of the exported workbook, with
// or without heading rows; a blank cell of a numeric column stays empty.
TEST_F(ReportTools, EachCellOfTheReportIsTheSameCellOfTheWorkbook) {
    // Without a heading row the first row follows the column types; with one it is text
    // throughout. A1 lies in a text column, so both passes expect the same workbook.
    for (const int headings : {0, 1}) {
        SCOPED_TRACE(headings);
        spreadsheet::Sheet s;
        s.setRowCount(4);
        s.setColCount(3);
        s.setHeaderRowCount(headings);
        s.setCellFormula(1, 1, u8("资产"));
        s.setCellFormula(2, 2, "12.5");
        s.setCellFormula(3, 3, "7");
        common::ExpData exp;
        reports::DescribeReportExport(s, exp, *reports::ParseNumericColumns("B,C"));
        exp.LoadData = [&](std::int32_t n, common::ColData& row) { reports::LoadReportExportRow(s, exp, n, row); };
        // Each pass writes its own file, so the second can't succeed on what the first left
        // behind.
        const QString file = path(QStringLiteral("cells%1.xlsx").arg(headings));
        ASSERT_TRUE(exp.RunExportTo(file, common::ExportFormat::Xlsx, u8("报表")).ok());
        QProcess unzip;
        unzip.start("unzip", {"-p", file, "xl/worksheets/sheet1.xml"});
        unzip.waitForFinished();
        const QString xml = QString::fromUtf8(unzip.readAllStandardOutput());
        // The type attribute marks the cell as text. Any of the three forms will do, as they
        // differ only in where the text is kept.
        EXPECT_TRUE(xml.contains(QRegularExpression(R"re(<c r="A1"[^>]*t="(s|inlineStr|str)")re"))) << xml.toStdString();
        EXPECT_TRUE(xml.contains(QRegularExpression(R"(<c r="B2"[^>]*><v>12.5</v>)"))) << xml.toStdString();
        EXPECT_TRUE(xml.contains(QRegularExpression(R"(<c r="C3"[^>]*><v>7</v>)"))) << xml.toStdString();
        // Blank cells of the numeric columns are not written (no 0).
        EXPECT_FALSE(xml.contains(QStringLiteral("<c r=\"B4\""))) << xml.toStdString();
        // C2 is blank beside a filled B2, and B4 lies in a row with no content at all: a gap
        // within a row and an empty row are both covered.
        EXPECT_FALSE(xml.contains(QStringLiteral("<c r=\"C2\""))) << xml.toStdString();
    }
}

TEST(FormulaList, KindsHeadingAndFolding) {
    spreadsheet::Sheet s;
    s.setRowCount(4);
    s.setColCount(3);
    s.setCellFormula(1, 1, "=B1*2");
    s.setCellFormula(2, 1, "12.5");
    s.setCellFormula(3, 1, u8("收入"));
    s.setCellFormula(4, 1, "=SUM(A1:A2)");
    using reports::FormulaListOptions;
    // The flags choose formulas, numbers and texts, in that order; the last one folds the list
    // into two columns.
    const FormulaListOptions all{true, true, true, false};
    const QStringList items = reports::FormulaListItems(s, all);
    EXPECT_EQ(items, QStringList({"A1 : =B1*2", "A2 : 12.5", u8("A3 : 收入"), "A4 : =SUM(A1:A2)"}));
    EXPECT_EQ(reports::FormulaListHeading(all), u8("公式/数值/标识"));
    EXPECT_EQ(reports::FormulaListItems(s, {true, false, false, false}),
              QStringList({"A1 : =B1*2", "A4 : =SUM(A1:A2)"}));
    // The slash belongs to the second kind and stays when the first is left out, so the heading
    // starts with it.
    EXPECT_EQ(reports::FormulaListHeading({false, true, false, false}), u8("/数值"));
    EXPECT_EQ(reports::FormulaListHeading({false, false, false, false}), "");
    // The heading takes a row of its own, so even an empty list has one.
    EXPECT_EQ(reports::FormulaListRows(0, false), 1);

    FormulaListOptions folded = all;
    folded.fold = true;
    // Two items share a row when folded: 4 items need 2 rows and 5 need 3, plus the heading.
    EXPECT_EQ(reports::FormulaListRows(4, true), 3);
    EXPECT_EQ(reports::FormulaListRows(5, true), 4);
    // Row 1 is the heading, repeated over each of the two columns.
    EXPECT_EQ(reports::FormulaListRow(items, folded, 1), QStringList({u8("公式/数值/标识"), u8("公式/数值/标识")}));
    EXPECT_EQ(reports::FormulaListRow(items, folded, 2), QStringList({"A1 : =B1*2", "A2 : 12.5"}));
    // With an odd number of items the last row is filled up with an empty text, so a folded row
    // always has two parts.
    EXPECT_EQ(reports::FormulaListRow(items.mid(0, 3), folded, 3), QStringList({u8("A3 : 收入"), ""}));
    // Unfolded, row n shows item n - 1 because of the heading, so row 5 is the fourth item and row
    // 6 lies past the end.
    EXPECT_EQ(reports::FormulaListRow(items, all, 5), QStringList({"A4 : =SUM(A1:A2)"}));
    EXPECT_TRUE(reports::FormulaListRow(items, all, 6).isEmpty());
}

TEST_F(ReportTools, ReportItemsAreReadFromTheReceivedTemplateAndCodesChecked) {
    EXPECT_FALSE(reports::HasReportItemGroups(*db));
    // Without a received template the count is 0, so a caller has to rule that out before dividing
    // by it or looping over periods.
    EXPECT_EQ(reports::ConsolidationPeriodsPerYear(*db), 0);
    writeReceivedTemplate(4);
    EXPECT_TRUE(reports::HasReportItemGroups(*db));
    EXPECT_EQ(reports::ConsolidationPeriodsPerYear(*db), 4);
    const auto groups = reports::ReportItemGroups(*db);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[1].name, u8("利润表"));
    // Groups are asked for by their number, 2 here, while the vector above counts from 0, so its
    // element 1 is the second group.
    const auto second = reports::ReportItemsOfGroup(*db, 2);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].code, "201");
    EXPECT_EQ(reports::AllReportItems(*db).size(), 4u);
    EXPECT_EQ(reports::ReportItemName(*db, "205").value_or(""), u8("营业收入"));
    EXPECT_FALSE(reports::ReportItemName(*db, "999").has_value());
    // A blank code is valid because a cell need not stand for any item. Only a code that was typed
    // has to exist in the template.
    for (const char* ok : {"", "  ", "101", "205"})
        EXPECT_TRUE(reports::IsValidReportItemId(*db, ok)) << ok;
    // The second code contains quotes and is compared as one whole text, so it matches no item.
    for (const char* bad : {"999", "101' OR '1'='1"})
        EXPECT_FALSE(reports::IsValidReportItemId(*db, bad)) << bad;
}

TEST_F(ReportTools, CellNamesTakeOnlyTheCheckedPartsAndReachGLRptCells) {
    writeReceivedTemplate(12);
    sheet.setCellName(1, 1, "101(0,0)");
    sheet.setCellName(1, 2, "102(-1,3).L");
    sheet.setCellName(2, 2, "A015");  // no parameter group: year 0, period 0
    using reports::CellNameChange;

    CellNameChange period;
    period.setPeriod = true;
    period.period = 5;
    period.setItem = true;  // a block never takes a code
    period.itemCode = "205";
    // The block covers A1 to B2. Each named cell gets period 5 and keeps its own code, year and
    // suffix, and A2, which has no name, stays without one. B2 had no group and gets one, with
    // year 0 filled in.
    reports::ApplyCellNameChange(sheet, 1, 1, 2, 2, period);
    EXPECT_EQ(sheet.cellName(1, 1), "101(0,5)");
    EXPECT_EQ(sheet.cellName(1, 2), "102(-1,5).L");
    EXPECT_EQ(sheet.cellName(2, 1), "");
    EXPECT_EQ(sheet.cellName(2, 2), "A015(0,5)");

    CellNameChange code;
    code.setItem = true;
    // The spaces are trimmed before the code is put in the name.
    code.itemCode = " 205 ";
    reports::ApplyCellNameChange(sheet, 3, 1, 3, 1, code);
    // A single cell may take a code even without a former name. Year and period then start at 0.
    EXPECT_EQ(sheet.cellName(3, 1), "205(0,0)");

    CellNameChange year;
    year.setYear = true;
    year.year = -1;
    year.itemCode = "999";  // typed, not checked: not used
    reports::ApplyCellNameChange(sheet, 1, 1, 1, 1, year);
    // Only the year changes: the 5 set by the earlier block change is still there.
    EXPECT_EQ(sheet.cellName(1, 1), "101(-1,5)");

    CellNameChange accumulated;
    accumulated.setAccumulated = true;
    // The flag is checked with the value false, which removes the suffix; leaving it unchecked
    // would have kept .L in the name.
    accumulated.accumulated = false;
    reports::ApplyCellNameChange(sheet, 1, 2, 1, 2, accumulated);
    EXPECT_EQ(sheet.cellName(1, 2), "102(-1,5)");

    save();
    // The fields are row and column, code, year, period, accumulated flag and report period. The
    // last is 1 in each row because save() passes 1, whatever period the name carries.
    EXPECT_EQ(storedCellNames(sheet.reportId()),
              QStringList({"1,1 101 -1 5 0 1", "1,2 102 -1 5 0 1", "2,2 A015 0 5 0 1", "3,1 205 0 0 0 1"}));
}

}  // namespace
}  // namespace qb::test
