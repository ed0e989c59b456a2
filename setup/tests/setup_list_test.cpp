// The pack's list file: components and files read in order up to the first
// gap, fields, actions, and the target folders from the settings store.
#include "setup_test_support.h"

namespace setup::test {
namespace {

using ListTest = PackFixture;

// One list covers the row rules together: CRLF line ends, blanks around a value, and a gap in each
// numbered section. File2 and File3 match no component but do not end the scan, so File4 and File5
// still arrive as the second and third file.
TEST_F(ListTest, ComponentsStopAtTheFirstGapAndFilesFollowTheirComponent) {
    writeList(QStringLiteral(
        "[Setup]\r\nTitle=  服务包 一  \r\nMAX_COMPONENT_COUNT=20\r\n"
        "[Component]\r\nComponent1=Core,核心程序\r\nComponent3=Extra,附加\r\n"
        "[File]\r\n"
        "File1=Core,a.dll,a.dll,AppPath,Register\r\n"
        "File2=Other,x.txt,x.txt,AppPath,Copy\r\n"
        "File3=core,b.txt,b.txt,AppPath,\r\n"
        "File4=Core, lead.txt,Sub\\lead.txt,AppPath+\\Sub,exe\r\n"
        "File5=Core,c.txt,c.txt,AppPath,COPY,extra,fields\r\n"
        "File7=Core,late.txt,late.txt,AppPath,Copy\r\n"));
    const SetupList list(places());
    // Section and key are asked for in another case than written. The blanks around the title are
    // gone, the one inside it stays.
    EXPECT_EQ(list.ReadListValue("setup", "TITLE", "x"), QStringLiteral("服务包 一"));
    EXPECT_EQ(list.ReadListValue("Setup", "Title_Location", "CorvanePlume"), QStringLiteral("CorvanePlume"));
    const auto components = list.LoadComponents();
    ASSERT_EQ(components.size(), 1u);  // component 3 lies after the gap
    const clsComponent& core = components[0];
    EXPECT_EQ(core.Name, QStringLiteral("Core"));
    EXPECT_EQ(core.Desc, QStringLiteral("核心程序"));
    // "Other" is no component; "core" is not "Core"; File7 lies after a gap.
    ASSERT_EQ(core.Files.size(), 3u);
    EXPECT_EQ(core.Files[0].Name, QStringLiteral("a.dll"));
    EXPECT_EQ(core.Files[0].FileActionType, kActionRegister);
    EXPECT_EQ(core.Files[1].Name, QStringLiteral(" lead.txt"));  // the blank is kept
    EXPECT_EQ(core.Files[1].TargetName, QStringLiteral("Sub\\lead.txt"));
    // Written in lower case here and "Register" with a capital above: the action is matched
    // without regard to case.
    EXPECT_EQ(core.Files[1].FileActionType, kActionRun);
    EXPECT_EQ(core.Files[2].FileActionType, kActionCopy);  // the last field runs to the end: "COPY,extra,fields"
}

// A field past the end comes back as a null QString, which compares equal to the empty text in the
// table, so these cases do not tell null from empty.
TEST(ListFieldTest, FieldsBetweenCommas) {
    struct Case {
        const char* value;
        int n;
        const char* field;
    } cases[] = {{"a,b,c", 1, "a"}, {"a,b,c", 3, "c"}, {"a,b,c", 4, ""}, {"a, b ,c", 2, " b "},
                 {"a,b,c,d,e", 4, "d"}, {"a,b", 2, "b"}, {"", 1, ""}, {"a,,c", 2, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(ListField(QString::fromUtf8(c.value), c.n), QString::fromUtf8(c.field)) << c.value << " " << c.n;
    EXPECT_TRUE(IsBlankValue(QString()));
    EXPECT_TRUE(IsBlankValue(QStringLiteral("   ")));
    EXPECT_FALSE(IsBlankValue(QStringLiteral(" x ")));
}

// 2.5 and 3.5 both lie half-way and go to the even neighbour, 2 and 4. Text behind the number is
// ignored, as in " 12abc".
TEST(ListCountTest, LeadingNumberRounded) {
    struct Case {
        const char* text;
        long value;
    } cases[] = {{"20", 20}, {" 12abc", 12}, {"2.5", 2}, {"3.5", 4}, {"abc", 0}, {"", 0}, {"-1", -1}};
    for (const Case& c : cases) EXPECT_EQ(LeadingWholeNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

// "abc" counts as 0, so the loop over the components does not run even though Component1 exists.
TEST_F(ListTest, CountsThatAreNoNumbersReadNothing) {
    writeList(QStringLiteral("[Setup]\nMAX_COMPONENT_COUNT=abc\n[Component]\nComponent1=A,a\n"));
    EXPECT_TRUE(SetupList(places()).LoadComponents().empty());
    // Without MAX_COMPONENT_COUNT the default of 20 applies and component A is read; the file
    // maximum of 1 then leaves File2 out.
    writeList(QStringLiteral("[Setup]\nMAX_FILE_COUNT=1\n[Component]\nComponent1=A,a\n"
                             "[File]\nFile1=A,1,1,AppPath,\nFile2=A,2,2,AppPath,\n"));
    EXPECT_EQ(SetupList(places()).LoadComponents().at(0).Files.size(), 1u);
    QFile::remove(path("pack/Setup.LST"));  // a missing list is an empty one
    // Built after the removal on purpose: a SetupList reads the file in its constructor and would
    // keep the old values.
    const SetupList missing(places());
    EXPECT_TRUE(missing.LoadComponents().empty());
    EXPECT_EQ(missing.ReadListValue("Setup", "Title", "CorvanePlume"), QStringLiteral("CorvanePlume"));
}

// The 200 single bytes leave room for 54 more, which is exactly 27 characters of two bytes each;
// the other 13 are dropped.
TEST_F(ListTest, ValuesAreCutAt254Bytes) {
    const QString longTitle = QString(200, u'a') + QString(40, QChar(0x4E2D));  // 200 + 80 GBK bytes
    writeList(QStringLiteral("[Setup]\nTitle=") + longTitle + u'\n');
    const QString read = SetupList(places()).ReadListValue("Setup", "Title", QString());
    EXPECT_EQ(read, QString(200, u'a') + QString(27, QChar(0x4E2D)));  // 254 bytes, no half character
}

// Each case writes a list with one file and resolves it anew, checking that the result is a fixed
// folder, the chosen folder with a suffix, or no folder at all.
TEST_F(ListTest, TargetFoldersFromTheFlag) {
    // The store has to be written before a SetupList is built, because the constructor loads
    // registry.ini once.
    ASSERT_TRUE(qb::WriteRegistryValue(QStringLiteral("SOFTWARE\\Corvane\\VxPlume_Cbb"), QStringLiteral("path"),
                                       path("cbb")));
    ASSERT_TRUE(qb::WriteRegistryValue(QStringLiteral("SOFTWARE\\Corvane\\VxTD"), QStringLiteral("path"),
                                       path("td")));
    // This base ends with "/" and the suffix starts with "\", so the expected target holds both
    // characters side by side: the two parts are joined unchanged.
    const QString product = path("product") + u'/';
    const QString config = ProgramConfigFolder();
    struct Case {
        const char* edition;
        const char* field;
        QString targetPath;  // empty: the chosen folder
        const char* chosenSuffix;
        bool noFolder;
    } cases[] = {
        {"1", "AppPath", {}, "", false},
        {"1", "AppPath+\\Sub", {}, "\\Sub", false},
        {"1", "apppath", {}, "", false},
        {"1", "Something", {}, "", false},
        {"1", "WinPath", config, "", false},
        {"1", "PrgPath+\\Bin", product + "\\Bin", "", false},
        {"15", "PrgPath", path("cbb"), "", false},
        {"CorvanePlume", "PrgPath+\\Bin", {}, "\\Bin", false},  // the default edition has no key
        {"1", "TDPath", path("td"), "", false},
        {"1", "WinSysPath+\\drivers", {}, "", true},
        {"1", "CommonFiles", {}, "", true},
    };
    for (const Case& c : cases) {
        writeList(QStringLiteral("[Setup]\nMain_Version=") + QString::fromUtf8(c.edition) +
                  QStringLiteral("\n[Component]\nComponent1=A,a\n[File]\nFile1=A,f,f,") + QString::fromUtf8(c.field) +
                  QStringLiteral(",\n"));
        // Constructed inside the loop so that it reads the list just written for this case.
        const SetupList list(places());
        const auto components = list.LoadComponents();
        ASSERT_EQ(components.size(), 1u);
        // at() throws if the file row was not read, which fails the test instead of reading past
        // the end.
        const clsFile& f = components[0].Files.at(0);
        SCOPED_TRACE(c.field);
        EXPECT_EQ(f.TargetPath, c.targetPath);
        EXPECT_EQ(f.ChosenSuffix, QString::fromUtf8(c.chosenSuffix));
        EXPECT_EQ(f.HasNoTargetFolder(), c.noFolder);
        // The flag keeps the case it was written in, so "apppath" stays lower-case; only the
        // comparison ignores case. section() with 0, 0 takes the text before the first "+".
        EXPECT_EQ(f.TargetPathFlag(), QString::fromUtf8(c.field).section(u'+', 0, 0));
    }
    // What the window proposes.
    writeList(QStringLiteral("[Setup]\nMain_Version=15\n"));
    EXPECT_EQ(SetupList(places()).GetProductPath(QString()), path("cbb"));
    writeList(QStringLiteral("[Setup]\n"));
    // With no Main_Version the default edition applies, which has no key in the store, so the path
    // is empty.
    EXPECT_EQ(SetupList(places()).GetProductPath(QString()), QString());
}

// The second column is passed as the flag that admits a leading separator. "\Sub" is accepted with
// it and "\x" refused without it, while "\\server\x" and "\..\x" are refused even with it. An
// empty name passes only with the flag, and "a..b" shows that two dots inside a name do no harm.
TEST(PlainNameTest, NamesThatLeaveTheirFolderAreRefused) {
    struct Case {
        const char* name;
        bool leading;
        bool plain;
    } cases[] = {{"a.dll", false, true},       {"Sub\\a.dll", false, true},  {"../../etc/x", false, false},
                 {"..\\x", false, false},      {"a/../../x", false, false},  {"/etc/passwd", false, false},
                 {"\\x", false, false},        {"C:\\x", false, false},      {"\\Sub", true, true},
                 {"\\..\\x", true, false},     {"", true, true},             {"", false, false},
                 {"a..b", false, true},        {"\\\\server\\x", true, false}};
    for (const Case& c : cases) EXPECT_EQ(IsPlainRelativeName(QString::fromUtf8(c.name), c.leading), c.plain) << c.name;
}

}  // namespace
}  // namespace setup::test
