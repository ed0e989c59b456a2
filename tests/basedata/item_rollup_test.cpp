// Item roll-up of period balances into the connection's own table, and the
// item tree it walks.
#include "admin/account_set.h"
#include "basedata/init_item_rollup.h"
#include "basedata/item_tree.h"
#include "db/current_db.h"
#include "platform/sql/db.h"
#include "tests/admin/admin_fixture.h"

#include <gtest/gtest.h>

namespace qb::basedata {
namespace {

// Opens a new account set as Manager and gives it a small customer tree three levels deep. Tests
// add balances with bal(), run the roll-up and read its table back as one string through rolled().
class ItemRollup : public test::AdminFixture {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        file = createSet();
        ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
        // The current connection exists only once the logon above has opened the set.
        db = db::CurrentDb();
        ASSERT_TRUE(db);
        // Customers: 01 > 0101 > 010101, 01 > 0102; 02 on its own.
        item("01", "*", false);
        item("0101", "01", false);
        item("010101", "0101", true);
        item("0102", "01", true);
        item("02", "*", true);
        ui.clearRecords();
    }
    void TearDown() override {
        // The set is detached before the base fixture cleans up, and `db` must not be used after
        // this.
        admin::DetachAccountSet();
        AdminFixture::TearDown();
    }
    void item(const char* code, const char* parent, bool detail) {
        // The row is inserted directly, without AddItem's checks, so tests can also build broken
        // trees. Level and path are not filled in; the tree has to come from FParentID alone.
        ASSERT_TRUE(db->exec("INSERT INTO GLObj (FClsID, FObjID, FObjName, FParentID, FDetail) VALUES (1, ?, ?, ?, ?)",
                             {QString::fromLatin1(code), QString::fromLatin1(code), QString::fromLatin1(parent), detail})
                        .ok());
    }
    // A customer's balance row of account 1122 in RMB, amounts in yuan.
    void bal(Db& on, int period, const char* obj, int beg, int debit, int credit) {
        // The end balance is begin plus debit minus credit, so 5, 0 and 1 give 4. The year-to-date
        // columns simply repeat the period's movements.
        const Money b = Money::units(beg), d = Money::units(debit), c = Money::units(credit);
        ASSERT_TRUE(on.exec("INSERT OR REPLACE INTO GLBal (FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase, FBegBal, "
                            "FDebit, FCredit, FYtdDebit, FYtdCredit, FEndBal) VALUES (?, '1122', 1, ?, 'RMB', 0, ?, ?, "
                            "?, ?, ?, ?)",
                            {period, QString::fromLatin1(obj), b, d, c, d, c, b + d - c})
                        .ok());
    }
    // "period:item=end balance" of every rolled-up row, in key order.
    static QString rolled(Db& on) {
        // The table is read through the connection passed in, because each connection has its own.
        auto q = on.prepare(QStringLiteral("SELECT FPeriod, FObjID, FEndBal, FDebit FROM %1 ORDER BY FPeriod, FObjID")
                                .arg(ItemRollupTable()));
        EXPECT_TRUE(q.ok());
        QStringList out;
        if (q) {
            (void)q->forEach([&] {
                out << QStringLiteral("%1:%2=%3/%4")
                           .arg(q->getInt(0))
                           .arg(q->getText(1), q->getMoney(2).toString(0), q->getMoney(3).toString(0));
            });
        }
        return out.join(QLatin1Char(' '));
    }
    QString file;
    Db* db = nullptr;
};

// In period 3, item 01 sums its detail items: 110 from 010101 and 4 from 0102 make 114, with a
// debit of 10. The 999 booked on 0101 itself is ignored, so 0101 shows 110. In period 4 only
// 010101 has a balance, so 0102 has no row there, and period 5 lies outside the range.
TEST_F(ItemRollup, EveryAncestorHoldsTheSumOfItsDetailItemsPerPeriod) {
    bal(*db, 3, "010101", 100, 10, 0);
    bal(*db, 3, "0102", 5, 0, 1);
    bal(*db, 3, "0101", 999, 999, 0);  // a parent's own figures are not its descendants'
    bal(*db, 4, "010101", 110, 20, 0);
    bal(*db, 5, "02", 7, 0, 0);
    ASSERT_TRUE(RollUpItemBalances(*db, 3, 4));
    EXPECT_EQ(rolled(*db).toStdString(),
              "3:01=114/10 3:0101=110/10 3:010101=110/10 3:0102=4/0 4:01=130/20 4:0101=130/20 4:010101=130/20");
    EXPECT_TRUE(ui.prompts().isEmpty());

    // Period 0 is the current period, and a second run replaces the first.
    ASSERT_TRUE(RollUpItemBalances(*db, 0));
    // The balances above are in periods 3 to 5 and none is in the current one, so the second run
    // leaves an empty table. Rows from the first run would show up here.
    EXPECT_EQ(rolled(*db), QString());
}

TEST_F(ItemRollup, TwoConnectionsEachSeeTheirOwnPeriodsAndTheFileIsUntouched) {
    bal(*db, 3, "010101", 100, 10, 0);
    bal(*db, 5, "0102", 50, 0, 20);
    // Puts a known row into GLObjBal, so that the check below can tell whether a roll-up wrote to
    // that stored table.
    ASSERT_TRUE(db->exec("INSERT INTO GLObjBal SELECT * FROM GLBal WHERE FPeriod = 5").ok());
    auto other = open(file);
    ASSERT_TRUE(other);
    ASSERT_TRUE(RollUpItemBalances(*db, 3));
    ASSERT_TRUE(RollUpItemBalances(*other, 5));
    // Read only after both runs, so the second connection's roll-up has had its chance to disturb
    // the first one's rows.
    EXPECT_EQ(rolled(*db).toStdString(), "3:01=110/10 3:0101=110/10 3:010101=110/10");
    EXPECT_EQ(rolled(*other).toStdString(), "5:01=30/0 5:0102=30/0");
    // Period 5 joined to item 0102 reads 50102: the one row put in above, unchanged.
    EXPECT_EQ(db->scalar("SELECT group_concat(FPeriod || FObjID) FROM GLObjBal")->toText(), "50102");
    // sqlite_master lists the tables stored in the file; temporary tables are not in it.
    EXPECT_EQ(db->scalar("SELECT count(*) FROM sqlite_master WHERE name LIKE '%Rollup%'")->toInt(), 0);
}

TEST_F(ItemRollup, AMissingParentItemIsReportedAndStopsTheRollUp) {
    bal(*db, 3, "010101", 100, 10, 0);
    // A good run comes first, so that the failing one has rows it must clear.
    ASSERT_TRUE(RollUpItemBalances(*db, 3));
    // Names parent 03, which does not exist.
    item("0301", "03", true);
    bal(*db, 3, "0301", 1, 0, 0);
    EXPECT_FALSE(RollUpItemBalances(*db, 3));
    EXPECT_EQ(rolled(*db), QString());  // nothing of the earlier run is left to read
    ASSERT_EQ(ui.prompts().size(), 1);
    EXPECT_EQ(ui.prompts()[0], QString::fromUtf8("核算项目：0301或其上级核算项目可能有错误。\r\n"
                                                 "请您联系Quillbook技术支持人员进行处理。"));
}

TEST_F(ItemRollup, TreeGivesLevelsParentsAndDescendants) {
    item("0103", "0103", true);  // its own parent: a top item of damaged data
    CObjsTree tree;
    ASSERT_TRUE(tree.GenerateTree(*db, 1).ok());
    ASSERT_EQ(tree.NodeCount(), 6);
    QStringList shape;
    // Nodes are numbered from 1, which leaves ParentIndex 0 free to mean no parent.
    for (int i = 1; i <= tree.NodeCount(); ++i) {
        const CNode& n = tree.Nodes(i);
        shape << QStringLiteral("%1:%2:%3").arg(n.ObjID).arg(n.Level).arg(n.ParentIndex);
    }
    // Each entry is code, level and parent's node number, with children right after their parent.
    // So 010101:3:2 hangs below node 2, which is 0101. Item 0103 is a top item despite its prefix
    // and is therefore missing from the descendants of 01 below.
    EXPECT_EQ(shape.join(' ').toStdString(), "01:1:0 0101:2:1 010101:3:2 0102:2:1 0103:1:0 02:1:0");
    EXPECT_EQ(tree.ItemAndDescendants("01").join(',').toStdString(), "01,0101,010101,0102");
    EXPECT_EQ(tree.ItemAndDescendants("0101").join(',').toStdString(), "0101,010101");
    // An unknown code gives back just itself, not an empty list.
    EXPECT_EQ(tree.ItemAndDescendants("99").join(',').toStdString(), "99");
}

}  // namespace
}  // namespace qb::basedata
