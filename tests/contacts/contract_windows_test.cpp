// The contract windows offscreen, on a set made by CreateAccountSet and
// opened after a logon: the query filter with its schemes, the journal and
// its commands, the report window's print right, and the navigator's roads
// into them.  Clerks are made through the users' and rights' code.
#include "admin/access_manager.h"
#include "admin/manager_db.h"
#include "admin/users_groups.h"
#include "basedata/condition_rows.h"
#include "common/commands/command_table.h"
#include "common/commands/launch_plan.h"
#include "common/dlgSaveQueryScheme.h"
#include "common/export/export_protocol.h"
#include "contacts/contacts_module.h"
#include "contacts/contracts/contract_commands.h"
#include "contacts/contracts/contract_records.h"
#include "contacts/contracts/dlgEditContact.h"
#include "contacts/contracts/dlgFindVct.h"
#include "contacts/contracts/dlgListContract.h"
#include "contacts/contracts/dlgListCtType.h"
#include "contacts/contracts/frmCTRpt.h"
#include "contacts/contracts/frmContract.h"
#include "common/form_helpers.h"
#include "common/help.h"
#include "common/os_services.h"
#include "contacts/openitems/dlgAgingFilter.h"
#include "contacts/openitems/dlgInitTrans.h"
#include "contacts/openitems/dlgListTrans.h"
#include "contacts/openitems/dlgTTDueFilter.h"
#include "contacts/openitems/dlgTTFilter.h"
#include "db/current_db.h"
#include "db/glpref.h"
#include "db/oplog.h"
#include "platform/command_bar/command_bar.h"
#include "platform/ledger_grid/ledger_grid.h"
#include <QAction>
#include "tests/contacts/contacts_fixture.h"
#include "tests/admin/test_set.h"
#include "tests/contacts/contract_fixture.h"
#include "tests/support/standard_keys_probe.h"
#include "tests/voucher/recording_print_host.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace qb::contacts {
namespace {

namespace MsgResult = common::MsgResult;

using test::u;

class ContractWindows : public test::ContractFixture {
protected:
    void SetUp() override {
        test::ContractFixture::SetUp();
    }
    void TearDown() override {
        ContractJournalLauncher::unloadFilter();
        ContractReportLauncher::unloadFilter();
        test::ContractFixture::TearDown();
    }

    bool add(const QString& id, const QString& name, double total, std::vector<ContractLine> entries = {},
             const QString& preparer = QStringLiteral("Lee")) {
        ContractHeader h;
        h.mode = ContractMode::New;
        h.entriesChanged = true;
        h.FID = id;
        h.FName = name;
        h.FTotal = *Money::fromDouble(total);
        h.FPreparer = preparer;
        h.FDate = h.FAgentDate = QDate(2024, 1, 10);
        ContractToOpen().number.clear();
        return SaveContract(*db, h, entries);
    }
    static ContractLine line(double received, double paid) {
        ContractLine l;
        l.FDate = QDate(2024, 1, 20);
        l.FGetMoney = *Money::fromDouble(received);
        l.FOutMoney = *Money::fromDouble(paid);
        return l;
    }
    // A clerk with these rights, logged on.
    void logOnAsClerk(std::set<admin::AccessTriple> rights) {
        ASSERT_TRUE(test::AddClerk(*db));
        ASSERT_TRUE(test::SaveUserAccess(*db, QStringLiteral("clerk"), rights));
        ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("clerk")));
        db = db::CurrentDb();
    }
    std::int64_t logs(const char* id, int state) {
        return count(QStringLiteral("SELECT COUNT(*) FROM GLLog WHERE FFunctionID = ? AND FStatement = ?"),
                     {QString::fromLatin1(id), state});
    }
};

TEST_F(ContractWindows, TheFilterKeepsItsRowsChecksNumbersAndSavesSchemes) {
    ASSERT_TRUE(add(QStringLiteral("A"), QStringLiteral("O'Neil supply"), 100));
    ASSERT_TRUE(add(QStringLiteral("B"), QStringLiteral("Other"), 900));
    dlgFindVct& d = ContractJournalLauncher::filter();
    d.firstActivation();
    // A first user gets the default scheme, with everything listed.
    EXPECT_EQ(d.comboScheme->currentText(), u("（缺省方案）"));
    EXPECT_TRUE(d.optAll->isChecked());
    EXPECT_TRUE(d.optCAll->isChecked());

    using namespace conditions;
    d.rows->setRow(0, 3, Contains, QStringLiteral("O'Neil"));
    d.rows->setRow(1, 17, GreaterOrEqual, QStringLiteral("50"), true);
    d.rows->setRow(2, 2, Equal, QStringLiteral("A"));
    // Row 1 to "(无)": row 2 moves up with its own operators, row 3 is reset.
    d.rows->fieldCombo(1)->setCurrentIndex(0);
    Q_EMIT d.rows->fieldCombo(1)->activated(0);
    EXPECT_EQ(d.rows->fieldCombo(1)->currentText(), u("合同代码"));
    EXPECT_EQ(d.rows->operatorCombo(1)->count(), 6);
    EXPECT_EQ(d.rows->valueBox(1)->text(), QStringLiteral("A"));
    EXPECT_EQ(d.rows->fieldCombo(2)->currentIndex(), 0);
    EXPECT_FALSE(d.rows->fieldCombo(3)->isEnabled());

    // A quote is matched as typed.
    d.rows->setRow(1, 0, Equal, QString());
    Q_EMIT d.rows->fieldCombo(1)->activated(0);
    ASSERT_TRUE(d.ok());
    auto built = BuildContractJournal(*db, nullptr, 0, d.query());
    ASSERT_TRUE(built.ok()) << built.error().text.toStdString();
    ASSERT_EQ(built->contracts, 1);
    EXPECT_EQ(built->rows[0].FID, QStringLiteral("A"));

    // A number field with a word is refused.
    d.rows->setRow(1, 17, GreaterOrEqual, QStringLiteral("abc"));
    ui.clearRecords();
    d.setTag(QString());
    EXPECT_FALSE(d.ok());
    EXPECT_EQ(ui.prompts(), QStringList{u("请输入一个数值。")});
    EXPECT_NE(d.tag(), QStringLiteral("OK"));
    // Amounts compare in yuan.
    d.rows->setRow(1, 17, GreaterOrEqual, QStringLiteral("500"), true);
    ASSERT_TRUE(d.ok());
    built = BuildContractJournal(*db, nullptr, 0, d.query());
    ASSERT_TRUE(built.ok());
    EXPECT_EQ(built->contracts, 2);

    // Saved as a scheme and applied again, rows and options come back.
    d.optPosted->setChecked(true);
    d.optUnChecked->setChecked(true);
    QTimer::singleShot(0, [] {
        auto* ask = qobject_cast<common::dlgSaveQueryScheme*>(QApplication::activeModalWidget());
        ASSERT_TRUE(ask);
        ask->txtName()->setText(QStringLiteral("mine"));
        ask->btnOK()->click();
    });
    d.saveSchemeAs();
    EXPECT_EQ(d.comboScheme->currentText(), QStringLiteral("mine"));
    d.clearAll();
    d.optAll->setChecked(true);
    d.optCAll->setChecked(true);
    EXPECT_EQ(d.rows->fieldCombo(0)->currentIndex(), 0);
    ASSERT_TRUE(d.applyScheme(QStringLiteral("mine")));
    EXPECT_EQ(d.rows->fieldCombo(0)->currentText(), u("合同名称"));
    EXPECT_EQ(d.rows->operatorCombo(0)->currentText(), u("包含"));
    EXPECT_EQ(d.rows->valueBox(0)->text(), QStringLiteral("O'Neil"));
    EXPECT_EQ(d.rows->fieldCombo(1)->currentText(), u("合同总额"));
    EXPECT_EQ(d.rows->jointCombo(1)->currentText(), u("或"));
    EXPECT_EQ(d.rows->valueBox(1)->text(), QStringLiteral("500"));
    EXPECT_TRUE(d.optPosted->isChecked());
    EXPECT_TRUE(d.optUnChecked->isChecked());
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLQueryScheme WHERE FSchemeName = 'mine'"), 50);

    // The scheme shown last is the one the next loading shows.
    ContractJournalLauncher::unloadFilter();
    dlgFindVct& again = ContractJournalLauncher::filter();
    again.firstActivation();
    EXPECT_EQ(again.comboScheme->currentText(), QStringLiteral("mine"));
    EXPECT_EQ(again.rows->valueBox(0)->text(), QStringLiteral("O'Neil"));
    EXPECT_TRUE(again.optPosted->isChecked());
}

TEST_F(ContractWindows, TheJournalListsDeletesAndEndsTheInitialisation) {
    {
        // An empty journal offers no delete, in its menu or on the frame's button.
        frmContract empty(*db, *temp);
        empty.RefreshLdg();
        EXPECT_FALSE(empty.toolEnabled(QStringLiteral("Delete")));
        EXPECT_FALSE(empty.childCommandEnabled(QStringLiteral("Delete")));
    }
    ASSERT_TRUE(add(QStringLiteral("A01"), u("甲"), 1000, {line(300, 0), line(0, 200)}, QStringLiteral("Manager")));
    ASSERT_TRUE(add(QStringLiteral("A02"), u("乙"), 50));
    SetContractDocumentHook({});  // a journal without the document window
    frmContract w(*db, *temp);
    w.RefreshLdg();
    EXPECT_EQ(w.countLabel()->text(), u("合同张数：2"));
    LedgerGrid& g = w.screenGrid();
    EXPECT_EQ(g.cols(), 36);
    EXPECT_EQ(g.frozenCols(), 6);
    EXPECT_EQ(g.rows(), 2 + 4);
    EXPECT_EQ(g.displayText(4, 18), QStringLiteral("700.00"));
    EXPECT_EQ(g.displayText(5, 18), QStringLiteral("500.00"));
    EXPECT_EQ(g.cellText(1, 15), u("押金"));
    EXPECT_TRUE(g.colHidden(4));
    EXPECT_FALSE(g.colHidden(27));
    // The export takes the 27 visible columns, the amounts as numbers.
    int columns = 0;
    common::ColData::Cell balance;
    w.exportRun = [&](common::ExpData& exp, const QString& title) -> Result<int> {
        EXPECT_EQ(title, u("合同序时簿"));
        columns = exp.ColumnCount();
        EXPECT_EQ(exp.ColumnCaption(17), u("余额"));
        common::ColData data(exp.ColumnCount());
        exp.LoadData(2, data);
        balance = data.value(17);
        return 1;
    };
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("ExportJnl")));
    EXPECT_EQ(columns, 27);
    ASSERT_TRUE(std::holds_alternative<Money>(balance));
    EXPECT_EQ(std::get<Money>(balance), *Money::fromDouble(700));
    EXPECT_EQ(logs("CT04001", 3), 1);
    // Without a contract document its tools are not there.
    EXPECT_FALSE(w.toolEnabled(QStringLiteral("Modify")));
    EXPECT_FALSE(w.toolEnabled(QStringLiteral("New")));

    // Delete on the second entry row removes only that entry.
    EXPECT_TRUE(w.childCommandEnabled(QStringLiteral("Delete")));
    g.setCurrentRow(5);
    ui.clearRecords();
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("Delete")));
    EXPECT_EQ(ui.prompts(), QStringList{u("确实要删除编号为‘A01’兑现金额为 200 的合同吗？")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM ContractEntry WHERE FID = 'A01'"), 1);
    EXPECT_EQ(g.rows(), 2 + 3);

    // The navigation steps through contracts only.
    g.setCurrentRow(4);
    EXPECT_EQ(w.navigate(QStringLiteral("Prev")), QStringLiteral("OK"));
    EXPECT_EQ(ContractToOpen().number, QStringLiteral("A01"));
    EXPECT_EQ(w.navigate(QStringLiteral("Prev")), QStringLiteral("BOF"));
    EXPECT_EQ(w.navigate(QStringLiteral("Last")), QStringLiteral("OK"));
    EXPECT_EQ(ContractToOpen().number, QStringLiteral("A02"));
    EXPECT_EQ(w.navigate(QStringLiteral("Next")), QStringLiteral("EOF"));

    // The end of the initialisation is asked once and is for good.
    EXPECT_TRUE(w.toolEnabled(QStringLiteral("EndInit")));
    ui.answer(MsgResult::Yes);
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("EndInit")));
    EXPECT_TRUE(ContractInitClosed(*db));
    EXPECT_FALSE(w.toolEnabled(QStringLiteral("EndInit")));
}

// The tool band carries the journal's buttons in their order (打印, 预览,
// 新增, 删除, 修改 and 过滤 are the frame's tool bars'); a button runs its
// tool.  Without a document window its tools are left out.
// 刷新, and the rebuild after a delete or a save of the document, list the
// contracts of the conditions last confirmed: a filter run left with 取消
// changes nothing.
TEST_F(ContractWindows, TheJournalKeepsTheConditionsLastConfirmed) {
    ASSERT_TRUE(add(QStringLiteral("A01"), u("甲"), 1000));
    ASSERT_TRUE(add(QStringLiteral("A02"), u("乙"), 50));
    ASSERT_TRUE(db->exec("UPDATE Contract SET FIsClose = 1 WHERE FID = 'A01'").ok());
    frmContract w(*db, *temp);
    w.RefreshLdg();
    ASSERT_EQ(w.contractCount(), 2);
    dlgFindVct& d = ContractJournalLauncher::filter();
    // 过滤: closed contracts only, then 取消.
    QTimer::singleShot(0, [&d] {
        d.optPosted->setChecked(true);
        d.reject();
    });
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("Filter")));
    ASSERT_TRUE(d.optPosted->isChecked());  // what the dialog holds now
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("Refresh")));
    EXPECT_EQ(w.contractCount(), 2);
    EXPECT_EQ(w.countLabel()->text(), u("合同张数：2"));
    // Confirmed, they hold.
    QTimer::singleShot(0, [&d] {
        d.optPosted->setChecked(true);
        d.ok();
    });
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("Filter")));
    EXPECT_EQ(w.contractCount(), 1);
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("Refresh")));
    EXPECT_EQ(w.contractCount(), 1);
}

TEST_F(ContractWindows, TheToolBandCarriesTheJournalsButtons) {
    const QString band = QStringLiteral("ContractToolBar");
    SetContractDocumentHook({});
    {
        frmContract bare(*db, *temp);
        bare.RefreshLdg();
        EXPECT_EQ(bare.bar()->toolNames(band),
                  (QStringList{"PageSetup", "CheckAll", "Refresh", "Close"}));
        // An empty journal has nothing to check.
        EXPECT_FALSE(bare.bar()->isEnabled(band, QStringLiteral("CheckAll")));
        EXPECT_TRUE(bare.bar()->isEnabled(band, QStringLiteral("Refresh")));
    }
    ASSERT_TRUE(add(QStringLiteral("A01"), u("甲"), 100, {line(10, 0)}));
    SetContractDocumentHook([](bool) {});
    {
        frmContract w(*db, *temp);
        w.RefreshLdg();
        CommandBar* bar = w.bar();
        ASSERT_EQ(bar->bandKind(band), CommandBar::BandKind::ToolBar);
        EXPECT_EQ(bar->toolNames(band),
                  (QStringList{"PageSetup", "Check", "btnTreasurer", "CheckAll", "btnCash", "btnExitCT", "Refresh",
                               "Close"}));
        QStringList captions;
        for (const QString& name : bar->toolNames(band))
            captions << bar->caption(band, name);
        EXPECT_EQ(captions, (QStringList{u("页面"), u("审核"), u("签字"), u("批审"), u("兑现"), u("结束"), u("刷新"),
                                         u("关闭")}));
        // The narrow mark columns show their whole headings.
        LedgerGrid& grid = w.screenGrid();
        const QFontMetricsF metrics(grid.bodyFont(), &grid);
        for (int c : {2, 3}) {
            const QString heading = ContractJournalCaptions().value(c - 1);
            EXPECT_GE(grid.colWidth(c) * grid.logicalDpiX() / 1440.0, metrics.horizontalAdvance(heading))
                << heading.toStdString();
        }
        ASSERT_TRUE(bar->isEnabled(band, QStringLiteral("CheckAll")));
        ui.answer(MsgResult::Yes);
        bar->tool(band, QStringLiteral("CheckAll"))->trigger();
        EXPECT_EQ(count("SELECT COUNT(*) FROM Contract WHERE FChecker = 'Manager'"), 1);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->property("Tag").toString() == QLatin1String("BatCheck"))
                top->close();
    }
    SetContractDocumentHook({});
}

// The 编辑 menu holds its tools in its order; 兑现 (menu and tool band) is
// hidden, and does nothing when run, until the initialisation is closed.
TEST_F(ContractWindows, CashingWaitsForTheEndOfTheInitialisation) {
    ASSERT_TRUE(add(QStringLiteral("A01"), u("甲"), 100, {line(10, 0)}));
    std::vector<std::pair<QString, bool>> opened;
    SetContractDocumentHook([&opened](bool atEntries) {
        opened.emplace_back(ContractToOpen().number, atEntries);
        EXPECT_EQ(ContractToOpen().mode, ContractMode::Cashier);
    });
    const QString band = QStringLiteral("ContractToolBar");
    const QString menu = QStringLiteral("mnuEdit");
    {
        frmContract w(*db, *temp);
        w.RefreshLdg();
        CommandBar* bar = w.bar();
        EXPECT_EQ(bar->toolNames(menu),
                  (QStringList{"EndInit", "New", "Modify", "View", "Delete", "Check", "btnTreasurer", "CheckAll",
                               "BatchUnCheck", "btnCash", "btnExitCT"}));
        for (const QString& b : {band, menu})
            EXPECT_FALSE(bar->isVisible(b, QStringLiteral("btnCash"))) << b.toStdString();
        EXPECT_FALSE(w.toolEnabled(QStringLiteral("btnCash")));
        w.screenGrid().setCurrentRow(3);
        w.Bar_Click(QStringLiteral("btnCash"));
        bar->tool(band, QStringLiteral("btnCash"))->trigger();
        EXPECT_TRUE(opened.empty());

        ui.answer(MsgResult::Yes);
        ASSERT_TRUE(w.Bar_Click(QStringLiteral("EndInit")));
        for (const QString& b : {band, menu})
            EXPECT_TRUE(bar->isVisible(b, QStringLiteral("btnCash"))) << b.toStdString();
        EXPECT_TRUE(bar->isEnabled(band, QStringLiteral("btnCash")));
        bar->tool(band, QStringLiteral("btnCash"))->trigger();
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], std::pair(QStringLiteral("A01"), true));
    }
    // A journal opened afterwards shows it from the start.
    frmContract w(*db, *temp);
    w.RefreshLdg();
    EXPECT_TRUE(w.bar()->isVisible(band, QStringLiteral("btnCash")));
    EXPECT_TRUE(w.toolEnabled(QStringLiteral("btnCash")));
    SetContractDocumentHook({});
}

TEST_F(ContractWindows, BatchUncheckNeedsTheCheckRight) {
    ASSERT_TRUE(add(QStringLiteral("A"), u("甲"), 10));
    ASSERT_TRUE(db->exec("UPDATE Contract SET FChecker = 'Manager'").ok());
    logOnAsClerk({{3, 0, 16}});
    frmContract w(*db, *temp);
    w.RefreshLdg();
    ui.clearRecords();
    w.batchCheck(false);
    ASSERT_EQ(ui.prompts().size(), 1);
    EXPECT_TRUE(ui.prompts()[0].startsWith(u("没有权限"))) << ui.prompts()[0].toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Contract WHERE FChecker = 'Manager'"), 1);
}

TEST_F(ContractWindows, AReportWithoutItsPrintRightRefusesToPrint) {
    ASSERT_TRUE(add(QStringLiteral("A"), u("甲"), 10));
    logOnAsClerk({{113, 2, 2}});
    dlgFilterCTRpt& d = ContractReportLauncher::filter();
    d.lCTRptID = 1;
    d.strCTRptName = u("合同清单");
    d.TxtBeginAgentDate->setDate(QDate(2024, 1, 1));
    d.preparePanels();
    d.ok();
    frmCTRpt w(*db, *temp);
    w.ReadReportFilter();
    w.BuildContractReport();
    EXPECT_EQ(w.screenGrid().cols(), 27);
    EXPECT_EQ(w.rows().size(), 1u);
    EXPECT_EQ(w.countLabel()->text(), u("合同张数：1"));
    EXPECT_FALSE(w.toolEnabled(QStringLiteral("Print")));
    EXPECT_FALSE(w.toolEnabled(QStringLiteral("Exportvct")));
    ui.clearRecords();
    EXPECT_TRUE(w.runChildCommand(QStringLiteral("Print")));
    EXPECT_EQ(ui.prompts(), QStringList{u(kNoContractPrintRightText)});
    EXPECT_EQ(logs("CT05004", 2), 1);
    EXPECT_EQ(logs("CT05001", 3), 1);
    // The window's tool band: its print buttons stay pressable and refuse
    // in the same words.
    const QString band = QStringLiteral("ContractReportToolBar");
    EXPECT_EQ(w.bar()->toolNames(band),
              (QStringList{"Print", "PrintPre", "PageSetup", "open", "Filter", "Refresh", "Close"}));
    ASSERT_TRUE(w.bar()->isEnabled(band, QStringLiteral("PrintPre")));
    ui.clearRecords();
    w.bar()->tool(band, QStringLiteral("PrintPre"))->trigger();
    EXPECT_EQ(ui.prompts(), QStringList{u(kNoContractPrintRightText)});
    EXPECT_EQ(logs("F001006", 1), 1);
    EXPECT_EQ(logs("CT05004", 2), 2);
}

// The widths the user gave a report are stored when the window leaves it
// for another report (打开) and when its filter is run again (过滤).
TEST_F(ContractWindows, AReportKeepsItsColumnWidthsWhenTheWindowMovesOn) {
    ASSERT_TRUE(add(QStringLiteral("A"), u("甲"), 10));
    dlgFilterCTRpt& d = ContractReportLauncher::filter();
    d.lCTRptID = 1;
    d.strCTRptName = u("合同清单");
    d.preparePanels();
    d.ok();
    frmCTRpt w(*db, *temp);
    w.ReadReportFilter();
    w.BuildContractReport();
    auto storedWidth = [&](const char* layout, int col) {
        auto v = db->scalar(QStringLiteral("SELECT FColWidth FROM GLLdgCol WHERE FLdgID = ? AND FCol = ?"),
                            {QString::fromLatin1(layout), col - 1});
        return v && !v->isMissing() ? int(v->toInt()) : -1;
    };
    // 打开: the list, then the filter of 合同处理情况表, both confirmed.
    w.screenGrid().setColWidth(5, 4321);
    QTimer::singleShot(0, [] {
        auto* list = qobject_cast<dlgListCTRpt*>(QApplication::activeModalWidget());
        ASSERT_TRUE(list);
        list->lstRpt->setCurrentRow(1);
        QTimer::singleShot(0, [] {
            auto* filter = qobject_cast<dlgFilterCTRpt*>(QApplication::activeModalWidget());
            ASSERT_TRUE(filter);
            filter->CmdOK->click();
        });
        list->btnOpen->click();
    });
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("open")));
    EXPECT_EQ(w.screenGrid().cols(), 10);
    EXPECT_EQ(storedWidth("CTRpt01", 5), 4321);

    // 过滤 on the report now shown.
    w.screenGrid().setColWidth(3, 3210);
    QTimer::singleShot(0, [] {
        auto* filter = qobject_cast<dlgFilterCTRpt*>(QApplication::activeModalWidget());
        ASSERT_TRUE(filter);
        filter->CmdOK->click();
    });
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("Filter")));
    EXPECT_EQ(storedWidth("CTRpt02", 3), 3210);
    EXPECT_EQ(w.screenGrid().colWidth(3), 3210);
}

// With the print right the preview logs its own start (F001006), the print
// its (CT05004), both end with CT05004 state 3.
TEST_F(ContractWindows, AReportLogsItsPreviewAndItsPrint) {
    ASSERT_TRUE(add(QStringLiteral("A"), u("甲"), 10));
    test::RecordingPrintHost host;
    LedgerPrintHost* previous = InstallLedgerPrintHost(&host);
    dlgFilterCTRpt& d = ContractReportLauncher::filter();
    d.lCTRptID = 1;
    d.strCTRptName = u("合同清单");
    d.TxtBeginAgentDate->setDate(QDate(2024, 1, 1));
    d.preparePanels();
    d.ok();
    frmCTRpt w(*db, *temp);
    w.ReadReportFilter();
    w.BuildContractReport();
    ASSERT_TRUE(w.toolEnabled(QStringLiteral("PrintPre")));
    ASSERT_TRUE(w.runChildCommand(QStringLiteral("PrintPre")));
    EXPECT_EQ(logs("F001006", 1), 1);
    EXPECT_EQ(logs("CT05004", 1), 0);
    EXPECT_EQ(logs("CT05004", 3), 1);
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("Print")));
    EXPECT_EQ(logs("F001006", 1), 1);
    EXPECT_EQ(logs("CT05004", 1), 1);
    EXPECT_EQ(logs("CT05004", 3), 2);
    EXPECT_EQ(host.actions.size() + host.gridActions.size(), 2u);
    InstallLedgerPrintHost(previous);
}

// With a contract document installed the journal offers its tools and
// hands it the contract, the mode and the way through the journal.
TEST_F(ContractWindows, TheJournalOpensTheDocumentInTheModeItsUserMayHave) {
    ASSERT_TRUE(add(QStringLiteral("A01"), u("甲"), 100, {line(10, 0)}));
    ASSERT_TRUE(add(QStringLiteral("A02"), u("乙"), 50));
    struct Opened {
        int mode;
        QString number;
        bool atEntries;
        QString next;
    };
    std::vector<Opened> opened;
    SetContractDocumentHook([&opened](bool atEntries) {
        const ContractKey k = ContractToOpen();
        // The document steps to the next contract through the journal.
        const QString next = CurrentContractNavigator() ? CurrentContractNavigator()(QStringLiteral("Next")) : QString();
        opened.push_back({k.mode, k.number, atEntries, next + QLatin1Char(':') + ContractToOpen().number});
    });
    logOnAsClerk({{3, 0, 16}});
    setPref("FCloseContractInit", true);  // 兑现合同 is there once the initialisation is over
    {
        frmContract w(*db, *temp);
        w.RefreshLdg();
        EXPECT_TRUE(w.toolEnabled(QStringLiteral("Modify")));
        // Another preparer's contract without (0, 1, 1024): viewed only.
        w.screenGrid().setCurrentRow(4);  // its entry row
        ui.clearRecords();
        ASSERT_TRUE(w.Bar_Click(QStringLiteral("Modify")));
        EXPECT_EQ(ui.prompts(), QStringList{u("没有修改其他用户合同的权限，只能查看合同的内容。")});
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].mode, ContractMode::View);
        EXPECT_EQ(opened[0].number, QStringLiteral("A01"));
        EXPECT_EQ(opened[0].next, QStringLiteral("OK:A02"));
        EXPECT_EQ(ContractToOpen().number, QString());  // given back afterwards

        // 兑现合同 opens at the execution entries, in mode 7.
        w.screenGrid().setCurrentRow(3);
        ASSERT_TRUE(w.Bar_Click(QStringLiteral("btnCash")));
        ASSERT_EQ(opened.size(), 2u);
        EXPECT_EQ(opened[1].mode, ContractMode::Cashier);
        EXPECT_TRUE(opened[1].atEntries);
        // 出纳签字 on an entry row opens nothing and is logged as failed.
        w.screenGrid().setCurrentRow(4);
        ASSERT_TRUE(w.Bar_Click(QStringLiteral("btnTreasurer")));
        EXPECT_EQ(opened.size(), 2u);
        EXPECT_EQ(logs("F001013", 4), 1);
        // Checking needs (3, 0, 8).
        ui.clearRecords();
        ASSERT_TRUE(w.Bar_Click(QStringLiteral("Check")));
        EXPECT_EQ(opened.size(), 2u);
        EXPECT_EQ(ui.prompts().size(), 1);
    }
    SetContractDocumentHook({});
}

// Stepping from one's own contract, open to be modified, to another
// preparer's asks the same right as opening it from the journal: without
// (0, 1, 1024) the other contract is only viewed; back on one's own, it may
// be modified again.
TEST_F(ContractWindows, SteppingToAnotherPreparersContractAsksTheRightToModifyIt) {
    ASSERT_TRUE(add(QStringLiteral("A01"), u("甲"), 100, {}, QStringLiteral("clerk")));
    ASSERT_TRUE(add(QStringLiteral("A02"), u("乙"), 50));
    std::vector<std::pair<int, QString>> seen;
    QStringList prompts;
    SetContractDocumentHook([&](bool) {
        seen.push_back({ContractToOpen().mode, ContractToOpen().number});
        ui.clearRecords();
        EXPECT_EQ(CurrentContractNavigator()(QStringLiteral("Next")), QStringLiteral("OK"));
        seen.push_back({ContractToOpen().mode, ContractToOpen().number});
        prompts = ui.prompts();
        EXPECT_EQ(CurrentContractNavigator()(QStringLiteral("Prev")), QStringLiteral("OK"));
        seen.push_back({ContractToOpen().mode, ContractToOpen().number});
    });
    logOnAsClerk({{3, 0, 16}});
    {
        frmContract w(*db, *temp);
        w.RefreshLdg();
        w.screenGrid().setCurrentRow(w.screenGrid().fixedRows() + 1);
        ASSERT_TRUE(w.Bar_Click(QStringLiteral("Modify")));
    }
    SetContractDocumentHook({});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(ContractMode::Modify, QString(QStringLiteral("A01"))));
    EXPECT_EQ(seen[1], std::make_pair(ContractMode::View, QString(QStringLiteral("A02"))));
    EXPECT_EQ(prompts, QStringList{u("没有修改其他用户合同的权限，只能查看合同的内容。")});
    EXPECT_EQ(seen[2], std::make_pair(ContractMode::Modify, QString(QStringLiteral("A01"))));
}

// The navigator's roads through a runner that does what the frame's does.
TEST_F(ContractWindows, TheNavigatorOpensTheContractWindows) {
    ASSERT_TRUE(add(QStringLiteral("A"), u("甲"), 10));
    std::vector<std::unique_ptr<QWidget>> opened;
    auto previous = common::InstallWindowLauncher([&opened](const common::LaunchPlan& plan) {
        for (const auto& w : opened)
            if (w->objectName() == plan.windowName && w->isVisible())
                return common::LaunchOutcome::BroughtToFront;
        db::WriteLog(db::CurrentDb(), plan.functionId, 1);
        QWidget* w = plan.create();
        if (plan.filter && !plan.filter(w)) {
            delete w;
            db::WriteLog(db::CurrentDb(), plan.functionId, 2);
            return common::LaunchOutcome::Cancelled;
        }
        opened.emplace_back(w);
        w->show();
        db::WriteLog(db::CurrentDb(), plan.functionId, 3);
        return common::LaunchOutcome::Opened;
    });
    RegisterContactsCommands();
    auto shown = [] {
        QStringList names;
        for (const common::NavigatorCommand& c : common::CommandsOfGroup(QStringLiteral("STM")))
            names << c.name;
        return names;
    };
    EXPECT_TRUE(shown().contains(QStringLiteral("mnuMCTInit")));
    EXPECT_FALSE(shown().contains(QStringLiteral("mnuMCTAddNew")));
    const QString stm = QStringLiteral("STM");

    // 合同查询及兑现: cancelled, then confirmed.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<dlgFindVct*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        d->btnCancel->click();
    });
    ASSERT_TRUE(common::RunGroupCommand(stm, QStringLiteral("MnuMCTLook")));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(logs("CT04", 2), 1);
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<dlgFindVct*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        QTest::keyClick(d, Qt::Key_Return);  // 确定 is the default button
    });
    ASSERT_TRUE(common::RunGroupCommand(stm, QStringLiteral("MnuMCTLook")));
    ASSERT_EQ(opened.size(), 1u);
    auto* journal = qobject_cast<frmContract*>(opened.back().get());
    ASSERT_TRUE(journal);
    EXPECT_EQ(journal->contractCount(), 1);
    EXPECT_EQ(logs("CT04", 3), 1);
    // 合同初始化 while it is open only brings it forward.
    ASSERT_TRUE(common::RunGroupCommand(stm, QStringLiteral("mnuMCTInit")));
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(logs("CT02", 1), 0);

    // After the initialisation ends and the journal closes, 合同初始化 gives
    // way to 合同输入, which needs the document window.
    ui.answer(MsgResult::Yes);
    journal->endInit();
    ASSERT_TRUE(journal->Bar_Click(QStringLiteral("Close")));
    opened.clear();
    EXPECT_FALSE(shown().contains(QStringLiteral("mnuMCTInit")));
    EXPECT_TRUE(shown().contains(QStringLiteral("mnuMCTAddNew")));
    SetContractDocumentHook({});
    EXPECT_FALSE(shown().contains(QStringLiteral("mnuMCTAddNew")));
    SetContractDocumentHook(ShowContractDocumentWindow);

    // 合同报表 opens the list report through its filter.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<dlgFilterCTRpt*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        EXPECT_TRUE(d->Pic[1]->isVisible());
        EXPECT_FALSE(d->Pic[3]->isVisible());
        d->TxtBeginAgentDate->setDate(QDate(2024, 1, 1));
        d->CmdOK->click();
    });
    ASSERT_TRUE(common::RunGroupCommand(stm, QStringLiteral("MnuMCTRpt")));
    ASSERT_EQ(opened.size(), 1u);
    auto* report = qobject_cast<frmCTRpt*>(opened.back().get());
    ASSERT_TRUE(report);
    EXPECT_EQ(report->rows().size(), 1u);
    EXPECT_EQ(logs("CT05", 3), 1);

    // 合同类别 opens the type list.
    QTimer::singleShot(0, [] {
        QWidget* d = QApplication::activeModalWidget();
        ASSERT_TRUE(d);
        EXPECT_EQ(d->objectName(), QStringLiteral("dlgListCtType"));
        QTest::keyClick(d, Qt::Key_Escape);
    });
    ASSERT_TRUE(common::RunGroupCommand(stm, QStringLiteral("MnuMCTDefine")));
    EXPECT_EQ(logs("CT01", 3), 1);

    opened.clear();
    for (const QString& n : shown())
        common::UnregisterNavigatorCommand(n);
    common::UnregisterNavigatorCommand(QStringLiteral("mnuMCTAddNew"));
    common::UnregisterNavigatorCommand(QStringLiteral("mnuMCTInit"));
    common::InstallWindowLauncher(previous);
}

// F7 in the value box of a 合同代码 condition lists the contracts; the one
// chosen replaces the box's text, cancelling keeps it, and other fields
// offer no list.
TEST_F(ContractWindows, F7OnAContractCodePicksFromTheContracts) {
    ASSERT_TRUE(add(QStringLiteral("HT-01"), u("钢材采购"), 100));
    ASSERT_TRUE(add(QStringLiteral("HT-02"), u("运输服务"), 200));
    dlgFindVct& d = ContractJournalLauncher::filter();
    d.firstActivation();
    d.show();
    using namespace conditions;
    d.rows->setRow(0, kContractCodeField, Equal, QStringLiteral("ht-02"));
    d.rows->setRow(1, 3, Contains, QStringLiteral("x"));
    QLineEdit* code = d.rows->valueBox(0);
    QStringList listed;
    QTimer::singleShot(0, [&] {
        auto* list = qobject_cast<dlgListContract*>(QApplication::activeModalWidget());
        ASSERT_TRUE(list);
        for (int i = 0; i < list->lstContract->topLevelItemCount(); ++i)
            listed << list->lstContract->topLevelItem(i)->text(0) + u("|") + list->lstContract->topLevelItem(i)->text(1);
        EXPECT_EQ(list->selectedCode(), QStringLiteral("HT-02"));  // the box's code, in any case
        list->lstContract->setCurrentItem(list->lstContract->topLevelItem(0));
        QTest::keyClick(list->lstContract, Qt::Key_Return);
    });
    QTest::keyClick(code, Qt::Key_F7);
    EXPECT_EQ(listed, QStringList({u("HT-01|钢材采购"), u("HT-02|运输服务")}));
    EXPECT_EQ(code->text(), QStringLiteral("HT-01"));
    QTimer::singleShot(0, [] {
        auto* list = qobject_cast<dlgListContract*>(QApplication::activeModalWidget());
        ASSERT_TRUE(list);
        list->lstContract->setCurrentItem(list->lstContract->topLevelItem(1));
        QTest::keyClick(list, Qt::Key_Escape);
    });
    QTest::keyClick(code, Qt::Key_F7);
    EXPECT_EQ(code->text(), QStringLiteral("HT-01"));
    // The name's box: no list.
    QTest::keyClick(d.rows->valueBox(1), Qt::Key_F7);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(d.rows->valueBox(1)->text(), QStringLiteral("x"));
    ASSERT_TRUE(d.ok());
    auto built = BuildContractJournal(*db, nullptr, 0, d.query());
    ASSERT_TRUE(built.ok());
    EXPECT_EQ(built->contracts, 0);
    d.hide();
}

// Every dialog of the contracts and the open items takes the standard keys:
// F11 opens the calculator once (also where the dialog handled keys itself
// before), F1 the help page of the dialog.
TEST_F(ContractWindows, EveryDialogTakesTheStandardKeys) {
    ASSERT_TRUE(add(QStringLiteral("HT-01"), u("钢材采购"), 100));
    test::StandardKeysProbe keys({"dlgFindVct", "dlgListCtType", "dlgFilterCTRpt", "dlgListCTRpt", "dlgEditContact",
                                 "dlgListContract", "dlgInitTrans", "dlgListTrans", "dlgTTFilter", "dlgTTDueFilter",
                                 "dlgAgingFilter"});
    ASSERT_TRUE(keys.ready());
    struct Case {
        std::function<QDialog*()> make;
        bool calculatorTool;  // F11 is the window's own tool-bar shortcut
    };
    const Case cases[] = {
        {[&] { return new dlgFindVct(*db); }, false},
        {[&] { return new dlgListCtType(*db); }, false},
        {[&] { return new dlgFilterCTRpt(*db); }, false},
        {[&] { return new dlgListCTRpt(); }, false},
        {[&] { return new dlgEditContact(*db); }, true},
        {[&] { return new dlgListContract(*db, QString()); }, false},
        {[&] { return new dlgInitTrans(*db, {QStringLiteral("1122"), QStringLiteral("RMB"), 1, {}}, QStringLiteral("Add")); },
         false},
        {[&] { return new dlgListTrans(*db, *temp); }, false},
        {[&] { return new dlgTTFilter(); }, false},
        {[&] { return new dlgTTDueFilter(); }, false},
        {[&] { return new dlgAgingFilter(); }, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QDialog> d(c.make());
        SCOPED_TRACE(d->objectName().toStdString());
        d->show();
        QWidget* target = d->focusWidget() ? d->focusWidget() : d.get();
        if (!c.calculatorTool) {
            const int before = keys.calculator;
            QTest::keyClick(target, Qt::Key_F11);
            EXPECT_EQ(keys.calculator, before + 1);
        }
        keys.pages.clear();
        QTest::keyClick(target, Qt::Key_F1);
        EXPECT_EQ(keys.pages, QStringList{d->objectName()});
        d->hide();
    }
}

}  // namespace
}  // namespace qb::contacts
