/*
 * Keeps one manager database handle in a file-local pointer that every function here reads or
 * replaces. Opening drops the old handle first and stores the new one only at the end, so a failed
 * open leaves no database open.
 */
#include "admin/manager_db.h"

#include "admin/account_register.h"
#include "admin/user_identity.h"
#include "db/schema/template.h"
#include "platform/current_error.h"
#include "platform/profile/app_paths.h"
#include "platform/sql/db.h"

#include <memory>

namespace qb::admin {

namespace {

std::unique_ptr<Db> g_manager;

}  // namespace

// The pointer is borrowed: closing or reopening the manager database destroys the object behind
// it.
Db* ManagerDb() {
    return g_manager.get();
}

Result<void> OpenManagerDb() {
    CloseManagerDb();
    auto opened = OpenManagerDatabase();
    if (!opened)
        return opened.error();
    g_manager = std::move(*opened);
    return {};
}

Result<void> OpenManagerDb(const QString& path) {
    CloseManagerDb();
    if (auto ensured = db::EnsureManagerDatabase(path); !ensured)
        return ensured.error();
    auto opened = Db::open(path);
    if (!opened)
        return opened.error();
    // Works on the still-local handle, so an error return closes the file and ManagerDb() stays
    // null.
    if (auto r = EnsureManagerLifecycleTables(**opened); !r)
        return r.error();
    EnsureManagerIdentity(**opened);
    g_manager = std::move(*opened);
    return {};
}

void CloseManagerDb() {
    g_manager.reset();
}

bool GetManagerDbLocation(QString& path) {
    return g_manager && GetManagerDbLocation(*g_manager, path);
}

bool EnsureRegisterLocation() {
    if (!g_manager)
        return false;
    QString path;
    if (GetManagerDbLocation(*g_manager, path))
        return true;
    const QString fallback = DataFolder() + QStringLiteral("VxAisMng.QVM");
    // The short circuit records the fallback path only once the register file exists there.
    const bool ok = EnsureRegisterFile(fallback).ok() && SetManagerDbLocation(*g_manager, fallback).ok();
    ClearCurrentError();
    return ok && GetManagerDbLocation(*g_manager, path);
}

}  // namespace qb::admin
