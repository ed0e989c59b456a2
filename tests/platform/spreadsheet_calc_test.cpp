// The spreadsheet engine's calculation: the report language's operators and
// functions, errors with their positions, circular references within and
// across sheets, the requests a formula raises, and references that follow
// inserted and deleted rows.

#include "platform/spreadsheet/sheet.h"

#include <gtest/gtest.h>

namespace qb::spreadsheet {
namespace {

// Answers every request at once and records what it was asked.
class RecordingHandler : public SheetRequestHandler {
public:
    // The requests pile up over a whole test, so a test that counts them clears the list before
    // the next formula.
    std::vector<AcctDataRequest> accounts;
    std::vector<FunctionRequest> functions;
    std::vector<PeriodDateRequest> dates;
    std::vector<QString> sheetNames;
    std::map<QString, Sheet*> sheets;  // by report name
    double accountValue = 100;
    bool calcReferenced = true;

    // An unknown name returns with SheetHandle untouched, which the asking sheet shows as "#无此报表".
    void sheetReference(Sheet& sheet, SheetRefRequest& r) override {
        sheetNames.push_back(r.SheetName);
        const auto it = sheets.find(r.SheetName);
        if (it == sheets.end())
            return;
        // The named sheet calculates the requested range before its handle is given out, so a
        // sheet in manual mode still delivers a current value. A sheet that names itself is left
        // out, as it is already calculating.
        if (it->second != &sheet && sheet.calcReferenced())
            it->second->calculateRange(r.CalcArg1, r.CalcArg2);
        r.SheetHandle = it->second->sheetHandle();
    }
    void accountData(Sheet&, AcctDataRequest& r) override {
        // The copy is taken before the answer is filled in, so the tests see the request as the
        // formula raised it.
        accounts.push_back(r);
        r.Value = accountValue;
    }
    void periodDate(Sheet&, PeriodDateRequest& r) override {
        dates.push_back(r);
        // The answer encodes the request, so the cell's text proves which kind and period arrived:
        // kind 3 with period -3 gives 3 * 10 - 3 = 27. A positive year with a kind up to 3 is the
        // error case.
        if (r.Year > 0 && r.DateKind <= 3)
            r.ErrorFlag = -1;
        else
            r.Result = std::int16_t(r.DateKind * 10 + r.Period);
    }
    void function(Sheet&, FunctionRequest& r) override {
        functions.push_back(r);
        // Names are compared in upper case because the sheet passes them that way: "RptDate"
        // arrives as "RPTDATE". A name matched by neither branch keeps answered as it came, and
        // the formula ends as "#公式非法".
        if (r.Name == QLatin1String("RPTDATE")) {
            r.NumberResult = 42;
            r.answered = true;
        } else if (r.Name == QLatin1String("PA")) {
            r.TextResult = QStringLiteral("#函数定义错误");
            r.answered = true;
        }
    }
};

class SheetCalcTest : public testing::Test {
protected:
    // Arguments are row, then column, so this fills A1 = 10, A2 = 20.5, A3 = x and B1 = 7. The
    // numbers expected in the tests below derive from these four cells.
    void SetUp() override {
        sheet.setRequestHandler(&handler);
        sheet.setCellFormula(1, 1, "10");
        sheet.setCellFormula(2, 1, "20.5");
        sheet.setCellFormula(3, 1, "x");
        sheet.setCellFormula(1, 2, "7");
    }
    // Puts the formula into a cell, E5 unless told otherwise, and reads back what the cell shows.
    // Nothing here asks for a calculation, so it relies on the sheet being in automatic mode.
    QString result(const QString& formula, int row = 5, int col = 5) {
        sheet.setCellFormula(row, col, formula);
        return sheet.cellText(row, col);
    }
    Sheet sheet;
    RecordingHandler handler;
};

TEST_F(SheetCalcTest, OperatorsAndAggregates) {
    struct Case {
        const char* formula;
        const char* shown;
    };
    // Aggregates pass over text and empty cells: the sum leaves out the x in A3, and COUNT(A1:B3)
    // finds only A1, A2 and B1. The backslash divides to a whole number, 7\2 = 3. Arithmetic on
    // text is an error, while a plain reference to it shows the text. E99 lies below the 25 rows
    // of a new sheet and reads as empty.
    for (const Case& c : {Case{"=SUM(A1:A3)", "30.5"}, Case{"=AVG(A1:A2)", "15.25"}, Case{"=MAX(A1:A2,B1)", "20.5"},
                          Case{"=MIN(A1:A2,B1)", "7"}, Case{"=COUNT(A1:B3)", "3"}, Case{"=B1\\2", "3"},
                          Case{"=-A1+B1*(2-1)/2", "-6.5"}, Case{"=sum(a1,b1)", "17"}, Case{"=A3", "x"},
                          Case{"=E99", ""}, Case{"=2.5\\1", "2"}, Case{"=A1/0", "#除数为零"},
                          Case{"=A1+", "#公式非法"}, Case{"=A3*2", "#数据类型错"}, Case{"=A1:A2", "#公式非法"},
                          Case{"=NOFUNC(1)", "#公式非法"}}) {
        EXPECT_EQ(result(QString::fromUtf8(c.formula)), QString::fromUtf8(c.shown)) << c.formula;
    }
}

TEST_F(SheetCalcTest, EvaluateFormulaGivesTheErrorPosition) {
    int pos = -1;
    EXPECT_EQ(sheet.evaluateFormula("A1+", &pos), "#公式非法");
    // Positions count from 1, and a formula that breaks off reports the place just after its end:
    // "A1+" has three characters, so 4.
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(sheet.evaluateFormula("A1*(B1", &pos), "#公式非法");
    EXPECT_EQ(pos, 7);
    EXPECT_EQ(sheet.evaluateFormula("A1*2", &pos), "20");
    // A formula that succeeds sets the position back to 0 instead of leaving the 7 from the call
    // before.
    EXPECT_EQ(pos, 0);
}

TEST_F(SheetCalcTest, CircularReferencesEndInAnErrorOnBothCells) {
    // Manual mode lets both halves of the loop be entered before anything is calculated. C1 and D1
    // read each other, and C2 reads itself.
    sheet.setCalcMode(2);
    sheet.setCellFormula(1, 3, "=D1");
    sheet.setCellFormula(1, 4, "=C1");
    sheet.setCellFormula(2, 3, "=C2+1");
    sheet.recalculate();
    EXPECT_TRUE(sheet.cellText(1, 3).startsWith('#'));
    EXPECT_TRUE(sheet.cellText(1, 4).startsWith('#'));
    EXPECT_TRUE(sheet.cellText(2, 3).startsWith('#'));
    // Automatic mode meets the same loop from the changed cell.
    sheet.setCalcMode(1);
    sheet.setCellFormula(1, 4, "=C1*2");
    EXPECT_EQ(sheet.cellText(1, 4), "#循环引用");
}

TEST(SheetState, ANewSheetIsUnmodifiedUntilACellChanges) {
    Sheet s;
    EXPECT_FALSE(s.modified());
    EXPECT_EQ(s.rowCount(), 25);
    EXPECT_EQ(s.colCount(), 15);
    s.setCellFormula(1, 1, "1");
    EXPECT_TRUE(s.modified());
}

// A stored report comes back whole, the largest sheet with one corner cell
// included; an image whose cells would make its rows keep more cells than
// any report needs (one cell in the last column of each row) is refused
// instead of taking the memory.
TEST(SheetImage, ImagesComeBackWholeUnlessTheyWouldKeepMoreCellsThanAnyReport) {
    struct Case {
        int rows, cols;
        int farRows;  // rows with a cell in the last column
        bool loads;
    };
    // What counts is the cells the rows keep, not the size of the sheet. One corner cell on 65535
    // rows loads, and so do 700 * 702 = 491400 kept cells, but 800 * 702 = 561600 are refused.
    for (const Case& c : {Case{65535, 702, 1, true}, Case{700, 702, 700, true},
                          Case{800, 702, 800, false}}) {
        Sheet s;
        s.setRowCount(c.rows);
        s.setColCount(c.cols);
        // Fills the last column from the bottom row upwards, so the corner cell checked below
        // exists in every case.
        for (int r = 0; r < c.farRows; ++r)
            s.setCellFormula(c.rows - r, c.cols, QStringLiteral("角"));
        Sheet copy;
        EXPECT_EQ(copy.loadImage(s.image()), c.loads) << c.rows << "x" << c.cols << " far rows " << c.farRows;
        if (c.loads) {
            EXPECT_EQ(copy.rowCount(), c.rows);
            EXPECT_EQ(copy.cellFormula(c.rows, c.cols), QStringLiteral("角"));
        }
    }
}

TEST_F(SheetCalcTest, AutomaticModeRecalculatesDependantsManualModeWaits) {
    // A5 depends on A1 only through A4, so a change has to travel two steps: 10 * 2 + 1 = 21, then
    // 11 * 2 + 1 = 23.
    sheet.setCellFormula(4, 1, "=A1*2");
    sheet.setCellFormula(5, 1, "=A4+1");
    EXPECT_EQ(sheet.cellText(5, 1), "21");
    sheet.setCellFormula(1, 1, "11");
    EXPECT_EQ(sheet.cellText(5, 1), "23");
    sheet.setCalcMode(2);
    sheet.setCellFormula(1, 1, "1");
    // Manual mode keeps the old 23 although A1 is now 1; the calculation asked for next gives 1 *
    // 2 + 1 = 3.
    EXPECT_EQ(sheet.cellText(5, 1), "23");
    sheet.setCalcMode(0);  // now, and the mode stays manual
    EXPECT_EQ(sheet.cellText(5, 1), "3");
    EXPECT_EQ(sheet.calcMode(), 2);
    EXPECT_FALSE(sheet.lastCalcTime().isEmpty());
}

TEST_F(SheetCalcTest, AccountFormulasRaiseOneRequestEach) {
    // The part between the angle brackets reaches the host unsplit, bars and colon included. The
    // currency follows "$", the value type follows the dot, and "@(-1,3:5)" gives the year, then
    // the first and last period.
    EXPECT_EQ(result(QString::fromUtf8("=<1122|客户|001:009>$USD.JF@(-1,3:5)")), "100");
    ASSERT_EQ(handler.accounts.size(), 1u);
    const AcctDataRequest& a = handler.accounts[0];
    EXPECT_EQ(a.AcctSpec, QString::fromUtf8("1122|客户|001:009"));
    EXPECT_EQ(a.CurrencyCode, "USD");
    EXPECT_EQ(a.ValueType, 5);
    EXPECT_EQ(a.Year, -1);
    EXPECT_EQ(a.PeriodFrom, 3);
    EXPECT_EQ(a.PeriodTo, 5);

    handler.accounts.clear();
    EXPECT_EQ(result("=<1001>"), "100");
    ASSERT_EQ(handler.accounts.size(), 1u);
    EXPECT_EQ(handler.accounts[0].AcctSpec, "1001");
    EXPECT_EQ(handler.accounts[0].CurrencyCode, "");
    // These are the values a formula gets when it names no currency, type or period.
    EXPECT_EQ(handler.accounts[0].ValueType, 9);
    EXPECT_EQ(handler.accounts[0].Year, 0);
    EXPECT_EQ(handler.accounts[0].PeriodFrom, 0);
    EXPECT_EQ(handler.accounts[0].PeriodTo, 32767);

    struct Case {
        const char* formula;
        int type, year, from, to;
    };
    // Without parentheses "@" gives periods only, so "@-1" sets the first period and leaves the
    // year 0. A single period leaves the end at 32767, and "@2:4" sets both ends. Type codes may
    // be written in lower case, as "bl" shows.
    for (const Case& c : {Case{"=<6601:6603>.DF@-1", 6, 0, -1, 32767}, Case{"=<1001>.bl@(2003,0)", 48, 2003, 0, 32767},
                          Case{"=<1001>.TSL@2:4", 29, 0, 2, 4}, Case{"=<1001>.QY", 36, 0, 0, 32767}}) {
        handler.accounts.clear();
        EXPECT_EQ(result(QString::fromUtf8(c.formula)), "100") << c.formula;
        ASSERT_EQ(handler.accounts.size(), 1u) << c.formula;
        EXPECT_EQ(handler.accounts[0].ValueType, c.type) << c.formula;
        EXPECT_EQ(handler.accounts[0].Year, c.year) << c.formula;
        EXPECT_EQ(handler.accounts[0].PeriodFrom, c.from) << c.formula;
        EXPECT_EQ(handler.accounts[0].PeriodTo, c.to) << c.formula;
    }
    // An unknown type code is no formula.
    EXPECT_EQ(result("=<1001>.XX"), "#公式非法");
}

TEST_F(SheetCalcTest, AccountErrorCodesShowTheirText) {
    struct Failing : RecordingHandler {
        void accountData(Sheet&, AcctDataRequest& r) override { r.ErrorCode = 216; }
    } failing;
    sheet.setRequestHandler(&failing);
    // The error passes through the addition: the cell shows the text for code 216, not a number.
    EXPECT_EQ(result("=<1001>+1"), "#会计期间错");
}

TEST_F(SheetCalcTest, FunctionsAndDatesGoToTheHost) {
    EXPECT_EQ(result("=RptDate(\"1001\",\"\",\"\",\"2024-3-1:2024-3-15\",\".JF\")+1"), "43");
    ASSERT_EQ(handler.functions.size(), 1u);
    EXPECT_EQ(handler.functions[0].Name, "RPTDATE");
    // The arguments arrive as one string, without their quotes and joined by commas, so each empty
    // argument remains visible as a gap between two commas.
    EXPECT_EQ(handler.functions[0].Params, "1001,,,2024-3-1:2024-3-15,.JF");
    EXPECT_EQ(result("=PA(\"1122\")"), QString::fromUtf8("#函数定义错误"));
    EXPECT_EQ(result("=MATCHCHR(\"66##\",\"\",\"\",\"\")"), "#公式非法");  // not answered
    EXPECT_EQ(result("=RptPeriod(0,-3)"), "27");
    EXPECT_EQ(handler.dates.back().DateKind, 3);
    EXPECT_EQ(handler.dates.back().Period, -3);
    // Year 3 is positive, so the handler sets its error flag. VchDay below gets its 60 from kind 6
    // and period 0.
    EXPECT_EQ(result("=RptYear(3)"), "#日期参数错");
    EXPECT_EQ(result("=VchDay()"), "60");
}

TEST_F(SheetCalcTest, OtherSheetsAreReadThroughTheirHandleAndLoopsAcrossSheetsStop) {
    Sheet other;
    other.setRequestHandler(&handler);
    other.setSpreadName(QString::fromUtf8("利润表"));
    // In manual mode C5 stays uncalculated until this sheet asks for it, so the 13 below, 4 * 3 +
    // 1, shows that the request triggered the calculation.
    other.setCalcMode(2);
    other.setCellFormula(5, 3, "=A1*3");
    other.setCellFormula(1, 1, "4");
    handler.sheets[QString::fromUtf8("利润表")] = &other;
    // The sheet under test is registered too, so that the other sheet can refer back to it and
    // close the loop.
    handler.sheets[QString::fromUtf8("本表")] = &sheet;
    sheet.setSpreadName(QString::fromUtf8("本表"));
    // CalcReferenced: the other sheet calculates the cell first.
    EXPECT_EQ(result(QString::fromUtf8("=[利润表]!C5+1")), "13");
    // The range covers A1 = 4 and C5 = 12 on the other sheet; its remaining cells are empty.
    EXPECT_EQ(result(QString::fromUtf8("=SUM([利润表]!A1:C5)")), "16");
    EXPECT_EQ(result(QString::fromUtf8("=[未知]!A1")), "#无此报表");
    // A loop across the two sheets ends in "#" and does not hang.
    other.setCellFormula(1, 1, QString::fromUtf8("=[本表]!E5"));
    // The formula goes into E5, the very cell the other sheet's A1 now reads.
    EXPECT_EQ(result(QString::fromUtf8("=[利润表]!A1")), "#循环引用");
}

TEST_F(SheetCalcTest, DeletedRowsTurnReferencesIntoErrorsAndTheRestFollow) {
    sheet.setCellFormula(5, 2, "=A2*2");
    sheet.setCellFormula(6, 2, "=A3");
    sheet.setCellFormula(7, 2, "=SUM(A1:A3)");
    // The block spans all columns, so the whole of row 2 goes and column B moves up together with
    // column A.
    sheet.setBlock(2, 1, 2, sheet.colCount());
    ASSERT_TRUE(sheet.action(SheetAction::DeleteUp));
    // A reference to the deleted cell itself is lost, but a range that only contained it shrinks:
    // SUM(A1:A3) becomes SUM(A1:A2), which is 10 plus the text x.
    EXPECT_EQ(sheet.cellFormula(4, 2), "=#无效引用*2");
    EXPECT_TRUE(sheet.cellText(4, 2).startsWith('#'));
    EXPECT_EQ(sheet.cellFormula(5, 2), "=A2");
    EXPECT_EQ(sheet.cellText(5, 2), "x");
    EXPECT_EQ(sheet.cellFormula(6, 2), "=SUM(A1:A2)");
    EXPECT_EQ(sheet.cellText(6, 2), "10");

    // Inserting a row moves them back down.
    sheet.setBlock(1, 1, 1, sheet.colCount());
    ASSERT_TRUE(sheet.action(SheetAction::InsertDown));
    EXPECT_EQ(sheet.cellFormula(6, 2), "=A3");
    EXPECT_EQ(sheet.cellFormula(7, 2), "=SUM(A2:A3)");
}

TEST_F(SheetCalcTest, CopyShiftsReferencesCutMovesWhatReadsTheCells) {
    sheet.setCellFormula(1, 3, "=A1+B1");
    sheet.setActiveCell(1, 3);
    ASSERT_TRUE(sheet.action(SheetAction::Copy));
    sheet.setActiveCell(2, 3);
    ASSERT_TRUE(sheet.action(SheetAction::Paste));
    EXPECT_EQ(sheet.cellFormula(2, 3), "=A2+B2");
    // B2 is empty and counts as 0 in the addition, leaving the 20.5 of A2.
    EXPECT_EQ(sheet.cellText(2, 3), "20.5");

    sheet.setCellFormula(4, 4, "=A1*2");
    sheet.setActiveCell(1, 1);
    ASSERT_TRUE(sheet.action(SheetAction::Cut));
    sheet.setActiveCell(10, 1);
    ASSERT_TRUE(sheet.action(SheetAction::Paste));
    EXPECT_EQ(sheet.cellFormula(10, 1), "10");
    // D4 was neither cut nor pasted, yet its reference follows the moved cell and its value stays
    // 20.
    EXPECT_EQ(sheet.cellFormula(4, 4), "=A10*2");
    EXPECT_EQ(sheet.cellText(4, 4), "20");
    EXPECT_EQ(sheet.cellFormula(1, 1), "");
}

TEST(SheetCalcProgress, RowsAreReportedAndAbortStopsTheRest) {
    struct Progress : RecordingHandler {
        std::vector<std::pair<int, int>> stages;
        QString end;
        Sheet* abortAt = nullptr;
        void calcProgress(Sheet& s, int stage, int value, const QString& text) override {
            stages.push_back({stage, value});
            if (stage == 0)
                end = text;
            // Row 3 is announced before it is calculated, so aborting here leaves requests from
            // rows 1 and 2 only.
            if (stage == 1 && value == 3 && abortAt)
                s.abortCalc();
        }
    } progress;
    Sheet s;
    s.setRequestHandler(&progress);
    s.setRowCount(5);
    // Manual mode holds the formulas back while they are entered, so the five requests counted
    // below all come from recalculate.
    s.setCalcMode(2);
    for (int r = 1; r <= 5; ++r)
        s.setCellFormula(r, 1, "=<1001>");
    s.recalculate();
    EXPECT_EQ(progress.end, "CalcEnd");
    EXPECT_EQ(progress.accounts.size(), 5u);
    EXPECT_EQ(progress.stages.front(), std::make_pair(1, 1));
    EXPECT_EQ(progress.stages.back(), std::make_pair(0, 0));

    // Clears the recorded requests and stages along with the end text. The object stays at its
    // address, so the sheet's handler remains valid; abortAt is reset too and has to be set
    // afterwards.
    progress = {};
    progress.abortAt = &s;
    for (int r = 1; r <= 5; ++r)
        s.setCellFormula(r, 1, "=<1002>");
    s.recalculate();
    EXPECT_EQ(progress.end, "CalcAbort");
    EXPECT_EQ(progress.accounts.size(), 2u);  // rows 1 and 2
    EXPECT_EQ(s.cellText(5, 1), "100");       // the last calculated value stays
}

}  // namespace
}  // namespace qb::spreadsheet
