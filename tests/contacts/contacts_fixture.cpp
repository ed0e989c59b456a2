/*
 * Builds the small ledger the contacts tests run on. Accounts, customers and the dollar are
 * written straight into their tables, while vouchers, posting and opening items go through the
 * program's own functions. A test adds its accounts and customers first, then saves vouchers and
 * posts them. The helpers report failure through ASSERT, which ends the helper but not the test
 * that called it. Prompts recorded during set-up, voucher saves and posting are cleared, so a test
 * sees its own.
 */
#include "tests/contacts/contacts_fixture.h"

#include "contacts/openitems/init_trans_store.h"
#include "db/scratch_db.h"
#include "period/posting_run.h"
#include "voucher/store/voucher_store.h"

#include <gtest/gtest.h>

namespace qb::test {

void ContactsFixture::SetUp() {
    VoucherStoreFixture::SetUp();
    ASSERT_TRUE(db::OpenScratchDatabase(path("")).ok());
    temp = db::TempDb();
    ASSERT_TRUE(temp && temp->tableExists("GLShowTrans") && temp->tableExists("GLTransBal"));
    setPref("fCheckVch", false);
    setPref("fModifyVchNum", true);
    setPref("FClosed", true);  // enabled
    // voucher() puts its balancing line on 1001, so the account has to exist before a test saves
    // lines that do not balance.
    auto r = db->exec("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FGroup) "
                      "VALUES ('1001', '现金', 1, 1, 'D', 101)");
    ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
    ui.clearRecords();
}

void ContactsFixture::TearDown() {
    // temp points at a database this class does not own, so it is dropped before that database is
    // closed; the steps undo SetUp() in reverse.
    temp = nullptr;
    db::CloseScratchDatabase();
    VoucherStoreFixture::TearDown();
}

void ContactsFixture::openItemAccount(const QString& code, const QString& name, const QString& dc, int cls,
                                      const QString& forCy) {
    // The level follows the code length: 1122 gets 1, 119901 gets 2. With cls 1 both FClsID and
    // FCustomer are set; with 0 FClsID is NULL and FCustomer false.
    auto r = db->exec("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FClsID, FCustomer, "
                      "FTrans, FMutiCls, FGroup, FForCy) VALUES (?, ?, ?, 1, ?, ?, ?, 1, 0, 101, ?)",
                      {code, name, code.size() <= 4 ? 1 : 2, dc, cls > 0 ? Value(cls) : Value::null(), cls == 1,
                       forCy.isEmpty() ? Value::null() : Value(forCy)});
    ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
}

void ContactsFixture::customer(const QString& code, const QString& name) {
    auto r = db->exec("INSERT OR REPLACE INTO GLObj (FClsID, FObjID, FObjName, FDetail) VALUES (1, ?, ?, 1)",
                      {code, name});
    ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
}

void ContactsFixture::receivableCustomers(int count) {
    openItemAccount(QStringLiteral("1122"), QString::fromUtf8("应收账款"));
    const char* const customers[][2] = {{"001", "华光"}, {"002", "东方"}};
    for (int i = 0; i < count && i < 2; ++i)
        customer(QString::fromLatin1(customers[i][0]), QString::fromUtf8(customers[i][1]));
}

void ContactsFixture::dollar() {
    auto r = db->exec("INSERT OR REPLACE INTO GLCy (FCyID, FCyName, FOper, FBegRate, FEndRate) "
                      "VALUES ('USD', ?, '*', 7, 7)",
                      {QString::fromUtf8("美元")});
    ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
}

void ContactsFixture::voucher(int period, int number, int day, std::vector<L> lines) {
    voucher::VoucherHeader h = header(QStringLiteral("记"), number);
    h.FPeriod = period;
    // The period doubles as the month, so it has to lie between 1 and 12.
    h.FDate = QDate(2024, period, day);
    std::vector<voucher::VoucherEntry> es;
    Money net;
    for (const L& x : lines) {
        auto e = entry(x.acct, *Money::fromDouble(x.debit), *Money::fromDouble(x.credit));
        e.FExp = x.exp;
        e.FTransID = x.trans;
        if (!x.cust.isEmpty()) {
            e.FCustID = x.cust;
            e.FClsID = 1;
            e.FObjID = x.cust;
        }
        if (!x.cy.isEmpty()) {
            e.FCyID = x.cy;
            // The rate matches the 7 of dollar(); the debit or credit is not worked out from it,
            // so 100 USD needs 700 given by the caller.
            e.FExchRate = 7;
            e.FFcyAmt = *Money::fromDouble(x.fcy);
        }
        if (x.qty != 0)
            e.FQty = x.qty;
        net += e.FDebit - e.FCredit;
        es.push_back(e);
    }
    // net is debit less credit: 150 puts 150 on the credit side of cash, -40 puts 40 on its debit
    // side, and 0 adds no line.
    if (!net.isZero())
        es.push_back(entry(QStringLiteral("1001"), net.isNegative() ? -net : Money(),
                           net.isNegative() ? Money() : net));
    ASSERT_EQ(save(voucher::VoucherMode::New, h, es), 0) << ui.prompts().join("|").toStdString();
    ui.clearRecords();
}

void ContactsFixture::post(int period) {
    // The request is given no period here, so the preference is set first to choose what is
    // posted.
    setPref("FCurrPeriod", period);
    period::PostingRequest request;
    request.gapRule = period::GapRule::Allow;
    const auto r = period::RunPosting(*db, request);
    ASSERT_EQ(r.outcome, period::PostingOutcome::Posted) << ui.prompts().join("|").toStdString();
    ui.clearRecords();
}

void ContactsFixture::opening(const QString& acct, const QString& cust, const QString& trans, const QDate& date,
                              int serial, double debit, double credit, double bal, const QString& exp,
                              const QString& cy, double baseBal) {
    contacts::InitTransRecord r;
    r.acct = acct;
    r.cls = 1;
    // An empty customer is stored as *, and so is an empty transaction below; obj and cust hold
    // the same code.
    r.obj = cust.isEmpty() ? QStringLiteral("*") : cust;
    r.cust = r.obj;
    r.cy = cy;
    r.transId = trans.isEmpty() ? QStringLiteral("*") : trans;
    r.date = date;
    r.serial = serial;
    r.exp = exp;
    r.debit = *Money::fromDouble(debit);
    r.credit = *Money::fromDouble(credit);
    r.bal = *Money::fromDouble(bal);
    r.baseCyBal = *Money::fromDouble(baseBal);
    ASSERT_EQ(contacts::SaveInitTrans(*db, r, nullptr), contacts::InitTransSaveOutcome::Saved);
}

bool ContactsFixture::vchDue(int period, int number, int entry) {
    // A NULL FDue counts as not due.
    return count("SELECT COALESCE(FDue, 0) FROM GLVch WHERE FPeriod = ? AND FNum = ? AND FEntryID = ?",
                 {period, number, entry}) != 0;
}

bool ContactsFixture::transDue(const QString& trans, const QDate& date, int serial) {
    return count("SELECT COALESCE(FDue, 0) FROM GLTrans WHERE FTransID = ? AND FDate = ? AND FSerialNum = ?",
                 {trans, date, serial}) != 0;
}

}  // namespace qb::test
