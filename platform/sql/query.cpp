#include "platform/current_error.h"
#include "platform/sql/db.h"

#include "platform/sql/db_error.h"
#include "platform/sql/sql_internal.h"

#include <QStringEncoder>
#include <algorithm>
#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

namespace qb {

using namespace sqlinternal;

namespace {

// How value() reads a column, from its declared type.
enum Kind : signed char { KindUnknown = -1, KindPlain, KindMoney, KindDate, KindDateTime, KindBool };

Kind kindOfDeclared(const char* declared) {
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

QString textOf(const SQLite::Column& c) {
    const char* text = c.getText();  // before getBytes: the text conversion sets the length
    return QString::fromUtf8(text, c.getBytes());
}

QByteArray blobOf(const SQLite::Column& c) {
    const char* data = static_cast<const char*>(c.getBlob());
    return data ? QByteArray(data, c.getBytes()) : QByteArray();
}

// A REAL in a money column (written by an older program or by arithmetic in
// SQL) still reads as an amount, rounded half away from zero to four decimals.
std::optional<Money> moneyOf(const SQLite::Column& c) {
    switch (c.getType()) {
    case SQLITE_INTEGER: return Money::fromRaw(c.getInt64());
    case SQLITE_FLOAT: return Money::fromDouble(c.getDouble());
    case SQLITE_TEXT: return Money::parse(textOf(c));
    default: return std::nullopt;
    }
}

Value plainValue(const SQLite::Column& c) {
    switch (c.getType()) {
    case SQLITE_INTEGER: return Value(std::int64_t(c.getInt64()));
    case SQLITE_FLOAT: return Value(c.getDouble());
    case SQLITE_TEXT: return Value(textOf(c));
    case SQLITE_BLOB: return Value(blobOf(c));
    default: return Value::null();
    }
}

// A date column's text: its first ten characters after leading blanks in
// ISO form ("2026-03-31", also the start of "2026-03-31 00:00:00").  The
// stored form is read straight from its bytes; anything else goes through
// Qt's parser.
QDate dateOf(const SQLite::Column& c) {
    const char* text = c.getText();
    const int bytes = c.getBytes();
    int at = 0;
    while (at < bytes && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    const char* t = text + at;
    auto digits = [t](int from, int count) {
        int n = 0;
        for (int i = from; i < from + count; ++i) {
            if (t[i] < '0' || t[i] > '9')
                return -1;
            n = n * 10 + (t[i] - '0');
        }
        return n;
    };
    if (bytes - at >= 10 && t[4] == '-' && t[7] == '-') {
        const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
        if (y >= 0 && m >= 0 && d >= 0) {
            const QDate date(y, m, d);
            if (date.isValid())
                return date;
        }
    }
    return QDate::fromString(textOf(c).trimmed().left(10), Qt::ISODate);
}

QDateTime parseDateTime(const QString& text) {
    const QString t = text.trimmed();
    QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid()) dt = QDateTime::fromString(t, Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (d.isValid()) dt = d.startOfDay();
    }
    return dt;
}

void bindValue(SQLite::Statement& st, int index, const Value& v) {
    switch (v.type()) {
    case Value::Type::Empty:
    case Value::Type::Null: st.bind(index); break;
    case Value::Type::Bool: st.bind(index, std::int32_t(v.toBool() ? 1 : 0)); break;
    case Value::Type::Int: st.bind(index, std::int64_t(v.toInt())); break;
    case Value::Type::Double: st.bind(index, v.toDouble()); break;
    case Value::Type::Money: st.bind(index, std::int64_t(v.toMoney().raw())); break;
    case Value::Type::Text: {
        // Encoded straight into the string SQLite copies from.
        const QString text = v.toText();
        std::string utf8(size_t(text.size()) * 3, '\0');
        QStringEncoder encode(QStringEncoder::Utf8);
        char* end = encode.appendToBuffer(utf8.data(), text);
        utf8.resize(size_t(end - utf8.data()));
        st.bind(index, utf8);
        break;
    }
    case Value::Type::Date: {
        // An invalid date stores NULL rather than an empty text no reader
        // would take for a date.
        const QDate d = v.toDate();
        if (d.isValid()) st.bind(index, d.toString(Qt::ISODate).toStdString());
        else st.bind(index);
        break;
    }
    case Value::Type::DateTime: {
        const QDateTime dt = v.toDateTime();
        if (dt.isValid())
            st.bind(index, dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString());
        else st.bind(index);
        break;
    }
    case Value::Type::Blob: {
        const QByteArray b = v.toBlob();
        st.bind(index, static_cast<const void*>(b.constData()), int(b.size()));
        break;
    }
    }
}

}  // namespace

Query::Query(Db& db, std::unique_ptr<SQLite::Statement> stmt) : m_db(&db), m_stmt(std::move(stmt)) {
    m_db->m_queries.push_back(this);
}

Query::Query(Query&& other) noexcept
    : m_db(other.m_db), m_stmt(std::move(other.m_stmt)), m_bindError(std::move(other.m_bindError)),
      m_kinds(std::move(other.m_kinds)) {
    if (m_db) std::replace(m_db->m_queries.begin(), m_db->m_queries.end(), &other, this);
    other.m_db = nullptr;
}

Query& Query::operator=(Query&& other) noexcept {
    if (this == &other) return *this;
    detach();
    m_db = other.m_db;
    m_stmt = std::move(other.m_stmt);
    m_bindError = std::move(other.m_bindError);
    m_kinds = std::move(other.m_kinds);
    if (m_db) std::replace(m_db->m_queries.begin(), m_db->m_queries.end(), &other, this);
    other.m_db = nullptr;
    return *this;
}

Query::~Query() { detach(); }

void Query::detach() {
    if (m_db) std::erase(m_db->m_queries, this);
    m_stmt.reset();
    m_db = nullptr;
}

Query& Query::bind(int index, const Value& value) {
    if (!m_stmt) return *this;
    // SQLite refuses bindings on a statement that has run; binding a new value
    // starts a new run.
    if (m_stmt->hasRow() || m_stmt->isDone()) m_stmt->tryReset();
    try {
        bindValue(*m_stmt, index, value);
    } catch (const std::exception& e) {
        if (!m_bindError)
            m_bindError = m_db->fail(exceptionCode(e), QString::fromUtf8(e.what()) + QStringLiteral(": parameter ")
                                                           + QString::number(index)
                                                           + sqlHead(QString::fromStdString(m_stmt->getQuery())));
    }
    return *this;
}

Query& Query::bind(const QString& name, const Value& value) {
    if (!m_stmt) return *this;
    const QString key = name.startsWith(QLatin1Char(':')) || name.startsWith(QLatin1Char('@'))
                                || name.startsWith(QLatin1Char('$'))
                            ? name
                            : QLatin1Char(':') + name;
    const int index = m_stmt->getIndex(key.toUtf8().constData());
    if (index == 0) {
        if (!m_bindError)
            m_bindError = m_db->fail(SQLITE_RANGE, QStringLiteral("no parameter named ") + key
                                                       + sqlHead(QString::fromStdString(m_stmt->getQuery())));
        return *this;
    }
    return bind(index, value);
}

Query& Query::bindAll(const Params& params) {
    for (size_t i = 0; i < params.size(); ++i) bind(int(i) + 1, params[i]);
    return *this;
}

Result<bool> Query::step() {
    if (!m_stmt || !m_db) return raise(DbErrc::OtherBase + SQLITE_MISUSE, QStringLiteral("no prepared statement"));
    if (m_bindError) {
        const Error e = *m_bindError;
        m_bindError.reset();
        return raise(e.code, e.text);
    }
    int injected = 0;
    if (m_db->consumeInjectedFailure(&injected)) {
        m_stmt->tryReset();
        return m_db->fail(injected, codeText(injected) + sqlHead(QString::fromStdString(m_stmt->getQuery())));
    }
    const int rc = m_stmt->tryExecuteStep();
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
        ++g_successfulSteps;
        return rc == SQLITE_ROW;
    }
    sqlite3* h = m_db->handle().getHandle();
    int code = sqlite3_extended_errcode(h);
    if ((code & 0xff) != (rc & 0xff)) code = rc;
    const QString message = QString::fromUtf8(sqlite3_errmsg(h));
    m_stmt->tryReset();  // releases what the failed step held
    return m_db->fail(code, message + sqlHead(QString::fromStdString(m_stmt->getQuery())));
}

Result<bool> Query::next() {
    if (m_stmt && m_stmt->isDone()) return false;
    return step();
}

Result<int> Query::exec() {
    if (!m_stmt || !m_db) return step().error();
    m_stmt->tryReset();
    sqlite3* h = m_db->handle().getHandle();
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

void Query::reset() {
    if (m_stmt) m_stmt->tryReset();
}

int Query::columnCount() const { return m_stmt ? m_stmt->getColumnCount() : 0; }

QString Query::columnName(int col) const {
    if (!m_stmt || col < 0 || col >= m_stmt->getColumnCount()) return QString();
    return QString::fromUtf8(m_stmt->getColumnName(col));
}

int Query::columnIndex(const QString& name) const {
    for (int i = 0, n = columnCount(); i < n; ++i)
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

bool Query::hasColumn(int col) const {
    return m_stmt && m_stmt->hasRow() && col >= 0 && col < m_stmt->getColumnCount();
}

int Query::readKind(int col) const {
    if (m_kinds.empty()) m_kinds.assign(size_t(m_stmt->getColumnCount()), KindUnknown);
    signed char& kind = m_kinds[size_t(col)];
    if (kind == KindUnknown) {
        try {
            kind = kindOfDeclared(m_stmt->getColumnDeclaredType(col));
        } catch (const std::exception&) {
            kind = KindPlain;  // an expression: no declared type
        }
    }
    return kind;
}

Value Query::value(int col) const {
    if (!hasColumn(col)) return Value();
    const SQLite::Column c = m_stmt->getColumn(col);
    const int storage = c.getType();
    if (storage == SQLITE_NULL) return Value::null();
    switch (readKind(col)) {
    case KindMoney:
        if (const auto m = moneyOf(c)) return *m;
        break;
    case KindDate:
        if (storage == SQLITE_TEXT) {
            const QDate d = dateOf(c);
            if (d.isValid()) return d;
        }
        break;
    case KindDateTime:
        if (storage == SQLITE_TEXT) {
            const QDateTime dt = parseDateTime(textOf(c));
            if (dt.isValid()) return dt;
        }
        break;
    case KindBool:
        if (storage == SQLITE_INTEGER) return c.getInt64() != 0;
        if (storage == SQLITE_FLOAT) return c.getDouble() != 0.0;
        break;
    default: break;
    }
    return plainValue(c);  // what the column holds when it does not read as its type
}

Value Query::value(const QString& name) const {
    const int col = columnIndex(name);
    return col < 0 ? Value() : value(col);
}

bool Query::isNull(int col) const {
    return !hasColumn(col) || m_stmt->getColumn(col).getType() == SQLITE_NULL;
}

// The typed getters read a declared money column as its amount, so that
// getDouble() on FDebit gives 12.5 and not the stored 125000.
std::int64_t Query::getInt(int col) const {
    if (!hasColumn(col)) return 0;
    if (readKind(col) == KindMoney) return value(col).toInt();
    return m_stmt->getColumn(col).getInt64();
}

double Query::getDouble(int col) const {
    if (!hasColumn(col)) return 0.0;
    if (readKind(col) == KindMoney) return value(col).toDouble();
    return m_stmt->getColumn(col).getDouble();
}

QString Query::getText(int col) const {
    if (!hasColumn(col)) return QString();
    if (readKind(col) == KindMoney) return value(col).toText();
    const SQLite::Column c = m_stmt->getColumn(col);
    return c.getType() == SQLITE_NULL ? QString() : textOf(c);
}

Money Query::getMoney(int col) const {
    if (!hasColumn(col)) return Money();
    return moneyOf(m_stmt->getColumn(col)).value_or(Money());
}

QDate Query::getDate(int col) const { return value(col).toDate(); }

bool Query::getBool(int col) const { return value(col).toBool(); }

QByteArray Query::getBlob(int col) const {
    if (!hasColumn(col)) return QByteArray();
    return blobOf(m_stmt->getColumn(col));
}

}  // namespace qb
