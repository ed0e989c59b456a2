/*
 * Keeps one non-owning global pointer; replacing it closes or deletes nothing.
 */
#include "db/current_db.h"

namespace qb::db {

namespace {
qb::Db* g_currentDb = nullptr;
}

qb::Db* CurrentDb() { return g_currentDb; }

void SetCurrentDb(qb::Db* db) { g_currentDb = db; }

}  // namespace qb::db
