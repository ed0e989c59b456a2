/*
 * Runs the ini reader and writer, the folder lookup and the settings store against real files in a
 * temporary folder. The fixture points two environment variables into that folder before a test
 * and puts the old values back afterwards, which works because the folder functions look at the
 * environment when called. Tests lay down raw bytes and compare raw bytes, so the layout on disk
 * is checked apart from the functions that read it. The settings store is itself an ini file in
 * the config folder, with application and section joined by a backslash, so the ini functions can
 * inspect it.
 */
#include "platform/profile/app_paths.h"
#include "platform/profile/ini_file.h"
#include "platform/profile/settings_store.h"
#include "platform/text/gbk_text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qb {
namespace {

// Each test gets its own config and data folders through the environment,
// so nothing touches the real ones of the user running the tests.
class Profile : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // The old values must be saved before the variables are overwritten, because TearDown
        // restores from them.
        m_oldConfig = qgetenv("QUILLBOOK_CONFIG");
        m_oldHome = qgetenv("QUILLBOOK_HOME");
        qputenv("QUILLBOOK_CONFIG", (m_dir.path() + "/config").toUtf8());
        qputenv("QUILLBOOK_HOME", (m_dir.path() + "/data").toUtf8());
    }
    void TearDown() override {
        restore("QUILLBOOK_CONFIG", m_oldConfig);
        restore("QUILLBOOK_HOME", m_oldHome);
    }
    // qgetenv gives a null array for a variable that was not set. Such a variable is removed
    // again, since writing an empty value would leave it defined.
    static void restore(const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    // Gives a full path in the temporary folder. A bare file name would be looked up in the config
    // folder instead.
    QString path(const QString& name) const { return m_dir.path() + u'/' + name; }
    // Writes the bytes unchanged, without text mode, so line ends and encoding stay as the test
    // gives them. The file is closed on return, before the functions under test open it. A failed
    // ASSERT leaves only this helper, not the calling test.
    void put(const QString& file, const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A missing file and an empty one both give an empty array, so a test that cares about the
    // difference has to ask QFile::exists.
    static QByteArray contents(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    QByteArray m_oldConfig, m_oldHome;
};

// Several tests compare the whole file with this text, so a change here must be carried into their
// expected bytes. It holds a key before any section, a second copy of a key in other case, a
// comment between keys and a blank line before the next section.
constexpr char kSample[] =
    "; workstation settings\n"
    "orphan=before any section\n"
    "[SysOpt]\n"
    "ShowDetailErrMsg = 1 \n"
    "  Title =  总账  系统  \n"
    "Formula=a=b+c\n"
    "Quoted=\"  padded  \"\n"
    "; a note about SysOpt\n"
    "showdetailerrmsg=second copy\n"
    "\n"
    "[凭证设置]\n"
    "字体名称=宋体\n";

TEST_F(Profile, ReadsValuesAsTheProfileFunctionsDo) {
    const QString ini = path("a.ini");
    put(ini, kSample);
    struct {
        const char* section;
        const char* key;
        const char* want;
    } cases[] = {
        {"SysOpt", "ShowDetailErrMsg", "1"},  // blanks around key and value dropped
        {"sysopt", "SHOWDETAILERRMSG", "1"},  // the first of two copies, any case
        {"SysOpt", "Title", "总账  系统"},    // inner blanks kept
        {"SysOpt", "Formula", "a=b+c"},       // split at the first "="
        {"SysOpt", "Quoted", "  padded  "},   // quotes removed
        {"凭证设置", "字体名称", "宋体"},
        {"SysOpt", "Missing", "dflt"},
        {"Nowhere", "ShowDetailErrMsg", "dflt"},
        {"SysOpt", "; a note about SysOpt", "dflt"},  // comments are no keys
        {"", "orphan", "dflt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadProfileString(ini, QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                                     QStringLiteral("dflt")),
                  QString::fromUtf8(c.want))
            << c.section << "/" << c.key;
    EXPECT_EQ(ProfileSections(ini), (QStringList{"SysOpt", "凭证设置"}));
    // Keys come in file order and in the spelling of their first copy; the second copy is not
    // listed again.
    EXPECT_EQ(ProfileKeys(ini, QStringLiteral("sysOPT")),
              (QStringList{"ShowDetailErrMsg", "Title", "Formula", "Quoted"}));
}

TEST_F(Profile, MissingFileReadsDefaultsAndDeletesSucceedWithoutCreatingIt) {
    // The folder is missing as well as the file, so neither reading nor deleting may depend on it.
    const QString ini = path("none/missing.ini");
    EXPECT_EQ(ReadProfileString(ini, "SysOpt", "UpgradeAIS", "0"), QStringLiteral("0"));
    EXPECT_TRUE(ProfileSections(ini).isEmpty());
    EXPECT_TRUE(DeleteProfileSection(ini, "SysOpt"));
    EXPECT_TRUE(DeleteProfileKey(ini, "SysOpt", "UpgradeAIS"));
    EXPECT_TRUE(WriteProfileString(ini, "SysOpt", "UpgradeAIS", ""));  // deleting nothing
    EXPECT_FALSE(QFile::exists(ini));
}

TEST_F(Profile, ReadIsCutTo255GbkBytesWithoutSplittingACharacter) {
    const QString ini = path("long.ini");
    const QString value = u'a' + QString(200, u'账');  // 401 bytes
    ASSERT_TRUE(WriteProfileString(ini, "S", "K", value));
    const QString got = ReadProfileString(ini, "S", "K");
    // One byte for the letter and 127 characters of two bytes make exactly 255.
    EXPECT_EQ(got, u'a' + QString(127, u'账'));  // 255 bytes
    // The key is absent, so the default is returned and cut. It starts with two single bytes, so
    // 126 characters reach 254, and one more would end at 256.
    EXPECT_EQ(ByteLen(ReadProfileString(ini, "S", "K2", u'x' + value)), 254);  // defaults too
    // ReadProfileValue returns the same stored value uncut.
    EXPECT_EQ(ReadProfileValue(ini, "S", "K"), value);
}

TEST_F(Profile, WriteKeepsCommentsOrderAndOtherKeys) {
    const QString ini = path("a.ini");
    put(ini, kSample);
    // The new line takes the caller's spelling of the key and loses the blanks around it, while
    // the section heading keeps its own spelling.
    ASSERT_TRUE(WriteProfileString(ini, "sysopt", "title", "新标题"));       // replaced in place
    // The last key line is the second copy of ShowDetailErrMsg, so the new key goes below it and
    // above the blank line that separates the sections.
    ASSERT_TRUE(WriteProfileString(ini, "SysOpt", "UpgradeAIS", "1"));       // after the last key
    ASSERT_TRUE(WriteProfileString(ini, "PlumeSystem", "AutoCompactDB2", "0"));  // new section
    ASSERT_TRUE(WriteProfileString(ini, "SysOpt", "Formula", "x=y"));
    EXPECT_EQ(contents(ini),
              QByteArray("; workstation settings\n"
                         "orphan=before any section\n"
                         "[SysOpt]\n"
                         "ShowDetailErrMsg = 1 \n"
                         "title=新标题\n"
                         "Formula=x=y\n"
                         "Quoted=\"  padded  \"\n"
                         "; a note about SysOpt\n"
                         "showdetailerrmsg=second copy\n"
                         "UpgradeAIS=1\n"
                         "\n"
                         "[凭证设置]\n"
                         "字体名称=宋体\n"
                         "[PlumeSystem]\n"
                         "AutoCompactDB2=0\n"));
    EXPECT_EQ(ReadProfileString(ini, "SYSOPT", "formula"), QStringLiteral("x=y"));
}

TEST_F(Profile, EmptyValueAndDeletesRemoveEveryCopy) {
    const QString ini = path("a.ini");
    put(ini, kSample);
    // Both copies go, else the second would show up in place of the first.
    ASSERT_TRUE(WriteProfileString(ini, "SysOpt", "ShowDetailErrMsg", ""));
    EXPECT_EQ(ReadProfileString(ini, "SysOpt", "ShowDetailErrMsg", "0"), QStringLiteral("0"));
    ASSERT_TRUE(DeleteProfileKey(ini, "SYSOPT", "formula"));
    EXPECT_EQ(ProfileKeys(ini, "SysOpt"), (QStringList{"Title", "Quoted"}));
    // Everything from the heading to the next heading goes, including the comment and the blank
    // line. The lines before the first section stay.
    ASSERT_TRUE(DeleteProfileSection(ini, "sysopt"));
    EXPECT_TRUE(DeleteProfileSection(ini, "NoSuchSection"));
    EXPECT_EQ(contents(ini), QByteArray("; workstation settings\n"
                                        "orphan=before any section\n"
                                        "[凭证设置]\n"
                                        "字体名称=宋体\n"));
}

TEST_F(Profile, CreatesFolderAndKeepsLineEndingsAndByteOrderMark) {
    const QString fresh = path("new/folder/x.ini");
    // Both missing folder levels are made, and a new file gets plain line feeds.
    ASSERT_TRUE(WriteProfileString(fresh, "A", "k", "v"));
    EXPECT_EQ(contents(fresh), QByteArray("[A]\nk=v\n"));

    const QString windows = path("w.ini");
    // The mark must be skipped in reading, or the first heading would not be recognised as a
    // section. Writing keeps it and ends the added line as the file's other lines end.
    put(windows, "\xEF\xBB\xBF[A]\r\nk=v\r\n");
    EXPECT_EQ(ReadProfileString(windows, "A", "k"), QStringLiteral("v"));
    ASSERT_TRUE(WriteProfileString(windows, "A", "j", "w"));
    EXPECT_EQ(contents(windows), QByteArray("\xEF\xBB\xBF[A]\r\nk=v\r\nj=w\r\n"));
}

TEST_F(Profile, ReadsAFileCarriedOverInGbk) {
    const QString ini = path("old.ini");
    // Nothing tells the reader the encoding; it has to find out from the bytes, as the other files
    // here are UTF-8 without a mark.
    put(ini, ToGbk(QStringLiteral("[凭证设置]\n字体名称=宋体\n")));
    EXPECT_EQ(ReadProfileString(ini, QStringLiteral("凭证设置"), QStringLiteral("字体名称")),
              QStringLiteral("宋体"));
}

TEST_F(Profile, RefusesWhatCouldNotBeReadBack) {
    const QString ini = path("a.ini");
    put(ini, kSample);
    // Reading splits at the first "=", so this key would come back as "a" with the value "b=1". A
    // line break would likewise end the value early, and keys outside a section are not found.
    EXPECT_FALSE(WriteProfileString(ini, "SysOpt", "a=b", "1"));
    EXPECT_FALSE(WriteProfileString(ini, "SysOpt", "k", "line1\nline2"));
    EXPECT_FALSE(WriteProfileString(ini, "", "k", "1"));
    EXPECT_FALSE(WriteProfileString(ini, "SysOpt", "", "1"));
    // A refused write leaves the file byte for byte as it was.
    EXPECT_EQ(contents(ini), QByteArray(kSample));
    // A folder that cannot be made (a file stands in its place).
    EXPECT_FALSE(WriteProfileString(path("a.ini/sub.ini"), "S", "k", "v"));
}

TEST_F(Profile, BareFileNameLivesInTheConfigFolder) {
    ASSERT_TRUE(WriteProfileString("VxwinStd.ini", "SysOpt", "CalcAllPay", "0"));
    EXPECT_TRUE(QFile::exists(path("config/VxwinStd.ini")));
    // The default differs from the stored value, so a read that missed the file would show.
    EXPECT_EQ(ReadProfileString("VxwinStd.ini", "SysOpt", "CalcAllPay", "1"), QStringLiteral("0"));
}

TEST_F(Profile, FoldersFollowTheEnvironmentOnEveryCall) {
    EXPECT_EQ(ConfigFolder(), path("config/"));
    EXPECT_EQ(DataFolder(), path("data/"));
    // Nothing in the test made these folders; the calls above did.
    EXPECT_TRUE(QDir(path("config")).exists());
    EXPECT_TRUE(QDir(path("data")).exists());
    EXPECT_EQ(SettingsStorePath(), path("config/registry.ini"));
    // The change takes effect on the next call, so the folder is not remembered from the first
    // one.
    qputenv("QUILLBOOK_CONFIG", path("other").toUtf8());
    EXPECT_EQ(ConfigFolder(), path("other/"));
}

TEST_F(Profile, SettingsStoreSectionsAndDeletes) {
    const QString app = QStringLiteral("Corvane财务软件");
    ASSERT_TRUE(SaveSetting(app, "PrintSetting", "行高", "300"));
    ASSERT_TRUE(SaveSetting(app, "PrintSetting", "表尾", "制表人"));
    ASSERT_TRUE(SaveSetting(app, "Backup", "Path", "/srv/backup"));
    // Same section and key under another application: the deletes below must not touch it.
    ASSERT_TRUE(SaveSetting("Other", "PrintSetting", "行高", "1"));
    EXPECT_EQ(GetSetting(app, "printsetting", "行高", "0"), QStringLiteral("300"));
    EXPECT_EQ(GetSetting(app, "PrintSetting", "原表尾", "无"), QStringLiteral("无"));
    EXPECT_EQ(ReadProfileString(SettingsStorePath(), app + "\\PrintSetting", "表尾"),
              QStringLiteral("制表人"));

    ASSERT_TRUE(DeleteSetting(app, "PrintSetting", "表尾"));
    EXPECT_EQ(GetSetting(app, "PrintSetting", "表尾"), QString());
    EXPECT_EQ(GetSetting(app, "PrintSetting", "行高"), QStringLiteral("300"));
    ASSERT_TRUE(DeleteSetting(app, "PrintSetting"));
    EXPECT_EQ(GetSetting(app, "PrintSetting", "行高"), QString());
    // An empty section name deletes all sections of the application, here the remaining Backup,
    // and leaves those of Other.
    ASSERT_TRUE(DeleteSetting(app, ""));
    EXPECT_EQ(ProfileSections(SettingsStorePath()), QStringList{"Other\\PrintSetting"});
}

TEST_F(Profile, RegistryValuesAreReadWhole) {
    // The path is longer than 255 bytes, so reading it with the cut of ReadProfileString would
    // lose its end.
    const QString longPath = u'/' + QString(300, u'x') + QStringLiteral("/账套.AIS");
    ASSERT_TRUE(WriteRegistryValue("SOFTWARE\\Corvane", "AisPath", longPath));
    EXPECT_EQ(ReadRegistryValue("software\\corvane", "aispath"), longPath);
    EXPECT_EQ(ReadRegistryValue("SOFTWARE\\Corvane", "UserName"), QString());
    EXPECT_EQ(ProfileSections(SettingsStorePath()), QStringList{"SOFTWARE\\Corvane"});
}

}  // namespace
}  // namespace qb
