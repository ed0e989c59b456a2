/*
 * Carries opening-balance rows between the database tables and the InitRows map. Amounts are
 * turned into Money on reading and back into the table's own storage on writing. Loading and
 * StoreInitRow adapt to tables without FFcyYTD, while ReplaceInitRows expects the full set of
 * amount columns.
 */
#include "opening/init_rows.h"

#include "platform/sql/db.h"

#include <cmath>

namespace qb::opening {

// The order must match InitColumn, because the loops use one index for the name and for the amount
// in InitRow::v.
const std::array<const char*, kInitColumns> kInitColumnNames = {
    "FDebit", "FDebitFor", "FCredit", "FCreditFor", "FBal", "FBalFor", "FFcyYTD", "FYTD"};

Money AmountOf(const Query& q, int col) {
    if (q.isNull(col))
        return Money();
    const Value v = q.value(col);
    if (v.type() == Value::Type::Money)
        return v.toMoney();
    // A number Money cannot hold, such as 1e300, counts as 0 here, whereas ReadableAmount passes
    // the failure on as nullopt.
    return Money::fromDouble(q.getDouble(col)).value_or(Money());
}

std::optional<Money> ReadableAmount(const Value& v) {
    switch (v.type()) {
    case Value::Type::Empty:
    case Value::Type::Null:
        return Money();
    case Value::Type::Money:
        return v.toMoney();
    case Value::Type::Int:
        return Money::fromDouble(double(v.toInt()));
    case Value::Type::Double:
        return Money::fromDouble(v.toDouble());
    case Value::Type::Text:
        return Money::parse(v.toText());
    default:
        return std::nullopt;
    }
}

Value AmountValue(Money m, bool moneyColumns) {
    if (moneyColumns)
        return Value(m);
    return Value(m.toDouble());
}

Result<void> RequireSetNotEnabled(Db& db) {
    auto enabled = db.scalar(QStringLiteral("SELECT FClosed FROM GLPref"));
    if (!enabled)
        return enabled.error();
    // A GLPref without a row counts as not enabled. A failed query returns its own error, so
    // callers can tell it from kSetEnabledMeanwhile.
    if (!enabled->isMissing() && enabled->toBool())
        return Error{kSetEnabledMeanwhile, QString::fromUtf8(kSetEnabledMeanwhileText)};
    return {};
}

bool HasMoneyColumns(Db& db, const QString& table) {
    const auto info = db.columnInfo(table, QStringLiteral("FDebit"));
    // FDebit alone decides for all amount columns; a table or column that is not found gives
    // false, and so doubles.
    return info && (info->baseType == QLatin1String("MONEY") || info->baseType == QLatin1String("CURRENCY"));
}

namespace {

QString amountList() {
    QStringList names;
    for (const char* n : kInitColumnNames)
        names << QString::fromUtf8(n);
    return names.join(QStringLiteral(", "));
}

}  // namespace

Result<InitRows> LoadInitRows(Db& db, const QString& table, const QString& where, const Params& params) {
    InitRows rows;
    // Without FFcyYTD only the six columns before it are read, so FYTD stays 0 as well.
    const int columns = db.tableExists(table) && db.columnExists(table, "FFcyYTD") ? kInitColumns : kFcyYTD;
    QStringList names;
    for (int i = 0; i < columns; ++i)
        names << QString::fromUtf8(kInitColumnNames[i]);
    // The condition goes in as SQL text and its values through params. This form of arg() fills
    // the marks in one pass, so a % sequence inside the condition is not replaced.
    auto q = db.prepare(QStringLiteral("SELECT FAcctID, FClsID, FObjID, FCyID, FQty, %1 FROM %2%3")
                            .arg(names.join(QStringLiteral(", ")), Db::quoteName(table),
                                 where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
    if (!q)
        return q.error();
    q->bindAll(params);
    auto r = q->forEach([&] {
        InitKey k{q->getText(0), int(q->getInt(1)), q->getText(2), q->getText(3)};
        // Keys that differ only in case share one entry, and the row read last overwrites the
        // earlier one.
        InitRow& row = rows[k];
        row.qty = q->getBool(4);
        for (int i = 0; i < columns; ++i)
            row.v[i] = AmountOf(*q, 5 + i);
    });
    if (!r)
        return r.error();
    return rows;
}

Result<void> StoreInitRow(Db& db, const QString& table, const InitKey& key, const InitRow& row) {
    const bool money = HasMoneyColumns(db, table);
    const bool eight = db.columnExists(table, "FFcyYTD");
    const int columns = eight ? kInitColumns : kFcyYTD;
    QStringList names;
    QStringList marks;
    for (int i = 0; i < columns; ++i) {
        names << QString::fromUtf8(kInitColumnNames[i]);
        marks << QStringLiteral("?");
    }
    Params p{key.acct, key.cls, key.obj, key.cy, row.qty};
    for (int i = 0; i < columns; ++i)
        p.push_back(AmountValue(row.v[i], money));
    // REPLACE deletes the old row first, so a column not named here falls back to its default
    // instead of keeping its value.
    auto r = db.exec(QStringLiteral("INSERT OR REPLACE INTO %1 (FAcctID, FClsID, FObjID, FCyID, FQty, %2) "
                                    "VALUES (?, ?, ?, ?, ?, %3)")
                         .arg(Db::quoteName(table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                     p);
    if (!r)
        return r.error();
    return {};
}

Result<void> ReplaceInitRows(Db& db, const QString& table, const InitRows& rows) {
    if (auto r = db.exec(QStringLiteral("DELETE FROM %1").arg(Db::quoteName(table))); !r)
        return r.error();
    const bool money = HasMoneyColumns(db, table);
    // All eight amounts are named, so a table without FFcyYTD fails here, after the DELETE has
    // run. The caller must then let its transaction roll back, or the table stays empty.
    auto q = db.prepare(QStringLiteral("INSERT INTO %1 (FAcctID, FClsID, FObjID, FCyID, FQty, %2) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                            .arg(Db::quoteName(table), amountList()));
    if (!q)
        return q.error();
    for (const auto& [k, row] : rows) {
        q->reset();
        q->bind(1, k.acct).bind(2, k.cls).bind(3, k.obj).bind(4, k.cy).bind(5, row.qty);
        // Marks 1 to 5 take the key and FQty, so the amounts fill marks 6 to 13.
        for (int i = 0; i < kInitColumns; ++i)
            q->bind(6 + i, AmountValue(row.v[i], money));
        if (auto r = q->exec(); !r)
            return r.error();
    }
    return {};
}

}  // namespace qb::opening
