#pragma once
// Fixtures of the schema and upgrade tests: a private data and config folder
// per test (so the template, the INI switch and the files made stay apart),
// account sets copied from the template, and hand-built old files.

#include "platform/sql/db.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>

namespace qb::test {

class UpgradeFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString path(const QString& name) const { return m_dir.filePath(name); }
    // A new file copied from the template (built on first use).
    QString newSetFromTemplate(const QString& name = QStringLiteral("set.AIS"));
    // An empty database file with the given DDL run on it.
    QString newFile(const QString& name, const QString& ddl);
    std::unique_ptr<Db> open(const QString& file);
    // UpgradeAIS of VxwinStd.ini: "1" forces, empty removes the key.
    void setUpgradeAis(const QString& value);
    // The stamp column's value, Empty when the column is missing.
    Value stamp(const QString& file);
    // Sets the stamp, adding the column when missing.
    void setStamp(const QString& file, std::int64_t stamp);
    // PRAGMA integrity_check and foreign_key_check both clean.
    void expectSound(const QString& file);

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    QByteArray m_oldConfig;
};

QString DumpText(const QString& file);

// Watches every connection the automatic upgrade opens while it lives: each
// statement as it starts to run, and each INSERT as it is prepared (before
// its first step, so a failure injected there makes that very statement
// fail).  The connection is given too, for injectFailure.
class UpgradeWatch {
public:
    UpgradeWatch();
    ~UpgradeWatch();
    UpgradeWatch(const UpgradeWatch&) = delete;
    UpgradeWatch& operator=(const UpgradeWatch&) = delete;

    std::function<void(const QString& sql, Db& db)> onStatement;
    std::function<void(const QString& table, Db& db)> onInsertInto;

    struct Connection {
        UpgradeWatch* watch;
        Db* db;
    };

private:
    std::vector<void*> m_handles;
    std::vector<std::unique_ptr<Connection>> m_connections;
};

}  // namespace qb::test
