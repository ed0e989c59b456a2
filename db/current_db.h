#pragma once
// The account set the program has open.  Opening an account set sets it and
// closing clears it; GetPref, SetPref, GetOption and SetOption work on it.
// The Db is owned by whoever opened it: clear the current database (nullptr)
// before destroying that Db.

namespace qb {
class Db;
}

namespace qb::db {

// nullptr while no account set is open.
qb::Db* CurrentDb();
void SetCurrentDb(qb::Db* db);

// Makes `db` current for the life of the scope and puts the previous one back
// (tests, and tools that briefly work on another open set).
class ScopedCurrentDb {
public:
    explicit ScopedCurrentDb(qb::Db* db) : m_previous(CurrentDb()) { SetCurrentDb(db); }
    ~ScopedCurrentDb() { SetCurrentDb(m_previous); }
    ScopedCurrentDb(const ScopedCurrentDb&) = delete;
    ScopedCurrentDb& operator=(const ScopedCurrentDb&) = delete;

private:
    qb::Db* m_previous;
};

}  // namespace qb::db
