// The multi-column ledger of a set that starts in period 4 of its year
// (tests/support/midyear_set.h), with a debit and a credit column side by
// side: period 1 holds the year's movements before the first period of use,
// and the ledger's totals add up the debits and the credits of both
// columns' accounts, whichever side their column stands on.
#include "admin/account_set.h"
#include "books/multicol/mc_definitions.h"
#include "books/multicol/mc_ledger.h"
#include "db/scratch_db.h"
#include "platform/sql/db.h"
#include "tests/admin/admin_fixture.h"
#include "tests/support/midyear_set.h"

#include <gtest/gtest.h>

namespace qb::books {
namespace {

using test::midyear::U;

class MidYearMultiColumn : public test::AdminFixture {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        ASSERT_TRUE(test::MakeMidYearSet(path("midyear.AIS"), set));
        db = set.db;
        ASSERT_TRUE(db::BuildScratchCleanCopy(path("scratch.bak")).ok());
        auto opened = Db::open(path("scratch.bak"));
        ASSERT_TRUE(opened.ok());
        scratch = std::move(*opened);
        ui.clearRecords();
    }
    void TearDown() override {
        scratch.reset();
        admin::DetachAccountSet();
        AdminFixture::TearDown();
    }
    test::MidYearSet set;
    Db* db = nullptr;
    std::unique_ptr<Db> scratch;
};

TEST_F(MidYearMultiColumn, PeriodOneAddsUpTheDebitsAndCreditsOfBothSides) {
    const std::vector<McEditRow> columns = {{false, "100201", U("工行"), 0}, {true, "100202", U("中行"), 0}};
    auto id = SaveMcDefinition(*db, 0, U("银行多栏账"), QStringLiteral("1002"), 0, columns, 0, 0);
    ASSERT_TRUE(id.ok());
    McLedgerSettings s;
    s.ldgId = *id;
    s.startPeriod = 1;
    s.endPeriod = 1;
    s.cyMode = 3;
    s.cyCode = QStringLiteral("*");
    McLedgerGenerator generator(*db, *scratch, 11);
    ASSERT_EQ(generator.run(s).outcome, McOutcome::Built) << ui.prompts().join("|").toStdString();
    auto q = scratch->prepare(QStringLiteral("SELECT FExp, FDebit, FCredit, FDC, FBal FROM GLMclData WHERE FUID = 11 "
                                             "ORDER BY FRID"));
    ASSERT_TRUE(q.ok());
    QStringList rows;
    while (q->next().valueOr(false))
        rows << q->getText(0).trimmed() + QLatin1Char(' ') + q->getMoney(1).toString(2) + QLatin1Char(' ') +
                    q->getMoney(2).toString(2) + QLatin1Char(' ') + q->getText(3) + QLatin1Char(' ') +
                    q->getMoney(4).toString(2);
    // 100201: 年初 0.00, 借 1,000.00; 100202: 年初 3,500.00, 借 2,100.00,
    // 贷 700.00 (USD at 7.00).
    const auto pick = [&](const QString& exp) {
        for (const QString& r : rows)
            if (r.startsWith(exp))
                return r;
        return QString();
    };
    EXPECT_EQ(pick(U("上 年 结 转")), U("上 年 结 转 0.00 0.00 借 3500.00")) << rows.join("|").toStdString();
    EXPECT_EQ(pick(U("本 期 合 计")), U("本 期 合 计 3100.00 700.00 借 5900.00")) << rows.join("|").toStdString();
    EXPECT_EQ(pick(U("本 年 累 计")), U("本 年 累 计 3100.00 700.00 借 5900.00")) << rows.join("|").toStdString();
}

}  // namespace
}  // namespace qb::books
