// Repair of damaged files and the data check of voucher periods.

#include "tests/admin/lifecycle_fixture.h"

#include "admin/compact_repair.h"

#include <QFile>
#include <QFileInfo>

namespace qb::test {
namespace {

// Puts account set files on disk in sound, damaged, missing and foreign states and runs
// admin::RepairAccountSet on them, then feeds faulty vouchers to admin::CheckAccountSetData.
// Repair works on a path, so a test that has the file open closes its handle first and opens the
// file again to inspect the outcome. The data check instead takes an open Db and a range of
// periods, and returns its findings as lines of text.
class Repair : public LifecycleFixture {};

TEST_F(Repair, ADamagedIndexIsRebuiltFromTheRowsAndTheDamagedFileKept) {
    const QString file = path("broken.AIS");
    int pageSize = 0, root = 0;
    {
        // The database must be closed before its bytes are overwritten, so the handle lives in a
        // block of its own.
        auto made = Db::open(file, Db::Options{Db::Mode::Create});
        ASSERT_TRUE(made.ok());
        Db& db = **made;
        ASSERT_TRUE(db.execScript("CREATE TABLE T (a INTEGER, b TEXT); CREATE INDEX T_a ON T (a);"
                                  "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 2000) "
                                  "INSERT INTO T SELECT x, 'row ' || x FROM n")
                        .ok());
        pageSize = int(db.scalar("PRAGMA page_size")->toInt());
        root = int(db.scalar("SELECT rootpage FROM sqlite_master WHERE name = 'T_a'")->toInt());
    }
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // SQLite numbers pages from 1, so page n starts at (n - 1) * pageSize: with pages of 4096
        // bytes, root page 3 starts at byte 8192.
        ASSERT_TRUE(f.seek(qint64(root - 1) * pageSize));
        // One page is overwritten, the root of the index, so the schema and the rows of T stay
        // readable and T_a can be built from them again.
        f.write(QByteArray(pageSize, '\xff'));
    }
    QString error;
    ASSERT_TRUE(admin::RepairAccountSet(file, error)) << error.toStdString();
    auto db = open(file);
    EXPECT_EQ(db->scalar("PRAGMA integrity_check")->toText(), "ok");
    EXPECT_EQ(db->scalar("SELECT count(*) FROM T")->toInt(), 2000);
    EXPECT_TRUE(db->indexExists("T_a"));
    EXPECT_TRUE(QFileInfo::exists(file + ".damaged"));
}

TEST_F(Repair, SoundMissingAndForeignFiles) {
    const QString sound = path("sound.AIS");
    ASSERT_TRUE(admin::CreateAccountSet(sound, plainPlan(), context()));
    QString error;
    EXPECT_TRUE(admin::RepairAccountSet(sound, error));
    EXPECT_FALSE(QFileInfo::exists(sound + ".damaged"));

    EXPECT_FALSE(admin::RepairAccountSet(path("none.AIS"), error));
    EXPECT_EQ(error, "指定的账套文件不存在！");

    const QString junk = path("junk.AIS");
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // These bytes lack the SQLite file header, so there is no database to rebuild from.
        f.write(QByteArray(8192, 'x'));
    }
    EXPECT_FALSE(admin::RepairAccountSet(junk, error));
    EXPECT_EQ(QFileInfo(junk).size(), 8192);  // left as it was
}

TEST_F(Repair, DataCheckNamesUnbalancedVouchersAndBadAccounts) {
    const QString file = path("check.AIS");
    auto desc = plainPlan();
    ASSERT_TRUE(admin::CreateAccountSet(file, desc, context()));
    auto db = open(file);
    // A child under 101 makes 101 a non-detail account, which voucher 3 below then uses.
    ASSERT_TRUE(db->exec("INSERT INTO GLAcct (FAcctID, FAcctName) VALUES ('10101', '现金一')").ok());
    // Amounts are in ten-thousandths: 1250000 is 125.00. Voucher 1 is in order, voucher 2 is out
    // by 25.00 and names the unknown account 999, and voucher 3 balances but posts to 101.
    ASSERT_TRUE(db->execScript(
                      "INSERT INTO GLVch (FPeriod, FGroup, FNum, FEntryID, FAcctID, FDebit, FCredit) VALUES "
                      "(1, '记', 1, 1, '10101', 1000000, 0), (1, '记', 1, 2, '102', 0, 1000000),"
                      "(1, '记', 2, 1, '10101', 1250000, 0), (1, '记', 2, 2, '999', 0, 1000000),"
                      "(1, '记', 3, 1, '101', 10000, 0), (1, '记', 3, 2, '102', 0, 10000),"
                      "(2, '记', 1, 1, '10101', 5, 0)")
                    .ok());
    const auto found = admin::CheckAccountSetData(*db, 1, 1);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, QStringList({"第1期凭证 记-2 借贷不平衡：借方 125.00，贷方 100.00。",
                                  "第1期凭证 记-2 第2行的科目“999”不存在。",
                                  "第1期凭证 记-3 使用了非明细科目“101”。"}));
    // The single debit of 5 units is 0.0005, which would print as 0.00, yet it counts as
    // unbalanced. It was absent above because the range ended at period 1.
    EXPECT_EQ(admin::CheckAccountSetData(*db, 2, 2)->size(), 1);
}

}  // namespace
}  // namespace qb::test
