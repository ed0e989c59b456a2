/*
 * Reads and writes workstation settings as text, in INI files and in the per-user settings store.
 * The wrappers for the individual INI files choose a path and go through ReadIniValue and
 * WriteIniValue, so the length limit and the rule that empty text deletes a key hold for all of
 * them. Flags and fonts are interpreted on top of that text. The display preferences bypass the
 * INI functions and have a stricter test for yes.
 */
#include "db/ini_settings.h"

#include "platform/profile/app_paths.h"
#include "platform/profile/ini_file.h"
#include "platform/profile/settings_store.h"
#include "platform/text/gbk_text.h"

#include <QFileInfo>

namespace qb::db {
namespace {

// "1", "-1" and "True" are all yes: writers over the years stored check-box
// values, Boolean numbers and Boolean words.
bool isYesText(const QString& text) {
    // Trimmed first, so " -1 " is yes. "0", "0.0", an empty text and words other than True, such
    // as "False", are no, because they are zero or fail to parse.
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    bool ok = false;
    const double d = t.toDouble(&ok);
    return ok && d != 0.0;
}

bool readDisplayPref(const char* key) {
    const QString v = GetSetting(QString::fromUtf8(kDisplayPrefApp),
                                 QString::fromUtf8(kDisplayPrefSection),
                                 QString::fromUtf8(key), QStringLiteral("1"));
    bool ok = false;
    // Only the whole number 1 is on. "-1" or "True", which isYesText accepts, is off here, and so
    // is text that is no number.
    const int n = v.trimmed().toInt(&ok);
    return ok && n == 1;
}

void writeDisplayPref(const char* key, bool on) {
    SaveSetting(QString::fromUtf8(kDisplayPrefApp), QString::fromUtf8(kDisplayPrefSection),
                QString::fromUtf8(key), on ? QStringLiteral("1") : QStringLiteral("0"));
}

QString u8(const char* s) { return QString::fromUtf8(s); }

}  // namespace

QString StdIniPath() { return ConfigFolder() + QLatin1String(kStdIniName); }
QString SpecFunIniPath() { return DataFolder() + QLatin1String(kSpecFunIniName); }
QString OemIniPath() { return DataFolder() + QLatin1String(kOemIniName); }

QString ResolveIniPath(const QString& file) {
    // Only a forward slash marks a path with a folder. A bare name is appended directly to
    // ConfigFolder(), which must therefore end in a separator.
    if (file.contains(QLatin1Char('/'))) return file;
    return ConfigFolder() + file;
}

QString ReadIniValue(const QString& section, const QString& key, const QString& defaultValue,
                     const QString& file) {
    // Without a file name the result is empty text, not the caller's default. Resolving an empty
    // name would give the config folder itself.
    if (file.isEmpty()) return QString();
    const QString v = ReadProfileString(ResolveIniPath(file), section, key, defaultValue);
    // The old profile buffer held 254 bytes of text; keep that limit so a
    // value means the same on every workstation, and never split a character.
    return LeftBytes(v, kIniValueMaxBytes);
}

void WriteIniValue(const QString& section, const QString& key, const Value& value,
                   const QString& file) {
    if (file.isEmpty()) return;
    // Empty and null values become empty text and so delete the key below, after which a read
    // gives its caller's default again.
    const QString text = value.isMissing() ? QString() : value.toText();
    const QString path = ResolveIniPath(file);
    if (text.isEmpty())
        DeleteProfileKey(path, section, key);
    else
        WriteProfileString(path, section, key, text);
}

void DeleteIniSection(const QString& section, const QString& file) {
    if (file.isEmpty()) return;
    DeleteProfileSection(ResolveIniPath(file), section);
}

QString ReadStdIni(const IniKey& key) {
    return ReadStdIni(u8(key.section), u8(key.key), u8(key.defaultValue));
}

QString ReadStdIni(const QString& section, const QString& key, const QString& defaultValue) {
    return ReadIniValue(section, key, defaultValue, StdIniPath());
}

void WriteStdIni(const IniKey& key, const Value& value) {
    WriteStdIni(u8(key.section), u8(key.key), value);
}

void WriteStdIni(const QString& section, const QString& key, const Value& value) {
    WriteIniValue(section, key, value, StdIniPath());
}

bool ReadStdIniFlag(const IniKey& key) { return isYesText(ReadStdIni(key)); }

IniFont ReadVoucherFont(const QString& prefix, const IniFont& current, bool boldDefault) {
    const QString section = u8(StdIni::VoucherSettings);
    IniFont font;
    font.name = ReadStdIni(section, prefix + u8("字体名称"), current.name);
    // The default passed above covers a missing key; this covers a key that is present but blank.
    if (font.name.trimmed().isEmpty()) font.name = current.name;
    bool ok = false;
    const double size =
        ReadStdIni(section, prefix + u8("字体大小"), QString::number(current.size)).toDouble(&ok);
    // A stored "abc", "0" or "-3" is no usable size and gives way to the control's current one.
    font.size = ok && size > 0 ? size : current.size;
    font.bold = isYesText(
        ReadStdIni(section, prefix + u8("是否粗体"), boldDefault ? u8("1") : u8("0")));
    font.italic = isYesText(ReadStdIni(section, prefix + u8("是否斜体"), u8("0")));
    return font;
}

void WriteVoucherFont(const QString& prefix, const IniFont& font) {
    const QString section = u8(StdIni::VoucherSettings);
    WriteStdIni(section, prefix + u8("字体名称"), font.name);
    WriteStdIni(section, prefix + u8("字体大小"), QString::number(font.size));
    // A false value is written as "0" and not deleted, so a part whose bold default is on stays
    // non-bold when it is read again.
    WriteStdIni(section, prefix + u8("是否粗体"), font.bold);
    WriteStdIni(section, prefix + u8("是否斜体"), font.italic);
}

bool HasSpecFunIni() {
    // A folder of the same name does not turn the mode on.
    const QFileInfo info(SpecFunIniPath());
    return info.exists() && info.isFile();
}

QString ReadSpecFunIni(const QString& section, const QString& key, const QString& defaultValue) {
    return ReadIniValue(section, key, defaultValue, SpecFunIniPath());
}

QString ReadOemIni(const QString& section, const QString& key, const QString& defaultValue) {
    return ReadIniValue(section, key, defaultValue, OemIniPath());
}

bool ReadShowCaptionsPref() { return readDisplayPref("DisLetter"); }
bool ReadShowToolBarPref() { return readDisplayPref("ShowToolBar"); }
bool ReadShowStatusBarPref() { return readDisplayPref("ShowStatusBar"); }
void WriteShowCaptionsPref(bool on) { writeDisplayPref("DisLetter", on); }
void WriteShowToolBarPref(bool on) { writeDisplayPref("ShowToolBar", on); }

}  // namespace qb::db
