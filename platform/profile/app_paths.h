#pragma once
// Where things live on this platform.
//  data folder   (the old program folder): $QUILLBOOK_HOME, default
//                ~/.local/share/quillbook/ ; always ends with "/".
//  config folder (the old Windows folder, VxwinStd.ini): $QUILLBOOK_CONFIG,
//                default ~/.config/quillbook/ ; always ends with "/".
//  settings store (the old registry and per-user settings): registry.ini in
//                the config folder, one section per key path.
// The folders are created on first use.

#include <QString>

namespace qb {

QString DataFolder();
QString ConfigFolder();
QString SettingsStorePath();

}  // namespace qb
