#include "db/db_utils.h"
#include "db/scratch_db.h"
#include "modules/module_list.h"
#include "platform/sql/db.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qb::voucher {
namespace {

TEST(VoucherSummaryScratch, GLVchSumIsInTheScratchDatabaseAndItsKeysAreProbed) {
    modules::RegisterModules();
    QTemporaryDir dir;
    ASSERT_TRUE(db::OpenScratchDatabase(dir.path()).ok());
    Db& temp = *db::TempDb();
    ASSERT_TRUE(temp.exec("INSERT INTO GLVchSum (FUID, FRID, FAcctID, FAcctName) VALUES (?, 0, '1001', 'x')",
                          {500}).ok());
    // The kind "VchSum" steps over a key that GLVchSum already carries.
    EXPECT_EQ(db::NewScratchKeyFrom(QStringLiteral("VchSum"), temp, 500), 501);
    // One row per account and key: the summing looks rows up by (key, account).
    EXPECT_FALSE(temp.exec("INSERT INTO GLVchSum (FUID, FRID, FAcctID) VALUES (?, 1, '1001')", {500}).ok());
    db::CloseScratchDatabase();
}

}  // namespace
}  // namespace qb::voucher
