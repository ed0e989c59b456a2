/*
 * Checks what the user sees and hears when the program reports something, and how database errors
 * are turned into an answer for a retry loop. A scripted user interface takes the place of real
 * boxes: it records prompt, style, title and beeps, and it can be given answers in advance. The
 * reporting functions take no error argument but read the process-wide current error, so a test
 * sets that first, then calls the function and reads the last box. The tests of lock streaks run
 * on real time, with short limits and sleeps that exceed them.
 */
#include "common/messages.h"

#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "platform/sql/db_error.h"
#include "tests/support/scripted_ui.h"

#include <gtest/gtest.h>
#include <thread>

namespace qb::common {
namespace {

using qb::test::ScopedUi;
using qb::test::ScriptedUi;

class Messages : public testing::Test {
protected:
    // The detail switch, the error position and the current error are globals that outlive a test,
    // so they are cleared on both sides of it.
    void SetUp() override {
        ShowDetailErrors = 0;
        ErrorPosition = 0;
        ClearCurrentError();
    }
    void TearDown() override {
        ShowDetailErrors = 0;
        ErrorPosition = 0;
        ClearCurrentError();
        // Some tests shorten the retry timing, which is global as well. Without this reset, later
        // tests in the same process would give up on locks too early.
        SetDbConflictRetryTiming(std::chrono::milliseconds(10000), std::chrono::milliseconds(100));
    }
    ScriptedUi ui;
    // Must stay below ui: members are built in this order and destroyed in reverse, so the
    // interface exists for as long as it is installed.
    ScopedUi installed{ui};
};

TEST_F(Messages, ShowInfoBeepsAndShowsAWarningTitled信息提示) {
    ShowInfo("已保存");
    EXPECT_EQ(ui.beeps(), 1);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.lastBox().prompt, "已保存");
    EXPECT_EQ(ui.lastBox().style, 48);
    EXPECT_EQ(ui.lastBox().title, "信息提示");
}

TEST_F(Messages, ShowNoticeIsAnInformationBoxWithoutABeep) {
    ShowNotice("备份完成，请妥善保存备份的数据。");
    EXPECT_EQ(ui.beeps(), 0);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.lastBox().style, MsgStyle::Information);
    EXPECT_EQ(ui.lastBox().title, "信息提示");
}

TEST_F(Messages, AskYesNoWithDefaultNoAnswersNoOnEnter) {
    // No answer has been scripted, so the box answers with its default button, as Enter would.
    EXPECT_FALSE(AskYesNo("是否确认退出", 0));
    // 36 is the question icon, 32, plus the Yes/No buttons, 4. The 256 makes the second button,
    // No, the default.
    EXPECT_EQ(ui.lastBox().style, 36 + 256);
    EXPECT_EQ(ui.lastBox().title, "系统提示");
    EXPECT_EQ(ui.beeps(), 1);

    EXPECT_TRUE(AskYesNo("是否确认退出", -1));  // Yes is the default: Enter answers Yes
    EXPECT_EQ(ui.lastBox().style, 36);

    // A scripted answer takes precedence over the default button, which is No in this call.
    ui.answer(MsgResult::Yes);
    EXPECT_TRUE(AskYesNo("x", 0));
    ui.answer(MsgResult::Cancel);  // anything but Yes is no
    EXPECT_FALSE(AskYesNo("x", -1));
}

TEST_F(Messages, ReportErrorWithoutDetailShowsTheTextAndKeepsThePosition) {
    SetCurrentError(DbErrc::FileNotFound, "missing");
    ErrorPosition = 4;
    ReportError("保存失败");
    EXPECT_EQ(ui.lastBox().prompt, "保存失败");
    EXPECT_EQ(ui.lastBox().style, 48);
    EXPECT_EQ(ui.lastBox().title, "信息提示");
    EXPECT_EQ(ui.beeps(), 1);
    // The position survives while details are off. With details on it is set back to 0, as the
    // next two tests show.
    EXPECT_EQ(ErrorPosition, 4);
    EXPECT_EQ(CurrentError().code, DbErrc::FileNotFound);  // never cleared here
}

TEST_F(Messages, ReportErrorWithDetailAndNoPendingErrorShowsTheBareTextAndResetsThePosition) {
    ShowDetailErrors = 1;
    ErrorPosition = 7;
    ReportError("保存失败");
    EXPECT_EQ(ui.lastBox().prompt, "保存失败");
    EXPECT_EQ(ErrorPosition, 0);
}

TEST_F(Messages, ReportErrorWithDetailAddsTheErrorBlock) {
    ShowDetailErrors = -1;  // any non-zero value
    SetCurrentError(3260, "locked");
    ErrorPosition = 3;
    ReportError("保存失败");
    EXPECT_EQ(ui.lastBox().prompt,
              "保存失败\r\n\r\n错误号  ：3260\r\n错误描述：locked\r\n断点位置：3");
    // Only the position is used up by the report. The error itself stays for the caller, as the
    // next check shows.
    EXPECT_EQ(ErrorPosition, 0);
    EXPECT_EQ(CurrentError().code, 3260);
}

TEST_F(Messages, ReportErrorWithDetailAndABlankTextStartsWithTwoLineBreaks) {
    ShowDetailErrors = 1;
    SetCurrentError(70, "denied");
    ReportError("   ");
    // The blanks are trimmed away, but the two line breaks in front of the error block stay. The
    // position is 0 because SetUp cleared it.
    EXPECT_EQ(ui.lastBox().prompt, "\r\n\r\n错误号  ：70\r\n错误描述：denied\r\n断点位置：0");
}

TEST_F(Messages, DuplicateKeyGivesUpWithTheNetworkConflictText) {
    SetCurrentError(DbErrc::DuplicateKey, "UNIQUE constraint failed");
    // The answer tells the caller what to do: 1 means try again, while -1 and 0 both mean give up,
    // -1 after a duplicate key and 0 after any other error or a lock that lasted too long.
    EXPECT_EQ(HandleDbConflictError(), -1);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.lastBox().prompt, "由于发生较严重的网络冲突，系统已将当前操作取消，请稍后再试！");
}

TEST_F(Messages, LockErrorsOnlyBeepAndAskForARetry) {
    // The limit of a minute keeps the four calls, which run without a successful statement in
    // between, from reaching the point of giving up.
    SetDbConflictRetryTiming(std::chrono::milliseconds(60000), std::chrono::milliseconds(0));
    for (int code : {3186, 3218, 3260, 3624}) {
        SCOPED_TRACE(code);
        SetCurrentError(code, "locked");
        const int beepsBefore = ui.beeps();
        EXPECT_EQ(HandleDbConflictError(), 1);
        EXPECT_EQ(ui.beeps(), beepsBefore + 1);
    }
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(Messages, OtherErrorsGiveUpWithTheUnknownErrorText) {
    for (int code : {DbErrc::FileNotFound, DbErrc::OtherBase + 13, Error::DataError}) {
        SCOPED_TRACE(code);
        SetCurrentError(code, "x");
        EXPECT_EQ(HandleDbConflictError(), 0);
        EXPECT_EQ(ui.lastBox().prompt,
                  "发生未知错误，系统将当前操作被取消。请与Quillbook的技术支持机构联系。");
    }
}

TEST_F(Messages, ALockThatNeverClearsEndsInGivingUp) {
    SetDbConflictRetryTiming(std::chrono::milliseconds(50), std::chrono::milliseconds(5));
    SetCurrentError(DbErrc::RecordLocked, "database is locked");
    int answer = 1;
    int retries = 0;
    // The cap on retries only keeps the test from hanging if the function never gives up. In that
    // case answer is still 1 and the check below fails.
    while (answer == 1 && retries < 10000) {  // the caller's retry loop, no statement succeeds
        answer = HandleDbConflictError();
        if (answer == 1) ++retries;
    }
    EXPECT_EQ(answer, 0);
    EXPECT_GT(retries, 0);
    // The retries only beep, so the single box belongs to the final answer.
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.lastBox().prompt,
              "发生未知错误，系统将当前操作被取消。请与Quillbook的技术支持机构联系。");

    // A later lock begins a new streak instead of giving up at once.
    EXPECT_EQ(HandleDbConflictError(), 1);
}

TEST_F(Messages, AStatementThatSucceedsBetweenLocksStartsANewStreak) {
    using namespace std::chrono_literals;
    // Each sleep of 250 ms is longer than this limit of 200 ms, so a streak that is still running
    // after one must end in giving up.
    SetDbConflictRetryTiming(200ms, 0ms);
    auto db = Db::openMemory();
    ASSERT_TRUE(db.ok());
    SetCurrentError(DbErrc::RecordLocked, "database is locked");

    EXPECT_EQ(HandleDbConflictError(), 1);  // the streak begins
    std::this_thread::sleep_for(250ms);
    // The success of any statement on the database ends the streak. Without it the next call would
    // count from the first lock, find more than 200 ms gone and return 0.
    ASSERT_TRUE((*db)->exec("CREATE TABLE t (x INTEGER)").ok());  // the retried statement got through
    SetCurrentError(DbErrc::RecordLocked, "database is locked");
    EXPECT_EQ(HandleDbConflictError(), 1);  // a new conflict, not the old one

    std::this_thread::sleep_for(250ms);  // nothing succeeds this time
    // The same wait as before, but with no success in between, so the streak begun by the last
    // call has run out.
    EXPECT_EQ(HandleDbConflictError(), 0);
    EXPECT_EQ(ui.boxes().size(), 1u);
}

struct FileErrorCase {
    const char* name;
    int code;
    const char* fileName;
    const char* want;
};
void PrintTo(const FileErrorCase& c, std::ostream* os) { *os << c.name; }

// Messages is a plain fixture without parameters, so the parameter interface is added as a second
// base to keep its set-up and scripted interface.
class FileErrors : public Messages, public testing::WithParamInterface<FileErrorCase> {};

TEST_P(FileErrors, ReportTheTextOfTheNumber) {
    const FileErrorCase& c = GetParam();
    // The engine's text must reach the user in two cases only: alone for 3356, and after the
    // number for codes without a text of their own. The other cases show a fixed text, some with
    // the file name in quotes, which remain even when the name is empty.
    SetCurrentError(c.code, "engine text");
    ReportFileError(QString::fromUtf8(c.fileName));
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8(c.want));
    EXPECT_EQ(ui.lastBox().title, "信息提示");
    EXPECT_EQ(ui.beeps(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, FileErrors,
    testing::Values(
        FileErrorCase{"permission", 70, "a.AIS",
                      "文件操作发生下面的错误，企图以独占的方式打开正在被其他用户使用的文件。"},
        FileErrorCase{"not_found", 3024, "a.AIS", "找不到文件'a.AIS'。"},
        FileErrorCase{"not_found_empty_name", 3024, "", "找不到文件''。"},
        FileErrorCase{"invalid_path", 3044, "/x/y", "无效的路径或文件名'/x/y'。"},
        FileErrorCase{"cannot_open", 3051, "账套.AIS", "不能打开文件'账套.AIS'。"},
        FileErrorCase{"in_use", 3196, "", "文件''正在被使用。"},
        FileErrorCase{"exclusive", 3356, "a.AIS", "engine text"},
        FileErrorCase{"other", 40013, "a.AIS",
                      "文件操作发生下面的错误，请仔细检查有关的文件、路径和驱动器。40013: engine text"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Messages, ShowErrorDetailsTitlesAndStylesByKind) {
    ShowErrorDetails(0, "Db", "SaveVoucher", "busy");
    EXPECT_EQ(ui.lastBox().prompt, "源:Db, 位于:SaveVoucher\r\n明细信息:busy");
    EXPECT_EQ(ui.lastBox().style, 16);
    EXPECT_EQ(ui.lastBox().title, "错误");
    ShowErrorDetails(1, "a", "b", "c");
    EXPECT_EQ(ui.lastBox().style, 48);
    EXPECT_EQ(ui.lastBox().title, "异常");
    // A kind other than 0 and 1 still shows the details, but with no icon and no title.
    ShowErrorDetails(5, "a", "b", "c");
    EXPECT_EQ(ui.lastBox().style, 0);
    EXPECT_EQ(ui.lastBox().title, "");
}

TEST_F(Messages, ShowCurrentErrorShowsNumberAndText) {
    SetCurrentError(3022, "dup");
    ShowCurrentError();
    EXPECT_EQ(ui.lastBox().prompt, "发生错误(3022)\r\ndup");
    EXPECT_EQ(ui.lastBox().style, 16);
    EXPECT_EQ(ui.lastBox().title, "信息提示");
}

TEST_F(Messages, CheckNumberRangeRefusesMissingNonNumericAndOutsideValues) {
    const QString rangeText = "数值格式错误或超出了有效范围。数值的有效范围是0至100";
    // True means refused, with the box already shown, so a caller stops on true. Null and text
    // that is no number are refused like values outside the range.
    EXPECT_TRUE(CheckNumberRange(Value::null(), 0, 100));
    EXPECT_EQ(ui.lastBox().prompt, rangeText);
    EXPECT_TRUE(CheckNumberRange(Value("abc"), 0, 100));
    EXPECT_TRUE(CheckNumberRange(Value(100.5), 0, 100));
    EXPECT_TRUE(CheckNumberRange(Value(-1), 0, 100));
    EXPECT_EQ(ui.boxes().size(), 4u);

    // Both limits belong to the range, and text counts as a number even with blanks around it. The
    // unchanged box count shows that accepted values stay silent.
    EXPECT_FALSE(CheckNumberRange(Value(0), 0, 100));
    EXPECT_FALSE(CheckNumberRange(Value(100.0), 0, 100));
    EXPECT_FALSE(CheckNumberRange(Value(" 42 "), 0, 100));
    EXPECT_EQ(ui.boxes().size(), 4u);

    // Only the text matters here: the limits appear with just the decimals they need, 0.5 and
    // 2.25.
    CheckNumberRange(Value(9), 0.5, 2.25);
    EXPECT_EQ(ui.lastBox().prompt, "数值格式错误或超出了有效范围。数值的有效范围是0.5至2.25");
}

}  // namespace
}  // namespace qb::common
