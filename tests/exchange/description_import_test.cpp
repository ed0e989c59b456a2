// The description library of a DOS-generation set (GLEXP.DBF beside its
// other tables) into a set made by CreateAccountSet.
#include "tests/exchange/exchange_fixture.h"

#include "exchange/description_import.h"
#include "platform/dbf/dbf_table.h"
#include "platform/sql/db.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

namespace qb::exchange {
namespace {

class DosDescriptions : public test::ExchangeFixture {
protected:
    void SetUp() override {
        ExchangeFixture::SetUp();
        openSet(target);
        dos = path("dosset");
        QDir().mkpath(dos);
        // The tables by which a DOS-generation set is known.
        for (const char* name : {"GLTRM.DBF", "GLEMP.DBF"}) {
            auto t = dbf::DbfTable::create(QDir(dos).filePath(name), {{"FCODE", dbf::FieldKind::Character, 4, 0}});
            ASSERT_TRUE(t.ok());
            ASSERT_TRUE((*t)->close().ok());
        }
        SetSourceSetChooser([this](const QString&) { return QDir(dos).filePath("GLTRM.DBF"); });
    }
    void TearDown() override {
        SetSourceSetChooser({});
        ExchangeFixture::TearDown();
    }
    void writeLibrary(const QStringList& texts) {
        auto t = dbf::DbfTable::create(QDir(dos).filePath("glexp.dbf"), {{"FExp", dbf::FieldKind::Character, 40, 0}});
        ASSERT_TRUE(t.ok());
        for (const QString& text : texts) {
            auto r = (*t)->appendRecord();
            ASSERT_TRUE(r.ok());
            ASSERT_TRUE((*t)->setText(*r, "FExp", text).ok());
        }
        ASSERT_TRUE((*t)->close().ok());
    }
    QString dos;
};

TEST_F(DosDescriptions, EachImportMakesTheNextNumberedGroup) {
    writeLibrary({QStringLiteral("提现"), QStringLiteral("付货款"), QString()});
    const std::int64_t before = count("SELECT COUNT(*) FROM GLExp");
    for (const char* expected : {"DOS_0001", "DOS_0002"}) {
        QString group;
        ui.clearRecords();
        ASSERT_TRUE(StartDescriptionImport(group)) << ui.prompts().join("|").toStdString();
        EXPECT_EQ(group, QString::fromLatin1(expected));
        EXPECT_EQ(QString(ui.lastBox().prompt).remove("\r\n"), QStringLiteral("引入摘要成功。摘要类别为：") + group);
        EXPECT_EQ(count("SELECT COUNT(*) FROM GLExp e JOIN GLExpGroup g ON g.FExpGroupID = e.FExpGroupID "
                        "WHERE g.FExpGroupName = ? AND e.FExp IN ('提现', '付货款', '')",
                        {group}),
                  3);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLExp"), before + 6);
}

TEST_F(DosDescriptions, AnEmptyOrMissingLibraryImportsNothing) {
    const std::int64_t groups = count("SELECT COUNT(*) FROM GLExpGroup");
    QString group;
    EXPECT_FALSE(StartDescriptionImport(group));  // no GLEXP.DBF
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("源账套摘要库为空。")});
    writeLibrary({});
    ui.clearRecords();
    EXPECT_FALSE(StartDescriptionImport(group));
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("源账套摘要库为空。")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLExpGroup"), groups);
    // The open set itself is no source.
    SetSourceSetChooser([this](const QString&) { return target; });
    ui.clearRecords();
    EXPECT_FALSE(StartDescriptionImport(group));
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("不能从当前账套自身引入数据！")});
}

// Libraries no program of ours writes: each refused with what is wrong,
// nothing of it stored.
TEST_F(DosDescriptions, HostileLibrariesAreRefusedWhole) {
    struct Case {
        const char* name;
        QByteArray bytes;  // in place of "QQQQ"; empty: the text as given
        qint32 count;      // the header's record count; 0: as written
        const char* says;
    } cases[] = {
        {"a header claiming 2^31-1 records", {}, 2147483647, "文件头记录数为 2147483647，文件中只有 2 条记录，文件已损坏。"},
        {"bytes that are no GBK text", "\x81\x20\x81\x20", 0, "第 2 条记录的摘要不是有效的文本"},
        {"text hidden behind a NUL", QByteArray("a\0bc", 4), 0, "第 2 条记录的摘要不是有效的文本"},
    };
    const std::int64_t before = count("SELECT COUNT(*) FROM GLExp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeLibrary({QStringLiteral("提现"), QStringLiteral("QQQQ")});
        const QString file = QDir(dos).filePath("glexp.dbf");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray all = f.readAll();
        if (!c.bytes.isEmpty())
            all.replace(all.indexOf("QQQQ"), c.bytes.size(), c.bytes);
        if (c.count != 0)
            qToLittleEndian(c.count, all.data() + 4);
        ASSERT_TRUE(f.seek(0));
        ASSERT_EQ(f.write(all), all.size());
        f.close();
        QString group;
        ui.clearRecords();
        EXPECT_FALSE(StartDescriptionImport(group));
        EXPECT_TRUE(ui.prompts().join("").remove("\r\n").contains(QString::fromUtf8(c.says)))
            << ui.prompts().join("|").toStdString();
        EXPECT_EQ(count("SELECT COUNT(*) FROM GLExp"), before);
    }
    // A text longer than a description may be: a field wider than the
    // library's own.
    auto t = dbf::DbfTable::create(QDir(dos).filePath("glexp.dbf"), {{"FExp", dbf::FieldKind::Character, 80, 0}});
    ASSERT_TRUE(t.ok());
    auto r = (*t)->appendRecord();
    ASSERT_TRUE(r.ok());
    ASSERT_TRUE((*t)->setText(*r, "FExp", QString(30, QChar(0x6458))).ok());
    ASSERT_TRUE((*t)->close().ok());
    QString group;
    ui.clearRecords();
    EXPECT_FALSE(StartDescriptionImport(group));
    EXPECT_TRUE(ui.prompts().join("").remove("\r\n").contains(QStringLiteral("超过了40个字节，没有引入任何摘要。")))
        << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLExp"), before);
}

}  // namespace
}  // namespace qb::exchange
