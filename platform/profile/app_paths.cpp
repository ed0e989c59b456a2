#include "platform/profile/app_paths.h"

#include <QDir>
#include <QStandardPaths>

namespace qb {
namespace {

// The environment is read on every call: a test (or a second account-set
// tool started from a script) points the folders elsewhere by setting the
// variable, and a stale cached path would write into the user's real files.
QString folder(const char* variable, QStandardPaths::StandardLocation location,
               const char* homeFallback) {
    QString path = qEnvironmentVariable(variable);
    if (path.isEmpty()) {
        QString base = QStandardPaths::writableLocation(location);
        if (base.isEmpty()) base = QDir::homePath() + QLatin1String(homeFallback);
        path = base + QLatin1String("/quillbook");
    }
    path = QDir::cleanPath(QDir(path).absolutePath());
    QDir().mkpath(path);
    return path.endsWith(u'/') ? path : path + u'/';
}

}  // namespace

QString DataFolder() {
    return folder("QUILLBOOK_HOME", QStandardPaths::GenericDataLocation, "/.local/share");
}

QString ConfigFolder() {
    return folder("QUILLBOOK_CONFIG", QStandardPaths::GenericConfigLocation, "/.config");
}

QString SettingsStorePath() { return ConfigFolder() + QLatin1String("registry.ini"); }

}  // namespace qb
