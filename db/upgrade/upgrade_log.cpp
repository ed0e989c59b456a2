/*
 * Each call opens the log in the data folder for appending, writes one tab-separated UTF-8 line
 * and lets the QFile destructor close it, so the log is not held open between entries.
 */
#include "db/upgrade/upgrade_log.h"

#include "platform/profile/app_paths.h"

#include <QDateTime>
#include <QFile>

namespace qb::db {

QString UpgradeLogPath() {
    return DataFolder() + QStringLiteral("upgrade.log");
}

void AppendUpgradeLog(const QString& accountSetPath, const QString& text) {
    QFile file(UpgradeLogPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                         QLatin1Char('\t') + accountSetPath + QLatin1Char('\t') + text + QLatin1Char('\n');
    file.write(line.toUtf8());
}

}  // namespace qb::db
