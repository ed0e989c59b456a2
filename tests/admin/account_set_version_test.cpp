// What kind of file a path names and its version: the probe over any file or
// folder, the kind and product texts for messages, and the strict check
// before a set is opened.

#include "tests/admin/admin_fixture.h"

#include "admin/account_set_version.h"
#include "admin/admin_globals.h"
#include "db/upgrade/auto_upgrade.h"
#include "platform/current_error.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <ostream>

namespace qb::test {
namespace {

using admin::VersionCheck::Newer;
using admin::VersionCheck::NotAnAccountSet;
using admin::VersionCheck::Ok;
using admin::VersionCheck::OtherKind;

// The case tables build their files through these, so they are public.
class AccountSetVersion : public AdminFixture {
public:
    using AdminFixture::newSet;
    using AdminFixture::open;
    using AdminFixture::path;

    // A template-made set, upgraded on first use and copied for each test
    // (the upgrade is the slow part).
    QString upgradedSet(const QString& name = QStringLiteral("set.AIS")) {
        // Static, so the upgraded file outlasts the single test: the first caller in the process
        // pays for the upgrade and later ones only copy. The folder goes when the process ends.
        static QTemporaryDir master;
        const QString masterFile = master.filePath("upgraded.AIS");
        if (!QFile::exists(masterFile)) {
            const QString fresh = newSet(QStringLiteral("fresh.AIS"));
            EXPECT_EQ(db::UpgradeAccountSetIfNeeded(fresh), db::UpgradeOutcome::Upgraded);
            EXPECT_TRUE(QFile::copy(fresh, masterFile));
            // Drops what the upgrade recorded in ui. Many tests expect no message box, and the one
            // that happens to run first would fail without this.
            ui.clearRecords();
        }
        const QString file = path(name);
        // QFile::copy does not overwrite, so a file of that name has to go first.
        QFile::remove(file);
        EXPECT_TRUE(QFile::copy(masterFile, file));
        // The copy takes over the source's permissions; the tests change the set, so the owner's
        // write permission is added.
        QFile::setPermissions(file, QFile::permissions(file) | QFile::WriteOwner);
        return file;
    }

    // Gives back the full path, so that a case can return it as the path to probe. The bytes need
    // not be a database.
    QString fileWith(const QString& name, const QByteArray& bytes) {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }

    QString databaseWith(const QString& name, const QString& ddl) {
        const QString file = path(name);
        // Starts from nothing, as CREATE TABLE would fail on a table left by an earlier file of
        // that name.
        QFile::remove(file);
        auto db = Db::open(file, Db::Options{Db::Mode::Create});
        EXPECT_TRUE(db.ok());
        if (db) {
            auto r = (*db)->execScript(ddl);
            EXPECT_TRUE(r.ok()) << (r ? QString() : r.error().text).toStdString();
        }
        return file;
    }

    // The test folder with its closing "/", as the probe leaves it.
    QString folder() const { return path(QStringLiteral("x")).chopped(1); }
};

// ---- the probe and the two texts -------------------------------------------

struct ProbeCase {
    const char* name;
    // A function and not a ready path, because the table is built before any fixture exists; the
    // test calls it with its own fixture, and the files land in that test's folder.
    std::function<QString(AccountSetVersion&)> make;  // the path to probe
    int version;
    // The probe takes the path by reference. True where it cuts the file name off and leaves the
    // folder, false where the path stays.
    bool pathBecomesFolder;
    const char* kind;
    const char* text;
};
// Without this gtest would print the bytes of the struct for a failed case.
void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

// A file of this generation, hand-made: GLAcct and GLPref with the version
// and the columns given.
QString SetOfFormat(AccountSetVersion& t, int version, const QString& extraColumns, const Value& program) {
    // extraColumns goes straight into the column list, so it is empty or begins with a comma. The
    // columns' presence alone matters: the row below fills only the two version columns. A program
    // of Value() stores NULL.
    const QString file = t.databaseWith(
        QStringLiteral("f%1.MDB").arg(version),
        QStringLiteral("CREATE TABLE GLAcct (FAcctID TEXT(15));"
                       "CREATE TABLE GLPref (FDbVersion SMALLINT, FProgramVersion INTEGER%1);")
            .arg(extraColumns));
    auto db = t.open(file);
    EXPECT_TRUE(db->exec("INSERT INTO GLPref (FDbVersion, FProgramVersion) VALUES (?, ?)", {version, program}));
    return file;
}

class AccountSetProbe : public AccountSetVersion, public testing::WithParamInterface<ProbeCase> {};

TEST_P(AccountSetProbe, VersionPathKindAndText) {
    const ProbeCase& c = GetParam();
    const QString file = c.make(*this);
    // The probe may change its argument, so it gets a copy; the two calls for the texts need the
    // path as it was made.
    QString probed = file;
    EXPECT_EQ(admin::DetectAccountSetVersion(probed), c.version);
    EXPECT_EQ(probed, c.pathBecomesFolder ? folder() : file);
    EXPECT_EQ(admin::AccountSetKindName(file), QString::fromUtf8(c.kind));
    EXPECT_EQ(admin::AccountSetVersionText(file), QString::fromUtf8(c.text));
    // Probing must stay silent even for files that are no account set.
    EXPECT_TRUE(ui.boxes().empty());
}

// The texts read a version as hex digits: 1280 is 0x500, hence 5.00; 1296 is 0x510, hence 5.10;
// 288 is 0x120, hence 1.20. The version found is not always the one stored: 512 becomes 768
// (0x300) with both account pairs and 592 (0x250) with the asset pair alone, and 787 with program
// 15 becomes 611 (0x263). A file that is not recognised gives 0, or -1 for a format with an
// unexpected program, and both get the DOS kind name.
INSTANTIATE_TEST_SUITE_P(
    Files, AccountSetProbe,
    testing::Values(
        // The template has the kind column but no name in it until the
        // upgrade writes one.
        ProbeCase{"template_before_upgrade", [](AccountSetVersion& t) { return t.newSet(); }, 1280, false,
                  "", "Quillbook5.00"},
        ProbeCase{"template_upgraded", [](AccountSetVersion& t) { return t.upgradedSet(); }, 1280, false,
                  "Plume", "Quillbook5.00"},
        ProbeCase{"stored_version_newer",
                  [](AccountSetVersion& t) {
                      // Changes only the stored number of a good set, to show that the probe
                      // reports a version newer than the template's as it is.
                      const QString f = t.upgradedSet();
                      EXPECT_TRUE(t.open(f)->exec("UPDATE GLPref SET FDbVersion = ?", {1296}));
                      return f;
                  },
                  1296, false, "Plume", "Quillbook5.10"},
        ProbeCase{"not_a_database",
                  [](AccountSetVersion& t) { return t.fileWith("notes.AIS", QByteArray(4096, 'x')); }, 0, true,
                  "LarchDOS版", "CorvaneLarch系统DOS版0"},
        ProbeCase{"missing_file", [](AccountSetVersion& t) { return t.path("gone.AIS"); }, 0, true,
                  "LarchDOS版", "CorvaneLarch系统DOS版0"},
        // A DOS set is named by one of its files; the probe looks at the
        // folder's dBase tables, in any letter case.
        ProbeCase{"dos_deal_and_program_tables",
                  [](AccountSetVersion& t) {
                      // One table is named in capitals and one in small letters, and neither is a
                      // real dBase file: the names decide, the content is not needed.
                      t.fileWith("GLDEAL.DBF", "x");
                      t.fileWith("glprg.dbf", "x");
                      return t.fileWith("GLACCT.DBF", "x");
                  },
                  64, true, "LarchDOS版", "CorvaneLarch系统DOS版4"},
        ProbeCase{"dos_term_and_employee_tables",
                  [](AccountSetVersion& t) {
                      // The other pair of tables, with the same GLACCT.DBF named: 48 is 0x30,
                      // hence the single digit 3 in the text.
                      t.fileWith("GLTRM.DBF", "x");
                      t.fileWith("GLEMP.DBF", "x");
                      return t.fileWith("GLACCT.DBF", "x");
                  },
                  48, true, "LarchDOS版", "CorvaneLarch系统DOS版3"},
        ProbeCase{"dos_folder_missing_one_table",
                  [](AccountSetVersion& t) {
                      // GLDEAL without its partner GLPRG is not enough, and the result falls back
                      // to 0.
                      t.fileWith("GLDEAL.DBF", "x");
                      return t.fileWith("GLACCT.DBF", "x");
                  },
                  0, true, "LarchDOS版", "CorvaneLarch系统DOS版0"},
        ProbeCase{"previous_windows_generation",
                  [](AccountSetVersion& t) {
                      // SQLite takes GLPREF and GLPref as the same name. This file differs from a
                      // current set in GLACNT, RptCells and the column FVersion, which holds 288.
                      // Although it is recognised, the path is cut to the folder here, as for a
                      // DOS set.
                      const QString f = t.databaseWith(
                          "old.MDB", "CREATE TABLE GLACNT (FAcctID TEXT(15)); CREATE TABLE RptCells (FRow INTEGER);"
                                     "CREATE TABLE GLPREF (FVersion SMALLINT); INSERT INTO GLPREF VALUES (288);");
                      return f;
                  },
                  288, true, "Larch", "CorvaneLarch系统Windows版1.20"},
        ProbeCase{"format_512_with_both_account_pairs",
                  [](AccountSetVersion& t) {
                      return SetOfFormat(t, 512, ", FAssetAc TEXT(15), FDeprAc TEXT(15), FARAc TEXT(15), FAPAc TEXT(15)",
                                         Value());
                  },
                  768, false, "Gorse", "Corvane财务软件Gorse3.00"},
        ProbeCase{"format_512_with_asset_pair",
                  [](AccountSetVersion& t) {
                      return SetOfFormat(t, 512, ", FAssetAc TEXT(15), FDeprAc TEXT(15)", Value());
                  },
                  592, false, "Cobalt", "Corvane财务软件Cobalt2.50"},
        ProbeCase{"format_512_plain", [](AccountSetVersion& t) { return SetOfFormat(t, 512, "", Value()); }, 512,
                  false, "Larch", "CorvaneLarch系统Windows版2.00"},
        ProbeCase{"format_787_program_15", [](AccountSetVersion& t) { return SetOfFormat(t, 787, "", 15); }, 611,
                  false, "Cobalt", "Corvane财务软件Cobalt2.63"},
        ProbeCase{"format_800_program_1", [](AccountSetVersion& t) { return SetOfFormat(t, 800, "", 1); }, 544,
                  false, "Larch", "CorvaneLarch系统Windows版2.20"},
        ProbeCase{"format_800_other_program", [](AccountSetVersion& t) { return SetOfFormat(t, 800, "", 22); }, -1,
                  false, "LarchDOS版", "CorvaneLarch系统DOS版1515.1515"},
        ProbeCase{"stock_table_with_type",
                  [](AccountSetVersion& t) {
                      // Program 1 gave the Larch kind at format 800; at 1024 with a stock table
                      // that has FType the kind is Heron, and the version stays 1024 (0x400).
                      const QString f = SetOfFormat(t, 1024, "", 1);
                      EXPECT_TRUE(t.open(f)->exec("CREATE TABLE ICStock (FItemID TEXT(20), FType SMALLINT)"));
                      return f;
                  },
                  1024, false, "Heron", "Corvane财务软件Heron4.00"}),
    [](const auto& info) { return std::string(info.param.name); });

// There is no "/" in the path, so cutting off the file name leaves nothing. Callers must expect an
// empty path back.
TEST_F(AccountSetVersion, PathWithoutFolderGivesZeroAndAnEmptyPath) {
    QString bare = QStringLiteral("nosuch.AIS");
    EXPECT_EQ(admin::DetectAccountSetVersion(bare), 0);
    EXPECT_TRUE(bare.isEmpty());
}

TEST_F(AccountSetVersion, VersionDigitsReadTheNumberAsHexDigits) {
    EXPECT_EQ(admin::VersionDigits(1280), "5.00");
    // 787 is 0x313: the 3 goes before the point, 1 and 3 after it.
    EXPECT_EQ(admin::VersionDigits(787), "3.13");
    // 64 is 0x40, written as one digit without a point, as the DOS versions are.
    EXPECT_EQ(admin::VersionDigits(64), "4");
    EXPECT_EQ(admin::VersionDigits(0x1500), "15.00");  // the top digit is written before the second
}

// ---- the strict check ------------------------------------------------------

struct CheckCase {
    const char* name;
    // May hold several statements, since it runs as a script; empty leaves the set as the upgrade
    // made it.
    const char* sql;  // run on an upgraded template-made set before the check
    int want;
    // Separate from the result: a field of the wrong type or with a NULL is shown in a box while
    // the check may still return Ok.
    const char* box;  // the diagnostic text, or nullptr for none
    // Defaults to false, so a row names it only when it needs the extra checks.
    bool drift = false;
};
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class AccountSetCheck : public AccountSetVersion, public testing::WithParamInterface<CheckCase> {};

TEST_P(AccountSetCheck, ResultAndDiagnostics) {
    const CheckCase& c = GetParam();
    const QString file = upgradedSet();
    auto db = open(file);
    // True for any text but the empty one: it looks at the first character.
    if (*c.sql) {
        ASSERT_TRUE(db->execScript(QString::fromUtf8(c.sql)));
    }
    // A global that the check reads. It is put back straight after the call and before the
    // assertions on the boxes, because a failed ASSERT leaves the test and later tests would then
    // run with it on.
    admin::DriftRegime = c.drift;
    EXPECT_EQ(admin::CheckAccountSetVersion(*db), c.want);
    admin::DriftRegime = false;
    if (c.box) {
        // An ASSERT, since the lines below read the first box and must not run without one.
        ASSERT_EQ(ui.boxes().size(), 1u);
        EXPECT_EQ(ui.boxes()[0].prompt, QString::fromUtf8(c.box));
        EXPECT_EQ(ui.boxes()[0].style, 64);
        EXPECT_EQ(ui.boxes()[0].title, "信息提示");
    } else {
        EXPECT_TRUE(ui.boxes().empty()) << ui.boxes()[0].prompt.toStdString();
    }
}

// The set's own format is 1280, so 1281 and 1279 lie just beside it. The kind is judged before the
// version: Heron with 1281 gives OtherKind, not Newer. Periods compare by year first: 2023/12 is
// before 2024/1 although 12 is more than 1, and a current period equal to the start passes. Level
// lengths must rise strictly, so 4, 6, 6, 8 fails at the third, and 16 is over the limit of 15. A
// NULL kind passes, an empty one does not.
INSTANTIATE_TEST_SUITE_P(
    Sets, AccountSetCheck,
    testing::Values(
        CheckCase{"current_set_passes", "", Ok, nullptr},
        CheckCase{"newer_format", "UPDATE GLPref SET FDbVersion = 1281", Newer, nullptr},
        CheckCase{"older_format", "UPDATE GLPref SET FDbVersion = 1279", OtherKind, nullptr},
        CheckCase{"other_kind_whatever_the_version", "UPDATE GLPref SET FDBName = 'Heron', FDbVersion = 1281",
                  OtherKind, nullptr},
        CheckCase{"accepted_other_kind_name", "UPDATE GLPref SET FDBName = 'Gorse'", Ok, nullptr},
        CheckCase{"null_kind_passes", "UPDATE GLPref SET FDBName = NULL", Ok, nullptr},
        CheckCase{"empty_kind_does_not", "UPDATE GLPref SET FDBName = ''", OtherKind, nullptr},
        CheckCase{"program_version_22", "UPDATE GLPref SET FProgramVersion = 22", NotAnAccountSet, nullptr},
        CheckCase{"program_version_31", "UPDATE GLPref SET FProgramVersion = 31", Ok, nullptr},
        CheckCase{"program_version_empty", "UPDATE GLPref SET FProgramVersion = NULL", Ok, nullptr},
        CheckCase{"no_parameter_row", "DELETE FROM GLPref", NotAnAccountSet, nullptr},
        CheckCase{"start_period_zero", "UPDATE GLPref SET FstartPeriod = 0", NotAnAccountSet, nullptr},
        CheckCase{"year_begin_month_zero", "UPDATE GLPref SET FAcctYearBeginMonth = 0", NotAnAccountSet, nullptr},
        CheckCase{"current_period_before_start",
                  "UPDATE GLPref SET FStartYear = 2024, FstartPeriod = 3, FCurrYear = 2024, FCurrPeriod = 2",
                  NotAnAccountSet, nullptr},
        CheckCase{"current_year_before_start",
                  "UPDATE GLPref SET FStartYear = 2024, FstartPeriod = 1, FCurrYear = 2023, FCurrPeriod = 12",
                  NotAnAccountSet, nullptr},
        CheckCase{"current_period_is_the_start",
                  "UPDATE GLPref SET FStartYear = 2024, FstartPeriod = 3, FCurrYear = 2024, FCurrPeriod = 3", Ok,
                  nullptr},
        CheckCase{"level_lengths_must_grow",
                  "UPDATE GLPref SET FAcLevels = 4, fAcLen1 = 4, FAcLen2 = 6, FAcLen3 = 6, FAcLen4 = 8",
                  NotAnAccountSet, nullptr},
        CheckCase{"level_length_above_15", "UPDATE GLPref SET FAcLevels = 3, FAcLen3 = 16", NotAnAccountSet,
                  nullptr},
        CheckCase{"seven_levels", "UPDATE GLPref SET FAcLevels = 7", NotAnAccountSet, nullptr},
        // Lengths beyond the set's levels are not looked at.
        CheckCase{"unused_level_lengths_ignored", "UPDATE GLPref SET FAcLevels = 2, FAcLen3 = 0, FAcLen4 = NULL",
                  Ok, nullptr},
        // A field that fails its check is shown and the check goes on.
        CheckCase{"null_cash_account_shown", "UPDATE GLPref SET FCashAc = NULL", Ok, "GLPref20101015150True"},
        CheckCase{"wrong_type_shown",
                  "ALTER TABLE GLPref RENAME COLUMN FCurrYear TO FOldCurrYear;"
                  "ALTER TABLE GLPref ADD COLUMN FCurrYear INTEGER;"
                  "UPDATE GLPref SET FCurrYear = FOldCurrYear",
                  Ok, "GLPref543420False"},
        CheckCase{"depreciation_flags_unchecked_outside_drift", "UPDATE GLPref SET FDeprDiffer = NULL", Ok,
                  nullptr},
        CheckCase{"depreciation_flags_checked_in_drift", "UPDATE GLPref SET FDeprDiffer = NULL", Ok,
                  "GLPref4211110True", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccountSetVersion, KestrelIsRewrittenToPlumeAndPasses) {
    const QString file = upgradedSet();
    auto db = open(file);
    ASSERT_TRUE(db->exec("UPDATE GLPref SET FDBName = ?", {"Kestrel"}));
    EXPECT_EQ(admin::CheckAccountSetVersion(*db), Ok);
    // Read from the database again: the check itself writes the new name, so it is not a read-only
    // call.
    EXPECT_EQ(db->scalar("SELECT FDBName FROM GLPref")->toText(), "Plume");
}

TEST_F(AccountSetVersion, TemplateBeforeUpgradePassesWithItsNullKindName) {
    auto db = open(newSet());
    // Makes sure the template still has NULL here; otherwise the test would pass without touching
    // that case.
    EXPECT_TRUE(db->scalar("SELECT FDBName FROM GLPref")->isNull());
    EXPECT_EQ(admin::CheckAccountSetVersion(*db), Ok);
    EXPECT_TRUE(ui.boxes().empty());
}

// Another workstation writing holds the file past the wait: the set is busy,
// which must not read as a file that is no account set; the caller's own
// error stays as it was.
TEST_F(AccountSetVersion, SetLockedByAnotherWriterIsBusyNotBroken) {
    const QString file = upgradedSet();
    Db::Options quick;
    // Keeps the wait for the lock to 50 ms, so that the busy result comes quickly.
    quick.busyTimeoutMs = 50;
    // Opened before the writer takes its lock, so that the check meets the lock and not the
    // opening.
    auto probe = Db::open(file, quick);
    ASSERT_TRUE(probe.ok());
    auto writer = open(file);
    // Shuts out other connections until the COMMIT below.
    ASSERT_TRUE(writer->exec("BEGIN EXCLUSIVE"));
    // A mark to find again: the check must not leave its own lock error in place of it.
    SetCurrentError(1, QStringLiteral("earlier"));
    EXPECT_EQ(admin::CheckAccountSetVersion(**probe), admin::VersionCheck::Busy);
    EXPECT_EQ(CurrentError().text, QStringLiteral("earlier"));
    ASSERT_TRUE(writer->exec("COMMIT"));
    // The same connection passes once the lock is gone, so a busy answer has no lasting effect and
    // the caller may simply try again.
    EXPECT_EQ(admin::CheckAccountSetVersion(**probe), Ok);
}

TEST_F(AccountSetVersion, DatabaseWithoutParametersIsNoAccountSet) {
    // A sound database that can be read but has no GLPref. This must give NotAnAccountSet, where
    // the locked set above gives Busy.
    auto db = open(databaseWith("other.db", "CREATE TABLE T (a INTEGER)"));
    EXPECT_EQ(admin::CheckAccountSetVersion(*db), NotAnAccountSet);
}

}  // namespace
}  // namespace qb::test
