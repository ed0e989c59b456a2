// Receiving the group template: the four tables, the matching columns, the
// chart matched by rule, the controls; the question before an earlier
// template is replaced and the one transaction around everything after it.
#include "tests/exchange/group_fixture.h"

#include "basedata/account_maintenance.h"
#include "db/group_flags.h"
#include "platform/sql/db.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

namespace qb::exchange::group {
namespace {

using test::Rec;
using xml_table::ValueTable;

// The concurrency test sets these two environment variables for the process it starts: the path of
// the set to open and the template file to load. The child test at the end of the file skips
// itself when the first is empty, so an ordinary run of the whole binary does no second receipt.
constexpr char kChildSet[] = "QB_GROUP_CHILD_SET";
constexpr char kChildXml[] = "QB_GROUP_CHILD_XML";
// The exact prompt, used both to assert which box was shown and to pick out the right box in the
// concurrency test's callback. A change of wording must be made here too, or that callback returns
// early and never starts its second process.
const QString kQuestion = QStringLiteral("有上次引入的模板文件,是否覆盖?(如覆盖，则要重新匹配科目及核算项目)");

// Two sub-accounts of 1002 join the fixture's chart: one has a template account of its own
// (1002.01), the other can only get its number through 1002.
class GroupTemplate : public test::GroupFixture {
protected:
    void SetUp() override {
        GroupFixture::SetUp();
        addAccount(QStringLiteral("100201"), QStringLiteral("工行"));
        addAccount(QStringLiteral("100202"), QStringLiteral("建行"));
    }
};

TEST_F(GroupTemplate, FillsTheTablesAndMatchesTheChartByRule) {
    // The prompts go into the failure message because a refused receipt explains itself in a box,
    // not in the return value.
    ASSERT_TRUE(receive(test::SampleTemplate())) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(ui.boxes().empty());  // no earlier template: no question
    EXPECT_FALSE(db->inTransaction());
    // The whole list is compared, so an extra line, such as one for an account left out, fails the
    // test as well.
    EXPECT_EQ(log.lines, (QStringList{QStringLiteral("集团应用公用表T_Repprofile成功导入......"),
                                      QStringLiteral("集团应用公用表FrameWork成功导入......"),
                                      QStringLiteral("集团应用科目表HYAccount成功导入......"),
                                      QStringLiteral("集团应用作账控制表Control成功导入......")}));
    // The last progress value is -1 after a good receipt; the failing receipt further down expects
    // the same ending.
    EXPECT_EQ(log.values.back(), -1);

    // The profile carries the chosen organisation, the rest from the file.
    EXPECT_EQ(count("SELECT count(*) FROM Q_RepProfile"), 1);
    // In SQLite, joining with || gives NULL as soon as one part is NULL, so this one comparison
    // also proves that each of the seven columns was filled.
    EXPECT_EQ(text("SELECT FFwNumber || '/' || FFwName || '/' || FTradeNumber || '/' || FtradeName || '/' || "
                   "FCurrencyFnumber || '/' || FCurrencyFname || '/' || FTCPIP FROM Q_RepProfile"),
              QStringLiteral("01/集团总部/01/工业/RMB/人民币/10.0.0.1"));
    // Every organisation, the number falling back to "FNumber".
    EXPECT_EQ(text("SELECT group_concat(FFwNumber || ':' || FName || ':' || coalesce(FIsUseModel, 'n'), ';') "
                   "FROM Q_FrameWork"),
              QStringLiteral("01:集团总部:-1;0102:华东公司:0"));
    // Industry accounts with 借/贷 and 是/否 translated; the ItemList field skipped.
    EXPECT_EQ(text("SELECT FDC || FDetail || FNotAdd || FNotDel FROM Q_HYAccount WHERE FNumber = '1999'"),
              QStringLiteral("C-1-1-1"));
    EXPECT_EQ(count("SELECT count(*) FROM Q_HYAccount"), 5);

    // A detail template account gives its number to the account and its
    // sub-accounts; "1002.01" maps to 100201 and takes it over.
    EXPECT_EQ(text("SELECT group_concat(FAcctID || '=' || FNumber, ';') FROM "
                   "(SELECT * FROM GLAcct WHERE FNumber IS NOT NULL ORDER BY FAcctID)"),
              QStringLiteral("1001=1001;1002=1002;100201=1002.01;100202=1002;1999=1999"));
    // 100202 carries the number 1002, so these flags come from the template account of its parent:
    // not only the number but the flags too reach the sub-accounts.
    EXPECT_EQ(text("SELECT FNotDel || '/' || FNotModi || '/' || TqDetail FROM GLAcct WHERE FAcctID = '100202'"),
              QStringLiteral("-1/0/-1"));
    EXPECT_EQ(text("SELECT FAcctName FROM GLAcct WHERE FAcctID = '100202'"), QStringLiteral("建行"));  // names stay
    // The missing account is added with the template's name, class and direction.
    EXPECT_EQ(text("SELECT FAcctName || '/' || FGroup || '/' || FDC || '/' || FNotAdd FROM GLAcct WHERE FAcctID = '1999'"),
              QStringLiteral("集团往来/201/C/-1"));
    // A non-detail template account leaves the chart alone.
    EXPECT_EQ(text("SELECT FNumber FROM GLAcct WHERE FAcctID = '1121'"), QStringLiteral("<null>"));
    // Controls: -1/0 only, unknown fields dropped, the use flag from the organisation.
    EXPECT_EQ(text("SELECT CheckBeforePost || '/' || IsForbidUNpost || '/' || NoOverBud || '/' || FIsUseModel "
                   "FROM Q_Control"),
              QStringLiteral("-1/0/-1/-1"));
    // The receipt must set the control flags as well as fill Q_Control. Both agree with the row
    // just read: CheckBeforePost is -1 there, and FIsUseModel is -1 as for organisation 01 in
    // Q_FrameWork.
    EXPECT_TRUE(db::GetControlFlag(*db, db::kFlagCheckBeforePost));
    EXPECT_TRUE(db::GetControlFlag(*db, db::kFlagUseModel));
    // The helper returns the first number of the result, so this reads the value of fCheckVch and
    // does not count rows.
    EXPECT_EQ(count("SELECT fCheckVch FROM GLPref"), 1);
    // The columns of matching are there, empty.
    EXPECT_EQ(count("SELECT count(*) FROM GLAcct WHERE TqFwNumber IS NOT NULL OR TqAcctName IS NOT NULL"), 0);
    EXPECT_TRUE(db->columnExists("GLObj", "TqObjName"));
    EXPECT_TRUE(db->columnExists("GLCls", "TqSelect"));
    EXPECT_EQ(text("PRAGMA integrity_check"), QStringLiteral("ok"));
}

// The chart takes a template account only as its editor would take it: a
// code of the set's code structure whose parent is there, and a class the
// chart knows.  Each account it does not take is listed with the reason;
// the run says how many arrived; the rest of the template comes in.
TEST_F(GroupTemplate, AccountsTheChartCannotTakeAreListedAndLeftOut) {
    // The sample's five industry accounts are kept and six more are added, each with a different
    // reason to be refused or a different way to meet the same one.
    xml_table::XmlTableDocument doc = test::SampleTemplate();
    ValueTable accounts = doc.childTable(QStringLiteral("HYAccount"), QStringLiteral("01"));
    // Without a code the F2000AcctNumber field is left out and the chart code is derived from the
    // number: 8888.01 becomes 888801 and 1002.02 becomes 100202. With a code, that code is the one
    // the refusal names.
    auto acct = [&](const char* number, const char* name, int group, const char* code = nullptr) {
        xml_table::ValueRecord r = Rec({{"FTradeNumber", "01"}, {"FDC", "借"}, {"FGroupID", group}, {"FName", name},
                                        {"FNumber", number}, {"FNotAdd", "否"}, {"FNotModi", "否"}, {"FNotDel", "否"},
                                        {"FDetail", "是"}, {"FLevel", 1}});
        if (code)
            r.setItem(QStringLiteral("F2000AcctNumber"), QString::fromLatin1(code));
        accounts.add(r);
    };
    acct("1002.01.01.01.01", "深层", 101, "1002010101.01.01.01");
    acct("7", "七", 101);
    acct("ABCDEFGHIJKLMNOPQRSTUVWXYZ", "字母", 101);
    // 888801 has the same shape as 100201, so it passes the check of the code structure and fails
    // only because there is no account 8888.
    acct("8888.01", "无上级", 101);
    acct("1998", "怪类别", 999999);
    // The account exists already, which shows that an unknown class is refused for a change as
    // well as for a new account.
    acct("1002.02", "建设银行", 999999);  // 100202 is in the chart
    // The enlarged table takes the place of the sample's under the same name and key. The log
    // below speaks of 11 accounts, 5 and 6, where adding to the old table would give 16.
    doc.addChildTable(QStringLiteral("HYAccount"), QStringLiteral("01"), accounts);

    ASSERT_TRUE(receive(doc)) << ui.prompts().join("|").toStdString();
    const QString structure = QStringLiteral("科目代码的长度与科目代码结构不符！");
    // Refusals come in the order of the template, before the line that sums up the table. That
    // line replaces the plain success message: 11 accounts received, 6 not taken, and 1 new, which
    // is 1999.
    EXPECT_EQ(log.lines,
              (QStringList{QStringLiteral("集团应用公用表T_Repprofile成功导入......"),
                           QStringLiteral("集团应用公用表FrameWork成功导入......"),
                           QStringLiteral("集团科目1002.01.01.01.01“深层”（科目代码1002010101.01.01.01）未引入：") + structure,
                           QStringLiteral("集团科目7“七”（科目代码7）未引入：") + structure,
                           QStringLiteral("集团科目ABCDEFGHIJKLMNOPQRSTUVWXYZ“字母”（科目代码ABCDEFGHIJKLMNOPQRSTUVWXYZ）未引入：") +
                               structure,
                           QStringLiteral("集团科目8888.01“无上级”（科目代码888801）未引入：上级科目不存在，请先增加上级科目。"),
                           QStringLiteral("集团科目1998“怪类别”（科目代码1998）未引入：科目类别999999不是本系统的科目类别。"),
                           QStringLiteral("集团科目1002.02“建设银行”（科目代码100202）未引入：科目类别999999不是本系统的科目类别。"),
                           QStringLiteral("集团应用科目表HYAccount导入11个集团科目，其中6个未引入科目表，新增科目1个......"),
                           QStringLiteral("集团应用作账控制表Control成功导入......")}));
    // Five codes for six refusals: 100202 is missing from the list because it was in the chart
    // before the receipt.
    EXPECT_EQ(count("SELECT count(*) FROM GLAcct WHERE FAcctID IN ('1002010101.01.01.01', '7', "
                    "'ABCDEFGHIJKLMNOPQRSTUVWXYZ', '888801', '1998')"),
              0);
    // 100202 keeps what the detail template account 1002 gave it.
    EXPECT_EQ(text("SELECT FNumber || '/' || FGroup FROM GLAcct WHERE FAcctID = '100202'"), QStringLiteral("1002/101"));
    // What the chart could take arrived; the industry chart is the file's.
    EXPECT_EQ(text("SELECT FAcctName FROM GLAcct WHERE FAcctID = '1999'"), QStringLiteral("集团往来"));
    // A refusal concerns GLAcct only. The industry table holds all 11 rows, the six refused
    // accounts among them.
    EXPECT_EQ(count("SELECT count(*) FROM Q_HYAccount"), 11);
    EXPECT_EQ(count("SELECT count(*) FROM Q_Control"), 1);
}

// The template changes an account of the chart only as the chart editor
// would: not the class or direction of an account that has vouchers (the
// editor's own refusal listed), never a direction other than 借 or 贷; a
// new sub-account takes its parent's class, and a class number is read
// whole.  An account the template leaves as it is gets its number.
TEST_F(GroupTemplate, TheTemplateChangesAccountsOnlyAsTheChartEditorWould) {
    // One balanced voucher, three amounts of 10 against one of 30, puts four accounts in use.
    // Three of them are then changed by the template and must be refused; 1001 is not changed and
    // must still be matched.
    saveVoucher(QStringLiteral("记"), 1, QDate(2024, 1, 10),
                {entry("1001", Money::units(10), {}), entry("1012", Money::units(10), {}),
                 entry("1101", Money::units(10), {}), entry("1123", {}, Money::units(30))});
    // Applies a change to a copy of the stored account and returns the words with which the
    // editor's check refuses it. The outer result says whether the check could run, the inner one
    // whether it refused. The expected log lines are built from this text, so they follow the
    // editor's wording instead of repeating it.
    auto editorSays = [&](const QString& code, auto change) {
        auto stored = basedata::ReadAccount(*db, code);
        EXPECT_TRUE(stored && *stored);
        basedata::AccountRecord r = **stored;
        change(r);
        auto refusal = basedata::CheckAccount(*db, r, code);
        EXPECT_TRUE(refusal && *refusal) << code.toStdString();
        return refusal && *refusal ? (*refusal)->text : QString();
    };
    const QString direction = editorSays("1101", [](basedata::AccountRecord& r) { r.dc = QStringLiteral("C"); });
    const QString group = editorSays("1123", [](basedata::AccountRecord& r) { r.group = 600; });
    // Makes sure the editor refused for the expected reason; otherwise the comparison below could
    // agree on an empty or unrelated text.
    ASSERT_TRUE(direction.endsWith(QStringLiteral("，不能修改核算属性。"))) << direction.toStdString();
    // Read before the receipt, so that the class of 1123 can be shown to be unchanged afterwards.
    const QString prepaid = text("SELECT FGroup FROM GLAcct WHERE FAcctID = '1123'");

    xml_table::XmlTableDocument doc = test::SampleTemplate();
    ValueTable accounts = doc.childTable(QStringLiteral("HYAccount"), QStringLiteral("01"));
    // The class is passed as a Value, not an int, so that one account can carry a number wider
    // than 32 bits.
    auto acct = [&](const char* number, const char* name, const char* dc, Value groupId, const char* code = nullptr) {
        xml_table::ValueRecord r = Rec({{"FTradeNumber", "01"}, {"FDC", dc}, {"FGroupID", groupId}, {"FName", name},
                                        {"FNumber", number}, {"FNotAdd", "否"}, {"FNotModi", "否"}, {"FNotDel", "否"},
                                        {"FDetail", "是"}, {"FLevel", 1}});
        if (code)
            r.setItem(QStringLiteral("F2000AcctNumber"), QString::fromLatin1(code));
        accounts.add(r);
    };
    acct("1012", "其他货币资金", "x", 101);
    // The chart has 1101 as D, so 贷 would turn its direction round while it has a voucher.
    acct("1101", "交易性金融资产", "贷", 101);
    acct("1123", "预付账款", "借", 600);
    // The template says class 501, but the parent 1002 is of class 101; the new account 100288
    // must end up with 101.
    acct("1002.88", "新开户", "借", 501, "100288");
    // 4294967397 is 2^32 + 101. Cut to 32 bits it would read as 101, a class the chart knows, and
    // the account would be added under it.
    acct("1998", "大类别", "借", Value(qint64(4294967397LL)));
    doc.addChildTable(QStringLiteral("HYAccount"), QStringLiteral("01"), accounts);

    ASSERT_TRUE(receive(doc)) << ui.prompts().join("|").toStdString();
    QStringList refused;
    // Only the refusals begin with this prefix; the lines about whole tables begin with 集团应用 and
    // are passed over.
    for (const QString& line : log.lines)
        if (line.startsWith(QStringLiteral("集团科目")))
            refused << line;
    EXPECT_EQ(refused, (QStringList{QStringLiteral("集团科目1012“其他货币资金”（科目代码1012）未引入：余额方向“x”不是借或贷。"),
                                    QStringLiteral("集团科目1101“交易性金融资产”（科目代码1101）未引入：") + direction,
                                    QStringLiteral("集团科目1123“预付账款”（科目代码1123）未引入：") + group,
                                    QStringLiteral("集团科目1998“大类别”（科目代码1998）未引入：科目类别4294967397不是本系统的科目类别。")}));
    // A refused account stays as it was in full: it gets no number either. The coalesce keeps a
    // missing number from turning the whole joined text into NULL.
    EXPECT_EQ(text("SELECT FDC || '/' || FGroup || '/' || coalesce(FNumber, '-') FROM GLAcct WHERE FAcctID = '1012'"),
              QStringLiteral("D/101/-"));
    EXPECT_EQ(text("SELECT FDC || '/' || coalesce(FNumber, '-') FROM GLAcct WHERE FAcctID = '1101'"), QStringLiteral("D/-"));
    EXPECT_EQ(text("SELECT FGroup || '/' || coalesce(FNumber, '-') FROM GLAcct WHERE FAcctID = '1123'"),
              prepaid + QStringLiteral("/-"));
    EXPECT_EQ(count("SELECT count(*) FROM GLAcct WHERE FAcctID = '1998'"), 0);
    // The new sub-account is of its parent's class.
    EXPECT_EQ(text("SELECT FGroup || '/' || FDC || '/' || FNumber FROM GLAcct WHERE FAcctID = '100288'"),
              QStringLiteral("101/D/1002.88"));
    // An account in use that the template does not change is matched.
    EXPECT_EQ(text("SELECT FDC || '/' || FNumber FROM GLAcct WHERE FAcctID = '1001'"), QStringLiteral("D/1001"));
}

TEST_F(GroupTemplate, ASecondReceiptAsksAndStartsTheMatchingAgain) {
    // The first receipt adds the matching columns, which the updates below need.
    ASSERT_TRUE(receive(test::SampleTemplate()));
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET TqFwNumber = '0102', TqAcctName = '华东公司' WHERE FAcctID = '1001'").ok());
    ASSERT_TRUE(db->exec("UPDATE GLCls SET TqSelect = -1 WHERE FClsID = 1").ok());
    // The template gives 1121 no number, so a receipt that only wrote the numbers it has would
    // leave this one standing. It must be gone after the second receipt.
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FNumber = '1001' WHERE FAcctID = '1121'").ok());

    // Cancel (the default) keeps everything.
    ui.clearRecords();
    // No answer is set up, so the box returns its default button. The style checked below makes
    // that the second one, Cancel.
    EXPECT_FALSE(receive(test::SampleTemplate()));
    ASSERT_EQ(ui.prompts(), QStringList{kQuestion});
    EXPECT_EQ(ui.lastBox().style, common::MsgStyle::OkCancel | common::MsgStyle::Information |
                                      common::MsgStyle::DefaultButton2);
    EXPECT_EQ(text("SELECT TqFwNumber FROM GLAcct WHERE FAcctID = '1001'"), QStringLiteral("0102"));

    ui.answer(common::MsgResult::Ok);
    ASSERT_TRUE(receive(test::SampleTemplate()));
    // The counts equal those of a single receipt: the rows of the former template are replaced,
    // not added to.
    EXPECT_EQ(count("SELECT count(*) FROM Q_RepProfile"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM Q_FrameWork"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM Q_HYAccount"), 5);
    EXPECT_EQ(count("SELECT count(*) FROM GLAcct WHERE TqFwNumber IS NOT NULL"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM GLCls WHERE TqSelect IS NOT NULL"), 0);
    EXPECT_EQ(text("SELECT FNumber FROM GLAcct WHERE FAcctID = '1121'"), QStringLiteral("<null>"));
}

TEST_F(GroupTemplate, AFailureKeepsTheFormerTemplateColumnsAndMatches) {
    ASSERT_TRUE(receive(test::SampleTemplate()));
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET TqFwNumber = '0102', TqAcctName = '华东公司' WHERE FAcctID = '1001'").ok());
    // The next receipt fails when it writes the controls.
    ASSERT_TRUE(db->execScript("CREATE TEMP TRIGGER refuse_control BEFORE INSERT ON main.Q_Control "
                               "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    xml_table::XmlTableDocument other = test::SampleTemplate();
    ValueTable orgs;
    // One organisation with a new name, so that anything left over from the failed receipt would
    // show in Q_FrameWork.
    orgs.add(Rec({{"FFwNumber", "01"}, {"FName", "新总部"}, {"FTradeNumber", "01"}}));
    other.addTable(QStringLiteral("FrameWork"), orgs);
    ui.answer(common::MsgResult::Ok);
    log.lines.clear();
    EXPECT_FALSE(receive(other));
    EXPECT_EQ(log.lines.back(), QStringLiteral("集团系统模板导入:作账控制表Control出错"));
    EXPECT_EQ(log.values.back(), -1);
    EXPECT_TRUE(ui.lastBox().prompt.contains(QStringLiteral("disk full")));
    EXPECT_EQ(text("SELECT group_concat(FName, ';') FROM Q_FrameWork"), QStringLiteral("集团总部;华东公司"));
    EXPECT_EQ(text("SELECT TqFwNumber || TqAcctName FROM GLAcct WHERE FAcctID = '1001'"), QStringLiteral("0102华东公司"));
    // The former row is still there although the insert of the new one was refused.
    EXPECT_EQ(count("SELECT count(*) FROM Q_Control"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM Q_RepProfile"), 1);
}

// An unknown field among the industry accounts is an error, unlike in the controls, where unknown
// fields are dropped.
TEST_F(GroupTemplate, AnIndustryFieldWithoutAColumnFailsTheFirstReceiptWhole) {
    xml_table::XmlTableDocument doc = test::SampleTemplate();
    ValueTable accounts;
    accounts.add(Rec({{"FNumber", "1001"}, {"FDetail", "是"}, {"FStrange", 1}}));
    doc.addChildTable(QStringLiteral("HYAccount"), QStringLiteral("01"), accounts);
    EXPECT_FALSE(receive(doc));
    EXPECT_EQ(log.lines.back(), QStringLiteral("集团系统模板导入:科目表HYAccount出错"));
    // SQLite rolls back table and column changes with the rest of a transaction. Since this was
    // the first receipt, the set must look as if it had never received a template.
    EXPECT_FALSE(db->tableExists("Q_RepProfile"));
    EXPECT_FALSE(db->columnExists("GLAcct", "FNumber"));
    EXPECT_FALSE(db::GetControlFlag(*db, db::kFlagUseModel));
}

TEST_F(GroupTemplate, AnotherWorkstationReceivingWhileTheQuestionIsOpenStopsTheReceipt) {
    ASSERT_TRUE(receive(test::SampleTemplate()));
    const QString file = path(QStringLiteral("template.xml"));
    // The callback runs while a box is on screen, which lets another process write between the
    // question and its answer. It runs for later boxes too, hence the check of the prompt: the
    // second process is started for the question alone.
    ui.whileBoxOpen([&](const QString& prompt) {
        // No transaction is held across a box.
        ASSERT_FALSE(db->inTransaction()) << prompt.toStdString();
        if (prompt != kQuestion)
            return;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildSet, db->path());
        env.insert(kChildXml, file);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        // Runs this same test binary again, limited to the child test. A separate process has its
        // own connection to the set, as another workstation would.
        p.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=GroupTemplateChild.ReceivesAsTheBranch"});
        ASSERT_TRUE(p.waitForFinished(120000));
        const QByteArray out = p.readAll();
        // The text is checked rather than the exit code, because a run whose only test was skipped
        // also ends successfully; it reports 0 passed tests.
        ASSERT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
    });
    ui.answer(common::MsgResult::Ok);
    log.lines.clear();
    // The user has agreed to replace the template that was there when the question was asked, not
    // the one that arrived meanwhile, so the receipt must stop despite the OK.
    EXPECT_FALSE(receive(test::SampleTemplate()));
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("另一工作站刚刚引入了集团应用模板，请重新接收模板。"));
    // What the other workstation received stays.
    EXPECT_EQ(text("SELECT FFwNumber FROM Q_RepProfile"), QStringLiteral("0102"));
}

// Derived from the common fixture directly, so no accounts are added; the test works on the set of
// the process that started it.
class GroupTemplateChild : public test::GroupFixture {};

TEST_F(GroupTemplateChild, ReceivesAsTheBranch) {
    const QString set = qEnvironmentVariable(kChildSet);
    if (set.isEmpty())
        GTEST_SKIP() << "started by the receipt's concurrency test only";
    openSet(set);
    auto doc = xml_table::XmlTableDocument::load(qEnvironmentVariable(kChildXml));
    ASSERT_TRUE(doc);
    // The set already holds the starting process's template, so this receipt is asked the same
    // question and must agree to go on.
    ui.answer(common::MsgResult::Ok);
    // Received as organisation 0102, where the starting process received as 01. The number in
    // Q_RepProfile then tells whose template survived.
    ASSERT_TRUE(ReceiveGroupTemplate(*db, *doc,
                                     {QStringLiteral("0102"), QStringLiteral("华东公司"), QStringLiteral("01"),
                                      QStringLiteral("工业"), false},
                                     log))
        << ui.prompts().join("|").toStdString();
}

// One call of DelPlot: a code, the number of levels that limits how many dots may go, and the
// expected result.
struct DelPlotCase {
    const char* name;
    const char* code;
    int levels;
    const char* want;
};
class DelPlotCases : public ::testing::TestWithParam<DelPlotCase> {};
// Dots are removed from the left until the limit is reached: 1002.01.01.01 with 2 levels loses its
// first two and keeps the third, giving 10020101.01. A limit above the number of dots does no
// harm, and 0 leaves the code as it is.
TEST_P(DelPlotCases, RemovesAtMostOneDotPerLevel) {
    EXPECT_EQ(DelPlot(QString::fromLatin1(GetParam().code), GetParam().levels), QString::fromLatin1(GetParam().want));
}
// The first field becomes part of the test's name, so it must be unique and contain only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Codes, DelPlotCases,
                         testing::Values(DelPlotCase{"one_dot", "1002.01", 3, "100201"},
                                         DelPlotCase{"more_dots_than_levels", "1002.01.01.01", 2, "10020101.01"},
                                         DelPlotCase{"no_dot", "1002", 3, "1002"},
                                         DelPlotCase{"no_levels", "1002.01", 0, "1002.01"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qb::exchange::group
