// The dBase layer: written files read back field by field, GBK texts cut on
// a character, exact numbers, optional fields, and the two failure numbers.

#include "platform/dbf/dbf_table.h"
#include "platform/sql/db_error.h"

#include <QFile>
#include <QTemporaryDir>
#include <optional>
#include <vector>
#include <gtest/gtest.h>

namespace qb::dbf {
namespace {

// Literals here are UTF-8, while the table stores GBK, in which each Chinese character used below
// takes two bytes.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

TEST(DbfTable, WritesAndReadsEveryKindByName) {
    QTemporaryDir dir;
    const QString path = dir.filePath("LINES.DBF");
    {
        // Each field is given as name, kind, width and decimals. The inner block ends the writer
        // before the file is opened again, so the values read below come from disk.
        auto t = DbfTable::create(path, {{"FDate", FieldKind::Date, 8, 0},
                                         {"FName", FieldKind::Character, 5, 0},
                                         {"FOrderID", FieldKind::Numeric, 11, 0},
                                         {"FAmount", FieldKind::Numeric, 20, 4},
                                         {"FOk", FieldKind::Logical, 1, 0}});
        ASSERT_TRUE(t.ok());
        // The result holds the record number that the setters take; it must be checked before it
        // is dereferenced.
        auto r = (*t)->appendRecord();
        ASSERT_TRUE(r.ok());
        ASSERT_TRUE((*t)->setDate(*r, "FDate", QDate(2024, 2, 29)).ok());
        // Field names match without regard to case: "fname" writes FName here, and "FDATE" reads
        // FDate below.
        ASSERT_TRUE((*t)->setText(*r, "fname", u("银行对账")).ok());  // 8 GBK bytes into 5: two characters
        ASSERT_TRUE((*t)->setInteger(*r, "FOrderID", 12345).ok());
        // The raw value counts ten-thousandths, so this is -1234567890.1234. It needs all four
        // decimals of the field to come back exact.
        ASSERT_TRUE((*t)->setMoney(*r, "FAmount", Money::fromRaw(-12345678901234)).ok());
        ASSERT_TRUE((*t)->setLogical(*r, "FOk", true).ok());
        auto blank = (*t)->appendRecord();  // a record with nothing set
        ASSERT_TRUE(blank.ok());
        // Writing to a field the table lacks is an error, while reading one, as with FSettleCode
        // below, just gives no value.
        EXPECT_EQ((*t)->setText(*r, "FMissing", "x").error().code, kDbfFileError);
        ASSERT_TRUE((*t)->close().ok());
    }
    auto t = DbfTable::open(path);
    ASSERT_TRUE(t.ok()) << t.error().text.toStdString();
    ASSERT_EQ((*t)->recordCount(), 2);
    EXPECT_EQ((*t)->date(0, "FDATE"), QDate(2024, 2, 29));
    EXPECT_EQ((*t)->text(0, "FName"), u("银行"));
    EXPECT_EQ((*t)->integer(0, "FOrderID"), 12345);
    EXPECT_EQ((*t)->money(0, "FAmount"), Money::fromRaw(-12345678901234));
    EXPECT_EQ((*t)->logical(0, "FOk"), true);
    // Optional fields and empty cells read as nothing.
    EXPECT_FALSE((*t)->text(0, "FSettleCode").has_value());
    EXPECT_FALSE((*t)->date(1, "FDate").has_value());
    EXPECT_FALSE((*t)->money(1, "FAmount").has_value());
    // A blank text cell is an empty string, not a missing value. The optional is empty for text
    // when the field itself is missing.
    EXPECT_EQ((*t)->text(1, "FName"), QString());
    ASSERT_EQ((*t)->fields().size(), 5u);
    EXPECT_EQ((*t)->fields()[3].kind, FieldKind::Numeric);
    EXPECT_EQ((*t)->fields()[3].decimals, 4);
}

// A whole number read from text: decimals are cut; a number beyond what a
// whole number holds (a damaged or crafted file) reads as no value.
TEST(DbfTable, WholeNumbersBeyondTheirRangeReadAsNoValue) {
    QTemporaryDir dir;
    const QString path = dir.filePath("N.DBF");
    // The third number is far past the 19 digits a qint64 can hold. The range has to be tested
    // before converting, because casting a floating value that does not fit is undefined in C++.
    const std::vector<std::pair<const char*, std::optional<qint64>>> cases = {
        {"12.7", 12}, {"-3", -3}, {"11111111111111111111111.5", std::nullopt}, {"-1e300", std::nullopt}, {"abc", std::nullopt}};
    {
        // A character field accepts any text, so integer() is made to parse content that a numeric
        // field might refuse on writing.
        auto t = DbfTable::create(path, {{"FNum", FieldKind::Character, 30, 0}});
        ASSERT_TRUE(t.ok());
        for (const auto& c : cases) {
            auto r = (*t)->appendRecord();
            ASSERT_TRUE(r.ok());
            ASSERT_TRUE((*t)->setText(*r, "FNum", QString::fromLatin1(c.first)).ok());
        }
        ASSERT_TRUE((*t)->close().ok());
    }
    auto t = DbfTable::open(path);
    ASSERT_TRUE(t.ok());
    // Records keep the order in which they were appended, so record i belongs to case i.
    for (int i = 0; i < int(cases.size()); ++i)
        EXPECT_EQ((*t)->integer(i, "FNum"), cases[size_t(i)].second) << cases[size_t(i)].first;
}

// Amounts are written as the money's own text at the field's decimals,
// rounded half away from zero, right-aligned; integers likewise.
TEST(DbfTable, NumbersAreTheMoneyTextRightAligned) {
    QTemporaryDir dir;
    const QString path = dir.filePath("NUMS.DBF");
    // The widths add up to 48 bytes, and each record starts with one more byte ahead of its
    // fields.
    const std::vector<FieldDef> fields{{"N0", FieldKind::Numeric, 12, 0}, {"N2", FieldKind::Numeric, 12, 2},
                                       {"N4", FieldKind::Numeric, 16, 4}, {"I", FieldKind::Numeric, 8, 0}};
    // Values on both sides of the rounding edges: 50 is 0.0050 and gives 0.01 at two decimals, 49
    // gives 0.00; 5000 is 0.5 and gives 1 at none; 999999995 is 99999.9995 and carries over to
    // 100000.00.
    const std::int64_t raws[] = {0, 1, -1, 49, 50, -50, -49, 12345678, -12345650, 5000, -5000, 999999995};
    {
        auto t = DbfTable::create(path, fields);
        ASSERT_TRUE(t.ok());
        for (std::int64_t raw : raws) {
            auto r = (*t)->appendRecord();
            ASSERT_TRUE(r.ok());
            for (const char* f : {"N0", "N2", "N4"})
                ASSERT_TRUE((*t)->setMoney(*r, f, Money::fromRaw(raw)).ok()) << f << " " << raw;
            // Integer division cuts towards zero, unlike the rounding in N0: for -12345650 this
            // field gets -1234, while N0 gets -1235.
            ASSERT_TRUE((*t)->setInteger(*r, "I", raw / 10000).ok());
        }
        ASSERT_TRUE((*t)->close().ok());
    }
    // The bytes are read directly and not through DbfTable, so a mistake made alike in writing and
    // reading cannot cancel out.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Bytes 8 and 9 of a dBase header hold its size, bytes 10 and 11 the record length, low byte
    // first. Without the unsigned cast, a byte of 0x80 or more could turn negative and spoil the
    // sum.
    const int header = int(static_cast<unsigned char>(bytes[8])) | (int(static_cast<unsigned char>(bytes[9])) << 8);
    const int length = int(static_cast<unsigned char>(bytes[10])) | (int(static_cast<unsigned char>(bytes[11])) << 8);
    for (std::size_t k = 0; k < std::size(raws); ++k) {
        const QByteArray rec = bytes.mid(header + int(k) * length, length);
        const Money m = Money::fromRaw(raws[k]);
        const QByteArray expected = m.toString(0).toLatin1().rightJustified(12, ' ') +
                                    m.toString(2).toLatin1().rightJustified(12, ' ') +
                                    m.toString(4).toLatin1().rightJustified(16, ' ') +
                                    QByteArray::number(raws[k] / 10000).rightJustified(8, ' ');
        // The first byte of a dBase record is the deletion mark, so the comparison starts at the
        // second.
        EXPECT_EQ(rec.mid(1), expected) << raws[k];
    }
}

TEST(DbfTable, FailuresCarryTheirNumbers) {
    QTemporaryDir dir;
    const QString text = dir.filePath("NOTES.DBF");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Longer than a 32-byte header, so the refusal must come from the content and not from the
    // length.
    f.write("this is a text file, not a table, but long enough to have a header of 32 bytes\n");
    f.close();
    EXPECT_EQ(DbfTable::open(text).error().code, kDbfNotDbf);
    EXPECT_EQ(DbfTable::open(dir.filePath("NONE.DBF")).error().code, DbErrc::FileNotFound);
    EXPECT_EQ(DbfTable::create(dir.filePath("no/such/folder/X.DBF"), {{"A", FieldKind::Character, 3, 0}}).error().code,
              DbErrc::InvalidPath);
    // A number wider than its field is refused, not cut.
    auto t = DbfTable::create(dir.filePath("N.DBF"), {{"N", FieldKind::Numeric, 4, 0}});
    ASSERT_TRUE(t.ok());
    auto r = (*t)->appendRecord();
    // Six digits do not fit a width of four. Cutting them would leave a number that looks right
    // and is wrong, hence the error.
    EXPECT_EQ((*t)->setInteger(*r, "N", 123456).error().code, kDbfFileError);
}

// A header that counts more records than the file holds is refused at once
// (a 774-byte file once claimed 14 million records, and every reader looped
// over them); a file holding exactly its records, or more bytes after them,
// still opens.
TEST(DbfTable, AHeaderCountingMoreRecordsThanTheFileHoldsIsRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath("T.DBF");
    {
        auto t = DbfTable::create(path, {{"A", FieldKind::Character, 10, 0}});
        ASSERT_TRUE(t.ok());
        for (int i = 0; i < 3; ++i) {
            auto r = (*t)->appendRecord();
            ASSERT_TRUE(r.ok());
            ASSERT_TRUE((*t)->setText(*r, "A", QStringLiteral("row")).ok());
        }
        ASSERT_TRUE((*t)->close().ok());
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The sound file with three records is kept in memory, and every case starts again from it,
    // not from the file the previous case left.
    const QByteArray good = f.readAll();
    f.close();
    const auto withCount = [&](quint32 n) {
        QByteArray b = good;
        // Bytes 4 to 7 of the header hold the record count, low byte first: 14,000,000 is
        // 0x00D59F80 and is written as 80 9F D5 00.
        for (int i = 0; i < 4; ++i)
            b[4 + i] = char((n >> (8 * i)) & 0xFF);
        // The file is closed, and its buffer written out, when this object goes at the end of the
        // lambda, before the table is opened.
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(b);
    };
    struct Case { quint32 count; bool opens; };
    // A count of 2 leaves one record uncounted and opens; a count of 4 is one too many. 0xFFFFFFFF
    // does not fit a signed int, so a check made after narrowing would see a negative count and
    // could let it pass.
    for (const Case c : {Case{3, true}, Case{2, true}, Case{4, false}, Case{14'000'000, false}, Case{0xFFFFFFFFu, false}}) {
        withCount(c.count);
        auto t = DbfTable::open(path);
        EXPECT_EQ(t.ok(), c.opens) << c.count;
        if (t.ok())
            EXPECT_EQ((*t)->recordCount(), int(c.count));
        else
            EXPECT_EQ(t.error().code, kDbfFileError) << c.count;
    }
}

}  // namespace
}  // namespace qb::dbf
