// Range-list syntax and matching, the voucher-group display line, the
// group-page checks of the edit window, and the rewrite of GLVchGroup.
#include "admin/account_set.h"
#include "common/messages.h"
#include "db/current_db.h"
#include "db/lookups.h"
#include "platform/sql/db.h"
#include "tests/admin/admin_fixture.h"
#include "voucher/dlgEditCy.h"
#include "voucher/voucher_group_edit.h"
#include "voucher/voucher_groups.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace qb::voucher {
namespace {

// Checks voucher groups from the bottom up: the syntax and matching of account range lists, the
// fixed-width display line, the checks made on an edited group, the rewrite of the stored table,
// and the edit page that ties them together. Tables of cases feed the plain functions, each row
// giving the name its test runs under. The table tests work on a newly opened account set, which
// has to be open before its connection is fetched and is detached afterwards. The page tests act
// through an answerer installed before the page opens and then look at the group list the page was
// given.
struct ValidCase {
    const char* name;
    const char* list;
    bool valid;
};
class RangeListSyntax : public testing::TestWithParam<ValidCase> {};
TEST_P(RangeListSyntax, IsValidRangeList) {
    EXPECT_EQ(IsValidRangeList(QString::fromUtf8(GetParam().list)), GetParam().valid) << GetParam().list;
}
// A wholly blank list is valid, but a blank item between commas is not. A pair needs one dash,
// both ends, and a lower end that does not sort after the upper one; equal ends pass.
INSTANTIATE_TEST_SUITE_P(
    Edges, RangeListSyntax,
    testing::Values(ValidCase{"empty", "", true}, ValidCase{"blank", "   ", true},
                    ValidCase{"range_and_code", "101-109,203", true},
                    ValidCase{"blanks_around_codes_and_dash", " 101 - 109 , 203 ", true},
                    ValidCase{"equal_ends", "101-101", true},
                    ValidCase{"trailing_comma", "101-109,", false},
                    ValidCase{"leading_comma", ",101", false},
                    ValidCase{"doubled_comma", "101,,203", false},
                    ValidCase{"blank_item", "101, ,203", false},
                    ValidCase{"two_dashes", "101--109", false},
                    ValidCase{"descending", "109-101", false},
                    ValidCase{"missing_upper", "101-", false},
                    ValidCase{"missing_lower", "-109", false},
                    // Ordinal comparison: upper case sorts before lower case.
                    ValidCase{"case_counts", "a-B", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct MatchCase {
    const char* name;
    const char* code;
    const char* list;
    bool matches;
};
class RangeListMatch : public testing::TestWithParam<MatchCase> {};
TEST_P(RangeListMatch, IsAccountInRangeList) {
    EXPECT_EQ(IsAccountInRangeList(QString::fromUtf8(GetParam().code), QString::fromUtf8(GetParam().list)),
              GetParam().matches);
}
// Codes match as text and by prefix, not as numbers. 1012 lies inside 101-109 because it sorts
// between the two; 1091 sorts after 109 but begins with it, so it counts as a child of the upper
// end. 11 is outside, since its second character already sorts after that of 109. A single code
// covers itself and longer codes that begin with it, so 1001 covers 100102 but not 100. Unlike the
// order check of a pair, the match of a single code ignores case.
INSTANTIATE_TEST_SUITE_P(
    Edges, RangeListMatch,
    testing::Values(MatchCase{"empty_list_matches_all", "5501", "", true},
                    MatchCase{"blank_list_matches_all", "5501", "  ", true},
                    MatchCase{"code_item_covers_children", "100102", "1001", true},
                    MatchCase{"code_item_itself", "1001", "1001", true},
                    MatchCase{"shorter_code_is_not_covered", "100", "1001", false},
                    MatchCase{"range_lower_end", "101", "101-109", true},
                    MatchCase{"range_inside", "1012", "101-109", true},
                    MatchCase{"range_upper_end", "109", "101-109", true},
                    MatchCase{"begins_with_upper_code", "1091", "101-109", true},
                    MatchCase{"child_of_upper", "10905", "101-109", true},
                    MatchCase{"outside_range", "11", "101-109", false},
                    MatchCase{"second_item_decides", "203", "101-109,203", true},
                    MatchCase{"code_item_ignores_case", "abc01", "ABC", true},
                    MatchCase{"blanks_trimmed", " 1001 ", " 1001 , 2001 ", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VoucherGroupLine, FixedColumnsAndReadBack) {
    VoucherGroup g;
    g.group = QString::fromUtf8("收");
    g.ranges[kDebitMust] = "1001,1002";
    g.ranges[kNeitherMust] = "5501-5599";
    g.type = 2;
    const QString line = VoucherGroupLine(g);
    // Asserted first, because the offsets below rest on the fixed layout: 20 columns for the name,
    // then six ranges of 30, then the type. The sixth range starts at 20 + 5 × 30 = 170 and the
    // type at 20 + 6 × 30 = 200.
    ASSERT_EQ(line.size(), kGroupLineWidth);
    EXPECT_EQ(line.mid(20, 9), "1001,1002");
    EXPECT_EQ(line.mid(170, 9), "5501-5599");
    EXPECT_EQ(line.mid(200).trimmed(), "2");
    EXPECT_EQ(ParseVoucherGroupLine(line), g);

    // The line only shows a long list cut; the rows keep it whole.
    g.ranges[kCreditMust] = QString(35, QLatin1Char('1'));
    // 30 of the 35 characters come back, so a line read back must not be used to store a group
    // whose range is longer than its column.
    EXPECT_EQ(ParseVoucherGroupLine(VoucherGroupLine(g)).ranges[kCreditMust].size(), 30);
}

struct EditCase {
    const char* name;
    const char* group;
    int rule;           // -1: no range given
    const char* range;
    const char* refusal;  // "" when accepted
};
class GroupPageCheck : public testing::TestWithParam<EditCase> {};
// Puts one edited group against a list of two rows and expects the first refusal that applies, or
// none.
TEST_P(GroupPageCheck, RefusesInOrder) {
    VoucherGroupList list;
    list.rows.resize(2);
    list.rows[0].group = "AB";
    list.rows[1].group = QString::fromUtf8("转");
    VoucherGroup g;
    g.group = QString::fromUtf8(GetParam().group);
    // Rule -1 would be no valid index into ranges, so it leaves all of them empty.
    if (GetParam().rule >= 0)
        g.ranges[size_t(GetParam().rule)] = QString::fromUtf8(GetParam().range);
    // Row 1 is being changed: its own old name is allowed.
    const auto refusal = CheckVoucherGroupEdit(list, 1, g);
    // An empty text stands for acceptance. The message after EXPECT_FALSE is evaluated only when
    // the check fails, which is when refusal holds a value to read.
    if (*GetParam().refusal == 0) {
        EXPECT_FALSE(refusal) << refusal->text.toStdString();
    } else {
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->text, QString::fromUtf8(GetParam().refusal));
    }
}
// The width counts a Chinese character as two bytes and a Latin letter as one, with 8 as the
// limit: 记账凭证 takes 8 and passes, 记账凭证A takes 9 and is refused. "ab" collides with "AB" in row 0,
// while " 转 " is trimmed and meets only row 1, the row being changed. A blank name is reported
// before a bad range.
INSTANTIATE_TEST_SUITE_P(
    Texts, GroupPageCheck,
    testing::Values(
        EditCase{"blank", "  ", -1, "", "请输入凭证字"},
        EditCase{"nine_bytes", "记账凭证A", -1, "", "凭证字长度超宽"},
        EditCase{"eight_bytes", "记账凭证", -1, "", ""},
        EditCase{"other_row_ignoring_case", "ab", -1, "", "凭证字已经存在"},
        EditCase{"own_old_name", " 转 ", -1, "", ""},
        EditCase{"name_before_range", "", kDebitMust, "109-101", "请输入凭证字"},
        EditCase{"debit_must", "X", kDebitMust, "109-101", "科目范围(借方必有)不正确"},
        EditCase{"credit_must", "X", kCreditMust, "1,", "科目范围(贷方必有)不正确"},
        EditCase{"neither", "X", kNeitherMust, ",1", "科目范围(借和贷必无)不正确"},
        EditCase{"either", "X", kEitherMust, "1--2", "科目范围(借或贷必有)不正确"},
        EditCase{"debit_must_not", "X", kDebitMustNot, "1-", "科目范围(借方必无)不正确"},
        EditCase{"credit_must_not", "X", kCreditMustNot, "-1", "科目范围(贷方必无)不正确"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GroupPageCheck, FirstBadRangeInBoxOrderIsNamed) {
    VoucherGroupList list;
    VoucherGroup g;
    g.group = "X";
    g.ranges[kEitherMust] = "9-1";
    g.ranges[kNeitherMust] = "9-1";  // its box comes before 借或贷必有
    // Index -1 means a new group, so no row is exempt from the duplicate check. Both ranges are
    // bad; the one whose box comes first is reported, whatever order they were filled in.
    const auto refusal = CheckVoucherGroupEdit(list, -1, g);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->field, int(kNeitherMust));
}

class GroupTable : public test::AdminFixture {
protected:
    void SetUp() override {
        test::AdminFixture::SetUp();
        ASSERT_TRUE(admin::OpenAccountSet(newSet(), true));
        // Fetched only after the set is open, since it is the connection of the set now current.
        db = db::CurrentDb();
        ASSERT_TRUE(db);
        // Drops whatever was recorded while the set was opened, so that a test sees only its own
        // prompts.
        ui.clearRecords();
    }
    void TearDown() override {
        admin::DetachAccountSet();
        test::AdminFixture::TearDown();
    }
    // Borrowed from the current account set and not deleted here; it is of no use once TearDown
    // has detached the set.
    Db* db = nullptr;
};

TEST_F(GroupTable, TemplateGroupsReadInOrderWithTheirTypes) {
    auto groups = ReadVoucherGroups(*db);
    ASSERT_TRUE(groups.ok());
    ASSERT_EQ(groups->size(), 3u);
    EXPECT_EQ((*groups)[0].group, QString::fromUtf8("收"));
    EXPECT_EQ((*groups)[2].group, QString::fromUtf8("转"));
    EXPECT_EQ(GetVoucherGroupType(*db, QString::fromUtf8("收")), 0);
    EXPECT_EQ(GetVoucherGroupType(*db, QString::fromUtf8("付")), 1);
    EXPECT_EQ(GetVoucherGroupType(*db, QString::fromUtf8("转")), 3);
    // A name that is not stored gives Other, whereas a stored group whose type is NULL gives 0, as
    // the last check shows.
    EXPECT_EQ(GetVoucherGroupType(*db, QString::fromUtf8("无")), GroupType::Other);
    ASSERT_TRUE(db->exec("UPDATE GLVchGroup SET FGroupType = NULL WHERE FGroup = ?", {QString::fromUtf8("收")}).ok());
    EXPECT_EQ(GetVoucherGroupType(*db, QString::fromUtf8("收")), 0);
}

TEST_F(GroupTable, RewriteKeepsLongRangesWholeAndMovesOrphanedChangeMethods) {
    // Method 1 uses 付, which the new list lacks, and method 2 uses 转, which stays. Only the first
    // may be moved.
    ASSERT_TRUE(db->exec("INSERT INTO FAAlter (FAlterID, FAlterName, FVchGroup) VALUES "
                         "(1, ?, ?), (2, ?, ?)",
                         {QString::fromUtf8("购入"), QString::fromUtf8("付"), QString::fromUtf8("盘盈"),
                          QString::fromUtf8("转")})
                    .ok());
    VoucherGroup a;
    a.group = QString::fromUtf8("记");
    // Longer than the 30 columns of the display line, so the comparison with the row read back
    // would catch a list cut on its way to the table.
    a.ranges[kDebitMust] = "1001,1002,1003,1004,1005,1006,1007";  // 34 characters
    a.type = 2;
    VoucherGroup b;
    b.group = QString::fromUtf8("转");
    // The list replaces the whole table, and the position in it becomes FOrder: 记 gets 0 and 转
    // gets 1. The result reports the change methods that had to be moved, here just 购入 from 付 to
    // 记.
    auto moved = RewriteVoucherGroups(*db, {a, b}, "D010001");
    ASSERT_TRUE(moved.ok());
    ASSERT_EQ(moved->size(), 1u);
    EXPECT_EQ(MovedAlterationText((*moved)[0]),
              QString::fromUtf8("固定资产变动方式[购入]对应的凭证字[付]不存在，系统已经\r\n自动更改为[记]。"));
    auto back = ReadVoucherGroups(*db);
    ASSERT_TRUE(back.ok());
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ((*back)[0], a);
    EXPECT_EQ(db->scalar("SELECT FOrder FROM GLVchGroup WHERE FGroup = ?", {QString::fromUtf8("转")})->toInt(), 1);
    EXPECT_EQ(db->scalar("SELECT FVchGroup FROM FAAlter WHERE FAlterID = 1")->toText(), QString::fromUtf8("记"));
    EXPECT_EQ(db->scalar("SELECT FVchGroup FROM FAAlter WHERE FAlterID = 2")->toText(), QString::fromUtf8("转"));
    // One rewrite writes two log rows, with states 1 and 3; group_concat joins them with a comma.
    EXPECT_EQ(db->scalar("SELECT group_concat(FStatement) FROM GLLog WHERE FFunctionID = 'D010001'")->toText(),
              "1,3");

    // An empty list leaves the table empty and every change method on "记".
    moved = RewriteVoucherGroups(*db, {}, "D010002");
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(moved->size(), 2u);  // every change method names a group no longer stored
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM GLVchGroup")->toInt(), 0);
    // Method 1 stood on 记 already and method 2 comes over from 转, so both end on 记 although no
    // such group is stored any more.
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM FAAlter WHERE FVchGroup = ?", {QString::fromUtf8("记")})->toInt(), 2);
}

// The editor holds no full names: a rewrite that reordered, edited and
// added groups must keep 收款凭证, 付款凭证, 转账凭证 of the template.
TEST_F(GroupTable, RewriteKeepsTheColumnsTheEditorDoesNotHold) {
    auto groups = ReadVoucherGroups(*db);
    ASSERT_TRUE(groups.ok());
    // Turns the order 收, 付, 转 into 转, 收, 付, so every group changes place. Full names carried over
    // by position instead of by group name would land on the wrong rows.
    std::vector<VoucherGroup> edited = {(*groups)[2], (*groups)[0], (*groups)[1]};
    edited[0].ranges[kCreditMust] = "1001";
    VoucherGroup added;
    added.group = QString::fromUtf8("记");
    edited.push_back(added);
    ASSERT_TRUE(RewriteVoucherGroups(*db, edited, "D010001").ok());

    QStringList rows;
    // In SQL, joining NULL to a text gives NULL, so without coalesce a group that has no full name
    // would lose its whole line.
    auto q = db->prepare("SELECT FGroup || '/' || coalesce(FGroupName, '-') || '/' || FOrder || '/' || "
                         "coalesce(FCRange, '') FROM GLVchGroup ORDER BY FOrder");
    ASSERT_TRUE(q.ok());
    ASSERT_TRUE(q->forEach([&] { rows << q->getText(0); }).ok());
    // The added 记 had no stored row to take a full name from, so it shows "-". The edited range
    // arrives on 转 alone.
    EXPECT_EQ(rows, QStringList({QString::fromUtf8("转/转账凭证/0/1001"), QString::fromUtf8("收/收款凭证/1/"),
                                 QString::fromUtf8("付/付款凭证/2/"), QString::fromUtf8("记/-/3/")}));
}

TEST_F(GroupTable, RewriteFailureLeavesTheTableAsItWas) {
    VoucherGroup a;
    a.group = "A";
    VoucherGroup dup;
    dup.group = "a";  // the key ignores case
    EXPECT_FALSE(RewriteVoucherGroups(*db, {a, dup}, "D010001").ok());
    // The three template groups are still there, so a failed rewrite takes back whatever it had
    // already done.
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM GLVchGroup")->toInt(), 3);
}

class EditCyPage : public test::AdminFixture {
protected:
    void TearDown() override {
        // One answerer captures the fixture itself, so it must not remain installed after the
        // fixture is gone.
        SetEditCyAnswerer({});
        test::AdminFixture::TearDown();
    }
};

TEST_F(EditCyPage, NewGroupIsAppendedSelectedAndMarked) {
    VoucherGroupList list;
    list.rows.resize(1);
    list.rows[0].group = "A";
    list.selected = 0;
    SetEditCyAnswerer([](dlgEditCy& dlg) {
        EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("新增凭证字"));
        EXPECT_TRUE(dlg.optGroupType(0)->isChecked());
        dlg.txtVchGroup()->setText(QString::fromUtf8(" 现 "));
        dlg.txtRange(kDebitMust)->setText(" 1001 ");
        dlg.optGroupType(1)->setChecked(true);
        dlg.btnVchGroupOK()->click();
    });
    // Index -1 adds a row where 0 or more changes one. The blanks typed around the name and the
    // range are trimmed before they reach the list, the selection moves from row 0 to the new row
    // 1, and the mark "M" records that the list was changed.
    EXPECT_TRUE(EditVoucherGroup(nullptr, list, -1));
    ASSERT_EQ(list.rows.size(), 2u);
    EXPECT_EQ(list.rows[1].group, QString::fromUtf8("现"));
    EXPECT_EQ(list.rows[1].ranges[kDebitMust], "1001");
    EXPECT_EQ(list.rows[1].type, 1);
    EXPECT_EQ(list.selected, 1);
    EXPECT_EQ(list.mark, "M");
}

TEST_F(EditCyPage, ChangeShowsTheRowAndABadRangeKeepsThePageOpen) {
    VoucherGroupList list;
    list.rows.resize(1);
    list.rows[0].group = "A";
    list.rows[0].ranges[kCreditMustNot] = "2001";
    list.rows[0].type = 7;  // not a form type: shown as "其他凭证"
    list.selected = 0;
    SetEditCyAnswerer([this](dlgEditCy& dlg) {
        EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("凭证字修改"));
        EXPECT_EQ(dlg.txtRange(kCreditMustNot)->text(), "2001");
        EXPECT_TRUE(dlg.optGroupType(3)->isChecked());
        dlg.txtRange(kEitherMust)->setText("9-1");
        dlg.btnVchGroupOK()->click();
        // A dialog's result is Rejected until it is accepted, so this shows that the OK click was
        // refused.
        EXPECT_EQ(dlg.result(), int(QDialog::Rejected));
        ASSERT_EQ(ui.boxes().size(), 1u);
        EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8("科目范围(借或贷必有)不正确"));
        dlg.btnVchGroupCancel()->click();
    });
    EXPECT_FALSE(EditVoucherGroup(nullptr, list, 0));
    // The bad text stayed in the page's box. The list is written only by an accepted OK, and after
    // Cancel both the row and the mark are as before.
    EXPECT_EQ(list.rows[0].ranges[kEitherMust], "");
    EXPECT_EQ(list.mark, "");
}

// An account list that confirms one code.
struct ChoosingList : db::AccountListWindow {
    void setTreeTag(const QString&) override {}
    // Returns at once, because the answers below already stand for a confirmed choice.
    void showModal() override {}
    QString tag() const override { return "OK"; }
    QString selectedNodeTag() const override { return "1002"; }
};

TEST_F(EditCyPage, PickerButtonInsertsTheCodeAtTheCaret) {
    // The factory below is handed the open set's connection, so a set has to be open before the
    // button is clicked.
    ASSERT_TRUE(admin::OpenAccountSet(newSet(), true));
    db::SetAccountListWindowFactory([](Db&) { return std::make_unique<ChoosingList>(); });
    VoucherGroupList list;
    dlgEditCy dlg;
    dlg.openVoucherGroupPage(list, -1);
    QLineEdit* box = dlg.txtRange(kDebitMust);
    box->setText("1001,-2001");
    // Position 5 is just behind "1001,". It is set after the text, since setText moves the caret
    // to the end. The code goes in there with nothing added or replaced: "1001," + "1002" +
    // "-2001".
    box->setCursorPosition(5);
    dlg.btnPickRange(kDebitMust)->click();
    EXPECT_EQ(box->text(), "1001,1002-2001");
    // The factory and the open set both outlast this test, and the fixture's TearDown resets
    // neither, so they are undone here.
    db::SetAccountListWindowFactory({});
    admin::DetachAccountSet();
}

}  // namespace
}  // namespace qb::voucher
