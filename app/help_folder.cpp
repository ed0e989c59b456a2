/*
 * Picks the help folder by looking for the start page in a fixed order of places, then hands the
 * result to the common help helpers.
 */
#include "app/help_folder.h"

#include "common/help.h"
#include "platform/profile/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace qb::app {

QString FindHelpFolder(const QString& programDir) {
    const QString candidates[] = {
        DataFolder() + QStringLiteral("help"),
        programDir + QStringLiteral("/help"),
        programDir + QStringLiteral("/../share/quillbook/help"),
    };
    // A folder without the start page is passed over, so an empty help folder beside the data does
    // not hide the shipped pages.
    for (const QString& folder : candidates)
        if (QFileInfo(folder + QLatin1Char('/') + QLatin1String(common::kHelpStartPage)).isFile())
            return QDir::cleanPath(folder) + QLatin1Char('/');
    return {};
}

void InitHelpFolder() {
    const QString folder = FindHelpFolder(QCoreApplication::applicationDirPath());
    if (!folder.isEmpty())
        common::SetHelpFolder(folder);
}

}  // namespace qb::app
