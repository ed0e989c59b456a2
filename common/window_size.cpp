#include "common/window_size.h"

#include "platform/profile/app_paths.h"
#include "platform/profile/ini_file.h"

#include <QWidget>

namespace qb::common {

namespace {

const QString kSection = QStringLiteral("WindowSizes");

}  // namespace

QSize RememberedWindowSize(const QString& key) {
    const QStringList parts = ReadProfileString(SettingsStorePath(), kSection, key).split(QLatin1Char('x'));
    if (parts.size() != 2)
        return {};
    bool okWidth = false, okHeight = false;
    const int width = parts[0].trimmed().toInt(&okWidth);
    const int height = parts[1].trimmed().toInt(&okHeight);
    if (!okWidth || !okHeight || width <= 0 || height <= 0)
        return {};
    return {width, height};
}

void RestoreWindowSize(QWidget* window, const QString& key, QSize needed) {
    if (!window)
        return;
    window->resize(needed.expandedTo(RememberedWindowSize(key)));
}

void RememberWindowSize(const QWidget* window, const QString& key) {
    if (!window || key.isEmpty())
        return;
    const QSize size = window->size();
    WriteProfileString(SettingsStorePath(), kSection, key,
                       QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height()));
}

}  // namespace qb::common
