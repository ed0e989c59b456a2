// Vouchers from another account set: the source's checks, the voucher
// checks with their ImpVch.Err lines, the duplicate question and its kept
// answers, and a second process saving while the question is open.
#include "tests/exchange/exchange_fixture.h"

#include "basedata/account_maintenance.h"
#include "basedata/currency_maintenance.h"
#include "exchange/description_import.h"
#include "exchange/dlgImportVch.h"
#include "exchange/set_voucher_import.h"
#include "exchange/source_set.h"
#include "platform/sql/db.h"
#include "platform/text/gbk_text.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <deque>
#include <gtest/gtest.h>

namespace qb::exchange {
namespace {

class SetVoucherImport : public test::ExchangeFixture {
protected:
    void SetUp() override {
        ExchangeFixture::SetUp();
        addAccount("100201", QStringLiteral("工行"));
        saveVoucher(QStringLiteral("转"), 1, QDate(2024, 1, 10),
                    {entry("6602", Money::units(100), {}), entry("100201", {}, Money::units(100))});
        saveVoucher(QStringLiteral("转"), 2, QDate(2024, 1, 20),
                    {entry("1122", Money::units(200), {}), entry("1001", {}, Money::units(200))});
        saveVoucher(QStringLiteral("转"), 3, QDate(2024, 2, 5),
                    {entry("1001", Money::units(30), {}), entry("100201", {}, Money::units(30))});
        openSet(target);
        addAccount("100201", QStringLiteral("工行"));
        SetSourceSetChooser([this](const QString&) { return chosen; });
        SetSourcePasswordAsker([this](const QString&) { return password; });
        SetSetVoucherDialogs(
            [this](Db&, const QStringList& groups, SetVoucherRange& r) {
                sourceGroups = groups;
                r = range;
                return true;
            },
            [this](const QString& question) {
                questions << question;
                if (whileOpen)
                    whileOpen();
                if (answers.empty())
                    return QString();
                const QString a = answers.front();
                answers.pop_front();
                return a;
            });
        range.startDate = QDate(2024, 1, 1);
        range.endDate = QDate(2024, 12, 31);
        range.which = SetVoucherRange::All;
        chosen = source;
        ui.clearRecords();
    }
    void TearDown() override {
        SetSourceSetChooser({});
        SetSourcePasswordAsker({});
        SetSetVoucherDialogs({}, {});
        ExchangeFixture::TearDown();
    }
    QStringList errorLines() const {
        QFile f(QFileInfo(target).absoluteDir().filePath("ImpVch.Err"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return FromGbk(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    }

    QString chosen;
    std::optional<QString> password = QString();
    SetVoucherRange range;
    QStringList sourceGroups;
    QStringList questions;
    std::deque<QString> answers;
    std::function<void()> whileOpen;
};

TEST_F(SetVoucherImport, CopiesTheVouchersAndListsTheRefusedOnes) {
    // 1122 has a sub-account here: its voucher is refused.
    addAccount("112201", QStringLiteral("甲类客户"));
    ASSERT_TRUE(StartVoucherImport()) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(sourceGroups.contains(QStringLiteral("转")));
    EXPECT_EQ(errorLines(), QStringList{QStringLiteral("源账套的科目 1122 (应收账款) 在当前账套中不是非明细科目。")});
    const QString summary = ui.prompts().join("|");
    EXPECT_TRUE(summary.contains(QStringLiteral("成功: 2 张"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("不成功: 1 张")));
    EXPECT_TRUE(QString(summary).remove("\r\n").contains(QStringLiteral("结转损益的凭证")));
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch"), 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FPeriod = 1 AND FNum = 1 AND coalesce(FPosted, 0) = 0"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FPeriod = 2 AND FNum = 3"), 2);
    EXPECT_EQ(count("SELECT MAX(FSerialNum) FROM GLVch"), 2);  // this set's next serials
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLLog WHERE FFunctionID = 'K002'"), 2);  // started, succeeded
}

// The source's chart is its own: an entry its account takes there may be
// one this set's account does not.  Every entry passes the checks the
// entry window makes here (an item of the account's class, a currency it
// keeps, quantities only where it keeps them); a voucher that fails is a
// line of ImpVch.Err naming the entry and the window's reason, and is not
// stored.  An item on an account kept here without items is left out, and
// said.
TEST_F(SetVoucherImport, EveryEntryPassesTheEntryWindowsChecksOfThisSet) {
    basedata::CurrencyRecord usd{QStringLiteral("USD"), QStringLiteral("美元"), 7, QStringLiteral("*")};
    auto account = [&](const QString& code, const QString& name, auto change) {
        basedata::AccountRecord r = basedata::ProposeChildAccount(*db, code.left(4));
        r.code = code;
        r.name = name;
        change(r);
        auto added = basedata::AddAccount(*db, r);
        ASSERT_TRUE(added.ok()) << added.error().text.toStdString();
    };
    auto plain = [](basedata::AccountRecord&) {};
    // This set: 112201 kept by customers, 100202 in the base currency,
    // 140301 without quantities, 660201 without items.
    ASSERT_TRUE(basedata::AddCurrency(*db, usd));
    addItem(1, "C01", QStringLiteral("甲公司"));
    addItem(2, "D01", QStringLiteral("行政部"));
    account("112201", QStringLiteral("甲类客户"), [](basedata::AccountRecord& r) { r.classId = 1; });
    account("100202", QStringLiteral("中行"), plain);
    account("140301", QStringLiteral("钢材"), plain);
    account("660201", QStringLiteral("办公费"), plain);
    // The source: the same codes kept otherwise.
    openSet(source);
    execOn(source, "DELETE FROM GLVch");
    ASSERT_TRUE(basedata::AddCurrency(*db, usd));
    addItem(2, "D01", QStringLiteral("行政部"));
    account("112201", QStringLiteral("甲类客户"), plain);
    account("100202", QStringLiteral("中行"), [](basedata::AccountRecord& r) { r.forCy = QStringLiteral("USD"); });
    account("140301", QStringLiteral("钢材"), [](basedata::AccountRecord& r) {
        r.qtyAux = true;
        r.qtyUnit = QStringLiteral("吨");
    });
    account("660201", QStringLiteral("办公费"), [](basedata::AccountRecord& r) { r.classId = 2; });
    saveVoucher(QStringLiteral("转"), 1, QDate(2024, 1, 10),
                {entry("112201", Money::units(10), {}), entry("2202", {}, Money::units(10))});
    auto dollars = entry("100202", Money::units(70), {});
    dollars.FCyID = QStringLiteral("USD");
    dollars.FExchRate = 7;
    dollars.FFcyAmt = Money::units(10);
    saveVoucher(QStringLiteral("转"), 2, QDate(2024, 1, 11), {dollars, entry("2202", {}, Money::units(70))});
    auto steel = entry("140301", Money::units(100), {});
    steel.FQty = 5.0;
    steel.FPrice = Money::units(20);
    saveVoucher(QStringLiteral("转"), 3, QDate(2024, 1, 12), {steel, entry("2202", {}, Money::units(100))});
    auto office = entry("660201", Money::units(30), {});
    office.FClsID = 2;
    office.FObjID = QStringLiteral("D01");
    saveVoucher(QStringLiteral("转"), 4, QDate(2024, 1, 13), {office, entry("1001", {}, Money::units(30))});
    // A base-currency entry whose foreign amount the source holds as
    // 0.104 (no road of this program writes one): it is stored as the
    // amount, and no rounding of 0.104 is said.
    saveVoucher(QStringLiteral("转"), 5, QDate(2024, 1, 14),
                {entry("1001", Money::units(100), {}), entry("2202", {}, Money::units(100))});
    execOn(source, "UPDATE GLVch SET FFcyAmt = 1040 WHERE FNum = 5 AND FEntryID = 0");
    openSet(target);
    ui.clearRecords();

    ASSERT_TRUE(StartVoucherImport()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(errorLines().join("\n").toStdString(),
              QStringList({QStringLiteral("第1条分录：核算项目代码不能为空。该凭证为：转1"),
                           QStringLiteral("第1条分录：科目 100202 不能对该币别进行核算。该凭证为：转2"),
                           QStringLiteral("第1条分录：科目 140301 不核算数量，不能有数量。该凭证为：转3"),
                           QStringLiteral("凭证“转字4”第1条分录的科目 660201 不核算项目，核算项目 D01 没有引入。")})
                  .join("\n")
                  .toStdString());
    EXPECT_TRUE(ui.prompts().join("|").contains(QStringLiteral("不成功: 3 张"))) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT COUNT(DISTINCT FNum) FROM GLVch"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FNum = 4 AND FAcctID = '660201' AND FClsID IS NULL"), 1);
    EXPECT_EQ(db->scalar("SELECT FFcyAmt FROM GLVch WHERE FNum = 5 AND FEntryID = 0")->toMoney(), Money::units(100));
}

TEST_F(SetVoucherImport, DuplicateAnswersAreKeptForTheRunAndExitKeepsNothing) {
    addAccount("112201", QStringLiteral("甲类客户"));
    saveVoucher(QStringLiteral("转"), 1, QDate(2024, 1, 11), {entry("1001", Money::units(1), {}), entry("100201", {}, Money::units(1))});
    saveVoucher(QStringLiteral("转"), 3, QDate(2024, 2, 11), {entry("1001", Money::units(1), {}), entry("100201", {}, Money::units(1))});
    // Exit at the first question: nothing of the run stays.
    answers = {"Exit"};
    EXPECT_FALSE(StartVoucherImport());
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(ui.prompts().contains(QStringLiteral("引入凭证被取消。")));
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch"), 4);
    // 全部引入: the second duplicate is renumbered unasked.
    questions.clear();
    answers = {"YesToAll"};
    ASSERT_TRUE(StartVoucherImport()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.front().remove("\r\n").startsWith(QStringLiteral("源账套中凭证 '转 - 1' 的编号与当前账套重复")));
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FPeriod = 1 AND FNum = 2 AND FAcctID = '6602'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FPeriod = 2 AND FNum = 4"), 2);
    EXPECT_EQ(count("SELECT FNum FROM GLVchMaxNum WHERE FPeriod = 2 AND FGroup = '转'"), 4);
}

TEST_F(SetVoucherImport, AnotherWorkstationSavingWhileTheQuestionIsOpen) {
    addAccount("112201", QStringLiteral("甲类客户"));
    saveVoucher(QStringLiteral("转"), 1, QDate(2024, 1, 11), {entry("1001", Money::units(1), {}), entry("100201", {}, Money::units(1))});
    // Drawn after the other's voucher: 转2 was free when asked, 转2 is the
    // other's by the time the run writes, so 转1 arrives as 转3.
    range.endDate = QDate(2024, 1, 15);
    answers = {"Yes"};
    whileOpen = [&] { test::RunChildSave(target, QStringLiteral("转"), 2); };
    ASSERT_TRUE(StartVoucherImport()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FNum = 2 AND FExp = '另一工作站'"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FNum = 3 AND FAcctID = '6602'"), 1);

    // 转3 of February, free when the question on 转1 was asked, is the
    // other's by then: the run is refused, nothing of it written.
    range.endDate = QDate(2024, 12, 31);
    answers = {"Yes"};
    whileOpen = [&] { test::RunChildSave(target, QStringLiteral("转"), 3, QDate(2024, 2, 20)); };
    const std::int64_t before = count("SELECT COUNT(*) FROM GLVch");
    ui.clearRecords();
    EXPECT_FALSE(StartVoucherImport());
    EXPECT_TRUE(ui.prompts().join("").remove("\r\n").contains(QStringLiteral("已被其他用户使用")))
        << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch"), before + 2);  // the other's voucher only
}

// A source of a format above this program's.
TEST_F(SetVoucherImport, ASourceOfANewerFormatIsRefused) {
    execOn(source, "UPDATE GLPref SET FDbVersion = 1281");
    ui.clearRecords();
    EXPECT_FALSE(ImportVouchersFromSet(*db, source));
    EXPECT_EQ(QStringList(ui.prompts()).replaceInStrings("\r\n", ""),
              QStringList{source + QStringLiteral(": 账套版本不兼容，请使用更新版本的软件。")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch"), 0);
}

TEST_F(SetVoucherImport, TheSourceMustBeAnotherSetWhereTheUserIsAdministrator) {
    const QString before = QString::number(count("SELECT COUNT(*) FROM GLVch"));
    // The open set itself, also through a link.
    const QString link = path("link.AIS");
    ASSERT_TRUE(QFile::link(target, link));
    for (const QString& own : {target, link}) {
        chosen = own;
        ui.clearRecords();
        EXPECT_FALSE(StartVoucherImport());
        EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("不能从当前账套自身引入数据！")});
    }
    // A wrong password.
    chosen = source;
    password = QStringLiteral("wrong");
    ui.clearRecords();
    EXPECT_FALSE(StartVoucherImport());
    EXPECT_EQ(ui.prompts(), QStringList{QString::fromUtf8(kPasswordMismatchText)});
    // An administrator bit among other role bits: no road of this program
    // writes such a role, older programs' sets carry it.
    password = QString();
    execOn(source, "UPDATE SysUsers SET FRole = 3 WHERE FUser = 'Manager'");
    ui.clearRecords();
    EXPECT_FALSE(StartVoucherImport());
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("当前的用户账号不是指定账套的管理员。")});
    execOn(source, "UPDATE SysUsers SET FRole = 1 WHERE FUser = 'Manager'");
    // A file that is no account set.
    const QString other = path("notes.AIS");
    {
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a set");
    }
    chosen = other;
    password = QString();
    ui.clearRecords();
    EXPECT_FALSE(StartVoucherImport());
    EXPECT_TRUE(ui.prompts().join("").contains(QStringLiteral("不是一个")));
    EXPECT_EQ(QString::number(count("SELECT COUNT(*) FROM GLVch")), before);
}

// The source's values pass the checks a typed voucher passes.  No save of
// this program writes such values: a damaged or foreign set carries them.
TEST_F(SetVoucherImport, SourceValuesOutOfRangeAreRefusedAndLongSummariesCut) {
    openSet(source);
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FDebit = 1e300 WHERE FNum = 1 AND FEntryID = 0").ok());
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FCredit = 1e300 WHERE FNum = 1 AND FEntryID = 1").ok());
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FExp = ? WHERE FNum = 2 AND FEntryID = 0", {QString(1000000, QChar(0x6458))}).ok());
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FExp = ? WHERE FNum = 3 AND FEntryID = 0", {QByteArray("\x01\x02binary")}).ok());
    openSet(target);
    ui.clearRecords();
    ASSERT_TRUE(StartVoucherImport()) << ui.prompts().join("|").toStdString();
    const QString summary = ui.prompts().join("|");
    EXPECT_TRUE(summary.contains(QStringLiteral("成功: 1 张"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("不成功: 2 张")));
    EXPECT_EQ(errorLines(), QStringList({QStringLiteral("源账套凭证“转字1”的金额超出了本系统能够保存的范围，不能引入。"),
                                         QStringLiteral("凭证“转字2”第1条分录的摘要超过60个字节，已截短。"),
                                         QStringLiteral("源账套凭证“转字3”的摘要不是文字，不能引入。")}));
    EXPECT_EQ(db->scalar("SELECT FExp FROM GLVch WHERE FNum = 2 AND FEntryID = 0")->toText(), QString(30, QChar(0x6458)));
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FNum = 1 OR FNum = 3"), 0);
}

// Amounts with more than two decimals are kept to the cent, as the
// standard voucher file's import keeps them, and each rounding is listed.
TEST_F(SetVoucherImport, AmountsAreRoundedToTheCentAndListed) {
    openSet(source);
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FDebit = ? WHERE FNum = 1 AND FEntryID = 0", {*Money::parse("100.005")}).ok());
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FCredit = ? WHERE FNum = 1 AND FEntryID = 1", {*Money::parse("100.005")}).ok());
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FDebit = ? WHERE FNum = 2 AND FEntryID = 0", {*Money::parse("200.004")}).ok());
    // 转8 balances as the source has it, and is 0.01 apart as kept: refused.
    saveVoucher(QStringLiteral("转"), 8, QDate(2024, 1, 15),
                {entry("1001", Money::units(5), {}), entry("1001", Money::units(5), {}), entry("100201", {}, Money::units(10))});
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FDebit = ? WHERE FNum = 8 AND FEntryID < 2", {*Money::parse("5.004")}).ok());
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FCredit = ? WHERE FNum = 8 AND FEntryID = 2", {*Money::parse("10.008")}).ok());
    openSet(target);
    ui.clearRecords();
    ASSERT_TRUE(StartVoucherImport()) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(ui.prompts().join("|").contains(QStringLiteral("成功: 3 张")));
    EXPECT_TRUE(ui.prompts().join("|").contains(QStringLiteral("不成功: 1 张")));
    EXPECT_EQ(errorLines(), QStringList({QStringLiteral("凭证“转字1”第1条分录的借方金额100.005超过两位小数，已四舍五入为100.01。"),
                                         QStringLiteral("凭证“转字1”第2条分录的贷方金额100.005超过两位小数，已四舍五入为100.01。"),
                                         QStringLiteral("凭证借贷不平衡，不能引入！该凭证为：转8"),
                                         QStringLiteral("凭证“转字2”第1条分录的借方金额200.004超过两位小数，已四舍五入为200.00。")}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FNum = 8"), 0);
    EXPECT_EQ(db->scalar("SELECT FDebit FROM GLVch WHERE FNum = 1 AND FEntryID = 0")->toMoney(), *Money::parse("100.01"));
    EXPECT_EQ(db->scalar("SELECT FDebit FROM GLVch WHERE FNum = 2 AND FEntryID = 0")->toMoney(), Money::units(200));
}

// A date that is no date: a voucher carrying such a line, and a voucher
// made of such lines, are listed with the date and counted, never passed
// over or taken without the line.  No save of this program writes such a
// date: a damaged or foreign set carries it.
TEST_F(SetVoucherImport, LinesWhoseDateIsNoDateRefuseTheirVoucherAndAreListed) {
    openSet(source);
    saveVoucher(QStringLiteral("转"), 9, QDate(2024, 1, 15),
                {entry("1001", Money::units(5), {}), entry("100201", {}, Money::units(5))});
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FDate = '0000-00-00' WHERE FNum = 9").ok());
    // A zero-amount line of 转2 with that date.
    ASSERT_TRUE(db->exec("INSERT INTO GLVch (FPeriod, FDate, FGroup, FNum, FEntryID, FExp, FAcctID, FCyID, FExchRate, "
                         "FFcyAmt, FDebit, FCredit, FPreparer, FPosted, FDeleted, FSerialNum) "
                         "SELECT FPeriod, '0000-00-00', FGroup, FNum, 2, 'zero', FAcctID, FCyID, FExchRate, 0, 0, 0, "
                         "FPreparer, FPosted, FDeleted, FSerialNum FROM GLVch WHERE FNum = 2 AND FEntryID = 1")
                    .ok());
    openSet(target);
    ui.clearRecords();
    ASSERT_TRUE(StartVoucherImport()) << ui.prompts().join("|").toStdString();
    const QString summary = ui.prompts().join("|");
    EXPECT_TRUE(summary.contains(QStringLiteral("成功: 2 张"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("不成功: 2 张")));
    EXPECT_EQ(errorLines(), QStringList({QStringLiteral("源账套凭证“转字2”有分录的日期“0000-00-00”不是有效的日期，不能引入。"),
                                         QStringLiteral("源账套凭证“转字9”有分录的日期“0000-00-00”不是有效的日期，不能引入。")}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FNum IN (2, 9)"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FNum IN (1, 3)"), 4);
}

TEST_F(SetVoucherImport, RangeDialogAndChoiceDialogAnswerAsTheirButtons) {
    SetVoucherRange r;
    r.startDate = QDate(2024, 1, 1);
    r.endDate = QDate(2024, 1, 31);
    dlgImportVch dlg(*db, {QStringLiteral("收"), QStringLiteral("转")}, r);
    dlg.show();
    EXPECT_EQ(dlg.lstVchGroup()->currentText(), QStringLiteral("(全部)"));
    EXPECT_FALSE(dlg.txtStartNum()->isEnabled());
    dlg.lstVchGroup()->setCurrentIndex(2);
    EXPECT_TRUE(dlg.txtStartNum()->isEnabled());
    dlg.txtStartNum()->setText("x");
    QTest::keyClick(dlg.txtStartNum(), Qt::Key_Return);
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("起始凭证号必须是一个正整数。"));
    dlg.txtStartNum()->setText("3");
    dlg.chkReorderVchNum()->setChecked(true);
    QTest::keyClick(dlg.txtStartNum(), Qt::Key_Return);
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    SetVoucherRange out;
    dlg.fill(out);
    EXPECT_EQ(out.group, QStringLiteral("转"));
    EXPECT_EQ(out.firstNumber, QStringLiteral("3"));
    EXPECT_TRUE(out.renumber);
    EXPECT_EQ(out.which, SetVoucherRange::Unposted);

    // A date of a period before the current one: closed on a calendar of
    // months, set wrongly on a calendar of its own.
    ASSERT_TRUE(db->exec("UPDATE GLPref SET FCurrPeriod = 2").ok());
    for (const auto& [byMonth, says] : {std::pair{-1, "已结账，不能引入凭证。"}, std::pair{0, "日期设置不当，不能引入凭证。"}}) {
        // The calendar of its own: twelve periods of thirty days.
        ASSERT_TRUE(db->exec("UPDATE GLPref SET FPeriodByMonth = ?, FPeriodsPerYear = 12, FDaysPerPeriod = 30", {byMonth}).ok());
        dlgImportVch early(*db, {QStringLiteral("转")}, r);
        early.show();
        ui.clearRecords();
        QTest::mouseClick(early.findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        ASSERT_EQ(ui.prompts().size(), 1) << ui.prompts().join("|").toStdString();
        EXPECT_TRUE(ui.prompts()[0].contains(QString::fromUtf8(says))) << ui.prompts()[0].toStdString();
        EXPECT_NE(early.result(), int(QDialog::Accepted));
    }
    ASSERT_TRUE(db->exec("UPDATE GLPref SET FCurrPeriod = 1, FPeriodByMonth = -1").ok());

    for (const char* button : {"btnYes", "btnNo", "btnYesToAll", "btnNoToAll", "btnExit"}) {
        dlgImportVchChoice choice(QStringLiteral("问题"));
        choice.show();
        QTest::mouseClick(choice.findChild<QPushButton*>(button), Qt::LeftButton);
        EXPECT_EQ(choice.tag(), QString::fromLatin1(button).mid(3)) << button;
    }
    dlgImportVchChoice escaped(QStringLiteral("问题"));
    escaped.show();
    QTest::keyClick(&escaped, Qt::Key_Escape);
    EXPECT_EQ(escaped.tag(), QString());
}

}  // namespace
}  // namespace qb::exchange
