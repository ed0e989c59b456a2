// The impairment worksheet, its filter and the impairment voucher.
#include "tests/assets/asset_fixture.h"

#include "assets/depreciation_run.h"
#include "assets/dlgDevalue.h"
#include "assets/dlgFAFilter.h"
#include "assets/impairment.h"
#include "basedata/condition_rows.h"
#include "common/pickers.h"
#include "db/gloptions.h"
#include "platform/entry_grid/entry_grid.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "tests/voucher/recording_print_host.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace qb::assets {
namespace {

using test::u;

// Follows impairment provisions from the worksheet to a voucher and back into the asset balances.
// A test that books first plans its assets with addAsset, then calls enableSet, and only then
// stores provisions through provide; book makes the voucher, and amount and lines read the result
// from the database. The dialog tests work on the real windows: timers press buttons inside modal
// loops, while a recording print host and a picker hook take the place of printing and picking.
// Messages are collected by ui, so a refusal is checked by its text.
class Impairment : public test::AssetFixture {
protected:
    void SetUp() override {
        AssetFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so its failure has
        // to be asked for here before the database is used.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(db::SetOption(QStringLiteral("FA_UseDevalue"), true));
    }
    // An empty cancelled means that the run has no cancel callback; a test that passes one decides
    // by its return value at which poll the run stops.
    DepreciationRunResult book(std::function<bool()> cancelled = {}) {
        DepreciationRunOptions o;
        o.summary = u("结转减值准备费用");
        o.cancelled = std::move(cancelled);
        return RunImpairmentVoucher(*db, o);
    }
    // Stores one provision for period 1. The assertion ends only this helper, so a caller goes on
    // after a failed save, though the test is already marked as failed.
    void provide(const char* id, const char* amount) {
        ASSERT_TRUE(SaveImpairmentSheet(*db, 1, {{QString::fromLatin1(id), QString::fromLatin1(amount), false}}).ok());
    }
    // Reads the first value of the query as money with two decimals. A failed query is reported
    // here and gives an empty string, which then fails the caller's comparison too.
    QString amount(const QString& sql) {
        auto v = db->scalar(sql);
        EXPECT_TRUE(v.ok()) << sql.toStdString();
        return v ? v->toMoney().toString(2) : QString();
    }
    // Gives each line of the impairment vouchers (module DV) as account:debit/credit in entry
    // order, so a comparison checks the order of the lines as well as the sums. A read error ends
    // the loop just as the last row does.
    QStringList lines() {
        QStringList l;
        auto q = db->prepare("SELECT FAcctID, FDebit, FCredit, IFNULL(FExp, '') FROM GLVch WHERE FModule = 'DV' "
                             "ORDER BY FEntryID");
        while (q && q->next().valueOr(false))
            l << q->value(0).toText() + QLatin1Char(':') + q->value(1).toMoney().toString(2) + QLatin1Char('/') +
                     q->value(2).toMoney().toString(2);
        return l;
    }
};

// The contra rates split A01's 1000 into 333.30, 333.30 and 333.40. A02's 12.35 goes wholly to
// 5595, which therefore shows 333.30 + 12.35 = 345.65, and 1699 takes the total of 1012.35. The
// rates 33.33, 33.33 and 33.34 add up to exactly 100, which the run demands.
TEST_F(Impairment, AProvisionIsSpreadOverItsContraAccountsAndDepartmentsAndBookedAsOneVoucher) {
    test::AssetPlan a;
    a.id = "A01";
    a.contra = {{"5595", 2, "01", 33.33}, {"5596", 2, "01", 33.33}, {"5594", 2, "01", 33.34}};
    a.departments = {{"01", 60}, {"02", 40}};
    addAsset(a);
    test::AssetPlan b;
    b.id = "A02";
    b.contra = {{"5595", 2, "01", 100}};
    addAsset(b);
    enableSet();
    provide("A01", "1000");
    provide("A02", "12.3456");  // kept to the cent
    EXPECT_EQ(amount("SELECT FPreDevalue FROM FABal WHERE FPeriod = 0 AND FAssetID = 'A02'"), "12.35");
    ASSERT_EQ(book().end, RunEnd::Booked) << ui.prompts().join("|").toStdString();
    // Merged by account, debits first, the summary on every line as on a
    // typed voucher.
    EXPECT_EQ(lines(), (QStringList{"5595:345.65/0.00", "5596:333.30/0.00", "5594:333.40/0.00", "1699:0.00/1012.35"}))
        << lines().join(" ").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FModule = 'DV' AND FExp = ?", {u("结转减值准备费用")}), 4);
    EXPECT_EQ(amount("SELECT FDevalue FROM FABal WHERE FPeriod = 1 AND FAssetID = 'A01'"), "1000.00");
    // The row of period 0 has to show the provision as well, not just the row of the current
    // period.
    EXPECT_EQ(amount("SELECT FDevalue FROM FABal WHERE FPeriod = 0 AND FAssetID = 'A01'"), "1000.00");
    EXPECT_EQ(amount("SELECT FDevalue FROM FABalDevalue WHERE FPeriod = 1 AND FAssetID = 'A01' AND FDevAcctID = '5594'"),
              "333.40");
    // Departments share the provision by their own rates, apart from the contra accounts: 40
    // percent of 1000.
    EXPECT_EQ(amount("SELECT FDevalue FROM FABalDept WHERE FPeriod = 1 AND FAssetID = 'A01' AND FDeptID = '02'"),
              "400.00");
    // The log state tells how a run ended: 3 after a booking, 2 after a cancel, and 1 when it
    // failed after its start.
    EXPECT_EQ(lastLogState("H006001"), 3);

    // The sheet is locked now and names the voucher; a second run is refused.
    auto status = ImpairmentSheetStatus(*db, 1);
    ASSERT_TRUE(status.ok());
    EXPECT_FALSE(status->editable);
    EXPECT_EQ(status->label, u("本期已经生成减值准备凭证‘    -1’"));
    EXPECT_FALSE(CheckImpairmentRunAllowed(*db));
    EXPECT_TRUE(ui.lastBox().prompt.startsWith(u("本期固定资产已经计提过减值准备，必须将上次生成的")));
}

// The 500 already provided leaves room to take back 200. The split works on 200 without its sign,
// 60 percent giving 120 and 40 percent 80, and the sides are then swapped. With debits first, 1699
// now leads the voucher instead of closing it.
TEST_F(Impairment, AReversalIsSpreadByItsMagnitudeAndTurnsItsLines) {
    test::AssetPlan a;
    a.id = "A01";
    a.contra = {{"5595", 2, "01", 60}, {"5596", 2, "01", 40}};
    a.devalue = "500";
    addAsset(a);
    enableSet();
    provide("A01", "-200");
    ASSERT_EQ(book().end, RunEnd::Booked) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(lines(), (QStringList{"1699:200.00/0.00", "5595:0.00/120.00", "5596:0.00/80.00"}))
        << lines().join(" ").toStdString();
}

// Each asset is wrong in its own way: A01's rates add up to 120, A02 has no contra row, and A03
// names item 09, which does not exist. The run must name all three in one message and leave the
// data as it was.
TEST_F(Impairment, WrongContraRowsACancelAndAProvisionAccountWithoutRightLeaveEverything) {
    test::AssetPlan a;
    a.id = "A01";
    a.contra = {{"5595", 2, "01", 120}};
    addAsset(a);
    test::AssetPlan b;
    b.id = "A02";
    b.contra = {};
    addAsset(b);
    // An item that does not exist: the run's own check refuses it.
    test::AssetPlan c;
    c.id = "A03";
    c.contra = {{"5595", 2, "09", 100}};
    addAsset(c);
    enableSet();
    provide("A01", "100");
    provide("A02", "100");
    provide("A03", "100");
    const QString before = dump();
    EXPECT_EQ(book().end, RunEnd::Failed);
    EXPECT_EQ(ui.lastBox().prompt,
              u("固定资产“A01，A02，A03”的减值准备对方科目设置错误，请反结账到上期修改固定资产卡片。"));
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(lastLogState("H006001"), 1);  // a failure leaves only the start

    // The cards' contra rows mended as a reverse close to the card would
    // let them be; the contra rows of an addition document (of a card that
    // came as an opening card: no road) seed an asset without its own.
    ASSERT_TRUE(db->exec("UPDATE FABalDevalue SET FRate = 100").ok());
    // A02 has no row in FABalDevalue, so neither update reaches it; its contra account can come
    // only from the document row inserted next.
    ASSERT_TRUE(db->exec("UPDATE FABalDevalue SET FDevObjID = '01' WHERE FAssetID = 'A03'").ok());
    ASSERT_TRUE(db->exec("INSERT INTO FAVchDevalue (FPeriod, FType, FTypeNum, FAssetID, FDevAcctID, FDevClsID, FDevObjID, "
                         "FRate) VALUES (1, 0, 1, 'A02', '5596', 2, '01', 100)")
                    .ok());
    // Taken after the contra rows were changed, because the cancelled run is measured against this
    // state and not against the earlier dump.
    const QString seeded = dump();
    int polls = 0;
    // The first three polls let the run go on and the fourth stops it, so the cancel comes after
    // the run has begun.
    EXPECT_EQ(book([&] { return ++polls > 3; }).end, RunEnd::Cancelled);
    EXPECT_EQ(dump(), seeded);
    EXPECT_EQ(lastLogState("H006001"), 2);

    ASSERT_EQ(book().end, RunEnd::Booked) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(amount("SELECT FDevalue FROM FABalDevalue WHERE FPeriod = 1 AND FAssetID = 'A02'"), "100.00");
    // The seeded contra row must also exist in period 0, and just once, though a cancelled run
    // came before the one that booked.
    EXPECT_EQ(count("SELECT COUNT(*) FROM FABalDevalue WHERE FPeriod = 0 AND FAssetID = 'A02'"), 1);
}

// Presses 下一步, 下一步, 完成 in the impairment wizard once it is shown.
void PressThroughImpairmentWizard(int* presses) {
    // The timer may fire before the wizard is the active modal window, so this tries again every
    // 10 ms until a dialog of the expected name is there.
    auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!w || w->objectName() != QLatin1String("dlgDevalueVch")) {
        QTimer::singleShot(10, [presses] { PressThroughImpairmentWizard(presses); });
        return;
    }
    w->findChild<QPushButton*>("btnOK")->click();
    // Each further press is queued instead of made at once, so the event loop can finish the page
    // change first. The counter is a local of the test and must outlive these timers.
    if (++*presses < 3)
        QTimer::singleShot(0, [presses] { PressThroughImpairmentWizard(presses); });
}

// A contra account kept without items stores class 0 and item "*"; the
// set as the program makes it takes that row, and the wizard books it.
TEST_F(Impairment, TheWizardBooksAContraAccountKeptWithoutItems) {
    // The two item relations must be absent and the account relation present, for a row with class
    // 0 and item "*" has no item to point to but still needs a real account.
    EXPECT_FALSE(db->relationExists(QStringLiteral("GLObj_FADvalue")));
    EXPECT_FALSE(db->relationExists(QStringLiteral("GLObj_FAVchDvalue")));
    EXPECT_TRUE(db->relationExists(QStringLiteral("GLAcct_FADvalue")));
    addChartAccount("5597", u("营业外支出二"), 0);
    test::AssetPlan a;
    a.id = "A01";
    a.contra = {{"5597", 0, "*", 100}};
    addAsset(a);
    enableSet();
    ASSERT_FALSE(HasFatalFailure());
    // Written straight: what is tested is that the table's relations take
    // class 0 and item "*" from a document as well.
    ASSERT_TRUE(db->exec("INSERT INTO FAVchDevalue (FPeriod, FType, FTypeNum, FAssetID, FDevAcctID, FDevClsID, "
                         "FDevObjID, FRate) VALUES (1, 0, 1, 'A01', '5597', 0, '*', 100)")
                    .ok());
    provide("A01", "250");
    int presses = 0;
    // Queued before the wizard is opened, since the next call returns only when the wizard has
    // been closed.
    QTimer::singleShot(0, [&] { PressThroughImpairmentWizard(&presses); });
    ShowImpairmentVoucherWizard(*db);
    EXPECT_EQ(presses, 3);
    EXPECT_EQ(lines(), (QStringList{"5597:250.00/0.00", "1699:0.00/250.00"})) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(amount("SELECT FDevalue FROM FABalDevalue WHERE FPeriod = 1 AND FAssetID = 'A01'"), "250.00");
    EXPECT_EQ(lastLogState("H006001"), 3);
}

TEST_F(Impairment, TheWorksheetChecksEachProvisionAndLocksOnceTheDepreciationVoucherIsMade) {
    test::AssetPlan a;
    a.id = "A01";
    a.cost = "1000";
    a.accum = "400";
    a.devalue = "300";
    addAsset(a);
    test::AssetPlan b;
    b.id = "A02";
    b.devalueAccount = "";
    addAsset(b);
    enableSet();
    dlgDevalue sheet(*db);
    EntryGrid* grid = sheet.grid();
    ASSERT_EQ(grid->rows(), 2);
    // The net value also takes off the impairment provided earlier, and it is the ceiling for a
    // new provision: 300 passes, 301 does not.
    EXPECT_EQ(grid->text(1, 7), "300.00");  // 1000 - 400 - 300
    EXPECT_EQ(grid->text(2, 9), "1");
    EXPECT_FALSE(sheet.saveButton()->isEnabled());

    grid->setText(1, 8, "301");
    // Setting the text does not run the check by itself; cellEntered is called as the grid would
    // call it after typing. The refused 301 is put back to 0.
    sheet.cellEntered(1, 8);
    EXPECT_EQ(ui.lastBox().prompt, u("本期减值准备不能大于固定资产净值!"));
    EXPECT_EQ(grid->text(1, 8), "0");
    // A reversal is limited by the 300 provided so far, so taking back 500 is refused.
    grid->setText(1, 8, "-500");
    sheet.cellEntered(1, 8);
    EXPECT_EQ(ui.lastBox().prompt, u("本期减值准备冲回不能大于已经计提的固定资产减值准备累计值!"));
    // A02 has a blank provision account, so even a small amount is refused, and the save further
    // down must leave it at 0.00.
    grid->setText(2, 8, "10");
    sheet.cellEntered(2, 8);
    EXPECT_EQ(ui.lastBox().prompt, u("本固定资产还未定义减值准备科目和减值准备对方科目!"));
    grid->setText(1, 8, "12.3456");
    sheet.cellEntered(1, 8);
    EXPECT_TRUE(sheet.saveButton()->isEnabled());
    // The voucher is made from saved provisions, so an unsaved change stops it here.
    sheet.createVoucher();
    EXPECT_EQ(ui.lastBox().prompt, u("请先保存改变的数据，再生成计提固定资产减值准备凭证。"));
    ASSERT_TRUE(sheet.save());
    // Saving rounds 12.3456 to the cent and writes it to the current period and to the one before
    // it.
    EXPECT_EQ(amount("SELECT FPreDevalue FROM FABal WHERE FPeriod = 1 AND FAssetID = 'A01'"), "12.35");
    EXPECT_EQ(amount("SELECT FPreDevalue FROM FABal WHERE FPeriod = 0 AND FAssetID = 'A01'"), "12.35");
    EXPECT_EQ(amount("SELECT FPreDevalue FROM FABal WHERE FPeriod = 1 AND FAssetID = 'A02'"), "0.00");

    // A depreciation voucher 转-3 locks the sheet.
    auto h = header(u("转"), 3);
    std::vector<voucher::VoucherEntry> e = {entry("5591", Money::units(10), {}), entry("1698", {}, Money::units(10))};
    // The module FD on the entries is what marks this voucher as a depreciation voucher.
    e[0].FModule = e[1].FModule = QStringLiteral("FD");
    setPref("fModifyVchNum", true);
    ASSERT_EQ(save(voucher::VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
    // The voucher was saved while the sheet was open, so the sheet is filled again to take up the
    // new status and lock its provision column.
    sheet.fill();
    EXPECT_EQ(sheet.statusLabel()->text(), u("本期已经生成折旧凭证‘转-3’"));
    EXPECT_TRUE(grid->locked(1, 8));
    sheet.createVoucher();
    EXPECT_EQ(ui.lastBox().prompt, u("本期已经生成折旧凭证‘转-3’，不能再生成计提固定资产减值准备凭证。"));
}

// The booked 500.00 must show at once in the same period's sheet: 24000 less 500 leaves 23500 net.
TEST_F(Impairment, TheSheetCountsThePeriodsBookedDepreciation) {
    test::AssetPlan a;
    a.id = "A01";
    a.cost = "24000";
    a.life = 48;  // 500.00 a period
    addAsset(a);
    enableSet();
    DepreciationRunOptions o;
    o.summary = u("结转折旧费用");
    ASSERT_EQ(RunDepreciation(*db, o).end, RunEnd::Booked) << ui.prompts().join("|").toStdString();
    auto sheet = ReadImpairmentSheet(*db, 1, true, false, {});
    ASSERT_TRUE(sheet.ok()) << sheet.error().text.toStdString();
    ASSERT_EQ(sheet->size(), 1u);
    EXPECT_EQ(sheet->front().accumDepr.toString(2), "500.00");
    EXPECT_EQ(sheet->front().net.toString(2), "23500.00");
}

TEST_F(Impairment, TheSheetPrintsThroughTheLedgerWithItsHeadingsAndFigures) {
    test::AssetPlan a;
    a.id = "A01";
    a.cost = "12345.6";
    addAsset(a);
    enableSet();
    test::RecordingPrintHost host;
    LedgerPrintHost* old = InstallLedgerPrintHost(&host);
    dlgDevalue sheet(*db);
    sheet.print(PrintAction::Preview);
    sheet.print(PrintAction::MenuPrint);
    // The host is a local object, so the former one is put back before the checks; a fatal
    // assertion below would otherwise leave a pointer to a destroyed host.
    InstallLedgerPrintHost(old);
    EXPECT_EQ(host.gridActions, (std::vector<int>{PrintAction::Preview, PrintAction::MenuPrint}));
    LedgerGrid* l = sheet.ledger();
    ASSERT_TRUE(l);
    // One asset gives three rows because the headings are rows of the ledger too: 原值 stands in row
    // 1 and A01's cost in row 3. The cell list counts from 0, so its index 2 is column 3.
    EXPECT_EQ(l->rows(), 3);
    EXPECT_EQ(l->rowCells(1).at(2), u("原值"));
    EXPECT_EQ(l->displayText(3, 3), "12,345.60");
    EXPECT_TRUE(l->colHidden(9));
    EXPECT_EQ(l->textLineText(2), u("|第&[页]页"));
    EXPECT_TRUE(l->textLineText(3).endsWith(u("|当前期间：第1期")));
}

TEST_F(Impairment, TheFilterNarrowsTheSheetWithBoundValues) {
    test::AssetPlan a;
    a.id = "A01";
    a.name = u("O'Neil 车床");
    a.model = "A1";
    addAsset(a);
    test::AssetPlan b;
    b.id = "A02";
    b.name = u("货车");
    b.status = 4;
    addAsset(b);
    enableSet();
    dlgFAFilter filter;
    auto* rows = filter.conditionRows();
    // The apostrophe would end a quoted SQL text early, so this row is found only if the value is
    // bound and not pasted into the statement.
    rows->setRow(0, 2, conditions::Contains, QStringLiteral("O'Neil"));
    auto sheet = ReadImpairmentSheet(*db, 1, true, true, filter.sqlWhere());
    ASSERT_TRUE(sheet.ok()) << sheet.error().text.toStdString();
    ASSERT_EQ(sheet->size(), 1u);
    EXPECT_EQ(sheet->front().id, "A01");

    rows->clearAll();
    // The choice is given as its full text, code and name, and has to match the plain status 4 of
    // A02.
    rows->setRow(0, 10, conditions::Equal, u("4—经营性租出"));
    sheet = ReadImpairmentSheet(*db, 1, true, true, filter.sqlWhere());
    ASSERT_TRUE(sheet.ok()) << sheet.error().text.toStdString();
    ASSERT_EQ(sheet->size(), 1u);
    EXPECT_EQ(sheet->front().id, "A02");

    // The null test names its table (FAVch has no model, FACard has).
    rows->clearAll();
    // A02 is given no model. In SQL a null compared with <> is not true, so the row comes back
    // only if the condition allows for null separately.
    rows->setRow(0, 4, conditions::NotEqual, QStringLiteral("A1"));
    sheet = ReadImpairmentSheet(*db, 1, true, true, filter.sqlWhere());
    ASSERT_TRUE(sheet.ok()) << sheet.error().text.toStdString();
    ASSERT_EQ(sheet->size(), 1u);
    EXPECT_EQ(sheet->front().id, "A02");

    // Amounts compare in yuan.
    rows->clearAll();
    rows->setRow(0, 19, conditions::Greater, QStringLiteral("11999"));
    sheet = ReadImpairmentSheet(*db, 1, true, true, filter.sqlWhere());
    ASSERT_TRUE(sheet.ok());
    EXPECT_EQ(sheet->size(), 2u);

    rows->clearAll();
    rows->setRow(0, 13, conditions::Equal, QString());
    // This case goes through ok, where input is checked; the cases above take sqlWhere directly
    // and never close the dialog.
    filter.ok();
    EXPECT_EQ(ui.lastBox().prompt, u("请输入一个数值。"));
}

// 过滤 fills the sheet again: provisions typed and not saved are asked
// about, as closing asks, and not dropped unseen.
TEST_F(Impairment, FilteringTheSheetAsksToSaveTheProvisionsTyped) {
    test::AssetPlan a;
    a.id = "A01";
    addAsset(a);
    enableSet();
    dlgDevalue sheet(*db);
    ASSERT_EQ(sheet.grid()->rows(), 1);
    sheet.grid()->setText(1, 8, "250");
    sheet.cellEntered(1, 8);
    ASSERT_TRUE(sheet.saveButton()->isEnabled());
    ui.clearRecords();
    // The answer is laid ready before filter is called, because the question about unsaved data
    // comes up inside that call.
    ui.answer(common::MsgResult::Yes);
    // Confirms the filter dialog without conditions from within its modal loop, so the sheet is
    // filled again with A01 still in it.
    QTimer::singleShot(0, [] {
        if (auto* f = dynamic_cast<dlgFAFilter*>(QApplication::activeModalWidget()))
            f->ok();
    });
    sheet.filter();
    ASSERT_FALSE(ui.boxes().empty());
    EXPECT_EQ(ui.boxes().front().prompt, u("您正在编辑的数据未保存，需要保存吗？"));
    EXPECT_EQ(amount("SELECT FPreDevalue FROM FABal WHERE FPeriod = 1 AND FAssetID = 'A01'"), "250.00");
    // Typed as 250 and now shown as 250.00: the cell was filled from the saved value.
    EXPECT_EQ(sheet.grid()->text(1, 8), "250.00");
    EXPECT_FALSE(sheet.saveButton()->isEnabled());
}

// F7 on the asset-code row picks among the assets of the current period.
TEST_F(Impairment, TheFiltersAssetPickerListsTheCurrentPeriod) {
    test::AssetPlan a;
    a.id = "A01";
    addAsset(a);
    enableSet();
    ASSERT_EQ(currentPeriod(), 1);
    std::vector<int> periods;
    // Stands in for the picker window: it notes the period it is asked for and replaces the typed
    // "A" with a full code. Returning true reports that something was picked.
    common::SetAssetPickerHook([&](QString& code, std::int16_t period) {
        periods.push_back(period);
        code = QStringLiteral("A01");
        return true;
    });
    dlgFAFilter filter;
    auto* rows = filter.conditionRows();
    rows->setRow(0, 1, conditions::Equal, QStringLiteral("A"));
    QTest::keyClick(rows->valueBox(0), Qt::Key_F7);
    // The hook refers to the local vector, so it is removed before the test ends.
    common::SetAssetPickerHook(nullptr);
    EXPECT_EQ(periods, std::vector<int>{1});
    EXPECT_EQ(rows->valueBox(0)->text(), "A01");
}

}  // namespace
}  // namespace qb::assets
