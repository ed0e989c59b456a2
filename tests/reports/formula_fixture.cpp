/*
 * Builds a small account set for the report and budget tests by running the program's own create,
 * import, posting and year-end code, then gives the tests helpers to add to it. The set starts in
 * period 12 of 2023 and is closed into 2024, so that there is a previous year to report on. The
 * helpers work on the one open connection in db and the scripted answers in ui, and entries they
 * save or import wait for post(). An ASSERT in a helper ends only that helper, so a caller that
 * must stop has to look at HasFailure() itself.
 */
#include "tests/reports/formula_fixture.h"
#include "tests/admin/test_set.h"

#include "admin/account_set.h"
#include "admin/create_account_set.h"
#include "admin/logon.h"
#include "admin/manager_db.h"
#include "basedata/account_maintenance.h"
#include "basedata/item_maintenance.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "db/glpref.h"
#include "db/schema/template.h"
#include "period/entries_import.h"
#include "period/period_close.h"
#include "period/posting_run.h"
#include "period/year_end.h"
#include "reports/account_formula.h"
#include "reports/report_lookups.h"
#include "voucher/store/voucher_store.h"
#include "voucher/voucher_groups.h"

#include <algorithm>

#include <QFile>

namespace qb::test {

namespace {
QString u(const char* s) {
    return QString::fromUtf8(s);
}
}  // namespace

void FormulaFixture::SetUp() {
    AdminFixture::SetUp();
    admin::NewAccountSetPlan plan = TestSetPlan(-1);
    // Starting in the last period of 2023 means a single posting and one year-end close are enough
    // to reach period 1 of 2024.
    plan.startYear = 2023;
    plan.startPeriod = 12;
    file = path("formulas.AIS");
    ASSERT_TRUE(CreateSetAsManager(file, plan)) << ui.prompts().join("|").toStdString();
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
    db = db::CurrentDb();
    ASSERT_TRUE(db);
    // The options dialog's switches (no checker, typed numbers kept, no
    // automatic numbers, no bank check), written as it writes them.
    for (const auto& [index, on] : {std::pair{41, false}, std::pair{47, true}, std::pair{67, false},
                                    std::pair{45, false}})
        ASSERT_TRUE(db::SetPref(index, on)) << index;
    // The group 记, added as the voucher-group list adds one.
    auto groups = voucher::ReadVoucherGroups(*db);
    ASSERT_TRUE(groups.ok());
    // The group is added only when the set lacks it. The whole list is written back, so the groups
    // already there have to be in it.
    if (std::none_of(groups->begin(), groups->end(), [](const voucher::VoucherGroup& g) { return g.group == u("记"); })) {
        voucher::VoucherGroup g;
        g.group = u("记");
        groups->push_back(g);
        ASSERT_TRUE(voucher::RewriteVoucherGroups(*db, *groups, QStringLiteral("D010001")).ok());
    }
    // 1122 has to keep customers before the first voucher below books on it by customer.
    keepCustomers("1122");
    addCustomer("001", u("甲公司"));
    addCustomer("002", u("乙公司"));
    addCustomer("003", u("丙公司"));

    // One balanced voucher, 800 debit against 500 + 300 credit. It gives 2023 its closing
    // balances, which the close carries into 2024.
    importEntries({u("12,记,1,0,2023-12-10,1001,800,0,期初"), u("12,记,1,1,2023-12-10,220201,0,500,期初"),
                   u("12,记,1,2,2023-12-10,220202,0,300,期初")});
    post();
    // A failed assertion inside the helpers above returns only from them. Without this check the
    // year-end close would run on a half-built set.
    if (HasFailure())
        return;
    QString archive;
    // The copy comes before the close because CloseYear needs the archive path filled in here.
    ASSERT_FALSE(period::CopyAccountSetForYearEnd(*db, db->path(), &archive));
    ui.answer(common::MsgResult::Yes);  // the period-end tasks
    ASSERT_EQ(period::CloseYear(*db, archive), period::RunOutcome::Done) << ui.prompts().join("|").toStdString();
    // Prompts raised while building are dropped, so that a test looking at the recorded boxes
    // finds its own.
    ui.clearRecords();
    ASSERT_EQ(db->scalar("SELECT FCurrYear * 100 + FCurrPeriod FROM GLPref")->toInt(), 202401);

    // Debits of 100 and 50 on two customers balance the 150 credit on 6001. The third customer,
    // 003, gets no entry here.
    saveVoucher(1, 1, {customerEntry("1122", "001", 100, 0), customerEntry("1122", "002", 50, 0),
                       entry("6001", 0, 150)});
    // Voucher 2 takes 200 out of cash: 1001 carried 800 over from 2023 and ends period 1 at 600.
    importEntries({u("1,记,2,0,2024-01-20,660201,200,0,费用"), u("1,记,2,1,2024-01-20,1001,0,200,费用")});
    post();
    reports::OpenReportRecordsets(*db);
}

// Also runs after a SetUp that failed early, when db may still be null. The report recordsets are
// closed while their set is still attached, and the store hooks are reset so that none reach the
// next test.
void FormulaFixture::TearDown() {
    if (db)
        reports::CloseReportRecordsets(*db);
    voucher::SetVoucherStoreHooks({});
    admin::DetachAccountSet();
    AdminFixture::TearDown();
}

// Each line holds the columns of the header below, unquoted, so a comma inside a summary would
// shift the fields. Every call overwrites the same file.
void FormulaFixture::importEntries(const QStringList& lines) {
    const QString csv = path("entries.csv");
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QStringLiteral("period,group,num,entry,date,account,debit,credit,summary\n").toUtf8());
    for (const QString& l : lines)
        f.write((l + QLatin1Char('\n')).toUtf8());
    // Closing flushes the buffered lines to disk before the import opens the file by its path.
    f.close();
    auto r = period::ImportEntriesCsv(*db, csv, QStringLiteral("Manager"));
    ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
}

voucher::VoucherEntry FormulaFixture::entry(const QString& account, double debit, double credit) {
    voucher::VoucherEntry e;
    e.FExp = u("摘要");
    e.FAcctID = account;
    e.FCyID = "RMB";
    e.FExchRate = 1;
    e.FDebit = *Money::fromDouble(debit);
    e.FCredit = *Money::fromDouble(credit);
    return e;
}

// The customer goes in twice, as FCustID and as object FObjID of class 1, the class that
// keepCustomers and addCustomer use.
voucher::VoucherEntry FormulaFixture::customerEntry(const QString& account, const QString& customer, double debit,
                                                    double credit) {
    voucher::VoucherEntry e = entry(account, debit, credit);
    e.FCustID = customer;
    e.FClsID = 1;
    e.FObjID = customer;
    return e;
}

// The period doubles as the month of 2024, so it must be 1 to 12 and the day must exist in that
// month.
void FormulaFixture::saveVoucher(int period, int number, std::vector<voucher::VoucherEntry> entries, int day) {
    voucher::VoucherHeader h;
    h.FPeriod = period;
    h.FGroup = u("记");
    h.FNum = number;
    h.FDate = QDate(2024, period, day);
    h.FAttachment = 1;
    voucher::VoucherKey key;
    key.mode = voucher::VoucherMode::New;
    ASSERT_EQ(voucher::SaveVoucher(*db, key, h, entries), 0) << ui.prompts().join("|").toStdString();
    ui.clearRecords();
}

void FormulaFixture::post() {
    period::PostingRequest request;
    // Tests may skip voucher numbers, as with 31 and 32 straight after 1 and 2, and posting still
    // has to go through.
    request.gapRule = period::GapRule::Allow;
    const auto r = period::RunPosting(*db, request);
    ASSERT_EQ(r.outcome, period::PostingOutcome::Posted) << ui.prompts().join("|").toStdString();
    ui.clearRecords();
}

void FormulaFixture::closePeriod() {
    // The answer is queued first because the question comes up inside ClosePeriod.
    ui.answer(common::MsgResult::Yes);
    ASSERT_EQ(period::ClosePeriod(*db), period::RunOutcome::Done) << ui.prompts().join("|").toStdString();
    ui.clearRecords();
}

// The account and customer editors' rules, as the chart and the item list
// store them.
void FormulaFixture::changeAccount(const QString& account, const std::function<void(basedata::AccountRecord&)>& edit) {
    auto stored = basedata::ReadAccount(*db, account);
    // Two checks: that the read succeeded, and that it found the account.
    ASSERT_TRUE(stored && *stored) << account.toStdString();
    basedata::AccountRecord record = **stored;
    edit(record);
    const auto r = basedata::ModifyAccount(*db, account, record);
    ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
}

void FormulaFixture::keepCustomers(const QString& account) {
    changeAccount(account, [](basedata::AccountRecord& record) {
        record.classId = 1;
        record.multiClass = false;
    });
}

void FormulaFixture::addCustomer(const QString& code, const QString& name) {
    basedata::ItemRecord item;
    item.classId = 1;
    item.code = code;
    item.name = name;
    const auto r = basedata::AddItem(*db, item);
    ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
}

FormulaFixture::Answer FormulaFixture::ask(const QString& accountText, const QString& type, int year, int from, int to,
                                           const QString& currency, int basePeriod, bool simulate) {
    Answer a;
    a.request.AcctSpec = accountText;
    a.request.CurrencyCode = currency;
    // "BL" is set to 48 here, while "0" and "30" replace the looked-up type with their own number
    // just below, so "30" asks for value type 30.
    a.request.ValueType = type == QLatin1String("BL") ? 48 : reports::ValueTypeOfCode(type);
    if (type == QLatin1String("0") || type == QLatin1String("30"))
        a.request.ValueType = std::int16_t(type.toInt());
    a.request.Year = std::int16_t(year);
    a.request.PeriodFrom = std::int16_t(from);
    a.request.PeriodTo = std::int16_t(to);
    a.request.Value = -12345;  // left as it came on a refusal
    // The request is also the reply: the call writes ErrorCode and Value into it, so both are read
    // only afterwards. A value still at -12345 shows that no result was stored.
    reports::GetAccountFormulaValue(*db, a.request, basePeriod, simulate);
    a.error = a.request.ErrorCode;
    a.value = a.request.Value;
    return a;
}

}  // namespace qb::test
