// The base-data lists and editors on a large chart: 5,000 accounts of the
// code structure 4-2-2-2, 20,000 customers, 300,000 voucher entries on
// them, 20 users with account rights.  The set is made as the program makes
// one (CreateAccountSet by the manager database's Manager, a real logon)
// and filled in bulk with the rows the editors and the voucher store write.
//
// Targets: the account list open and positioned < 150 ms, the customer tab
// of the item list < 250 ms, a kept item picker < 20 ms, an item's in-use
// test < 300 ms, an account added < 50 ms.

#include "bench_set.h"

#include "admin/users_groups.h"
#include "basedata/account_maintenance.h"
#include "basedata/code_columns.h"
#include "basedata/dlgListAcct.h"
#include "basedata/dlgListObj.h"
#include "basedata/lookup_lists.h"
#include "db/account_codes.h"
#include "db/lookups.h"

#include <QTimer>
#include <benchmark/benchmark.h>
#include <random>

namespace qb::bench {
namespace {

// C00000 to C19999. Five digits hold every number, so text order and numeric order agree.
constexpr int kCustomers = 20000;
constexpr int kVouchers = 100000;  // three entries each
// Counts Manager too: the set maker adds only 19 users, numbered 1 to 19.
constexpr int kUsers = 20;

// 40 first-level accounts, 4 sub-accounts each, 5 below each of those and 5
// detail accounts below those: 40 + 160 + 800 + 4,000 = 5,000.
QStringList chartCodes() {
    // Depth first, so a parent stands before its children. The first branch runs 6001, 600101,
    // 60010101, then 6001010101 to 6001010105; the last code is 6040040505. The two-digit padding
    // must match the level lengths given to the account set, or the levels worked out from the
    // codes would be wrong.
    QStringList codes;
    for (int a = 0; a < 40; ++a) {
        const QString l1 = QString::number(6001 + a);
        codes << l1;
        for (int b = 1; b <= 4; ++b) {
            const QString l2 = l1 + QStringLiteral("%1").arg(b, 2, 10, QLatin1Char('0'));
            codes << l2;
            for (int c = 1; c <= 5; ++c) {
                const QString l3 = l2 + QStringLiteral("%1").arg(c, 2, 10, QLatin1Char('0'));
                codes << l3;
                for (int d = 1; d <= 5; ++d)
                    codes << l3 + QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0'));
            }
        }
    }
    return codes;
}

QString customer(int i) {
    return QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0'));
}

class BaseDataBenchSet {
public:
    // Built on the first call and shared by every benchmark here. Each one calls this before its
    // timing loop, so the long set-up is not measured.
    static BaseDataBenchSet& instance() {
        static BaseDataBenchSet set;
        return set;
    }
    // Looked up anew at each call and not kept: it is whatever set is current, so this set must
    // still be the open one when a benchmark uses it.
    Db& db() { return *db::CurrentDb(); }
    const QStringList& details() const { return m_details; }

private:
    // The order matters: the manager user is applied before the set is created, the set is opened
    // before users are added to it, and the users come before the fill, which grants account
    // rights from the GLRight rows present at that moment.
    BaseDataBenchSet() {
        BenchHome& home = BenchHome::instance();
        const QString file = home.filePath(QStringLiteral("basedata.AIS"));
        admin::VerifiedUser manager;
        if (!admin::ReadVerifiedUser(*admin::ManagerDb(), QStringLiteral("Manager"), &manager))
            home.giveUp("manager user");
        admin::ApplyVerifiedUser(manager);
        admin::NewAccountSetPlan plan;
        plan.company = QStringLiteral("基准公司");
        plan.presetChart = 0;
        plan.baseCyID = "RMB";
        plan.baseCyName = QStringLiteral("人民币");
        plan.codeLevels = 4;
        // One length for each of the four code levels, ten digits in all for a detail account, as
        // chartCodes builds them.
        plan.levelLengths = {4, 2, 2, 2};
        plan.startYear = 2024;
        plan.startPeriod = 1;
        if (!admin::CreateAccountSet(file, plan, false))
            home.giveUp("create");
        home.logOnAndOpen(file);
        for (int u = 1; u < kUsers; ++u) {
            admin::NewUser user;
            user.name = QStringLiteral("用户%1").arg(u);
            user.securityCode = QStringLiteral("1234");
            user.group = 1;
            if (!admin::AddUser(db(), admin::ManagerDb(), user))
                home.giveUp("user");
        }
        if (auto r = fill(db()); !r)
            home.giveUp(qPrintable(r.error().text));
        // KeptItemPicker reaches the item list through db::PickItemOfClass, so the pickers are
        // registered before any benchmark gets the set.
        basedata::RegisterBaseDataPickers();
    }

    // All rows go into one transaction, which spares a commit for each of the 300,000 entries. An
    // error returns before the commit at the end, with its text passed to the constructor.
    Result<void> fill(Db& db) {
        WriteTransaction tx(db);
        if (!tx.active())
            return tx.beginError();
        const QStringList codes = chartCodes();
        auto account = db.prepare("INSERT INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FGroup, FClsID, "
                                  "FCustomer, FMutiCls) VALUES (?, ?, ?, ?, 'D', 101, ?, ?, 0)");
        if (!account)
            return account.error();
        // The level comes from the code's length: 6001 is level 1, 6001010101 level 4. Only level
        // 4 is detail; those 4,000 codes are kept in m_details, from which the entries draw their
        // accounts.
        for (const QString& code : codes) {
            const int level = db::AccountLevelOfCode(code);
            const bool detail = level == 4;
            if (detail)
                m_details << code;
            account->reset();
            // Detail accounts carry item class 1, the class of the customers filled in below; the
            // upper levels get a null class.
            account->bindAll({code, QString(QStringLiteral("科目") + code), level, detail, detail ? Value(1) : Value::null(),
                              detail});
            if (auto r = account->exec(); !r)
                return r.error();
        }
        // Every user's account rights, as the rights window grants them.
        if (auto r = db.exec("INSERT OR IGNORE INTO GLAcctRight (FID, FAcctID, FRight) "
                             "SELECT r.FID, a.FAcctID, 1 FROM GLRight r, GLAcct a");
            !r)
            return r.error();
        // A customer is two rows under one code, one in GLObj and one in GLCust. The full path is
        // the class, a star and the code, as in 1*C00000.
        auto item = db.prepare("INSERT INTO GLObj (FClsID, FObjID, FObjName, FDeleted, FParentID, FLevel, FDetail, "
                               "FFullPath) VALUES (1, ?, ?, 0, '*', 1, 1, ?)");
        auto cust = db.prepare("INSERT INTO GLCust (FClsID, FObjID, FAddress) VALUES (1, ?, '')");
        if (!item || !cust)
            return Error{0, QStringLiteral("prepare")};
        for (int i = 0; i < kCustomers; ++i) {
            item->reset();
            item->bindAll({customer(i), QStringLiteral("客户%1").arg(i), QString(QStringLiteral("1*") + customer(i))});
            if (auto r = item->exec(); !r)
                return r.error();
            cust->reset();
            cust->bindAll({customer(i)});
            if (auto r = cust->exec(); !r)
                return r.error();
        }
        if (auto r = db.exec("INSERT OR IGNORE INTO GLVchGroup (FGroup, FOrder) VALUES ('记', 9)"); !r)
            return r.error();
        auto entry = db.prepare(
            "INSERT INTO GLVch (FDate, FPeriod, FGroup, FNum, FEntryID, FPreparer, FPosted, FExp, FAcctID, FClsID, "
            "FObjID, FCustID, FCyID, FExchRate, FFcyAmt, FDebit, FCredit, FSerialNum, FAttachment) "
            "VALUES (?, ?, '记', ?, ?, 'Manager', 0, '摘要', ?, 1, ?, ?, 'RMB', 1, ?, ?, ?, ?, 1)");
        if (!entry)
            return entry.error();
        // A fixed seed, so that runs can be compared on the same entries.
        std::mt19937 random(20240101);
        // The last thousand customers stay unused: their in-use test reads
        // every table to the end.
        std::uniform_int_distribution<int> pickAccount(0, int(m_details.size()) - 1),
            pickCustomer(0, kCustomers - 1001), cents(1, 1000000);
        for (int v = 0; v < kVouchers; ++v) {
            // Vouchers go round the twelve periods and the number rises after each round: v = 0 to
            // 11 are number 1 of periods 1 to 12, v = 12 is number 2 of period 1. No number
            // repeats within a period, and the serial number v + 1 runs through the whole year.
            const int period = 1 + v % 12;
            const Money amount = Money::fromRaw(std::int64_t(cents(random)) * 100);
            for (int e = 0; e < 3; ++e) {
                // Keeps each voucher balanced: the first entry debits twice the amount and the
                // other two credit it once each, so 5 gives a debit of 10 against 5 + 5.
                const Money debit = e == 0 ? amount + amount : Money();
                const Money credit = e == 0 ? Money() : amount;
                const QString c = customer(pickCustomer(random));
                entry->reset();
                // One of debit and credit is zero, so their sum is the entry's amount; at rate 1
                // it is the foreign amount as well.
                entry->bindAll({QDate(2024, period, 10), period, v / 12 + 1, e, m_details[pickAccount(random)], c, c,
                                debit + credit, debit, credit, v + 1});
                if (auto r = entry->exec(); !r)
                    return r.error();
            }
        }
        return tx.commit();
    }

    QStringList m_details;
};

void AccountListOpenAndPositioned(benchmark::State& state) {
    BaseDataBenchSet& set = BaseDataBenchSet::instance();
    // Index 2,000 of 4,000, which is 6021010101: the tree has to be positioned in its middle, four
    // levels down.
    const QString target = set.details().at(set.details().size() / 2);
    for (auto _ : state) {
        // The window is made and destroyed in each iteration, so both count in the time.
        basedata::dlgListAcct list(set.db());
        list.setTreeTag(target);
        benchmark::DoNotOptimize(list.selectedNodeTag());
    }
    state.counters["accounts"] = 5000;
}
BENCHMARK(AccountListOpenAndPositioned)->Unit(benchmark::kMillisecond)->UseRealTime();

void CustomerTabOfTheItemList(benchmark::State& state) {
    BaseDataBenchSet& set = BaseDataBenchSet::instance();
    for (auto _ : state) {
        basedata::dlgListObj list(set.db());
        list.setClassID(1);
        // C10000, the middle of the class, looked up in the class set just before.
        list.setObjectID(customer(kCustomers / 2));
        benchmark::DoNotOptimize(list.objectID());
    }
    state.counters["items"] = kCustomers;
}
BENCHMARK(CustomerTabOfTheItemList)->Unit(benchmark::kMillisecond)->UseRealTime();

// The item picker's second and later uses: the list of a large class is
// kept; it is positioned, shown and closed (the close stands for the
// user's choice).
void KeptItemPicker(benchmark::State& state) {
    BaseDataBenchSet& set = BaseDataBenchSet::instance();
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, kCustomers - 1);
    // Must be called before each pick: the zero timer fires once, from the event loop that runs
    // while the list is open, and the pick would otherwise wait for a user. The visibility test
    // passes over a list that is kept but hidden.
    auto closeWhenShown = [] {
        QTimer::singleShot(0, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<basedata::dlgListObj*>(w); d && d->isVisible())
                    d->reject();
        });
    };
    QString code = customer(0);
    bool detail = false;
    closeWhenShown();
    db::PickItemOfClass(set.db(), 1, code, detail);  // loads the list and keeps it
    for (auto _ : state) {
        code = customer(pick(random));
        closeWhenShown();
        db::PickItemOfClass(set.db(), 1, code, detail);
    }
    // Drops the kept list, so that it does not outlive the benchmark. The library may call this
    // function several times to settle the iteration count, and each call then loads the list
    // again, untimed, before its loop.
    db::ReleasePickerWindows();
}
BENCHMARK(KeptItemPicker)->Unit(benchmark::kMillisecond)->UseRealTime();

void ItemInUseTest(benchmark::State& state) {
    BaseDataBenchSet& set = BaseDataBenchSet::instance();
    for (auto _ : state) {
        // An unused customer: every table is read to its end.
        auto use = basedata::FindCodeUse(set.db(), basedata::CodeKind::Item, customer(kCustomers - 1), 1);
        // An error and a use found both spoil the measurement, since a search that ends early has
        // not read every table.
        if (!use || !use->isEmpty())
            state.SkipWithError("unexpected use");
    }
    state.counters["entries"] = kVouchers * 3;
}
BENCHMARK(ItemInUseTest)->Unit(benchmark::kMillisecond)->UseRealTime();

void AccountAdded(benchmark::State& state) {
    BaseDataBenchSet& set = BaseDataBenchSet::instance();
    // A fourth-level account under an unused third-level one.
    const QString parent = QStringLiteral("6040040505").left(8);
    // The parent is 60400405, whose details end in 01 to 05, so the new code 6040040599 meets none
    // of them.
    basedata::AccountRecord r = basedata::ProposeChildAccount(set.db(), parent);
    r.code = parent + QStringLiteral("99");
    r.name = QStringLiteral("新科目");
    const Result<void> setUp = basedata::DeleteAccount(set.db(), r.code);  // from an earlier run
    (void)setUp;
    for (auto _ : state) {
        if (auto added = basedata::AddAccount(set.db(), r); !added) {
            state.SkipWithError(qPrintable(added.error().text));
            break;
        }
        // The delete is kept out of the time. It is needed because every iteration adds the same
        // code, which must be absent again by then.
        state.PauseTiming();
        (void)basedata::DeleteAccount(set.db(), r.code);
        state.ResumeTiming();
    }
    state.counters["users"] = kUsers;
}
BENCHMARK(AccountAdded)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qb::bench
