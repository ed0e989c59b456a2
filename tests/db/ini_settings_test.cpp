/*
 * Checks settings kept as text in INI files and the display preferences kept in the settings
 * store. Reads fall back to a default when a key is missing, and writing an empty value removes
 * the key. The fixture points both folder variables into a temporary directory before a test asks
 * for a path, so each test starts without stored values and leaves the user's own files alone.
 */
#include "db/ini_settings.h"

#include "platform/profile/app_paths.h"
#include "platform/profile/ini_file.h"
#include "platform/profile/settings_store.h"
#include "platform/text/gbk_text.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qb::db {
namespace {

// Data and config folders in a temporary directory for the test's life.
class IniSettings : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // The old values are read before they are overwritten. TearDown puts them back while m_dir
        // still exists, so later tests in the process don't inherit the path of a deleted folder.
        m_oldHome = qgetenv("QUILLBOOK_HOME");
        m_oldConfig = qgetenv("QUILLBOOK_CONFIG");
        qputenv("QUILLBOOK_HOME", (m_dir.path() + "/data").toUtf8());
        qputenv("QUILLBOOK_CONFIG", (m_dir.path() + "/config").toUtf8());
    }
    void TearDown() override {
        restore("QUILLBOOK_HOME", m_oldHome);
        restore("QUILLBOOK_CONFIG", m_oldConfig);
    }
    // A null array means the variable wasn't set. It is then removed again, because setting it to
    // empty text would be a different state.
    static void restore(const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Creates the file or replaces its content. A failed ASSERT here leaves this helper but not
    // the test that called it.
    static void touch(const QString& path, const QByteArray& content = {}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    QTemporaryDir m_dir;
    QByteArray m_oldHome, m_oldConfig;
};

TEST_F(IniSettings, BareFileNameLivesInTheConfigFolder) {
    WriteIniValue("SysOpt", "UpgradeAIS", QString("1"), kStdIniName);
    EXPECT_TRUE(QFile::exists(ConfigFolder() + "VxwinStd.ini"));
    EXPECT_FALSE(QFile::exists(DataFolder() + "VxwinStd.ini"));
    EXPECT_EQ(StdIniPath(), ConfigFolder() + "VxwinStd.ini");
    EXPECT_EQ(ReadStdIni(StdIni::UpgradeAIS), "1");
    EXPECT_TRUE(ReadStdIniFlag(StdIni::UpgradeAIS));
}

TEST_F(IniSettings, EmptyWriteDeletesTheKeyAndTheDefaultComesBack) {
    for (const Value& empty : {Value(QString()), Value(), Value::null()}) {
        // "0" is stored first because the default is "1"; otherwise a deletion that did nothing
        // would read the same.
        WriteStdIni(StdIni::CalcAllPay, QString("0"));
        ASSERT_EQ(ReadStdIni(StdIni::CalcAllPay), "0");
        WriteStdIni(StdIni::CalcAllPay, empty);
        // Looks for the key itself, since the default could also come back for a key left with an
        // empty value.
        EXPECT_FALSE(ProfileKeys(StdIniPath(), "SysOpt").contains("CalcAllPay"));
        EXPECT_EQ(ReadStdIni(StdIni::CalcAllPay), "1");  // the reader's default
    }
}

TEST_F(IniSettings, LongValueIsCutAtACharacterBoundary) {
    // One ASCII byte then double-byte characters: byte 254 is the first half
    // of a character, which must be left out whole.
    const QString value = "a" + QString(200, QChar(0x51ED));  // 凭
    WriteStdIni("往来设置", "备注", value);
    const QString read = ReadStdIni("往来设置", "备注", "");
    // 1 + 126 × 2 = 253 bytes. The next character would need bytes 254 and 255, one more than
    // fits.
    EXPECT_EQ(ByteLen(read), 253);
    EXPECT_EQ(read, "a" + QString(126, QChar(0x51ED)));

    const QString chinese = "银行存款—人民币";
    WriteStdIni("往来设置", "科目", chinese);
    EXPECT_EQ(ReadStdIni("往来设置", "科目", ""), chinese);
}

TEST_F(IniSettings, TypedValuesAreStoredAsText) {
    WriteStdIni(StdIni::AutoCompactDB2, true);
    EXPECT_EQ(ReadStdIni(StdIni::AutoCompactDB2), "1");
    WriteStdIni(StdIni::AutoCompactDB2, false);
    EXPECT_EQ(ReadStdIni(StdIni::AutoCompactDB2), "0");  // "0" is a value, not a deletion
    EXPECT_FALSE(ReadStdIniFlag(StdIni::AutoCompactDB2));
    // As a flag, -1 counts as true here, whereas the display preferences below accept "1" alone.
    WriteStdIni(StdIni::AutoCompactDB2, -1);
    EXPECT_TRUE(ReadStdIniFlag(StdIni::AutoCompactDB2));
    DeleteIniSection("PlumeSystem", kStdIniName);
    // The last value written was -1, so "0" can come from the default alone once the section is
    // gone.
    EXPECT_EQ(ReadStdIni(StdIni::AutoCompactDB2), "0");
}

// The last argument is the bold setting to use when none is stored: the title turns out bold
// although the control's font isn't. Stored values win over it, as the amount font shows, passed
// false and read back bold.
TEST_F(IniSettings, VoucherFontFallsBackToTheControlsFont) {
    const IniFont current{"SimSun", 10.5, false, false};
    const IniFont title = ReadVoucherFont("标题", current, true);
    EXPECT_EQ(title.name, "SimSun");
    EXPECT_DOUBLE_EQ(title.size, 10.5);
    EXPECT_TRUE(title.bold);
    EXPECT_FALSE(title.italic);

    WriteVoucherFont("金额", IniFont{"宋体", 12, true, true});
    EXPECT_EQ(ReadStdIni("凭证设置", "金额字体名称", ""), "宋体");
    const IniFont amount = ReadVoucherFont("金额", current, false);
    EXPECT_EQ(amount.name, "宋体");
    EXPECT_DOUBLE_EQ(amount.size, 12);
    EXPECT_TRUE(amount.bold);
    EXPECT_TRUE(amount.italic);
}

// The presence of the file is what switches the mode; its content matters just for single
// settings. A key left out reads "1" even when its section is there, as VchPrintBef does.
TEST_F(IniSettings, SpecFunModeFollowsThePresenceOfTheFile) {
    EXPECT_FALSE(HasSpecFunIni());
    touch(SpecFunIniPath());
    EXPECT_TRUE(HasSpecFunIni());
    // An empty file: all ten settings read "1".
    for (const SpecFunSetting& s : SpecFunSettings)
        EXPECT_EQ(ReadSpecFunIni(s.section, s.key), "1") << s.key;

    touch(SpecFunIniPath(), "[Options]\nCheckBeforePost=0\n[Voucher]\nRequireBrief=0\n");
    EXPECT_EQ(ReadSpecFunIni("Options", "CheckBeforePost"), "0");
    EXPECT_EQ(ReadSpecFunIni("Voucher", "RequireBrief"), "0");
    EXPECT_EQ(ReadSpecFunIni("Voucher", "VchPrintBef"), "1");
}

// A mere test for existence would take the folder for the file.
TEST_F(IniSettings, SpecFunFolderOfThatNameIsNoFile) {
    ASSERT_TRUE(QDir().mkpath(SpecFunIniPath()));
    EXPECT_FALSE(HasSpecFunIni());
}

struct PrefCase {
    const char* name;
    const char* stored;  // nullptr: no value stored
    bool want;
};
// Lets the test framework name a case by its text rather than by the bytes of the struct.
void PrintTo(const PrefCase& c, std::ostream* os) { *os << c.name; }

class DisplayPref : public IniSettings, public testing::WithParamInterface<PrefCase> {};

// A preference never stored counts as true, but a stored value must be exactly "1": "2" and "-1"
// both read false. All three keys get the same value, so each reader is tried with every case.
TEST_P(DisplayPref, TrueExactlyWhenTheValueIsOne) {
    const PrefCase& c = GetParam();
    for (const char* key : {"DisLetter", "ShowToolBar", "ShowStatusBar"}) {
        if (c.stored) SaveSetting(kDisplayPrefApp, kDisplayPrefSection, key, c.stored);
    }
    EXPECT_EQ(ReadShowCaptionsPref(), c.want);
    EXPECT_EQ(ReadShowToolBarPref(), c.want);
    EXPECT_EQ(ReadShowStatusBarPref(), c.want);
}

INSTANTIATE_TEST_SUITE_P(Values, DisplayPref,
                         testing::Values(PrefCase{"missing", nullptr, true},
                                         PrefCase{"one", "1", true},
                                         PrefCase{"two", "2", false},
                                         PrefCase{"minus_one", "-1", false},
                                         PrefCase{"zero", "0", false},
                                         PrefCase{"word", "yes", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniSettings, DisplayPrefWritersRoundTrip) {
    WriteShowToolBarPref(false);
    WriteShowCaptionsPref(false);
    EXPECT_FALSE(ReadShowToolBarPref());
    EXPECT_FALSE(ReadShowCaptionsPref());
    EXPECT_TRUE(ReadShowStatusBarPref());
    WriteShowToolBarPref(true);
    EXPECT_TRUE(ReadShowToolBarPref());
}

}  // namespace
}  // namespace qb::db
