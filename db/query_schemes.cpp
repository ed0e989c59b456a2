/*
 * Keeps named sets of filter-control states as rows of GLQueryScheme, each set found by user,
 * scheme type and trimmed name. A store fixes the database, user and type, and saving and removing
 * share one DELETE statement, so a save is a removal followed by inserts. Reads fail without a
 * message; failed writes roll back first and then show one. Names are taken from the stored rows,
 * so a set without rows has no name.
 */
#include "db/query_schemes.h"

#include "common/messages.h"
#include "common/ui_service.h"

namespace qb::db {

namespace {
// Binds user, type, name in this order. The filter flag is not tested, so rows go whatever their
// flag, while load() reads just the non-zero ones.
const QString kDeleteSql = QStringLiteral(
    "DELETE FROM GLQueryScheme WHERE FID = ? AND FSchemeType = ? AND FSchemeName = ?");
}  // namespace

// The pointer leads into `scheme` itself and is valid only while that vector lives unchanged.
const SchemeControl* FindSchemeControl(const QueryScheme& scheme, const QString& objectName,
                                       int objectIndex) {
    for (const SchemeControl& c : scheme)
        if (c.objectIndex == objectIndex &&
            c.objectName.compare(objectName, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QuerySchemeStore::QuerySchemeStore(Db& db, QString schemeType, std::int32_t userNumber)
    : m_db(db), m_type(std::move(schemeType)), m_user(userNumber) {}

QStringList QuerySchemeStore::names() const {
    QStringList out;
    auto q = m_db.prepare(QStringLiteral(
        "SELECT DISTINCT FSchemeName FROM GLQueryScheme WHERE FSchemeType = ? AND FID = ? "
        "ORDER BY FSchemeName"));
    if (!q) return out;
    q->bind(1, Value(m_type)).bind(2, Value(m_user));
    while (q->next().valueOr(false)) out << q->getText(0);
    return out;
}

QStringList QuerySchemeStore::namesOrDefault(const QueryScheme& current) {
    QStringList out = names();
    if (!out.isEmpty()) return out;
    // The result is not tested here: save() has shown its own message, and the second read gives
    // what is really stored.
    save(QString::fromUtf8(kDefaultQuerySchemeName), current);
    return names();
}

bool QuerySchemeStore::save(const QString& name, const QueryScheme& controls, bool errorIcon) {
    const QString scheme = name.trimmed();
    bool ok = false;
    {
        WriteTransaction tx(m_db);
        ok = tx.active() && m_db.exec(kDeleteSql, {Value(m_user), Value(m_type), Value(scheme)});
        // The first failed insert ends the loop. If the third of five fails, commit() is skipped
        // and the rollback undoes the delete and two inserts, so the old scheme stays. Empty
        // `controls` leave just the delete, and the name disappears from names().
        for (std::size_t i = 0; ok && i < controls.size(); ++i) {
            const SchemeControl& c = controls[i];
            ok = bool(m_db.exec(
                QStringLiteral("INSERT INTO GLQueryScheme (FID, FSchemeType, FSchemeName, "
                               "FFilterOrSorter, FObjectName, FObjectIndex, FObjectType, "
                               "FValueType, FValue, FVisible, FEnabled) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {Value(m_user), Value(m_type), Value(scheme), Value(true), Value(c.objectName),
                 Value(c.objectIndex), Value(c.objectType), Value(c.valueType), Value(c.value),
                 Value(c.visible), Value(c.enabled)}));
        }
        if (ok) ok = bool(tx.commit());
    }  // a failed save rolls back here, before the message
    if (!ok && errorIcon)
        common::ShowMessageBox(QString::fromUtf8(kSchemeSaveFailedText), common::MsgStyle::Critical,
                               QStringLiteral("信息提示"));
    else if (!ok)
        common::ShowInfo(QString::fromUtf8(kSchemeSaveFailedText));
    return ok;
}

std::optional<QueryScheme> QuerySchemeStore::load(const QString& name) const {
    auto q = m_db.prepare(QStringLiteral(
        "SELECT FObjectName, FObjectIndex, FObjectType, FValueType, FValue, FVisible, FEnabled "
        "FROM GLQueryScheme WHERE FID = ? AND FSchemeType = ? AND FSchemeName = ? "
        "AND FFilterOrSorter <> 0 ORDER BY FObjectName, FObjectIndex"));
    if (!q) return std::nullopt;
    q->bind(1, Value(m_user)).bind(2, Value(m_type)).bind(3, Value(name.trimmed()));
    QueryScheme out;
    for (;;) {
        auto row = q->next();
        // Unlike in names(), an error discards the rows already read, so the caller gets no half
        // scheme.
        if (!row) return std::nullopt;
        if (!*row) break;
        out.push_back({q->getText(0), int(q->getInt(1)), q->getText(2), q->getText(3),
                       q->getText(4), q->getBool(5), q->getBool(6)});
    }
    return out;
}

bool QuerySchemeStore::remove(const QString& name) {
    bool ok = false;
    {
        WriteTransaction tx(m_db);
        // Removing a name that has no rows succeeds too, since a DELETE matching nothing is no
        // error.
        ok = tx.active() &&
             m_db.exec(kDeleteSql, {Value(m_user), Value(m_type), Value(name.trimmed())}) &&
             tx.commit();
    }
    if (!ok)
        common::ShowMessageBox(QString::fromUtf8(kSchemeDeleteFailedText), common::MsgStyle::Critical,
                               QStringLiteral("信息提示"));
    return ok;
}

}  // namespace qb::db
