/*
 * Runs one prepared SQLite statement for a Db and turns its rows into typed values. Parameters are
 * bound first, step() then moves to a row, and the getters read that row until the next step or
 * rewind. A column's declared type decides its reading along with its storage class, because money
 * is stored as a scaled integer and dates as text. While a Query belongs to a Db, that Db lists
 * its address in m_queries, so moving or detaching the object must update the list. A failed
 * binding is held back and reported by the next step(), which lets binds be chained.
 */
#include "platform/current_error.h"
#include "platform/sql/db.h"

#include "platform/sql/db_error.h"
#include "platform/sql/sql_internal.h"

#include <QStringEncoder>
#include <algorithm>
#include <utility>
#include <sqlite3.h>

namespace qb {

using namespace sqlinternal;

namespace {

// How value() reads a column, from its declared type.
enum Kind : signed char { KindUnknown = -1, KindPlain, KindMoney, KindDate, KindDateTime, KindBool };

// Compares the whole name once any size and case are dropped: "Money(19,4)" is cut to "Money",
// becomes "MONEY" and gives KindMoney. A name not listed here reads by its storage class alone.
Kind kindOfDeclared(const char* declared) {
    if (!declared) return KindPlain;  // an expression: no declared type
    QString base = QString::fromUtf8(declared);
    const int paren = base.indexOf(QLatin1Char('('));
    if (paren >= 0) base.truncate(paren);
    base = base.simplified().toUpper();
    if (base == QLatin1String("MONEY") || base == QLatin1String("CURRENCY")) return KindMoney;
    if (base == QLatin1String("DATE")) return KindDate;
    if (base == QLatin1String("DATETIME")) return KindDateTime;
    if (base == QLatin1String("YESNO") || base == QLatin1String("BOOLEAN")) return KindBool;
    return KindPlain;
}

// A column's text as UTF-8 bytes (the text before its length: the conversion
// sets the length).
QByteArrayView utf8Of(sqlite3_stmt* st, int col) {
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    // SQL NULL becomes an empty view with a non-null pointer, so dateOf() can do pointer
    // arithmetic on it. The view otherwise points into SQLite's own memory and lasts only until
    // the statement moves on or the column is converted.
    if (!text) return QByteArrayView("", 0);
    return QByteArrayView(text, sqlite3_column_bytes(st, col));
}

QString textOf(sqlite3_stmt* st, int col) { return QString::fromUtf8(utf8Of(st, col)); }

// SQLite gives a null pointer for a zero-length blob as well as for NULL, so both come back as a
// null array. The bytes are copied and outlive the row.
QByteArray blobOf(sqlite3_stmt* st, int col) {
    const char* data = static_cast<const char*>(sqlite3_column_blob(st, col));
    return data ? QByteArray(data, sqlite3_column_bytes(st, col)) : QByteArray();
}

// A REAL in a money column (written by an older program or by arithmetic in
// SQL) still reads as an amount, rounded half away from zero to four decimals.
std::optional<Money> moneyOf(sqlite3_stmt* st, int col) {
    // Looks at the storage class only, never at the declared type. An integer is the raw amount in
    // ten-thousandths, so 125000 is 12.5; NULL and blobs give nullopt.
    switch (sqlite3_column_type(st, col)) {
    case SQLITE_INTEGER: return Money::fromRaw(sqlite3_column_int64(st, col));
    case SQLITE_FLOAT: return Money::fromDouble(sqlite3_column_double(st, col));
    case SQLITE_TEXT: return Money::parse(textOf(st, col));
    default: return std::nullopt;
    }
}

// The caller passes in the storage class it read earlier, because sqlite3_column_type is no longer
// dependable once a column has been converted.
Value plainValue(sqlite3_stmt* st, int col, int storage) {
    switch (storage) {
    case SQLITE_INTEGER: return Value(std::int64_t(sqlite3_column_int64(st, col)));
    case SQLITE_FLOAT: return Value(sqlite3_column_double(st, col));
    case SQLITE_TEXT: return Value(textOf(st, col));
    case SQLITE_BLOB: return Value(blobOf(st, col));
    default: return Value::null();
    }
}

// A date column's text: its first ten characters after leading blanks in
// ISO form ("2026-03-31", also the start of "2026-03-31 00:00:00").  The
// stored form is read straight from its bytes; anything else goes through
// Qt's parser.
QDate dateOf(sqlite3_stmt* st, int col) {
    const QByteArrayView bytes = utf8Of(st, col);
    qsizetype at = 0;
    while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\t'))
        ++at;
    const char* t = bytes.data() + at;
    // Reads count digits as a number, or -1 if one of them is not a digit. It checks no bounds, so
    // it may run only after the length test below.
    auto digits = [t](int from, int count) {
        int n = 0;
        for (int i = from; i < from + count; ++i) {
            if (t[i] < '0' || t[i] > '9')
                return -1;
            n = n * 10 + (t[i] - '0');
        }
        return n;
    };
    // The length is tested first, which keeps t[4] and t[7] inside the text. "2026-03-31" has its
    // dashes at 4 and 7 and yields 2026, 3 and 31.
    if (bytes.size() - at >= 10 && t[4] == '-' && t[7] == '-') {
        const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
        if (y >= 0 && m >= 0 && d >= 0) {
            const QDate date(y, m, d);
            if (date.isValid())
                return date;
        }
    }
    // Text that is no date gives an invalid QDate, which callers must test for.
    return QDate::fromString(QString::fromUtf8(bytes).trimmed().left(10), Qt::ISODate);
}

// Texts are encoded into one buffer kept for the purpose, which SQLite copies.
int bindText(sqlite3_stmt* st, int index, const QString& text) {
    static thread_local std::string utf8;
    // One UTF-16 unit needs at most three UTF-8 bytes, and a surrogate pair needs four for its two
    // units, so the encoder cannot run past the end. The buffer keeps its capacity between calls.
    utf8.resize(size_t(text.size()) * 3);
    QStringEncoder encode(QStringEncoder::Utf8);
    char* end = encode.appendToBuffer(utf8.data(), text);
    // An empty text is bound as text and not as NULL, since data() of an empty std::string is not
    // a null pointer.
    return sqlite3_bind_text(st, index, utf8.data(), int(end - utf8.data()), SQLITE_TRANSIENT);
}

int bindLatin1(sqlite3_stmt* st, int index, const QString& text) {
    // Only for text such as the ISO dates below, whose characters are ASCII and so have the same
    // bytes in Latin-1 and UTF-8.
    const QByteArray bytes = text.toLatin1();
    return sqlite3_bind_text(st, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

// The SQLite result code of the binding.
int bindValue(sqlite3_stmt* st, int index, const Value& v) {
    switch (v.type()) {
    case Value::Type::Empty:
    // Both types are stored as NULL, so the difference between them does not survive a round trip.
    case Value::Type::Null: return sqlite3_bind_null(st, index);
    case Value::Type::Bool: return sqlite3_bind_int(st, index, v.toBool() ? 1 : 0);
    case Value::Type::Int: return sqlite3_bind_int64(st, index, v.toInt());
    case Value::Type::Double: return sqlite3_bind_double(st, index, v.toDouble());
    // Stores the raw integer that moneyOf() expects back: 12.5 goes in as 125000.
    case Value::Type::Money: return sqlite3_bind_int64(st, index, v.toMoney().raw());
    case Value::Type::Text: return bindText(st, index, v.toText());
    case Value::Type::Date: {
        // An invalid date stores NULL rather than an empty text no reader
        // would take for a date.
        const QDate d = v.toDate();
        return d.isValid() ? bindLatin1(st, index, d.toString(Qt::ISODate)) : sqlite3_bind_null(st, index);
    }
    case Value::Type::DateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.isValid() ? bindLatin1(st, index, dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                            : sqlite3_bind_null(st, index);
    }
    case Value::Type::Blob: {
        const QByteArray b = v.toBlob();
        return sqlite3_bind_blob(st, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    }
    return SQLITE_MISUSE;
}

}  // namespace

// Takes ownership of stmt, which detach() finalizes.
Query::Query(Db& db, sqlite3_stmt* stmt)
    : m_db(&db), m_stmt(stmt), m_columnCount(sqlite3_column_count(stmt)) {
    m_db->m_queries.push_back(this);
}

Query::Query(Query&& other) noexcept
    : m_db(other.m_db), m_stmt(std::exchange(other.m_stmt, nullptr)), m_columnCount(other.m_columnCount),
      m_hasRow(other.m_hasRow), m_done(other.m_done), m_bindError(std::move(other.m_bindError)),
      m_kinds(std::move(other.m_kinds)) {
    // The Db holds the object's address, so the entry is replaced in place. Clearing other.m_db
    // afterwards keeps the destructor of the moved-from object away from the list.
    if (m_db) std::replace(m_db->m_queries.begin(), m_db->m_queries.end(), &other, this);
    other.m_db = nullptr;
}

Query& Query::operator=(Query&& other) noexcept {
    if (this == &other) return *this;
    // The old statement is finalized and the old list entry removed first; otherwise the statement
    // would leak and this could be listed twice.
    detach();
    m_db = other.m_db;
    m_stmt = std::exchange(other.m_stmt, nullptr);
    m_columnCount = other.m_columnCount;
    m_hasRow = other.m_hasRow;
    m_done = other.m_done;
    m_bindError = std::move(other.m_bindError);
    m_kinds = std::move(other.m_kinds);
    if (m_db) std::replace(m_db->m_queries.begin(), m_db->m_queries.end(), &other, this);
    other.m_db = nullptr;
    return *this;
}

Query::~Query() { detach(); }

// May be called repeatedly: finalizing a null statement does nothing. Afterwards bind() is
// ignored, step() fails and the getters return their defaults.
void Query::detach() {
    if (m_db) std::erase(m_db->m_queries, this);
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    m_hasRow = m_done = false;
    m_db = nullptr;
}

void Query::rewind() {
    m_hasRow = m_done = false;
    // Bindings survive a reset, so the statement can run again with the same parameters.
    sqlite3_reset(m_stmt);
}

Query& Query::bind(int index, const Value& value) {
    if (!m_stmt) return *this;
    // SQLite refuses bindings on a statement that has run; binding a new value
    // starts a new run.
    if (m_hasRow || m_done) rewind();
    const int rc = bindValue(m_stmt, index, value);
    // Only the first failure is kept until step() reports it.
    if (rc != SQLITE_OK && !m_bindError) {
        sqlite3* h = sqlite3_db_handle(m_stmt);
        int code = sqlite3_extended_errcode(h);
        // The connection's extended code is used only if its low byte agrees with rc; otherwise it
        // belongs to some other call.
        if ((code & 0xff) != (rc & 0xff)) code = rc;
        m_bindError = m_db->fail(code, QString::fromUtf8(sqlite3_errmsg(h)) + QStringLiteral(": parameter ")
                                           + QString::number(index) + sqlHead(QString::fromUtf8(sqlite3_sql(m_stmt))));
    }
    return *this;
}

Query& Query::bind(const QString& name, const Value& value) {
    if (!m_stmt) return *this;
    // A name without a prefix gets a colon, so "id" looks up ":id".
    const QString key = name.startsWith(QLatin1Char(':')) || name.startsWith(QLatin1Char('@'))
                                || name.startsWith(QLatin1Char('$'))
                            ? name
                            : QLatin1Char(':') + name;
    const int index = sqlite3_bind_parameter_index(m_stmt, key.toUtf8().constData());
    // SQLite numbers parameters from 1, so 0 means the name is not in the statement.
    if (index == 0) {
        if (!m_bindError)
            m_bindError = m_db->fail(SQLITE_RANGE, QStringLiteral("no parameter named ") + key
                                                       + sqlHead(QString::fromUtf8(sqlite3_sql(m_stmt))));
        return *this;
    }
    return bind(index, value);
}

Query& Query::bindAll(const Params& params) {
    // Parameters beyond the end of params keep their earlier bindings.
    for (size_t i = 0; i < params.size(); ++i) bind(int(i) + 1, params[i]);
    return *this;
}

Result<bool> Query::step() {
    if (!m_stmt || !m_db) return raise(DbErrc::OtherBase + SQLITE_MISUSE, QStringLiteral("no prepared statement"));
    if (m_bindError) {
        const Error e = *m_bindError;
        // Cleared as it is reported, so one bad binding fails one step.
        m_bindError.reset();
        return raise(e.code, e.text);
    }
    int injected = 0;
    if (m_db->consumeInjectedFailure(&injected)) {
        // Rewinds as a real failure does, so that the following step starts a new run.
        rewind();
        return m_db->fail(injected, codeText(injected) + sqlHead(QString::fromUtf8(sqlite3_sql(m_stmt))));
    }
    // A run that has ended is reset before it is stepped again.
    const int rc = m_done ? SQLITE_MISUSE : sqlite3_step(m_stmt);
    // Once m_done is set, rc is SQLITE_MISUSE without a call into SQLite, and the error path below
    // runs.
    m_hasRow = rc == SQLITE_ROW;
    m_done = rc == SQLITE_DONE;
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
        ++g_successfulSteps;
        return rc == SQLITE_ROW;
    }
    sqlite3* h = sqlite3_db_handle(m_stmt);
    // Code and message are fetched before rewind(), because a further call on the connection may
    // replace them.
    int code = sqlite3_extended_errcode(h);
    if ((code & 0xff) != (rc & 0xff)) code = rc;
    const QString message = QString::fromUtf8(sqlite3_errmsg(h));
    rewind();  // releases what the failed step held
    return m_db->fail(code, message + sqlHead(QString::fromUtf8(sqlite3_sql(m_stmt))));
}

Result<bool> Query::next() {
    // Asking again after the last row keeps answering false, where step() would fail.
    if (m_stmt && m_done) return false;
    return step();
}

Result<int> Query::exec() {
    // Without a statement or a Db, step() is certain to fail, so its error can be taken unchecked.
    if (!m_stmt || !m_db) return step().error();
    // Starts from the beginning even if some rows were already read; rows produced by the loop are
    // discarded.
    rewind();
    sqlite3* h = sqlite3_db_handle(m_stmt);
    // The total also counts changes made by triggers, so it only shows whether anything changed.
    // If a DELETE removes 3 rows and its trigger writes 3 more, the total rises by 6 and the
    // result is 3.
    const auto before = sqlite3_total_changes64(h);
    for (;;) {
        const Result<bool> r = step();
        if (!r) return r.error();
        if (!*r) break;
    }
    // sqlite3_changes keeps the count of the last INSERT/UPDATE/DELETE, so a
    // statement that changed nothing (DDL, a SELECT) must not report it.
    return sqlite3_total_changes64(h) == before ? 0 : sqlite3_changes(h);
}

// Bindings stay in place, and so does a binding error not yet reported.
void Query::reset() {
    if (m_stmt) rewind();
}

int Query::columnCount() const { return m_stmt ? m_columnCount : 0; }

QString Query::columnName(int col) const {
    if (!m_stmt || col < 0 || col >= m_columnCount) return QString();
    return QString::fromUtf8(sqlite3_column_name(m_stmt, col));
}

// Ignores case and returns the first match, so of two joined columns named "id" the left one is
// found.
int Query::columnIndex(const QString& name) const {
    for (int i = 0, n = columnCount(); i < n; ++i)
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// The getters rely on this check: m_hasRow is set only by a step that produced a row.
bool Query::hasColumn(int col) const { return m_hasRow && col >= 0 && col < m_columnCount; }

int Query::readKind(int col) const {
    // Filled on first use and kept for later rows, so each declared type is parsed once. The
    // caller must have checked col.
    if (m_kinds.empty()) m_kinds.assign(size_t(m_columnCount), KindUnknown);
    signed char& kind = m_kinds[size_t(col)];
    if (kind == KindUnknown) kind = kindOfDeclared(sqlite3_column_decltype(m_stmt, col));
    return kind;
}

Value Query::value(int col) const {
    // An empty Value means there is no such row or column, while a stored NULL gives
    // Value::null().
    if (!hasColumn(col)) return Value();
    // Must be read before any getter converts the column.
    const int storage = sqlite3_column_type(m_stmt, col);
    if (storage == SQLITE_NULL) return Value::null();
    switch (readKind(col)) {
    case KindMoney:
        if (const auto m = moneyOf(m_stmt, col)) return *m;
        break;
    case KindDate:
        // A number in a date column is not interpreted; it comes back as that number.
        if (storage == SQLITE_TEXT) {
            const QDate d = dateOf(m_stmt, col);
            if (d.isValid()) return d;
        }
        break;
    case KindDateTime:
        if (storage == SQLITE_TEXT) {
            // A text in one of the stored forms, read as a text value reads it.
            const QDateTime dt = Value(textOf(m_stmt, col)).toDateTime();
            if (dt.isValid()) return dt;
        }
        break;
    case KindBool:
        // Any nonzero number is true, so -1 and 1 read alike.
        if (storage == SQLITE_INTEGER) return sqlite3_column_int64(m_stmt, col) != 0;
        if (storage == SQLITE_FLOAT) return sqlite3_column_double(m_stmt, col) != 0.0;
        break;
    default: break;
    }
    return plainValue(m_stmt, col, storage);  // what the column holds when it does not read as its type
}

Value Query::value(const QString& name) const {
    const int col = columnIndex(name);
    return col < 0 ? Value() : value(col);
}

bool Query::isNull(int col) const { return !hasColumn(col) || sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }

// The typed getters read a declared money column as its amount, so that
// getDouble() on FDebit gives 12.5 and not the stored 125000.
std::int64_t Query::getInt(int col) const {
    if (!hasColumn(col)) return 0;
    if (readKind(col) == KindMoney) return value(col).toInt();
    // SQLite converts here: NULL gives 0, 12.9 gives 12 and the text "12abc" gives 12.
    return sqlite3_column_int64(m_stmt, col);
}

double Query::getDouble(int col) const {
    if (!hasColumn(col)) return 0.0;
    if (readKind(col) == KindMoney) return value(col).toDouble();
    return sqlite3_column_double(m_stmt, col);
}

QString Query::getText(int col) const {
    if (!hasColumn(col)) return QString();
    if (readKind(col) == KindMoney) return value(col).toText();
    // NULL gives a null QString, whereas a stored empty text gives an empty one that is not null.
    return sqlite3_column_type(m_stmt, col) == SQLITE_NULL ? QString() : textOf(m_stmt, col);
}

QByteArrayView Query::getUtf8(int col) const {
    if (!hasColumn(col)) return QByteArrayView();
    // Money is not formatted here: 12.5 reads as "125000". The view must be used before the next
    // step or rewind.
    return utf8Of(m_stmt, col);
}

Money Query::getMoney(int col) const {
    if (!hasColumn(col)) return Money();
    // Works without a declared type, so SUM(FDebit), an expression, still reads as an amount,
    // whereas getDouble() would give its raw number. NULL and unreadable text give Money().
    return moneyOf(m_stmt, col).value_or(Money());
}

QDate Query::getDate(int col) const {
    // The stored form straight away; anything else as value() reads it.
    if (hasColumn(col) && readKind(col) == KindDate && sqlite3_column_type(m_stmt, col) == SQLITE_TEXT) {
        const QDate d = dateOf(m_stmt, col);
        if (d.isValid()) return d;
    }
    return value(col).toDate();
}

bool Query::getBool(int col) const { return value(col).toBool(); }

QByteArray Query::getBlob(int col) const {
    if (!hasColumn(col)) return QByteArray();
    // The declared type is not consulted; a text column gives its bytes.
    return blobOf(m_stmt, col);
}

}  // namespace qb
