// The XML table store: what is written reads back with the same tables,
// records, field names (in order) and values; a file that is not of the
// layout is refused whole with its line and column.

#include "platform/xml_table/xml_table.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace qb::xml_table {
namespace {

// Fields are set in the order of the list, which the order checks below rely on. Names are taken
// as UTF-8.
ValueRecord record(std::initializer_list<std::pair<const char*, Value>> fields) {
    ValueRecord r;
    for (const auto& [name, value] : fields)
        r.setItem(QString::fromUtf8(name), value);
    return r;
}

// Reads the names by position, so a comparison covers their order as well as their presence.
QList<QString> fieldNames(const ValueRecord& r) {
    QList<QString> names;
    for (int i = 0; i < r.count(); ++i)
        names.append(r.name(i));
    return names;
}

class XmlTableFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    // Returns void because ASSERT_TRUE leaves the function with a plain return. The file is closed
    // when f goes out of scope, so the bytes are there for the next reader.
    void write(const QString& file, const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir m_dir;
};

TEST_F(XmlTableFile, TablesAndChildTablesReadBackEqualWithFieldsInOrder) {
    XmlTableDocument doc;
    ValueTable org;
    org.add(record({{"FNumber", "01"}, {"FName", "总部"}, {"FFwNumber", Value::null()}}));
    doc.addTable(QStringLiteral("Organization"), org);
    ValueTable accounts;
    accounts.add(record({{"FNumber", "1001"}, {"FDC", "借"}, {"FIsDetail", "是"}, {"FParent", Value::null()}}));
    accounts.add(record({{"FNumber", "2001"}, {"FDC", "贷"}, {"FIsDetail", "否"}, {"FLevel", 1}}));
    doc.addChildTable(QStringLiteral("HYAccount"), QStringLiteral("01"), accounts);
    // A child table without records is still written: after loading, key 02 exists with a count of
    // 0, while key 03 does not exist at all.
    doc.addChildTable(QStringLiteral("HYAccount"), QStringLiteral("02"), ValueTable());
    const QString file = path("t.xml");
    ASSERT_TRUE(doc.save(file));
    // No .part file may remain beside the target after a successful save.
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".part")));

    auto read = XmlTableDocument::load(file);
    ASSERT_TRUE(read) << read.error().text.toStdString();
    EXPECT_EQ(read->tableNames(), QList<QString>{QStringLiteral("Organization")});
    EXPECT_EQ(read->table(QStringLiteral("Organization")), org);
    EXPECT_EQ(read->childKeys(QStringLiteral("HYAccount")), (QList<QString>{QStringLiteral("01"), QStringLiteral("02")}));
    const ValueTable back = read->childTable(QStringLiteral("HYAccount"), QStringLiteral("01"));
    // Asserted, not just expected, because the lines below take records out of back by index.
    ASSERT_EQ(back, accounts);
    EXPECT_EQ(fieldNames(back.item(0)),
              (QList<QString>{QStringLiteral("FNumber"), QStringLiteral("FDC"), QStringLiteral("FIsDetail"),
                              QStringLiteral("FParent")}));
    EXPECT_TRUE(back.item(0).item(QStringLiteral("FParent")).isNull());
    EXPECT_TRUE(back.item(0).exists(QStringLiteral("FParent")));
    EXPECT_EQ(back.item(0).item(QStringLiteral("FDC")).toText(), QStringLiteral("借"));
    EXPECT_EQ(back.item(1).item(QStringLiteral("FIsDetail")).toText(), QStringLiteral("否"));
    // What is not there is told apart from a Null.
    EXPECT_FALSE(back.item(1).exists(QStringLiteral("FParent")));
    EXPECT_TRUE(back.item(1).item(QStringLiteral("FParent")).isEmpty());
    EXPECT_TRUE(read->childTable(QStringLiteral("HYAccount"), QStringLiteral("02")).count() == 0);
    EXPECT_TRUE(read->hasChild(QStringLiteral("HYAccount"), QStringLiteral("02")));
    EXPECT_FALSE(read->hasChild(QStringLiteral("HYAccount"), QStringLiteral("03")));
    // Tables and child tables are separate name spaces: HYAccount exists only with keys and is not
    // found as a plain table.
    EXPECT_FALSE(read->hasTable(QStringLiteral("HYAccount")));
}

TEST_F(XmlTableFile, EveryKindOfValueKeepsItsTypeAndContent) {
    // The values are picked to break a careless round trip. -9007199254740993 is beyond what a
    // double can hold exactly, 0.1 + 0.2 needs 17 significant digits, the date and time carries 6
    // milliseconds, and the blob starts with a zero byte, which is why its length is given.
    const ValueRecord r = record({
        {"int", Value(std::int64_t(-9007199254740993))},
        {"double", Value(0.1 + 0.2)},
        {"money", Value(Money::fromRaw(-1234567))},
        {"bool", Value(true)},
        {"date", Value(QDate(2024, 2, 29))},
        {"datetime", Value(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6)))},
        {"blob", Value(QByteArray("\0\1\2", 3))},
        // A reader normalises line ends and refuses control characters;
        // such texts must still come back byte for byte.
        {"crlf", Value(QStringLiteral("a\r\nb"))},
        {"control", Value(QStringLiteral("x\x01y"))},
        {"spaces", Value(QStringLiteral("  lead and trail  "))},
        {"markup", Value(QStringLiteral("<a & \"b\">]]>"))},
        {"emptyText", Value(QString())},
        {"nothing", Value()},  // stored as Null
    });
    XmlTableDocument doc;
    ValueTable t;
    t.add(r);
    doc.addTable(QStringLiteral("T"), t);
    // Goes through memory instead of a file. The second argument is the name used in error
    // messages.
    auto read = XmlTableDocument::parse(doc.toXml(), QStringLiteral("x"));
    ASSERT_TRUE(read) << read.error().text.toStdString();
    const ValueRecord back = read->table(QStringLiteral("T")).item(0);
    ASSERT_EQ(back.count(), r.count());
    // Compared by position, so a field that came back in another place fails as well. Value
    // equality includes the type, so an integer returned as text would not pass.
    for (int i = 0; i < r.count(); ++i)
        EXPECT_EQ(back.valueAt(i), r.valueAt(i)) << r.name(i).toStdString();
    EXPECT_TRUE(back.item(QStringLiteral("nothing")).isNull());
}

TEST_F(XmlTableFile, AnItemListIsSkippedAndTheOtherFieldsKept) {
    // The ItemList field has no type and holds a whole record of its own. The reader has to step
    // over it to the matching end tag: stopping at the inner </field> would lose its place, and
    // FItem must not turn up among the outer fields. FName follows to prove that reading goes on.
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<tables version="1">
 <child name="HYAccount" key="01">
  <record>
   <field name="FNumber" type="text">1122</field>
   <field name="ItemList"><record><field name="FItem" type="text">1</field></record></field>
   <field name="FName" type="text">应收账款</field>
  </record>
 </child>
</tables>
)";
    auto read = XmlTableDocument::parse(xml, QStringLiteral("x"));
    ASSERT_TRUE(read) << read.error().text.toStdString();
    const ValueRecord r = read->childTable(QStringLiteral("HYAccount"), QStringLiteral("01")).item(0);
    EXPECT_EQ(fieldNames(r), (QList<QString>{QStringLiteral("FNumber"), QStringLiteral("FName")}));
    EXPECT_EQ(r.item(QStringLiteral("FName")).toText(), QStringLiteral("应收账款"));
}

struct BadCase {
    const char* name;
    const char* xml;
    int line;  // where the reading stopped
};

class XmlTableRefused : public ::testing::TestWithParam<BadCase> {};

// The expected text ends just before the column number, so the line is checked exactly while the
// column only has to follow.
TEST_P(XmlTableRefused, NothingIsReceivedAndThePlaceIsNamed) {
    auto read = XmlTableDocument::parse(QByteArray(GetParam().xml), QStringLiteral("g.xml"));
    ASSERT_FALSE(read);
    const QString text = read.error().text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("文件g.xml格式错误（第%1行第").arg(GetParam().line)))
        << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XmlTableRefused,
    testing::Values(
        BadCase{"truncated",
                "<tables version=\"1\">\n <table name=\"A\">\n  <record>\n   <field name=\"F\" type=\"text\">x", 4},
        BadCase{"empty", "", 1},
        BadCase{"other_root", "<x/>", 1},
        BadCase{"future_version", "<tables version=\"2\"/>", 1},
        BadCase{"duplicate_field",
                "<tables version=\"1\"><table name=\"A\"><record>\n<field name=\"F\" type=\"text\">1</field>\n"
                "<field name=\"F\" type=\"text\">2</field></record></table></tables>",
                3},
        BadCase{"bad_number",
                "<tables version=\"1\">\n<table name=\"A\"><record><field name=\"F\" type=\"int\">1x</field>"
                "</record></table></tables>",
                2},
        BadCase{"unknown_type",
                "<tables version=\"1\"><table name=\"A\"><record><field name=\"F\" type=\"?\">1</field>"
                "</record></table></tables>",
                1},
        BadCase{"stray_text", "<tables version=\"1\">\n\n hello <table name=\"A\"/></tables>", 3},
        BadCase{"child_without_key", "<tables version=\"1\"><child name=\"HYAccount\"/></tables>", 1},
        BadCase{"content_after_root", "<tables version=\"1\"/>\n<tables version=\"1\"/>", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Loading has to name the file itself, since there is no content whose line and column could be
// given.
TEST_F(XmlTableFile, AMissingFileIsAnErrorNamingIt) {
    auto read = XmlTableDocument::load(path("none.xml"));
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.error().text.contains(QStringLiteral("none.xml")));
}

TEST_F(XmlTableFile, SavingReplacesTheFormerFileWhole) {
    const QString file = path("r.xml");
    // Far longer than the document saved over it. If the file were overwritten in place without
    // being cut, the rest of the x bytes would follow the root element and the load below would
    // fail.
    write(file, QByteArray(100000, 'x'));
    XmlTableDocument doc;
    ValueTable t;
    t.add(record({{"A", 1}}));
    doc.addTable(QStringLiteral("T"), t);
    // The second addTable must replace and not append: one table name with two records is
    // expected, not two names or three records.
    t.add(record({{"A", 2}}));
    doc.addTable(QStringLiteral("T"), t);  // the same name replaces
    ASSERT_TRUE(doc.save(file));
    auto read = XmlTableDocument::load(file);
    ASSERT_TRUE(read) << read.error().text.toStdString();
    EXPECT_EQ(read->table(QStringLiteral("T")).count(), 2);
    EXPECT_EQ(read->tableNames().size(), 1);
    // The folder does not exist. Saving reports the failure instead of creating the path.
    EXPECT_FALSE(doc.save(path("no/such/folder/r.xml")));
}

}  // namespace
}  // namespace qb::xml_table
