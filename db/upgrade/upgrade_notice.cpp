/*
 * Feeds upgrade progress and step texts to the user interface through file-level state: the
 * installed notice, whether a bar is open, and its count. Beginning resets the count, advancing
 * raises it, and ending closes the bar only if one is open.
 */
#include "db/upgrade/upgrade_notice.h"

#include "common/progress.h"

#include <QCoreApplication>

namespace qb::db {

namespace {
StatusTextNotice g_default;
UpgradeNotice* g_notice = nullptr;
bool g_progress = false;
int g_progressValue = 0;

void repaint() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
}  // namespace

void BeginUpgradeProgress(int steps) {
    g_progress = true;
    g_progressValue = 0;
    common::BeginProgress(QString::fromUtf8(kUpgradeNoticeText), 0, steps);
    repaint();
}

void AdvanceUpgradeProgress() {
    if (g_progress)
        common::SetProgress(++g_progressValue);
    repaint();
}

void EndUpgradeProgress() {
    if (!g_progress)
        return;
    g_progress = false;
    common::EndProgress();
}

void StatusTextNotice::setStep(const QString& stepText) {
    if (!stepText.isEmpty())
        common::SetStatusText(stepText);
}

UpgradeNotice& CurrentUpgradeNotice() {
    // A null pointer stands for the default, so restoring the pointer that InstallUpgradeNotice
    // returned works even when nothing had been installed.
    return g_notice ? *g_notice : g_default;
}

UpgradeNotice* InstallUpgradeNotice(UpgradeNotice* notice) {
    UpgradeNotice* previous = g_notice;
    g_notice = notice;
    return previous;
}

}  // namespace qb::db
