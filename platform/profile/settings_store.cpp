#include "platform/profile/settings_store.h"

#include "platform/profile/app_paths.h"
#include "platform/profile/ini_file.h"

namespace qb {
namespace {

QString settingsSection(const QString& appName, const QString& section) {
    return appName + u'\\' + section;
}

}  // namespace

// Settings values are read whole: the 255-byte cut belongs to the INI
// readers, and a stored path may be longer.
QString GetSetting(const QString& appName, const QString& section, const QString& key,
                   const QString& defaultValue) {
    return ReadProfileValue(SettingsStorePath(), settingsSection(appName, section), key, defaultValue);
}

bool SaveSetting(const QString& appName, const QString& section, const QString& key,
                 const QString& value) {
    return WriteProfileString(SettingsStorePath(), settingsSection(appName, section), key, value);
}

// An empty key deletes the whole section; an empty section too deletes every
// section of the application.
bool DeleteSetting(const QString& appName, const QString& section, const QString& key) {
    const QString store = SettingsStorePath();
    if (!key.isEmpty()) return DeleteProfileKey(store, settingsSection(appName, section), key);
    if (!section.isEmpty()) return DeleteProfileSection(store, settingsSection(appName, section));
    const QString prefix = settingsSection(appName, QString());
    bool ok = true;
    for (const QString& name : ProfileSections(store))
        if (name.startsWith(prefix, Qt::CaseInsensitive)) ok = DeleteProfileSection(store, name) && ok;
    return ok;
}

QString ReadRegistryValue(const QString& keyPath, const QString& valueName,
                          const QString& defaultValue) {
    return ReadProfileValue(SettingsStorePath(), keyPath, valueName, defaultValue);
}

bool WriteRegistryValue(const QString& keyPath, const QString& valueName, const QString& value) {
    return WriteProfileString(SettingsStorePath(), keyPath, valueName, value);
}

}  // namespace qb
