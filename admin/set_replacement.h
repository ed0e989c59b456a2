#pragma once
// Replacing an account-set file (compact, repair) so that nothing is lost
// when the program dies at any moment:
//   1 the exclusive use lock (platform/file_use_lock.h): refused while any
//     workstation has the set open, idle or not, and SQLite's own exclusive
//     lock for connections that know nothing of the use lock;
//   2 a copy of the set made before anything else ("<set>.old" for a
//     compact, "<set>.damaged" for a repair, which keeps it);
//   3 the new file finished beside the set ("<set>.tmp", "<set>.repair");
//   4 one rename() of the new file over the set.
// Killed before step 4 the set is the old one; after it, the new one.  The
// next opening removes what is left over (RecoverInterruptedReplacement).

#include "platform/result.h"

#include <QString>
#include <memory>

namespace qb {
class Db;
class FileUseLock;
}  // namespace qb

namespace qb::admin {

namespace SetFileSuffix {
inline constexpr char Old[] = ".old";
inline constexpr char Compact[] = ".tmp";
inline constexpr char Repair[] = ".repair";
inline constexpr char Damaged[] = ".damaged";
}  // namespace SetFileSuffix

class SetReplacement {
public:
    // Takes both locks.  A file that SQLite cannot open (a damaged one) is
    // held by the use lock alone.  Refused with DbErrc::InUse and the text
    // "文件'<set>'正在被使用。".
    static Result<std::unique_ptr<SetReplacement>> begin(const QString& path);
    ~SetReplacement();

    // The connection that holds SQLite's exclusive lock; nullptr for a file
    // SQLite cannot open.
    qb::Db* db() { return m_db.get(); }
    const QString& path() const { return m_path; }

    // Puts the finished file (beside the set) in the set's place, with the
    // set's mode.  The locks are held until the object goes.
    Result<void> replaceWith(const QString& finished);

private:
    SetReplacement() = default;
    QString m_path;
    std::unique_ptr<qb::FileUseLock> m_lock;
    std::unique_ptr<qb::Db> m_db;
};

// Cleans up after a compact or repair that did not finish: removes a
// leftover new file, and puts the copy back when the set itself is missing.
// Only when nobody has the set open.  Returns the message for the user, or
// an empty text when there was nothing to do.
QString RecoverInterruptedReplacement(const QString& path);

}  // namespace qb::admin
