// Two-row headings, captions, row lines, footers; record-set positioning.
#include "common/app_session.h"
#include "common/ledger_headers.h"
#include "common/recordset_helpers.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/profile/settings_store.h"
#include "platform/sql/db.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qb::common {
namespace {

TEST(LedgerHeaders, MarkersMergeDownAndAcrossAndAreRemoved) {
    LedgerGrid grid;
    grid.setCols(2);
    grid.setFixedRows(1);
    // "$" joins a cell with the one above it, and "+" opens a group that runs to the right. Here
    // that gives two merges down, in columns 1 and 2, and one across, over columns 3 and 4. The
    // grid starts too small in both directions, so the call also has to add columns and a heading
    // row.
    const QString clean = FillTwoRowHeader(grid, 1, "日期$|凭证$|金额+|数量|");
    EXPECT_EQ(clean, "日期|凭证|金额|数量|");
    EXPECT_EQ(grid.cols(), 4);
    EXPECT_GE(grid.fixedRows(), 2);
    EXPECT_EQ(grid.spanAt(2, 1).row1, 1);
    EXPECT_EQ(grid.spanAt(2, 2).row1, 1);
    EXPECT_EQ(grid.spanAt(1, 4).col1, 3);
    EXPECT_EQ(grid.merges().size(), 3u);
}

TEST(LedgerHeaders, GroupsCloseAtEmptyCaptionsAndAnOpenGroupAtTheEndStaysUnmerged) {
    LedgerGrid grid;
    grid.setFixedRows(2);
    // A group ends at the first cell without "+", and that cell still belongs to it. Column 2
    // closes the group opened in column 1. Column 4 carries a bare "+" and keeps the second group
    // open until column 5. Column 6 has nothing after it that could close its group.
    FillTwoRowHeader(grid, 1, "借方金额+||余额+|+||x+|");
    EXPECT_EQ(grid.spanAt(1, 2).col1, 1);          // 借方金额 over 1..2
    EXPECT_EQ(grid.spanAt(1, 5).col1, 3);          // 余额 over 3..5
    EXPECT_EQ(grid.spanAt(1, 6).col2, 6);          // x+ never closed
    // A second call undoes the merges of the first.
    FillTwoRowHeader(grid, 1, "a|b|");
    EXPECT_TRUE(grid.merges().empty());
}

TEST(LedgerHeaders, ThreeRowHeaderMergesDownAndAcrossAndKeepsEarlierMerges) {
    LedgerGrid grid;
    grid.setFixedRows(3);
    // The text goes into row 2 of three. "$" therefore spans all three heading rows, while "+"
    // merges only within row 2. The empty cell left by the bare "+" keeps its separator in the
    // returned text, so the column count still comes out as five.
    EXPECT_EQ(FillThreeRowHeader(grid, 2, "日期$|摘要$|金额+|+|余额|"), "日期|摘要|金额||余额|");
    EXPECT_EQ(grid.cols(), 5);
    EXPECT_EQ(grid.spanAt(3, 1).row1, 1);  // 日期 over rows 1 to 3
    EXPECT_EQ(grid.spanAt(3, 2).row1, 1);
    EXPECT_EQ(grid.spanAt(2, 5).col1, 3);  // the given row's columns 3 to 5
    EXPECT_EQ(grid.spanAt(2, 3).col2, 5);
    EXPECT_EQ(grid.merges().size(), 3u);
    // Row 3 after row 2: "%" merges rows 2 and 3, row 2's merges stay.
    FillThreeRowHeader(grid, 3, "|||x%|y|");
    EXPECT_EQ(grid.spanAt(3, 4).row1, 2);
    // Unlike FillTwoRowHeader, a second call must not clear what the first one merged, because the
    // rows of this heading are filled by separate calls.
    EXPECT_EQ(grid.spanAt(3, 1).row1, 1);
}

TEST(LedgerHeaders, CaptionOfAGroupColumnTakesTheUpperTextFromTheLeft) {
    LedgerGrid grid;
    grid.setCols(4);
    grid.setFixedRows(2);
    grid.setRows(5);
    grid.setRowRequest([](int row, QString& text, QColor&) {
        text = row == 1 ? "日期|凭证|金额||" : row == 2 ? "|| 原币 |本位币|" : "";
    });
    // Row 1 is blank above column 4, so the search goes left to 金额 in column 3, and the lower text
    // 本位币 is added after it.
    EXPECT_EQ(GetColumnCaption(grid, 4), "金额本位币");
    // The blanks around 原币 in the row text are trimmed before the two parts are joined.
    EXPECT_EQ(GetColumnCaption(grid, 3), "金额原币");
    EXPECT_EQ(GetColumnCaption(grid, 1), "日期");
    // With a single heading row the blank cell of column 4 stays blank, since there is no group
    // above it to search. With three heading rows even column 1 yields nothing, although row 1 has
    // a text there.
    grid.setFixedRows(1);
    EXPECT_EQ(GetColumnCaption(grid, 4), "");
    EXPECT_EQ(GetColumnCaption(grid, 2), "凭证");
    grid.setFixedRows(3);
    EXPECT_EQ(GetColumnCaption(grid, 1), "");
}

TEST(LedgerHeaders, GroupRowLinesShowEveryNthAndTheLast) {
    LedgerGrid grid;
    grid.setFixedRows(1);
    grid.setRows(20);
    // Groups of three are counted from the first row given: 3 to 5, 6 to 8 and 9 to 11 each show
    // the line under their last row. Row 12 begins an unfinished group but shows its line because
    // it ends the range.
    GroupRowLines(grid, 3, 12, 3);
    std::vector<int> shown;
    for (int r = 3; r <= 12; ++r)
        if (!grid.rowHideHorzLine(r))
            shown.push_back(r);
    EXPECT_EQ(shown, (std::vector<int>{5, 8, 11, 12}));

    GroupRowLines(grid, 0, 0, 1);  // heading rows mean the whole body
    // This range includes the rows hidden by the call above, so it also checks that lines are
    // switched on again and not only off.
    for (int r = 2; r <= 20; ++r)
        EXPECT_FALSE(grid.rowHideHorzLine(r)) << r;
}

// The footer depends on process-wide state: the settings store found through QUILLBOOK_CONFIG, and
// the operator in CurrentSession. Each test gets its own empty directory and a known operator, and
// both are put back afterwards. The directory itself goes when the fixture is destroyed, after
// TearDown.
class PrintFooterTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_old = qgetenv("QUILLBOOK_CONFIG");
        qputenv("QUILLBOOK_CONFIG", (m_dir.path() + "/").toUtf8());
        m_user = CurrentSession.userName;
        CurrentSession.userName = "张三";
    }
    void TearDown() override {
        qputenv("QUILLBOOK_CONFIG", m_old);
        CurrentSession.userName = m_user;
    }
    // Reads the store directly, so a test can check what ApplyPrintFooter remembered and not only
    // what the grid shows.
    static QString setting(const char* key) {
        return GetSetting(kPrintSettingsApp, kPrintSettingsSection, QString::fromUtf8(key));
    }
    QTemporaryDir m_dir;
    QByteArray m_old;
    QString m_user;
};

TEST_F(PrintFooterTest, FootersOfBothKindsCarryTheOperator) {
    LedgerGrid grid;
    SetLedgerFooter(grid, 0);
    EXPECT_EQ(grid.textLineText(6), "||操作员：张三        |【Quillbook】");
    SetLedgerFooter(grid, 1);
    EXPECT_EQ(grid.textLineText(6), "批准：|审核：|操作员：张三        |【Quillbook】");
    // A kind other than 0 and 1 has to clear the text left by the call before it, not keep it.
    SetLedgerFooter(grid, 7);
    EXPECT_EQ(grid.textLineText(6), "");
    EXPECT_EQ(grid.backColor(), QColor(Qt::white));
}

TEST_F(PrintFooterTest, OwnFooterReplacesTheWindowsAndSwitchedOffGivesItBack) {
    LedgerGrid grid;
    SetLedgerFooter(grid, 0);
    const QString own = grid.textLineText(6);
    ApplyPrintFooter(grid);  // nothing stored: the window's own footer
    EXPECT_EQ(grid.textLineText(6), own);
    EXPECT_EQ(setting("原表尾"), own);
    // The print time differs on each run, so only the fixed beginning is compared.
    EXPECT_TRUE(grid.textLineText(7).startsWith("|打印时间："));

    SaveSetting(kPrintSettingsApp, kPrintSettingsSection, "自定义表尾", "1");
    SaveSetting(kPrintSettingsApp, kPrintSettingsSection, "表尾", "会计主管：|复核：");
    ApplyPrintFooter(grid);
    EXPECT_EQ(grid.textLineText(6), "会计主管：|复核：");
    ApplyPrintFooter(grid);  // printing again keeps the window's footer remembered
    EXPECT_EQ(setting("原表尾"), own);

    SaveSetting(kPrintSettingsApp, kPrintSettingsSection, "自定义表尾", "0");
    ApplyPrintFooter(grid);
    EXPECT_EQ(grid.textLineText(6), own);
}

// The user's footer is one text; the footer it stands in for belongs to
// each window.  Switched off, every window prints its own again, a kind-1
// footer with its approval fields.
TEST_F(PrintFooterTest, SwitchedOffEachWindowPrintsItsOwnFooterAgain) {
    LedgerGrid journal, balances;
    SetLedgerFooter(journal, 0);
    SetLedgerFooter(balances, 1);
    const QString journalFooter = journal.textLineText(6);
    const QString balancesFooter = balances.textLineText(6);

    SaveSetting(kPrintSettingsApp, kPrintSettingsSection, "自定义表尾", "1");
    SaveSetting(kPrintSettingsApp, kPrintSettingsSection, "表尾", "会计主管：|复核：");
    ApplyPrintFooter(journal);
    ApplyPrintFooter(balances);
    EXPECT_EQ(journal.textLineText(6), "会计主管：|复核：");
    EXPECT_EQ(balances.textLineText(6), "会计主管：|复核：");

    SaveSetting(kPrintSettingsApp, kPrintSettingsSection, "自定义表尾", "0");
    // Both windows were printed with the user's footer, the balances last. If only the latest
    // footer were remembered for all windows, the journal would get the approval fields of the
    // balances here.
    ApplyPrintFooter(journal);
    EXPECT_EQ(journal.textLineText(6), journalFooter);
    ApplyPrintFooter(balances);
    EXPECT_EQ(balances.textLineText(6), balancesFooter);

    // The user changes his footer text between two prints: the window's own
    // footer is still the one it comes back to.
    SaveSetting(kPrintSettingsApp, kPrintSettingsSection, "自定义表尾", "1");
    ApplyPrintFooter(journal);
    SaveSetting(kPrintSettingsApp, kPrintSettingsSection, "表尾", "制表：");
    ApplyPrintFooter(journal);
    EXPECT_EQ(journal.textLineText(6), "制表：");
    SaveSetting(kPrintSettingsApp, kPrintSettingsSection, "自定义表尾", "0");
    ApplyPrintFooter(journal);
    EXPECT_EQ(journal.textLineText(6), journalFooter);

    // A window that sets its footer anew prints that one.
    SetLedgerFooter(journal, 1);
    // The footer remembered for this grid is out of date once SetLedgerFooter runs. The expected
    // text is that of the balances because kind and operator are the same.
    ApplyPrintFooter(journal);
    EXPECT_EQ(journal.textLineText(6), balancesFooter);
}

// Record-set positioning.
std::unique_ptr<Db> Numbers(int n) {
    auto opened = Db::openMemory();
    auto db = std::move(*opened);
    // EXPECT and not ASSERT, because googletest's ASSERT macros return without a value and do not
    // compile in a function that returns one.
    EXPECT_TRUE(db->execScript("CREATE TABLE T (N INTEGER)"));
    // The values run from 0 to n - 1, so in sorted order a record's value equals its zero-based
    // position.
    for (int i = 0; i < n; ++i)
        EXPECT_TRUE(db->exec("INSERT INTO T VALUES (?)", {i}));
    return db;
}

struct MoveCase {
    const char* name;
    int current, target;
    bool ok;
    int movesAtMost;  // single moves, counting a jump to the first or last as one
};
// googletest finds this by name and prints the case name instead of the bytes of the struct.
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class MoveToRecordTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveToRecordTest, TakesTheShortestWay) {
    const MoveCase& c = GetParam();
    auto db = Numbers(100);
    auto rs = SnapshotRecordset::open(*db, "SELECT N FROM T ORDER BY N");
    ASSERT_TRUE(rs);
    std::int32_t pos = c.current;
    rs->setAbsolutePosition(c.current);
    // Counted only after the starting position is set, so that getting there is not charged to
    // MoveToRecord.
    const auto before = rs->moves();
    EXPECT_EQ(MoveToRecord(*rs, c.target, pos), c.ok);
    EXPECT_LE(int(rs->moves() - before), c.movesAtMost);
    if (c.ok) {
        EXPECT_EQ(pos, c.target);
        EXPECT_EQ(rs->value(0).toInt(), c.target);
    } else {
        // A refused move leaves the caller's position variable as it was.
        EXPECT_EQ(pos, c.current);
    }
}

// near_start_from_far goes from 90 to 2 by a jump to the first record and two steps, 3 moves
// instead of 88. near_end jumps to the last record, 99, and steps back twice to 97. Valid targets
// are 0 to 99, so -1 and 100 are refused without a move.
INSTANTIATE_TEST_SUITE_P(Cases, MoveToRecordTest, ::testing::Values(
    MoveCase{"same_place", 40, 40, true, 0},
    MoveCase{"first_to_last_jumps", 0, 99, true, 1},
    MoveCase{"near_start_from_far", 90, 2, true, 3},
    MoveCase{"step_forward", 40, 43, true, 3},
    MoveCase{"step_back", 40, 37, true, 3},
    MoveCase{"near_end", 10, 97, true, 3},
    MoveCase{"minus_one", 5, -1, false, 0},
    MoveCase{"record_count", 5, 100, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordsetHelpers, EmptyRecordsetsRefusePositionsAndSnapshotsIgnoreLaterWrites) {
    auto db = Numbers(0);
    auto rs = SnapshotRecordset::open(*db, "SELECT N FROM T");
    ASSERT_TRUE(rs);
    // Position 0 is valid only if there is a record to stand on.
    EXPECT_FALSE(SetRecordPosition(*rs, 0));
    std::int32_t pos = 0;
    EXPECT_FALSE(MoveToRecord(*rs, 0, pos));
    ASSERT_TRUE(db->exec("INSERT INTO T VALUES (1)"));
    EXPECT_EQ(rs->recordCount(), 0);
}

TEST(RecordsetHelpers, SavedQueriesAndTableCopies) {
    auto db = Numbers(3);
    EXPECT_TRUE(EnsureQueryDef(*db, "Big", "SELECT N FROM T WHERE N > 0"));
    // The existing query is kept, not replaced: the count of 2 below comes from the rows 1 and 2
    // of the first definition, while "SELECT 1" would give 1.
    EXPECT_FALSE(EnsureQueryDef(*db, "Big", "SELECT 1"));
    EXPECT_EQ((*db->scalar("SELECT count(*) FROM Big")).toInt(), 2);
    EXPECT_TRUE(DropQueryDef(*db, "Big"));
    EXPECT_FALSE(DropQueryDef(*db, "Big"));
    ASSERT_TRUE(db->execScript("CREATE TABLE U (M INTEGER)"));
    // The columns are named N and M, so the copy cannot rely on matching names. The sum 0 + 1 + 2
    // = 3 shows that all three rows arrived.
    EXPECT_TRUE(AppendTableRows(*db, "T", "U"));
    EXPECT_EQ((*db->scalar("SELECT sum(M) FROM U")).toInt(), 3);
    EXPECT_FALSE(AppendTableRows(*db, "Missing", "U"));
}

}  // namespace
}  // namespace qb::common
