#include "admin/account_set.h"
#include "admin/admin_globals.h"
#include "assets/changedoc/change_check.h"
#include "assets/changedoc/change_save.h"
#include "assets/changedoc/change_voucher.h"
#include "assets/code_tables.h"
#include "basedata/item_maintenance.h"
#include "db/upgrade/upgrade_log.h"
#include "opening/init_enable.h"
#include "voucher/store/voucher_hooks.h"
#include "voucher/store/voucher_store.h"
#include "voucher/voucher_handover.h"
#include "admin/logon.h"
#include "admin/manager_db.h"
#include "admin/password.h"
#include "admin/users_groups.h"
#include "common/app_session.h"
#include "common/ui_service.h"
#include <QFile>
#include "db/current_db.h"
#include "db/glpref.h"
#include "tests/admin/admin_fixture.h"

#include <QColor>

namespace qb::admin {
namespace {

using test::AdminFixture;
namespace MsgResult = common::MsgResult;

QStringList logRows(Db& db) {
    QStringList rows;
    auto q = db.prepare("SELECT FFunctionID, FStatement FROM GLLog ORDER BY FLogID");
    while (q && q->next().valueOr(false))
        rows << q->getText(0) + ":" + QString::number(q->getInt(1));
    return rows;
}

TEST_F(AdminFixture, TemplateSetUpgradesOnFirstOpeningAndFillsTheSession) {
    const QString file = newSet();
    ASSERT_TRUE(OpenAccountSet(file, true));
    ASSERT_TRUE(IsAccountSetOpen());
    EXPECT_EQ(CurrentAccountSetPath(), file);
    // The template has no rights row for the user yet: the opening says so
    // and goes on.
    ASSERT_FALSE(ui.boxes().empty());
    EXPECT_TRUE(ui.prompts().join("|").contains(QString::fromUtf8("中没有发现您的授权信息")));

    Db& db = *db::CurrentDb();
    EXPECT_EQ(logRows(db), (QStringList{"A002:1", "A002:3"}));
    EXPECT_EQ(db.scalar("SELECT LastAppWriterID FROM GLPref")->toInt(), 20060418);
    EXPECT_EQ(db.scalar("SELECT FDBName FROM GLPref")->toText(), "Plume");

    const common::AppSession& s = common::CurrentSession;
    EXPECT_EQ(s.codeLevels, 3);
    EXPECT_EQ(s.codeLengths[0], 3);
    EXPECT_EQ(s.codeLengths[1], 5);
    EXPECT_EQ(s.codeLengths[2], 7);
    EXPECT_EQ(s.baseCurrency, "RMB");
    EXPECT_EQ(s.depreciationOn, -1);
    EXPECT_EQ(s.userNumber, 0);
    EXPECT_FALSE(AcctRightsOn);

    // The second opening needs no upgrade and asks nothing.
    ui.clearRecords();
    ASSERT_TRUE(OpenAccountSet(file, true));
    EXPECT_EQ(logRows(*db::CurrentDb()).size(), 4);
}

struct RefusalCase {
    const char* name;
    const char* setup;     // SQL run on the file before opening
    const char* message;   // a part of the one message shown
    bool logsFailure;      // "A002" state 4 in the refused file
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class OpenRefusal : public AdminFixture, public testing::WithParamInterface<RefusalCase> {};

TEST_P(OpenRefusal, RefusesWithItsMessageAndOpensNothing) {
    const RefusalCase& c = GetParam();
    const QString file = newSet();
    execOn(file, QString::fromUtf8(c.setup));
    EXPECT_FALSE(OpenAccountSet(file, true));
    EXPECT_FALSE(IsAccountSetOpen());
    ASSERT_EQ(ui.boxes().size(), 1u) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(ui.lastBox().prompt.contains(QString::fromUtf8(c.message)))
        << ui.lastBox().prompt.toStdString();
    auto db = open(file);
    EXPECT_EQ(logRows(*db), c.logsFailure ? QStringList{"A002:4"} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(
    Checks, OpenRefusal,
    testing::Values(
        RefusalCase{"newer_format", "UPDATE GLPref SET FDbVersion = 1281",
                    "的账套文件。请使用较新版本的Quillbook财务软件。", true},
        RefusalCase{"older_format", "UPDATE GLPref SET FDbVersion = 1279, FDBName = 'Plume'", "的账套文件，请进行账套升级!", false},
        // The kinds and layouts below are what sets of other programs or
        // damaged files carry; no save of this program writes them.
        RefusalCase{"other_kind", "UPDATE GLPref SET FDBName = 'Heron'", "不能用Quillbook财务软件打开!", false},
        RefusalCase{"levels_not_growing", "UPDATE GLPref SET FAcLevels = 4, fAcLen1 = 4, FAcLen2 = 6, "
                                          "FAcLen3 = 6, FAcLen4 = 8",
                    "”不是一个Quillbook财务软件账套文件，或者账套文件存在错误。", false},
        RefusalCase{"code_too_long", "UPDATE GLPref SET FAcLevels = 1, fAcLen1 = 16",
                    "账套文件存在错误。", false},
        RefusalCase{"user_unknown", "CREATE TABLE SysUsers (FUser TEXT(16) PRIMARY KEY, FbinPWD TEXT(128), "
                                    "FCashFlow SMALLINT, FbinPID BLOB, FRole SMALLINT)",
                    "您当前的用户账号没有被账套文件", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdminFixture, PasswordMustMatchTheDigestOfTheLogon) {
    const QString file = newSet();
    ASSERT_TRUE(OpenAccountSet(file, true));  // creates SysUsers, upgrades
    DetachAccountSet();
    const QByteArray digest = HashPassword("secret");
    execOn(file, "UPDATE SysUsers SET FbinPWD = ? WHERE FUser = 'Manager'", {digest});

    // No digest held: only the empty password would do.
    ui.clearRecords();
    EXPECT_FALSE(OpenAccountSet(file, true));
    EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8("当前准备用来打开账套的密码错误或没有通过指定账套的身份检测。"));

    // The digest the logon verified against this row opens it.
    common::CurrentSession.FbinPWD = digest;
    EXPECT_TRUE(OpenAccountSet(file, true));
}

TEST_F(AdminFixture, OldFormat1024IsRaisedAndKestrelBecomesPlume) {
    const QString file = newSet();
    execOn(file, "UPDATE GLPref SET FDbVersion = 1024");
    execOn(file, "UPDATE GLPref SET FDBName = 'Kestrel'");
    ASSERT_TRUE(OpenAccountSet(file, true));
    EXPECT_EQ(db::GetPref(0).toInt(), 1280);
    auto db = open(file);
    EXPECT_EQ(db->scalar("SELECT FDBName FROM GLPref")->toText(), "Plume");
}

TEST_F(AdminFixture, RefusedUpgradeLeavesTheOpenSetAsItWas) {
    const QString first = newSet("first.AIS");
    ASSERT_TRUE(OpenAccountSet(first, true));
    const QString second = newSet("second.AIS");
    execOn(second, "ALTER TABLE GLPref ADD COLUMN LastAppWriterID INTEGER");
    execOn(second, "UPDATE GLPref SET LastAppWriterID = 20000101");
    ui.clearRecords();
    ui.answer({MsgResult::Ok, MsgResult::No});  // the missing rights row, then the upgrade
    EXPECT_FALSE(OpenAccountSet(second, true));
    EXPECT_TRUE(ui.lastBox().prompt.startsWith(QString::fromUtf8("系统将对正在打开的账套进行升级")));
    EXPECT_TRUE(IsAccountSetOpen());
    EXPECT_EQ(CurrentAccountSetPath(), first);
}

TEST_F(AdminFixture, DamagedFileAsksForRepairAndReportsAFailedOne) {
    const QString file = path("broken.AIS");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    ui.answer(MsgResult::Yes);
    EXPECT_FALSE(OpenAccountSet(file, true));
    ASSERT_EQ(ui.boxes().size(), 2u);
    EXPECT_TRUE(ui.boxes()[0].prompt.endsWith(QString::fromUtf8("是否对账套文件进行修复？")));
    EXPECT_EQ(ui.boxes()[1].prompt, QString::fromUtf8("修复账套失败，无法打开指定的账套文件。"));
}

}  // namespace
}  // namespace qb::admin

namespace qb::admin {
namespace {

// The logon after a restart proposes the set last worked in and its user,
// also when that set was made and opened through the logon's New (which
// marks no last user): closing the set marks its user.
TEST_F(AdminFixture, TheNextLogonProposesTheSetClosedLast) {
    InitPasswordHashing();
    const QString sample = createSet(QStringLiteral("sample.AIS"));
    const QString made = createSet(QStringLiteral("made.AIS"));
    ASSERT_TRUE(logOnAndOpen(sample, QStringLiteral("Manager")));
    NewUser clerk;
    clerk.name = QStringLiteral("clerk");
    clerk.securityCode = QStringLiteral("12345");
    clerk.group = 1;
    clerk.lastDb = sample;
    ASSERT_TRUE(AddUser(*db::CurrentDb(), ManagerDb(), clerk));
    CloseCurrentAccountSet(true, true);
    ASSERT_TRUE(logOnAndOpen(sample, QStringLiteral("clerk")));
    CloseCurrentAccountSet(true, true);

    // The New road: the manager database's administrator, no logon mark.
    VerifiedUser manager;
    ASSERT_TRUE(ReadVerifiedUser(*ManagerDb(), QStringLiteral("Manager"), &manager));
    ApplyVerifiedUser(manager);
    ASSERT_TRUE(OpenAccountSet(made, true));
    CloseCurrentAccountSet(true, true);

    QString user, set;
    ASSERT_TRUE(LastLogon(&user, &set));
    EXPECT_EQ(user, QStringLiteral("Manager"));
    EXPECT_EQ(set, made);
    EXPECT_EQ(ManagerDb()->scalar(QStringLiteral("SELECT count(*) FROM SysUsers WHERE FLastUser = 1"))->toInt(), 1);
}

// An earlier build deleted only the card of an asset whose addition voucher
// was deleted, and left its balance rows, splits and currencies: the asset
// stayed in the depreciation run, the close and the reports.  Opening such
// a set removes them and names the asset in the upgrade's log; the other
// assets keep every row.
class OrphanAssetRows : public AdminFixture {
protected:
    struct QuietReporter : opening::EnableReporter {
        void setStatus(const QString&) override {}
        void setRange(int) override {}
        void setValue(int) override {}
        bool cancelRequested() override { return false; }
        void setMessage(const QString& text, const QColor&) override { message = text; }
        QString message;
    };

    void SetUp() override {
        AdminFixture::SetUp();
        file = createSet(QStringLiteral("orphans.AIS"), -1);
        ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
        db = db::CurrentDb();
        QuietReporter reporter;
        ASSERT_TRUE(opening::EnableAccountSet(*db, reporter)) << reporter.message.toStdString();
        basedata::ItemRecord dept;
        dept.classId = 2;
        dept.code = QStringLiteral("01");
        dept.name = QString::fromUtf8("一车间");
        ASSERT_TRUE(basedata::AddItem(*db, dept).ok());
        auto category = assets::SaveCategory(*db, 0, QString::fromUtf8("机器设备"), 1, 0);
        ASSERT_TRUE(category.ok() && category->saved);
        categoryId = category->id;
        auto bought = assets::SaveChangeMethod(*db, 0, 0, QString::fromUtf8("购入"), QStringLiteral("1002"),
                                               QString::fromUtf8("转"), QString::fromUtf8("购入固定资产"));
        ASSERT_TRUE(bought.ok() && bought->saved);
        alterId = bought->id;
        ui.clearRecords();
    }
    void TearDown() override {
        voucher::SetVoucherStoreHooks(savedHooks);
        AdminFixture::TearDown();
    }

    // An addition of the asset through its document's save, with its voucher.
    void add(const QString& id) {
        assets::ChangeContext ctx = assets::ReadChangeContext(*db, false, true);
        ctx.user = common::CurrentSession.userName;
        assets::ChangeBatch batch;
        assets::AssetChangeRecord& r = batch.add(QDate(2024, 1, 20), ctx.baseCy);
        r.FAssetID = id;
        r.FAssetName = QString::fromUtf8("车床") + id;
        r.FAssetAcID = QStringLiteral("1601");
        r.FDeprAcID = QStringLiteral("1602");
        r.FGroupID = categoryId;
        r.FDeptObjID = QStringLiteral("01");
        r.expense = {QStringLiteral("6602"), 0, QString(), 100};
        r.FLife = 60;
        r.FExchrate = QStringLiteral("1");
        r.FOrgVal = r.FOrgValFor = Money::units(1200);
        r.FFormularyType = 0;
        r.FAlterID = alterId;
        const assets::ChangeKind kind{assets::ChangeMode::New, 0};
        ASSERT_TRUE(assets::ValidateAssetDocument(*db, ctx, kind, assets::FAChangeKey{}, r).ok)
            << ui.prompts().join("|").toStdString();
        ASSERT_TRUE(assets::CheckBatchAssetCodes(*db, kind, batch).ok);
        voucher::SharedVoucherHeader = {};
        voucher::SharedVoucherEntries.clear();
        assets::AssetVoucherBuilder builder(*db, ctx, voucher::SharedVoucherHeader, voucher::SharedVoucherEntries);
        builder.setDocument(&batch, assets::ChangeMode::New, 0);
        builder.rebuild();
        assets::ChangeSave save{batch, assets::ChangeMode::New, 0, assets::FAChangeKey{}, voucher::SharedVoucherHeader,
                                voucher::SharedVoucherEntries, QString()};
        ASSERT_TRUE(assets::SaveAssetDocument(*db, ctx, save)) << ui.prompts().join("|").toStdString();
        ASSERT_TRUE(save.voucherSaved);
    }

    // What the earlier build did when the addition's voucher was deleted
    // from the voucher journal: the voucher and its documents went, and of
    // the asset only its card.
    void deleteAsAnEarlierBuildDid(const QString& id) {
        auto key = db->prepare("SELECT FGroup, FNum FROM FAVch WHERE FPeriod = 1 AND FType = 0 AND FAssetID = ?");
        ASSERT_TRUE(key.ok());
        key->bind(1, id);
        ASSERT_TRUE(key->next().valueOr(false));
        const QString group = key->getText(0);
        const int number = int(key->getInt(1));
        key->reset();
        voucher::VoucherStoreHooks earlier = savedHooks;
        earlier.deleteAssetLinkedVouchers = [](Db& set, const QString& asset, const voucher::VoucherId&) {
            return set.exec("DELETE FROM FACard WHERE FAssetID = ?", {asset}).ok();
        };
        voucher::SetVoucherStoreHooks(earlier);
        ASSERT_TRUE(voucher::DeleteVoucher(*db, 1, group, number, true, false, true, true))
            << ui.prompts().join("|").toStdString();
        voucher::SetVoucherStoreHooks(savedHooks);
    }

    // "table:rows" of the asset's rows in the tables kept under its code.
    QString rowsOf(const QString& id) {
        QStringList out;
        for (const char* t : {"FACard", "FABal", "FABalDept", "FABalExpense", "FABalFor"}) {
            auto n = db::CurrentDb()->scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE FAssetID = ?").arg(t), {id});
            out << QString::fromLatin1(t) + QLatin1Char(':') + QString::number(n ? n->toInt() : -1);
        }
        return out.join(QLatin1Char(' '));
    }
    QStringList logLines() {
        QFile log(db::UpgradeLogPath());
        if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QString file;
    Db* db = nullptr;
    int categoryId = 0;
    int alterId = 0;
    voucher::VoucherStoreHooks savedHooks = voucher::StoreHooks();
};

TEST_F(OrphanAssetRows, OpeningASetRemovesTheRowsOfAssetsWithoutACardAndLogsThem) {
    add(QStringLiteral("A01"));
    add(QStringLiteral("A02"));
    ASSERT_FALSE(HasFatalFailure());
    const QString kept = rowsOf(QStringLiteral("A01"));
    EXPECT_EQ(kept.toStdString(), "FACard:1 FABal:2 FABalDept:2 FABalExpense:2 FABalFor:3");
    deleteAsAnEarlierBuildDid(QStringLiteral("A02"));
    ASSERT_FALSE(HasFatalFailure());
    // The state the earlier build left: no card, every other row.
    EXPECT_EQ(rowsOf(QStringLiteral("A02")).toStdString(), "FACard:0 FABal:2 FABalDept:2 FABalExpense:2 FABalFor:3");

    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(rowsOf(QStringLiteral("A02")).toStdString(), "FACard:0 FABal:0 FABalDept:0 FABalExpense:0 FABalFor:0");
    EXPECT_EQ(rowsOf(QStringLiteral("A01")), kept);
    QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 1) << lines.join("\n").toStdString();
    EXPECT_TRUE(lines.front().contains(file));
    EXPECT_TRUE(lines.front().contains(QString::fromUtf8("固定资产“A02”的卡片已不存在，已删除其余额记录（期间 0、1）")))
        << lines.front().toStdString();

    // Nothing is left for the next opening to remove or log.
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager")));
    EXPECT_EQ(logLines().size(), 1);
    EXPECT_EQ(rowsOf(QStringLiteral("A01")), kept);
}

}  // namespace
}  // namespace qb::admin
