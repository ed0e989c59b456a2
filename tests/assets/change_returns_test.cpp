// Coming back to what a change document already holds: an asset of the
// batch shown again keeps the change the user chose for it, and a stored
// document opened to be changed books its voucher afresh instead of beside
// the lines the save made.
#include "tests/assets/change_fixture.h"
#include "tests/support/query_rows.h"

#include "assets/changedoc/change_load.h"
#include "assets/changedoc/change_voucher.h"
#include "assets/changedoc/dlgFAVch.h"
#include "assets/code_tables.h"
#include "common/coded_list_widgets.h"
#include "common/ui_service.h"
#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/date_box.h"
#include "voucher/frmVoucher.h"
#include "voucher/voucher_handover.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace qb::assets {
namespace {

using test::m;
using test::u;

class ChangeReturns : public test::ChangeDocumentFixture {
protected:
    void SetUp() override {
        ChangeDocumentFixture::SetUp();
        if (HasFatalFailure())
            return;
        auto cat = SaveCategory(*db, 0, u("房屋"), 1, 0);
        ASSERT_TRUE(cat.ok() && cat->saved);
        otherCategory = cat->id;
        ui.clearRecords();
    }

    void addPlain(const QString& id, const char* accum = "0") {
        test::AssetPlan plan;
        plan.id = id;
        plan.group = category;
        plan.accum = accum;
        plan.drift = false;
        addAsset(plan);
    }

    // Opens the window by the contract, as the change journal does.
    std::unique_ptr<dlgFAVch> open(int mode, int type, FAChangeKey key = {}) {
        voucher::FAChangeMode = std::int16_t(mode);
        FAChangeType = type;
        key.mode = mode;
        FAChangeToOpen = key;
        auto w = std::make_unique<dlgFAVch>(*db, false);
        w->activate();
        return w;
    }

    template <class W>
    static W* child(QWidget& w, const char* name) {
        auto* c = w.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    // 确定, saying no should the voucher be refused and its editing offered.
    bool okWithoutEditingTheVoucher(dlgFAVch& w) {
        ui.clearRecords();
        ui.answer(common::MsgResult::No);
        const bool saved = w.ok();
        EXPECT_FALSE(ui.prompts().contains(u("记账凭证中含有错误，是否现在修改记账凭证？")))
            << ui.prompts().join("|").toStdString();
        return saved;
    }

    // The entry window the voucher button opens, closed without saving.
    static void closeEntryWindowWhenShown() {
        QTimer::singleShot(0, [] {
            if (auto* entry = qobject_cast<voucher::frmVoucher*>(QApplication::activeModalWidget()))
                entry->close();
        });
    }

    QString rows(const QString& sql, const Params& params = {}) {
        return test::QueryRows(*db, sql, params, QStringLiteral("/")).join(QLatin1Char(' '));
    }
    QString voucherLines() {
        return rows("SELECT FAcctID, FDebit, FCredit FROM GLVch WHERE FPeriod = ? ORDER BY FGroup, FNum, FEntryID",
                    {period});
    }
    static QString bufferLines() {
        QStringList out;
        for (const voucher::VoucherEntry& e : voucher::SharedVoucherEntries)
            out << e.FAcctID + QLatin1Char('/') + e.FModule + QLatin1Char('/') + e.FDebit.toString(0) +
                       QLatin1Char('/') + e.FCredit.toString(0);
        return out.join(QLatin1Char(' '));
    }

    int otherCategory = 0;
};

// ---- the change chosen for an asset of a new other change ------------------------

TEST_F(ChangeReturns, ANewOtherChangeShowsTheChangeChosenForEachAssetAgain) {
    addPlain("A1");
    addPlain("A2");
    enableSet();
    auto w = open(ChangeMode::New, 2);
    w->validateShown = [] { return true; };
    auto* code = child<QLineEdit>(*w, "txtAssetID");
    auto* group = child<QComboBox>(*w, "lstGroupAlter");
    auto* status = child<QComboBox>(*w, "lstStatusAlter");
    auto* dept = child<QComboBox>(*w, "lstDeptAlter");
    auto* expense = child<QLineEdit>(*w, "txtExpenseAcctIDAlter");
    auto* method = child<QComboBox>(*w, "lstDeprMethodAlter");
    code->setText("A1");
    w->assetCodeLeft();
    // The change starts as the asset is.
    ASSERT_EQ(group->currentData().toInt(), category);
    ASSERT_EQ(common::ListItemKey(dept).trimmed().toStdString(), "01");
    ASSERT_EQ(expense->text().toStdString(), "5591");

    // The user's change of A1.
    group->setCurrentIndex(group->findData(otherCategory));
    status->setCurrentIndex(1);
    common::SelectItemListByCode(dept, "02");
    expense->setText("5592");
    method->setCurrentIndex(4);
    auto* alter = child<QComboBox>(*w, "lstAlter");
    alter->setCurrentIndex(alter->findData(addMethod));

    w->addAsset(false);
    code->setText("A2");
    w->assetCodeLeft();
    EXPECT_EQ(group->currentData().toInt(), category);  // A2 as it is
    EXPECT_EQ(common::ListItemKey(dept).trimmed().toStdString(), "01");

    // Every road back to A1 shows its change, and the page of the asset as
    // it is still shows it as it is.
    const struct {
        const char* road;
        std::function<void()> go;
    } roads[] = {
        {"the batch list", [&] { w->switchAsset(0); }},
        {"the code box left again", [&] {
             code->setText("A1");
             w->assetCodeLeft();
         }},
    };
    for (const auto& r : roads) {
        r.go();
        EXPECT_EQ(code->text().toStdString(), "A1") << r.road;
        EXPECT_EQ(group->currentData().toInt(), otherCategory) << r.road;
        EXPECT_EQ(status->currentIndex(), 1) << r.road;
        EXPECT_EQ(common::ListItemKey(dept).trimmed().toStdString(), "02") << r.road;
        EXPECT_EQ(expense->text().toStdString(), "5592") << r.road;
        EXPECT_EQ(method->currentIndex(), 4) << r.road;
        EXPECT_EQ(child<QComboBox>(*w, "lstGroup")->currentData().toInt(), category) << r.road;
        EXPECT_EQ(common::ListItemKey(child<QComboBox>(*w, "lstDept")).trimmed().toStdString(), "01") << r.road;
    }

    // The document stores the change the user chose.
    ui.clearRecords();
    ASSERT_TRUE(w->ok()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(rows("SELECT FAssetID, FGroupID = " + QString::number(otherCategory) +
                   ", FStatus, FDeprMethod FROM FAVch WHERE FType = 2 AND FAssetID = 'A1'")
                  .toStdString(),
              "A1/1/2/4");
    EXPECT_EQ(rows("SELECT FDeptID, FRate FROM FAVchDept WHERE FAssetID = 'A1'").toStdString(), "02/100");
    EXPECT_EQ(rows("SELECT FExpenseAcctID, FRate FROM FAVchExpense WHERE FAssetID = 'A1'").toStdString(), "5592/100");
}

// The captions of a split's single value grey with its boxes when several
// rows are chosen.
TEST_F(ChangeReturns, CaptionsGreyWithTheBoxesTheyName) {
    addPlain("A1");
    enableSet();
    auto w = open(ChangeMode::New, 0);
    const struct {
        const char* many;
        const char* one;
        std::vector<const char*> captions;
    } splits[] = {
        {"optMoreExpense", "optOneExpense", {"lblExpenseAcct", "lblExpenseAcctName"}},
        {"optMoreCyService", "optOneCyService", {"lblCyService", "lblOrgValService"}},
    };
    for (const auto& s : splits) {
        child<QRadioButton>(*w, s.many)->click();
        for (const char* c : s.captions)
            EXPECT_FALSE(child<QLabel>(*w, c)->isEnabled()) << c;
        child<QRadioButton>(*w, s.one)->click();
        for (const char* c : s.captions)
            EXPECT_TRUE(child<QLabel>(*w, c)->isEnabled()) << c;
    }
    auto o = open(ChangeMode::New, 2);
    child<QLineEdit>(*o, "txtAssetID")->setText("A1");
    o->assetCodeLeft();
    for (bool many : {true, false}) {
        child<QRadioButton>(*o, many ? "optMoreCyAlter" : "optOneCyAlter")->click();
        child<QRadioButton>(*o, many ? "optMoreExpenseAlter" : "optOneExpenseAlter")->click();
        for (const char* c : {"lblOrgValAlter", "lblExpenseAcctAlter"})
            EXPECT_EQ(child<QLabel>(*o, c)->isEnabled(), !many) << c;
    }
}

// ---- a stored document's voucher when its amounts change ----------------------------

TEST_F(ChangeReturns, AModifiedAdditionBooksItsCounterLineAfresh) {
    voucher::FAChangeMode = 1;
    FAChangeType = 0;
    FAChangeToOpen = {};
    {
        dlgFAVch w(*db, false);
        w.activate();
        auto set = [&](const char* name, const QString& text) { child<QLineEdit>(w, name)->setText(text); };
        set("txtAssetID", "V1");
        set("txtAssetName", u("电脑"));
        set("txtAssetAcct", "160102");
        set("txtDeprAcct", "1698");
        set("txtExpenseAcctID", "5591");
        set("txtLife", "36");
        child<DateBox>(w, "txtDate")->setDate(QDate(2024, 1, 20));
        auto* group = child<QComboBox>(w, "lstGroup");
        group->setCurrentIndex(group->findData(category));
        child<QComboBox>(w, "lstDept")->setCurrentIndex(0);
        auto* alter = child<QComboBox>(w, "lstAlter");
        alter->setCurrentIndex(alter->findData(addMethod));
        child<AmountBox>(w, "txtOrgValService")->setValue(m("3600"));
        closeEntryWindowWhenShown();
        w.showDocumentVoucher();
        // Two lines of the user's own, as the entry window hands them back.
        for (const auto& [account, debit, credit] : {std::tuple{"5591", "50", "0"}, std::tuple{"5592", "0", "50"}}) {
            voucher::InsertVoucherEntry(voucher::SharedVoucherHeader, voucher::SharedVoucherEntries,
                                        int(voucher::SharedVoucherEntries.size()));
            voucher::SharedVoucherEntries.back().FAcctID = QString::fromLatin1(account);
            voucher::SharedVoucherEntries.back().FDebit = m(debit);
            voucher::SharedVoucherEntries.back().FCredit = m(credit);
        }
        ASSERT_TRUE(okWithoutEditingTheVoucher(w)) << ui.prompts().join("|").toStdString();
    }
    ASSERT_EQ(voucherLines().toStdString(), "160102/3600.0000/0.0000 5591/50.0000/0.0000 5592/0.0000/50.0000 2202/0.0000/3600.0000");

    // 确定 after a change of the value: one counter line, of the new value.
    {
        auto w = open(ChangeMode::Modify, 0, {ChangeMode::Modify, period, 0, 1});
        child<AmountBox>(*w, "txtOrgValService")->setValue(m("4800"));
        ASSERT_TRUE(okWithoutEditingTheVoucher(*w)) << ui.prompts().join("|").toStdString();
    }
    EXPECT_EQ(voucherLines().toStdString(), "160102/4800.0000/0.0000 5591/50.0000/0.0000 5592/0.0000/50.0000 2202/0.0000/4800.0000");

    // The voucher button of a changed value books the voucher afresh, the
    // user's lines after it.
    {
        auto w = open(ChangeMode::Modify, 0, {ChangeMode::Modify, period, 0, 1});
        child<AmountBox>(*w, "txtOrgValService")->setValue(m("6000"));
        closeEntryWindowWhenShown();
        w->showDocumentVoucher();
        EXPECT_EQ(bufferLines().toStdString(), "160102/FA/6000/0 2202//0/6000 5591//50/0 5592//0/50");
        ASSERT_TRUE(okWithoutEditingTheVoucher(*w)) << ui.prompts().join("|").toStdString();
    }
    EXPECT_EQ(voucherLines().toStdString(), "160102/6000.0000/0.0000 5591/50.0000/0.0000 5592/0.0000/50.0000 2202/0.0000/6000.0000");
}

// A stored other change whose entered adjustment of accumulated
// depreciation changes books its expense lines afresh with the adjustment.
TEST_F(ChangeReturns, AModifiedOtherChangeBooksItsExpenseLinesAfresh) {
    test::AssetPlan plan;
    plan.id = "O1";
    plan.group = category;
    plan.accum = "1200";
    plan.periods = 6;
    plan.drift = false;
    plan.expense = {{"5591", 0, "*", 60}, {"5592", 0, "*", 40}};
    addAsset(plan);
    enableSet();
    AssetChangeRecord o;
    ASSERT_TRUE(ReadAssetBalance(*db, ctx, ChangeKind{ChangeMode::New, 2}, period, "O1", o));
    o.FChangeDate = QDate(2024, 1, 20);
    o.FAssetAcID = "160102";
    o.FAlterID = addMethod;
    o.FAccumDeprAlter = m("300");
    ChangeBatch b = batchOf({o}, {"O1"});
    ASSERT_TRUE(buildAndSave(b, ChangeMode::New, 2)) << ui.prompts().join("|").toStdString();
    ASSERT_EQ(voucherLines().toStdString(), "1698/0.0000/300.0000 5591/180.0000/0.0000 5592/120.0000/0.0000");

    auto w = open(ChangeMode::Modify, 2, {ChangeMode::Modify, period, 2, 1});
    child<AmountBox>(*w, "txtAccumDeprAlter")->setValue(m("500"));
    ASSERT_TRUE(okWithoutEditingTheVoucher(*w)) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(voucherLines().toStdString(), "1698/0.0000/500.0000 5591/300.0000/0.0000 5592/200.0000/0.0000");
}

}  // namespace
}  // namespace qb::assets
