#pragma once
// The settings store that stands in for the registry and the per-user
// settings: one INI file (SettingsStorePath()), sections named after the key
// path ("SOFTWARE\Corvane", or "<application>\<section>" for the per-user
// settings of an application).

#include <QString>

namespace qb {

// Per-user settings of an application (the old GetSetting/SaveSetting).
QString GetSetting(const QString& appName, const QString& section, const QString& key,
                   const QString& defaultValue = QString());
bool SaveSetting(const QString& appName, const QString& section, const QString& key,
                 const QString& value);
// Without a key the whole section goes; without a section too, every section
// of the application.  Values are read whole (no 255-byte cut).
bool DeleteSetting(const QString& appName, const QString& section, const QString& key = QString());

// Machine-wide key values (the old registry, e.g. key "SOFTWARE\Corvane",
// value "AisPath").
QString ReadRegistryValue(const QString& keyPath, const QString& valueName,
                          const QString& defaultValue = QString());
bool WriteRegistryValue(const QString& keyPath, const QString& valueName, const QString& value);

}  // namespace qb
