// The opening trial balance of the initial-data window on screen and
// printed, on a set made by CreateAccountSet and started in period 3: a
// debit account with a credit balance and a credit account with a debit
// balance.  Printed and on screen every figure stands on the same side, and
// each printed column adds up to the totals row, with 余额方向按正负 off (the
// account's direction) and on (the sign).
#include "tests/opening/opening_set_fixture.h"

#include "db/glpref.h"
#include "opening/frmInitData.h"
#include "platform/entry_grid/entry_grid.h"
#include "platform/ledger_grid/ledger_grid.h"

#include <QComboBox>
#include <gtest/gtest.h>

namespace qb::test {
namespace {

using midyear::U;

class TrialBalanceSides : public OpeningSetFixture {};

TEST_F(TrialBalanceSides, PrintedColumnsFootAndMatchTheScreen) {
    struct Case {
        bool autoBalDC;
        // 1002's and 2202's cells: 年初借方, 年初贷方, 期初借方, 期初贷方.
        const char* bank;
        const char* payable;
    } cases[] = {
        {false, "-250||-200|", "|-250||-200"},
        {true, "|250||200", "250||200|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.autoBalDC ? "余额方向按正负" : "by the account's direction");
        ASSERT_TRUE(make(3)) << ui.prompts().join("|").toStdString();
        ASSERT_TRUE(db::SetPref(48, c.autoBalDC));
        ASSERT_TRUE(midyear::RebuildOpening(*db));
        // 100201 (debit) owes 200 at the start, after 50 in; 2202 (credit)
        // is owed 200, after 50 out.
        ASSERT_TRUE(midyear::TypeCells(*db, {K::Base},
                                       {{"100201", 4, "50"}, {"100201", 9, "-200"}, {"2202", 6, "50"}, {"2202", 9, "-200"}}));
        opening::frmInitData w(*db);
        const int index = w.FindPageIndex(K::TrialBalance, {});
        ASSERT_GE(index, 0);
        w.pageList()->setCurrentIndex(index);
        ASSERT_TRUE(w.PrepareInitPrint(0));
        EntryGrid* screen = w.grid();
        LedgerGrid* printed = w.printGrid();
        const int offset = printed->fixedRows();
        ASSERT_EQ(printed->rows() - offset, screen->rows());
        const int cols[] = {3, 4, 5, 6, 8, 9};
        std::array<Money, 10> sums{};
        for (int r = 1; r <= screen->rows(); ++r) {
            SCOPED_TRACE(screen->text(r, 1).toStdString());
            for (int col : cols)
                EXPECT_EQ(printed->cellText(offset + r, col).toStdString(), screen->text(r, col).toStdString())
                    << "column " << col;
            if (r < screen->rows()) {
                for (int col : cols)
                    sums[size_t(col)] += opening::InitCellValue(printed->cellText(offset + r, col));
            }
        }
        for (int col : cols)
            EXPECT_EQ(sums[size_t(col)], opening::InitCellValue(printed->cellText(printed->rows(), col)))
                << "printed column " << col;
        auto cells = [&](const char* acct) {
            for (int r = 1; r < screen->rows(); ++r)
                if (screen->text(r, 1) == QLatin1String(acct))
                    return QStringList{printed->cellText(offset + r, 3), printed->cellText(offset + r, 4),
                                       printed->cellText(offset + r, 8), printed->cellText(offset + r, 9)}
                        .join('|')
                        .toStdString();
            return std::string("no row");
        };
        EXPECT_EQ(cells("1002"), c.bank);
        EXPECT_EQ(cells("2202"), c.payable);
    }
}

}  // namespace
}  // namespace qb::test
