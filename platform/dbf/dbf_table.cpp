/*
 * Reads and writes dBase tables through shapelib, turning each cell's text into typed values and
 * back. A table comes from create() or open(), which set up the Handle that the other methods
 * share. Typed readers resolve the field name with fieldIndex(), get the cell's text through
 * text() and parse it, giving nullopt where it has no usable value. Setters format a value to the
 * field's width and pass it to writeRaw(), the one place that calls shapelib to store a cell. A
 * created table may lie under a temporary name until close() renames it, so the result of close()
 * matters to writers.
 */
#include "platform/dbf/dbf_table.h"

#include "platform/sql/db_error.h"
#include "platform/text/gbk_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <limits>
#include <QHash>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <QUuid>
#include <shapefil.h>

namespace qb::dbf {

// shapelib names the file itself: it replaces the extension by ".dbf"
// (opening also tries ".DBF").  A created table is therefore written under
// that name and renamed to the one asked for when it is closed; a file of
// another extension is read from a copy.
struct DbfTable::Handle {
    // Null once close() has run. The methods that touch records test it, so a closed table counts
    // no records and refuses writes.
    DBFHandle dbf = nullptr;
    QString writtenPath;  // create: the file shapelib writes
    QString finalPath;    // create: the name it gets at close
    QString copyPath;     // open: a copy read instead of the file
    QString openedPath;   // open: the file shapelib reads
    // The fields by name (as asked, and upper case) with their sizes, read
    // from the table once: shapelib's own lookup compares every name.
    bool indexed = false;
    // byName holds each spelling that was asked for, misses included (as -1), so a repeated lookup
    // of an absent optional column costs one hash probe. byUpperName holds only fields the table
    // has.
    QHash<QString, int> byName, byUpperName;
    std::vector<std::pair<int, int>> sizes;  // width, decimals
    QStringList names;
    void index() {
        indexed = true;
        const int n = DBFGetFieldCount(dbf);
        sizes.resize(std::size_t(std::max(n, 0)));
        for (int i = 0; i < n; ++i) {
            char name[XBASE_FLDNAME_LEN_READ + 1] = {};
            int width = 0, decimals = 0;
            DBFGetFieldInfo(dbf, i, name, &width, &decimals);
            sizes[std::size_t(i)] = {width, decimals};
            names << QString::fromLatin1(name);
            const QString upper = QString::fromLatin1(name).toUpper();
            // When two fields differ only in case, or not at all, the first one keeps the name;
            // the later one can be reached by number only.
            if (!byUpperName.contains(upper))
                byUpperName.insert(upper, i);
        }
    }
    // Deletes the private copy but does not close the table. DbfTable's destructor calls close()
    // before its members are destroyed, so shapelib has let go of the copy by then.
    ~Handle() {
        if (!copyPath.isEmpty())
            QFile::remove(copyPath);
    }
};

namespace {

Error failure(int code, const QString& path, const QString& what) {
    // The two-argument arg() fills both places in one pass; with chained calls a path that itself
    // contains "%2" would be altered.
    return {code, QStringLiteral("%1: %2").arg(path, what)};
}

Error failure(int code, const QString& path, const char* what) { return failure(code, path, QString::fromUtf8(what)); }

// The header of a dBase III table: a version byte, a header length of 32
// bytes per field plus 33, a record length above 0, and a file that holds
// the header.
bool looksLikeDbf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The fixed part of the header is 32 bytes; a shorter file cannot be a table.
    const QByteArray h = f.read(32);
    if (h.size() < 32)
        return false;
    // Goes through unsigned char because a plain char may be signed: 0x83 would otherwise become
    // negative and match no version below.
    const auto b = [&](int i) { return int(static_cast<unsigned char>(h[i])); };
    const int version = b(0);
    if (version != 0x02 && version != 0x03 && version != 0x30 && version != 0x83 && version != 0x8B &&
        version != 0xF5)
        return false;
    // Both lengths are stored low byte first. A table of three fields has 3 * 32 + 33 = 129 bytes
    // of header, and (129 - 1) % 32 is 0; 65 is the header of a table with a single field.
    const int headerLength = b(8) | (b(9) << 8);
    const int recordLength = b(10) | (b(11) << 8);
    return headerLength >= 65 && (headerLength - 1) % 32 == 0 && recordLength > 0 && f.size() >= headerLength;
}

// Whether the file holds every record its header counts.  A count the file
// cannot hold is refused before any reader loops over it or sizes a buffer
// by it: a few hundred bytes could otherwise claim millions of records.
// Empty when the header's record count fits the file's size; else why the
// file cannot be read (before any reader loops over the count).
QString recordCountProblem(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read the file");
    const QByteArray h = f.read(12);
    if (h.size() < 12)
        return QStringLiteral("the header is cut short");
    // Widened to 64 bits before shifting, so a count with its top bit set stays positive when b(7)
    // moves up by 24.
    const auto b = [&](int i) { return qint64(static_cast<unsigned char>(h[i])); };
    const qint64 records = b(4) | (b(5) << 8) | (b(6) << 16) | (b(7) << 24);
    const qint64 headerLength = b(8) | (b(9) << 8);
    const qint64 recordLength = b(10) | (b(11) << 8);
    if (recordLength <= 0)
        return QStringLiteral("the header gives no record length");
    // Whole records only: with 1000 bytes, a header of 129 and records of 50, 871 / 50 gives 17,
    // so a header that counts 18 is refused. The max covers a header length greater than the file.
    const qint64 held = std::max<qint64>(0, (f.size() - headerLength) / recordLength);
    // A file may hold more than the header counts; only a count that is too high is a problem.
    if (records <= held)
        return {};
    return QStringLiteral("文件头记录数为 %1，文件中只有 %2 条记录，文件已损坏。").arg(records).arg(held);
}

// GBK bytes cut at n without splitting a double-byte character.
QByteArray cutGbk(const QString& text, int n) {
    QByteArray bytes = ToGbk(text);
    if (bytes.size() <= n)
        return bytes;
    // Walks from the start because a trail byte can look like a lead byte or like ASCII, so the
    // cut cannot be judged from the bytes near n. Two double-byte characters cut at 3 give 2
    // bytes: the second would end at 4, past the limit.
    int i = 0;
    while (i < n) {
        const int step = static_cast<unsigned char>(bytes[i]) >= 0x81 ? 2 : 1;
        if (i + step > n)
            break;
        i += step;
    }
    return bytes.left(i);
}

// The amount as decimal text with `decimals` places (0 to 4), rounded half
// away from zero, "-" before a negative value; NUL-terminated, its length
// returned.  The same text as Money::toString(decimals).
int decimalText(Money value, int decimals, char* out) {
    decimals = std::clamp(decimals, 0, 4);
    static constexpr std::int64_t pow10[] = {1, 10, 100, 1000, 10000};
    // The raw value counts ten-thousandths, so unit is how many of them make one step of the last
    // place shown: 100 for two decimals.
    const std::int64_t unit = pow10[4 - decimals];
    __int128 raw = value.raw();
    const bool negative = raw < 0;
    // Rounding works on the magnitude, which makes it symmetric: with two decimals raw 1250 is 12
    // steps and a remainder of 50, and 50 * 2 >= 100 rounds it up to 0.13; raw -1250 gives -0.13.
    unsigned __int128 mag = negative ? -raw : raw;
    unsigned __int128 units = mag / unit;
    if ((mag % unit) * 2 >= unsigned(unit))
        ++units;
    const std::uint64_t whole = std::uint64_t(units / pow10[decimals]);
    std::uint64_t frac = std::uint64_t(units % pow10[decimals]);
    char* p = out;
    // Tests the rounded value, so raw -40 with two decimals is written "0.00" and not "-0.00".
    if (negative && units != 0)
        *p++ = '-';
    // The limit passed here means out must have at least 40 characters; the whole part takes at
    // most 20 digits, which leaves room for sign, point, decimals and NUL.
    p = std::to_chars(p, out + 40, whole).ptr;
    if (decimals > 0) {
        *p++ = '.';
        // Filled from the last place backwards so that leading zeros are kept: a frac of 5 with
        // two decimals becomes "05".
        for (int k = decimals - 1; k >= 0; --k) {
            p[k] = char('0' + frac % 10);
            frac /= 10;
        }
        p += decimals;
    }
    *p = '\0';
    return int(p - out);
}

}  // namespace

DbfTable::DbfTable(std::unique_ptr<Handle> h) : m_h(std::move(h)) {}

// A failure in close() is lost here. Writers that must know whether the file reached its final
// name have to call close() themselves.
DbfTable::~DbfTable() {
    (void)close();
}

Result<std::unique_ptr<DbfTable>> DbfTable::create(const QString& path, const std::vector<FieldDef>& fields) {
    const QFileInfo info(path);
    if (!info.absoluteDir().exists())
        return failure(DbErrc::InvalidPath, path, "folder not found");
    QFile::remove(path);
    auto h = std::make_unique<Handle>();
    // completeBaseName() drops only the last extension, so "a.b.txt" is written as "a.b.dbf".
    const QString base = info.absolutePath() + QLatin1Char('/') + info.completeBaseName();
    h->writtenPath = base + QStringLiteral(".dbf");
    h->finalPath = path;
    if (h->writtenPath != path)
        QFile::remove(h->writtenPath);
    h->dbf = DBFCreateEx(QFile::encodeName(h->writtenPath).constData(), "LDID/77");  // code page 936
    if (!h->dbf)
        return failure(DbErrc::CannotOpen, path, "cannot create");
    for (const FieldDef& f : fields) {
        // A dBase field name has room for ten bytes. A longer name is cut, and later lookups must
        // use the cut form.
        const QByteArray name = f.name.toLatin1().left(10);
        int added = -1;
        switch (f.kind) {
        case FieldKind::Date:
            added = DBFAddNativeFieldType(h->dbf, name.constData(), 'D', 8, 0);
            break;
        case FieldKind::Character:
            added = DBFAddNativeFieldType(h->dbf, name.constData(), 'C', f.width, 0);
            break;
        case FieldKind::Numeric:
            added = DBFAddNativeFieldType(h->dbf, name.constData(), 'N', f.width, f.decimals);
            break;
        case FieldKind::Logical:
            added = DBFAddNativeFieldType(h->dbf, name.constData(), 'L', 1, 0);
            break;
        }
        if (added < 0) {
            DBFClose(h->dbf);
            QFile::remove(path);
            return failure(kDbfFileError, path, "cannot add a field");
        }
    }
    // The constructor is private, so std::make_unique cannot call it.
    return std::unique_ptr<DbfTable>(new DbfTable(std::move(h)));
}

Result<std::unique_ptr<DbfTable>> DbfTable::open(const QString& path, bool writable) {
    if (!QFileInfo::exists(path))
        return failure(DbErrc::FileNotFound, path, "file not found");
    // The header is checked before shapelib sees the file; the record count check after it relies
    // on a file that already looks like a table.
    if (!looksLikeDbf(path))
        return failure(kDbfNotDbf, path, "not a dBase table");
    if (const QString problem = recordCountProblem(path); !problem.isEmpty())
        return failure(kDbfFileError, path, problem);
    auto h = std::make_unique<Handle>();
    QString opened = path;
    if (!path.endsWith(QLatin1String(".dbf")) && !path.endsWith(QLatin1String(".DBF"))) {
        // Changes would go to the temporary copy and vanish with it, so writing is refused for
        // other extensions. The test knows only ".dbf" and ".DBF"; a mixed-case ".Dbf" is treated
        // as another extension too.
        if (writable)
            return failure(DbErrc::InvalidPath, path, "a table to write must end in .dbf");
        // The random id keeps copies made at the same time apart. From here on the Handle owns the
        // copy, so the error returns below also delete it.
        h->copyPath = QDir::temp().filePath(QStringLiteral("qb-dbf-%1.dbf").arg(QUuid::createUuid().toString(QUuid::Id128)));
        QFile::remove(h->copyPath);
        if (!QFile::copy(path, h->copyPath))
            return failure(DbErrc::CannotOpen, path, "cannot read");
        opened = h->copyPath;
    }
    h->dbf = DBFOpen(QFile::encodeName(opened).constData(), writable ? "rb+" : "rb");
    h->openedPath = opened;
    if (!h->dbf)
        return failure(kDbfNotDbf, path, "not a dBase table");
    return std::unique_ptr<DbfTable>(new DbfTable(std::move(h)));
}

int DbfTable::recordCount() const {
    return m_h->dbf ? DBFGetRecordCount(m_h->dbf) : 0;
}

// Tries the exact spelling first and falls back to upper case, then remembers the answer under the
// spelling asked. The field list is read on the first call, not when the table is opened, and is
// not refreshed afterwards.
int DbfTable::fieldIndex(const QString& name) const {
    if (!m_h->dbf)
        return -1;
    if (!m_h->indexed)
        m_h->index();
    if (auto it = m_h->byName.constFind(name); it != m_h->byName.constEnd())
        return *it;
    const int i = m_h->byUpperName.value(name.toUpper(), -1);
    m_h->byName.insert(name, i);
    return i;
}

QString DbfTable::fieldName(int field) const {
    if (!m_h->indexed)
        m_h->index();
    return field >= 0 && field < m_h->names.size() ? m_h->names[field] : QString();
}

std::pair<int, int> DbfTable::fieldSize(int field) const {
    if (!m_h->indexed)
        m_h->index();
    return field >= 0 && std::size_t(field) < m_h->sizes.size() ? m_h->sizes[std::size_t(field)] : std::pair<int, int>{0, 0};
}

bool DbfTable::hasField(const QString& name) const {
    return fieldIndex(name) >= 0;
}

std::vector<FieldDef> DbfTable::fields() const {
    std::vector<FieldDef> out;
    if (!m_h->dbf)
        return out;
    const int n = DBFGetFieldCount(m_h->dbf);
    for (int i = 0; i < n; ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0, decimals = 0;
        DBFGetFieldInfo(m_h->dbf, i, name, &width, &decimals);
        FieldDef f{QString::fromLatin1(name), FieldKind::Character, width, decimals};
        switch (DBFGetNativeFieldType(m_h->dbf, i)) {
        case 'D':
            f.kind = FieldKind::Date;
            break;
        case 'N':
        // 'F' is a numeric type as well, so both are reported as Numeric.
        case 'F':
            f.kind = FieldKind::Numeric;
            break;
        case 'L':
            f.kind = FieldKind::Logical;
            break;
        // 'C' ends here, and so does any type without a kind of its own, which is then reported as
        // Character.
        default:
            break;
        }
        out.push_back(f);
    }
    return out;
}

bool DbfTable::isDeleted(int record) const {
    return m_h->dbf && DBFIsRecordDeleted(m_h->dbf, record);
}

// The base of the typed readers below. A blank cell still gives a value here; nullopt means that
// the field is absent, the record is out of range or the read failed.
std::optional<QString> DbfTable::text(int record, const QString& field) const {
    const int i = fieldIndex(field);
    if (i < 0 || record < 0 || record >= recordCount())
        return std::nullopt;
    const char* raw = DBFReadStringAttribute(m_h->dbf, record, i);
    if (!raw)
        return std::nullopt;
    // Takes the text up to its first NUL; bytes() is the way to get at what follows one.
    QByteArray bytes(raw);
    while (bytes.endsWith(' '))
        bytes.chop(1);
    return FromGbk(bytes);
}

std::optional<QByteArray> DbfTable::bytes(int record, const QString& field) const {
    const int i = fieldIndex(field);
    if (i < 0 || record < 0 || record >= recordCount())
        return std::nullopt;
    // Reading an attribute loads the record into shapelib's record buffer.
    if (!DBFReadStringAttribute(m_h->dbf, record, i))
        return std::nullopt;
    // The explicit size carries NULs along. The result is a copy, so it stays valid when the next
    // read replaces shapelib's record buffer.
    return QByteArray(m_h->dbf->pszCurrentRecord + m_h->dbf->panFieldOffset[i], m_h->dbf->panFieldSize[i]);
}

std::optional<QDate> DbfTable::date(int record, const QString& field) const {
    auto t = text(record, field);
    if (!t)
        return std::nullopt;
    // A blank cell and an impossible day such as "20240230" both parse to an invalid date and so
    // give nullopt.
    const QDate d = QDate::fromString(t->trimmed(), QStringLiteral("yyyyMMdd"));
    if (!d.isValid())
        return std::nullopt;
    return d;
}

std::optional<Money> DbfTable::money(int record, const QString& field) const {
    auto t = text(record, field);
    // A blank cell is no amount, which callers can tell from a stored zero.
    if (!t || t->trimmed().isEmpty())
        return std::nullopt;
    return Money::parse(t->trimmed());
}

std::optional<qint64> DbfTable::integer(int record, const QString& field) const {
    auto t = text(record, field);
    if (!t)
        return std::nullopt;
    const QString s = t->trimmed();
    bool ok = false;
    // Tried first because a double cannot hold every large whole number exactly.
    const qint64 v = s.toLongLong(&ok);
    if (ok)
        return v;
    // A number written with decimals; beyond what a whole number holds it
    // is no value the file can mean.
    const double d = s.toDouble(&ok);
    // The bounds lie just inside the range of qint64, since converting a double outside it is
    // undefined. Decimals are dropped toward zero: "12.70" gives 12 and "-3.9" gives -3.
    if (ok && std::isfinite(d) && d > -9.2e18 && d < 9.2e18)
        return qint64(d);
    return std::nullopt;
}

std::optional<bool> DbfTable::logical(int record, const QString& field) const {
    auto t = text(record, field);
    if (!t || t->trimmed().isEmpty())
        return std::nullopt;
    // at(0) needs the test for an empty text above. Other marks, such as "?", fall through to
    // nullopt.
    const QChar c = t->trimmed().at(0).toUpper();
    if (c == QLatin1Char('T') || c == QLatin1Char('Y'))
        return true;
    if (c == QLatin1Char('F') || c == QLatin1Char('N'))
        return false;
    return std::nullopt;
}

Result<void> DbfTable::writeRaw(int record, int field, const QByteArray& bytes) {
    return writeRaw(record, field, bytes.constData());
}

Result<void> DbfTable::writeRaw(int record, int field, const char* text) {
    // Only a negative field number is caught here; the setters check the upper limit with
    // isField() before they call.
    if (!m_h->dbf || field < 0)
        return Error{kDbfFileError, QStringLiteral("unknown field")};
    // The API's buffer is not const, but the value is only copied from it
    // (up to its terminating NUL): no copy of our own is needed.
    if (!DBFWriteAttributeDirectly(m_h->dbf, record, field, const_cast<char*>(text)))
        return Error{kDbfFileError, QStringLiteral("cannot write the record")};
    return {};
}

bool DbfTable::isField(int field) const {
    return field >= 0 && m_h->dbf && field < DBFGetFieldCount(m_h->dbf);
}

// The `n` characters of `text` right-aligned in the field's `width`.
Result<void> DbfTable::writeRightAligned(int record, int field, int width, const char* text, int n) {
    char justified[300];
    // A number that does not fit is an error and is never cut, as lost digits would leave a
    // different number. The second test keeps room for the NUL in the buffer.
    if (n > width || width >= int(sizeof justified))
        return Error{kDbfFileError, QStringLiteral("%1: number too wide").arg(fieldName(field))};
    // In an N(10,2) field "1234.50" has 7 characters and gets 3 blanks in front.
    std::memset(justified, ' ', std::size_t(width - n));
    std::memcpy(justified + (width - n), text, std::size_t(n));
    justified[width] = '\0';
    return writeRaw(record, field, static_cast<const char*>(justified));
}

Result<int> DbfTable::appendRecord() {
    const int record = recordCount();
    // Writing to the record number just past the last makes shapelib add a blank record, so an
    // empty text in field 0 is enough. The number returned counts from 0 and is the one to give to
    // the setters.
    if (auto r = writeRaw(record, 0, QByteArray()); !r)
        return r.error();
    return record;
}

// This and the other setters by name look the field up and pass its number to the overload that
// does the work; for an unknown field the error text is just the name asked for.
Result<void> DbfTable::setText(int record, const QString& field, const QString& value) {
    const int i = fieldIndex(field);
    return i < 0 ? Result<void>(Error{kDbfFileError, field}) : setText(record, i, value);
}

Result<void> DbfTable::setText(int record, int i, const QString& value) {
    if (!isField(i))
        return Error{kDbfFileError, QStringLiteral("unknown field")};
    // The width counts GBK bytes, not characters: a field of width 10 holds five Chinese
    // characters.
    return writeRaw(record, i, cutGbk(value, fieldSize(i).first));
}

Result<void> DbfTable::setDate(int record, const QString& field, const QDate& value) {
    const int i = fieldIndex(field);
    return i < 0 ? Result<void>(Error{kDbfFileError, field}) : setDate(record, i, value);
}

Result<void> DbfTable::setDate(int record, int i, const QDate& value) {
    if (!isField(i))
        return Error{kDbfFileError, QStringLiteral("unknown field")};
    // An invalid date clears the cell, which date() reads back as nullopt.
    return writeRaw(record, i, value.isValid() ? value.toString(QStringLiteral("yyyyMMdd")).toLatin1() : QByteArray());
}

Result<void> DbfTable::setMoney(int record, const QString& field, Money value) {
    const int i = fieldIndex(field);
    return i < 0 ? Result<void>(Error{kDbfFileError, field}) : setMoney(record, i, value);
}

Result<void> DbfTable::setMoney(int record, int i, Money value) {
    if (!isField(i))
        return Error{kDbfFileError, QStringLiteral("unknown field")};
    const auto [width, decimals] = fieldSize(i);
    char text[64];
    // The amount is rounded to the field's decimals: 12.3456 goes into an N(10,2) field as
    // "12.35". All four decimals survive only if the field has that many.
    const int n = decimalText(value, decimals, text);
    return writeRightAligned(record, i, width, text, n);
}

Result<void> DbfTable::setInteger(int record, const QString& field, qint64 value) {
    const int i = fieldIndex(field);
    return i < 0 ? Result<void>(Error{kDbfFileError, field}) : setInteger(record, i, value);
}

Result<void> DbfTable::setInteger(int record, int i, qint64 value) {
    if (!isField(i))
        return Error{kDbfFileError, QStringLiteral("unknown field")};
    // Only the width is used: 42 in an N(8,2) field is written as "42" after six blanks, without a
    // decimal point.
    const int width = fieldSize(i).first;
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return writeRightAligned(record, i, width, text, int(end - text));
}

Result<void> DbfTable::setNumber(int record, const QString& field, double value) {
    const int i = fieldIndex(field);
    return i < 0 ? Result<void>(Error{kDbfFileError, field}) : setNumber(record, i, value);
}

Result<void> DbfTable::setNumber(int record, int i, double value) {
    if (!isField(i))
        return Error{kDbfFileError, QStringLiteral("unknown field")};
    const auto [width, decimals] = fieldSize(i);
    QByteArray text = QByteArray::number(value, 'f', decimals);
    // True when the text is a minus sign followed by nothing but zeros and a point: "-0.00" has 3
    // zeros, 1 point and the sign, 5 in all, its full size. "-0.50" counts 4 of 5 and keeps its
    // sign.
    if (text.startsWith("-0") && text.count('0') + text.count('.') + 1 == text.size())
        text.remove(0, 1);  // no "-0.00"
    // Checked first because rightJustified() leaves a longer text as it is.
    if (text.size() > width)
        return Error{kDbfFileError, QStringLiteral("%1: number too wide").arg(fieldName(i))};
    return writeRaw(record, i, text.rightJustified(width, ' '));
}

Result<void> DbfTable::setLogical(int record, const QString& field, bool value) {
    const int i = fieldIndex(field);
    return i < 0 ? Result<void>(Error{kDbfFileError, field}) : setLogical(record, i, value);
}

Result<void> DbfTable::setLogical(int record, int i, bool value) {
    if (!isField(i))
        return Error{kDbfFileError, QStringLiteral("unknown field")};
    return writeRaw(record, i, value ? QByteArray("T") : QByteArray("F"));
}

Result<void> DbfTable::close() {
    if (m_h && m_h->dbf) {
        DBFClose(m_h->dbf);
        // Cleared before the rename, so a second close(), or the destructor after a failed rename,
        // does not close the table again.
        m_h->dbf = nullptr;
        if (!m_h->finalPath.isEmpty() && m_h->finalPath != m_h->writtenPath) {
            // QFile::rename() does not replace an existing file, so the target has to be gone
            // first. The rename comes after DBFClose, when shapelib has written everything out.
            QFile::remove(m_h->finalPath);
            if (!QFile::rename(m_h->writtenPath, m_h->finalPath))
                return failure(DbErrc::CannotOpen, m_h->finalPath, "cannot write");
        }
    }
    return {};
}

}  // namespace qb::dbf
