/*
 * Keeps one process-wide scratch connection in g_temp and holds two small helpers for the
 * clipboard format and the report folder. TempDb only lends the pointer: it is null until
 * OpenScratchDatabase has succeeded, and a pointer kept across CloseScratchDatabase or another
 * open is no longer valid.
 */
#include "app/scratch_db.h"

#include "platform/sql/db_error.h"

#include <QDir>
#include <QFile>
#include <memory>

namespace qb::app {

namespace {
std::unique_ptr<Db> g_temp;
}

Result<void> OpenScratchDatabase(const QString& folder) {
    // This process's own connection must let go of the file before it is removed below.
    CloseScratchDatabase();
    QDir dir(folder);
    const QString clean = dir.filePath(QString::fromLatin1(kScratchCleanName));
    const QString file = dir.filePath(QString::fromLatin1(kScratchDbName));
    if (!QFile::exists(clean)) {
        Db::Options create;
        create.mode = Db::Mode::Create;
        auto made = Db::open(clean, create);
        if (!made)
            return made.error();
    }
    // Whatever the last run left behind goes: the scratch rows are worthless
    // once their windows are gone.
    if (QFile::exists(file) && !QFile::remove(file))
        return Error{DbErrc::OpenedExclusively, QString::fromUtf8("无法重建临时数据库：") + file};
    // QFile::copy does not overwrite, hence the removal first.
    if (!QFile::copy(clean, file))
        return Error{DbErrc::CannotOpen, QString::fromUtf8("无法重建临时数据库：") + file};
    // The copy takes over the clean file's permissions; a read-only one would leave the scratch
    // file unwritable.
    QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    Db::Options options;
    options.exclusive = true;
    auto opened = Db::open(file, options);
    if (!opened)
        return opened.error();
    g_temp = std::move(*opened);
    return {};
}

void CloseScratchDatabase() {
    g_temp.reset();
}

Db* TempDb() {
    return g_temp.get();
}

QString VoucherClipboardFormat() {
    return QStringLiteral("application/x-quillbook-") + QString::fromLatin1(kVoucherClipboardFormat);
}

bool EnsureReportFolder(const QString& folder) {
    return QDir(folder).mkpath(QStringLiteral("Report"));
}

}  // namespace qb::app
