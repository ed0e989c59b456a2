// Custom reports from another account set: only an administrator of both
// sets imports them, every refusal leaves the reports of the open set as
// they were, and the source's password is checked as the source holds it
// when the user has typed it.
#include "tests/exchange/exchange_fixture.h"

#include "admin/access_manager.h"
#include "admin/account_set.h"
#include "admin/manager_db.h"
#include "admin/users_groups.h"
#include "db/current_db.h"
#include "common/commands/command_table.h"
#include "common/ui_service.h"
#include "exchange/description_import.h"
#include "exchange/report_import.h"
#include "exchange/source_set.h"
#include "platform/spreadsheet/sheet.h"
#include "platform/sql/db.h"
#include "reports/report_admin.h"
#include "reports/report_storage.h"

#include <functional>
#include <gtest/gtest.h>

namespace qb::exchange {
namespace {

constexpr char kFailed[] = "引入报表不成功, 请检查源账套是否正确。";

class ReportImport : public test::ExchangeFixture {
protected:
    void SetUp() override {
        ExchangeFixture::SetUp();
        saveReport(QStringLiteral("月报"), QStringLiteral("收入"));
        saveReport(QStringLiteral("季报"), QStringLiteral("=1+2"));
        openSet(target);
        saveReport(QStringLiteral("月报"), QStringLiteral("本账套"));
        SetSourceSetChooser([this](const QString&) { return source; });
        SetSourcePasswordAsker([this](const QString&) {
            if (whileAsked)
                whileAsked();
            return password;
        });
        ui.clearRecords();
    }
    void TearDown() override {
        SetSourceSetChooser({});
        SetSourcePasswordAsker({});
        ExchangeFixture::TearDown();
    }
    // A report saved as the report window saves it.
    void saveReport(const QString& name, const QString& a1) {
        spreadsheet::Sheet sheet;
        sheet.setRowCount(3);
        sheet.setColCount(3);
        sheet.setCellFormula(1, 1, a1);
        sheet.setSpreadName(name);
        auto saved = reports::SaveReport(*db, sheet, 1);
        ASSERT_TRUE(saved.ok()) << saved.error().text.toStdString();
    }
    // Everything the import may write, row by row.
    QStringList reportRows() {
        QStringList out;
        for (const char* sql : {"SELECT FRptID, FRptName, hex(FRptData), hex(FPrinterData) FROM GLRpt ORDER BY FRptID",
                                "SELECT FRptID, FRow, FCol, FCellName FROM GLRptCells ORDER BY 1, 2, 3",
                                "SELECT FRptID, FRow, FCol, FCellText FROM GLRptCellData ORDER BY 1, 2, 3",
                                "SELECT FRptID, hex(FbinUser), FRight FROM GLRptRight ORDER BY 1, 2"}) {
            auto q = db->prepare(QString::fromLatin1(sql));
            EXPECT_TRUE(q.ok()) << sql;
            if (!q)
                continue;
            (void)q->forEach([&] {
                QStringList row;
                for (int i = 0; i < q->columnCount(); ++i)
                    row << q->value(i).toText();
                out << row.join(u'|');
            });
        }
        return out;
    }
    QList<int> logStates() {
        QList<int> out;
        auto q = db->prepare("SELECT FStatement FROM GLLog WHERE FFunctionID = 'K004' ORDER BY rowid");
        EXPECT_TRUE(q.ok());
        if (q)
            (void)q->forEach([&] { out << int(q->getInt(0)); });
        return out;
    }
    // A user of the open set made through the users window's rules, then
    // logged on in place of Manager.
    void logOnAs(const QString& name, int group, const std::set<admin::AccessTriple>& rights = {}) {
        admin::NewUser user;
        user.name = name;
        user.group = group;
        auto added = admin::AddUser(*db, admin::ManagerDb(), user);
        ASSERT_TRUE(added.ok()) << added.error().text.toStdString();
        if (!rights.empty()) {
            auto subject = admin::UserSubject(*db, name);
            ASSERT_TRUE(subject.ok());
            auto saved = admin::SaveAccess(*db, *subject, rights, {});
            ASSERT_TRUE(saved.ok()) << saved.error().text.toStdString();
        }
        admin::DetachAccountSet();
        ASSERT_TRUE(logOnAndOpen(target, name)) << ui.prompts().join("|").toStdString();
        db = db::CurrentDb();
        ui.clearRecords();
    }
    QStringList prompts() const {
        QStringList out;
        for (const QString& p : ui.prompts())
            out << QString(p).remove(QStringLiteral("\r\n"));
        return out;
    }

    std::optional<QString> password = QString();
    std::function<void()> whileAsked;
};

TEST_F(ReportImport, AnAdministratorOfBothSetsImportsEveryReport) {
    ASSERT_TRUE(StartReportImport()) << prompts().join("|").toStdString();
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("引入报表成功。")});
    EXPECT_EQ(ui.lastBox().title, QStringLiteral("信息提示"));
    EXPECT_EQ(ui.beeps(), 1);
    EXPECT_EQ(logStates(), QList<int>({1, 3}));
    for (const char* name : {"月报", "月报_001", "季报"}) {
        const std::int64_t id = count("SELECT FRptID FROM GLRpt WHERE FRptName = ?", {QString::fromUtf8(name)});
        EXPECT_GT(id, 0) << name;
        EXPECT_EQ(count("SELECT FRight FROM GLRptRight WHERE FRptID = ? AND FbinUser = ?",
                        {id, common::CurrentSession.FbinPID}),
                  15)
            << name;
    }
}

// A source of an earlier release has no report kind yet (the column comes
// with the upgrade, which tells the balance sheet and the income statement
// by their names): its custom reports arrive all the same, its two standard
// reports stay its own.
TEST_F(ReportImport, ASourceOfAnEarlierReleaseWithoutReportKindsGivesItsReports) {
    openSet(source);
    saveReport(QStringLiteral("资产负债表"), QStringLiteral("资产"));
    saveReport(QStringLiteral("利润表"), QStringLiteral("利润"));
    openSet(target);
    {
        auto old = open(source);
        ASSERT_TRUE(old);
        ASSERT_TRUE(old->exec("ALTER TABLE GLRpt DROP COLUMN FRptType").ok());
        ASSERT_TRUE(old->exec("UPDATE GLPref SET FDbVersion = 787, FProgramVersion = 1").ok());
    }
    ui.clearRecords();
    ASSERT_TRUE(StartReportImport()) << prompts().join("|").toStdString();
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("引入报表成功。")});
    EXPECT_EQ(logStates(), QList<int>({1, 3}));
    QStringList custom;
    auto q = db->prepare("SELECT FRptName FROM GLRpt WHERE coalesce(FRptType, 0) = 0 ORDER BY FRptName");
    ASSERT_TRUE(q.ok());
    ASSERT_TRUE(q->forEach([&] { custom << q->getText(0); }).ok());
    EXPECT_EQ(custom, (QStringList{QStringLiteral("季报"), QStringLiteral("月报"), QStringLiteral("月报_001")}));
    const std::int64_t id = count("SELECT FRptID FROM GLRpt WHERE FRptName = ?", {QStringLiteral("月报_001")});
    EXPECT_EQ(count("SELECT FRight FROM GLRptRight WHERE FRptID = ? AND FbinUser = ?", {id, common::CurrentSession.FbinPID}),
              15);
    EXPECT_GT(count("SELECT count(*) FROM GLRptCells WHERE FRptID = ?", {id}) +
                  count("SELECT count(*) FROM GLRptCellData WHERE FRptID = ?", {id}),
              0);
}

// The navigator's import submenu reaches the same import (报表(&R)).
TEST_F(ReportImport, TheNavigatorsImportMenuRunsIt) {
    RegisterReportImportCommand();  // as the program's command table does
    const common::NavigatorCommand* c = common::FindNavigatorCommand(QStringLiteral("mnuImpRpt"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->caption, QStringLiteral("从其他账套引入报表(&R)..."));
    ASSERT_TRUE(common::RunGroupCommand(QStringLiteral("MAIN"), QStringLiteral("mnuImpRpt")));
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("引入报表成功。")});
    EXPECT_GT(count("SELECT COUNT(*) FROM GLRpt WHERE FRptName = ?", {QStringLiteral("月报_001")}), 0);
}

// Each refusal: its messages, its log states and not one report row
// written.  The clerk holds the right the command asks for (creating
// reports) but is no administrator; the others are administrators here
// whom the source does not accept.
TEST_F(ReportImport, RefusalsWriteNothing) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QStringList messages;
        QList<int> log;
    };
    const QString mismatch = QString::fromUtf8(kPasswordMismatchText);
    const QString failed = QString::fromUtf8(kFailed);
    const std::vector<Case> cases = {
        {"wrong source password", [&] { password = QStringLiteral("猜的"); }, {mismatch, failed}, {1, 2}},
        {"password box cancelled", [&] { password = std::nullopt; }, {failed}, {1, 2}},
        {"role 3 in the source",
         [&] {
             // No road of this program writes a role other than 0 or 1; sets
             // of older programs carry the administrator bit among others.
             execOn(source, "UPDATE SysUsers SET FRole = 3 WHERE FUser = 'Manager'");
         },
         {QStringLiteral("当前的用户账号不是指定账套的管理员。"), failed},
         {1, 2}},
        {"an administrator the source does not know",
         [&] { logOnAs(QStringLiteral("主管"), 0, {{115, 3, 4}}); },
         {failed},
         {1, 2}},
        {"a clerk with the report right",
         [&] { logOnAs(QStringLiteral("会计甲"), 1, {{115, 3, 4}}); },
         {QStringLiteral("会计甲：您不是系统管理员。只有系统管理员才能引入报表。")},
         {1, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openSet(target);
        execOn(source, "UPDATE SysUsers SET FRole = 1 WHERE FUser = 'Manager'");
        password = QString();
        c.arrange();
        ASSERT_TRUE(db->exec("DELETE FROM GLLog").ok());
        const QStringList before = reportRows();
        ui.clearRecords();
        EXPECT_FALSE(StartReportImport());
        EXPECT_EQ(prompts(), c.messages);
        EXPECT_EQ(logStates(), c.log);
        EXPECT_EQ(reportRows(), before);
    }
}

TEST_F(ReportImport, ASourceWithoutReportsIsRefused) {
    openSet(source);
    for (const auto& r : reports::FillReportList(*db))
        ASSERT_TRUE(reports::DeleteReport(*db, r.id).ok());
    openSet(target);
    const QStringList before = reportRows();
    EXPECT_FALSE(StartReportImport());
    EXPECT_EQ(prompts(), QStringList({QStringLiteral("源账套中没有设置报表。"), QString::fromUtf8(kFailed)}));
    EXPECT_EQ(logStates(), QList<int>({1, 2}));
    EXPECT_EQ(reportRows(), before);
}

// What arrives from the source is checked as the program's own saves are:
// an image this program cannot read refuses the import, a name longer than
// a report name may be is cut to 26 characters, and a sheet of the largest
// size with one cell arrives whole.
TEST_F(ReportImport, ImagesAndNamesAreCheckedAsTheyCome) {
    openSet(source);
    {
        spreadsheet::Sheet big;
        big.setRowCount(65535);
        big.setColCount(702);
        big.setCellFormula(65535, 702, QStringLiteral("角"));
        big.setSpreadName(QStringLiteral("大表"));
        ASSERT_TRUE(reports::SaveReport(*db, big, 1).ok());
    }
    saveReport(QStringLiteral("坏表"), QStringLiteral("x"));
    // No save of this program writes either: a damaged or foreign set
    // carries them.
    const QString longName(100000, QLatin1Char('N'));
    ASSERT_TRUE(db->exec("UPDATE GLRpt SET FRptName = ? WHERE FRptName = ?", {longName, QStringLiteral("季报")}).ok());
    ASSERT_TRUE(db->exec("UPDATE GLRpt SET FRptData = ? WHERE FRptName = ?",
                         {QByteArray("QBSHEET\x1a\x01\x00garbage"), QStringLiteral("坏表")})
                    .ok());
    openSet(target);
    const QStringList before = reportRows();
    EXPECT_FALSE(StartReportImport());
    EXPECT_EQ(prompts(), QStringList({QStringLiteral("引入：坏表 出错！"), QString::fromUtf8(kFailed)}));
    EXPECT_EQ(reportRows(), before);

    openSet(source);
    ASSERT_TRUE(reports::DeleteReport(*db, std::int32_t(count("SELECT FRptID FROM GLRpt WHERE FRptName = '坏表'"))).ok());
    openSet(target);
    ui.clearRecords();
    ASSERT_TRUE(StartReportImport()) << prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM GLRpt WHERE FRptName = ?", {longName.left(26)}), 1);
    EXPECT_EQ(count("SELECT max(length(FRptName)) FROM GLRpt"), 26);
    spreadsheet::Sheet arrived;
    arrived.setReportId(std::int32_t(count("SELECT FRptID FROM GLRpt WHERE FRptName = '大表'")));
    ASSERT_TRUE(reports::LoadReportData(*db, arrived));
    EXPECT_EQ(arrived.rowCount(), 65535);
    EXPECT_EQ(arrived.colCount(), 702);
    EXPECT_EQ(arrived.cellFormula(65535, 702), QStringLiteral("角"));
}

constexpr char kPasswordSetVariable[] = "QB_REPORT_IMPORT_PASSWORD_SET";

// The other workstation: this program run again, logged on to the source
// as Manager, changes his password there through the password rule.
class ReportImportChild : public test::ExchangeFixture {};

TEST_F(ReportImportChild, ChangesManagersPassword) {
    const QString file = qEnvironmentVariable(kPasswordSetVariable);
    if (file.isEmpty())
        GTEST_SKIP() << "started by the report import's second-workstation test only";
    openSet(file);
    QByteArray digest;
    EXPECT_EQ(admin::ChangePassword(*db, nullptr, QStringLiteral("Manager"), QString(), QStringLiteral("新密码"),
                                    QStringLiteral("新密码"), &digest),
              admin::PasswordChange::Changed);
}

// The source's administrator changes the user's password there while the
// user types the old one: the password is checked against the source as it
// is after the question, and nothing is imported.
TEST_F(ReportImport, APasswordChangedInTheSourceWhileItIsAskedIsRefused) {
    const QStringList before = reportRows();
    whileAsked = [&] {
        test::RunChild("ReportImportChild.ChangesManagersPassword", {{kPasswordSetVariable, source}});
        whileAsked = {};
    };
    EXPECT_FALSE(StartReportImport());
    EXPECT_EQ(prompts(), QStringList({QString::fromUtf8(kPasswordMismatchText), QString::fromUtf8(kFailed)}));
    EXPECT_EQ(logStates(), QList<int>({1, 2}));
    EXPECT_EQ(reportRows(), before);
    // The new password opens the import.
    password = QStringLiteral("新密码");
    ui.clearRecords();
    EXPECT_TRUE(StartReportImport()) << prompts().join("|").toStdString();
}

}  // namespace
}  // namespace qb::exchange
