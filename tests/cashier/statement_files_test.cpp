// Bank statement exchange files: the standard export and the two imports.

#include "cashier/dlgBankJnlFilter.h"
#include "cashier/frmBankChkNote.h"
#include "cashier/journal_filter_dialog.h"
#include "cashier/reconciliation.h"
#include "cashier/statement_files.h"
#include "common/file_dialogs.h"
#include "platform/dbf/dbf_table.h"
#include "tests/cashier/cashier_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qb::test {
namespace {

using namespace qb::cashier;

// Writes statement lines to a DBF file, reads them back and imports them, following each record
// from file to plan to stored line. Planning gives each record an action and changes nothing; the
// write then takes one list of additions and one of overwrites and returns how many records it
// stored. The tests cover a full round trip, records that clash with stored or reconciled lines,
// closed days, the older file layout and files that cannot be read. One test goes through the
// statement window's command, with the file dialog and the questions answered in advance.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Answers any file request as chosen, with the name in `path`, so `path` has to be set before a
// command asks. The service is installed by address and must be uninstalled before this object
// goes out of scope.
class TestFiles : public common::FileDialogService {
public:
    QString path;
    common::FileDialogAnswer ask(const common::FileDialogRequest&) override {
        common::FileDialogAnswer a;
        a.status = common::FileDialogAnswer::Status::Chosen;
        a.fileName = path;
        return a;
    }
};

class StatementFilesTest : public CashierFixture {
protected:
    // Saves a line of 100201 in RMB under the next free order number of its day. One of debit and
    // credit is zero in each call here, and the other decides the stored side.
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
    // Lists the stored lines from 2020 to 2030, wide enough for the dates these tests use. A
    // failed read is recorded as a test failure and gives an empty list, so callers that index the
    // result should first know that lines exist.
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
            // Additions go through unasked and questions go through if `yes` is set. A record
            // planned as closed, reconciled or otherwise is passed to neither list and so is not
            // written.
            if (p.action == ImportAction::Add)
                adds.push_back(p.record);
            else if (p.action == ImportAction::Ask && yes)
                overwrites.push_back(p.record);
        }
        auto written = WriteStatementImport(*db, adds, overwrites);
        EXPECT_TRUE(written.ok());
        // -1 marks a failed write, apart from 0, which is a successful import that had nothing to
        // store.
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
    // Records count from 0, so record 1 is the line of 02-02 with its debit of 250.5.
    EXPECT_EQ((*file)->money(1, "FDebit"), m(250.5));
    EXPECT_EQ((*file)->money(1, "FCredit"), Money());
    EXPECT_EQ((*file)->money(2, "FCredit"), m(80));
    EXPECT_EQ((*file)->text(2, "FSettleCd"), QStringLiteral("CHK"));
    EXPECT_EQ((*file)->text(0, "FExp"), u("对账单"));
    (*file)->close().ok();

    // With the stored lines gone, the import finds no clash and adds the three records without a
    // question.
    ASSERT_TRUE(db->exec("DELETE FROM TRBankChkNote").ok());
    const int first = import(path, false, true);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(ImportDoneText(first), u("已成功引入了指定文件中的 3 条银行对账单记录。"));
    const auto lines = all();
    ASSERT_EQ(lines.size(), 3u);
    // The file holds debit and credit as two columns; the stored line holds one amount and a side,
    // D for the 250.5 and C for the 80.
    EXPECT_EQ(lines[1].dc, QStringLiteral("D"));
    EXPECT_EQ(lines[1].amount, m(250.5));
    EXPECT_EQ(lines[2].dc, QStringLiteral("C"));
    EXPECT_EQ(lines[2].period, 2);
    // Again: every line is there and alike.
    EXPECT_EQ(import(path, false, true), 0);
    EXPECT_EQ(ImportDoneText(0), u(kImportNothingText));
}

// A record of an existing line with another settlement, amount or side asks
// before it overwrites (a changed side alone is no duplicate), and the
// overwrite takes the record's side.  A reconciled line is never
// overwritten: its match stands on its amount, and the statement window
// refuses to change it too.  The import names it and leaves it as it is.
TEST_F(StatementFilesTest, AnOverwriteTakesTheRecordsSideButNeverAReconciledLine) {
    line({2024, 2, 1}, 0, 100, "1");
    line({2024, 2, 2}, 0, 50, "2");
    line({2024, 2, 3}, 0, 70, "3");
    // The journal receipt of 100 matches the bank credit of 100 on the same day, which gives the
    // first line a partner for the manual reconciliation.
    bank({2024, 2, 1}, 100, 0);
    BankReconciliation reconciliation(*db);
    ASSERT_TRUE(reconciliation.load("100201", false, {}).ok());
    reconciliation.toggle(ReconList::Journal, 0);
    reconciliation.toggle(ReconList::Statement, 0);
    auto confirmed = reconciliation.confirmManual({2024, 2, 10});
    ASSERT_TRUE(confirmed.ok() && confirmed->ok);
    ASSERT_TRUE(all()[0].checked);

    // The file: the reconciled line with another amount, the second as a
    // bank debit of the same amount, the third with another number.
    std::vector<StatementLine> file = all();
    // The changes are made in the copy that is exported, so the stored lines still hold 100, C and
    // number 3 when the file is planned against them.
    file[0].amount = m(120);
    file[1].dc = QStringLiteral("D");
    file[2].settleNo = QStringLiteral("99");
    const QString path = dir.filePath("OTHER.DBF");
    ASSERT_TRUE(ExportStatementFile(path, file).ok());
    auto records = ReadStatementFile(path, false);
    ASSERT_TRUE(records.ok());
    // The records are read once and planned for both kinds of import, which must agree on the
    // three actions.
    for (bool older : {false, true}) {
        SCOPED_TRACE(older);
        auto plans = PlanStatementImport(*db, *records, older);
        ASSERT_TRUE(plans.ok());
        ASSERT_EQ(plans->size(), 3u);
        EXPECT_EQ((*plans)[0].action, ImportAction::Reconciled);
        EXPECT_EQ((*plans)[1].action, ImportAction::Ask);
        EXPECT_EQ((*plans)[2].action, ImportAction::Ask);
    }
    EXPECT_EQ(ReconciledLinesText({(*records)[0]}),
              u("日期为 2024-02-01 序号为 1 的银行对账单已经勾对，不能覆盖。"));

    // Through the window's command: the notice, then the questions.
    TestFiles files;
    files.path = path;
    common::InstallFileDialogService(&files);
    frmBankChkNote w(*db);
    JournalFilterDialog& f = w.filterDialog();
    f.activate();
    f.chooseAccount("100201");
    w.firstActivation();
    ui.clearRecords();
    // One answer for the notice, then No for the second line and Yes for the third, in the order
    // of the records.
    ui.answer({common::MsgResult::Ok, common::MsgResult::No, common::MsgResult::Yes});
    ASSERT_TRUE(w.runChildCommand(QStringLiteral("ImportStd")));
    // `files` is local to this test, so the service is taken out as soon as the command has run.
    common::InstallFileDialogService(nullptr);
    const QStringList prompts = ui.prompts();
    // The notice, two questions and the closing text make four prompts; the last reports 1 record,
    // the one answered Yes.
    ASSERT_EQ(prompts.size(), 4) << prompts.join("|").toStdString();
    EXPECT_EQ(prompts[0], u("日期为 2024-02-01 序号为 1 的银行对账单已经勾对，不能覆盖。"));
    EXPECT_TRUE(prompts[1].startsWith(u("日期为 2024-02-02 序号为 1 的银行对账单已存在,"))) << prompts[1].toStdString();
    EXPECT_EQ(prompts[3], u("已成功引入了指定文件中的 1 条银行对账单记录。"));
    const auto lines = all();
    EXPECT_EQ(lines[0].amount, m(100));
    EXPECT_TRUE(lines[0].checked);
    EXPECT_EQ(lines[1].dc, QStringLiteral("C"));  // answered No
    EXPECT_EQ(lines[2].settleNo, QStringLiteral("99"));
    EXPECT_EQ(lines[2].dc, QStringLiteral("C"));

    // Reconciled meanwhile by another window: the write leaves it too.
    std::vector<StatementRecord> stale{(*records)[0]};
    // The reconciled record is handed straight to the write as an overwrite. The write looks at
    // the stored line itself instead of relying on the plan, so it stores 0 records and the amount
    // stays 100.
    EXPECT_EQ(*WriteStatementImport(*db, {}, stale), 0);
    EXPECT_EQ(all()[0].amount, m(100));
}

TEST_F(StatementFilesTest, ClosedDaysOlderColumnsAndBadFiles) {
    // Closing through 01-31 puts one of the two records below on a closed day and leaves the
    // other, of 02-20, on an open one.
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
        // The table is closed before the file is opened again for reading.
        ASSERT_TRUE((*t)->close().ok());
    }
    // A closed day takes no line: the record of 01-20 is passed over.
    auto plans = PlanStatementImport(*db, *ReadStatementFile(path, true), true);
    // The plan keeps an entry for the closed record as well, in file order, so index 1 is the
    // record of 01-20.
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
    // The reason at the end is the same for both imports, while the words in front of it depend on
    // the flag.
    EXPECT_EQ(ReadFailureText(bad.error(), true), u("打开软盘错误！请检查软盘文件！！不是DBF文件！"));

    // A currency code longer than the file's three characters is left out.
    StatementLine wide = l;
    // USDX has four characters against the three of the file's currency column. The export counts
    // such a line in leftOut and still writes the other one.
    wide.key.currency = QStringLiteral("USDX");
    auto exported = ExportStatementFile(dir.filePath("W.DBF"), {l, wide});
    ASSERT_TRUE(exported.ok());
    EXPECT_EQ(exported->written, 1);
    EXPECT_EQ(exported->leftOut, 1);
}

}  // namespace
}  // namespace qb::test
