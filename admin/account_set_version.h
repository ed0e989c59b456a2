#pragma once
// What kind of file an account-set path names, and its data-format version:
// the strict check before a file is opened, a probe that gives a version
// number for any file (also of older products, whose sets this program can
// only name, never open), and the texts for messages.

#include <QString>
#include <cstdint>

namespace qb {
class Db;
}

namespace qb::admin {

// The data format this release reads and writes.
inline constexpr int kCurrentDbVersion = 1280;

// Results of CheckAccountSetVersion.
namespace VersionCheck {
constexpr std::int16_t Ok = 0;
constexpr std::int16_t NotAnAccountSet = 1;  // or its parameters are broken
constexpr std::int16_t Newer = -1;           // FDbVersion above 1280
constexpr std::int16_t OtherKind = -3;       // another kind of set, or FDbVersion below 1280
constexpr std::int16_t Busy = 2;             // another workstation kept the file locked past the wait
}  // namespace VersionCheck

// Engine field types of the parameter checks.
namespace FieldType {
constexpr int Boolean = 1;
constexpr int Integer = 3;  // 16-bit
constexpr int Long = 4;
constexpr int Currency = 5;
constexpr int Double = 7;
constexpr int Date = 8;
constexpr int Text = 10;
}  // namespace FieldType

// Decides whether the open file may be opened as an account set.  May write
// one value: the kind name "Kestrel" becomes "Plume".  Reads DriftRegime.
std::int16_t CheckAccountSetVersion(qb::Db& db);

// The same decision on a file not yet opened for writing, on a read-only
// connection, before anything is written into it (the logon prepares the
// set's user table only after this).  The two changes the opening makes
// itself pass here: a 1024 data format and the kind name "Kestrel".
std::int16_t CheckAccountSetKindReadOnly(const QString& path);

// One field of GLPref by its index: when its type, text size or nullness is
// not as expected, a diagnostic box is shown; the check then goes on.
void CheckPrefField(qb::Db& db, int index, int type, int size, bool nullAllowed);

// The version number of any file (0 when nothing is recognised).  When the
// file is no account set of this generation, `path` becomes its folder part
// (up to and including the last "/"); a DOS-generation set is recognised by
// its folder's dBase tables.
std::int16_t DetectAccountSetVersion(QString& path);

// The kind name of the file: GLPref.FDBName, or a name chosen by version.
QString AccountSetKindName(const QString& path);

// Product and version for messages: "Plume5.00", "CorvaneLarch系统DOS版4".
QString AccountSetVersionText(const QString& path);
// The version part of that text for a version number: 1280 -> "5.00".
QString VersionDigits(int version);

}  // namespace qb::admin
