// The serial number (顺序号) of a stored voucher in the entry window: it is
// read from the voucher's entry-0 row whichever road opens the voucher, and
// an edit saves it again instead of taking a new one.

#include "tests/voucher/store_fixture.h"
#include "tests/support/typing.h"
#include "tests/voucher/voucher_window.h"

#include "voucher/frmVoucher.h"
#include "voucher/journal/dlgVchGoto.h"
#include "voucher/journal/frmJournal.h"
#include "voucher/store/voucher_store.h"

#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/integer_box.h"
#include "platform/ledger_grid/ledger_grid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace qb::test {
namespace {

using voucher::frmVoucher;
namespace VoucherMode = voucher::VoucherMode;

class EntrySerialTest : public VoucherStoreFixture {
protected:
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        setPref("FGroupVch", true);
        setPref("FAddAfterSave", true);
        ASSERT_TRUE(db->exec("DELETE FROM GLVchGroup WHERE FGroup <> ?", {QStringLiteral("记")}).ok());
    }
    void TearDown() override {
        voucher::InstallJournalVoucherOpener({});
        VoucherStoreFixture::TearDown();
    }

    static void type(QWidget* cell, const QString& text) { TypeInto(cell, text); }
    std::unique_ptr<frmVoucher> openWindow(int mode, int number = 0) {
        std::unique_ptr<frmVoucher> w;
        OpenVoucherWindow(w, *db, {mode, 1, number ? QStringLiteral("记") : QString(), number});
        return w;
    }
    static void close(frmVoucher& w) {
        w.FillingControls = true;
        w.SetModified(false);
        w.close();
    }
    // What a window showed of the voucher, then its summary changed and saved.
    struct Seen {
        int number = 0;
        std::int32_t headerSerial = -1;
        std::int64_t boxSerial = -1;
        bool saved = false;
    };
    static Seen editSummary(frmVoucher& w, const QString& added) {
        Seen seen{w.VchHeader.FNum, w.VchHeader.FSerialNum, w.txtSerialNum->value(), false};
        type(w.txtExp[0], added);
        w.runTool("Save");
        seen.saved = !w.IsModified();
        return seen;
    }
    std::int64_t serialOf(int number) {
        return count("SELECT count(DISTINCT FSerialNum) * 1000 + max(FSerialNum) FROM GLVch WHERE FNum = ?",
                     {number});
    }
};

TEST_F(EntrySerialTest, AnEditedVoucherKeepsItsSerialNumberByEveryRoad) {
    auto w = openWindow(VoucherMode::New);
    for (int i = 1; i <= 3; ++i) {
        type(w->txtExp[0], QStringLiteral("付款%1").arg(i));
        type(w->txtAcctID[0], "5501");
        type(w->txtDebit[0], QString::number(10 * i));
        type(w->txtExp[1], QStringLiteral("付款%1").arg(i));
        type(w->txtAcctID[1], "100201");
        type(w->txtCredit[1], QString::number(10 * i));
        w->runTool("Save");
        ASSERT_EQ(count("SELECT count(DISTINCT FNum) FROM GLVch"), i) << ui.prompts().join("|").toStdString();
    }
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(serialOf(n), 1000 + n) << n;  // one serial per voucher, 1, 2, 3

    // 跳转到 from the new voucher on screen: the second window shows the
    // stored serial and the edit keeps it.
    Seen byGoto;
    RunGotoCommand(*w, 2, [&](frmVoucher& second) {
        byGoto = editSummary(second, QStringLiteral("甲"));
        close(second);
    });
    EXPECT_EQ(byGoto.number, 2);
    EXPECT_EQ(byGoto.headerSerial, 2);
    EXPECT_EQ(byGoto.boxSerial, 2);
    EXPECT_TRUE(byGoto.saved) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FNum = 2 AND FEntryID = 0 AND FExp = ?",
                    {QStringLiteral("付款2甲")}),
              1);
    EXPECT_EQ(serialOf(2), 1002);
    close(*w);
    w.reset();

    // 修改 in the journal, then 审核 there: the same serial each time.
    std::vector<Seen> opened;
    voucher::InstallJournalVoucherOpener([&](QPushButton*) {
        auto v = std::make_unique<frmVoucher>(*db);
        ASSERT_TRUE(v->loadVoucherWindow());
        v->show();
        QApplication::setActiveWindow(v.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(v.get()));
        if (v->mode() == VoucherMode::Edit)
            opened.push_back(editSummary(*v, QStringLiteral("乙")));
        else
            opened.push_back({v->VchHeader.FNum, v->VchHeader.FSerialNum, v->txtSerialNum->value(), false});
        close(*v);
    });
    voucher::frmJournal journal(*db);
    journal.BuildVoucherJournal();
    journal.grid().setCurrentRow(4);  // two heading rows, then two rows per voucher
    ASSERT_EQ(journal.currentVoucher()->number, 2);
    ASSERT_TRUE(journal.runCommand(QStringLiteral("Modify")));
    // The saved edit gave the voucher new rows: the list is built again, as
    // the journal does when it is next activated.
    ASSERT_TRUE(journal.runCommand(QStringLiteral("Refresh")));
    journal.grid().setCurrentRow(4);
    ASSERT_EQ(journal.currentVoucher()->number, 2);
    ASSERT_TRUE(journal.runCommand(QStringLiteral("Check")));
    ASSERT_EQ(opened.size(), 2u) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(opened[0].number, 2);
    EXPECT_EQ(opened[0].headerSerial, 2);
    EXPECT_EQ(opened[0].boxSerial, 2);
    EXPECT_TRUE(opened[0].saved);
    EXPECT_EQ(opened[1].number, 2);
    EXPECT_EQ(opened[1].boxSerial, 2);  // the check window
    EXPECT_EQ(serialOf(2), 1002);
    EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FNum = 2 AND FEntryID = 0 AND FExp = ?",
                    {QStringLiteral("付款2甲乙")}),
              1);
}

TEST_F(EntrySerialTest, ABlankStoredSerialShowsAsOne) {
    storeNumbers(QStringLiteral("记"), {5});
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FSerialNum = NULL").ok());
    auto w = openWindow(VoucherMode::Edit, 5);
    EXPECT_EQ(w->VchHeader.FSerialNum, 1);
    EXPECT_EQ(w->txtSerialNum->value(), 1);
    close(*w);
}

}  // namespace
}  // namespace qb::test
