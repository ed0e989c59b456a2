// The group report of one period: 20,000 voucher entries (4,000 five-entry
// vouchers) and 2,000 balance rows of the period (200 account totals and
// 1,800 customer rows), on a set made the way the program makes one, its
// template received through the receipt and the rows filled in bulk.
//
//  - GroupReportExport: the whole report file (target: under 3 s).
//
//   build/bench/qb_bench --benchmark_filter=GroupReport

#include "bench/bench_set.h"

#include "admin/account_set.h"
#include "db/current_db.h"
#include "exchange/group/group_report.h"
#include "exchange/group/group_scratch.h"
#include "exchange/group/group_template.h"
#include "platform/sql/db.h"

#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <random>

namespace {

using namespace qb;
using namespace qb::bench;
using namespace qb::exchange::group;

// At 4,000 vouchers of five entries the report must hold 20,000 entry rows, and GroupReportExport
// checks its output against the products of these constants, so a change here moves the check with
// it.
constexpr int kVouchers = 4000;
constexpr int kPerVoucher = 5;
constexpr int kChart = 200;
// The first 18 accounts of the chart carry customers. With 100 customers each they give 18 x 100 =
// 1,800 customer balance rows.
constexpr int kCustomerAccounts = 18;
constexpr int kCustomers = 100;

// Codes run from 7001 to 7200. Fill, AddRows and Template all take their codes from here, which is
// what lets template accounts, entries and balances meet.
QString code(int i) { return QString::number(7001 + i); }

struct NullLog : RunLog {
    void progress(int) override {}
    void line(const QString&) override {}
    void clearLines() override {}
};

// Writes the chart, the customers and the voucher group in one transaction, stopping at the first
// error before the commit. Accounts 0 to 17 get class 1, the class the customers are filed under,
// and the rest get 0.
Result<void> Fill(Db& db) {
    WriteTransaction tx(db);
    for (int i = 0; i < kChart; ++i)
        if (auto r = db.exec("INSERT INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FDeleted, FMutiCls, FClsID, "
                             "FGroup) VALUES (?, ?, 1, 1, 'D', 0, 0, ?, 101)",
                             {code(i), QStringLiteral("科目%1").arg(i), i < kCustomerAccounts ? 1 : 0});
            !r)
            return r.error();
    // Codes are padded to three digits, C000 to C099. AddRows builds the same form, so the padding
    // must change in both places.
    for (int c = 0; c < kCustomers; ++c)
        if (auto r = db.exec("INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName, FDeleted, FDetail) "
                             "VALUES (1, ?, ?, 0, 1)",
                             {QStringLiteral("C%1").arg(c, 3, 10, QLatin1Char('0')), QStringLiteral("客户%1").arg(c)});
            !r)
            return r.error();
    // AddRows files every voucher under this group, so the group is put in place beforehand. An
    // existing row is left as it is.
    if (auto r = db.exec("INSERT OR IGNORE INTO GLVchGroup (FGroup, FOrder) VALUES ('记', 9)"); !r)
        return r.error();
    return tx.commit();
}

Result<void> AddRows(Db& db) {
    // The fixed seed repeats the same figures on each run with the same standard library, which
    // keeps timings comparable.
    std::mt19937 random(75);
    // The lower bound of pick skips the customer accounts, so a randomly chosen account never
    // needs a customer.
    std::uniform_int_distribution<int> pick(kCustomerAccounts, kChart - 1), cents(1, 1000000), customer(0, kCustomers - 1);
    WriteTransaction tx(db);
    auto entry = db.prepare(
        "INSERT INTO GLVch (FDate, FPeriod, FGroup, FNum, FEntryID, FPreparer, FPosted, FExp, FAcctID, FClsID, FObjID, "
        "FCustID, FCyID, FExchRate, FFcyAmt, FDebit, FCredit, FSettleCode, FSettleNo, FModule, FSerialNum, FAttachment) "
        "VALUES (?, 1, '记', ?, ?, 'Manager', 0, '摘要', ?, ?, ?, ?, 'RMB', 1, ?, ?, ?, '', '', '', ?, 1)");
    if (!entry)
        return entry.error();
    for (int v = 0; v < kVouchers; ++v) {
        const Money amount = Money::fromRaw(std::int64_t(cents(random)) * 100);
        for (int e = 0; e < kPerVoucher; ++e) {
            // Entry 0 debits what the other four credit, so each voucher balances. A draw of 250
            // gives an amount of 25,000 raw: one debit of 100,000 against four credits of 25,000.
            const Money debit = e == 0 ? Money::fromRaw(amount.raw() * (kPerVoucher - 1)) : Money();
            const Money credit = e == 0 ? Money() : amount;
            // Entry 1 alone goes to a customer account, chosen by v % 18 so that all of them are
            // used: 4,000 vouchers give each account 222 or 223 such entries.
            const bool onCustomer = e == 1;
            // Drawn for every entry although only entry 1 uses it. Drawing it under a condition
            // would shift the random sequence and change all later figures.
            const QString c = QStringLiteral("C%1").arg(customer(random), 3, 10, QLatin1Char('0'));
            entry->reset();
            // Values follow the order of the question marks in the INSERT. The voucher number and
            // the serial number are both v + 1, and an entry without a customer carries class 0
            // and '*'.
            entry->bindAll({QDate(2024, 1, 12), v + 1, e, onCustomer ? code(v % kCustomerAccounts) : code(pick(random)),
                            onCustomer ? 1 : 0, onCustomer ? Value(c) : Value(QStringLiteral("*")),
                            onCustomer ? Value(c) : Value(QStringLiteral("*")), e == 0 ? debit : credit, debit, credit,
                            v + 1});
            if (auto r = entry->exec(); !r)
                return r.error();
        }
    }
    auto bal = db.prepare("INSERT INTO GLBal (FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase, FBegBal, FDebit, FCredit, "
                          "FYtdDebit, FYtdCredit, FEndBal) VALUES (1, ?, ?, ?, '*', 0, ?, ?, ?, ?, ?, ?)");
    if (!bal)
        return bal.error();
    // Writes one balance row that agrees with itself: closing equals opening plus debit less
    // credit. A draw of 500 gives 50,000 raw for both opening and debit, no credit, and a closing
    // of 100,000.
    auto addBal = [&](const QString& acct, int cls, const QString& obj) -> Result<void> {
        const Money m = Money::fromRaw(std::int64_t(cents(random)) * 100);
        bal->reset();
        bal->bindAll({acct, cls, obj, m, m, Money(), m, Money(), m + m});
        if (auto r = bal->exec(); !r)
            return r.error();
        return {};
    };
    for (int i = 0; i < kChart; ++i)
        if (auto r = addBal(code(i), 0, QStringLiteral("*")); !r)
            return r;
    // These 1,800 rows come on top of the account totals above. Their amounts are drawn
    // separately, so they do not add up to the total of their account.
    for (int i = 0; i < kCustomerAccounts; ++i)
        for (int c = 0; c < kCustomers; ++c)
            if (auto r = addBal(code(i), 1, QStringLiteral("C%1").arg(c, 3, 10, QLatin1Char('0'))); !r)
                return r;
    return tx.commit();
}

// Builds in memory the document that ReceiveGroupTemplate takes: one organisation, one profile row
// and an account table filed under organisation 01.
xml_table::XmlTableDocument Template() {
    xml_table::XmlTableDocument doc;
    xml_table::ValueTable orgs, accounts, profile;
    xml_table::ValueRecord org;
    org.setItem(QStringLiteral("FFwNumber"), QStringLiteral("01"));
    org.setItem(QStringLiteral("FName"), QStringLiteral("集团"));
    org.setItem(QStringLiteral("FTradeNumber"), QStringLiteral("01"));
    orgs.add(org);
    doc.addTable(QStringLiteral("FrameWork"), orgs);
    xml_table::ValueRecord p;
    p.setItem(QStringLiteral("FNumber"), QStringLiteral("01"));
    profile.add(p);
    doc.addTable(QStringLiteral("T_RepProfile"), profile);
    for (int i = 0; i < kChart; ++i) {
        xml_table::ValueRecord a;
        // The group's number is the set's code with a T in front, and F2000AcctNumber names the
        // set's own account: T7001 goes with 7001.
        a.setItem(QStringLiteral("FNumber"), QString(QStringLiteral("T") + code(i)));
        a.setItem(QStringLiteral("F2000AcctNumber"), code(i));
        a.setItem(QStringLiteral("FName"), QStringLiteral("科目%1").arg(i));
        a.setItem(QStringLiteral("FDC"), QStringLiteral("借"));
        a.setItem(QStringLiteral("FGroupID"), 101);
        a.setItem(QStringLiteral("FDetail"), QStringLiteral("是"));
        accounts.add(a);
    }
    doc.addChildTable(QStringLiteral("HYAccount"), QStringLiteral("01"), accounts);
    return doc;
}

// The set is made on the first call of instance() and then reused. The constructor detaches it at
// the end, so users must open it again through file.
struct GroupSet {
    QString file;
    static GroupSet& instance() {
        static GroupSet s;
        return s;
    }
    GroupSet() {
        BenchHome& home = BenchHome::instance();
        file = home.filePath(QStringLiteral("group.AIS"));
        home.createAndOpen(file, SetPlan{2024, 0});
        Db& db = *db::CurrentDb();
        if (auto r = Fill(db); !r)
            home.giveUp(qPrintable(r.error().text));
        NullLog log;
        if (!ReceiveGroupTemplate(db, Template(), {QStringLiteral("01"), QStringLiteral("集团"), QStringLiteral("01"),
                                                   QStringLiteral("工业"), false},
                                  log))
            home.giveUp("template");
        // Every detail account must carry a template number.
        (void)db.exec("UPDATE GLAcct SET FNumber = 'T' || FAcctID WHERE FNumber IS NULL");
        if (auto r = AddRows(db); !r)
            home.giveUp(qPrintable(r.error().text));
        admin::DetachAccountSet();
    }
};

void GroupReportExport(benchmark::State& state) {
    GroupSet& set = GroupSet::instance();
    BenchHome::instance().logOnAndOpen(set.file);
    Db& db = *db::CurrentDb();
    const QString out = BenchHome::instance().filePath(QStringLiteral("group.xml"));
    NullLog log;
    for (auto _ : state) {
        state.PauseTiming();
        // The old report is removed with the clock stopped, so each round writes a new file and
        // the removal is not measured.
        QFile::remove(out);
        state.ResumeTiming();
        if (ExportGroupReport(db, {out, 2024, 1}, log, {}) != ReportOutcome::Written)
            state.SkipWithError("report failed");
        // Dropping the scratch tables falls inside the measured time and leaves the next round to
        // start without them.
        DropAllScratch(db);
    }
    auto doc = xml_table::XmlTableDocument::load(out);
    // Reads the last report back, outside the timed loop. A customer account counts by its
    // customer rows instead of its total, so 200 - 18 + 1,800 = 1,982 balance rows are expected.
    if (!doc || doc->table(QStringLiteral("T_VOUCHERENTRY")).count() != kVouchers * kPerVoucher ||
        doc->table(QStringLiteral("T_BALANCE")).count() != kChart - kCustomerAccounts + kCustomerAccounts * kCustomers)
        state.SkipWithError("the report is not whole");
    state.counters["MB"] = double(QFileInfo(out).size()) / 1e6;
    admin::DetachAccountSet();
}

}  // namespace

BENCHMARK(GroupReportExport)->Unit(benchmark::kMillisecond)->Iterations(3);
