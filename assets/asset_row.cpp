/*
 * Holds one table row as a map from column name to value, plus the set of names changed since it
 * was loaded, and turns that set into an UPDATE. A row must be loaded through read or take before
 * set has an effect, because set ignores names the map lacks.
 */
#include "assets/asset_row.h"

#include <QStringList>

namespace qb::assets {

void AssetRow::set(const char* c, const Value& v) {
    const QString name = QString::fromLatin1(c);
    if (!m_values.contains(name))
        return;
    m_values.insert(name, v);
    m_dirty.insert(name);
}

Result<void> AssetRow::read(Db& db, const QString& table, const QString& where, const Params& params) {
    auto q = db.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(table, where));
    if (!q)
        return q.error();
    q->bindAll(params);
    auto more = q->next();
    if (!more)
        return more.error();
    // With no match the row is left empty, so later set calls do nothing and write returns without
    // running any SQL.
    m_found = *more;
    m_values.clear();
    m_dirty.clear();
    if (m_found)
        take(*q);
    return {};
}

void AssetRow::take(const Query& q) {
    m_found = true;
    m_values.clear();
    m_dirty.clear();
    for (int i = 0; i < q.columnCount(); ++i)
        m_values.insert(q.columnName(i), q.value(i));
}

Result<void> AssetRow::write(Db& db, const QString& table, const QHash<QString, QString>& types, const QString& where,
                             const Params& params) {
    if (m_dirty.isEmpty())
        return {};
    QStringList sets;
    Params values;
    for (const QString& c : std::as_const(m_dirty)) {
        sets << c + QStringLiteral(" = ?");
        values.push_back(StoredAs(types.value(c.toUpper()), m_values.value(c)));
    }
    // Placeholders bind by position: the SET values come first, then those of the WHERE clause.
    values.insert(values.end(), params.begin(), params.end());
    if (auto r = db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, sets.join(QStringLiteral(", ")), where),
                         values);
        !r)
        return r.error();
    // Reached only after the UPDATE succeeded; a failed one keeps the columns marked as changed.
    m_dirty.clear();
    return {};
}

QHash<QString, QString> DeclaredTypes(Db& db, const QString& table) {
    QHash<QString, QString> types;
    for (const ColumnInfo& c : db.columns(table))
        types.insert(c.name.toUpper(), c.baseType);
    return types;
}

Value StoredAs(const QString& type, const Value& v) {
    const bool real = type == QStringLiteral("DOUBLE") || type == QStringLiteral("FLOAT") ||
                      type == QStringLiteral("REAL") || type == QStringLiteral("SINGLE");
    // A missing value passes through unconverted, so it isn't turned into a number.
    return real && !v.isMissing() ? Value(v.toDouble()) : v;
}

}  // namespace qb::assets
