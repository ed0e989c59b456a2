// The multi-column ledger over a profit-and-loss transfer voucher: an
// expense sub-account kept by customers and with quantities, its vouchers
// saved and posted, the transfer made by the period-end run, and the ledger
// filtered to one customer.  The transfer entry carries the account's total;
// its share of the filtered customer comes from the entry's item breakdown,
// quantity included.
#include "tests/period/period_end_fixture.h"

#include "books/multicol/mc_definitions.h"
#include "books/multicol/mc_ledger.h"
#include "db/scratch_db.h"
#include "period/period_end/pnl_schemes.h"
#include "period/period_end/pnl_transfer.h"

#include <gtest/gtest.h>

namespace qb::books {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

class McLedgerTransfer : public test::PeriodEndFixture {
protected:
    void SetUp() override {
        PeriodEndFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(db::BuildScratchCleanCopy(path("scratch.bak")).ok());
        auto opened = Db::open(path("scratch.bak"));
        ASSERT_TRUE(opened.ok());
        scratch = std::move(*opened);
        addItem(1, "C01", u("客户一"));
        addItem(1, "C02", u("客户二"));
        addSubAccount("6601", "660101", u("运费"));
        changeAccount("660101", [](basedata::AccountRecord& a) {
            a.classId = 0;
            a.multiClass = true;
            a.customer = true;
            a.qtyAux = true;
            a.qtyUnit = u("吨");
        });
    }
    void TearDown() override {
        scratch.reset();
        PeriodEndFixture::TearDown();
    }
    // An expense of the customer: debit 660101, credit cash.
    void expense(const char* customer, std::int64_t debit, std::int64_t credit, double qty) {
        voucher::VoucherEntry e = entry("660101", Money::units(debit), Money::units(credit));
        e.FCustID = QString::fromLatin1(customer);
        e.FQty = qty;
        voucher({e, entry("1001", Money::units(credit), Money::units(debit))});
    }
    void transfer() {
        period::PnlTransferRequest r;
        r.summary = u("结转本期损益");
        r.group = u("转");
        r.earnAccount = "4103";
        r.mapping = period::MappingOf(*period::DefaultTransferMapping(*db, "4103"));
        ASSERT_EQ(period::TransferProfitAndLoss(*db, r).outcome, period::RunOutcome::Done)
            << ui.prompts().join("|").toStdString();
        ui.clearRecords();
    }
    // Columns: 数量, 单价, 660101 (debit, no class); the ledger's own
    // credit column 6601.
    McLedgerSettings settings(const QString& customer) {
        auto id = SaveMcDefinition(*db, 0, u("销售费用"), "6601", 0,
                                   {{false, "660101", u("运费"), 0}, {true, "6601", u("转出"), 0}}, 0, 0);
        EXPECT_TRUE(id.ok());
        McLedgerSettings s;
        s.ldgId = id.ok() ? *id : 0;
        s.startPeriod = s.endPeriod = 1;
        s.cyCode = "RMB";
        s.cyName = u("人民币");
        s.includeUnposted = true;
        s.quantities = true;
        s.negShow = true;
        s.showNeg[2] = true;
        s.itemFilter = true;
        s.itemCls = 1;
        s.objLow = s.objHigh = customer;
        return s;
    }
    // "summary|debit|credit|qty|amount" of the rows of the transfer voucher.
    QStringList transferRows(const McLedgerRun& run) {
        QStringList out;
        auto q = scratch->prepare("SELECT FExp, FDebit, FCredit, FCol1, FCol3 FROM GLMclData WHERE FUID = 3 AND "
                                  "FGroup = ? ORDER BY FRID");
        EXPECT_TRUE(q.ok());
        q->bind(1, u("转"));
        while (q->next().valueOr(false))
            out << QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(q->getText(0), q->getMoney(1).toString(), q->getMoney(2).toString(),
                            q->value(3).toText(), q->value(4).toText());
        EXPECT_TRUE(run.quantities);
        return out;
    }

    std::unique_ptr<Db> scratch;
};

TEST_F(McLedgerTransfer, TheFilteredCustomersQuantityComesFromTheTransfersItemBreakdown) {
    // C01: 70 for 5 t, then 70 back without a quantity: no amount left, 5 t.
    // C02: 50 for 3 t.
    expense("C01", 70, 0, 5);
    expense("C01", 0, 70, 0);
    expense("C02", 50, 0, 3);
    post();
    transfer();
    ASSERT_EQ(count("SELECT count(*) FROM GLVchDetail d JOIN GLVch v ON v.FID = d.FID WHERE v.FModule = 'GL' "
                    "AND d.FObjID = 'C01' AND d.FAmt = 0 AND d.FQty = 5"),
              1);
    struct Case {
        const char* customer;
        const char* row;
    };
    // The transfer credits the expense: its quantity goes out as a negative
    // (负数显示结转损益的金额).  C01 has a quantity and no amount: its row
    // is kept.
    for (const Case& c : {Case{"C01", "结转本期损益|0.00|0.00|-5.0000|0.0000"},
                          Case{"C02", "结转本期损益|0.00|50.00|-3.0000|-50.0000"}}) {
        SCOPED_TRACE(c.customer);
        McLedgerGenerator g(*db, *scratch, 3);
        const McLedgerRun run = g.run(settings(QString::fromLatin1(c.customer)));
        ASSERT_EQ(run.outcome, McOutcome::Built);
        EXPECT_EQ(transferRows(run), QStringList{u(c.row)});
    }
}

// Columns of the expense's customers: the transfer entry goes into C01's
// column first, and its row carries C01's share of the transfer, the
// foreign amount too, not the whole entry's.
TEST_F(McLedgerTransfer, ARowOfACustomerColumnCarriesTheCustomersShareOfTheTransfer) {
    expense("C01", 70, 0, 0);
    expense("C02", 50, 0, 0);
    post();
    transfer();
    auto id = SaveMcDefinition(*db, 0, u("运费按客户"), "660101", 1,
                               {{false, "C01", u("客户一"), 1}, {false, "C02", u("客户二"), 1},
                                {true, "660101", u("转出"), 0}},
                               0, 0);
    ASSERT_TRUE(id.ok());
    McLedgerSettings s;
    s.ldgId = *id;
    s.startPeriod = s.endPeriod = 1;
    s.cyCode = "RMB";
    s.cyName = u("人民币");
    s.includeUnposted = true;
    McLedgerGenerator g(*db, *scratch, 3);
    ASSERT_EQ(g.run(s).outcome, McOutcome::Built);
    auto q = scratch->prepare("SELECT FDebit, FCredit, FFcyAmt FROM GLMclData WHERE FUID = 3 AND FGroup = ?");
    ASSERT_TRUE(q.ok());
    q->bind(1, u("转"));
    ASSERT_TRUE(q->next().valueOr(false));
    EXPECT_EQ(q->getMoney(1), Money::units(70));
    EXPECT_EQ(q->getMoney(2), Money::units(70));
    EXPECT_FALSE(q->next().valueOr(true));
}

}  // namespace
}  // namespace qb::books
