// Reconciled rows and the vouchers they came from: bank journal rows taken
// over from vouchers saved by the store, statement lines saved by the line
// editor, matched by the reconciliation's own commands; then the voucher is
// edited or deleted through the store, and the balance-adjustment statement
// and the reconciliation's lists are read again.

#include "cashier/bank_balance_statement.h"
#include "cashier/frmBankJournal.h"
#include "cashier/journal_filter_dialog.h"
#include "cashier/journal_import_commands.h"
#include "cashier/opening_balances.h"
#include "cashier/reconciliation.h"
#include "cashier/statement_lines.h"
#include "cashier/voucher_import.h"
#include "app/options/advanced_options.h"
#include "common/coded_list_widgets.h"
#include "platform/entry_form/integer_box.h"
#include "tests/cashier/cashier_fixture.h"
#include "voucher/journal/journal_selection.h"
#include "voucher/store/voucher_store.h"

#include <gtest/gtest.h>

namespace qb::cashier {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

class StatementVouchers : public test::CashierFixture {
protected:
    void SetUp() override {
        CashierFixture::SetUp();
        setPref("fModifyVchNum", true);
        app::AdvancedOptions options = app::LoadAdvancedOptions(false);
        options.values[QStringLiteral("TR_CanImpBankJnlFromVch")] = 1;
        app::SaveAdvancedOptions(options, false);
        SetImportFilterAsker([](Db&, QWidget*) {
            VoucherImportFilter f;
            f.post = voucher::PostFilter::All;
            f.check = voucher::CheckFilter::All;
            return std::optional<basedata::BoundSql>(JournalImportCondition(f, {}));
        });
        // The bank's openings as the opening-balance dialog stores them.
        ASSERT_TRUE(InitOpeningBalanceRows(*db, true, 1).ok());
        ASSERT_TRUE(SaveOpeningBalance(*db, true, {QStringLiteral("100201"), QStringLiteral("RMB")}, 1, m(1000),
                                       m(1000))
                        .ok());
        ui.clearRecords();
    }
    void TearDown() override {
        SetImportFilterAsker({});
        CashierFixture::TearDown();
    }
    // 记-number of the date's period: `account` debit `amount` against 5501.
    void voucher(int number, const QDate& date, const QString& account, double amount,
                 const QString& description = QStringLiteral("收款")) {
        auto h = header(QStringLiteral("记"), number);
        h.FDate = date;
        h.FPeriod = date.month();
        auto a = test::VoucherStoreFixture::entry(account, m(amount), Money());
        a.FExp = description;
        auto b = test::VoucherStoreFixture::entry(QStringLiteral("5501"), Money(), m(amount));
        std::vector<voucher::VoucherEntry> e{a, b};
        ASSERT_EQ(save(voucher::VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
    }
    // The voucher saved again from the voucher window with a new summary.
    void editVoucher(int period, int number) {
        auto h = header(QStringLiteral("记"), number);
        h.FPeriod = period;
        std::vector<voucher::VoucherEntry> e;
        ASSERT_TRUE(voucher::LoadVoucher(*db, h, e));
        e[0].FExp = u("改过的摘要");
        ASSERT_EQ(save(voucher::VoucherMode::Edit, h, e, {voucher::VoucherMode::Edit, period, QStringLiteral("记"), number}),
                  0)
            << ui.prompts().join("|").toStdString();
    }
    void deleteVoucher(int period, int number) {
        ASSERT_TRUE(voucher::DeleteVoucher(*db, period, QStringLiteral("记"), number, true, false, true, true))
            << ui.prompts().join("|").toStdString();
    }
    // The bank journal window's 从凭证引入银行日记账 over the year.
    void importBankRows() {
        auto w = std::make_unique<frmBankJournal>(*db, *scratch);
        JournalFilterDialog& f = w->filterDialog();
        f.activate();
        f.chooseAccount(QStringLiteral("100201"));
        f.txtStartPeriod->setValue(1);
        f.txtEndPeriod->setValue(12);
        w->firstActivation();
        ImportJournalFromVouchers(*w);
    }
    StatementKey line(const QDate& date, double credit) {
        StatementLineEntry e;
        e.key = {QStringLiteral("100201"), QStringLiteral("RMB"), date,
                 NextJournalOrderId(*db, JournalKind::Statement, date).valueOr(1)};
        e.credit = m(credit);
        e.handler = u("李四");
        e.description = u("对账单");
        EXPECT_EQ(SaveStatementLine(*db, e).kind, LineOutcome::Kind::Saved);
        return e.key;
    }
    std::tuple<bool, bool> marks(const char* table) {
        auto q = db->prepare(QStringLiteral("SELECT IFNULL(FChecked, 0), IFNULL(FAutoChecked, 0) FROM %1")
                                 .arg(QLatin1String(table)));
        EXPECT_TRUE(q.ok() && *q->next());
        return {q->getBool(0), q->getBool(1)};
    }
    // The statement line's voucher link: "period/group/number", "" when none.
    QString link() {
        auto q = db->prepare("SELECT FVPeriod, FVGroup, FVNum FROM TRBankChkNote");
        EXPECT_TRUE(q.ok() && *q->next());
        if (q->isNull(1))
            return QString();
        return QStringLiteral("%1/%2/%3").arg(q->getInt(0)).arg(q->getText(1)).arg(q->getInt(2));
    }
};

struct ReconciledCase {
    const char* name;
    bool automatic;
    int period, number;  // the voucher saved again or deleted
    bool remove;
};

class ReconciledVoucher : public StatementVouchers, public ::testing::WithParamInterface<ReconciledCase> {};

// A receipt booked by 记-1 of January reaches the bank on 2 February.  Once
// the two are reconciled, the statement at the end of February balances with
// nothing outstanding, and it stays so whatever happens to the voucher: a
// reconciliation stands on the journal row and the statement line, which
// both remain.  The line names the voucher of its journal row (period 1,
// not the period of its own date), so saving or deleting 记-1 of February,
// another voucher, leaves its link alone.
TEST_P(ReconciledVoucher, AReconciliationOutlivesItsVoucherOnBothSides) {
    const ReconciledCase& c = GetParam();
    voucher(1, {2024, 1, 30}, QStringLiteral("100201"), 500);
    voucher(1, {2024, 2, 10}, QStringLiteral("1001"), 80, u("备用金"));
    importBankRows();
    ASSERT_EQ(count("SELECT COUNT(*) FROM TRBankJnl"), 1);
    line({2024, 2, 2}, 500);

    BankReconciliation r(*db);
    ASSERT_TRUE(r.load(QStringLiteral("100201"), false, {}).ok());
    if (c.automatic) {
        AutoMatchSettings s;
        s.sameSettleDate = false;
        s.withinDays = false;
        s.endDate = QDate(2024, 2, 29);
        ASSERT_EQ(r.autoMatch(s).valueOr(-1), 1);
        ASSERT_TRUE(r.save({2024, 2, 5}).ok());
    } else {
        r.toggle(ReconList::Journal, 0);
        r.toggle(ReconList::Statement, 0);
        auto done = r.confirmManual({2024, 2, 5});
        ASSERT_TRUE(done.ok() && done->ok);
    }
    EXPECT_EQ(link(), u("1/记/1"));

    if (c.remove)
        deleteVoucher(c.period, c.number);
    else
        editVoucher(c.period, c.number);

    // Both sides as they were reconciled.
    const auto reconciled = c.automatic ? std::make_tuple(false, true) : std::make_tuple(true, false);
    EXPECT_EQ(marks("TRBankJnl"), reconciled);
    EXPECT_EQ(marks("TRBankChkNote"), reconciled);
    auto s = BuildBalanceStatement(*db, QStringLiteral("100201"), QStringLiteral("RMB"), {2024, 2, 29});
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s->journalBalance, m(1500));
    EXPECT_EQ(s->statementBalance, m(1500));
    EXPECT_EQ(s->statementCredits, Money());
    EXPECT_EQ(s->journalDebits, Money());
    EXPECT_EQ(s->companyAdjusted, m(1500));
    EXPECT_EQ(s->bankAdjusted, m(1500));
    EXPECT_TRUE(s->balanced);
    // The reconciliation lists neither of them as open.
    BankReconciliation again(*db);
    ASSERT_TRUE(again.load(QStringLiteral("100201"), false, {}).ok());
    EXPECT_EQ(again.rowCount(ReconList::Journal), 0);
    EXPECT_EQ(again.rowCount(ReconList::Statement), 0);
    // Its own voucher saved again or gone takes the link; another voucher
    // leaves it.
    EXPECT_EQ(link(), c.period == 1 ? QString() : u("1/记/1"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReconciledVoucher,
    ::testing::Values(ReconciledCase{"ByHandItsVoucherEdited", false, 1, 1, false},
                      ReconciledCase{"ByHandItsVoucherDeleted", false, 1, 1, true},
                      ReconciledCase{"ByHandFebruarysVoucherEdited", false, 2, 1, false},
                      ReconciledCase{"ByHandFebruarysVoucherDeleted", false, 2, 1, true},
                      ReconciledCase{"AutomaticallyItsVoucherEdited", true, 1, 1, false},
                      ReconciledCase{"AutomaticallyItsVoucherDeleted", true, 1, 1, true}),
    [](const ::testing::TestParamInfo<ReconciledCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qb::cashier
