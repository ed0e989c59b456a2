#pragma once
// INI files with the semantics of the Windows profile functions that the
// program relies on: sections and keys compare without regard to case; a
// read gives the default when the file, section or key is missing, and is
// cut to 255 bytes (GBK); writing an empty value deletes the key; keys and
// sections can be deleted.  Files are UTF-8; writes keep the other lines of
// the file (comments, order) and replace the file atomically.

#include <QString>
#include <QStringList>

namespace qb {

// One read or write opens the file; nothing is cached, so two programs (or
// two windows) sharing the file see each other's writes.
QString ReadProfileString(const QString& file, const QString& section, const QString& key,
                          const QString& defaultValue = QString());
// Writes the value; an empty value deletes the key.  False when the file
// cannot be written.
bool WriteProfileString(const QString& file, const QString& section, const QString& key,
                        const QString& value);
bool DeleteProfileKey(const QString& file, const QString& section, const QString& key);
bool DeleteProfileSection(const QString& file, const QString& section);
QStringList ProfileSections(const QString& file);
QStringList ProfileKeys(const QString& file, const QString& section);

}  // namespace qb
