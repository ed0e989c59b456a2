#include "admin/set_replacement.h"

#include "platform/current_error.h"
#include "platform/file_replace.h"
#include "platform/file_use_lock.h"
#include "platform/sql/db.h"
#include "platform/sql/db_error.h"

#include <QFile>
#include <QFileInfo>

namespace qb::admin {

namespace {

Error inUse(const QString& path) {
    return RaiseError(Error{DbErrc::InUse, QStringLiteral("文件'") + path + QStringLiteral("'正在被使用。")});
}

void removeDbFile(const QString& path) {
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

}  // namespace

Result<std::unique_ptr<SetReplacement>> SetReplacement::begin(const QString& path) {
    auto lock = FileUseLock::acquire(path, FileUseLock::Mode::Exclusive);
    if (!lock)
        return lock.error();
    std::unique_ptr<SetReplacement> r(new SetReplacement);
    r->m_path = path;
    r->m_lock = std::move(*lock);
    // An exclusive opening takes SQLite's exclusive lock at once and keeps it
    // until the connection closes.
    Db::Options options;
    options.exclusive = true;
    options.busyTimeoutMs = 0;
    auto opened = Db::open(path, options);
    if (opened)
        r->m_db = std::move(*opened);
    else if (opened.error().code == DbErrc::OpenedExclusively || DbErrc::isLock(opened.error().code))
        return inUse(path);
    // Otherwise a damaged file: the use lock alone keeps others out.
    ClearCurrentError();
    return r;
}

SetReplacement::~SetReplacement() {
    m_db.reset();
    m_lock.reset();
}

Result<void> SetReplacement::replaceWith(const QString& finished) {
    return ReplaceFileAtomically(finished, m_path);
}

QString RecoverInterruptedReplacement(const QString& path) {
    const QString old = path + QLatin1String(SetFileSuffix::Old);
    const QString compact = path + QLatin1String(SetFileSuffix::Compact);
    const QString repair = path + QLatin1String(SetFileSuffix::Repair);
    if (!QFileInfo::exists(old) && !QFileInfo::exists(compact) && !QFileInfo::exists(repair))
        return {};
    // A compact or repair still at work holds the lock; so does anyone who
    // has the set open, and then the leftovers wait for a later opening.
    auto lock = FileUseLock::tryAcquire(path, FileUseLock::Mode::Exclusive);
    if (!lock)
        return {};
    removeDbFile(compact);
    removeDbFile(repair);
    if (!QFileInfo::exists(path) && QFileInfo::exists(old)) {
        if (!ReplaceFileAtomically(old, path)) {
            ClearCurrentError();
            return QStringLiteral("账套文件'") + path + QStringLiteral("'的整理没有完成，原账套保存在'") + old +
                   QStringLiteral("'，但不能恢复到原来的文件名。");
        }
        return QStringLiteral("账套文件'") + path +
               QStringLiteral("'的整理或修复没有完成，已恢复为整理或修复以前的账套。");
    }
    // The set is whole (the old one, or the new one after the swap): the copy
    // made before is no longer needed.
    QFile::remove(old);
    return QStringLiteral("账套文件'") + path + QStringLiteral("'上次的整理或修复没有完成，已清除遗留的临时文件。");
}

}  // namespace qb::admin
