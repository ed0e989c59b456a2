// Report values, the relation check and the consolidation data file: the
// relation language over named cells, the questions of the check, the data
// file's four tables under the cycle, its failure handling, the window's
// checks and the preview of what was written.

#include "tests/exchange/consolidation_fixture.h"
#include "tests/support/midyear_set.h"

#include "basedata/account_maintenance.h"
#include "basedata/item_maintenance.h"
#include "common/commands/command_table.h"
#include "common/file_dialogs.h"
#include "db/current_db.h"
#include "db/gloptions.h"
#include "exchange/consolidation/cs_commands.h"
#include "db/glpref.h"
#include "exchange/consolidation/cs_data_file.h"
#include "exchange/consolidation/cs_report_values.h"
#include "exchange/consolidation/cs_template.h"
#include "exchange/consolidation/dlgExportCS.h"
#include "exchange/consolidation/dlgExportCSContent.h"
#include "period/posting_run.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace qb::test {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}
Money m(const char* text) {
    return Money::parse(QString::fromLatin1(text)).value();
}

class CsExport : public ConsolidationFixture {
protected:
    void SetUp() override {
        ConsolidationFixture::SetUp();
        receive(GroupTemplate(), "02", 12);
    }
    // Two reports: 利润表 with B01 = 100 and 资产表 whose A01 reads it.
    void twoReports() {
        storeReport(u("利润表"), {{1, 1, "100", "B01"}});
        storeReport(u("资产表"), {{1, 1, u("=[利润表]!A1*0.1"), "A01"},
                                  {2, 1, "20", "A02"},
                                  {3, 1, "=A1+A2", "A03"},
                                  {4, 1, "7", "A04"},
                                  {5, 1, "3", "A04"},
                                  {6, 1, "1000", "A05(0,-1)"},
                                  {7, 1, "55", "A05(0,0).L"},
                                  {8, 1, "9", ""}});
    }
    void setRelations(const std::vector<std::pair<const char*, const char*>>& rows) {
        ASSERT_TRUE(db->exec("DELETE FROM MMRelation").ok());
        for (const auto& [l, r] : rows)
            ASSERT_TRUE(db->exec("INSERT INTO MMRelation (FLExpress, FRExpress) VALUES (?, ?)", {u(l), u(r)}).ok());
    }
    std::unique_ptr<Db> openData(const QString& file) {
        Db::Options ro;
        ro.mode = Db::Mode::ReadOnly;
        auto d = Db::open(file, ro);
        EXPECT_TRUE(d.ok());
        return d ? std::move(*d) : nullptr;
    }
    QStringList rows(Db& on, const QString& sql) {
        QStringList out;
        auto q = on.prepare(sql);
        EXPECT_TRUE(q.ok()) << sql.toStdString();
        if (!q)
            return out;
        (void)q->forEach([&] {
            QStringList r;
            for (int i = 0; i < q->columnCount(); ++i) r << q->value(i).toText();
            out << r.join('|');
        });
        return out;
    }
    // A customer of a group company, on the customer account 112201.
    void groupCustomers() {
        addAccount("112201", u("集团客户"), 1);
        basedata::ItemRecord c;
        c.classId = 1;
        for (const auto& [code, company] : {std::pair{"C02", "02"}, std::pair{"C03", "03"}}) {
            c.code = code;
            c.name = code;
            c.companyId = company;
            auto added = basedata::AddItem(*db, c);
            ASSERT_TRUE(added.ok()) << added.error().text.toStdString();
        }
        addItem(1, "C09", u("外部客户"));
    }
    voucher::VoucherEntry customer(const char* code, Money debit, Money credit) {
        auto e = entry("112201", debit, credit, u("往来"));
        e.FClsID = 1;
        e.FObjID = code;
        return e;
    }
};

TEST_F(CsExport, RelationSidesReadTheNamedCellsOfTheCurrentPeriod) {
    twoReports();
    exchange::CsReportValues values(*db);
    struct Case {
        const char* side;
        const char* value;
    };
    const Case cases[] = {
        {"<A01>+<A02>-<A03>", "0"},      // A01 reads 利润表 in a hidden sheet: 10
        {"<A01>:<A03>", "60"},           // every name from A01 to A03
        {"2*(<A01>+<A02>)", "60"},
        {"<A04>", "10"},                 // two cells of one name
        {"<A01>/0", "10"},               // a division by zero keeps the left operand
        {"<A05>", "55"},                 // the prior period's cell takes no part
        {"-<A01> + 1.5", "-8.5"},
        {"(<A01>+<A02>", "30"},          // a missing ")" is tolerated
        {"1.2.3 + <A02>", "20"},         // a number with two points counts 0
        {"[3] + x<A02>", "23"},          // other characters are passed over
        {"<Z99>", "0"},
        {"<>", "0"},                     // no name: the unnamed cells do not count
        {"10/3", "3.3333"},
        {"", "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(values.EvaluateRelationSide(u(c.side)), m(c.value)) << c.side;
}

TEST_F(CsExport, TheRelationCheckAsksForEachFailingRelation) {
    twoReports();
    exchange::CsReportValues values(*db);
    setRelations({});
    EXPECT_TRUE(exchange::CheckReportRelations(*db, values));

    // 100.004 and 100.50 round to 100.00 and 100.50: balanced; blank sides
    // are skipped.
    setRelations({{"100.004", "100.50"}, {"", "<A01>"}, {"<A01>+<A02>", "<A03>"}});
    EXPECT_TRUE(exchange::CheckReportRelations(*db, values));
    EXPECT_TRUE(ui.prompts().isEmpty());

    setRelations({{"<A01>", "10.51"}, {"<A02>", "1"}});
    ui.answer(common::MsgResult::No);
    EXPECT_FALSE(exchange::CheckReportRelations(*db, values));
    ASSERT_EQ(ui.prompts().size(), 1);  // No ends the check
    EXPECT_EQ(QString(ui.prompts().first()).remove("\r\n"),
              u("报表勾稽关系式“<A01> = 10.51”不平衡。等式左边的值为：10.00,等式右边的值为：10.51."
                "请打开报表检查相应的报表项目的值，修正后再上报。是否继续检查下一个勾稽关系?"));
    ui.clearRecords();
    ui.answer({common::MsgResult::Yes, common::MsgResult::Yes});
    EXPECT_FALSE(exchange::CheckReportRelations(*db, values));
    EXPECT_EQ(ui.prompts().size(), 2);
}

TEST_F(CsExport, CellKeysFollowTheCycle) {
    struct Case {
        int period, perYear, cellYear, cellPeriod;
        int year, cs;
    };
    const Case cases[] = {
        {5, 12, 0, 0, 2024, 5},  {8, 4, 0, 0, 2024, 3},      {1, 12, 0, -1, 2023, 12},
        {1, 4, 0, -1, 2023, 4},  {5, 12, -1, 0, 2023, 5},    {5, 12, 2022, 3, 2022, 3},
        {6, 2, 0, -2, 2024, 1},  {3, 12, 0, 0, 2024, 3},
    };
    for (const Case& c : cases) {
        const exchange::CsItemKey k = exchange::CsCellKey(2024, 12, c.perYear, c.period, c.cellYear, c.cellPeriod);
        EXPECT_EQ(k.year, c.year) << c.period << "/" << c.perYear << " " << c.cellYear << "," << c.cellPeriod;
        EXPECT_EQ(k.csPeriod, c.cs) << c.period << "/" << c.perYear << " " << c.cellYear << "," << c.cellPeriod;
    }
}

TEST_F(CsExport, TheDataFileHoldsItemsInvestmentVouchersAndBalances) {
    twoReports();
    groupCustomers();
    // Period 1: a voucher with customers of 03 and 02, one with an outside
    // customer, posted.
    saveVoucher(u("转"), 1, QDate(2024, 1, 10),
                {customer("C03", Money::units(300), {}), customer("C02", Money::units(40), {}),
                 entry("6001", {}, Money::units(340))});
    saveVoucher(u("转"), 2, QDate(2024, 1, 12),
                {customer("C09", Money::units(5), {}), entry("6001", {}, Money::units(5))});
    ASSERT_TRUE(db->exec("UPDATE GLPref SET fCheckVch = 0").ok());
    period::PostingRequest request;
    request.gapRule = period::GapRule::Allow;
    ASSERT_EQ(period::RunPosting(*db, request).outcome, period::PostingOutcome::Posted)
        << ui.prompts().join("|").toStdString();

    exchange::CsReportValues values(*db);
    exchange::CsExportChoice c;
    auto ids = db->prepare("SELECT FRptID FROM GLRpt ORDER BY FRptName");
    (void)ids->forEach([&] { c.reportIds.push_back(int(ids->getInt(0))); });
    c.special[0] = "1122";
    c.invstAmt = m("5000");
    c.invstRate = 60;
    c.badDebtsRate = 0.5;
    c.bondInvst = m("100");
    const QString file = path("out.PSS");
    auto r = exchange::WriteCsData(*db, values, c, file);
    ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
    auto data = openData(file);
    ASSERT_TRUE(data);
    EXPECT_EQ(rows(*data, "SELECT FYear, FCsPeriod, FItemID, FAmount, FAccuAmt FROM ItemData ORDER BY 1, 2, 3"),
              (QStringList{"2023|12|A05|1000.0000|0.0000",  // the prior period's cell
                           "2024|1|A01|10.0000|0.0000", "2024|1|A02|20.0000|0.0000", "2024|1|A03|30.0000|0.0000",
                           "2024|1|A04|3.0000|0.0000",  // the later cell of a name overwrites
                           "2024|1|A05|0.0000|55.0000", "2024|1|B01|100.0000|0.0000"}));
    EXPECT_EQ(rows(*data, "SELECT FCompanyID, FMark, FBookCy, FCurrYear, FCurrCsPeriod, FCsPeriodsPerYear, "
                          "FInvstAmt, FInvstRate, FBondInvstAmt, FMotherID FROM Investment"),
              QStringList{"02|VX|RMB|2024|1|12|5000.0000|60|100.0000|01"});
    EXPECT_EQ(rows(*db, "SELECT FInvstAmt, FInvstRate, FBadDebtsRate, FBondinvstAmt, FFirstAcctLng FROM MMInvestment"),
              QStringList{"5000.0000|60|0.5|100.0000|4"});
    // The first voucher once, under the company read first (02); the
    // outside customer's voucher not at all.
    EXPECT_EQ(rows(*data, "SELECT FCompanyID, FYear, FPeriod, FNum, FEntryID, FAcctID, FInterCompanyID, FDebit, "
                          "FCredit FROM MMVch ORDER BY FEntryID"),
              (QStringList{u("02|2024|1|1|0|112201|02|300.0000|0.0000"), u("02|2024|1|1|1|112201|02|40.0000|0.0000"),
                           u("02|2024|1|1|2|6001|02|0.0000|340.0000")}));
    EXPECT_EQ(rows(*data, "SELECT FAcctName FROM MMVch WHERE FEntryID = 0"), QStringList{u("应收账款 - 集团客户")});
    // One row per other company; only the first box has an account.
    EXPECT_EQ(rows(*data, "SELECT FCompanyID, FAcctRecv, FNoteRecv, FInerTrans FROM SpecialBalance ORDER BY 1"),
              (QStringList{"01|0.0000|0.0000|0.0000", "03|300.0000|0.0000|0.0000"}));
}

// An entry reaches a group company's item by its own class and item, by
// the customer, department or employee of an account kept by several
// classes, or by a module entry's item breakdown: each voucher is sent.
TEST_F(CsExport, EveryRoadFromAnEntryToAGroupCompanysItemSendsTheVoucher) {
    groupCustomers();
    basedata::AccountRecord r = basedata::ProposeChildAccount(*db, "1122");
    r.code = "112202";
    r.name = u("集团客户部门");
    r.multiClass = true;
    r.customer = true;
    r.department = true;
    ASSERT_TRUE(basedata::AddAccount(*db, r).ok());
    addItem(2, "D01", u("销售部"));
    auto both = [&](const char* cust, Money debit) {
        auto e = entry("112202", debit, {}, u("往来"));
        e.FCustID = cust;
        e.FDeptID = "D01";
        return e;
    };
    // 转1: an outside customer only; 转2: the customer of 03 with a
    // department; 转3: a breakdown naming the customer of 02.
    saveVoucher(u("转"), 1, QDate(2024, 1, 10), {both("C09", Money::units(5)), entry("6001", {}, Money::units(5))});
    saveVoucher(u("转"), 2, QDate(2024, 1, 11), {both("C03", Money::units(200)), entry("6001", {}, Money::units(200))});
    auto split = entry("112202", Money::units(70), {}, u("分摊"));
    split.FModule = "CT";
    for (const auto& [cls, code] : {std::pair{1, "C02"}, std::pair{2, "D01"}}) {
        voucher::VoucherDetailRow d;
        d.FClsID = cls;
        d.FObjID = code;
        d.FAmt = Money::units(70);
        d.FFcyAmt = Money::units(70);
        split.details.push_back(d);
    }
    auto other = entry("6001", {}, Money::units(70));
    other.FModule = "CT";
    saveVoucher(u("转"), 3, QDate(2024, 1, 12), {split, other});
    ASSERT_EQ(count("SELECT COUNT(*) FROM GLVchDetail"), 2);
    ASSERT_TRUE(db->exec("UPDATE GLPref SET fCheckVch = 0").ok());
    period::PostingRequest request;
    request.gapRule = period::GapRule::Allow;
    ASSERT_EQ(period::RunPosting(*db, request).outcome, period::PostingOutcome::Posted)
        << ui.prompts().join("|").toStdString();

    exchange::CsReportValues values(*db);
    exchange::CsExportChoice c;
    c.writeItems = false;
    c.special[0] = "1122";
    const QString file = path("multi.PSS");
    auto w = exchange::WriteCsData(*db, values, c, file);
    ASSERT_TRUE(w.ok()) << w.error().text.toStdString();
    auto data = openData(file);
    ASSERT_TRUE(data);
    EXPECT_EQ(rows(*data, "SELECT FNum, FEntryID, FAcctID, FInterCompanyID, FDebit, FCredit FROM MMVch "
                          "ORDER BY FNum, FEntryID"),
              (QStringList{"2|0|112202|03|200.0000|0.0000", "2|1|6001|03|0.0000|200.0000",
                           "3|0|112202|02|70.0000|0.0000", "3|1|6001|02|0.0000|70.0000"}));
    // The receivables with each company, as the customers' balances hold them.
    EXPECT_EQ(rows(*data, "SELECT FCompanyID, FAcctRecv FROM SpecialBalance ORDER BY 1"),
              (QStringList{"01|0.0000", "03|200.0000"}));
}

// A set started in period 4 keeps the year's earlier movements in period
// 1's balances and has no rows for periods 2 and 3: the receivables sent
// for those periods are period 1's closing, as the books and the report
// formulas read them; the first period of use reads its own rows.
TEST_F(CsExport, ThePeriodsBeforeTheFirstPeriodOfUseSendPeriodOnesClosing) {
    MidYearSet set;
    ASSERT_TRUE(MakeMidYearSet(path("midyear.AIS"), set, {4, false, MidYearStage::Enabled}));
    db = db::CurrentDb();
    ASSERT_TRUE(db);
    receive(GroupTemplate(), "02", 12);
    auto c01 = basedata::ReadItem(*db, 1, "C01");
    ASSERT_TRUE(c01.ok() && c01->has_value());
    basedata::ItemRecord item = **c01;
    item.companyId = "03";
    ASSERT_TRUE(basedata::ModifyItem(*db, item).ok());
    const Money closing = set.figure("1122", "*", 1, "C01")->base.opening;  // period 4's opening
    ASSERT_EQ(closing, Money::units(6000));

    exchange::CsExportChoice c;
    c.writeItems = false;
    c.special[0] = "1122";
    for (int period : {1, 2, 3, 4}) {
        exchange::CsReportValues values(*db);
        values.setPeriod(period);
        const QString file = path(QStringLiteral("mid%1.PSS").arg(period));
        auto w = exchange::WriteCsData(*db, values, c, file);
        ASSERT_TRUE(w.ok()) << w.error().text.toStdString();
        auto data = openData(file);
        ASSERT_TRUE(data);
        EXPECT_EQ(rows(*data, "SELECT FAcctRecv FROM SpecialBalance WHERE FCompanyID = '03'"),
                  QStringList{"6000.0000"})
            << "period " << period;
    }
}

TEST_F(CsExport, QuarterlyExportTakesTheVouchersOfTheQuarter) {
    receive(GroupTemplate(), "02", 4);
    groupCustomers();
    for (int month : {6, 7, 8})
        saveVoucher(u("转"), 1, QDate(2024, month, 10),
                    {customer("C03", Money::units(month), {}), entry("6001", {}, Money::units(month))});
    storeReport(u("季报"), {{1, 1, "12.5", "A01"}, {2, 1, "4", "A02(0,-1)"}});
    exchange::CsReportValues values(*db);
    values.setPeriod(8);
    exchange::CsExportChoice c;
    c.reportIds = {int(db->scalar("SELECT FRptID FROM GLRpt WHERE FRptName = ?", {u("季报")})->toInt())};
    const QString file = path("q.PSS");
    auto r = exchange::WriteCsData(*db, values, c, file);
    ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
    auto data = openData(file);
    EXPECT_EQ(rows(*data, "SELECT FCurrCsPeriod, FCsPeriodsPerYear FROM Investment"), QStringList{"3|4"});
    EXPECT_EQ(rows(*data, "SELECT DISTINCT FPeriod FROM MMVch ORDER BY 1"), (QStringList{"7", "8"}))
;
    EXPECT_EQ(rows(*data, "SELECT FYear, FCsPeriod, FItemID FROM ItemData ORDER BY 3"),
              (QStringList{"2024|3|A01", "2024|3|A02"}));

    // The preview finds the quarterly cell's value under the key the
    // export wrote.
    exchange::dlgExportCSContent view(*db, *data, 8);
    ASSERT_EQ(view.reportList()->count(), 1);
    EXPECT_EQ(view.grid()->rows(), 4);
    const QStringList first = view.rowText(3).split('\t');
    ASSERT_GE(first.size(), 9);
    EXPECT_EQ(first[5], "A01");
    EXPECT_EQ(first[6], u("货币资金"));
    EXPECT_EQ(Money::parse(first[7]).value(), m("12.5"));
    EXPECT_EQ(first[3], "2024");
    EXPECT_EQ(first[4], "1");  // the cell's own period: the report's period
    const QStringList second = view.rowText(4).split('\t');
    EXPECT_EQ(Money::parse(second[7]).value(), m("4"));
}

TEST_F(CsExport, AFailingStepLeavesNoFileAndTheFormerOneInPlace) {
    groupCustomers();
    storeReport(u("月报"), {{1, 1, "1", "A01"}});
    const QString file = path("keep.PSS");
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("former");
    }
    exchange::CsReportValues values(*db);
    exchange::CsExportChoice c;
    c.special[0] = "1122";
    ASSERT_TRUE(db->exec("ALTER TABLE GLBal RENAME TO GLBalAway").ok());
    auto r = exchange::WriteCsData(*db, values, c, file);
    ASSERT_TRUE(db->exec("ALTER TABLE GLBalAway RENAME TO GLBal").ok());
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().text.startsWith(u("写入内部往来余额"))) << r.error().text.toStdString();
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "former");
    EXPECT_EQ(QDir(path("")).entryList({".keep.PSS*"}, QDir::Hidden | QDir::Files).size(), 0);
}

TEST_F(CsExport, TheWindowChecksItsBoxesAndWritesOrPreviews) {
    twoReports();
    const QString file = path("win.PSS");
    exchange::dlgExportCS dlg(*db, file);
    EXPECT_EQ(dlg.pathBox()->text(), file);
    // The set's own reports and the two stored here, every one chosen.
    EXPECT_EQ(dlg.reportList()->count(), count("SELECT COUNT(*) FROM GLRpt"));
    EXPECT_EQ(dlg.reportList()->findItems(u("资产表"), Qt::MatchExactly).size(), 1);
    EXPECT_EQ(dlg.reportList()->selectedItems().size(), dlg.reportList()->count());
    EXPECT_EQ(dlg.specialBox(0)->text(), "1122");
    EXPECT_EQ(dlg.specialBox(4)->text(), "2202");
    EXPECT_EQ(dlg.companyIdLabel()->text(), "02");
    EXPECT_EQ(dlg.companyNameLabel()->text(), u("甲公司"));
    EXPECT_EQ(dlg.periodBox()->value(), 1);
    dlg.periodBox()->setValue(5);
    EXPECT_EQ(dlg.csPeriodLabel()->text(), u("当前合并报表期间：2024年第5期"));
    dlg.periodBox()->setValue(1);

    dlg.checkRelationBox()->setChecked(false);
    dlg.investAmountBox()->setText("100");
    dlg.WriteCsDataFile(false);
    EXPECT_EQ(QString(ui.prompts().last()).remove("\r\n"), u("母公司对本公司的投资金额所占比例不能为零。"));
    EXPECT_FALSE(QFileInfo::exists(file));
    dlg.investRateBox()->setText("40");

    // An unbalanced check asks; No stops before any file is made.
    dlg.checkRelationBox()->setChecked(true);
    setRelations({{"<A01>", "11"}});
    ui.clearRecords();
    ui.answer({common::MsgResult::Yes, common::MsgResult::No});
    dlg.WriteCsDataFile(false);
    EXPECT_EQ(ui.prompts().last(), u("报表勾稽关系检查不平衡，是否继续？"));
    EXPECT_FALSE(QFileInfo::exists(file));

    // The preview writes a temporary file and removes it.
    setRelations({{"<A01>", "10"}});
    QString previewed;
    dlg.setPreviewHook([&](QDialog& content) {
        auto* view = static_cast<exchange::dlgExportCSContent*>(&content);
        previewed = view->rowText(3);
    });
    ui.clearRecords();
    dlg.WriteCsDataFile(true);
    EXPECT_TRUE(previewed.contains("B01")) << previewed.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file));
    // A preview keeps nothing in the set: the equity data is kept when the
    // file is written.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MMInvestment"), 0);

    dlg.WriteCsDataFile(false);
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(count("SELECT COUNT(*) FROM MMInvestment WHERE FInvstRate = 40"), 1);
    EXPECT_EQ(QString(ui.prompts().last()).remove("\r\n"),
              u("上报数据已经生成，存放文件名为“") + file + u("”。请把该文件拷贝给母公司。"));
    EXPECT_TRUE(db::GetOption(QStringLiteral("RPT_CheckRptRelation")).toBool());

    // A blank path is refused for the preview too.
    dlg.pathBox()->clear();
    dlg.WriteCsDataFile(true);
    EXPECT_EQ(QString(ui.prompts().last()).remove("\r\n"), u("请输入存放上报数据的路径及文件名。"));
}

}  // namespace
}  // namespace qb::test

namespace qb::test {
namespace {

struct NoFile : common::FileDialogService {
    int asked = 0;
    common::FileDialogAnswer ask(const common::FileDialogRequest&) override {
        ++asked;
        return {common::FileDialogAnswer::Status::Cancelled, {}, 0, {}};
    }
};

// 上报数据 shows while the set takes part in a consolidation; a cancelled
// file choice ends it after its start is logged.
TEST_F(CsExport, TheCommandShowsWhileTheSetTakesPart) {
    exchange::RegisterConsolidationCommands();
    auto shown = [] {
        for (const auto& c : common::CommandsOfGroup("RPT"))
            if (c.name == "mnuTExpStdRpt")
                return true;
        return false;
    };
    ASSERT_TRUE(db::SetPref(49, false));
    EXPECT_FALSE(shown());
    ASSERT_TRUE(db::SetPref(49, true));
    EXPECT_TRUE(shown());
    NoFile files;
    common::FileDialogService* previous = common::InstallFileDialogService(&files);
    EXPECT_TRUE(common::RunGroupCommand("RPT", "mnuTExpStdRpt"));
    common::InstallFileDialogService(previous);
    EXPECT_EQ(files.asked, 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLLog WHERE FFunctionID = 'F007002'"), 1);
}

}  // namespace
}  // namespace qb::test
