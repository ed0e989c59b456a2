/*
 * Builds the books that the period-end tests start from and reads back what a run wrote. Accounts,
 * currencies, items, vouchers and posting go through the program's own functions rather than raw
 * SQL. Amounts reach the balances only through posting, so a test calls post() after its vouchers;
 * both steps clear the recorded prompts. A failed ASSERT leaves only the helper it stands in, and
 * the test body goes on.
 */
#include "tests/period/period_end_fixture.h"

#include "basedata/currency_maintenance.h"
#include "basedata/item_maintenance.h"
#include "period/posting_run.h"
#include "period/rate_adjustment.h"
#include "voucher/store/voucher_store.h"

#include <gtest/gtest.h>

namespace qb::test {

void PeriodEndFixture::SetUp() {
    VoucherStoreFixture::SetUp();
    setPref("fCheckVch", false);
    setPref("FCurrPeriod", 1);
    setPref("FGroupVch", true);
    // Deleting an adjustment voucher gives its rates back (the hook the
    // store's fixture clears after each test).
    period::RegisterPeriodModule();
}

void PeriodEndFixture::changeAccount(const QString& code, const std::function<void(basedata::AccountRecord&)>& change) {
    auto read = basedata::ReadAccount(*db, code);
    ASSERT_TRUE(read.ok() && read->has_value()) << code.toStdString();
    basedata::AccountRecord record = **read;
    change(record);
    // Two layers: ok() tells that the check ran, and a value inside is its objection, whose text
    // goes into the failure message.
    auto checked = basedata::CheckAccount(*db, record, code);
    ASSERT_TRUE(checked.ok());
    ASSERT_FALSE(checked->has_value()) << (*checked)->text.toStdString();
    auto r = basedata::ModifyAccount(*db, code, record);
    ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
}

void PeriodEndFixture::addSubAccount(const QString& parent, const QString& code, const QString& name) {
    // Only code and name are replaced; the other fields stay as proposed for a child of this
    // parent.
    basedata::AccountRecord record = basedata::ProposeChildAccount(*db, parent);
    record.code = code;
    record.name = name;
    auto r = basedata::AddAccount(*db, record);
    ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
}

void PeriodEndFixture::addCurrency(const QString& code, double rate, const QString& oper) {
    basedata::CurrencyRecord c;
    c.code = code;
    c.name = code;
    c.rate = rate;
    c.oper = oper;
    auto r = basedata::AddCurrency(*db, c);
    ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
}

void PeriodEndFixture::addItem(int cls, const QString& code, const QString& name) {
    basedata::ItemRecord item;
    item.classId = cls;
    item.code = code;
    item.name = name;
    auto r = basedata::AddItem(*db, item);
    ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
}

voucher::VoucherEntry PeriodEndFixture::foreign(const QString& account, const QString& currency, double rate,
                                                Money amount, bool debit, Money base) {
    // Nothing is multiplied here, so the caller passes a base that fits the rate: 100 at 7.1 on
    // the credit side needs base 710, giving debit 0 and credit 710.
    voucher::VoucherEntry e = entry(account, debit ? base : Money(), debit ? Money() : base);
    e.FCyID = currency;
    e.FExchRate = rate;
    e.FFcyAmt = amount;
    return e;
}

void PeriodEndFixture::voucher(std::vector<voucher::VoucherEntry> entries) {
    voucher::VoucherHeader h = header(QStringLiteral("记"), 0);
    ASSERT_EQ(save(voucher::VoucherMode::New, h, entries), 0) << ui.prompts().join("|").toStdString();
    // Drops the prompts of the save, so that a test comparing prompts later sees only those of the
    // run it checks.
    ui.clearRecords();
}

void PeriodEndFixture::post() {
    period::PostingRequest r;
    r.gapRule = period::GapRule::Allow;
    const auto result = period::RunPosting(*db, r);
    ASSERT_EQ(result.outcome, period::PostingOutcome::Posted) << ui.prompts().join("|").toStdString();
    ui.clearRecords();
}

QStringList PeriodEndFixture::voucherLines(const QString& group, int number, int period) {
    QStringList lines;
    auto q = db->prepare("SELECT FEntryID, FAcctID, FDebit, FCredit, FCyID, FExchRate, FFcyAmt, FModule, "
                         "coalesce(FExp, '') FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ? ORDER BY FEntryID");
    EXPECT_TRUE(q.ok());
    q->bind(1, period).bind(2, group).bind(3, number);
    int expected = 0;
    while (q->next().valueOr(false)) {
        // Entry numbers must run 0, 1, 2 without a gap; the returned lines don't show them, so it
        // is checked here.
        EXPECT_EQ(q->getInt(0), expected++);
        // The order of the arg() calls matters: the first fills %1 to %4 together, the double
        // takes the lowest marker left, %5, and the last fills %6 to %8. A rate of 7.0 prints as
        // 7.
        lines << QStringLiteral("%1|D%2|C%3|%4|%5|%6|%7|%8")
                     .arg(q->getText(1), q->getMoney(2).toString(), q->getMoney(3).toString(), q->getText(4))
                     .arg(q->getDouble(5))
                     .arg(q->getMoney(6).toString(), q->getText(7), q->getText(8));
    }
    return lines;
}

QStringList PeriodEndFixture::logStates(const char* functionId) {
    QStringList s;
    // A column name can't be bound as a parameter, so the one this set's log table has is put into
    // the text.
    auto q = db->prepare(QStringLiteral("SELECT %1 FROM GLLog WHERE FFunctionID = ? ORDER BY rowid")
                             .arg(db->columnExists("GLLog", "FStatement") ? "FStatement" : "FStatus"));
    q->bind(1, QString::fromLatin1(functionId));
    while (q->next().valueOr(false))
        s << q->value(0).toText();
    return s;
}

}  // namespace qb::test
