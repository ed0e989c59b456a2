// The description library of a DOS-generation set (GLEXP.DBF beside its
// other tables) into a set made by CreateAccountSet.
#include "tests/exchange/exchange_fixture.h"

#include "admin/access_manager.h"
#include "admin/account_set.h"
#include "admin/manager_db.h"
#include "admin/rights.h"
#include "admin/users_groups.h"
#include "db/current_db.h"
#include "exchange/description_import.h"
#include "platform/dbf/dbf_table.h"
#include "platform/sql/db.h"
#include "voucher/descriptions/description_store.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

namespace qb::exchange {
namespace {

// Gives each test a DOS-generation set in a folder of its own and an open target set to import
// into. The set has no library until a test calls writeLibrary, which is how the missing library
// is tested.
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
        // Stands in for the user's choice of a source: the path of one table in the folder, not of
        // the folder itself.
        SetSourceSetChooser([this](const QString&) { return QDir(dos).filePath("GLTRM.DBF"); });
    }
    void TearDown() override {
        // The chooser refers to this fixture and must not outlive it, or a later test would call
        // into a destroyed object.
        SetSourceSetChooser({});
        ExchangeFixture::TearDown();
    }
    // Writes the library with one record for each text. The hostile cases call this once per case
    // and rely on a second call replacing the file, since they name record 2 as the bad one. An
    // ASSERT that fails in here ends only this helper, not the test.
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
    // The empty text is a record like the others: it is imported too, so each group counts 3 and
    // the two imports add 6.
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
        // Both replacements are 4 bytes long, as QQQQ is, so the record layout and the file size
        // stay the same. The text stands in the second record, hence the record number in the
        // messages. In the first of them 0x81 opens a two-byte GBK character, but 0x20 lies below
        // the second bytes GBK allows, which begin at 0x40.
        if (!c.bytes.isEmpty())
            all.replace(all.indexOf("QQQQ"), c.bytes.size(), c.bytes);
        // Bytes 4 to 7 of a DBF header hold the record count, low byte first. The records
        // themselves are untouched, so the file still has 2 while the header claims 2147483647.
        if (c.count != 0)
            qToLittleEndian(c.count, all.data() + 4);
        // readAll left the position at the end; without the seek the changed copy would be
        // appended to the old content.
        ASSERT_TRUE(f.seek(0));
        ASSERT_EQ(f.write(all), all.size());
        f.close();
        QString group;
        ui.clearRecords();
        EXPECT_FALSE(StartDescriptionImport(group));
        EXPECT_TRUE(ui.prompts().join("").remove("\r\n").contains(QString::fromUtf8(c.says)))
            << ui.prompts().join("|").toStdString();
        // The first record is sound in each case and still must not arrive: a library is taken
        // whole or not at all.
        EXPECT_EQ(count("SELECT COUNT(*) FROM GLExp"), before);
    }
    // A text longer than a description may be: a field wider than the
    // library's own.
    auto t = dbf::DbfTable::create(QDir(dos).filePath("glexp.dbf"), {{"FExp", dbf::FieldKind::Character, 80, 0}});
    ASSERT_TRUE(t.ok());
    auto r = (*t)->appendRecord();
    ASSERT_TRUE(r.ok());
    // 30 characters of two GBK bytes each make 60 bytes: they fit the field of 80 but exceed the
    // limit of 40. As 30 is below 40, the case also shows that the limit counts bytes, not
    // characters.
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

namespace qb::exchange {
namespace {

// A set of the first Windows generation: its tables as the version probe
// knows them, and its library GLEXP (the order of its key, not of entry).
class FirstGenerationDescriptions : public test::ExchangeFixture {
protected:
    void SetUp() override {
        ExchangeFixture::SetUp();
        openSet(target);
        old = path("first.AIS");
        Db::Options create;
        create.mode = Db::Mode::Create;
        auto f = Db::open(old, create);
        ASSERT_TRUE(f.ok());
        // The library rows go in as 3, 1, 2 and their table has no rowid, so the key FExpID is
        // what gives them an order. The text of key 2 is NULL, to see what becomes of a
        // description without a text.
        for (const char* sql :
             {"CREATE TABLE GLACNT (FAcctID TEXT(15))", "CREATE TABLE RptCells (FRow INTEGER)",
              "CREATE TABLE GLPREF (FVersion SMALLINT)", "INSERT INTO GLPREF VALUES (256)",
              "CREATE TABLE GLEXP (FExpID INTEGER, FExp TEXT(40), PRIMARY KEY (FExpID)) WITHOUT ROWID",
              "INSERT INTO GLEXP VALUES (3, '付货款'), (1, '提现'), (2, NULL)"})
            ASSERT_TRUE((*f)->exec(QString::fromUtf8(sql)).ok()) << sql;
        SetSourceSetChooser([this](const QString&) { return old; });
    }
    void TearDown() override {
        SetSourceSetChooser({});
        ExchangeFixture::TearDown();
    }
    QStringList groupTexts(const QString& group) {
        QStringList out;
        auto q = db->prepare(QStringLiteral("SELECT e.FExp FROM GLExp e JOIN GLExpGroup g ON g.FExpGroupID = e.FExpGroupID "
                                            "WHERE g.FExpGroupName = ? ORDER BY e.FExpID"));
        q->bind(1, group);
        (void)q->forEach([&] { out << q->getText(0); });
        return out;
    }
    QString old;
};

// Both roads in (the description list's import and the navigator's 摘要)
// take a first-generation set's library as a new group, in key order.
TEST_F(FirstGenerationDescriptions, ArriveAsANewNumberedGroup) {
    QString group;
    ASSERT_TRUE(StartDescriptionImport(group)) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(group, QStringLiteral("Win10_0001"));
    EXPECT_EQ(QString(ui.lastBox().prompt).remove("\r\n"), QStringLiteral("引入摘要成功。摘要类别为：Win10_0001"));
    // Keys 1, 2, 3 give this order although the rows were inserted as 3, 1, 2. The NULL arrives as
    // an empty description and is not skipped.
    EXPECT_EQ(groupTexts(group), (QStringList{QStringLiteral("提现"), QString(), QStringLiteral("付货款")}));
    ui.clearRecords();
    ASSERT_TRUE(ImportDescriptionsFromMenu()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(groupTexts(QStringLiteral("Win10_0002")).size(), 3);
    // One log row for each of the two imports that succeeded; FStatement is 3 here and 2 for an
    // import that brings nothing, as the test of SetDescriptions shows.
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLLog WHERE FFunctionID = 'K005' AND FStatement = 3"), 2);

    // An empty library, or a set without one, imports nothing.
    auto f = Db::open(old);
    ASSERT_TRUE((*f)->exec(QStringLiteral("DELETE FROM GLEXP")).ok());
    ui.clearRecords();
    EXPECT_FALSE(StartDescriptionImport(group));
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("源账套摘要库为空。")});
    // A set whose GLEXP holds no rows is a set with an empty library, but without the table the
    // file is no longer taken for a valid set, so the message differs.
    ASSERT_TRUE((*f)->exec(QStringLiteral("DROP TABLE GLEXP")).ok());
    ui.clearRecords();
    EXPECT_FALSE(StartDescriptionImport(group));
    ASSERT_EQ(ui.prompts().size(), 1);
    EXPECT_TRUE(QString(ui.prompts()[0]).remove("\r\n").contains(QStringLiteral("账套不存在，或者它是一个错误的账套文件。")));
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLExpGroup WHERE FExpGroupName LIKE 'Win10%'"), 2);
}

// Another set's library: the message says what arrived, and a library of
// which nothing can arrive (its descriptions' group was deleted there) is
// no success.
class SetDescriptions : public test::ExchangeFixture {
protected:
    void SetUp() override {
        ExchangeFixture::SetUp();
        // A handle of the test's own on the source set, so that a test can prepare its library
        // while the import opens the same set through the chooser's path.
        auto s = Db::open(source);
        ASSERT_TRUE(s.ok());
        src = std::move(*s);
        openSet(target);
        SetSourceSetChooser([this](const QString&) { return source; });
    }
    void TearDown() override {
        SetSourceSetChooser({});
        src.reset();
        ExchangeFixture::TearDown();
    }
    std::unique_ptr<Db> src;
};

TEST_F(SetDescriptions, TheMessageSaysWhatArrived) {
    // Made as the description list makes them: a group deleted there
    // leaves its descriptions behind.
    const auto sourceGroups = voucher::ReadDescriptionGroups(*src);
    ASSERT_TRUE(sourceGroups.ok());
    // The groups the set came with go first, so that the group count in the messages covers only
    // what the test adds. They must hold no descriptions, as these would become orphans too and
    // raise the 1 in the message.
    for (const auto& g : *sourceGroups)
        ASSERT_TRUE(voucher::DeleteDescriptionGroup(*src, g.id).ok());
    auto gone = voucher::AddDescriptionGroup(*src, QStringLiteral("旧类"));
    ASSERT_TRUE(gone.ok());
    ASSERT_TRUE(voucher::AddDescription(*src, *gone, QStringLiteral("孤儿")).ok());
    ASSERT_TRUE(voucher::DeleteDescriptionGroup(*src, *gone).ok());
    const std::int64_t before = count("SELECT COUNT(*) FROM GLExp");
    const std::int64_t groups = count("SELECT COUNT(*) FROM GLExpGroup");

    QString group;
    ui.clearRecords();
    // The library holds a row, but none that belongs to a group, so the result is false and the
    // message gives the number left out.
    EXPECT_FALSE(StartDescriptionImport(group));
    EXPECT_EQ(QStringList(ui.prompts()).replaceInStrings("\r\n", ""),
              QStringList{QStringLiteral("没有引入任何摘要。源账套中有 1 条摘要不属于任何摘要类别，没有引入。")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLExp"), before);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLLog WHERE FFunctionID = 'K005' AND FStatement = 2"), 1);

    auto bank = voucher::AddDescriptionGroup(*src, QStringLiteral("往来"));
    ASSERT_TRUE(bank.ok());
    ASSERT_TRUE(voucher::AddDescription(*src, *bank, QStringLiteral("收货款")).ok());
    ASSERT_TRUE(voucher::AddDescription(*src, *bank, QStringLiteral("付货款")).ok());
    ui.clearRecords();
    // The orphan is still there, yet two descriptions with a group make this a success: the
    // message counts 1 new group, 2 descriptions and 1 left out.
    EXPECT_TRUE(StartDescriptionImport(group));
    EXPECT_EQ(QStringList(ui.prompts()).replaceInStrings("\r\n", ""),
              QStringList{QStringLiteral("引入摘要成功。新增摘要类别 1 个，引入摘要 2 条。源账套中有 1 条摘要不属于任何摘要类别，没有引入。")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLExp"), before + 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLExpGroup"), groups + 1);
}

// The navigator's menu road asks the right to maintain the description
// library, as the description list's import button does.
TEST_F(SetDescriptions, TheMenuRoadAsksTheMaintenanceRightOfTheList) {
    auto bank = voucher::AddDescriptionGroup(*src, QStringLiteral("往来"));
    ASSERT_TRUE(bank.ok());
    ASSERT_TRUE(voucher::AddDescription(*src, *bank, QStringLiteral("收货款")).ok());
    const admin::AccessTriple maintain{90, 0, 64};
    for (const bool granted : {false, true}) {
        SCOPED_TRACE(granted);
        const QString name = granted ? QStringLiteral("会计乙") : QStringLiteral("会计甲");
        // The pass before ended in the session of the user it added, so the set is opened again
        // before the next user is made.
        openSet(target);
        admin::NewUser user;
        user.name = name;
        user.group = 1;
        auto added = admin::AddUser(*db, admin::ManagerDb(), user);
        ASSERT_TRUE(added.ok()) << added.error().text.toStdString();
        if (granted) {
            auto subject = admin::UserSubject(*db, name);
            ASSERT_TRUE(subject.ok());
            ASSERT_TRUE(admin::SaveAccess(*db, *subject, {maintain}, {}).ok());
        }
        admin::DetachAccountSet();
        ASSERT_TRUE(logOnAndOpen(target, name)) << ui.prompts().join("|").toStdString();
        // Logging on opened the set anew, so the fixture's pointer must follow; the one from
        // before the detach is out of date and the counts below go through db.
        db = db::CurrentDb();
        ui.clearRecords();
        const std::int64_t before = count("SELECT COUNT(*) FROM GLExp");
        EXPECT_EQ(ImportDescriptionsFromMenu(), granted);
        // The source holds one description with a group, so the granted user gains 1 row.
        EXPECT_EQ(count("SELECT COUNT(*) FROM GLExp"), before + (granted ? 1 : 0));
        if (!granted) {
            EXPECT_EQ(QStringList(ui.prompts()).replaceInStrings("\r\n", ""),
                      QStringList{admin::AccessRefusalText(*db, 90, 0, 64).remove(QStringLiteral("\r\n"))});
        }
    }
}

}  // namespace
}  // namespace qb::exchange
