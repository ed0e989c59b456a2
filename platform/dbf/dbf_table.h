#pragma once
// dBase III tables (.DBF) for the exchange files other programs read and
// write: bank statements, cashier imports, contracts, data exchange.  A thin
// layer over shapelib's DBF API.
//
// Field kinds: D date (YYYYMMDD), C(n) character, N(w,d) numeric, L logical.
// Texts are GBK in the file; a text longer than its field is cut at the
// field's width without splitting a double-byte character.  Numbers are
// written as decimal text, exactly (a Money keeps its four decimals).
// Field names compare without regard to case; reading a field the file lacks
// gives an empty value, so optional columns need no test of their own.
//
// Failures carry DbErrc numbers (FileNotFound, CannotOpen, InvalidPath) and
// the two of the exchange files: kDbfFileError (the file cannot be read as
// the table it should be: a column missing, a record unreadable) and
// kDbfNotDbf (the file is not a dBase table).

#include "platform/money.h"
#include "platform/result.h"

#include <QDate>
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qb::dbf {

inline constexpr int kDbfFileError = 3061;
inline constexpr int kDbfNotDbf = 3274;

enum class FieldKind { Date, Character, Numeric, Logical };

struct FieldDef {
    QString name;  // at most 10 characters
    FieldKind kind = FieldKind::Character;
    int width = 0;  // C and N; D is 8 and L is 1 whatever is given
    int decimals = 0;
};

class DbfTable {
public:
    ~DbfTable();
    DbfTable(const DbfTable&) = delete;
    DbfTable& operator=(const DbfTable&) = delete;

    // Creates the file (replacing one that is there) with the fields.
    static Result<std::unique_ptr<DbfTable>> create(const QString& path, const std::vector<FieldDef>& fields);
    // Opens an existing file, read-only or for appending.
    static Result<std::unique_ptr<DbfTable>> open(const QString& path, bool writable = false);

    int recordCount() const;
    bool hasField(const QString& name) const;
    std::vector<FieldDef> fields() const;
    // Deleted records are skipped by readers that ask.
    bool isDeleted(int record) const;

    // Reading by field name; a missing field or an empty cell gives nothing.
    std::optional<QString> text(int record, const QString& field) const;  // trailing blanks cut
    // The field's bytes as the record holds them (its whole width, blanks
    // and NULs kept); nothing when the record or the field cannot be read.
    std::optional<QByteArray> bytes(int record, const QString& field) const;
    std::optional<QDate> date(int record, const QString& field) const;
    std::optional<Money> money(int record, const QString& field) const;  // N fields, exact
    std::optional<qint64> integer(int record, const QString& field) const;
    std::optional<bool> logical(int record, const QString& field) const;

    // Appends an empty record; the setters fill it.  An unknown field is an
    // error (kDbfFileError).
    Result<int> appendRecord();
    Result<void> setText(int record, const QString& field, const QString& value);
    Result<void> setDate(int record, const QString& field, const QDate& value);
    Result<void> setMoney(int record, const QString& field, Money value);
    Result<void> setInteger(int record, const QString& field, qint64 value);
    // A number that need not be an amount (a rate, a quantity), written
    // with the field's decimals.
    Result<void> setNumber(int record, const QString& field, double value);
    Result<void> setLogical(int record, const QString& field, bool value);

    // The same by field number (fieldIndex), for writers of many records:
    // the names are looked up once.  A number out of range is an error.
    int fieldIndex(const QString& name) const;  // -1 when absent
    Result<void> setText(int record, int field, const QString& value);
    Result<void> setDate(int record, int field, const QDate& value);
    Result<void> setMoney(int record, int field, Money value);
    Result<void> setInteger(int record, int field, qint64 value);
    Result<void> setNumber(int record, int field, double value);
    Result<void> setLogical(int record, int field, bool value);

    // Writes and closes the file; later calls do nothing.
    Result<void> close();

private:
    struct Handle;
    explicit DbfTable(std::unique_ptr<Handle> h);
    std::pair<int, int> fieldSize(int field) const;  // width, decimals
    QString fieldName(int field) const;
    Result<void> writeRaw(int record, int field, const QByteArray& bytes);
    Result<void> writeRaw(int record, int field, const char* text);  // NUL-terminated
    bool isField(int field) const;
    Result<void> writeRightAligned(int record, int field, int width, const char* text, int n);
    std::unique_ptr<Handle> m_h;
};

}  // namespace qb::dbf
