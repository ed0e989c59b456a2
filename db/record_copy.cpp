/*
 * Copies rows between tables by pairing columns by name and turning each value into what the
 * target's declared type can hold; a separate helper creates missing indexes. The column pairing
 * is worked out once, then each source row gets its own INSERT, because a value that cannot be
 * converted drops its column from that row's statement. Number columns clamp out-of-range input
 * instead of refusing it. The inserts share one write transaction, and errors of skipped rows are
 * cleared at the end.
 */
#include "db/record_copy.h"

#include "platform/current_error.h"

#include <QStringList>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace qb::db {

namespace {

enum class Kind { Byte, Int16, Int32, Single, Double, Currency, Date, YesNo, Text, Memo, Blob, Other };

// The comparison is case-sensitive, so `base` must be in upper case: "Text" would give Other,
// whose values pass without cutting or clamping.
Kind KindOfDeclared(const QString& base) {
    static const struct {
        const char* name;
        Kind kind;
    } kinds[] = {
        {"BYTE", Kind::Byte},         {"TINYINT", Kind::Byte},      {"SMALLINT", Kind::Int16},
        {"SHORT", Kind::Int16},       {"INTEGER", Kind::Int32},     {"INT", Kind::Int32},
        {"LONG", Kind::Int32},        {"FLOAT", Kind::Single},      {"SINGLE", Kind::Single},
        {"REAL", Kind::Single},       {"DOUBLE", Kind::Double},     {"MONEY", Kind::Currency},
        {"CURRENCY", Kind::Currency}, {"DATE", Kind::Date},         {"DATETIME", Kind::Date},
        {"YESNO", Kind::YesNo},       {"BOOLEAN", Kind::YesNo},     {"BIT", Kind::YesNo},
        {"TEXT", Kind::Text},         {"VARCHAR", Kind::Text},      {"CHAR", Kind::Text},
        {"LONGTEXT", Kind::Memo},     {"MEMO", Kind::Memo},         {"BLOB", Kind::Blob},
        {"LONGBINARY", Kind::Blob},
    };
    for (const auto& k : kinds)
        if (base == QLatin1String(k.name)) return k.kind;
    return Kind::Other;
}

// The number a value stands for: numbers as they are, texts read from their
// start, anything else from its text form.
double NumberOf(const Value& v) {
    switch (v.type()) {
    case Value::Type::Int:
    case Value::Type::Double:
    case Value::Type::Money:
    case Value::Type::Bool:
        return v.toDouble();
    default:
        return LeadingNumber(v.toText());
    }
}

// A whole number within [lo, hi]: beyond a limit gives the limit, otherwise
// the number rounded to the nearest whole (halves to even, as the engine's
// conversion of a fraction into a whole-number column does).
std::int64_t Whole(const Value& v, std::int64_t lo, std::int64_t hi) {
    // Whole numbers are clamped without a detour through double, which cannot hold every 64-bit
    // integer exactly.
    if (v.type() == Value::Type::Int) return std::clamp(v.toInt(), lo, hi);
    const double d = NumberOf(v);
    if (std::isnan(d)) return 0;
    // Both limits are tested before the cast, because casting a double outside the 64-bit range is
    // undefined. For Int16, 40000.7 gives 32767 here, while 2.5 passes on and becomes 2.
    if (d >= double(hi)) return hi;
    if (d <= double(lo)) return lo;
    return std::int64_t(std::nearbyint(d));
}

double Saturated(double d, double limit) {
    // std::clamp would hand a NaN through unchanged; infinities do end at the limit.
    if (std::isnan(d)) return 0.0;
    return std::clamp(d, -limit, limit);
}

Money Currency(const Value& v) {
    constexpr std::int64_t kMaxUnits = 922337203685477;
    const Money top = Money::units(kMaxUnits);
    const Money bottom = Money::units(-kMaxUnits);
    if (v.type() == Value::Type::Money) return std::clamp(v.toMoney(), bottom, top);
    if (v.type() == Value::Type::Int) return Money::units(std::clamp(v.toInt(), -kMaxUnits, kMaxUnits));
    const double d = Saturated(NumberOf(v), double(kMaxUnits));
    // An amount at or past the limit takes the ready-made bound, so fromDouble() sees only smaller
    // magnitudes; if it still gives no amount, the result is zero.
    if (d >= double(kMaxUnits)) return top;
    if (d <= -double(kMaxUnits)) return bottom;
    return Money::fromDouble(d).value_or(Money());
}

struct TargetColumn {
    QString name;
    Kind kind;
    int width;
    bool notNull;
    int sourceColumn;
};

// The value for a target column, or nullopt when the column stays unset.
std::optional<Value> Converted(const Value& v, const TargetColumn& t) {
    using T = Value::Type;
    if (v.isMissing()) {
        // Leaving the column out lets its default apply, whereas the explicit null below overrides
        // a default. A NOT NULL column without a default usually makes the insert fail, and the
        // row is then skipped.
        if (t.notNull) return std::nullopt;
        return Value::null();
    }
    const bool sourceIsBlob = v.type() == T::Blob;
    // A blob goes only into a blob column and nothing else does; every other pairing with a blob
    // leaves the column unset, even for Kind::Other.
    if (t.kind == Kind::Blob || sourceIsBlob) {
        if (t.kind == Kind::Blob && sourceIsBlob) return v;
        return std::nullopt;
    }
    switch (t.kind) {
    case Kind::Memo:
        return Value(v.toText());
    case Kind::Date:
        // Texts are not parsed as dates: "2024-01-05" held as text leaves the column unset.
        if (v.type() == T::Date || v.type() == T::DateTime) return v;
        return std::nullopt;
    case Kind::Text:
        return Value(v.toText().left(t.width));
    case Kind::YesNo:
        return Value(v.toBool());
    case Kind::Byte:
        // Bytes are read through the value's text, unlike the wider whole numbers: the text
        // "300kg" gives 300, then 127.
        return Value(Whole(Value(LeadingNumber(v.toText())), -128, 127));
    case Kind::Int16:
        return Value(Whole(v, -32768, 32767));
    case Kind::Int32:
        return Value(Whole(v, std::numeric_limits<std::int32_t>::min(),
                           std::numeric_limits<std::int32_t>::max()));
    case Kind::Currency:
        return Value(Currency(v));
    case Kind::Single:
        // Clamping comes first so that the cast to float stays in range. The trip through float
        // leaves single precision in the stored double: 0.1 becomes about 0.1000000015.
        return Value(double(float(Saturated(NumberOf(v), 3.402823e38))));
    case Kind::Double:
        return Value(Saturated(NumberOf(v), 1.7976931348623e308));
    case Kind::Blob:
    case Kind::Other:
        break;
    }
    return v;
}

}  // namespace

double LeadingNumber(const QString& text) {
    QString number;
    int i = 0;
    while (i < text.size() && text.at(i).isSpace()) ++i;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        number += text.at(i++);
    bool point = false;
    bool digits = false;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits = true;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            break;
        }
        number += c;
    }
    return digits ? number.toDouble() : 0.0;
}

int CopyRecordFields(Db& target, const QString& targetTable, Query& source) {
    // value() gives Empty (not Null) only when the query stands on no row.
    if (source.columnCount() == 0 || source.value(0).isEmpty()) return 0;

    std::vector<TargetColumn> columns;
    for (const ColumnInfo& c : target.columns(targetTable)) {
        const int from = source.columnIndex(c.name);
        if (from < 0) continue;
        columns.push_back({c.name, KindOfDeclared(c.baseType), c.textWidth, c.notNull, from});
    }

    WriteTransaction tx(target);
    int added = 0;
    bool failed = false;
    // The source already stands on its first row, so the row is copied before next() is called;
    // stepping first would lose it.
    do {
        QStringList names;
        Params values;
        for (const TargetColumn& c : columns) {
            if (auto v = Converted(source.value(c.sourceColumn), c)) {
                names << Db::quoteName(c.name);
                values.push_back(*v);
            }
        }
        // When no column matched or every value was left unset, the row is still added, made of
        // defaults alone.
        const QString sql =
            names.isEmpty()
                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(Db::quoteName(targetTable))
                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(Db::quoteName(targetTable), names.join(QLatin1Char(',')),
                           QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(',')));
        if (target.exec(sql, values))
            ++added;
        else
            failed = true;  // the row is skipped
    } while (source.next().valueOr(false));
    if (tx.active()) {
        // A failed commit keeps none of the rows, hence 0; its error is left standing for the
        // caller.
        if (!tx.commit()) return 0;
    }
    // Without this, the error of a skipped row would outlive a copy that otherwise went through.
    if (failed) ClearCurrentError();
    return added;
}

bool EnsureIndex(Db& db, const QString& table, const QString& index, const QString& statement) {
    if (!db.tableExists(table)) return false;
    // Index names compare exactly here; sqlite_schema keeps them as created.
    auto present = db.scalar(QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'index' "
                                            "AND tbl_name = ? COLLATE NOCASE AND name = ?"),
                             {table, index});
    // scalar() gives an empty value when no row matches, so a non-empty one means the index is
    // there. A failed lookup also ends here, without running the statement.
    if (!present || !present->isEmpty()) return false;
    // SQLite itself ignores case in index names: with "ix_a" present, asking for "IX_A" passes the
    // test above, but a plain CREATE INDEX then fails and the result is false.
    if (!db.exec(statement)) {
        ClearCurrentError();
        return false;
    }
    return true;
}

}  // namespace qb::db
