/*
 * Turns the steps of a long run into calls on Ui() and keeps only the nesting depth of the
 * hourglass itself. Caption, bar and Escape note belong to the service behind Ui(), so runs share
 * them.
 */
#include "common/progress.h"

#include "common/ui_service.h"

namespace qb::common {
namespace {

std::int32_t g_waitDepth = 0;

bool isBlank(const QString& text) {
    for (QChar c : text)
        if (c != QLatin1Char(' ')) return false;
    return true;
}

}  // namespace

void BeginWait() {
    // Only the step from 0 to 1 switches the pointer; nested calls just count.
    if (g_waitDepth++ == 0) Ui().setWaitCursor(true);
}

void EndWait() {
    if (g_waitDepth <= 0) {
        g_waitDepth = 0;
        return;
    }
    if (--g_waitDepth == 0) Ui().setWaitCursor(false);
}

std::int32_t WaitDepth() { return g_waitDepth; }

void SetStatusText(const QString& text) {
    Ui().setStatusText(isBlank(text) ? QString::fromUtf8(kReadyText) : text);
}

void SetStatusText(const Value& text) {
    SetStatusText(text.isMissing() ? QString() : text.toText());
}

void BeginProgress(const QString& caption, std::int32_t minimum, std::int32_t maximum) {
    // A range of 5 to 5 becomes 5 to 6. Left at 0 to 0, a Qt progress bar would show its endless
    // busy animation.
    const std::int32_t top = minimum == maximum ? maximum + 1 : maximum;
    Ui().showProgress(minimum, top, minimum);
    Ui().setStatusText(caption);
    Ui().resetEscape();
}

void SetProgress(std::int32_t value) { Ui().setProgressValue(value); }

void EndProgress() {
    SetStatusText(QString());
    Ui().hideProgress();
    // The Escape that ended this run cancels no later one.
    Ui().resetEscape();
}

bool EscapePressed() { return Ui().escapePressed(); }

}  // namespace qb::common
