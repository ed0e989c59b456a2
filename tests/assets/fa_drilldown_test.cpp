// The report window's drill-down: a change statement row opens the asset
// and depreciation sub-ledger of its scope in the same window; a sub-ledger
// row opens its change document for viewing or its voucher; the card
// printing command of the asset list.
#include "tests/assets/asset_fixture.h"
#include "tests/assets/report_windows.h"

#include "admin/manager_db.h"
#include "admin/users_groups.h"
#include "assets/cards/dlgPrintFACard.h"
#include "assets/changedoc/dlgFAVch.h"
#include "assets/depreciation_run.h"
#include "assets/reports/dlgFARptFilter.h"
#include "assets/reports/fa_scratch.h"
#include "assets/reports/frmFARpt.h"
#include "common/commands/launch_plan.h"
#include "db/scratch_db.h"
#include "platform/command_bar/command_bar.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "voucher/voucher_handover.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace qb::assets {
namespace {

using test::u;
using test::WhenModal;

class FADrillDown : public test::FAReportFixture {
protected:
    void SetUp() override {
        FAReportFixture::SetUp();
        if (HasFatalFailure())
            return;
        windows.install();
        ui.clearRecords();
    }
    void closeAll() { windows.close(); }
    frmFARpt* open(int report, std::function<void(dlgFARptFilter&)> set = {}) {
        WhenModal<dlgFARptFilter>([set](dlgFARptFilter& d) {
            if (set)
                set(d);
            d.btnOK->click();
        });
        OpenFAReport(report);
        auto windows = OpenFAReportWindows();
        return windows.empty() ? nullptr : windows.back();
    }
    // A posted other change of the value by 1000 with its voucher number
    // 记-9, written as the sub-ledger reads it: the document row the tests
    // open.  Kept by hand: the set has no change method to book a change
    // of the value, and a change of the life alone shows no row there.
    void valueChangePosted(const QString& id) {
        ASSERT_TRUE(db->exec("INSERT INTO FAVch (FPeriod, FType, FTypeNum, FAssetID, FOrgVal, FAccumDepr, FGroupID, "
                             "FStatus, FDeprMethod, FLife, FPosted, fDate, FGroup, FNum) VALUES (?, 2, 1, ?, ?, 0, 2, 1, "
                             "1, 60, 1, ?, ?, 9)",
                             {p, id, Money::units(1000), QDate(2024, 1, 20), u("记")})
                        .ok());
    }
    void asset(const char* id, int group) {
        test::AssetPlan a;
        a.id = QString::fromLatin1(id);
        a.group = group;
        addAsset(a);
    }
};

TEST_F(FADrillDown, ChangeStatementRowsOpenTheSubLedgerOfTheirScope) {
    asset("A01", 2);
    asset("A02", 3);
    enableSet();
    struct Case {
        const char* name;
        int scope;
        QString asset;
    };
    const Case cases[] = {{"total row", 0, QString()}, {"category subtotal", 1, QString()}, {"asset row", 3, "A02"}};
    for (const Case& c : cases) {
        frmFARpt* w = open(2);
        ASSERT_TRUE(w) << c.name;
        EXPECT_EQ(w->windowTitle(), u("固定资产变动情况表"));
        EXPECT_TRUE(w->bar()->isVisible("mnuView", "Voucher"));
        EXPECT_FALSE(w->bar()->isVisible("mnuFile", "PrintFACard"));
        LedgerGrid& g = w->screenGrid();
        const int h = g.fixedRows();
        ASSERT_GT(g.rows(), h + 2) << c.name;
        int row = g.rows();
        if (c.scope != 0) {
            for (int r = h + 1; r < g.rows(); ++r) {
                const QString code = g.cellText(r, 2).trimmed();
                if ((c.scope == 1 && code.isEmpty()) || (c.scope == 3 && code == c.asset)) {
                    row = r;
                    break;
                }
            }
            ASSERT_LT(row, g.rows()) << c.name;
        }
        g.setCurrentRow(row);
        Q_EMIT g.rowDoubleClicked(row);
        EXPECT_EQ(w->report(), 4) << c.name;
        EXPECT_EQ(w->windowTitle(), u("固定资产及累计折旧明细账"));
        const FAReportOptions o = FAReportLauncher::filter().options();
        EXPECT_EQ(o.scope, c.scope) << c.name;
        EXPECT_EQ(o.startPeriod, p);
        EXPECT_EQ(o.endPeriod, p);
        if (c.scope == 3) {
            EXPECT_EQ(o.startAsset, c.asset);
            EXPECT_EQ(o.endAsset, c.asset);
            EXPECT_EQ(w->pages().size(), 1u);
        }
        if (c.scope == 1) {
            EXPECT_EQ(w->pages().size(), 2u);
        }
        closeAll();
        FAReportLauncher::unloadFilter();
    }
}

// The change statement's drill keeps the window's own options: what a
// cancelled 过滤 left in the shared chooser does not come along.
TEST_F(FADrillDown, TheDrillTakesNothingACancelledFilterLeft) {
    asset("A01", 2);
    enableSet();
    frmFARpt* w = open(2);
    ASSERT_TRUE(w);
    ASSERT_FALSE(w->options().unposted);
    WhenModal<dlgFARptFilter>([](dlgFARptFilter& d) {
        d.selectReport(4);
        d.optUnposted->setChecked(true);
        d.btnCancel->click();
    });
    w->FilterCommand();
    LedgerGrid& g = w->screenGrid();
    ASSERT_GT(g.rows(), g.fixedRows());
    g.setCurrentRow(g.rows());
    Q_EMIT g.rowDoubleClicked(g.rows());
    ASSERT_EQ(w->report(), 4);
    EXPECT_FALSE(w->options().unposted);
    EXPECT_EQ(w->options().scope, 0);
    EXPECT_EQ(w->options().startPeriod, p);
}

TEST_F(FADrillDown, SubLedgerRowsOpenTheirDocumentOrVoucher) {
    asset("A01", 2);
    enableSet();
    ASSERT_EQ(RunDepreciation(*db, {}).end, RunEnd::Booked);
    valueChangePosted("A01");
    frmFARpt* w = open(4);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->bar()->caption("mnuView", "Voucher"), u("变动资料(&V)..."));
    LedgerGrid& g = w->screenGrid();
    int docRow = 0, voucherRow = 0, openingRow = 0;
    for (int r = g.fixedRows() + 1; r <= g.rows(); ++r) {
        const QString type = g.cellText(r, 2).trimmed(), number = g.cellText(r, 3).trimmed();
        if (type == QLatin1String("2"))
            docRow = r;
        else if (type == QLatin1String("255"))
            voucherRow = r;
        else if (number == QLatin1String("-1") && !openingRow)
            openingRow = r;
    }
    ASSERT_TRUE(docRow && voucherRow && openingRow);

    int shown = 0;
    voucher::VoucherKey seen;
    FAReportVoucherOpener before = InstallFAReportVoucherOpener([&] {
        ++shown;
        seen = voucher::VoucherToOpen;
    });
    voucher::VoucherToOpen = voucher::VoucherKey{voucher::VoucherMode::Edit, 9, u("收"), 77};

    // A row that stands for no document opens nothing.
    g.setCurrentRow(openingRow);
    EXPECT_TRUE(w->Bar_Click("Voucher"));
    EXPECT_EQ(shown, 0);

    // The depreciation voucher, for viewing; the caller's key comes back.
    g.setCurrentRow(voucherRow);
    Q_EMIT g.rowDoubleClicked(voucherRow);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(seen.mode, voucher::VoucherMode::View);
    EXPECT_EQ(seen.FPeriod, p);
    EXPECT_EQ(seen.FNum, g.cellText(voucherRow, 5).toInt());
    EXPECT_EQ(voucher::VoucherToOpen.FNum, 77);
    EXPECT_EQ(voucher::VoucherToOpen.FGroup, u("收"));

    // The change document, in the view mode.
    int mode = -1;
    FAChangeKey key;
    WhenModal<dlgFAVch>([&](dlgFAVch& d) {
        mode = d.kind().mode;
        key = FAChangeToOpen;
        d.reject();
    });
    g.setCurrentRow(docRow);
    Q_EMIT g.rowDoubleClicked(docRow);
    EXPECT_EQ(mode, ChangeMode::View);
    EXPECT_EQ(key.FPeriod, p);
    EXPECT_EQ(key.type, 2);
    EXPECT_EQ(key.number, 1);
    EXPECT_EQ(shown, 1);
    InstallFAReportVoucherOpener(before);
}

TEST_F(FADrillDown, WithoutTheRightNothingOpens) {
    asset("A01", 2);
    enableSet();
    valueChangePosted("A01");
    // A clerk who may open the asset reports but not the change documents.
    logOnAsClerk({{112, 0, 2}});
    ASSERT_FALSE(HasFatalFailure());
    frmFARpt* w = open(4);
    ASSERT_TRUE(w);
    LedgerGrid& g = w->screenGrid();
    int docRow = 0;
    for (int r = g.fixedRows() + 1; r <= g.rows(); ++r)
        if (g.cellText(r, 2).trimmed() == QLatin1String("2"))
            docRow = r;
    ASSERT_TRUE(docRow);
    // Whatever would open is closed at once and counted.
    int shown = 0;
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (auto* d = QApplication::activeModalWidget()) {
            ++shown;
            d->close();
        }
    });
    guard.start(20);
    ui.clearRecords();
    g.setCurrentRow(docRow);
    Q_EMIT g.rowDoubleClicked(docRow);
    guard.stop();
    EXPECT_EQ(shown, 0);
    ASSERT_FALSE(ui.boxes().empty());
    EXPECT_TRUE(ui.lastBox().prompt.startsWith(u("没有权限［"))) << ui.lastBox().prompt.toStdString();
}

TEST_F(FADrillDown, AssetListOffersCardPrinting) {
    asset("A01", 2);
    enableSet();
    frmFARpt* w = open(0);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->bar()->isVisible("mnuFile", "PrintFACard"));
    EXPECT_FALSE(w->bar()->isVisible("mnuView", "Voucher"));
    EXPECT_TRUE(w->toolEnabled("PrintFACard"));
    bool shownDialog = false;
    WhenModal<dlgPrintFACard>([&](dlgPrintFACard& d) {
        shownDialog = true;
        EXPECT_EQ(d.windowTitle(), u("固定资产卡片打印"));
        d.btnCancel->click();
    });
    EXPECT_TRUE(w->Bar_Click("PrintFACard"));
    EXPECT_TRUE(shownDialog);
    // The double-click on the list does nothing.
    LedgerGrid& g = w->screenGrid();
    g.setCurrentRow(g.fixedRows() + 1);
    Q_EMIT g.rowDoubleClicked(g.fixedRows() + 1);
    EXPECT_EQ(w->report(), 0);
}

}  // namespace
}  // namespace qb::assets
