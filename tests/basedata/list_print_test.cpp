// The account validity command and the printable base-data lists, reached
// as a user reaches them: the navigator's command and the list windows'
// buttons, the shared filter face answered, the list printed, previewed and
// exported.

#include "admin/account_set.h"
#include "admin/dlgPrintAcctFilter.h"
#include "admin/users_groups.h"
#include "admin/manager_db.h"
#include "basedata/account_maintenance.h"
#include "basedata/basedata_commands.h"
#include "basedata/currency_maintenance.h"
#include "basedata/dlgAcctCheck.h"
#include "basedata/dlgListAcct.h"
#include "basedata/dlgListCy.h"
#include "basedata/dlgListObj.h"
#include "basedata/dlgPrintAcct.h"
#include "basedata/item_maintenance.h"
#include "common/commands/command_table.h"
#include "common/file_dialogs.h"
#include "db/current_db.h"
#include "period/posting_run.h"
#include "platform/entry_form/integer_box.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/ledger_grid/ledger_print_layout.h"
#include "platform/text/gbk_text.h"
#include "tests/basedata/maintenance_fixture.h"
#include "tests/admin/test_set.h"
#include "tests/support/xlsx_sheet.h"
#include "voucher/store/voucher_store.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace qb::basedata {
namespace {

using namespace qb::test;

QString u8s(const char* s) {
    return QString::fromUtf8(s);
}

// Runs the validity command as the navigator does, then tries its effect on saving and posting
// real vouchers. runCommand, save and logOf share the fixture's connection, so a test that reopens
// the set must refresh `db`.
class AcctCheckCommand : public BaseDataSet {
protected:
    void SetUp() override {
        BaseDataSet::SetUp();
        // The command table has to hold the base-data commands before RunGroupCommand can find
        // them by name.
        RegisterBaseDataCommands();
    }
    // The command, with the dialog filled in as a user would.
    void runCommand(const QString& acct, const QString& valid, const QString& invalid, bool inVoucher,
                    bool inPosting) {
        // The arguments are copied into the handler, which must be in place before the command
        // opens the dialog.
        WhenShown<dlgAcctCheck>([=](dlgAcctCheck& d) {
            d.grid()->setCurrentCell(0, 0);
            // The grid takes ownership of the items set into it, so they are not deleted here.
            d.grid()->setItem(0, 0, new QTableWidgetItem(acct));
            d.grid()->setItem(0, 1, new QTableWidgetItem(valid));
            d.grid()->setItem(0, 2, new QTableWidgetItem(invalid));
            d.chkInVoucher()->setChecked(inVoucher);
            d.chkInPosting()->setChecked(inPosting);
            QTest::mouseClick(d.btnOK(), Qt::LeftButton);
        });
        // True means only that the command was found and run. A user without the right gets true
        // as well, together with a message.
        EXPECT_TRUE(common::RunGroupCommand(QStringLiteral("Account"), QStringLiteral("mnuWAdminAcctCheck")));
    }
    // A voucher of 记 debiting `debit` and crediting `credit`; the save's result.
    int save(const QString& debit, const QString& credit) {
        // Builds a balanced voucher of two lines of 100 in period 1. The result is 0 when it is
        // saved and something else when it is refused.
        voucher::VoucherHeader h;
        h.FPeriod = 1;
        h.FGroup = QStringLiteral("记");
        // Takes the next free number of the period, starting at 1 when there is none, so repeated
        // calls do not collide.
        h.FNum = int(count("SELECT coalesce(max(FNum), 0) + 1 FROM GLVch WHERE FPeriod = 1"));
        h.FDate = QDate(2024, 1, 15);
        voucher::VoucherEntry d;
        d.FExp = QStringLiteral("测试");
        d.FAcctID = debit;
        d.FCyID = QStringLiteral("RMB");
        d.FExchRate = 1;
        d.FDebit = Money::units(100);
        // The credit line starts as a copy of the debit line, so explanation, currency and rate
        // agree. Its debit must then be emptied, or the line would carry both sides.
        voucher::VoucherEntry c = d;
        c.FAcctID = credit;
        c.FDebit = Money();
        c.FCredit = Money::units(100);
        std::vector<voucher::VoucherEntry> entries{d, c};
        voucher::VoucherKey key;
        key.mode = voucher::VoucherMode::New;
        return voucher::SaveVoucher(*db, key, h, entries);
    }
    QString logOf(const char* id) {
        // The inner SELECT sorts by log number, so the joined string reads in the order in which
        // things were logged.
        return text("SELECT group_concat(FStatement, ',') FROM (SELECT FStatement FROM GLLog WHERE FFunctionID = ? "
                    "ORDER BY FLogID)",
                    {QString::fromLatin1(id)});
    }
};

TEST_F(AcctCheckCommand, ARestrictionDefinedThroughTheCommandStopsTheSaveAndThePosting) {
    // 1002 may not stand against 1001: checked when vouchers are saved.
    runCommand("1002", "", "1001", true, false);
    // A run that ends with OK logs 1 and then 3; a cancelled one logs 1 and then 2.
    EXPECT_EQ(logOf(kAcctCheckLogId), "1,3");
    // The voucher debits 1002 and credits 1001, which is exactly the pairing just forbidden.
    EXPECT_NE(save("1002", "1001"), 0);
    EXPECT_EQ(ui.prompts().join("|"), u8s("科目1001在1002的非法对方科目范围(1001)之内"));
    EXPECT_EQ(count("SELECT count(*) FROM GLVch"), 0);

    // Checked at posting only: the voucher is saved, the posting refuses it.
    ui.clearRecords();
    // The same restriction is entered again with the two switches swapped, so only the moment of
    // the check changes.
    runCommand("1002", "", "1001", false, true);
    ASSERT_EQ(save("1002", "1001"), 0) << ui.prompts().join("|").toStdString();
    const period::PostingResult run = period::RunPosting(*db, {});
    EXPECT_EQ(run.outcome, period::PostingOutcome::Failed);
    EXPECT_TRUE(ui.prompts().join("|").contains(u8s("科目1001在1002的非法对方科目范围(1001)之内")))
        << ui.prompts().join("|").toStdString();
    // The refused voucher stays in the set but must not be marked posted.
    EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FPosted"), 0);

    // Cancel is logged as cancelled and changes nothing.
    WhenShown<dlgAcctCheck>([](dlgAcctCheck& d) {
        // The switch is changed before Cancel, so the check of FCheckAcctInPosting below would
        // notice if a cancelled dialog still saved it.
        d.chkInPosting()->setChecked(false);
        QTest::mouseClick(d.btnCancel(), Qt::LeftButton);
    });
    common::RunGroupCommand(QStringLiteral("Account"), QStringLiteral("mnuWAdminAcctCheck"));
    // Three runs, each with its own pair: two confirmed and one cancelled.
    EXPECT_EQ(logOf(kAcctCheckLogId), "1,3,1,3,1,2");
    EXPECT_EQ(count("SELECT FCheckAcctInPosting FROM GLPref"), 1);
}

TEST_F(AcctCheckCommand, TheChartListOpensItAndAUserWithoutTheRightIsRefused) {
    {
        // The list window holds a reference to the connection, so it lives in a block of its own
        // and is gone before the set is detached.
        dlgListAcct list(*db);
        WhenShown<dlgAcctCheck>([](dlgAcctCheck& d) { d.btnCancel()->click(); });
        list.btnAcctCheck()->click();
        EXPECT_EQ(logOf(kAcctCheckLogId), "1,2");
    }
    ASSERT_TRUE(test::AddClerk(*db, u8s("出纳员"), "1234")) << ui.prompts().join("|").toStdString();
    admin::DetachAccountSet();
    ASSERT_TRUE(logOnAndOpen(file, u8s("出纳员"))) << ui.prompts().join("|").toStdString();
    // Detaching and logging on again opens a new connection, so the fixture's pointer has to be
    // fetched again before text() or logOf() uses it.
    db = db::CurrentDb();
    ui.clearRecords();
    EXPECT_TRUE(common::RunGroupCommand(QStringLiteral("Account"), QStringLiteral("mnuWAdminAcctCheck")));
    EXPECT_EQ(ui.prompts(), QStringList{u8s("没有权限［系统 - 基础资料］！")});
    // The log still holds only the pair from the Manager's cancelled run: a refused user leaves no
    // entry.
    EXPECT_EQ(logOf(kAcctCheckLogId), "1,2");
}

// Lays out what would be printed or previewed, without a printer.
class RecordingHost : public LedgerPrintHost {
public:
    bool pageSetup(LedgerGrid&) override { return false; }
    bool print(LedgerGrid& grid, int action) override {
        actions.push_back(action);
        // The page is laid out and kept during the call, while the grid still exists; afterwards
        // the test reads the copy in `first`.
        LedgerPrintLayout layout(grid);
        first = layout.page(0);
        return true;
    }
    // Preview goes through print(), so both leave their action in the same list and fill the same
    // page.
    void preview(LedgerGrid& grid) override { print(grid, PrintAction::Preview); }
    std::vector<int> actions;
    LedgerPage first;
};

// Answers every file request with `path`. The path is read at the moment of asking, so a test may
// set it after registering its handlers but must do so before the export button is pressed.
struct OneSave : common::FileDialogService {
    QString path;
    common::FileDialogAnswer ask(const common::FileDialogRequest&) override {
        return {common::FileDialogAnswer::Status::Chosen, path, 0, {}};
    }
};

// Prints lists with the printer and the file dialog replaced by recorders. A print passes through
// two windows: the filter face, answered by answerFilter, and then the list window, handled by
// WhenShown. Both must be prepared before the print button is clicked.
class ListPrint : public BaseDataSet {
protected:
    void SetUp() override {
        BaseDataSet::SetUp();
        // The print host and the file service are global. Installing one returns the one before
        // it, which TearDown puts back.
        previousHost = InstallLedgerPrintHost(&host);
        previousFiles = common::InstallFileDialogService(&files);
    }
    void TearDown() override {
        // The installed answer captures this fixture, and the two services are its members, so all
        // three must be taken out before the fixture is destroyed.
        admin::dlgPrintAcctFilter::InstallAnswer({});
        common::InstallFileDialogService(previousFiles);
        InstallLedgerPrintHost(previousHost);
        BaseDataSet::TearDown();
    }
    // Answers the filter face with `act`, then 确定.
    void answerFilter(std::function<void(admin::dlgPrintAcctFilter&)> act) {
        // The answer stays installed for later prints until it is replaced, unlike a WhenShown
        // handler, which the tests register again for every window.
        admin::dlgPrintAcctFilter::InstallAnswer([this, act](admin::dlgPrintAcctFilter& f) {
            faceTitle = f.windowTitle();
            // The test's own changes come before 确定, which closes the face and starts the list.
            act(f);
            f.btnOK->click();
        });
    }
    // The first cell of every body row of the shown list.
    static QStringList codes(dlgPrintAcct& w) {
        QStringList out;
        // value(0) gives an empty string for a row without cells, so such a row would show up in
        // the comparison and not crash.
        for (const QStringList& row : w.rowsRead())
            out << row.value(0);
        return out;
    }
    RecordingHost host;
    LedgerPrintHost* previousHost = nullptr;
    OneSave files;
    common::FileDialogService* previousFiles = nullptr;
    QString faceTitle;
};

TEST_F(ListPrint, TheChartPrintsAndExportsTheRangesAtTheChosenLevel) {
    answerFilter([](admin::dlgPrintAcctFilter& f) {
        // A range and a single code, separated by a comma. The range 1001-1012 takes in the
        // accounts whose codes lie between its ends, here 1001, 1002, 1003, 1011 and 1012; level 1
        // keeps their sub-accounts out.
        f.txtAcctID->setText("1001-1012,2202");
        f.txtAcctLevel->setValue(1);
    });
    files.path = path("chart.xlsx");
    QStringList shown;
    QString heading, title, printedTitle;
    WhenShown<dlgPrintAcct>([&](dlgPrintAcct& w) {
        shown = codes(w);
        title = w.windowTitle();
        // Row 1 of the grid is the heading; codes() reads only the body rows.
        heading = w.ledger().rowCells(1).join("|");
        w.btnPreview->click();
        // The recorded page is filled by the preview click, so it can be read only after that.
        printedTitle = host.first.lineTexts(1).join("|");
        w.btnExport->click();
        w.btnClose->click();
    });
    dlgListAcct list(*db);
    list.btnPrint()->click();
    EXPECT_EQ(faceTitle, u8s("科目表"));
    EXPECT_EQ(title, u8s("科目表"));
    EXPECT_EQ(shown, QStringList({"1001", "1002", "1003", "1011", "1012", "2202"}));
    EXPECT_TRUE(heading.startsWith(u8s("科目代码|科目名称|助记码|科目类别|余额方向"))) << heading.toStdString();
    // Exactly one action, because the export goes to the file and not through the print host.
    EXPECT_EQ(host.actions, std::vector<int>{PrintAction::Preview});
    EXPECT_EQ(printedTitle, u8s("科目表"));
    const std::vector<QStringList> sheet = ReadSheet(files.path);
    ASSERT_GE(sheet.size(), 2u);
    // The first row of the sheet is the heading, so the accounts begin at index 1.
    EXPECT_TRUE(sheet[1].join("|").startsWith(u8s("1001|库存现金"))) << sheet[1].join("|").toStdString();
    // 2202 must appear exactly once: neither lost at the end of the list nor written twice.
    EXPECT_EQ(std::count_if(sheet.begin(), sheet.end(),
                            [](const QStringList& r) { return r.value(0) == "2202"; }),
              1);
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
}

TEST_F(ListPrint, TheItemsOfAClassFollowTheDeletedChoiceAndCancelShowsNothing) {
    for (const char* code : {"C01", "C02", "C03"}) {
        ItemRecord r;
        r.classId = 1;
        r.code = code;
        r.name = u8s("客户") + code;
        ASSERT_TRUE(AddItem(*db, r).ok()) << code;
    }
    // C02 is used by a voucher, so deleting it only marks it deleted.
    AccountRecord a = **ReadAccount(*db, "1221");
    // The account needs class 1 before a voucher line on it can carry a customer.
    a.classId = 1;
    ASSERT_TRUE(ModifyAccount(*db, "1221", a).ok());
    saveVoucher("1221", Money::units(5), 1, "C02");
    ASSERT_TRUE(DeleteItem(*db, 1, "C02").ok()) << ui.prompts().join("|").toStdString();
    // Makes sure that C02 was marked and not removed; otherwise the cases below would have no
    // deleted item to list.
    ASSERT_EQ(count("SELECT count(*) FROM GLObj WHERE FClsID = 1 AND FObjID = 'C02' AND FDeleted"), 1);

    dlgListObj list(*db);
    list.tabs()->setCurrentIndex(0);  // 客户
    struct Case {
        const char* option;
        QStringList expected;
    };
    // Each case names a radio button by its object name and the codes it should leave: the live
    // items, the marked one, or all three in code order.
    for (const Case& c : {Case{"optPrintUndeletedObj", {"C01", "C03"}}, Case{"optPrintDeletedObj", {"C02"}},
                          Case{"optPrintAllObj", {"C01", "C02", "C03"}}}) {
        answerFilter([&c](admin::dlgPrintAcctFilter& f) {
            // Checking one button of the group clears the others, so nothing has to be unchecked
            // first.
            f.findChild<QRadioButton*>(QString::fromLatin1(c.option))->setChecked(true);
        });
        QStringList shown;
        QString title;
        WhenShown<dlgPrintAcct>([&](dlgPrintAcct& w) {
            shown = codes(w);
            // The list and its export carry a title of their own, different from the filter
            // face's, which names the class.
            title = w.exportTitle();
            w.reject();
        });
        list.btnPrint()->click();
        EXPECT_EQ(faceTitle, u8s("核算项目表：客户")) << c.option;
        EXPECT_EQ(title, u8s("往来单位表")) << c.option;
        EXPECT_EQ(shown, c.expected) << c.option;
    }

    // The filter cancelled: no list.
    admin::dlgPrintAcctFilter::InstallAnswer([](admin::dlgPrintAcctFilter& f) { f.btnCancel->click(); });
    list.btnPrint()->click();
    // No handler waits for the list in this case, so a window opened by mistake would still be on
    // screen and is looked for among the top-level ones.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<dlgPrintAcct*>(w) && w->isVisible());
}

TEST_F(ListPrint, TheCurrenciesListTheirRates) {
    // Begin and end rate differ on purpose, so that the check of column 4 shows which of the two
    // stands there.
    ASSERT_TRUE(db->exec("INSERT INTO GLCy (FCyID, FCyName, FOper, FBegRate, FEndRate) VALUES "
                         "('USD', '美元', '*', 7.1, 7.2)")
                    .ok());
    answerFilter([](admin::dlgPrintAcctFilter&) {});
    std::vector<QStringList> rows;
    WhenShown<dlgPrintAcct>([&](dlgPrintAcct& w) {
        rows = w.rowsRead();
        w.reject();
    });
    dlgListCy list(*db);
    list.btnPrint()->click();
    EXPECT_EQ(faceTitle, u8s("货币表"));
    // RMB is already in the set, so the inserted USD makes two rows.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].value(0), "RMB");
    EXPECT_EQ(rows[1].mid(0, 2), QStringList({"USD", u8s("美元")}));
    EXPECT_EQ(rows[1].value(4), "7.2");
}

// The lists' export hands every value over as the list shows it: a rate
// with all its decimals, an address or bank name of any length.
TEST_F(ListPrint, TheExportKeepsRatesAndLongTextsWhole) {
    CurrencyRecord usd;
    usd.code = QStringLiteral("USD");
    usd.name = u8s("美元");
    // Eight decimals, enough to show any rounding on the way to the sheet.
    usd.rate = 6.82751234;
    ASSERT_TRUE(AddCurrency(*db, usd).ok()) << ui.prompts().join("|").toStdString();
    const QString address = u8s("北京市海淀区中关村南大街甲十八号北京国际大厦A座二十一层");
    const QString bank = u8s("中国工商银行股份有限公司北京中关村支行营业部");
    // Guards the test data itself: 28 characters that take more than 40 bytes. A shorter address
    // could pass even if the export cut long texts.
    ASSERT_GT(ByteLen(address), 40);
    ItemRecord customer;
    customer.classId = 1;
    customer.code = QStringLiteral("C01");
    customer.name = u8s("北京中关村科技发展股份有限公司第一分公司");
    customer.customer.address = address;
    customer.customer.bank = bank;
    ASSERT_TRUE(AddItem(*db, customer).ok()) << ui.prompts().join("|").toStdString();

    // Installed once and used by both prints below, with the filter left as it opens.
    answerFilter([](admin::dlgPrintAcctFilter&) {});
    WhenShown<dlgPrintAcct>([&](dlgPrintAcct& w) {
        w.btnExport->click();
        w.reject();
    });
    files.path = path("currencies.xlsx");
    dlgListCy currencies(*db);
    currencies.btnPrint()->click();
    std::vector<QStringList> sheet = ReadSheet(files.path);
    // The sheet is captured by reference, so after the second file is read into the same variable
    // this lookup searches the customers. A code that is not found gives an empty row, whose
    // values compare as empty strings.
    auto rowOf = [&sheet](const QString& code) {
        for (const QStringList& r : sheet)
            if (r.value(0) == code)
                return r;
        return QStringList();
    };
    // A new currency's single rate fills both rate columns, and both must come out with every
    // decimal.
    EXPECT_EQ(rowOf("USD").value(3), "6.82751234") << rowOf("USD").join("|").toStdString();
    EXPECT_EQ(rowOf("USD").value(4), "6.82751234");

    // The first handler was used up by the currency list, so the customer list needs its own.
    WhenShown<dlgPrintAcct>([&](dlgPrintAcct& w) {
        w.btnExport->click();
        w.reject();
    });
    files.path = path("customers.xlsx");
    dlgListObj items(*db);
    items.tabs()->setCurrentIndex(0);  // 客户
    items.btnPrint()->click();
    sheet = ReadSheet(files.path);
    const QStringList row = rowOf("C01");
    EXPECT_EQ(row.value(1), customer.name);
    // Searched for anywhere in the row, so the test does not depend on the column order. The whole
    // text has to match, since contains() on a list compares entire cells.
    EXPECT_TRUE(row.contains(address)) << row.join("|").toStdString();
    EXPECT_TRUE(row.contains(bank)) << row.join("|").toStdString();
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
}

// The list window keeps its filter between prints: the second 打印 offers
// the ranges and the level of the first; 确定 alone prints the same rows.
// The items face chooses the undeleted items again before every show.
TEST_F(ListPrint, TheFilterOffersTheLastPrintsValuesAgain) {
    // One window serves both prints, because the remembered filter belongs to it.
    dlgListAcct list(*db);
    answerFilter([](admin::dlgPrintAcctFilter& f) {
        f.txtAcctID->setText("1001-1012,2202");
        f.txtAcctLevel->setValue(2);
    });
    QStringList first;
    WhenShown<dlgPrintAcct>([&](dlgPrintAcct& w) {
        first = codes(w);
        w.reject();
    });
    list.btnPrint()->click();
    ASSERT_FALSE(first.isEmpty());

    QString offered;
    qint64 level = 0;
    // This answer only reads what the face offers and changes nothing, so the second list depends
    // on the remembered values alone.
    answerFilter([&](admin::dlgPrintAcctFilter& f) {
        offered = f.txtAcctID->text();
        level = f.txtAcctLevel->value();
    });
    QStringList second;
    WhenShown<dlgPrintAcct>([&](dlgPrintAcct& w) {
        second = codes(w);
        w.reject();
    });
    list.btnPrint()->click();
    EXPECT_EQ(offered, "1001-1012,2202");
    EXPECT_EQ(level, 2);
    // Equal rows show that the kept ranges and level are really applied and not just displayed.
    // The check above that the first list is not empty keeps two empty lists from passing.
    EXPECT_EQ(second, first);

    dlgListObj items(*db);
    items.tabs()->setCurrentIndex(0);
    bool undeletedChosen = false;
    QString ranges;
    answerFilter([&](admin::dlgPrintAcctFilter& f) {
        // Both values are read before the face is changed, so they show what it offered and not
        // what the test then chose.
        undeletedChosen = f.optPrintUndeletedObj->isChecked();
        ranges = f.txtAcctID->text();
        f.txtAcctID->setText("C01");
        // Choosing all items gives the next show something to undo: the ranges should be kept
        // while this choice falls back.
        f.optPrintAllObj->setChecked(true);
    });
    WhenShown<dlgPrintAcct>([&](dlgPrintAcct& w) { w.reject(); });
    items.btnPrint()->click();
    EXPECT_TRUE(undeletedChosen);
    EXPECT_TRUE(ranges.isEmpty());  // another window, its own filter
    answerFilter([&](admin::dlgPrintAcctFilter& f) {
        // Overwrites the value from the first show, so the check below speaks of the second one,
        // after all items had been chosen.
        undeletedChosen = f.optPrintUndeletedObj->isChecked();
        ranges = f.txtAcctID->text();
    });
    WhenShown<dlgPrintAcct>([&](dlgPrintAcct& w) { w.reject(); });
    items.btnPrint()->click();
    EXPECT_TRUE(undeletedChosen);
    // C01 was typed in the first print of this same window, so it is offered again even though the
    // choice of items was not kept.
    EXPECT_EQ(ranges, "C01");
}

}  // namespace
}  // namespace qb::basedata
