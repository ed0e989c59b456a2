// Bank statement exchange files: the standard export and the two imports.

#include "cashier/statement_files.h"
#include "platform/dbf/dbf_table.h"
#include "tests/cashier/cashier_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qb::test {
namespace {

using namespace qb::cashier;

QString u(const char* s) {
    return QString::fromUtf8(s);
}

class StatementFilesTest : public CashierFixture {
protected:
    void line(const QDate& date, double debit, double credit, const QString& number) {
        StatementLineEntry e;
        e.key = {QStringLiteral("100201"), QStringLiteral("RMB"), date,
                 NextJournalOrderId(*db, JournalKind::Statement, date).valueOr(1)};
        e.settleCode = QStringLiteral("CHK");
        e.settleNo = number;
        e.debit = m(debit);
        e.credit = m(credit);
        e.handler = u("李四");
        e.description = u("对账单");
        ASSERT_EQ(SaveStatementLine(*db, e).kind, LineOutcome::Kind::Saved);
    }
    std::vector<StatementLine> all() {
        JournalFilter f;
        f.account = QStringLiteral("100201");
        f.currency = QStringLiteral("RMB");
        f.style = RangeStyle::ByDate;
        f.startDate = QDate(2020, 1, 1);
        f.endDate = QDate(2030, 1, 1);
        auto lines = ListStatementLines(*db, f, false);
        EXPECT_TRUE(lines.ok());
        return lines.ok() ? *lines : std::vector<StatementLine>();
    }
    // Plans, answers every question with `yes`, writes.
    int import(const QString& path, bool older, bool yes) {
        auto records = ReadStatementFile(path, older);
        EXPECT_TRUE(records.ok());
        auto plans = PlanStatementImport(*db, *records, older);
        EXPECT_TRUE(plans.ok());
        std::vector<StatementRecord> adds, overwrites;
        for (const ImportPlan& p : *plans) {
            if (p.action == ImportAction::Add)
                adds.push_back(p.record);
            else if (p.action == ImportAction::Ask && yes)
                overwrites.push_back(p.record);
        }
        auto written = WriteStatementImport(*db, adds, overwrites);
        EXPECT_TRUE(written.ok());
        return written.ok() ? *written : -1;
    }
    QTemporaryDir dir;
};

TEST_F(StatementFilesTest, ExportThenImportIntoASetWithoutThem) {
    line({2024, 2, 1}, 100, 0, "1");
    line({2024, 2, 2}, 250.5, 0, "2");
    line({2024, 2, 3}, 0, 80, "3");
    const QString path = dir.filePath("STATE.DBF");
    auto exported = ExportStatementFile(path, all());
    ASSERT_TRUE(exported.ok());
    EXPECT_EQ(exported->written, 3);
    EXPECT_EQ(ExportDoneText(*exported), u("已成功引出了当前的 3 条银行对账单记录。"));

    auto file = dbf::DbfTable::open(path);
    ASSERT_TRUE(file.ok());
    ASSERT_EQ((*file)->recordCount(), 3);
    EXPECT_EQ((*file)->money(1, "FDebit"), m(250.5));
    EXPECT_EQ((*file)->money(1, "FCredit"), Money());
    EXPECT_EQ((*file)->money(2, "FCredit"), m(80));
    EXPECT_EQ((*file)->text(2, "FSettleCd"), QStringLiteral("CHK"));
    EXPECT_EQ((*file)->text(0, "FExp"), u("对账单"));
    (*file)->close().ok();

    ASSERT_TRUE(db->exec("DELETE FROM TRBankChkNote").ok());
    const int first = import(path, false, true);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(ImportDoneText(first), u("已成功引入了指定文件中的 3 条银行对账单记录。"));
    const auto lines = all();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].dc, QStringLiteral("D"));
    EXPECT_EQ(lines[1].amount, m(250.5));
    EXPECT_EQ(lines[2].dc, QStringLiteral("C"));
    EXPECT_EQ(lines[2].period, 2);
    // Again: every line is there and alike.
    EXPECT_EQ(import(path, false, true), 0);
    EXPECT_EQ(ImportDoneText(0), u(kImportNothingText));
}

TEST_F(StatementFilesTest, OverwriteKeepsMarksAndTakesTheRecordsDirection) {
    line({2024, 2, 1}, 100, 0, "1");
    ASSERT_TRUE(db->exec("UPDATE TRBankChkNote SET FChecked = 1, FCheckedDate = '2024-02-10', FVGroup = 'X'").ok());
    // The file names the same line with another number and as a credit.
    const QString path = dir.filePath("OTHER.DBF");
    StatementLine other = all()[0];
    other.settleNo = QStringLiteral("99");
    other.dc = QStringLiteral("C");
    other.amount = m(120);
    ASSERT_TRUE(ExportStatementFile(path, {other}).ok());

    auto records = ReadStatementFile(path, false);
    auto plans = PlanStatementImport(*db, *records, false);
    ASSERT_EQ(plans->size(), 1u);
    EXPECT_EQ((*plans)[0].action, ImportAction::Ask);
    EXPECT_TRUE((*plans)[0].question.endsWith(u("的银行对账单已存在,\n但结算号或金额不同，是否覆盖?")));
    EXPECT_EQ(import(path, false, false), 0);  // No writes nothing
    EXPECT_EQ(all()[0].settleNo, QStringLiteral("1"));
    EXPECT_EQ(import(path, false, true), 1);
    const StatementLine l = all()[0];
    EXPECT_EQ(l.settleNo, QStringLiteral("99"));
    EXPECT_EQ(l.amount, m(120));
    EXPECT_EQ(l.dc, QStringLiteral("C"));
    EXPECT_TRUE(l.checked);
    EXPECT_EQ(l.checkedDate, QDate(2024, 2, 10));
    EXPECT_EQ(l.vGroup.toText(), QStringLiteral("X"));
}

TEST_F(StatementFilesTest, ClosedDaysOlderColumnsAndBadFiles) {
    closeThrough({2024, 1, 31});
    // The older import's own columns: FSettleCode (ten characters kept) and Date.
    const QString path = dir.filePath("DISK.DBF");
    {
        using dbf::FieldKind;
        auto t = dbf::DbfTable::create(path, {{"Date", FieldKind::Date, 8, 0},
                                              {"FAcctID", FieldKind::Character, 15, 0},
                                              {"FCyID", FieldKind::Character, 3, 0},
                                              {"FSettleCod", FieldKind::Character, 8, 0},
                                              {"FSettleNo", FieldKind::Character, 8, 0},
                                              {"FOrderID", FieldKind::Numeric, 11, 0},
                                              {"FDebit", FieldKind::Numeric, 20, 4},
                                              {"FCredit", FieldKind::Numeric, 20, 4}});
        ASSERT_TRUE(t.ok());
        for (const QDate& d : {QDate(2024, 2, 20), QDate(2024, 1, 20)}) {
            auto r = (*t)->appendRecord();
            ASSERT_TRUE((*t)->setDate(*r, "Date", d).ok());
            ASSERT_TRUE((*t)->setText(*r, "FAcctID", "100201").ok());
            ASSERT_TRUE((*t)->setText(*r, "FCyID", "RMB").ok());
            ASSERT_TRUE((*t)->setText(*r, "FSettleCod", "TT").ok());
            ASSERT_TRUE((*t)->setInteger(*r, "FOrderID", 4).ok());
            ASSERT_TRUE((*t)->setMoney(*r, "FCredit", m(7)).ok());
        }
        ASSERT_TRUE((*t)->close().ok());
    }
    // A closed day takes no line: the record of 01-20 is passed over.
    auto plans = PlanStatementImport(*db, *ReadStatementFile(path, true), true);
    ASSERT_TRUE(plans.ok() && plans->size() == 2u);
    EXPECT_EQ((*plans)[1].action, ImportAction::Closed);
    EXPECT_EQ(import(path, true, true), 1);
    ASSERT_EQ(all().size(), 1u);
    const StatementLine l = all()[0];
    EXPECT_EQ(l.key.date, QDate(2024, 2, 20));
    EXPECT_EQ(l.settleCode, QStringLiteral("TT"));
    EXPECT_EQ(l.dc, QStringLiteral("C"));
    EXPECT_FALSE(l.closed);
    // The standard import needs the standard file's date column.
    auto standard = ReadStatementFile(path, false);
    ASSERT_FALSE(standard.ok());
    EXPECT_EQ(ReadFailureText(standard.error(), false), u("读取文件时发生了错误：文件错误！"));

    const QString text = dir.filePath("TEXT.DBF");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("plain text, plain text, plain text, plain text, plain text\n");
    f.close();
    auto bad = ReadStatementFile(text, false);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(ReadFailureText(bad.error(), false), u("读取文件时发生了错误：不是DBF文件！"));
    EXPECT_EQ(ReadFailureText(bad.error(), true), u("打开软盘错误！请检查软盘文件！！不是DBF文件！"));

    // A currency code longer than the file's three characters is left out.
    StatementLine wide = l;
    wide.key.currency = QStringLiteral("USDX");
    auto exported = ExportStatementFile(dir.filePath("W.DBF"), {l, wide});
    ASSERT_TRUE(exported.ok());
    EXPECT_EQ(exported->written, 1);
    EXPECT_EQ(exported->leftOut, 1);
}

}  // namespace
}  // namespace qb::test
