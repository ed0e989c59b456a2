#include "db/upgrade/upgrade_notice.h"

#include "common/progress.h"

namespace qb::db {

namespace {
StatusTextNotice g_default;
UpgradeNotice* g_notice = nullptr;
}  // namespace

void StatusTextNotice::setStep(const QString& stepText) {
    if (!stepText.isEmpty())
        common::SetStatusText(stepText);
}

UpgradeNotice& CurrentUpgradeNotice() {
    return g_notice ? *g_notice : g_default;
}

UpgradeNotice* InstallUpgradeNotice(UpgradeNotice* notice) {
    UpgradeNotice* previous = g_notice;
    g_notice = notice;
    return previous;
}

}  // namespace qb::db
