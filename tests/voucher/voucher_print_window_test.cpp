// The receipt and notice window and the batch print dialog, offscreen: what
// their previews lay out (a recording print host stands in for Qt's preview).
#include "tests/voucher/store_fixture.h"

#include "platform/ledger_grid/ledger_grid.h"
#include "platform/ledger_grid/ledger_page_source.h"
#include "voucher/print/dlgPrintVch.h"
#include "voucher/print/frmVoucherGZ.h"
#include "voucher/print/voucher_print_format.h"
#include "voucher/store/voucher_store.h"

#include <QCheckBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace qb::voucher {
namespace {

// Lays out every page of what is printed or previewed, as the Qt host would.
class RecordingHost : public LedgerPrintHost {
public:
    bool pageSetup(LedgerGrid&) override { return false; }
    bool print(LedgerGrid&, int) override { return false; }
    void preview(LedgerGrid&) override {}
    bool printPages(LedgerPageSource& source, int action, QWidget*) override {
        actions.push_back(action);
        record(source);
        return !pages.empty();
    }
    void previewPages(LedgerPageSource& source, QWidget*) override {
        actions.push_back(PrintAction::Preview);
        record(source);
    }
    void record(LedgerPageSource& source) {
        pages.clear();
        const int n = source.pageCount();
        for (int i = 0; i < n; ++i)
            pages.push_back(source.page(i));
    }
    std::vector<int> actions;
    std::vector<LedgerPage> pages;
};

class VoucherPrintWindows : public test::VoucherStoreFixture {
protected:
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        if (HasFatalFailure()) return;
        m_previous = InstallLedgerPrintHost(&host);
        setPref("fModifyVchNum", true);
        ReceiptPrintMode = false;
        ReceiptTickCount = 0;
        RegionalVoucherPrint = false;
        ASSERT_TRUE(db->exec(
            "INSERT INTO GLPrnFormat (FNote, fType, FID, FName, FDefaultID, FUnit, FW1, FW2, FW3, FW4, FW5, FW6, "
            "FW7, FLeftMargin, FRightMargin, FTopMargin, FBottomMargin, FHLine, FLinesPerNote, FH0, FH1, FH2, FH3, "
            "FEntryBorder, FFrameBorder, FPrintQty, FPrintFcy, FPrnAcctLevel, FIncludeObj, FCataID) VALUES "
            "(0, -1, 1, '新增格式', 1, 0, 1400, 2400, 800, 1400, 1200, 1400, 1400, 1440, 720, 720, 720, 450, 5, "
            "360, 360, 720, 360, 50, 30, 0, 0, -1, 1, -1)")
                        .ok());
        // 记-12 of five entries: four debits of 10 … 40 on 1001, the credit on 1002.
        VoucherHeader h = header("记", 12);
        std::vector<VoucherEntry> e;
        for (int k = 1; k <= 4; ++k) {
            e.push_back(entry("1001", Money::units(10 * k), Money()));
            e.back().FExp = QStringLiteral("第%1笔").arg(k);
        }
        e.push_back(entry("1002", Money(), Money::units(100)));
        e.back().FExp = QStringLiteral("第5笔");
        ASSERT_EQ(save(VoucherMode::New, h, e), 0);
        VoucherToOpen = VoucherKey{VoucherMode::View, 1, QStringLiteral("记"), 12};
    }
    void TearDown() override {
        InstallLedgerPrintHost(m_previous);
        VoucherStoreFixture::TearDown();
    }
    RecordingHost host;

private:
    LedgerPrintHost* m_previous = nullptr;
};

TEST_F(VoucherPrintWindows, ReceiptPreviewPrintsOnePagePerTickedEntry) {
    frmVoucherGZ window(*db, true);
    window.loadVoucher({}, {});
    ASSERT_EQ(window.entries().size(), 5u);
    EXPECT_EQ(window.txtExp[0]->text(), QString::fromUtf8("第1笔"));
    for (int row : {1, 2, 4})
        window.Check[row]->click();
    EXPECT_EQ(ReceiptTickCount, 3);
    EXPECT_TRUE(ReceiptPrintMode);

    window.runTool(QStringLiteral("PrintPreview"));
    ASSERT_EQ(host.pages.size(), 3u);
    const LedgerPage& second = host.pages[1];
    EXPECT_TRUE(second.findText(QString::fromUtf8("记字第12号（2/3）")));
    EXPECT_TRUE(second.findText(QString::fromUtf8("收 据")));
    EXPECT_TRUE(second.findText(QString::fromUtf8("收/缴款人:")));
    EXPECT_TRUE(second.findText(QString::fromUtf8("第3笔")));
    EXPECT_TRUE(host.pages[2].findText(QString::fromUtf8("第5笔")));
    EXPECT_TRUE(host.pages[2].findText(QStringLiteral("100.00")));
    // The blank receipt widths were filled from the standard widths.
    auto format = LoadDefaultVoucherFormat(*db);
    ASSERT_TRUE(format);
    EXPECT_EQ(format->fww, (std::array<int, 4>{1400, 3600, 3600, 1400}));

    // Unticking all goes back to the whole voucher in the standard layout.
    for (int row : {1, 2, 4})
        window.Check[row]->click();
    EXPECT_EQ(ReceiptTickCount, 0);
    EXPECT_FALSE(ReceiptPrintMode);
    window.runTool(QStringLiteral("PrintPreview"));
    ASSERT_EQ(host.pages.size(), 1u);
    EXPECT_TRUE(host.pages[0].findText(QString::fromUtf8("记  账  凭  证")));
}

TEST_F(VoucherPrintWindows, NoticeDiffersOnlyInTitleAndSignature) {
    {
        frmVoucherGZ window(*db, false);
        window.loadVoucher({}, {});
        window.Check[0]->click();
        window.runTool(QStringLiteral("PrintPreview"));
        ASSERT_EQ(host.pages.size(), 1u);
        EXPECT_TRUE(host.pages[0].findText(QString::fromUtf8("通  知  单")));
        EXPECT_TRUE(host.pages[0].findText(QString::fromUtf8("经办：")));
        EXPECT_FALSE(host.pages[0].findText(QString::fromUtf8("收/缴款人:")));
    }
    // Closing the window clears the print state every job reads.
    EXPECT_FALSE(ReceiptPrintMode);
    EXPECT_EQ(ReceiptTickCount, 0);
    EXPECT_FALSE(PrintAsReceipt);
}

TEST_F(VoucherPrintWindows, UnreadableVoucherShowsEmptyAndWritesNothing) {
    VoucherToOpen = VoucherKey{VoucherMode::Edit, 1, QStringLiteral("记"), 99};
    const auto serial = count("SELECT COALESCE(MAX(FVchSerialNum), 0) FROM GLVchSerialNum");
    const auto groups = count("SELECT COUNT(*) FROM GLVchGroup");
    frmVoucherGZ window(*db, true);
    window.loadVoucher({}, {});
    EXPECT_TRUE(window.entries().empty());
    EXPECT_FALSE(window.Check[0]->isEnabled());
    EXPECT_EQ(VoucherToOpen.mode, VoucherMode::Edit);
    EXPECT_EQ(count("SELECT COALESCE(MAX(FVchSerialNum), 0) FROM GLVchSerialNum"), serial);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVchGroup"), groups);
}

TEST_F(VoucherPrintWindows, TicksFollowTheirEntriesWhenScrolling) {
    VoucherHeader h = header("记", 13);
    std::vector<VoucherEntry> e;
    for (int k = 1; k <= 7; ++k)
        e.push_back(entry("1001", Money::units(k), Money()));
    e.push_back(entry("1002", Money(), Money::units(28)));
    VoucherToOpen.mode = VoucherMode::New;  // the entry window's own copy
    frmVoucherGZ window(*db, true);
    window.loadVoucher(h, e);
    ASSERT_TRUE(window.sbEntry->isEnabled());
    window.Check[4]->click();  // entry 5
    window.sbEntry->setValue(3);
    EXPECT_TRUE(window.Check[1]->isChecked());  // entry 5 now shows in row 1
    EXPECT_FALSE(window.Check[4]->isChecked());
    EXPECT_EQ(ReceiptTickCount, 1);
    EXPECT_TRUE(window.ticks()[4]);
}

TEST_F(VoucherPrintWindows, BatchDialogPreviewsWhatTheJournalLists) {
    ASSERT_TRUE(db->exec("INSERT INTO GLVchFilter (FUID, FPeriod, FGroup, FNum) VALUES (31, 1, '记', 12)").ok());
    dlgPrintVch dialog(*db, 31);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("打印记账凭证"));
    EXPECT_FALSE(dialog.chkUseNotePrint->isVisible());
    QTest::mouseClick(dialog.btnPrintPreview, Qt::LeftButton);
    ASSERT_EQ(host.pages.size(), 1u);
    EXPECT_EQ(host.actions.back(), PrintAction::Preview);
    EXPECT_TRUE(host.pages[0].findText(QString::fromUtf8("记字第12号（1/1）")));
    QTest::mouseClick(dialog.btnPrint, Qt::LeftButton);
    EXPECT_EQ(host.actions.back(), PrintAction::MenuPrint);

    dlgPrintVch empty(*db, 32);
    QTest::mouseClick(empty.btnPrintPreview, Qt::LeftButton);
    EXPECT_EQ(ui.prompts().back(), QString::fromUtf8("要打印的凭证数为零。"));
}

}  // namespace
}  // namespace qb::voucher
