// The voucher journal, its summary and its check tool on a set made by
// CreateAccountSet and opened after a real logon, vouchers saved through the
// store's save: what a deletion or a restore leaves behind, what a refresh
// builds from, what a find finds and what a paste stores.

#include "admin/account_set.h"
#include "basedata/account_maintenance.h"
#include "common/app_session.h"
#include "common/messages.h"
#include "db/gloptions.h"
#include "db/scratch_db.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "tests/voucher/store_fixture.h"
#include "voucher/journal/dlgFindVch.h"
#include "voucher/journal/dlgVchSum.h"
#include "voucher/journal/dlgVchcheckFilter.h"
#include "voucher/journal/frmJournal.h"
#include "voucher/journal/frmVchSum.h"
#include "voucher/journal/frmVchcheck.h"
#include "voucher/journal/journal_commands.h"
#include "voucher/journal/journal_tools.h"
#include "voucher/journal/voucher_check.h"
#include "voucher/journal/voucher_clipboard.h"
#include "voucher/store/voucher_store.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace qb::test {
namespace {

using namespace qb::voucher;

class JournalCommandsTest : public VoucherStoreFixture {
protected:
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("scratch"))));
        ASSERT_TRUE(db::OpenScratchDatabase(path(QStringLiteral("scratch"))).ok());
    }
    void TearDown() override {
        db::CloseScratchDatabase();
        VoucherStoreFixture::TearDown();
    }
    // A balanced voucher 记-number of 10 on 1001/100201; `module` marks both
    // entries as a module's (as the module's own save writes them).
    void saveVoucher(int number, const QString& module = QString(), const QDate& date = QDate(2024, 1, 15)) {
        auto h = header(QStringLiteral("记"), number);
        h.FDate = date;
        std::vector<VoucherEntry> e = {entry("1001", Money::units(10), {}), entry("100201", {}, Money::units(10))};
        for (VoucherEntry& x : e)
            x.FModule = module;
        setPref("fModifyVchNum", true);
        ASSERT_EQ(save(VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
        setPref("fModifyVchNum", false);
    }
    // 7701 and 7702 off the balance sheet (group 600), through the chart
    // editor's rules, in a set that uses such accounts.
    void addOffBalanceAccounts() {
        ASSERT_TRUE(db::SetOption(QStringLiteral("GL_TableOutside"), true));
        for (const auto& [code, name] : {std::pair{"7701", "表外备查一"}, std::pair{"7702", "表外备查二"}}) {
            basedata::AccountRecord a;
            a.code = QString::fromLatin1(code);
            a.name = QString::fromUtf8(name);
            a.group = 600;
            auto r = basedata::AddAccount(*db, a);
            ASSERT_TRUE(r.ok()) << code << " " << r.error().text.toStdString();
        }
    }
    // Runs `act` on the modal dialog the next command shows.
    template <typename Dialog>
    static void whenShown(std::function<void(Dialog&)> act) {
        QTimer::singleShot(0, [act] {
            auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            act(*d);
        });
    }
    QString state(int number) {
        auto v = db->scalar("SELECT GROUP_CONCAT(FDeleted) FROM GLVch WHERE FPeriod = 1 AND FGroup = ? AND FNum = ?",
                            {QStringLiteral("记"), number});
        return v && !v->isNull() ? v->toText() : QString();
    }
    // The journal listing every unposted voucher, on the voucher's first row.
    bool selectInJournal(frmJournal& journal, int number) {
        journal.BuildVoucherJournal();
        for (int row = journal.grid().fixedRows(); row < journal.grid().rows(); ++row) {
            journal.grid().setCurrentRow(row);
            const auto v = journal.currentVoucher();
            if (v && v->number == number)
                return true;
        }
        return false;
    }
};

// 删除 in the journal of a voucher that holds no last number voids it, but a
// voucher of fixed-asset change documents goes for good: the deletion takes
// its documents along, and a voided one could be restored and posted with
// nothing behind it.
TEST_F(JournalCommandsTest, TheJournalDeletesAnAssetDocumentVoucherForGood) {
    saveVoucher(1, QStringLiteral("FA"));
    saveVoucher(2, QStringLiteral("DA"));
    saveVoucher(3);
    saveVoucher(4);
    frmJournal journal(*db);
    for (const int number : {1, 2, 3}) {
        ASSERT_TRUE(selectInJournal(journal, number)) << number;
        ui.answer(common::MsgResult::Yes);
        ASSERT_TRUE(journal.runCommand(QStringLiteral("Delete"))) << number;
    }
    EXPECT_EQ(state(1), "");
    EXPECT_EQ(state(2), "");
    EXPECT_EQ(state(3), "1,1") << "an ordinary voucher is voided";
    EXPECT_EQ(count("SELECT FNum FROM GLVchMaxNum WHERE FPeriod = 1 AND FGroup = ?", {QStringLiteral("记")}), 4);
}

// A module may refuse to give a voided voucher back (the fixed-asset module
// for vouchers whose documents went): the restore says its text and the
// voucher stays voided; without a refusal it comes back.
TEST_F(JournalCommandsTest, AModuleMayRefuseTheRestoreOfAVoidedVoucher) {
    saveVoucher(1);
    saveVoucher(2);
    frmJournal journal(*db);
    ASSERT_TRUE(selectInJournal(journal, 1));
    ui.answer(common::MsgResult::Yes);
    ASSERT_TRUE(journal.runCommand(QStringLiteral("Delete")));
    ASSERT_EQ(state(1), "1,1");

    std::vector<VoucherId> asked;
    VoucherStoreHooks hooks = StoreHooks();
    hooks.refuseRestore = [&](Db&, const VoucherId& v) {
        asked.push_back(v);
        return QStringLiteral("不能恢复！");
    };
    SetVoucherStoreHooks(hooks);
    EXPECT_EQ(RestoreVoidedVoucher(*db, 1, QStringLiteral("记"), 1), QStringLiteral("不能恢复！"));
    EXPECT_EQ(asked, (std::vector<VoucherId>{{1, QStringLiteral("记"), 1}}));
    EXPECT_EQ(state(1), "1,1");

    hooks.refuseRestore = [](Db&, const VoucherId&) { return QString(); };
    SetVoucherStoreHooks(hooks);
    EXPECT_EQ(RestoreVoidedVoucher(*db, 1, QStringLiteral("记"), 1), QString());
    EXPECT_EQ(state(1), "0,0");
}

// 刷新 lists what the filter last confirmed asked for: a filter dialog
// whose check choice was changed and then cancelled changes no later build,
// and shows the confirmed choice when it comes up again.
TEST_F(JournalCommandsTest, ARefreshBuildsFromTheFilterLastConfirmed) {
    saveVoucher(1);
    const QString manager = common::CurrentSession.userName;
    common::CurrentSession.userName = QStringLiteral("张三");
    saveVoucher(2);
    common::CurrentSession.userName = manager;
    // 记-2 checked by the batch check of a journal listing both.
    {
        auto key = ReserveJournalKey(*db, 11);
        ASSERT_TRUE(key.ok());
        ASSERT_TRUE(SelectJournalVouchers(*db, *key, JournalOptions{}, BuildQueryFieldList(*db)).ok());
        auto report = BatchCheckVouchers(*db, *key, SortOrder::ByGroupAndNumber, true, manager, false);
        ASSERT_TRUE(report.ok());
        ASSERT_EQ(report->successes, 1);
        ReleaseJournalKey(*db, *key);
    }
    frmJournal journal(*db);
    journal.filterDialog().setCheckOption(CheckFilter::Unchecked);
    journal.BuildVoucherJournal();
    ASSERT_EQ(journal.voucherCount(), 1);

    whenShown<dlgFindVch>([](dlgFindVch& d) {
        d.optCAll->setChecked(true);
        d.btnCancel->click();
    });
    ASSERT_TRUE(journal.runCommand(QStringLiteral("Filter")));
    ASSERT_TRUE(journal.runCommand(QStringLiteral("Refresh")));
    EXPECT_EQ(journal.voucherCount(), 1) << "the cancelled choice 全部 was built";
    bool shownUnchecked = false;
    whenShown<dlgFindVch>([&](dlgFindVch& d) {
        shownUnchecked = d.optUnChecked->isChecked();
        d.btnCancel->click();
    });
    ASSERT_TRUE(journal.runCommand(QStringLiteral("Filter")));
    EXPECT_TRUE(shownUnchecked);

    // Confirmed, the choice holds for every later build.
    whenShown<dlgFindVch>([](dlgFindVch& d) {
        d.optCAll->setChecked(true);
        d.btnOK->click();
    });
    ASSERT_TRUE(journal.runCommand(QStringLiteral("Filter")));
    EXPECT_EQ(journal.voucherCount(), 2);
    ASSERT_TRUE(journal.runCommand(QStringLiteral("Refresh")));
    EXPECT_EQ(journal.voucherCount(), 2);
}

// The summary's 刷新 sums what its filter last confirmed, not the dates a
// cancelled filter was left holding; the check tool's heading names the
// preparer its report was run for.
TEST_F(JournalCommandsTest, SummaryAndCheckToolRefreshFromTheirConfirmedFilters) {
    saveVoucher(1);
    saveVoucher(2, QString(), QDate(2024, 1, 20));
    frmVchSum summary(*db, *db::TempDb(), new dlgVchSum(*db));
    summary.show();
    ASSERT_EQ(summary.summary().rows, 2);
    ASSERT_EQ(summary.summary().totalDebit, Money::units(20));
    const QString range = summary.summary().voucherRangeText;
    whenShown<dlgVchSum>([](dlgVchSum& d) {
        d.txtStartDate->setText(QStringLiteral("2024-02-01"));
        d.txtEndDate->setText(QStringLiteral("2024-02-29"));
        d.btnCancel->click();
    });
    ASSERT_TRUE(summary.runCommand(QStringLiteral("Filter")));
    ASSERT_TRUE(summary.runCommand(QStringLiteral("Refresh")));
    EXPECT_EQ(summary.summary().rows, 2);
    EXPECT_EQ(summary.summary().totalDebit, Money::units(20));
    EXPECT_EQ(summary.summary().dateRangeText, QStringLiteral("2024年1月1日至31日"));
    EXPECT_EQ(summary.summary().voucherRangeText, range);
    // Confirmed, the new range is summed.
    whenShown<dlgVchSum>([](dlgVchSum& d) {
        d.txtStartDate->setText(QStringLiteral("2024-01-16"));
        d.btnOK->click();
    });
    ASSERT_TRUE(summary.runCommand(QStringLiteral("Filter")));
    EXPECT_EQ(summary.summary().totalDebit, Money::units(10));
    ASSERT_TRUE(summary.runCommand(QStringLiteral("Refresh")));
    EXPECT_EQ(summary.summary().totalDebit, Money::units(10));

    frmVchcheck check(*db, new dlgVchcheckFilter(*db));
    check.show();
    ASSERT_EQ(check.rowText(1), QStringLiteral(" 凭证检查结果|"));
    whenShown<dlgVchcheckFilter>([](dlgVchcheckFilter& d) {
        d.txtPreparer->setText(QStringLiteral("张三"));
        d.btnCancel->click();
    });
    ASSERT_TRUE(check.runCommand(QStringLiteral("Filter")));
    EXPECT_EQ(check.rowText(1), QStringLiteral(" 凭证检查结果|"));
}

// 查找 by date finds the vouchers of the date whichever way the find dialog
// accepts it: ISO, without leading zeros, or in the user's date order.
TEST_F(JournalCommandsTest, FindByDateReadsTheDateAsTheDialogTakesIt) {
    saveVoucher(1, QString(), QDate(2024, 1, 20));
    saveVoucher(2, QString(), QDate(2024, 1, 15));
    frmJournal journal(*db);
    journal.BuildVoucherJournal();
    ASSERT_EQ(journal.voucherCount(), 2);
    const std::vector<QueryField> fields = BuildQueryFieldList(*db);
    int dateField = -1;
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].field == QLatin1String("FDate"))
            dateField = int(i);
    ASSERT_GT(dateField, 0);
    const int order = common::CurrentSession.dateOrder;
    const struct {
        int dateOrder;
        const char* typed;
    } cases[] = {{3, "2024-01-15"}, {3, "2024-1-15"}, {3, "2024/1/15"}, {1, "15/1/2024"}, {2, "1/15/2024"}};
    for (const auto& c : cases) {
        common::CurrentSession.dateOrder = c.dateOrder;
        ConditionRows rows;
        rows[0].field = dateField;
        rows[0].compare = Comparison::Equal;
        rows[0].value = QString::fromLatin1(c.typed);
        journal.tools()->setFindConditions(rows, fields);
        journal.grid().setCurrentRow(2);  // 记-1, of 20 January
        ui.clearRecords();
        ui.answer(common::MsgResult::No);
        ASSERT_TRUE(journal.runCommand(QStringLiteral("FindNext"))) << c.typed;
        EXPECT_EQ(journal.grid().currentRow(), 4) << c.typed;
        EXPECT_TRUE(ui.prompts().isEmpty()) << c.typed << ": " << ui.prompts().join("|").toStdString();
    }
    common::CurrentSession.dateOrder = order;
}

// A voucher pasted into a set that keeps no decimals is stored in whole
// units, as a save stores it (one copied from a set that keeps them comes
// with cents), and must balance so; an off-balance voucher, which need not
// balance, pastes.
TEST_F(JournalCommandsTest, APasteStoresWhatASaveWouldStore) {
    addOffBalanceAccounts();
    const auto copyOf = [&](std::vector<VoucherEntry> e) {
        auto h = header(QStringLiteral("记"), 0);
        EXPECT_EQ(save(VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
        const ClipCopy c = ReadVoucherForClipboard(*db, 1, QStringLiteral("记"), h.FNum);
        EXPECT_TRUE(c.voucher) << c.refusal.toStdString();
        return DecodeClipVoucher(EncodeClipVoucher(c.voucher.value_or(ClipVoucher{})));
    };
    const auto cents = [](std::int64_t hundredths) { return *Money::parse(QString::number(hundredths / 100.0, 'f', 2)); };
    // Copied while the set keeps decimals.
    const auto even = copyOf({entry("1001", cents(1050), {}), entry("100201", {}, cents(1050))});
    const auto split = copyOf({entry("1001", cents(33333), {}), entry("1001", cents(33333), {}),
                               entry("1001", cents(33334), {}), entry("100201", {}, Money::units(1000))});
    const auto outside = copyOf({entry("7701", Money::units(500), {}), entry("7702", Money::units(200), {})});
    ASSERT_TRUE(even && split && outside);

    PasteRequest request;
    request.date = QDate(2024, 1, 25);
    request.group = QStringLiteral("记");
    request.entryText = [](int code, const VoucherEntry& e) { return QStringLiteral("code %1 %2").arg(code).arg(e.FAcctID); };
    auto pasted = PasteClipVoucher(*db, *outside, request);
    ASSERT_TRUE(pasted.ok()) << pasted.error().text.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FPeriod = 1 AND FNum = ?", {pasted->number}), 2);

    setPref("FVchNeedDecimal", false);
    pasted = PasteClipVoucher(*db, *even, request);
    ASSERT_TRUE(pasted.ok()) << pasted.error().text.toStdString();
    const auto stored = [&](int number) {
        QStringList out;
        auto q = db->prepare("SELECT FDebit, FCredit, FFcyAmt FROM GLVch WHERE FPeriod = 1 AND FGroup = ? AND FNum = ? "
                             "ORDER BY FEntryID");
        q->bindAll({QStringLiteral("记"), number});
        (void)q->forEach([&] {
            out << q->getMoney(0).toString(2) + "/" + q->getMoney(1).toString(2) + "/" + q->getMoney(2).toString(2);
        });
        return out.join(' ');
    };
    EXPECT_EQ(stored(pasted->number).toStdString(), "11.00/0.00/11.00 0.00/11.00/11.00");
    const std::int64_t rows = count("SELECT COUNT(*) FROM GLVch");
    pasted = PasteClipVoucher(*db, *split, request);
    ASSERT_FALSE(pasted.ok());
    EXPECT_EQ(pasted.error().text, QStringLiteral("记账凭证借贷不平衡。"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch"), rows);
}

// 凭证检查 takes an off-balance voucher as a save and posting take it: one
// that does not balance is no fault, and the run's balance is that of the
// balance-sheet vouchers.
TEST_F(JournalCommandsTest, TheCheckToolDoesNotFaultAnOffBalanceVoucherForNotBalancing) {
    addOffBalanceAccounts();
    saveVoucher(1);
    auto h = header(QStringLiteral("记"), 2);
    std::vector<VoucherEntry> e = {entry("7701", Money::units(500), {}), entry("7702", Money::units(200), {})};
    setPref("fModifyVchNum", true);
    ASSERT_EQ(save(VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
    saveVoucher(3);
    VoucherCheckFilter f;
    f.start = QDate(2024, 1, 1);
    f.end = QDate(2024, 1, 31);
    const auto report = RunVoucherCheck(*db, f);
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(report->toStdString(),
              QStringLiteral("共检查 3 张记账凭证\r\n  借方金额合计：720.00\r\n  贷方金额合计：20.00\r\n").toStdString());
}

}  // namespace
}  // namespace qb::test
