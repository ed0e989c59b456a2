/*
 * Builds two account sets for a test and opens one through a real logon, so that tests go through
 * the program's own chart, item and voucher rules. SetUp makes both sets before it opens the
 * source. openSet refreshes the shared db pointer, which the helpers that add accounts, save
 * vouchers and count rows go through, so a set must be open before they are called. A second
 * workstation is played by a child process that runs one named test.
 */
#include "tests/exchange/exchange_fixture.h"
#include "tests/support/second_workstation.h"
#include "tests/admin/test_set.h"

#include "admin/account_set.h"
#include "admin/create_account_set.h"
#include "admin/logon.h"
#include "admin/manager_db.h"
#include "basedata/account_maintenance.h"
#include "basedata/item_maintenance.h"
#include "db/current_db.h"
#include "db/schema/template.h"
#include "platform/sql/db.h"
#include "voucher/store/voucher_store.h"

#include <QFile>
#include <gtest/gtest.h>

namespace qb::test {

void RunChild(const char* filter, const std::vector<std::pair<const char*, QString>>& variables) {
    const ChildRun run = RunThisTestProgram(filter, variables, 120000);
    // A failed ASSERT returns from this helper alone; the calling test goes on unless it checks
    // for the failure.
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    // GoogleTest also exits with 0 when a filter matches no test, so the exit code alone would let
    // a misspelt name pass.
    ASSERT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << run.output.toStdString();
}

void RunChildSave(const QString& set, const QString& group, int number, const QDate& date) {
    RunChild("StdVoucherChild.SavesOneVoucher", {{kChildSet, set},
                                                 {kChildGroup, group},
                                                 {kChildNumber, QString::number(number)},
                                                 {kChildDate, date.toString(Qt::ISODate)}});
}

void ExchangeFixture::SetUp() {
    AdminFixture::SetUp();
    EXPECT_TRUE(db::EnsureTemplateAccountSet().ok());
    source = createSet(QStringLiteral("source.AIS"), -1);
    target = createSet(QStringLiteral("target.AIS"), -1);
    openSet(source);
}

void ExchangeFixture::TearDown() {
    admin::DetachAccountSet();
    AdminFixture::TearDown();
}

QString ExchangeFixture::createStartingIn(const QString& name, int period) {
    const QString file = path(name);
    QFile::remove(file);
    admin::NewAccountSetPlan plan = TestSetPlan(-1);
    plan.startPeriod = period;
    EXPECT_TRUE(CreateSetAsManager(file, plan));
    return file;
}

void ExchangeFixture::openSet(const QString& file) {
    admin::DetachAccountSet();
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
    db = db::CurrentDb();
    ASSERT_TRUE(db);
    // Prompts raised by the logon are dropped, so a test sees just what its own steps raise.
    ui.clearRecords();
}

void ExchangeFixture::addAccount(const QString& code, const QString& name, int classId) {
    // The last two digits are cut off to find the parent: 112201 is proposed as a child of 1122.
    basedata::AccountRecord r = basedata::ProposeChildAccount(*db, code.left(code.size() - 2));
    r.code = code;
    r.name = name;
    r.classId = classId;
    auto added = basedata::AddAccount(*db, r);
    ASSERT_TRUE(added.ok()) << added.error().text.toStdString();
}

void ExchangeFixture::addItem(int classId, const QString& code, const QString& name) {
    basedata::ItemRecord r;
    r.classId = classId;
    r.code = code;
    r.name = name;
    auto added = basedata::AddItem(*db, r);
    ASSERT_TRUE(added.ok()) << added.error().text.toStdString();
}

int ExchangeFixture::saveVoucher(const QString& group, int number, const QDate& date,
                                 std::vector<voucher::VoucherEntry> entries) {
    voucher::VoucherHeader h;
    // The period is the month of the date, which fits a year that starts in January.
    h.FPeriod = date.month();
    h.FGroup = group;
    h.FNum = number;
    h.FDate = date;
    h.FAttachment = 2;
    voucher::VoucherKey key;
    key.mode = voucher::VoucherMode::New;
    const int r = voucher::SaveVoucher(*db, key, h, entries);
    EXPECT_EQ(r, 0) << ui.prompts().join("|").toStdString();
    return h.FNum;
}

voucher::VoucherEntry ExchangeFixture::entry(const QString& account, Money debit, Money credit, const QString& summary) {
    voucher::VoucherEntry e = voucher::BlankVoucherEntry;
    e.FExp = summary;
    e.FAcctID = account;
    e.FCyID = QStringLiteral("RMB");
    e.FExchRate = 1;
    // With a zero debit the credit is taken, so the currency amount equals the base amount at rate
    // 1.
    e.FFcyAmt = debit.isZero() ? credit : debit;
    e.FDebit = debit;
    e.FCredit = credit;
    return e;
}

std::int64_t ExchangeFixture::count(const QString& sql, const Params& params) {
    auto v = db->scalar(sql, params);
    EXPECT_TRUE(v.ok()) << sql.toStdString();
    // A failed query has already been recorded as a test failure; -1 cannot be mistaken for a row
    // count.
    return v ? v->toInt() : -1;
}

}  // namespace qb::test
