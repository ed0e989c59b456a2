// The voucher writer: many vouchers under one key lock in one transaction,
// the same rows as the window's save one at a time, refusals that write
// nothing, numbering read through the key index, and failures passed up
// instead of shown.
#include "tests/voucher/store_fixture.h"

#include "admin/key_lock.h"
#include "basedata/acct_check.h"
#include "voucher/store/voucher_numbering.h"
#include "voucher/store/voucher_store.h"
#include "voucher/store/voucher_writer.h"
#include "voucher/voucher_groups.h"

#include <QFile>
#include <random>
#include <sqlite3.h>
#include <functional>

namespace qb::voucher {
namespace {

using test::VoucherStoreFixture;

Money yuan(double v) {
    return *Money::fromDouble(v, 2);
}

// One save of a case: a new voucher of group 记 in period 1, or an edit of
// a stored one.
struct Step {
    int mode = VoucherMode::New;
    int number = 0;  // typed (kept or replaced by a generated one)
    std::vector<std::tuple<const char*, double, double>> lines;  // account, debit, credit
    int replaces = 0;  // the stored number an edit replaces
};

struct WriterCase {
    const char* name;
    // Settings and stored vouchers, made the same way on both copies.
    std::function<void(VoucherStoreFixture&)> prepare;
    std::vector<Step> steps;
    std::vector<int> results;  // SaveResult per step
    const char* refusal;       // the text of the last refused step, "" for none
};

class VoucherWriterTest : public VoucherStoreFixture {
public:
    using VoucherStoreFixture::addAccount;
    using VoucherStoreFixture::setPref;
    using VoucherStoreFixture::storeNumbers;
    Db* set() const { return db; }

protected:
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        admin::DetachAccountSet();
        pristine = path(QStringLiteral("pristine.AIS"));
        ASSERT_TRUE(QFile::copy(file, pristine));
    }
    // A fresh copy of the set as SetUp left it, opened after a logon.
    void openCopy(const QString& name) {
        admin::DetachAccountSet();
        const QString copy = path(name);
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(pristine, copy));
        ASSERT_TRUE(logOnAndOpen(copy, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
        db = db::CurrentDb();
        file = copy;
    }

    static VoucherHeader headerOf(const Step& s) {
        VoucherHeader h = header(QStringLiteral("记"), s.number);
        return h;
    }
    static std::vector<VoucherEntry> entriesOf(const Step& s) {
        std::vector<VoucherEntry> e;
        for (const auto& [account, debit, credit] : s.lines)
            e.push_back(entry(QString::fromUtf8(account), yuan(debit), yuan(credit)));
        return e;
    }
    static VoucherKey keyOf(const Step& s) {
        return {s.mode, 1, QStringLiteral("记"), s.replaces};
    }
    // For an edit: the stored voucher as the window loads it, with the
    // step's amounts and a changed summary.
    void loadForEdit(const Step& s, VoucherHeader& h, std::vector<VoucherEntry>& e) {
        h = header(QStringLiteral("记"), s.replaces);
        std::vector<VoucherEntry> stored;
        ASSERT_TRUE(LoadVoucher(*db, h, stored));
        h.FSerialNum = *StoredSerialNumber(*db, 1, QStringLiteral("记"), s.replaces);
        e = stored;
        e[0].FExp = QStringLiteral("改过");
    }

    // Every row the save writes, in key order, as text.
    QStringList rows() {
        QStringList out;
        for (const char* sql : {"SELECT * FROM GLVch ORDER BY FPeriod, FGroup, FNum, FEntryID",
                                "SELECT d.* FROM GLVchDetail d ORDER BY FID, FClsID, FObjID",
                                "SELECT * FROM GLVchMaxNum ORDER BY FPeriod, FGroup",
                                "SELECT * FROM GLVchSerialNum"}) {
            auto q = db->prepare(QString::fromUtf8(sql));
            EXPECT_TRUE(q.ok());
            while (q->next().valueOr(false)) {
                QStringList cells;
                for (int c = 0; c < q->columnCount(); ++c)
                    cells << q->columnName(c) + QLatin1Char('=') + q->value(c).toText();
                out << cells.join(QLatin1Char(' '));
            }
        }
        return out;
    }

    QString pristine;
};

// The cases run on two copies of one set: once one voucher at a time
// through SaveVoucher, once all in one transaction through one writer.
const std::vector<WriterCase>& Cases() {
    static const std::vector<WriterCase> cases = {
        {"numbering_off_counter_plus_one",
         [](VoucherStoreFixture& f) {
             auto& t = static_cast<VoucherWriterTest&>(f);
             t.storeNumbers(QStringLiteral("记"), {1, 2, 4, 6});
             ASSERT_TRUE(StoreVoucherMaxNumber(*t.set(), 1, QStringLiteral("记"), 6).ok());
         },
         {{VoucherMode::New, 0, {{"1001", 5, 0}, {"1002", 0, 5}}},
          {VoucherMode::New, 0, {{"1001", 7, 0}, {"1002", 0, 7}}},
          {VoucherMode::New, 3, {{"1001", 8, 0}, {"5501", 0, 8}}}},
         {0, 0, 0},
         ""},
        {"numbering_on_fills_each_gap_then_counts_on",
         [](VoucherStoreFixture& f) {
             auto& t = static_cast<VoucherWriterTest&>(f);
             t.setPref("FAutoNum", true);
             t.storeNumbers(QStringLiteral("记"), {1, 2, 4, 6});
             ASSERT_TRUE(StoreVoucherMaxNumber(*t.set(), 1, QStringLiteral("记"), 6).ok());
         },
         // 3, then 5 (the walk past 4), then the counter: 7, 8.
         {{VoucherMode::New, 0, {{"1001", 1, 0}, {"1002", 0, 1}}},
          {VoucherMode::New, 0, {{"1001", 2, 0}, {"1002", 0, 2}}},
          {VoucherMode::New, 0, {{"1001", 3, 0}, {"1002", 0, 3}}},
          {VoucherMode::New, 0, {{"1001", 4, 0}, {"1002", 0, 4}}}},
         {0, 0, 0, 0},
         ""},
        {"typed_number_that_clashes",
         [](VoucherStoreFixture& f) {
             auto& t = static_cast<VoucherWriterTest&>(f);
             t.storeNumbers(QStringLiteral("记"), {1, 2});
             t.setPref("fModifyVchNum", true);
         },
         {{VoucherMode::New, 2, {{"1001", 5, 0}, {"1002", 0, 5}}},
          {VoucherMode::New, 9, {{"1001", 5, 0}, {"1002", 0, 5}}}},
         {1, 0},
         ""},
        {"edit_replaces_the_stored_voucher",
         [](VoucherStoreFixture& f) {
             auto& t = static_cast<VoucherWriterTest&>(f);
             t.storeNumbers(QStringLiteral("记"), {1, 2, 3});
         },
         {{VoucherMode::Edit, 2, {}, 2}, {VoucherMode::New, 0, {{"1001", 5, 0}, {"1002", 0, 5}}}},
         {0, 0},
         ""},
        {"group_rule_violated",
         [](VoucherStoreFixture& f) {
             auto& t = static_cast<VoucherWriterTest&>(f);
             auto groups = ReadVoucherGroups(*t.set());
             ASSERT_TRUE(groups.ok());
             for (VoucherGroup& g : *groups)
                 if (g.group == QStringLiteral("记"))
                     g.ranges[kDebitMust] = QStringLiteral("1001");
             ASSERT_TRUE(RewriteVoucherGroups(*t.set(), *groups, QStringLiteral("D010001")).ok());
         },
         {{VoucherMode::New, 0, {{"1001", 5, 0}, {"1002", 0, 5}}},
          {VoucherMode::New, 0, {{"5501", 5, 0}, {"1002", 0, 5}}}},
         {0, -1},
         "凭证(记-0) 不符合\r\n借方必有(1001)的限制"},
        {"counter_account_rule_violated",
         [](VoucherStoreFixture& f) {
             auto& t = static_cast<VoucherWriterTest&>(f);
             basedata::AcctCheckSettings s;
             s.rows = {{QStringLiteral("5501"), QString(), QStringLiteral("1002")}};
             s.inVoucher = true;
             ASSERT_TRUE(basedata::SaveAcctCheck(*t.set(), s).ok());
         },
         {{VoucherMode::New, 0, {{"5501", 5, 0}, {"1001", 0, 5}}},
          {VoucherMode::New, 0, {{"5501", 5, 0}, {"1002", 0, 5}}}},
         {0, -1},
         "科目1002在5501的非法对方科目范围(1002)之内"},
        {"unbalanced_voucher",
         [](VoucherStoreFixture& f) { static_cast<VoucherWriterTest&>(f).storeNumbers(QStringLiteral("记"), {1}); },
         {{VoucherMode::New, 0, {{"1001", 100, 0}, {"1002", 0, 99}}}},
         {-1},
         "记账凭证借贷不平衡。"},
    };
    return cases;
}

TEST_F(VoucherWriterTest, BulkWriterAndWindowSaveWriteTheSameRows) {
    for (const WriterCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // One at a time, as the entry window saves.
        openCopy(QStringLiteral("one.AIS"));
        c.prepare(*this);
        std::vector<int> oneResults;
        QString oneRefusal;
        for (const Step& s : c.steps) {
            VoucherHeader h = headerOf(s);
            std::vector<VoucherEntry> e = entriesOf(s);
            if (s.mode == VoucherMode::Edit)
                loadForEdit(s, h, e);
            ui.clearRecords();
            oneResults.push_back(SaveVoucher(*db, keyOf(s), h, e));
            if (oneResults.back() == SaveResult::Failed)
                oneRefusal = ui.prompts().join(QLatin1Char('|'));
        }
        const QStringList oneRows = rows();

        // All in one transaction through one writer.
        openCopy(QStringLiteral("bulk.AIS"));
        c.prepare(*this);
        ui.clearRecords();
        std::vector<int> bulkResults;
        QString bulkRefusal;
        {
            admin::KeyLockGuard lock(false);
            ASSERT_TRUE(lock);
            WriteTransaction tx(*db);
            VoucherWriter writer(*db);
            for (const Step& s : c.steps) {
                VoucherHeader h = headerOf(s);
                std::vector<VoucherEntry> e = entriesOf(s);
                if (s.mode == VoucherMode::Edit)
                    loadForEdit(s, h, e);
                const SaveOutcome o = writer.save(keyOf(s), h, e);
                bulkResults.push_back(o.result);
                if (!o.saved() && o.result != SaveResult::KeyTaken)
                    bulkRefusal = o.message;
            }
            ASSERT_TRUE(tx.commit().ok());
        }
        EXPECT_TRUE(ui.boxes().empty()) << ui.prompts().join("|").toStdString();  // the writer shows nothing

        EXPECT_EQ(oneResults, c.results);
        EXPECT_EQ(bulkResults, c.results);
        EXPECT_EQ(oneRefusal, QString::fromUtf8(c.refusal));
        EXPECT_EQ(bulkRefusal, QString::fromUtf8(c.refusal));
        EXPECT_EQ(rows(), oneRows);
        EXPECT_GT(oneRows.size(), 0);
        EXPECT_EQ(db->scalar("PRAGMA integrity_check")->toText(), "ok");
        EXPECT_FALSE(admin::KeyLockIsSet());
    }
}

TEST_F(VoucherWriterTest, GeneratedNumbersOfALongRunMatchTheRuleReadAfresh) {
    // Many saves in one transaction fill gaps and open new ones in several
    // groups; after each, the next number the writer keeps must equal the
    // one read from the set.
    openCopy(QStringLiteral("long.AIS"));
    setPref("FAutoNum", true);
    storeNumbers(QStringLiteral("记"), {2, 3, 5, 9, 10, 12});
    storeNumbers(QStringLiteral("转"), {1});
    ASSERT_TRUE(StoreVoucherMaxNumber(*db, 1, QStringLiteral("记"), 12).ok());
    ASSERT_TRUE(StoreVoucherMaxNumber(*db, 1, QStringLiteral("转"), 1).ok());
    admin::KeyLockGuard lock(false);
    ASSERT_TRUE(lock);
    WriteTransaction tx(*db);
    VoucherWriter writer(*db);
    std::vector<int> got;
    for (int i = 0; i < 12; ++i) {
        const QString group = i % 3 == 2 ? QStringLiteral("转") : QStringLiteral("记");
        auto state = ReadNumberState(*db, 1, group);
        ASSERT_TRUE(state.ok());
        const int expected = ChooseVoucherNumber(*state, true, NumberUse::Save).number;
        VoucherHeader h = header(group, 0);
        std::vector<VoucherEntry> e = {entry("1001", yuan(i + 1), {}), entry("1002", {}, yuan(i + 1))};
        const SaveOutcome o = writer.save({VoucherMode::New, 1, group, 0}, h, e);
        ASSERT_TRUE(o.saved()) << o.message.toStdString();
        EXPECT_EQ(h.FNum, expected) << i;
        got.push_back(h.FNum);
    }
    // 记: the gaps 1, 4, 6, 7, 8, 11, then the counter; 转: 2, 3, 4, 5.
    EXPECT_EQ(got, (std::vector<int>{1, 4, 2, 6, 7, 3, 8, 11, 4, 13, 14, 5}));
    ASSERT_TRUE(tx.commit().ok());
}

TEST_F(VoucherWriterTest, RefusalsLeaveTheRunUsableAndAFailedStepIsRolledBackByItsCaller) {
    openCopy(QStringLiteral("fail.AIS"));
    VoucherWriter writer(*db);
    auto saveOne = [&](const char* account, Money amount) {
        VoucherHeader h = header(QStringLiteral("记"), 0);
        std::vector<VoucherEntry> e = {entry("1001", amount, {}), entry(QString::fromUtf8(account), {}, amount)};
        const auto before = e;
        SaveOutcome o = writer.save({VoucherMode::New, 1, QStringLiteral("记"), 0}, h, e);
        if (!o.saved()) {
            EXPECT_EQ(h.FNum, 0);  // the caller's records are as they were
            EXPECT_EQ(e[1].FAcctID, before[1].FAcctID);
            EXPECT_EQ(e[0].FID, 0);
        }
        return o;
    };
    admin::KeyLockGuard lock(false);
    ASSERT_TRUE(lock);
    {
        // Refusals write nothing: the run goes on and commits.
        WriteTransaction tx(*db);
        ASSERT_TRUE(saveOne("1002", yuan(1)).saved());
        const SaveOutcome missing = saveOne("9999", yuan(2));
        EXPECT_EQ(missing.message, "在保存凭证时出现冲突或错误，凭证还没有被保存，请您稍后重试。");
        const SaveOutcome huge = saveOne("1002", Money::fromRaw(9000000000000000000LL));
        EXPECT_EQ(huge.message, "借方合计金额太大。");
        ASSERT_TRUE(tx.commit().ok());
    }
    {
        // The disk fills up at a voucher's second entry row: the step fails
        // after writing began, and the caller rolls its run back.
        ASSERT_TRUE(db->execScript("CREATE TEMP TRIGGER full BEFORE INSERT ON GLVch WHEN NEW.FEntryID = 1 "
                                   "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")
                        .ok());
        WriteTransaction tx(*db);
        const SaveOutcome full = saveOne("1002", yuan(3));
        EXPECT_EQ(full.result, SaveResult::Failed);
        EXPECT_NE(full.error.code, 0);
        EXPECT_EQ(full.message.left(8), "在保存凭证时出现");
        tx.rollback();
        ASSERT_TRUE(db->execScript("DROP TRIGGER temp.full").ok());
    }
    {
        // The same writer in the next run: the rolled-back voucher left
        // nothing behind, in the set or in what the writer keeps.
        WriteTransaction tx(*db);
        ASSERT_TRUE(saveOne("1002", yuan(4)).saved());
        ASSERT_TRUE(tx.commit().ok());
    }
    EXPECT_EQ(count("SELECT count(*) FROM GLVch"), 4);
    auto numbers = db->scalar("SELECT group_concat(FNum) FROM (SELECT DISTINCT FNum FROM GLVch ORDER BY FNum)");
    EXPECT_EQ(numbers->toText(), "1,2");
    EXPECT_EQ(count("SELECT FNum FROM GLVchMaxNum"), 2);
    EXPECT_EQ(count("SELECT count(DISTINCT FSerialNum) FROM GLVch"), 2);
    EXPECT_EQ(count("SELECT FVchSerialNum FROM GLVchSerialNum"), count("SELECT max(FSerialNum) FROM GLVch"));
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(VoucherWriterTest, WhatTheCallerWritesBetweenSavesIsSeen) {
    openCopy(QStringLiteral("seen.AIS"));
    admin::KeyLockGuard lock(false);
    ASSERT_TRUE(lock);
    WriteTransaction tx(*db);
    VoucherWriter writer(*db);
    auto saveOne = [&] {
        VoucherHeader h = header(QStringLiteral("记"), 0);
        std::vector<VoucherEntry> e = {entry("1001", yuan(1), {}), entry("5501", {}, yuan(1))};
        EXPECT_TRUE(writer.save({VoucherMode::New, 1, QStringLiteral("记"), 0}, h, e).saved());
        return h.FNum;
    };
    EXPECT_EQ(saveOne(), 1);
    // Another step of the caller's run moves the counter and changes an
    // account: the writer must not go on from what it read before.
    ASSERT_TRUE(StoreVoucherMaxNumber(*db, 1, QStringLiteral("记"), 40).ok());
    EXPECT_EQ(saveOne(), 41);
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FGroup = 600 WHERE FAcctID = '1001'").ok());
    VoucherHeader h = header(QStringLiteral("记"), 0);
    std::vector<VoucherEntry> offBalance = {entry("1001", yuan(5), {})};  // one side only: off-balance
    EXPECT_TRUE(writer.save({VoucherMode::New, 1, QStringLiteral("记"), 0}, h, offBalance).saved());
    // A savepoint of the caller rolled back holds the writer's last rows.
    {
        WriteTransaction inner(*db);
        EXPECT_EQ(saveOne(), 43);
        inner.rollback();
    }
    EXPECT_EQ(saveOne(), 43);
    ASSERT_TRUE(tx.commit().ok());
}

TEST_F(VoucherWriterTest, TheWriterNeedsTheKeyLockAndATransaction) {
    openCopy(QStringLiteral("lock.AIS"));
    VoucherWriter writer(*db);
    VoucherHeader h = header(QStringLiteral("记"), 0);
    std::vector<VoucherEntry> e = {entry("1001", yuan(1), {}), entry("1002", {}, yuan(1))};
    {
        WriteTransaction tx(*db);
        EXPECT_FALSE(writer.save({VoucherMode::New, 1, QStringLiteral("记"), 0}, h, e).saved());
    }
    {
        admin::KeyLockGuard lock(false);
        EXPECT_FALSE(writer.save({VoucherMode::New, 1, QStringLiteral("记"), 0}, h, e).saved());
    }
    EXPECT_EQ(count("SELECT count(*) FROM GLVch"), 0);
}

// ---- the state of an edited voucher, read again under the lock ----

TEST_F(VoucherWriterTest, AnEditOfAVoucherChangedMeanwhileWritesNothing) {
    struct Change {
        const char* name;
        const char* sql;
    };
    const Change changes[] = {
        {"posted", "UPDATE GLVch SET FPosted = 1, FPoster = 'Manager' WHERE FNum = 2"},
        {"checked", "UPDATE GLVch SET FChecker = '李审核' WHERE FNum = 2"},
        {"voided", "UPDATE GLVch SET FDeleted = 1 WHERE FNum = 2"},
        {"deleted", "DELETE FROM GLVch WHERE FNum = 2"},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        openCopy(QStringLiteral("edit.AIS"));
        storeNumbers(QStringLiteral("记"), {1, 2});
        VoucherHeader h = header(QStringLiteral("记"), 2);
        std::vector<VoucherEntry> e;
        ASSERT_TRUE(LoadVoucher(*db, h, e));
        e[0].FExp = QStringLiteral("改过");
        // What the other workstation did while the voucher was open here.
        ASSERT_TRUE(db->exec(QString::fromUtf8(c.sql)).ok());
        const QStringList before = rows();
        ui.clearRecords();
        EXPECT_EQ(SaveVoucher(*db, {VoucherMode::Edit, 1, QStringLiteral("记"), 2}, h, e), SaveResult::Failed);
        EXPECT_EQ(ui.prompts().join("|"), QString::fromUtf8(kVoucherChangedText));
        EXPECT_EQ(rows(), before);
        EXPECT_FALSE(admin::KeyLockIsSet());
    }
}

// ---- numbering through the key index ----

TEST_F(VoucherWriterTest, NumberStateFromTheSetEqualsTheSummaryOfEveryStoredNumber) {
    openCopy(QStringLiteral("numbers.AIS"));
    setPref("fModifyVchNum", true);
    std::mt19937 random(46);
    std::vector<int> stored;
    for (int round = 0; round < 30; ++round) {
        // Add a few numbers, some near the low end, then compare.
        for (int k = 0; k < 3; ++k) {
            const int n = 1 + int(random() % (round < 10 ? 12 : 60));
            if (std::find(stored.begin(), stored.end(), n) != stored.end())
                continue;
            VoucherHeader h = header(QStringLiteral("记"), n);
            std::vector<VoucherEntry> e = {entry("1001", yuan(1), {}), entry("1002", {}, yuan(1)),
                                           entry("5501", {}, {})};
            ASSERT_EQ(save(VoucherMode::New, h, e), 0);
            stored.push_back(n);
        }
        const int counter = 1 + int(random() % 70);
        ASSERT_TRUE(StoreVoucherMaxNumber(*db, 1, QStringLiteral("记"), counter).ok());
        auto read = ReadNumberState(*db, 1, QStringLiteral("记"));
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(*read, SummarizeNumbers(counter, stored)) << round;
    }
}

TEST_F(VoucherWriterTest, NumberingFailuresComeBackWithoutAMessage) {
    openCopy(QStringLiteral("errors.AIS"));
    storeNumbers(QStringLiteral("记"), {1});
    setPref("FAutoNum", true);
    ui.clearRecords();
    db->injectFailure(SQLITE_IOERR, 1);
    EXPECT_FALSE(NextVoucherNumber(*db, 1, QStringLiteral("记"), true).ok());
    db->injectFailure(SQLITE_IOERR, 1);
    EXPECT_FALSE(NextFreeVoucherNumber(*db, 1, QStringLiteral("记")).ok());
    db->injectFailure(SQLITE_IOERR, 2);
    EXPECT_FALSE(ReadNumberState(*db, 1, QStringLiteral("记")).ok());
    db->injectFailure(0);
    EXPECT_TRUE(ui.boxes().empty()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(*NextFreeVoucherNumber(*db, 1, QStringLiteral("记")), 2);
}

}  // namespace
}  // namespace qb::voucher
