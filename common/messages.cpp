/*
 * Turns outcomes and failures into message boxes, all of which end in ShowMessageBox and so in
 * Ui(). ReportFileError and HandleDbConflictError pick their wording by the code of the current
 * error and pass it to ReportError, which adds technical detail when ShowDetailErrors is on.
 * HandleDbConflictError also keeps a lock streak between calls, and that streak decides how long a
 * caller's retry loop may go on.
 */
#include "common/messages.h"

#include "common/ui_service.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "platform/sql/db_error.h"

#include <QElapsedTimer>
#include <QThread>
#include <cmath>

namespace qb::common {

std::int16_t ShowDetailErrors = 0;
std::int32_t ErrorPosition = 0;

namespace {

const QString kInfoTitle = QStringLiteral("信息提示");
const QString kCrLf = QStringLiteral("\r\n");

// A number the way the program writes it in texts: whole numbers without
// decimals, others in their shortest form.
QString plainNumber(double v) {
    // The finite test and the 1e15 bound come before the cast, because casting infinity or an
    // oversized number to an integer is undefined. 100.0 gives "100", 0.25 goes on to the short
    // form.
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15)
        return QString::number(static_cast<std::int64_t>(v));
    return QString::number(v, 'g', 15);
}

// An empty text counts as blank; a tab or a line break does not.
bool isBlankText(const QString& text) {
    for (QChar c : text)
        if (c != QLatin1Char(' ')) return false;
    return true;
}

// One lock streak of HandleDbConflictError: it goes on while no statement has
// succeeded since its first lock.
struct LockStreak {
    bool active = false;
    // Db::successfulSteps() as it stood at the streak's first lock; a different count later means
    // that some statement went through.
    std::uint64_t steps = 0;
    QElapsedTimer timer;
};

LockStreak& streak() {
    static LockStreak s;  // the program runs on one thread
    return s;
}

std::chrono::milliseconds g_retryLimit{10000};
std::chrono::milliseconds g_retryPause{100};

}  // namespace

int ShowMessageBox(const QString& prompt, int style, const QString& title) {
    return Ui().messageBox(prompt, style, title);
}

void ShowInfo(const QString& text) {
    Ui().beep();
    ShowMessageBox(text, MsgStyle::Exclamation, kInfoTitle);
}

void ShowNotice(const QString& text) { ShowMessageBox(text, MsgStyle::Information, kInfoTitle); }

bool AskYesNo(const QString& text, std::int16_t defaultIsYes) {
    Ui().beep();
    int style = MsgStyle::YesNo | MsgStyle::Question;
    if (!defaultIsYes) style |= MsgStyle::DefaultButton2;
    // Whatever is not Yes, a closed box included, counts as No.
    return ShowMessageBox(text, style, QStringLiteral("系统提示")) == MsgResult::Yes;
}

void ReportError(const QString& text) {
    Ui().beep();
    QString shown = text;
    if (ShowDetailErrors != 0) {
        const Error& error = CurrentError();
        if (error.code != 0) {
            shown = (isBlankText(text) ? QString() : text) + kCrLf + kCrLf +
                    QStringLiteral("错误号  ：") + QString::number(error.code) + kCrLf +
                    QStringLiteral("错误描述：") + error.text + kCrLf +
                    QStringLiteral("断点位置：") + QString::number(ErrorPosition);
        }
        // Reset even when no error was pending, so an old step number cannot turn up in a later
        // report.
        ErrorPosition = 0;
    }
    ShowMessageBox(shown, MsgStyle::Exclamation, kInfoTitle);
}

void SetDbConflictRetryTiming(std::chrono::milliseconds limit, std::chrono::milliseconds pause) {
    g_retryLimit = limit;
    g_retryPause = pause;
    streak().active = false;
}

// Call it while the failed statement's error is still current: once the code is cleared to 0, the
// answer is 0 and the user reads of an unknown error.
int HandleDbConflictError() {
    const int code = CurrentError().code;
    LockStreak& lock = streak();

    if (code == DbErrc::DuplicateKey) {
        lock.active = false;
        ReportError(QString::fromUtf8(kNetworkConflictText));
        return -1;
    }
    if (DbErrc::isLock(code)) {
        const std::uint64_t steps = Db::successfulSteps();
        // A changed step count means the write has moved on since the last lock, so this one gets
        // the full limit again. Without the test, a long write with many short waits would use up
        // a single limit and be given up.
        if (!lock.active || lock.steps != steps) {
            lock.active = true;
            lock.steps = steps;
            lock.timer.start();
        }
        // The caller retries the same statement for as long as we answer 1; a
        // lock that another workstation never releases must not hang us.
        if (lock.timer.elapsed() < g_retryLimit.count()) {
            Ui().beep();
            // Blocks the calling thread. With the starting values of 10000 ms and 100 ms, one
            // streak gets at most about 100 retry answers.
            if (g_retryPause.count() > 0) QThread::msleep(static_cast<unsigned long>(g_retryPause.count()));
            return 1;
        }
    }
    // Other errors and an expired streak both end here; closing the streak lets the next lock
    // start with a fresh limit.
    lock.active = false;
    ReportError(QString::fromUtf8(kUnknownErrorText));
    return 0;
}

void ReportFileError(const QString& fileName) {
    const Error& error = CurrentError();
    QString text;
    switch (error.code) {
    case DbErrc::PermissionDenied:
        text = QStringLiteral("文件操作发生下面的错误，企图以独占的方式打开正在被其他用户使用的文件。");
        break;
    case DbErrc::FileNotFound:
        text = QStringLiteral("找不到文件'") + fileName + QStringLiteral("'。");
        break;
    case DbErrc::InvalidPath:
        text = QStringLiteral("无效的路径或文件名'") + fileName + QStringLiteral("'。");
        break;
    case DbErrc::CannotOpen:
        text = QStringLiteral("不能打开文件'") + fileName + QStringLiteral("'。");
        break;
    case DbErrc::InUse:
        text = QStringLiteral("文件'") + fileName + QStringLiteral("'正在被使用。");
        break;
    case DbErrc::OpenedExclusively:
        // This code is shown in the error's own words; the file name is not used.
        text = error.text;
        break;
    default:
        text = QStringLiteral("文件操作发生下面的错误，请仔细检查有关的文件、路径和驱动器。") +
               QString::number(error.code) + QStringLiteral(": ") + error.text;
        break;
    }
    ReportError(text);
}

void ShowErrorDetails(std::int32_t kind, const QString& source, const QString& location,
                      const QString& detail) {
    const QString text = QStringLiteral("源:") + source + QStringLiteral(", 位于:") + location +
                         kCrLf + QStringLiteral("明细信息:") + detail;
    switch (kind) {
    case 0: ShowMessageBox(text, MsgStyle::Critical, QStringLiteral("错误")); break;
    case 1: ShowMessageBox(text, MsgStyle::Exclamation, QStringLiteral("异常")); break;
    default: ShowMessageBox(text, MsgStyle::OkOnly, QString()); break;
    }
}

// Unlike ReportError, this shows the number whatever ShowDetailErrors says, does not beep and
// leaves ErrorPosition alone.
void ShowCurrentError() {
    const Error& error = CurrentError();
    ShowMessageBox(QStringLiteral("发生错误(") + QString::number(error.code) + QStringLiteral(")") +
                       kCrLf + error.text,
                   MsgStyle::Critical, kInfoTitle);
}

bool CheckNumberRange(const Value& value, double minimum, double maximum) {
    bool refused = value.isMissing() || !value.isNumeric();
    if (!refused) {
        const double v = value.toDouble();
        // NaN needs the isfinite test, since both comparisons are false for it and it would pass.
        // The bounds themselves are accepted: with 0 to 100, 100 passes and 100.5 is refused.
        refused = !std::isfinite(v) || v < minimum || v > maximum;
    }
    if (refused)
        ShowInfo(QStringLiteral("数值格式错误或超出了有效范围。数值的有效范围是") +
                 plainNumber(minimum) + QStringLiteral("至") + plainNumber(maximum));
    return refused;
}

}  // namespace qb::common
