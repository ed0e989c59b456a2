#pragma once
// INI files with the semantics of the Windows profile functions that the
// program relies on: sections and keys compare without regard to case; a
// read gives the default when the file, section or key is missing, and is
// cut to 255 bytes (GBK); writing an empty value deletes the key; keys and
// sections can be deleted.  Files are UTF-8; writes keep the other lines of
// the file (comments, order) and replace the file atomically.
//
// A file named without a folder ("VxwinStd.ini") lives in the config folder
// (ConfigFolder()), as a bare name once meant the Windows folder.  Lines
// starting with ";" are comments; blanks around keys and values are dropped,
// and a value wrapped in double quotes loses the quotes when read.  Of
// sections or keys written twice, the first one counts.

#include <QString>
#include <QStringList>

namespace qb {

// One read or write opens the file; nothing is cached, so two programs (or
// two windows) sharing the file see each other's writes.
QString ReadProfileString(const QString& file, const QString& section, const QString& key,
                          const QString& defaultValue = QString());
// The whole value, without the 255-byte cut (for the settings store).
QString ReadProfileValue(const QString& file, const QString& section, const QString& key,
                         const QString& defaultValue = QString());
// Writes the value; an empty value deletes the key; a missing folder or file
// is created.  False when the file cannot be written, and for what the file
// could not hold: an empty section or key, a key with "=" or a line break in
// any of the three (a line break would break the file apart).
bool WriteProfileString(const QString& file, const QString& section, const QString& key,
                        const QString& value);
// The same for an exchange file of other programs: the whole file is written
// back in GBK (a new one with CR LF line ends); an empty value deletes the
// key.  Reads take GBK files as they are.
bool WriteProfileStringGbk(const QString& file, const QString& section, const QString& key,
                           const QString& value);
// True when the key or section is gone afterwards, also when it (or the
// file) never existed; false only when the file cannot be read or written.
bool DeleteProfileKey(const QString& file, const QString& section, const QString& key);
bool DeleteProfileSection(const QString& file, const QString& section);
// Names in file order, each once; empty for a missing file or section.
QStringList ProfileSections(const QString& file);
QStringList ProfileKeys(const QString& file, const QString& section);

}  // namespace qb
