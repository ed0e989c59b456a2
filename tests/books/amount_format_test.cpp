// One amount read the same way in every window: the set's setting whether
// vouchers keep decimals (GLPref FVchNeedDecimal, a null reading as on)
// decides the base-amount texts of the detail ledger, the general ledger,
// the journal and the printed voucher; the trial balance, the entry window
// and the posting summary write their own fixed formats.  Each case runs the
// real windows over a voucher saved and posted through the program.
#include "tests/books/ledger_fixture.h"

#include "books/balances/frmGenLdg.h"
#include "books/balances/frmTrialBal.h"
#include "books/shell/book_window.h"
#include "books/subledger/dlgSLFilter.h"
#include "books/subledger/frmSubLdg.h"
#include "books/shell/dlgSubLdg.h"
#include "common/commands/launch_plan.h"
#include "db/current_db.h"
#include "db/glpref.h"
#include "period/posting_run.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "voucher/frmVoucher.h"
#include "voucher/journal/frmJournal.h"
#include "voucher/print/page_common.h"
#include "voucher/voucher_handover.h"
#include "platform/entry_form/amount_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace qb::books {
namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// The texts a grid shows in its body rows.
QStringList Shown(const LedgerGrid& g) {
    QStringList out;
    for (int r = g.fixedRows() + 1; r <= g.rows(); ++r)
        for (int c = 1; c <= g.cols(); ++c)
            if (!g.colHidden(c))
                out << g.displayText(r, c);
    return out;
}

struct FormatCase {
    const char* name;
    const char* setting;  // SQL value of FVchNeedDecimal
    // What each window shows for the debit of 3,850.50 saved and posted.
    const char* ledger;   // detail ledger, general ledger, journal, printed voucher
    const char* trial;    // trial balance: two decimals always
    const char* entry;    // entry window: the box's fixed two decimals
    const char* posting;  // posting summary: two decimals, no separators
    const char* wrong;    // a text no window may show
};

class AmountFormats : public test::LedgerFixture, public testing::WithParamInterface<FormatCase> {
protected:
    void SetUp() override {
        LedgerFixture::SetUp();
        m_previousLauncher = common::InstallWindowLauncher([this](const common::LaunchPlan& plan) {
            QWidget* w = plan.create();
            if (!plan.filter(w)) {
                delete w;
                return common::LaunchOutcome::Cancelled;
            }
            opened.emplace_back(w);
            return common::LaunchOutcome::Opened;
        });
    }
    void TearDown() override {
        opened.clear();
        SubLedgerLauncher::unloadFilter();
        UnloadRowFilter();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        common::InstallWindowLauncher(m_previousLauncher);
        voucher::VoucherToOpen = {};
        LedgerFixture::TearDown();
    }
    // Presses OK in the filter dialog the opener shows next.
    static void AcceptNextFilter() {
        QTimer::singleShot(0, [] {
            QWidget* w = QApplication::activeModalWidget();
            ASSERT_TRUE(w);
            auto* ok = w->findChild<QPushButton*>(QStringLiteral("btnOK"));
            ASSERT_TRUE(ok);
            ok->click();
        });
    }
    std::vector<std::unique_ptr<QWidget>> opened;

private:
    common::WindowLauncher m_previousLauncher;
};

TEST_P(AmountFormats, EveryWindowReadsTheVoucherDecimalsSettingAlike) {
    const FormatCase& c = GetParam();
    ASSERT_TRUE(db->exec(QStringLiteral("UPDATE GLPref SET FVchNeedDecimal = %1").arg(QLatin1String(c.setting))).ok());
    voucher(1, 1, {{"1001", 3850.50, 0, u("收款")}, {"6001", 0, 3850.50, u("收款")}});
    // Journal (it lists the unposted vouchers).
    {
        voucher::frmJournal journal(*db);
        journal.BuildVoucherJournal();
        // Its debit column; the foreign-amount column keeps the typed
        // decimals whatever the setting.
        const LedgerGrid& g = journal.grid();
        ASSERT_GT(g.rows(), g.fixedRows());
        EXPECT_EQ(g.displayText(g.fixedRows() + 1, 21), QLatin1String(c.ledger));
    }
    const QString posting = period::RunPosting(*db, {}).summary;
    ASSERT_FALSE(posting.isEmpty()) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(posting.contains(u("表内借方金额合计：") + QLatin1String(c.posting))) << posting.toStdString();

    // Detail ledger.
    dlgSLFilter& d = SubLedgerLauncher::filter();
    SubLedgerFilter f = filter(QStringLiteral("1001"), QStringLiteral("1001"), 1, 1);
    d.applySnapshot(f);
    auto sub = std::make_unique<frmSubLdg>(*db, *scratch);
    sub->takeFilter();
    sub->RefreshSubLedger(0);
    const QStringList subTexts = Shown(sub->screenGrid());
    EXPECT_TRUE(subTexts.contains(QLatin1String(c.ledger))) << subTexts.join("|").toStdString();
    EXPECT_FALSE(subTexts.contains(QLatin1String(c.wrong))) << subTexts.join("|").toStdString();

    // General ledger and trial balance, through their openers.
    AcceptNextFilter();
    OpenGeneralLedger();
    AcceptNextFilter();
    OpenTrialBalance();
    ASSERT_EQ(opened.size(), 2u);
    const QStringList general = Shown(static_cast<BookWindow*>(opened[0].get())->screenGrid());
    EXPECT_TRUE(general.contains(QLatin1String(c.ledger))) << general.join("|").toStdString();
    EXPECT_FALSE(general.contains(QLatin1String(c.wrong))) << general.join("|").toStdString();
    const QStringList trial = Shown(static_cast<BookWindow*>(opened[1].get())->screenGrid());
    EXPECT_TRUE(trial.contains(QLatin1String(c.trial))) << trial.join("|").toStdString();

    // Entry window.
    voucher::VoucherToOpen = {};
    voucher::VoucherToOpen.mode = voucher::VoucherMode::View;
    voucher::VoucherToOpen.FPeriod = 1;
    voucher::VoucherToOpen.FGroup = u("记");
    voucher::VoucherToOpen.FNum = 1;
    voucher::frmVoucher entry(*db);
    ASSERT_TRUE(entry.loadVoucherWindow());
    EXPECT_EQ(entry.txtDebit[0]->text(), QLatin1String(c.entry));

    // Printed voucher.
    EXPECT_EQ(voucher::PageAmountText(*Money::fromDouble(3850.50), voucher::PageOptions::Read().needDecimal),
              QLatin1String(c.ledger));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, AmountFormats,
    testing::Values(FormatCase{"decimals_on", "1", "3,850.50", "3,850.50", "3850.50", "3850.50", "3,851"},
                    FormatCase{"decimals_null", "NULL", "3,850.50", "3,850.50", "3850.50", "3850.50", "3,851"},
                    FormatCase{"decimals_off", "0", "3,851", "3,851.00", "3851.00", "3851.00", "3,850.50"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qb::books
