#pragma once
// Message helpers: every box the program shows goes through these (and they
// through Ui()), so all messages share one look: a beep, a fixed set of
// titles and icons, and one switch for technical detail in error reports.
//
// ReportError, HandleDbConflictError and ReportFileError read the current
// error (platform/current_error.h); none of them clears it.

#include "common/product.h"
#include "platform/value.h"

#include <QString>
#include <chrono>
#include <cstdint>

namespace qb::common {

// Technical detail in error reports: read at start-up from the INI section
// "SysOpt", key "ShowDetailErrMsg"; non-zero switches it on.
extern std::int16_t ShowDetailErrors;
// Progress marker of long procedures: they set small step numbers as they
// pass their stages; ReportError shows it (with detail on) and resets it to 0.
extern std::int32_t ErrorPosition;

// A modal box with the caller's prompt, style (MsgStyle) and title; returns
// the MsgResult of the button pressed.
int ShowMessageBox(const QString& prompt, int style, const QString& title);
// Beep and a warning box titled "信息提示": a refusal, a missing input, a
// condition the user must act on.
void ShowInfo(const QString& text);
// An information box titled "信息提示", without a beep: the outcome the
// user asked for ("备份完成…", "审核完成!…").  Boxes take the icon of their
// kind (MsgStyle): information, question, warning or error.
void ShowNotice(const QString& text);
// Beep and a Yes/No question titled "系统提示"; with defaultIsYes 0 the No
// button is the default, so Enter answers No.  True when the answer is Yes.
bool AskYesNo(const QString& text, std::int16_t defaultIsYes);

// Beep and a warning box with the text; with ShowDetailErrors on and an
// error pending, the error's number, description and ErrorPosition follow.
// With detail on ErrorPosition is reset to 0.
void ReportError(const QString& text);

// Classifies the current error inside the retry loop of a multi-step write:
//   -1  duplicate key (another user wrote the same key): reported as a
//       network conflict; roll back and give up;
//    1  another user's lock: beep only; retry the statement that failed;
//    0  anything else, or a lock that has lasted too long: reported as an
//       unknown error; roll back and give up.
// A lock streak begins at the first lock seen and goes on while no statement
// has succeeded since (Db::successfulSteps); once a streak has lasted the
// retry limit (about 10 s) the call gives up.  Each retry answer pauses
// briefly so that the other workstation can finish.
int HandleDbConflictError();

// Tuning of HandleDbConflictError: how long one lock streak may last and the
// pause before each retry answer.  Starts afresh (no streak under way);
// tests shorten both.
void SetDbConflictRetryTiming(std::chrono::milliseconds limit, std::chrono::milliseconds pause);

// Reports the current file error in words chosen by its number.  The name
// may be empty (a cancelled file dialog); it then shows between the quotes
// as nothing.
void ReportFileError(const QString& fileName);

// Kind 0: an error box titled "错误"; 1: a warning titled "异常"; other: a
// plain untitled box.
void ShowErrorDetails(std::int32_t kind, const QString& source, const QString& location,
                      const QString& detail);
// The current error's number and text in an error box.
void ShowCurrentError();
// True when the value is refused: missing, not a number, or outside
// [minimum, maximum]; a refusal shows the valid range through ShowInfo.
bool CheckNumberRange(const Value& value, double minimum, double maximum);

// The program's fixed texts, for callers and tests that need them.
inline constexpr char kNetworkConflictText[] =
    "由于发生较严重的网络冲突，系统已将当前操作取消，请稍后再试！";
inline constexpr char kUnknownErrorText[] =
    "发生未知错误，系统将当前操作被取消。请与" QB_PRODUCT_NAME "的技术支持机构联系。";

}  // namespace qb::common
