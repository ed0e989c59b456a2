// The currency an entry takes from its account, and the rate a currency
// chosen on a line gets, in the entry window on a set made by
// CreateAccountSet, with its currencies and accounts added through the
// currency and account editors' own rules.

#include "basedata/account_maintenance.h"
#include "basedata/currency_maintenance.h"
#include "common/app_session.h"
#include "db/current_db.h"
#include "platform/entry_form/amount_box.h"
#include "tests/support/typing.h"
#include "tests/voucher/store_fixture.h"
#include "tests/voucher/voucher_window.h"
#include "voucher/frmVoucher.h"
#include "voucher/store/voucher_store.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace qb::test {
namespace {

using voucher::frmVoucher;
namespace VoucherMode = voucher::VoucherMode;

class AccountCurrencyTest : public VoucherStoreFixture {
protected:
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        if (HasFatalFailure())
            return;
        base = common::CurrentSession.baseCurrency;
        for (const auto& [code, name, rate] :
             {std::tuple{"USD", "美元", 6.8}, std::tuple{"EUR", "欧元", 7.5}}) {
            basedata::CurrencyRecord c;
            c.code = QString::fromUtf8(code);
            c.name = QString::fromUtf8(name);
            c.rate = rate;
            auto r = basedata::AddCurrency(*db, c);
            ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
        }
        // Bank accounts kept in one foreign currency each, and 1122 in all.
        for (const auto& [code, name, currency] :
             {std::tuple{"100202", "中行美元户", "USD"}, std::tuple{"100203", "中行欧元户", "EUR"}}) {
            basedata::AccountRecord a = basedata::ProposeChildAccount(*db, QStringLiteral("1002"));
            a.code = QString::fromLatin1(code);
            a.name = QString::fromUtf8(name);
            a.forCy = QString::fromLatin1(currency);
            auto r = basedata::AddAccount(*db, a);
            ASSERT_TRUE(r.ok()) << code << " " << r.error().text.toStdString();
        }
        auto receivable = basedata::ReadAccount(*db, QStringLiteral("1122"));
        ASSERT_TRUE(receivable.ok() && receivable->has_value());
        basedata::AccountRecord all = **receivable;
        all.forCy = QStringLiteral("*");
        all.group = 101;  // the shared fixture writes the account without one
        auto r = basedata::ModifyAccount(*db, QStringLiteral("1122"), all);
        ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
        setPref("FGroupVch", true);
        setPref("FConverseCal", false);
        ui.clearRecords();
    }
    void TearDown() override {
        CloseVoucherWindow(w);
        VoucherStoreFixture::TearDown();
    }

    frmVoucher& open(int mode, int number = 0) {
        CloseVoucherWindow(w);
        return OpenVoucherWindow(w, *db, {mode, 1, QStringLiteral("记"), number});
    }
    // Types over what the cell holds, as a user selecting it first.
    void retype(QLineEdit* cell, const QString& text) {
        ClickInto(cell);
        cell->selectAll();
        TypeKeys(cell, text);
    }
    // Voucher 记1 of period 1: row 0 on `account` (in `currency` at `rate`
    // with the foreign amount `foreign`, or the base currency), 100201 on
    // the other side.
    void storeVoucher(const QString& account, Money amount, const QString& currency = {}, double rate = 1,
                      Money foreign = {}) {
        auto h = header(QStringLiteral("记"), 1);
        auto d = entry(account, amount, {});
        if (!currency.isEmpty()) {
            d.FCyID = currency;
            d.FExchRate = rate;
            d.FFcyAmt = foreign;
        }
        std::vector<voucher::VoucherEntry> e = {d, entry("100201", {}, amount)};
        setPref("fModifyVchNum", true);
        ASSERT_EQ(save(VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
        setPref("fModifyVchNum", false);
    }
    struct StoredEntry {
        QString currency;
        double rate = 0;
        Money foreign, debit, credit;
    };
    StoredEntry stored(int entryId) {
        StoredEntry s;
        auto q = db->prepare("SELECT FCyID, FExchRate, FFcyAmt, FDebit, FCredit FROM GLVch WHERE FPeriod = 1 AND "
                             "FGroup = ? AND FNum = 1 AND FEntryID = ?");
        EXPECT_TRUE(q.ok());
        if (!q)
            return s;
        q->bindAll({QStringLiteral("记"), entryId});
        if (q->next().valueOr(false))
            s = {q->getText(0), q->getDouble(1), q->getMoney(2), q->getMoney(3), q->getMoney(4)};
        return s;
    }

    QString base;
    std::unique_ptr<frmVoucher> w;
};

// An account kept in one foreign currency, typed over a saved entry, gives
// the entry that currency at its rate: the amount stays (the voucher stays
// balanced) and the foreign amount follows from it, from the base currency
// as from another foreign one.  Back to a base-currency account the rate is
// 1 and the foreign amount is the amount.
TEST_F(AccountCurrencyTest, AccountTypedOverAnEntryGivesItTheAccountsCurrencyAtItsRate) {
    struct Case {
        const char* name;
        const char* fromAccount;
        const char* fromCurrency;  // nullptr: the base currency
        double fromRate;
        int fromForeign, fromAmount;
        const char* through;  // typed first, then typed over; nullptr: none
        const char* toAccount;
        const char* currency;  // nullptr: the base currency
        double rate;
        const char* foreign;
        const char* amount;
    };
    const Case cases[] = {
        {"base_to_usd", "5501", nullptr, 1, 100, 100, nullptr, "100202", "USD", 6.8, "14.71", "100.00"},
        {"usd_to_eur", "100202", "USD", 6.8, 100, 680, nullptr, "100203", "EUR", 7.5, "90.67", "680.00"},
        {"usd_to_base", "100202", "USD", 6.8, 100, 680, nullptr, "5501", nullptr, 1, "680.00", "680.00"},
        {"base_through_usd_to_eur", "5501", nullptr, 1, 100, 100, "100202", "100203", "EUR", 7.5, "13.33", "100.00"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(db->exec("DELETE FROM GLVch").ok());
        storeVoucher(QString::fromLatin1(c.fromAccount), Money::units(c.fromAmount),
                     c.fromCurrency ? QString::fromLatin1(c.fromCurrency) : QString(), c.fromRate,
                     Money::units(c.fromForeign));
        open(VoucherMode::Edit, 1);
        ui.clearRecords();
        if (c.through)
            retype(w->txtAcctID[0], QString::fromLatin1(c.through));
        retype(w->txtAcctID[0], QString::fromLatin1(c.toAccount));
        ClickInto(w->txtExp[1]);  // the row is left
        EXPECT_TRUE(ui.prompts().isEmpty()) << c.name << ": " << ui.prompts().join("|").toStdString();
        const QString currency = c.currency ? QString::fromLatin1(c.currency) : base;
        EXPECT_EQ(w->VchEntries[0].FCyID.toStdString(), currency.toStdString()) << c.name;
        EXPECT_DOUBLE_EQ(w->VchEntries[0].FExchRate, c.rate) << c.name;
        EXPECT_EQ(w->VchEntries[0].FFcyAmt.toString(2).toStdString(), c.foreign) << c.name;
        EXPECT_EQ(w->VchEntries[0].FDebit.toString(2).toStdString(), c.amount) << c.name;
        if (c.currency) {
            EXPECT_EQ(w->txtCyID[0]->text().toStdString(), currency.toStdString()) << c.name;
            EXPECT_EQ(w->txtFcyAmt[0]->value().toString(2).toStdString(), c.foreign) << c.name;
        }
        EXPECT_EQ(w->txtDebit[0]->value().toString(2).toStdString(), c.amount) << c.name;
        ui.clearRecords();
        w->runTool("Save");
        EXPECT_TRUE(ui.prompts().isEmpty()) << c.name << ": " << ui.prompts().join("|").toStdString();
        const StoredEntry s = stored(0);
        EXPECT_EQ(s.currency.toStdString(), currency.toStdString()) << c.name;
        EXPECT_DOUBLE_EQ(s.rate, c.rate) << c.name;
        EXPECT_EQ(s.foreign.toString(2).toStdString(), c.foreign) << c.name;
        EXPECT_EQ(s.debit.toString(2).toStdString(), c.amount) << c.name;
        CloseVoucherWindow(w);
    }
}

// 复原 leaves the window as a new one: a foreign currency chosen on a line
// afterwards takes its rate, as in a window just opened.
TEST_F(AccountCurrencyTest, ACurrencyChosenAfterRestoreTakesItsRate) {
    for (const bool restored : {false, true}) {
        open(VoucherMode::New);
        if (restored)
            w->runTool("Restore");
        TypeInto(w->txtExp[0], QStringLiteral("收外币"));
        TypeInto(w->txtAcctID[0], QStringLiteral("1122"));
        if (!w->CurrencyLayout)
            w->runTool("CyView");
        ASSERT_TRUE(w->CurrencyLayout);
        retype(w->txtCyID[0], QStringLiteral("USD"));
        EXPECT_EQ(w->txtExchRate[0]->text(), QStringLiteral("6.80")) << "restored " << restored;
        EXPECT_DOUBLE_EQ(w->CurEntry.FExchRate, 6.8) << "restored " << restored;
        TypeInto(w->txtFcyAmt[0], QStringLiteral("500"));
        EXPECT_EQ(w->txtDebit[0]->value(), Money::units(3400)) << "restored " << restored;
        CloseVoucherWindow(w);
    }
}

}  // namespace
}  // namespace qb::test
