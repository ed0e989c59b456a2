// The item detail report's drill-down into the detail ledger on the set
// that starts in period 4 (tests/support/midyear_set.h): a row summed over
// the report's periods (unposted vouchers included, or accounts summed to a
// level) opens the ledger over those periods, so the ledger reaches the
// row's figures; a row of one period opens that period.
#include "tests/admin/admin_fixture.h"
#include "tests/books/book_window_helpers.h"
#include "tests/support/midyear_set.h"

#include "books/items/dlgObjFLT.h"
#include "books/items/frmObjSubRpt.h"
#include "books/subledger/dlgSLFilter.h"
#include "books/subledger/frmSubLdg.h"
#include "common/commands/launch_plan.h"
#include "db/scratch_db.h"
#include "platform/entry_form/integer_box.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "period/period_close.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <gtest/gtest.h>

namespace qb::books {
namespace {

class ItemDetailDrill : public test::AdminFixture {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        test::MidYearOptions options;
        options.stage = test::MidYearStage::Enabled;
        ASSERT_TRUE(test::MakeMidYearSet(path("midyear.AIS"), set, options));
        db = set.db;
        // Period 4 closed (the unfinished period-end tasks passed over):
        // the balances stand in periods 4 and 5.
        ui.answer({6, 6, 6});
        ASSERT_EQ(period::ClosePeriod(*db), period::RunOutcome::Done) << ui.prompts().join("|").toStdString();
        ASSERT_TRUE(db::OpenScratchDatabase(path("")).ok());
        OpenSubLedgerCount = 0;
        m_previous = common::InstallWindowLauncher(test::OwningLauncher(opened));
    }
    void TearDown() override {
        opened.clear();
        SubLedgerLauncher::unloadFilter();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        common::InstallWindowLauncher(m_previous);
        OpenSubLedgerCount = 0;
        admin::DetachAccountSet();
        AdminFixture::TearDown();
    }

    test::MidYearSet set;
    Db* db = nullptr;
    std::vector<std::unique_ptr<QWidget>> opened;

private:
    common::WindowLauncher m_previous;
};

// The customers' report over periods 4-5: with unposted vouchers, with
// accounts summed to the first level, and plain (one row per period).
TEST_F(ItemDetailDrill, ARowSummedOverThePeriodsOpensTheLedgerOverThem) {
    const struct {
        const char* name;
        bool unposted, sumAccounts;
        bool range;  // the ledger over 4-5, else over the row's own period
    } cases[] = {
        {"unposted vouchers included", true, false, true},
        {"accounts summed to level 1", false, true, true},
        {"one row per period", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        SubLedgerLauncher::unloadFilter();
        auto* filter = new dlgObjFLT(*db);
        filter->classList()->setCurrentIndex(filter->classList()->findData(1));
        filter->setStartPeriod(4);
        filter->periodBox(1)->setText("5");
        filter->unpostedBox()->setChecked(c.unposted);
        filter->sumAccountsBox()->setChecked(c.sumAccounts);
        if (c.sumAccounts)
            filter->levelBox()->setText("1");
        frmObjSubRpt w(*db, filter);
        w.QueryItemDetailPages();
        ASSERT_GE(w.report().pageCount(), 1);
        ASSERT_GE(w.report().rowCount(), 1);
        LedgerGrid& g = w.screenGrid();
        g.setCurrentRow(g.fixedRows() + 1);
        w.drillDown();
        ASSERT_EQ(opened.size(), 1u);
        const SubLedgerFilter f = SubLedgerLauncher::filter().filter();
        const int own = w.report().row(0).period;
        EXPECT_EQ(f.startPeriod, c.range ? 4 : own);
        EXPECT_EQ(f.endPeriod, c.range ? 5 : own);
        EXPECT_EQ(f.includeUnposted, c.unposted);
        EXPECT_EQ(f.objFrom, QStringLiteral("C01"));
        opened.clear();
        OpenSubLedgerCount = 0;
    }
}

}  // namespace
}  // namespace qb::books
