/*
 * Gives each upgrade test a home and config folder of its own, makes account set files beside
 * them, and looks into those files through short-lived connections. A watch can also listen to the
 * upgrade itself: a hook hands it each connection, and the SQLite trace and authorizer callbacks
 * pass statements and inserts on to its two handlers. Both callbacks get back to the watch through
 * a Connection record that it owns.
 */
#include "tests/db/support_upgrade.h"

#include "platform/sql/schema_statement.h"

#include "db/ini_settings.h"
#include "db/schema/schema_dump.h"
#include "db/schema/template.h"
#include "modules/module_list.h"
#include "db/upgrade/auto_upgrade.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>

namespace qb::test {

void UpgradeFixture::SetUp() {
    ASSERT_TRUE(m_dir.isValid());
    m_oldHome = qgetenv("QUILLBOOK_HOME");
    m_oldConfig = qgetenv("QUILLBOOK_CONFIG");
    QDir(m_dir.path()).mkpath("home");
    QDir(m_dir.path()).mkpath("config");
    qputenv("QUILLBOOK_HOME", (m_dir.path() + "/home/").toUtf8());
    qputenv("QUILLBOOK_CONFIG", (m_dir.path() + "/config/").toUtf8());
    modules::RegisterModules();
}

void UpgradeFixture::TearDown() {
    qputenv("QUILLBOOK_HOME", m_oldHome);
    qputenv("QUILLBOOK_CONFIG", m_oldConfig);
}

QString UpgradeFixture::newSetFromTemplate(const QString& name) {
    auto ensured = db::EnsureTemplateAccountSet();
    EXPECT_TRUE(ensured.ok()) << (ensured ? QString() : ensured.error().text).toStdString();
    const QString file = path(name);
    // QFile::copy refuses to replace a file, so one left by an earlier call with the same name has
    // to go first.
    QFile::remove(file);
    EXPECT_TRUE(QFile::copy(db::TemplateAccountSetPath(), file));
    // The copy takes over the template's permissions; the owner's write bit is added so that a
    // read-only template still gives a set that can be upgraded.
    QFile::setPermissions(file, QFile::permissions(file) | QFile::WriteOwner);
    return file;
}

QString UpgradeFixture::newFile(const QString& name, const QString& ddl) {
    // The rights step copies the catalogue from the template.
    EXPECT_TRUE(db::EnsureTemplateAccountSet().ok());
    const QString file = path(name);
    QFile::remove(file);
    auto db = Db::open(file, Db::Options{Db::Mode::Create});
    EXPECT_TRUE(db.ok());
    if (db) {
        auto r = (*db)->execScript(ddl);
        EXPECT_TRUE(r.ok()) << (r ? QString() : r.error().text).toStdString();
    }
    return file;
}

std::unique_ptr<Db> UpgradeFixture::open(const QString& file) {
    auto db = Db::open(file);
    EXPECT_TRUE(db.ok());
    return db ? std::move(*db) : nullptr;
}

void UpgradeFixture::setUpgradeAis(const QString& value) {
    db::WriteStdIni(db::StdIni::UpgradeAIS, value.isEmpty() ? Value() : Value(value));
}

Value UpgradeFixture::stamp(const QString& file) {
    auto db = open(file);
    // A failed open, a missing column and a failed query all come back as an empty Value; only the
    // failed open is also recorded as a test failure.
    if (!db || !db->columnExists("GLPref", "LastAppWriterID"))
        return {};
    auto v = db->scalar("SELECT LastAppWriterID FROM GLPref");
    return v ? *v : Value();
}

void UpgradeFixture::setStamp(const QString& file, std::int64_t value) {
    auto db = open(file);
    ASSERT_TRUE(db);
    if (!db->columnExists("GLPref", "LastAppWriterID")) {
        ASSERT_TRUE(db->execScript("ALTER TABLE GLPref ADD COLUMN LastAppWriterID INTEGER").ok());
    }
    ASSERT_TRUE(db->exec("UPDATE GLPref SET LastAppWriterID = ?", {value}).ok());
}

void UpgradeFixture::expectSound(const QString& file) {
    auto db = open(file);
    ASSERT_TRUE(db);
    auto integrity = db->scalar("PRAGMA integrity_check");
    ASSERT_TRUE(integrity.ok());
    EXPECT_EQ(integrity->toText(), "ok");
    auto orphans = db->scalar("SELECT count(*) FROM pragma_foreign_key_check");
    ASSERT_TRUE(orphans.ok());
    EXPECT_EQ(orphans->toInt(), 0);
}

QString DumpText(const QString& file) {
    QString text;
    EXPECT_TRUE(db::DumpAccountSet(file, &text));
    return text;
}

namespace {

int traceStatement(unsigned type, void* context, void* /*statement*/, void* sqlText) {
    auto* c = static_cast<UpgradeWatch::Connection*>(context);
    const char* sql = static_cast<const char*>(sqlText);
    // Statements inside triggers come as comments; they belong to their own.
    if (type == SQLITE_TRACE_STMT && sql && !(sql[0] == '-' && sql[1] == '-') && c->watch->onStatement)
        c->watch->onStatement(QString::fromUtf8(sql), *c->db);
    return 0;
}

int authorize(void* context, int action, const char* table, const char*, const char*, const char*) {
    auto* c = static_cast<UpgradeWatch::Connection*>(context);
    // SQLite asks while it compiles a statement; the SQLITE_OK below lets every action through, so
    // only the handler can interfere.
    if (action == SQLITE_INSERT && table && c->watch->onInsertInto)
        c->watch->onInsertInto(QString::fromUtf8(table), *c->db);
    return SQLITE_OK;
}

}  // namespace

UpgradeWatch::UpgradeWatch() {
    db::SetUpgradeConnectionHook([this](Db& db) {
        // Each record has its own heap allocation because SQLite keeps the raw pointer; records
        // stored directly in the vector would move when it grows.
        m_connections.push_back(std::make_unique<Connection>(Connection{this, &db}));
        sqlite3* handle = db.handle().getHandle();
        sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, traceStatement, m_connections.back().get());
        SetStandingAuthorizer(handle, authorize, m_connections.back().get());
        m_handles.push_back(handle);
    });
}

UpgradeWatch::~UpgradeWatch() {
    // Cleared first, since the hook holds a pointer to this object and must not be called once it
    // is gone.
    db::SetUpgradeConnectionHook({});
    for (void* handle : m_handles)
        ForgetStandingAuthorizer(handle);
}

}  // namespace qb::test
