// Rows brought into the journals from outside, on vouchers saved by the
// store and journals saved by the entry dialogs: the import from vouchers
// through the journal window's command (questions, period window, foreign
// amounts, closed rows), the journal files written and read back, and the
// transfer amount between two account groups.
#include "tests/cashier/cashier_fixture.h"

#include "cashier/counter_flow.h"
#include "cashier/day_close.h"
#include "cashier/frmBankJournal.h"
#include "cashier/frmCashJournal.h"
#include "cashier/journal_files.h"
#include "cashier/journal_filter_dialog.h"
#include "cashier/journal_import_commands.h"
#include "cashier/reconciliation.h"
#include "cashier/statement_lines.h"
#include "cashier/voucher_import.h"
#include "admin/account_set.h"
#include "app/options/advanced_options.h"
#include "db/current_db.h"
#include "tests/support/scripted_ui.h"
#include "common/coded_list_widgets.h"
#include "common/file_dialogs.h"
#include "common/ui_service.h"
#include "db/gloptions.h"
#include "platform/command_bar/command_bar.h"
#include "platform/dbf/dbf_table.h"
#include "platform/entry_form/integer_box.h"
#include "books/shell/book_window.h"
#include "voucher/journal/dlgFindVch.h"
#include "voucher/journal/journal_selection.h"
#include "voucher/store/voucher_store.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sqlite3.h>

namespace qb::cashier {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

class JournalImport : public test::CashierFixture {
protected:
    void SetUp() override {
        CashierFixture::SetUp();
        setPref("fModifyVchNum", true);
        // The advanced options that allow the import, ticked and saved as
        // their dialog does.
        app::AdvancedOptions options = app::LoadAdvancedOptions(false);
        options.values[QStringLiteral("TR_CanImpCashJnlFromVch")] = 1;
        options.values[QStringLiteral("TR_CanImpBankJnlFromVch")] = 1;
        app::SaveAdvancedOptions(options, false);
        // Every voucher, posted or not.
        SetImportFilterAsker([](Db&, QWidget*) {
            VoucherImportFilter f;
            f.post = voucher::PostFilter::All;
            f.check = voucher::CheckFilter::All;
            return std::optional<basedata::BoundSql>(JournalImportCondition(f, {}));
        });
    }
    void TearDown() override {
        SetImportFilterAsker({});
        common::InstallFileDialogService(nullptr);
        CashierFixture::TearDown();
    }
    // A voucher of two entries: the cashier account against 5501.
    void voucher(int number, const QDate& date, const QString& account, double amount, const QString& module = {},
                 const QString& description = QStringLiteral("摘要")) {
        auto h = header(QStringLiteral("记"), number);
        h.FDate = date;
        h.FPeriod = date.month();
        auto a = vEntry(account, amount > 0 ? m(amount) : Money(), amount > 0 ? Money() : m(-amount));
        a.FExp = description;
        auto b = vEntry("5501", amount > 0 ? Money() : m(-amount), amount > 0 ? m(amount) : Money());
        a.FModule = module;
        b.FModule = module;
        std::vector<voucher::VoucherEntry> e{a, b};
        ASSERT_EQ(save(voucher::VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
    }
    static voucher::VoucherEntry vEntry(const QString& account, Money debit, Money credit) {
        return test::VoucherStoreFixture::entry(account, debit, credit);
    }
    template <class Window>
    std::unique_ptr<Window> open(const QString& account, const QString& currency = QStringLiteral("RMB")) {
        auto w = std::make_unique<Window>(*db, *scratch);
        JournalFilterDialog& f = w->filterDialog();
        f.activate();
        f.chooseAccount(account);
        common::SelectComboByCode(f.lstCy, currency);
        f.txtStartPeriod->setValue(1);
        f.txtEndPeriod->setValue(12);
        w->firstActivation();
        return w;
    }
    std::int64_t rows(const char* table = "TRCashJnl") {
        return count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
    }
};

TEST_F(JournalImport, FromVouchersTakesTheFirstTwoPeriodsAndNeverRateAdjustments) {
    voucher(1, {2024, 1, 10}, "100101", 100);
    voucher(2, {2024, 1, 11}, "100101", -40, QStringLiteral("RA"));
    voucher(3, {2024, 2, 5}, "100102", -25, QString(), QString());
    voucher(4, {2024, 3, 1}, "100101", 9);  // period 3: after the window
    voucher(5, {2024, 1, 12}, "100201", 70);  // a bank account
    auto w = open<frmCashJournal>("100101");
    ImportJournalFromVouchers(*w);
    ASSERT_EQ(ui.boxes().size(), 1u) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(ui.boxes()[0].prompt, u("引入了2条日记账资料（只引入扎账期数后的一期或二期期间数据）。"));
    EXPECT_EQ(ui.boxes()[0].title, u("信息提示"));
    EXPECT_EQ(rows(), 2);
    // The summary left empty becomes one blank; the order numbers count per date.
    EXPECT_EQ(db->scalar("SELECT FExp FROM TRCashJnl WHERE FAcctID = '100102'")->toText(), " ");
    EXPECT_EQ(db->scalar("SELECT FCredit FROM TRCashJnl WHERE FAcctID = '100102'")->toMoney(), m(25));
    EXPECT_EQ(db->scalar("SELECT FOrderID FROM TRCashJnl WHERE FAcctID = '100101'")->toInt(), 1);

    // Again, without the overwrite option: one question per entry.
    ui.clearRecords();
    ui.answer({common::MsgResult::No, common::MsgResult::Yes});
    ImportJournalFromVouchers(*w);
    const QStringList prompts = ui.prompts();
    ASSERT_EQ(prompts.size(), 3) << prompts.join("|").toStdString();
    EXPECT_EQ(prompts[0], u("第1期记字1号第1条分录已经存在对应日记账记录，是否覆盖，请确认？"));
    EXPECT_EQ(ui.boxes()[0].style & common::MsgStyle::DefaultButton2, common::MsgStyle::DefaultButton2);
    EXPECT_EQ(prompts[2], u("引入了1条日记账资料（只引入扎账期数后的一期或二期期间数据）。"));
    EXPECT_EQ(rows(), 2);
    // An overwrite keeps the empty summary empty.
    EXPECT_EQ(db->scalar("SELECT FExp FROM TRCashJnl WHERE FAcctID = '100102'")->toText(), "");

    // With it: silently, the same count as the first run.
    ASSERT_TRUE(db::SetOption(QStringLiteral("TR_OverWriteTrRecOnImp"), true));
    ui.clearRecords();
    ImportJournalFromVouchers(*w);
    EXPECT_EQ(ui.prompts(), QStringList{u("引入了2条日记账资料（只引入扎账期数后的一期或二期期间数据）。")});
}

// A voucher whose date changed after its import is the same entry: the
// import finds its row by the voucher link, asks, and moves the row to the
// new date after that day's rows; the journal counts the amount once.
TEST_F(JournalImport, AVoucherWhoseDateChangedMovesItsRow) {
    voucher(1, {2024, 1, 10}, "100101", 100);
    cash({2024, 1, 20}, 5, 0);
    auto w = open<frmCashJournal>("100101");
    ImportJournalFromVouchers(*w);
    ASSERT_EQ(rows(), 2);
    voucher::VoucherHeader h = header(QStringLiteral("记"), 1);
    std::vector<voucher::VoucherEntry> e;
    ASSERT_TRUE(voucher::LoadVoucher(*db, h, e));
    h.FDate = QDate(2024, 1, 20);
    ASSERT_EQ(save(voucher::VoucherMode::Edit, h, e, {voucher::VoucherMode::Edit, 1, QStringLiteral("记"), 1}), 0)
        << ui.prompts().join("|").toStdString();
    ASSERT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FNum = 1 AND FDate = '2024-01-20'"), 2);

    ui.clearRecords();
    ui.answer(common::MsgResult::Yes);
    ImportJournalFromVouchers(*w);
    EXPECT_EQ(ui.prompts(), (QStringList{u("第1期记字1号第1条分录已经存在对应日记账记录，是否覆盖，请确认？"),
                                         u("引入了1条日记账资料（只引入扎账期数后的一期或二期期间数据）。")}));
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRCashJnl WHERE FNum = 1 AND FDate = '2024-01-20' AND FOrderID = 2"), 1);
    EXPECT_EQ(JournalBalanceAt(*db, JournalKind::Cash, "100101", "RMB", {2024, 1, 31}, 99).valueOr(Money()), m(105));

    // Answered No, the row stays where it is; with the option, silently.
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FDate = '2024-01-25' WHERE FNum = 1").ok());
    ui.clearRecords();
    ui.answer(common::MsgResult::No);
    ImportJournalFromVouchers(*w);
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRCashJnl WHERE FDate = '2024-01-20'"), 2);
    ASSERT_TRUE(db::SetOption(QStringLiteral("TR_OverWriteTrRecOnImp"), true));
    ui.clearRecords();
    ImportJournalFromVouchers(*w);
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRCashJnl WHERE FNum = 1 AND FDate = '2024-01-25' AND FOrderID = 1"), 1);

    // An open row does not move onto a closed day.
    ASSERT_TRUE(CloseJournals(*db, {2024, 1, 22}).ok());
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FDate = '2024-01-21' WHERE FNum = 1").ok());
    ui.clearRecords();
    ImportJournalFromVouchers(*w);
    EXPECT_EQ(ui.prompts().value(0), u("引入了0条日记账资料（只引入扎账期数后的一期或二期期间数据）。"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRCashJnl WHERE FNum = 1 AND FDate = '2024-01-25'"), 1);
}

// A closed row is never overwritten, and a closed day takes no new row:
// the entries dated on it are named once and left out.
TEST_F(JournalImport, ClosedRowsStayAndClosedDaysTakeNoRow) {
    voucher(1, {2024, 1, 10}, "100101", 100);
    voucher(2, {2024, 1, 20}, "100101", 50);
    auto w = open<frmCashJournal>("100101");
    ASSERT_TRUE(db::SetOption(QStringLiteral("TR_OverWriteTrRecOnImp"), true));
    ImportJournalFromVouchers(*w);
    ASSERT_EQ(rows(), 2);
    ASSERT_TRUE(CloseJournals(*db, {2024, 1, 15}).ok());
    // The closed row's voucher changes; two new entries fall on closed days.
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FDebit = 111, FFcyAmt = 111 WHERE FNum = 1 AND FAcctID = '100101'").ok());
    ASSERT_TRUE(db->exec("DELETE FROM TRCashJnl WHERE FDate = '2024-01-20'").ok());
    voucher(3, {2024, 1, 12}, "100101", 5);
    voucher(4, {2024, 1, 13}, "100101", 6);
    ui.clearRecords();
    ImportJournalFromVouchers(*w);
    ASSERT_EQ(ui.prompts().size(), 2) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(ui.prompts()[0], u("2条分录的日期小于或等于系统轧账日期( 2024-01-15 )，没有引入。"));
    EXPECT_EQ(ui.prompts()[1], u("引入了1条日记账资料（只引入扎账期数后的一期或二期期间数据）。"));
    EXPECT_EQ(db->scalar("SELECT FDebit FROM TRCashJnl WHERE FDate = '2024-01-10'")->toMoney(), m(100));
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRCashJnl WHERE FDate <= '2024-01-15'"), 1);
    EXPECT_EQ(rows(), 2);
}

// A voucher whose date moves into the other period of the import's window is
// renumbered by the voucher window, so its journal row no longer carries its
// link.  The import finds the row whose voucher is gone (same account,
// currency, group and entry) and offers it as the moved one before anything
// is added: 是 takes the row over for the voucher's new key, date and amount;
// 否 adds the entry as a row of its own.  A closed row of such a voucher is
// offered too, and 是 leaves the entry out.  The journal then holds the
// amount once, and so does its balance.
TEST_F(JournalImport, AVoucherMovedIntoTheOtherPeriodIsOfferedItsOldRow) {
    voucher(1, {2024, 1, 10}, "100101", 100);
    voucher(2, {2024, 1, 12}, "100101", 30);
    voucher(3, {2024, 1, 14}, "100101", 7);
    auto w = open<frmCashJournal>("100101");
    ImportJournalFromVouchers(*w);
    ASSERT_EQ(rows(), 3);
    // The voucher window's renumbering: the first free number of period 2.
    const auto moveToFebruary = [&](int number, const QDate& date, int newNumber) {
        voucher::VoucherHeader h = header(QStringLiteral("记"), number);
        std::vector<voucher::VoucherEntry> e;
        ASSERT_TRUE(voucher::LoadVoucher(*db, h, e));
        h.FDate = date;
        h.FPeriod = 2;
        h.FNum = newNumber;
        ASSERT_EQ(save(voucher::VoucherMode::Edit, h, e, {voucher::VoucherMode::Edit, 1, QStringLiteral("记"), number}), 0)
            << ui.prompts().join("|").toStdString();
        ASSERT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FPeriod = 2 AND FNum = ?", {newNumber}), 2);
    };
    const QString moved = u("第1期记字1号第1条分录的日记账记录（2024-01-10）已找不到对应的凭证，第2期记字1号第1条分录"
                            "是否就是该凭证移来的？选“是”用本分录覆盖该记录，选“否”作为新记录引入。");
    moveToFebruary(1, {2024, 2, 5}, 1);
    // Asked even with the silent overwrite on: the match is the program's guess.
    ASSERT_TRUE(db::SetOption(QStringLiteral("TR_OverWriteTrRecOnImp"), true));
    ui.clearRecords();
    ui.answer(common::MsgResult::Yes);
    ImportJournalFromVouchers(*w);
    EXPECT_EQ(ui.prompts(), (QStringList{moved, u("引入了3条日记账资料（只引入扎账期数后的一期或二期期间数据）。")}));
    EXPECT_EQ(ui.boxes()[0].style & common::MsgStyle::DefaultButton2, 0);  // Enter takes the row over
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRCashJnl WHERE FPeriod = 2 AND FNum = 1 AND FEntryID = 0 AND "
                    "FDate = '2024-02-05'"),
              1);
    EXPECT_EQ(db->scalar("SELECT FDebit FROM TRCashJnl WHERE FPeriod = 2 AND FNum = 1")->toMoney(), m(100));
    EXPECT_EQ(JournalBalanceAt(*db, JournalKind::Cash, "100101", "RMB", {2024, 2, 29}, 99).valueOr(Money()), m(137));
    // Found by its link now: no question of a moved row again.
    ui.clearRecords();
    ImportJournalFromVouchers(*w);
    EXPECT_EQ(ui.prompts(), QStringList{u("引入了3条日记账资料（只引入扎账期数后的一期或二期期间数据）。")});

    // 否: another entry after all, added as a row of its own.
    moveToFebruary(2, {2024, 2, 6}, 2);
    ASSERT_TRUE(db::SetOption(QStringLiteral("TR_OverWriteTrRecOnImp"), false));
    ui.clearRecords();
    // Date order: 记3 of January and 记1 asked to be overwritten, then 记2.
    ui.answer({common::MsgResult::Yes, common::MsgResult::Yes, common::MsgResult::No});
    ImportJournalFromVouchers(*w);
    ASSERT_EQ(ui.prompts().size(), 4) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(ui.prompts()[2].startsWith(u("第1期记字2号第1条分录的日记账记录（2024-01-12）已找不到对应的凭证")))
        << ui.prompts().join("|").toStdString();
    EXPECT_EQ(rows(), 4);

    // A closed row of a moved voucher is left as it is; 是 leaves the entry out.
    ASSERT_TRUE(CloseJournals(*db, {2024, 1, 31}).ok());
    moveToFebruary(3, {2024, 2, 7}, 3);
    ui.clearRecords();
    ui.answer({common::MsgResult::No, common::MsgResult::No, common::MsgResult::Yes});
    ImportJournalFromVouchers(*w);
    const QStringList prompts = ui.prompts();
    ASSERT_EQ(prompts.size(), 4) << prompts.join("|").toStdString();
    EXPECT_EQ(prompts[2], u("第1期记字3号第1条分录的日记账记录（2024-01-14）已找不到对应的凭证，第2期记字3号第1条分录"
                            "是否就是该凭证移来的？该记录已轧账，不能覆盖：选“是”不引入本分录，选“否”作为新记录引入。"));
    EXPECT_EQ(prompts[3], u("引入了0条日记账资料（只引入扎账期数后的一期或二期期间数据）。"));
    EXPECT_EQ(rows(), 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRCashJnl WHERE FNum = 3"), 1);
}

// A voucher saved again with its entries in another order, or with a line
// taken out before the cash line, numbers its entries afresh: the row of its
// cash line keeps a link whose entry is now another account's line.
// The import offers that row to the cash line of its voucher (bank lines
// alike), never adds a second row beside it.
TEST_F(JournalImport, AVoucherWhoseEntriesWereRenumberedIsOfferedItsRow) {
    voucher(1, {2024, 1, 10}, "100101", 100);
    auto w = open<frmCashJournal>("100101");
    ImportJournalFromVouchers(*w);
    ASSERT_EQ(rows(), 1);
    const auto resave = [&](const std::function<void(std::vector<voucher::VoucherEntry>&)>& change) {
        voucher::VoucherHeader h = header(QStringLiteral("记"), 1);
        std::vector<voucher::VoucherEntry> e;
        ASSERT_TRUE(voucher::LoadVoucher(*db, h, e));
        change(e);
        ASSERT_EQ(save(voucher::VoucherMode::Edit, h, e, {voucher::VoucherMode::Edit, 1, QStringLiteral("记"), 1}), 0)
            << ui.prompts().join("|").toStdString();
    };
    const auto cashEntry = [&] {
        return db->scalar("SELECT FEntryID FROM GLVch WHERE FNum = 1 AND FAcctID = '100101'")->toInt();
    };
    struct Case {
        const char* what;
        std::function<void(std::vector<voucher::VoucherEntry>&)> change;
        std::int64_t entry;  // the cash line's entry number after the save
        double balance;
    };
    const Case cases[] = {
        {"lines swapped", [](auto& e) { std::swap(e[0], e[1]); }, 1, 100},
        {"a line put in before it",
         [](auto& e) {
             // 5501 100 / 100101 100 becomes 5501 60, 5501 40 / 100101 100
             e[0].FCredit = m(60);
             auto extra = vEntry("5501", Money(), m(40));
             e.insert(e.begin() + 1, extra);
         },
         2, 100},
        {"moved back to the front", [](auto& e) { std::rotate(e.begin(), e.begin() + 2, e.end()); }, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resave(c.change);
        ASSERT_EQ(cashEntry(), c.entry);
        ui.clearRecords();
        ui.answer(common::MsgResult::Yes);
        ImportJournalFromVouchers(*w);
        ASSERT_EQ(ui.prompts().size(), 2u) << ui.prompts().join("|").toStdString();
        EXPECT_TRUE(ui.prompts()[0].contains(u("已找不到对应的凭证"))) << ui.prompts().join("|").toStdString();
        EXPECT_EQ(rows(), 1);
        EXPECT_EQ(db->scalar("SELECT FEntryID FROM TRCashJnl")->toInt(), c.entry);
        EXPECT_EQ(JournalBalanceAt(*db, JournalKind::Cash, "100101", "RMB", {2024, 1, 31}, 99).valueOr(Money()),
                  m(c.balance));
        // Found by its link now.
        ui.clearRecords();
        ui.answer(common::MsgResult::No);
        ImportJournalFromVouchers(*w);
        EXPECT_EQ(ui.prompts().value(0), u("第1期记字1号第%1条分录已经存在对应日记账记录，是否覆盖，请确认？")
                                             .arg(c.entry + 1));
        EXPECT_EQ(rows(), 1);
    }
}

// The row of a voucher saved again is its own voucher's: an earlier voucher
// whose cash line has the same entry number and no row yet is added as a
// row of its own, not offered the other voucher's row.
TEST_F(JournalImport, ARenumberedVouchersRowStaysWithItsVoucher) {
    voucher(1, {2024, 1, 10}, "100101", 100);
    auto w = open<frmCashJournal>("100101");
    ImportJournalFromVouchers(*w);
    ASSERT_EQ(rows(), 1);
    voucher(2, {2024, 1, 5}, "100101", 30);
    voucher::VoucherHeader h = header(QStringLiteral("记"), 1);
    std::vector<voucher::VoucherEntry> e;
    ASSERT_TRUE(voucher::LoadVoucher(*db, h, e));
    std::swap(e[0], e[1]);
    ASSERT_EQ(save(voucher::VoucherMode::Edit, h, e, {voucher::VoucherMode::Edit, 1, QStringLiteral("记"), 1}), 0)
        << ui.prompts().join("|").toStdString();
    ui.clearRecords();
    ui.answer(common::MsgResult::Yes);
    ImportJournalFromVouchers(*w);
    const QStringList prompts = ui.prompts();
    ASSERT_EQ(prompts.size(), 2) << prompts.join("|").toStdString();
    EXPECT_TRUE(prompts[0].contains(u("第1期记字1号第2条分录是否就是该凭证移来的"))) << prompts[0].toStdString();
    EXPECT_EQ(prompts[1], u("引入了2条日记账资料（只引入扎账期数后的一期或二期期间数据）。"));
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRCashJnl WHERE FNum = 1 AND FEntryID = 1 AND FDebit = ?", {m(100)}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRCashJnl WHERE FNum = 2 AND FEntryID = 0 AND FDebit = ?", {m(30)}), 1);
}

// In a set without voucher groups the entry dialog stores a typed voucher
// number with a blank group of its own (" " or ""), the vouchers keep four
// blanks: the import finds such a row as the entry's row, never a second.
TEST_F(JournalImport, ARowTypedInASetWithoutGroupsIsTheEntrysRow) {
    setPref("FGroupVch", false);
    auto h = header(voucher::kNoGroup, 1);
    std::vector<voucher::VoucherEntry> e{vEntry("100101", m(100), Money()), vEntry("5501", Money(), m(100))};
    ASSERT_EQ(save(voucher::VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
    JournalEntry typed = entry(JournalKind::Cash, "100101", {2024, 1, 15}, 100, 0);
    typed.groupChosen = true;
    typed.firstGroup = true;  // "无", the only entry of the box
    typed.group = u("无");
    typed.number = 1;
    typed.entry = 0;
    ASSERT_EQ(SaveJournalEntry(*db, typed).kind, EntryOutcome::Kind::Saved);
    ASSERT_EQ(db->scalar("SELECT FGroup FROM TRCashJnl")->toText(), QStringLiteral(" "));
    auto w = open<frmCashJournal>("100101");
    ui.answer(common::MsgResult::Yes);
    ImportJournalFromVouchers(*w);
    EXPECT_EQ(ui.prompts(), (QStringList{u("第1期    字1号第1条分录已经存在对应日记账记录，是否覆盖，请确认？"),
                                         u("引入了1条日记账资料（只引入扎账期数后的一期或二期期间数据）。")}));
    EXPECT_EQ(rows(), 1);
}

// A reconciled bank row keeps its amount: the reconciliation matched it as
// it stands, and the bank journal window refuses to change it too.  The
// import says how many entries it left for that.
TEST_F(JournalImport, AReconciledBankRowIsNotOverwritten) {
    voucher(1, {2024, 1, 10}, "100201", 100);
    auto w = open<frmBankJournal>("100201");
    ImportJournalFromVouchers(*w);
    ASSERT_EQ(rows("TRBankJnl"), 1);
    StatementLineEntry line;
    line.key = {QStringLiteral("100201"), QStringLiteral("RMB"), QDate(2024, 1, 10), 1};
    line.credit = m(100);
    line.handler = u("李四");
    line.description = u("对账单");
    ASSERT_EQ(SaveStatementLine(*db, line).kind, LineOutcome::Kind::Saved);
    BankReconciliation r(*db);
    ASSERT_TRUE(r.load("100201", false, {}).ok());
    r.toggle(ReconList::Journal, 0);
    r.toggle(ReconList::Statement, 0);
    auto confirmed = r.confirmManual({2024, 1, 31});
    ASSERT_TRUE(confirmed.ok() && confirmed->ok);
    // The voucher's amount changed in the voucher window afterwards.
    voucher::VoucherHeader h = header(QStringLiteral("记"), 1);
    std::vector<voucher::VoucherEntry> e;
    ASSERT_TRUE(voucher::LoadVoucher(*db, h, e));
    ASSERT_EQ(e.size(), 2u);
    e[0].FDebit = m(120);
    e[1].FCredit = m(120);
    ASSERT_EQ(save(voucher::VoucherMode::Edit, h, e, {voucher::VoucherMode::Edit, 1, QStringLiteral("记"), 1}), 0)
        << ui.prompts().join("|").toStdString();
    ASSERT_TRUE(db::SetOption(QStringLiteral("TR_OverWriteTrRecOnImp"), true));
    ui.clearRecords();
    ImportJournalFromVouchers(*w);
    EXPECT_EQ(ui.prompts(), (QStringList{u("1条分录对应的银行日记账记录已经勾对，没有覆盖。"),
                                         u("引入了0条日记账资料（只引入扎账期数后的一期或二期期间数据）。")}));
    EXPECT_EQ(db->scalar("SELECT FDebit FROM TRBankJnl")->toMoney(), m(100));
}

// The other workstation of the next test: closes January in the set named
// by the environment.
constexpr char kSetVariable[] = "QB_CASHIER_IMPORT_SET";

class CashierImportWorkstation : public test::AdminFixture {};

TEST_F(CashierImportWorkstation, ClosesJanuary) {
    const QString set = qEnvironmentVariable(kSetVariable);
    if (set.isEmpty())
        GTEST_SKIP() << "started by JournalImport.AnotherWorkstationClosesWhileTheQuestionIsOpen only";
    ASSERT_TRUE(admin::OpenAccountSet(set, true)) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(CloseJournals(*db::CurrentDb(), {2024, 1, 31}).ok());
    admin::DetachAccountSet();
}

// Answers the overwrite question only after another process has closed the
// month.
class ClosingWorkstationUi : public test::ScriptedUi {
public:
    QString set;
    bool ran = false;
    QByteArray output;
    int messageBox(const QString& prompt, int style, const QString& title) override {
        if (prompt.contains(QString::fromUtf8("是否覆盖")) && !ran) {
            ran = true;
            output = test::RunTestInSecondProcess("CashierImportWorkstation.ClosesJanuary", {{kSetVariable, set}});
        }
        return ScriptedUi::messageBox(prompt, style, title);
    }
};

TEST_F(JournalImport, AnotherWorkstationClosesWhileTheQuestionIsOpen) {
    voucher(1, {2024, 1, 10}, "100101", 100);
    auto w = open<frmCashJournal>("100101");
    ImportJournalFromVouchers(*w);
    ASSERT_EQ(rows(), 1);
    ClosingWorkstationUi other;
    other.set = file;
    test::ScopedUi scoped(other);
    other.answer(common::MsgResult::Yes);
    ImportJournalFromVouchers(*w);
    ASSERT_TRUE(other.ran);
    EXPECT_TRUE(other.output.contains("[  PASSED  ] 1 test")) << other.output.toStdString();
    // The overwrite was checked again under the write: the row is closed now.
    EXPECT_EQ(other.prompts().value(1), u("引入了0条日记账资料（只引入扎账期数后的一期或二期期间数据）。"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRCashJnl WHERE IFNULL(FBeenClosed, 0) <> 0"), 1);
}

// With its option off the import stays on the menu and says where the
// option is; ticked while the window is open, it runs at once.
TEST_F(JournalImport, WithTheOptionOffTheCommandSaysWhereTheOptionIs) {
    voucher(1, {2024, 1, 10}, "100201", 100);
    app::AdvancedOptions options = app::LoadAdvancedOptions(false);
    options.values[QStringLiteral("TR_CanImpBankJnlFromVch")] = 0;
    app::SaveAdvancedOptions(options, false);
    auto w = open<frmBankJournal>("100201");
    EXPECT_TRUE(w->bar()->isVisible(QLatin1String(books::kFileBand), QStringLiteral("ImpBankJnl")));
    ui.clearRecords();
    ASSERT_TRUE(w->runChildCommand(QStringLiteral("ImpBankJnl")));
    EXPECT_EQ(ui.prompts(), QStringList{ImportSwitchedOffText(JournalKind::Bank)});
    EXPECT_EQ(ui.lastBox().style & 0xF0, common::MsgStyle::Information);
    EXPECT_TRUE(ui.prompts()[0].contains(u("工具—账套选项—高级—出纳")));
    EXPECT_EQ(rows("TRBankJnl"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLLog WHERE FFunctionID = 'F006032'"), 0);

    options.values[QStringLiteral("TR_CanImpBankJnlFromVch")] = 1;
    app::SaveAdvancedOptions(options, false);
    ui.clearRecords();
    ASSERT_TRUE(w->runChildCommand(QStringLiteral("ImpBankJnl")));
    EXPECT_EQ(rows("TRBankJnl"), 1) << ui.prompts().join("|").toStdString();
}

// The import's voucher filter starts at 全部 for posting and checking, over
// the user's query scheme, and then keeps the choices of the last import.
TEST_F(JournalImport, TheFilterStartsAtEveryVoucherAndKeepsTheLastChoice) {
    SetImportFilterAsker({});  // the real dialog
    struct Seen {
        int post = -1, check = -1;
    };
    auto answer = [](Seen& seen, int choosePost, bool ok) {
        QTimer::singleShot(0, [&seen, choosePost, ok] {
            auto* d = qobject_cast<voucher::dlgFindVch*>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            QTimer::singleShot(0, [d, &seen, choosePost, ok] {
                seen = {d->postOption(), d->checkOption()};
                if (choosePost >= 0)
                    d->setPostOption(choosePost);
                (ok ? d->btnOK : d->btnCancel)->click();
            });
        });
    };
    Seen first, second;
    answer(first, voucher::PostFilter::Posted, true);
    EXPECT_TRUE(AskJournalImportFilter(*db, nullptr).has_value());
    EXPECT_EQ(first.post, voucher::PostFilter::All);
    EXPECT_EQ(first.check, voucher::CheckFilter::All);
    answer(second, -1, false);
    EXPECT_FALSE(AskJournalImportFilter(*db, nullptr).has_value());
    EXPECT_EQ(second.post, voucher::PostFilter::Posted);
}

TEST_F(JournalImport, AForeignJournalTakesTheForeignAmount) {
    auto h = header(QStringLiteral("记"), 1);
    auto a = vEntry("100103", m(700), Money());
    a.FCyID = "USD";
    a.FExchRate = 7;
    a.FFcyAmt = m(100);
    auto b = vEntry("5501", Money(), m(700));
    std::vector<voucher::VoucherEntry> e{a, b};
    ASSERT_EQ(save(voucher::VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
    auto w = open<frmCashJournal>("100103", "USD");
    ASSERT_EQ(w->currencyCode(), "USD");
    ImportJournalFromVouchers(*w);
    EXPECT_EQ(db->scalar("SELECT FDebit FROM TRCashJnl WHERE FCyID = 'USD'")->toMoney(), m(100));
}

TEST_F(JournalImport, APlanWithNothingSelectedSaysSo) {
    auto w = open<frmCashJournal>("100101");
    ImportJournalFromVouchers(*w);
    EXPECT_EQ(ui.prompts(), QStringList{u(kImportNothingToTakeText)});
}

// The file dialogs answer with a path each.
class AnsweredFiles : public common::FileDialogService {
public:
    QStringList answers;
    common::FileDialogAnswer ask(const common::FileDialogRequest&) override {
        common::FileDialogAnswer a;
        if (answers.isEmpty()) {
            a.status = common::FileDialogAnswer::Status::Cancelled;
            return a;
        }
        a.status = common::FileDialogAnswer::Status::Chosen;
        a.fileName = answers.takeFirst();
        return a;
    }
};

TEST_F(JournalImport, FilesOutAndIn) {
    AnsweredFiles files;
    common::InstallFileDialogService(&files);
    cash({2024, 1, 5}, 100, 0);
    cash({2024, 1, 6}, 0, 30);
    auto w = open<frmCashJournal>("100101");
    const QString taken = path("taken.dbf");
    QFile(taken).open(QIODevice::WriteOnly);
    const QString out = path("cash.dbf");
    files.answers = {taken, out};
    ExportJournalToFile(*w);
    QStringList prompts = ui.prompts();
    ASSERT_EQ(prompts.size(), 2) << prompts.join("|").toStdString();
    EXPECT_EQ(prompts[0], u("引出文件") + taken + u("已经存在，请更换文件名。"));
    EXPECT_EQ(prompts[1], u("已成功引出了当前的 2 条现金日记账记录。"));

    // Read back into the same journal: nothing to add.
    ui.clearRecords();
    files.answers = {out};
    ImportJournalFromFile(*w);
    EXPECT_TRUE(ui.prompts().value(0).startsWith(u("指定的数据文件中没有符合引入条件的记录。(可能原因：")))
        << ui.prompts().join("|").toStdString();
    EXPECT_EQ(rows(), 2);

    // A changed amount asks; a row of an account not in the set is refused once.
    {
        auto t = dbf::DbfTable::open(out, true);
        ASSERT_TRUE(t.ok());
        ASSERT_TRUE((*t)->setMoney(0, "FDebit", m(101)).ok());
        for (int i = 0; i < 2; ++i) {
            auto r = (*t)->appendRecord();
            ASSERT_TRUE(r.ok());
            ASSERT_TRUE((*t)->setDate(*r, "FDate", QDate(2024, 1, 7)).ok());
            ASSERT_TRUE((*t)->setInteger(*r, "FOrderID", i + 1).ok());
            ASSERT_TRUE((*t)->setText(*r, "FAcctID", i == 0 ? "999999" : "100101").ok());
            ASSERT_TRUE((*t)->setText(*r, "FCyID", "RMB").ok());
            ASSERT_TRUE((*t)->setMoney(*r, "FDebit", m(3)).ok());
        }
        ASSERT_TRUE((*t)->close().ok());
    }
    ui.clearRecords();
    ui.answer({common::MsgResult::Yes, common::MsgResult::Yes});
    files.answers = {out};
    ImportJournalFromFile(*w);
    prompts = ui.prompts();
    ASSERT_EQ(prompts.size(), 4) << prompts.join("|").toStdString();
    EXPECT_EQ(prompts[0], u("不能引入本账套中不存在的科目的记录。"));
    EXPECT_EQ(prompts[1], u("日期为 2024-01-05 序号为 1的现金日记账记录已存在,但金额不同，是否覆盖?"));
    EXPECT_EQ(prompts[2], u(kKeepAskingText));
    EXPECT_EQ(prompts[3], u("往当前日记账引入了 2 条记录。"));
    EXPECT_EQ(db->scalar("SELECT FDebit FROM TRCashJnl WHERE FDate = '2024-01-05'")->toMoney(), m(101));
    EXPECT_EQ(rows(), 3);

    // A text file is no journal file.
    const QString text = path("notes.dbf");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("just some text, no table at all\n");
    }
    ui.clearRecords();
    files.answers = {text};
    ImportJournalFromFile(*w);
    ASSERT_GE(ui.prompts().size(), 1);
    EXPECT_EQ(ui.prompts()[0], u("不是DBF文件！") + "\r\n" + u("无法引入，请确认文件是符合引入要求的记录文件！"));
    EXPECT_EQ(rows(), 3);
}

// The bank journal file overwrites no reconciled row either: the window
// refuses to change one, and its match stands on its amount.  The import
// names the row and takes the rest of the file.
TEST_F(JournalImport, AJournalFileLeavesAReconciledBankRow) {
    AnsweredFiles files;
    common::InstallFileDialogService(&files);
    bank({2024, 1, 5}, 100, 0);
    bank({2024, 1, 6}, 0, 30);
    StatementLineEntry line;
    line.key = {QStringLiteral("100201"), QStringLiteral("RMB"), QDate(2024, 1, 5), 1};
    line.credit = m(100);
    line.handler = u("李四");
    line.description = u("对账单");
    ASSERT_EQ(SaveStatementLine(*db, line).kind, LineOutcome::Kind::Saved);
    BankReconciliation r(*db);
    ASSERT_TRUE(r.load("100201", false, {}).ok());
    r.toggle(ReconList::Journal, 0);
    r.toggle(ReconList::Statement, 0);
    auto confirmed = r.confirmManual({2024, 1, 31});
    ASSERT_TRUE(confirmed.ok() && confirmed->ok);

    auto w = open<frmBankJournal>("100201");
    const QString out = path("bank.dbf");
    files.answers = {out};
    ExportJournalToFile(*w);
    {
        auto t = dbf::DbfTable::open(out, true);
        ASSERT_TRUE(t.ok());
        ASSERT_TRUE((*t)->setMoney(0, "FDebit", m(120)).ok());
        ASSERT_TRUE((*t)->setMoney(1, "FCredit", m(35)).ok());
        ASSERT_TRUE((*t)->close().ok());
    }
    ui.clearRecords();
    ui.answer({common::MsgResult::Yes, common::MsgResult::Yes});
    files.answers = {out};
    ImportJournalFromFile(*w);
    EXPECT_EQ(ui.prompts(), (QStringList{u("日期为 2024-01-05 序号为 1 的银行日记账记录已经勾对，不能覆盖。"),
                                         u("日期为 2024-01-06 序号为 1的银行对账单已存在,但结算号或金额不同，是否覆盖?"),
                                         u(kKeepAskingText), u("往当前日记账引入了 1 条记录。")}));
    EXPECT_EQ(db->scalar("SELECT FDebit FROM TRBankJnl WHERE FDate = '2024-01-05'")->toMoney(), m(100));
    EXPECT_EQ(db->scalar("SELECT FCredit FROM TRBankJnl WHERE FDate = '2024-01-06'")->toMoney(), m(35));
}

TEST_F(JournalImport, AnInterruptedFileImportLeavesTheJournalUnchanged) {
    const QString file = path("bank.dbf");
    bank({2024, 1, 5}, 100, 0);
    bank({2024, 1, 6}, 0, 30);
    auto w = open<frmBankJournal>("100201");
    std::vector<JournalDisplayRow> shown = w->shownRows();
    ASSERT_TRUE(ExportJournalFile(*db, JournalKind::Bank, file, shown).ok());
    ASSERT_TRUE(db->exec("DELETE FROM TRBankJnl").ok());
    auto records = ReadJournalFile(JournalKind::Bank, file);
    ASSERT_TRUE(records.ok());
    ASSERT_EQ(records->size(), 2u);
    int steps = 0;
    auto r = WriteJournalFileImport(*db, JournalKind::Bank, *records, {}, [&](int, int) { return ++steps < 2; });
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, -1);
    EXPECT_EQ(rows("TRBankJnl"), 0);
    // Uninterrupted, with the settlement date of the file.
    r = WriteJournalFileImport(*db, JournalKind::Bank, *records, {});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, 2);
    EXPECT_EQ(rows("TRBankJnl"), 2);
}

TEST_F(JournalImport, TransferAmountBetweenTwoGroups) {
    // Cash debit 100 against bank credit 60 and 5501 credit 40.
    auto h = header(QStringLiteral("记"), 1);
    std::vector<voucher::VoucherEntry> e{vEntry("100101", m(100), Money()), vEntry("100201", Money(), m(60)),
                                         vEntry("5501", Money(), m(40))};
    ASSERT_EQ(save(voucher::VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
    const QStringList cashList{"100101", ""}, bankList{"100201 ", ""};
    const QDate from(2024, 1, 1), to(2024, 1, 31);
    EXPECT_EQ(CounterAccountFlow(*db, cashList, bankList, from, to, "RMB", "JF").valueOr(Money()), m(60));
    EXPECT_EQ(CounterAccountFlow(*db, cashList, bankList, from, to, "RMB", "DF").valueOr(m(1)), Money());
    // A rate of 0 converts as 1.
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FExchRate = 0").ok());
    EXPECT_EQ(CounterAccountFlow(*db, cashList, bankList, from, to, "RMB", "JF").valueOr(Money()), m(60));
    EXPECT_TRUE(IsAccountInList("100201  ", bankList));
    EXPECT_FALSE(IsAccountInList("100101", QStringList{"", "100101", ""}));
}

}  // namespace
}  // namespace qb::cashier
