#pragma once
// A private data and config folder per test with the manager database open,
// the register located, the scripted UI installed and the session reset to
// the built-in user "Manager" (empty password); TearDown gives the session
// and the opening's globals back as SetUp found them.  Account sets are copied
// from the template.

#include "common/app_session.h"
#include "platform/sql/db.h"
#include "tests/support/scripted_ui.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace qb::test {

class AdminFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString path(const QString& name) const { return m_dir.filePath(name); }
    // A new account set copied from the template (older layout: the first
    // opening upgrades it).
    QString newSet(const QString& name = QStringLiteral("set.AIS"));
    // A new account set made the way the program makes one: the manager
    // database's "Manager" logs on to the manager database and
    // CreateAccountSet writes the set (plain plan; no preset chart unless
    // `presetChart` is -1, the enterprise chart with 1001, 1002, 5501 ...).
    QString createSet(const QString& name = QStringLiteral("set.AIS"), int presetChart = 0);
    // A real logon: the user and password checked against the set's
    // SysUsers, the verified user put into the session.  True when accepted.
    bool logOn(const QString& file, const QString& user, const QString& password = QString());
    // logOn, then OpenAccountSet.
    bool logOnAndOpen(const QString& file, const QString& user, const QString& password = QString());
    std::unique_ptr<Db> open(const QString& file);
    // Runs SQL on a file and fails the test when it does not run.
    void execOn(const QString& file, const QString& sql, const Params& params = {});

    ScriptedUi ui;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    QByteArray m_oldConfig;
    // What SetUp and the tests change in the process, put back by TearDown:
    // the next fixture in the same executable starts from what it expects.
    common::AppSession m_oldSession;
    bool m_oldDriftRegime = false;
    bool m_oldAcctRightsOn = false;
    std::unique_ptr<ScopedUi> m_scoped;
};

}  // namespace qb::test
