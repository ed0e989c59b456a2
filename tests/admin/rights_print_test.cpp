// The rights print window's row texts over the users and rights words.
#include "admin/rights_print.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"

#include <gtest/gtest.h>

namespace qb::admin {
namespace {

// Builds an in-memory database with just two tables. Nothing ties GLRight to SysUsers, so a user
// may lack a rights row, the case the first test needs.
std::unique_ptr<Db> RightsDb() {
    auto opened = Db::openMemory();
    auto db = std::move(*opened);
    EXPECT_TRUE(db->execScript(
        "CREATE TABLE SysUsers (FUser TEXT(8) COLLATE NOCASE NOT NULL PRIMARY KEY, FbinPID BINARY(16));"
        "CREATE TABLE GLRight (FbinUser BINARY(16) NOT NULL PRIMARY KEY, FUser TEXT(16), FRight INTEGER, "
        "FRight2 INTEGER, FRightTR INTEGER)"));
    return db;
}

// Turns a right's printed name into its grid column: column 1 holds the user, so index 0 is column
// 2 and index 42 is column 44. An unknown name gives -1.
int Column(const char* name) {
    const auto& rights = PrintedRights();
    for (std::size_t i = 0; i < rights.size(); ++i)
        if (QString::fromUtf8(rights[i].name) == QString::fromUtf8(name))
            return int(i) + 2;
    return -1;
}

TEST(RightsPrint, TicksFollowTheBitsAndAUserWithoutRowIsBlank) {
    auto db = RightsDb();
    ASSERT_TRUE(db->exec("INSERT INTO SysUsers VALUES ('b', x'02'), ('a', x'01')"));
    // As a 32-bit value 0x80000001 is -2147483647, so bit 31 has to be found in a negative number.
    // Bits 0 and 31 here, bit 11 in FRight2 and bit 2 in FRightTR make four ticks.
    ASSERT_TRUE(db->exec("INSERT INTO GLRight VALUES (x'01', 'a', ?, ?, ?)",
                         {qint64(std::int32_t(0x80000001)), 1 << 11, 4}));
    frmPrintRight w(*db);
    LedgerGrid& g = w.ledger();
    // Seven heading rows plus two users.
    ASSERT_EQ(g.rows(), 9);
    EXPECT_EQ(g.cols(), 54);
    EXPECT_EQ(g.fixedRows(), 7);
    EXPECT_EQ(g.colWidth(1), 900);
    EXPECT_TRUE(g.colHidden(19) && g.colHidden(27) && g.colHidden(44) && g.colHidden(54));
    EXPECT_FALSE(g.colHidden(18) || g.colHidden(28) || g.colHidden(38));
    EXPECT_EQ(g.textLineText(1), "操作员权限表");

    // Row 8 is user "a" (key order), row 9 user "b".
    EXPECT_EQ(g.cellText(8, 1), "a");
    QStringList ticked;
    for (int c = 2; c <= 47; ++c)
        if (g.cellText(8, c) == "√")
            ticked << QString::number(c);
    EXPECT_EQ(ticked, (QStringList{QString::number(Column("凭证录入")), QString::number(Column("上机日志")),
                                   QString::number(Column("存货代码")), QString::number(Column("计划价调价"))}));
    EXPECT_EQ(Column("存货代码"), 44);
    // A right not held prints as one space, while a cell below the last row reads as an empty
    // text.
    for (int c = 2; c <= 47; ++c)
        EXPECT_EQ(g.cellText(9, c), " ") << c;
    EXPECT_EQ(g.cellText(10, 1), "");
}

TEST(RightsPrint, HeadingWritesNamesDownwardsAndNoUsersPrintsHeadingsOnly) {
    auto db = RightsDb();
    frmPrintRight w(*db);
    LedgerGrid& g = w.ledger();
    EXPECT_EQ(g.rows(), 7);
    EXPECT_EQ(g.cellText(1, 1), "用");
    EXPECT_EQ(g.cellText(3, 1), "名");
    EXPECT_EQ(g.cellText(4, 1), "");
    const int col = Column("结转本期损益");
    QString down;
    // Each heading row holds one character; this name has six, so one of the seven rows adds
    // nothing.
    for (int r = 1; r <= 7; ++r)
        down += g.cellText(r, col);
    EXPECT_EQ(down, "结转本期损益");
}

}  // namespace
}  // namespace qb::admin
