// The consolidation template receipt: the template tables replaced in one
// step, the codes the new template lacks cleared, the parent company and
// cycle; the receipt dialog as the options page shows it.

#include "tests/exchange/consolidation_fixture.h"

#include "basedata/item_maintenance.h"
#include "common/file_dialogs.h"
#include "db/glpref.h"
#include "exchange/consolidation/cs_template.h"
#include "exchange/consolidation/dlgRecvCsModule.h"
#include "platform/sql/db.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace qb::test {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

using CsTemplateReceipt = ConsolidationFixture;

// A ledger period is rounded up to the consolidation period that holds it: with 4 periods a year
// each covers 3 months, so period 5 falls in the second, and that one starts at ledger period 4.
// Going back gives the start of the cycle, not the period put in.
TEST(ConsolidationPeriod, RoundsUpToTheCycleAndBack) {
    struct Case {
        int period, perYear, cs, first;
    };
    // The last case has 0 periods a year: period 5 stays 5 both ways, the same result as with 12.
    const Case cases[] = {{5, 12, 5, 5}, {5, 4, 2, 4}, {5, 2, 1, 1}, {5, 1, 1, 1}, {8, 4, 3, 7},
                          {12, 1, 1, 1}, {7, 2, 2, 7}, {5, 0, 5, 5}};
    for (const Case& c : cases) {
        EXPECT_EQ(exchange::ConsolidationPeriod(c.period, c.perYear), c.cs) << c.period << "/" << c.perYear;
        EXPECT_EQ(exchange::FirstLedgerPeriod(c.cs, c.perYear), c.first) << c.period << "/" << c.perYear;
    }
}

TEST_F(CsTemplateReceipt, ReplacesTheTablesAndClearsTheCodesTheNewTemplateLacks) {
    receive(GroupTemplate());
    EXPECT_EQ(count("SELECT COUNT(*) FROM MMCompany"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MMRptItem WHERE FGroupID = 1"), 5);
    EXPECT_EQ(db->scalar("SELECT FLExpress || '=' || FRExpress FROM MMRelation ORDER BY FID")->toText(),
              "<A01>+<A02>=<A03>");
    EXPECT_EQ(db->scalar("SELECT FMotherID FROM MMVersion")->toText(), "01");
    EXPECT_EQ(count("SELECT FCsPeriodsPerYear FROM MMVersion"), 12);
    // Preference 50 holds the code of the own company, as each receipt sets it: 02 here, 01 after
    // the second one.
    EXPECT_EQ(db::GetPref(50).toText(), "02");

    // A customer of company 03 and cells named A01, A05 and an unnamed one.
    basedata::ItemRecord customer;
    customer.classId = 1;
    customer.code = "C03";
    customer.name = u("乙公司");
    customer.companyId = "03";
    auto added = basedata::AddItem(*db, customer);
    ASSERT_TRUE(added.ok()) << added.error().text.toStdString();
    addItem(1, "C09", u("外部客户"));
    // Row 1 names an item that both templates have, row 2 one that only the first has, so the
    // second receipt must keep the one name and empty the other.
    const int rpt = storeReport(u("月报"), {{1, 1, "1", "A01"}, {2, 1, "2", "A05"}, {3, 1, "3", ""}});
    // Stored so that the count of 0 after the second receipt proves the table was emptied; it
    // would otherwise pass on a table that never had a row.
    ASSERT_TRUE(db->exec("INSERT INTO MMInvestment (FInvstAmt) VALUES (5)").ok());

    // The second template drops A05 and company 03, and names no parent.
    TemplateContents second = GroupTemplate();
    second.items.erase(second.items.begin() + 4);
    // The flag marks the parent company. With false for both, the receipt leaves MMVersion without
    // a row, so the cycle of 4 passed below is not to be found there.
    second.companies = {{"01", "总公司", false}, {"02", "甲公司", false}};
    second.relations = {{"<A01>", "<A01>"}};
    receive(second, "01", 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MMCompany"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MMRelation"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MMVersion"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MMInvestment"), 0);
    EXPECT_EQ(db::GetPref(50).toText(), "01");
    auto name = [&](int row) {
        return db->scalar("SELECT FCellName FROM GLRptCells WHERE FRptID = ? AND FRow = ?", {rpt, row})->toText();
    };
    EXPECT_EQ(name(1), "A01");
    EXPECT_EQ(name(2), "");
    EXPECT_EQ(db->scalar("SELECT FCompanyID FROM GLObj WHERE FClsID = 1 AND FObjID = 'C03'")->toText(), "");
}

// The receipt is broken off at one point after another, and after each failure the tables must
// still show the first template. The same set is used throughout, so anything a failed try left
// behind would also show in the tries after it.
TEST_F(CsTemplateReceipt, AFailureKeepsTheFormerTemplate) {
    receive(GroupTemplate());
    storeReport(u("月报"), {{1, 1, "1", "A05"}});
    TemplateContents second = GroupTemplate();
    second.items.resize(1);
    WriteTemplate(path("second.MSS"), second);
    // The steps fail one after another from the first write to the last.
    int failures = 0;
    bool received = false;
    // Each pass moves the failure one step later until the receipt finishes before reaching it.
    // The limit of 200 ends the loop if that never happens, and the assertion on received then
    // reports it.
    for (int step = 1; step < 200 && !received; ++step) {
        db->injectFailure(SQLITE_IOERR, step);
        auto r = exchange::ReceiveCsTemplate(*db, path("second.MSS"), "03", 4);
        // Switched off before the checks, or a failure still pending could hit their own queries.
        db->injectFailure(0, 0);
        received = r.ok();
        if (received)
            break;
        ++failures;
        // GroupTemplate brings 6 items and the second template 1, so 6 means that the former rows
        // are back or were never touched. The other three checks do the same for the cell names,
        // the preference and the cycle, since a half-done receipt may have changed just one of
        // them.
        EXPECT_EQ(count("SELECT COUNT(*) FROM MMRptItem"), 6) << step;
        EXPECT_EQ(count("SELECT COUNT(*) FROM GLRptCells WHERE FCellName = 'A05'"), 1) << step;
        EXPECT_EQ(db::GetPref(50).toText(), "02") << step;
        EXPECT_EQ(count("SELECT FCsPeriodsPerYear FROM MMVersion"), 12) << step;
    }
    ASSERT_TRUE(received);
    // Had the injected failure had no effect, the first pass would succeed and leave this at 0.
    EXPECT_GT(failures, 10);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLRptCells WHERE FCellName = 'A05'"), 0);
    // A file that is no template changes nothing.
    QFile bad(path("bad.MSS"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a database");
    bad.close();
    auto r = exchange::ReceiveCsTemplate(*db, path("bad.MSS"), "03", 4);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text, u(exchange::kBadTemplateText));
    EXPECT_EQ(count("SELECT COUNT(*) FROM MMRptItem"), 1);
    // A company code the template does not list: the export would report
    // under a company the group does not know.
    WriteTemplate(path("third.MSS"), GroupTemplate());
    r = exchange::ReceiveCsTemplate(*db, path("third.MSS"), "09", 4);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text, u("本单位内部单位代码“09”不在模板的内部单位清单中。"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM MMRptItem"), 1);
    EXPECT_EQ(db::GetPref(50).toText(), "03");
}

// A file dialog that answers with one path.
struct OneFile : common::FileDialogService {
    QString path;
    common::FileDialogAnswer ask(const common::FileDialogRequest&) override {
        return {common::FileDialogAnswer::Status::Chosen, path, 0, {}};
    }
};

TEST_F(CsTemplateReceipt, TheDialogShowsTheTemplateAndReceivesTheChosenFile) {
    ASSERT_TRUE(db->exec("UPDATE GLPref SET FCompanyID = '03'").ok());
    WriteTemplate(path("a.MSS"), GroupTemplate());
    TemplateContents other = GroupTemplate();
    // Company 04 exists in b.MSS alone; it tells below which of the two files the dialog shows and
    // receives.
    other.companies.push_back({"04", "丙公司", false});
    WriteTemplate(path("b.MSS"), other);

    exchange::dlgRecvCsModule dlg(*db, 4);
    dlg.setModuleFileName(path("a.MSS"));
    dlg.show();
    EXPECT_EQ(dlg.fileBox()->text(), path("a.MSS"));
    ASSERT_EQ(dlg.companyGrid()->rowCount(), 3);
    EXPECT_EQ(dlg.companyGrid()->item(0, 0)->text(), "*01");
    EXPECT_EQ(dlg.companyGrid()->item(1, 0)->text(), "02");
    EXPECT_EQ(dlg.companyList()->currentText(), "03");
    EXPECT_EQ(dlg.reportList()->count(), 2);
    EXPECT_EQ(dlg.itemList()->count(), 5);
    EXPECT_EQ(dlg.itemList()->item(0)->text(), u("A01        货币资金"));
    dlg.reportList()->setCurrentRow(1);
    EXPECT_EQ(dlg.itemList()->count(), 1);
    EXPECT_TRUE(dlg.relationBox()->toPlainText().startsWith("<A01>+<A02> = <A03>\n<B01> = 100\n"));

    // A file that is no template is refused; the template shown stays.
    QFile bad(path("bad.MSS"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a database");
    bad.close();
    OneFile files;
    files.path = path("bad.MSS");
    // The service installed here is a local object, so the former one must be put back before the
    // test returns. Between the two calls stand only EXPECT checks; a failing ASSERT would return
    // with the local still installed.
    common::FileDialogService* previous = common::InstallFileDialogService(&files);
    ui.clearRecords();
    dlg.btnGetDirectory_Click();
    EXPECT_EQ(QStringList(ui.prompts()).replaceInStrings("\r\n", ""), QStringList{u(exchange::kBadTemplateText)});
    EXPECT_EQ(dlg.fileBox()->text(), path("a.MSS"));
    EXPECT_EQ(dlg.companyGrid()->rowCount(), 3);
    // Another file: the lists show it, so the company is chosen among its
    // companies, and the receipt reads it.
    files.path = path("b.MSS");
    dlg.btnGetDirectory_Click();
    common::InstallFileDialogService(previous);
    EXPECT_EQ(dlg.fileBox()->text(), path("b.MSS"));
    ASSERT_EQ(dlg.companyGrid()->rowCount(), 4);
    EXPECT_EQ(dlg.companyGrid()->item(3, 0)->text(), "04");
    EXPECT_EQ(dlg.companyList()->count(), 4);
    EXPECT_EQ(dlg.companyList()->currentText(), "03");
    dlg.companyList()->setCurrentIndex(3);

    // No answers the question: nothing changes, the dialog stays.
    ui.answer(common::MsgResult::No);
    EXPECT_FALSE(dlg.ReceiveCsTemplate());
    EXPECT_EQ(count("SELECT COUNT(*) FROM MMCompany"), 0);
    ui.answer(common::MsgResult::Yes);
    EXPECT_TRUE(dlg.ReceiveCsTemplate());
    EXPECT_EQ(count("SELECT COUNT(*) FROM MMCompany"), 4);
    EXPECT_EQ(count("SELECT FCsPeriodsPerYear FROM MMVersion"), 4);
    // 04 is the company picked by hand in the list, not the 03 preselected from the preference.
    EXPECT_EQ(db::GetPref(50).toText(), "04");
    EXPECT_TRUE(ui.prompts().last().contains(u("是否确认引入新模板")));
}

TEST_F(CsTemplateReceipt, AnEmptyTemplateAsksForTheCompany) {
    TemplateContents empty;
    WriteTemplate(path("empty.MSS"), empty);
    exchange::dlgRecvCsModule dlg(*db, 12);
    dlg.setModuleFileName(path("empty.MSS"));
    dlg.show();
    // With no company in the template the list has none to choose, so the receipt is refused with
    // the request to choose one.
    EXPECT_FALSE(dlg.ReceiveCsTemplate());
    ASSERT_FALSE(ui.prompts().isEmpty());
    EXPECT_EQ(QString(ui.prompts().last()).remove("\r\n"), u("请选择本公司的内部单位代码。"));
}

}  // namespace
}  // namespace qb::test
