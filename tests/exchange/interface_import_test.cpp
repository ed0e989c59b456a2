// Interface files into a new account set: a set exported and built again
// from its files, the refusals of malformed files (no set left behind), and
// the wizard's import road.
#include "tests/exchange/exchange_fixture.h"
#include "tests/admin/test_set.h"

#include "admin/account_set.h"
#include "admin/shell_hooks.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "exchange/interface_import.h"
#include "exchange/wizport.h"
#include "basedata/account_maintenance.h"
#include "period/period_close.h"
#include "period/period_end/pnl_transfer.h"
#include "period/period_end/pnl_schemes.h"
#include "period/posting_run.h"
#include "voucher/store/voucher_store.h"
#include "platform/profile/ini_file.h"
#include "platform/sql/db.h"
#include "platform/text/gbk_text.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace qb::exchange {
namespace {

// Writes an account set out as interface files, builds a new set from them and compares the two by
// query, or spoils a file and expects an exact refusal and no set file. The usual path is to save
// vouchers, post, call writeFiles, perhaps edit lines, then run GetFormatSetting. The shared
// `files` holds the names in a fixed order: definition, accounts, currencies, vouchers, balances.
// A successful build makes the new set the current one, so the source's rows are read before it.
// The last two tests reach the import through the controls of wizport.
class InterfaceImport : public test::ExchangeFixture {
protected:
    // The source with vouchers of 转 and 收, posted, written out.
    void exportSource() {
        // Later tests count on these figures for period 1: 6602 has debits of 500 + 20 = 520, 2202
        // credits of 500, and 1001 ends at 80.25 - 20 = 60.25. Three vouchers of two entries give
        // six voucher lines.
        saveVoucher(QStringLiteral("转"), 1, QDate(2024, 1, 10),
                    {entry("6602", Money::units(500), {}), entry("2202", {}, Money::units(500))});
        // Each group numbers its own vouchers, so 收 1 stands beside 转 1. This voucher comes first
        // in the exported file although it is saved second.
        saveVoucher(QStringLiteral("收"), 1, QDate(2024, 1, 12),
                    {entry("1001", Money::parse("80.25").value(), {}), entry("6001", {}, Money::parse("80.25").value())});
        saveVoucher(QStringLiteral("转"), 2, QDate(2024, 1, 20),
                    {entry("6602", Money::units(20), {}), entry("1001", {}, Money::units(20))});
        post();
        writeFiles();
    }
    // A failed ASSERT leaves only this helper, not the test that called it. The prompts are
    // cleared at the end so that a test which compares them sees just its own.
    void post() {
        period::PostingRequest posting;
        posting.ignoreCheckRule = true;
        ASSERT_EQ(period::RunPosting(*db, posting).outcome, period::PostingOutcome::Posted) << ui.prompts().join("|").toStdString();
        ui.clearRecords();
    }
    void closePeriod() {
        ui.clearRecords();
        // The answer has to be in place before ClosePeriod runs, since the call does not return to
        // the test until the question is settled.
        ui.answer(common::MsgResult::Yes);
        ASSERT_EQ(period::ClosePeriod(*db), period::RunOutcome::Done) << ui.prompts().join("|").toStdString();
        ui.clearRecords();
    }
    // Fills `files`, and the position of each name matters: tests use files[0] for the definition,
    // files[2] for currencies, files[3] for vouchers and files[4] for balances. The folder is made
    // before the export writes into it.
    void writeFiles() {
        const QString dir = path("if");
        QDir().mkpath(dir);
        for (int i = 0; i < 5; ++i)
            files[std::size_t(i)] = QDir(dir).filePath(QStringList{"def.ini", "account.dat", "cy.dat", "voucher.dat", "bal.dat"}[i]);
        ASSERT_TRUE(SaveFormatSetting(*db, files)) << ui.prompts().join("|").toStdString();
    }
    // EXPECT is used because a function that returns a value cannot hold an ASSERT; a file that
    // does not open gives a failure and an empty list. The empty piece after the last CRLF is
    // dropped, so index + 1 is the line number as long as the file has no blank lines.
    static QStringList fileLines(const QString& file) {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        return FromGbk(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    }
    // Replaces the whole file, in GBK with CRLF after each line including the last, which is the
    // form fileLines takes apart.
    static void writeLines(const QString& file, const QStringList& content) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ToGbk(content.join("\r\n") + "\r\n"));
    }
    // Gives each row as its column texts joined by "|", so results of two sets compare as plain
    // string lists. The order of rows counts in that comparison, hence the ORDER BY in the queries
    // passed in.
    QStringList rows(Db& on, const QString& sql) {
        QStringList out;
        auto q = on.prepare(sql);
        EXPECT_TRUE(q.ok()) << sql.toStdString();
        (void)q->forEach([&] {
            QStringList row;
            for (int i = 0; i < q->columnCount(); ++i)
                row << q->value(i).toText();
            out << row.join('|');
        });
        return out;
    }
    // The names stay empty until writeFiles has run.
    InterfaceFiles files;
};

TEST_F(InterfaceImport, AnExportedSetIsBuiltAgainFromItsFiles) {
    exportSource();
    // FPosted is reduced to zero or not zero, so that NULL and 0 compare equal and so do different
    // nonzero marks.
    const QString vouchersSql =
        "SELECT FPeriod, FGroup, FNum, FEntryID, FAcctID, FDebit, FCredit, FExp, coalesce(FPosted, 0) <> 0 FROM GLVch "
        "ORDER BY FPeriod, FGroup, FNum, FEntryID";
    const QString balSql =
        "SELECT FPeriod, FAcctID, FCyID, FDebit, FCredit, FBegBal, FEndBal, FYtdDebit, FYtdCredit FROM GLBal "
        "WHERE FClsID = 0 ORDER BY FPeriod, FAcctID, FCyID, FBase";
    // The three lists are taken from the source now, because after the build db::CurrentDb() is
    // the new set.
    const QStringList vouchers = rows(*db, vouchersSql);
    const QStringList balances = rows(*db, balSql);
    const QStringList chart = rows(*db, "SELECT FAcctID, FAcctName, FDC FROM GLAcct ORDER BY FAcctID");
    // Two empty lists would be equal and the comparison of balances would prove nothing.
    ASSERT_FALSE(balances.isEmpty());

    const QString built = path("built.AIS");
    QStringList progress;
    ASSERT_TRUE(GetFormatSetting(built, files, [&](int, const QString& line) {
        if (!line.isEmpty())
            progress << line;
    })) << ui.prompts().join("|").toStdString();
    // The pointer is tested before it is dereferenced on the next line.
    ASSERT_TRUE(db::CurrentDb());
    Db& now = *db::CurrentDb();
    // Canonical paths are compared because the same file may be spelled in two ways, for example
    // through a symbolic link.
    EXPECT_EQ(QFileInfo(now.path()).canonicalFilePath(), QFileInfo(built).canonicalFilePath());
    EXPECT_EQ(rows(now, vouchersSql), vouchers);
    EXPECT_EQ(rows(now, balSql), balances);
    EXPECT_EQ(rows(now, "SELECT FAcctID, FAcctName, FDC FROM GLAcct ORDER BY FAcctID"), chart);
    // Groups in order of first use in the voucher file (key order: 收1 before 转1).
    EXPECT_EQ(rows(now, "SELECT FGroup FROM GLVchGroup ORDER BY FOrder"), (QStringList{"收", "转"}));
    // The chart query above does not read FDetail, so the flag is checked here on one account.
    EXPECT_EQ(rows(now, "SELECT coalesce(FDetail, 0) <> 0 FROM GLAcct WHERE FAcctID = '1001'"), QStringList{"1"});
    EXPECT_TRUE(progress.contains(QStringLiteral("凭证数据成功导入.....")));

    // After the wizard the built set stays open and the former set's
    // windows give way to its navigator.
    struct Recorder : admin::ShellWindows {
        QStringList calls;
        bool closeOtherWindows(bool keep) override {
            calls << (keep ? "close but navigator" : "close all");
            return true;
        }
        void showNavigator() override { calls << "navigator"; }
    } shell;
    // The former handler is kept and put back two lines down. `shell` lives on this test's stack,
    // so nothing that can leave the test early, such as an ASSERT, belongs between the two calls.
    admin::ShellWindows* previous = admin::InstallShellWindows(&shell);
    AfterDataExchangeWizard(source, built);
    admin::InstallShellWindows(previous);
    // The order is part of the check: the old windows close, navigator included, before the
    // navigator is shown again.
    EXPECT_EQ(shell.calls, (QStringList{"close all", "navigator"}));
    EXPECT_EQ(QFileInfo(db::CurrentDb()->path()).canonicalFilePath(), QFileInfo(built).canonicalFilePath());
}

// A set of calendar months whose year begins in April: its periods are
// April to March, and the files say so; the set built from them has the
// same calendar, vouchers and balances.
TEST_F(InterfaceImport, AYearThatBeginsInAprilKeepsItsCalendar) {
    const QString april = path("april.AIS");
    admin::NewAccountSetPlan plan = test::TestSetPlan(-1);
    plan.beginMonth = 4;
    ASSERT_TRUE(test::CreateSetAsManager(april, plan));
    openSet(april);
    // Checks the source first: if April were not period 1 here, the comparisons below would test
    // an ordinary calendar year.
    ASSERT_EQ(db::PeriodOfDate(*db, QDate(2024, 4, 10)), 1);
    // Takes the period from the calendar of the open set, so 10 April is saved in period 1 and not
    // in 4. SaveVoucher gives 0 on success, and a failed ASSERT leaves only the lambda.
    auto save = [&](const QString& group, int number, const QDate& date, std::vector<voucher::VoucherEntry> e) {
        voucher::VoucherHeader h;
        h.FPeriod = db::PeriodOfDate(*db, date);
        h.FGroup = group;
        h.FNum = number;
        h.FDate = date;
        voucher::VoucherKey key;
        key.mode = voucher::VoucherMode::New;
        ASSERT_EQ(voucher::SaveVoucher(*db, key, h, e), 0) << ui.prompts().join("|").toStdString();
    };
    save(QStringLiteral("转"), 1, QDate(2024, 4, 10),
         {entry("6602", Money::units(500), {}), entry("2202", {}, Money::units(500))});
    post();
    writeFiles();
    EXPECT_EQ(ReadProfileString(files[0], QStringLiteral("会计月历"), QStringLiteral("期间1")), QStringLiteral("1,20240401,20240430,1"));
    // Period 10 of a year that begins in April is nine months on, January of the next calendar
    // year, so the dates in the file must cross into 2025.
    EXPECT_EQ(ReadProfileString(files[0], QStringLiteral("会计月历"), QStringLiteral("期间10")), QStringLiteral("10,20250101,20250131,0"));
    const QString vouchersSql = "SELECT FPeriod, FDate, FGroup, FNum, FEntryID, FAcctID, FDebit, FCredit FROM GLVch "
                                "ORDER BY FPeriod, FGroup, FNum, FEntryID";
    const QString balSql = "SELECT FPeriod, FAcctID, FCyID, FDebit, FCredit, FBegBal, FEndBal FROM GLBal "
                           "WHERE FClsID = 0 ORDER BY FPeriod, FAcctID, FCyID, FBase";
    const QStringList vouchers = rows(*db, vouchersSql), balances = rows(*db, balSql);

    const QString built = path("built.AIS");
    ASSERT_TRUE(GetFormatSetting(built, files, {})) << ui.prompts().join("|").toStdString();
    Db& now = *db::CurrentDb();
    // The files must carry the first month over: 4 is the beginMonth of the plan, and the year
    // begins on day 1.
    EXPECT_EQ(rows(now, "SELECT FAcctYearBeginMonth, FAcctYearBeginDay, FPeriodByMonth FROM GLPref"),
              QStringList{"4|1|-1"});
    EXPECT_EQ(db::PeriodOfDate(now, QDate(2024, 4, 10)), 1);
    // The last day of the twelfth period, 31 March 2025, shows that the year's end moved along
    // with its start.
    EXPECT_EQ(db::PeriodOfDate(now, QDate(2025, 3, 31)), 12);
    EXPECT_EQ(rows(now, vouchersSql), vouchers);
    EXPECT_EQ(rows(now, balSql), balances);
}

// A voided voucher keeps its rows in the set (marked) but counts nowhere;
// the voucher file has no field to mark it, so it stays out of the file and
// the set built from it has the same live vouchers and balances.
TEST_F(InterfaceImport, AVoidedVoucherStaysOutOfTheFilesAndOfTheBuiltSet) {
    saveVoucher(QStringLiteral("转"), 1, QDate(2024, 1, 10),
                {entry("6602", Money::units(300), {}, QStringLiteral("作废")), entry("2202", {}, Money::units(300))});
    saveVoucher(QStringLiteral("转"), 2, QDate(2024, 1, 11),
                {entry("6602", Money::units(20), {}), entry("1001", {}, Money::units(20))});
    // The voucher is voided before posting and before the export, so its 300 must be in neither
    // the balances nor the files.
    ASSERT_TRUE(voucher::DeleteVoucher(*db, 1, QStringLiteral("转"), 1, true, false, true, false));
    ASSERT_EQ(count("SELECT count(*) FROM GLVch WHERE FDeleted <> 0"), 2);  // voided, number kept
    post();
    writeFiles();
    // Two lines remain, the entries of 转 2. GetFStr counts from 1, so field 4 is the voucher
    // number.
    const QStringList lines = fileLines(files[3]);
    ASSERT_EQ(lines.size(), 2);
    for (const QString& line : lines)
        EXPECT_EQ(GetFStr(line, 4), "2");

    // Only the query on the source leaves out voided rows. The built set is read below without
    // that condition, so a voided row that got through would appear there as an extra row.
    const QString live =
        "SELECT FPeriod, FGroup, FNum, FEntryID, FAcctID, FDebit, FCredit FROM GLVch WHERE coalesce(FDeleted, 0) = 0 "
        "ORDER BY FPeriod, FGroup, FNum, FEntryID";
    const QString balSql = "SELECT FPeriod, FAcctID, FCyID, FDebit, FCredit, FEndBal FROM GLBal WHERE FClsID = 0 "
                           "ORDER BY FPeriod, FAcctID, FCyID, FBase";
    const QStringList vouchers = rows(*db, live), balances = rows(*db, balSql);
    ASSERT_TRUE(GetFormatSetting(path("built.AIS"), files)) << ui.prompts().join("|").toStdString();
    Db& now = *db::CurrentDb();
    EXPECT_EQ(rows(now, "SELECT FPeriod, FGroup, FNum, FEntryID, FAcctID, FDebit, FCredit FROM GLVch "
                        "ORDER BY FPeriod, FGroup, FNum, FEntryID"),
              vouchers);
    EXPECT_EQ(rows(now, balSql), balances);
}

// The quantities of a quantity account come on every currency line of its
// period; each year and period of the account keeps its quantity row, the
// earlier years written first as the export writes them.
TEST_F(InterfaceImport, AQuantityAccountKeepsItsQuantitiesInEveryPeriodAndYear) {
    // Two things are tested: that the read itself worked, and that it found the account. Both are
    // needed before the double dereference below.
    auto stored = basedata::ReadAccount(*db, "1405");
    ASSERT_TRUE(stored && *stored);
    basedata::AccountRecord stock = **stored;
    stock.qtyAux = true;
    stock.qtyUnit = QStringLiteral("件");
    // The account must be kept in quantities before the vouchers that carry them are saved.
    ASSERT_TRUE(basedata::ModifyAccount(*db, "1405", stock).ok());
    // The price is fixed at 5, so callers must pass an amount of five times the quantity: 50 for
    // 10 pieces, 30 for 6. The number is always 1, which works because the two calls fall in
    // different periods.
    auto goods = [&](const QDate& date, int units, double qty) {
        auto in = entry("1405", Money::units(units), {});
        in.FQty = qty;
        in.FPrice = Money::units(5);
        saveVoucher(QStringLiteral("转"), 1, date, {in, entry("1001", {}, Money::units(units))});
    };
    goods(QDate(2024, 1, 10), 50, 10);
    post();
    // January is posted and closed before February's voucher is saved, so the export covers two
    // periods of the same account.
    closePeriod();
    goods(QDate(2024, 2, 10), 30, 6);
    post();
    writeFiles();
    // %1 takes the table name, so one query reads both the quantity balances of the year and those
    // of earlier years, column for column.
    const QString qtySql = "SELECT FPeriod, FAcctID, FBegQty, FDebit, FCredit, FEndQty, FYTDDebit, FYTDCredit %1 "
                           "WHERE FClsID = 0 ORDER BY FPeriod, FAcctID";
    const QStringList quantities = rows(*db, QString(qtySql).arg("FROM GLQtyBal"));
    // One row for 1405 in each of the two periods; more or fewer would mean that the source is not
    // what the test supposes.
    ASSERT_EQ(quantities.size(), 2) << quantities.join(" / ").toStdString();
    // The same lines for 2023 ahead of the year's own.
    QStringList balances = fileLines(files[4]), earlier;
    // Only field 0, the year, is changed. The lines for 2023 therefore hold the same quantities as
    // those for 2024, which is why GLQtyBalHist is compared with the same list below.
    for (const QString& line : balances) {
        QStringList fields = line.split('\t');
        fields[0] = QStringLiteral("2023");
        earlier << fields.join('\t');
    }
    writeLines(files[4], earlier + balances);

    ASSERT_TRUE(GetFormatSetting(path("built.AIS"), files)) << ui.prompts().join("|").toStdString();
    Db& now = *db::CurrentDb();
    EXPECT_EQ(rows(now, QString(qtySql).arg("FROM GLQtyBal")), quantities);
    EXPECT_EQ(rows(now, QString(qtySql).arg("FROM GLQtyBalHist")), quantities);
    // The quantity query does not select the year, so a history stored under the wrong one would
    // pass the comparison above.
    EXPECT_EQ(rows(now, "SELECT DISTINCT FYear FROM GLQtyBalHist"), QStringList{"2023"});
    // The account is kept in quantities there too (the file gives its unit).
    EXPECT_EQ(rows(now, "SELECT FAcctID, coalesce(FQtyAux, 0) <> 0, FQtyUnit FROM GLAcct WHERE FAcctID IN ('1001', '1405') "
                        "ORDER BY FAcctID"),
              (QStringList{"1001|0|", "1405|1|件"}));
}

// The built set's profit-and-loss amounts are those its posted vouchers
// give, as in the set the files came from: the period-end transfer (which
// the file does not mark) does not count, each period carries the year to
// date.
TEST_F(InterfaceImport, TheBuiltSetHasTheProfitAndLossAmountsOfItsVouchers) {
    saveVoucher(QStringLiteral("转"), 1, QDate(2024, 1, 10),
                {entry("6602", Money::units(500), {}), entry("2202", {}, Money::units(500))});
    saveVoucher(QStringLiteral("转"), 2, QDate(2024, 1, 12),
                {entry("1001", Money::parse("80.25").value(), {}), entry("6001", {}, Money::parse("80.25").value())});
    post();
    // The transfer moves the balances of the profit-and-loss accounts to 4103 with the default
    // mapping. After it 6602 and 6001 stand at zero, while their amounts in GLPnL must stay.
    period::PnlTransferRequest transfer;
    transfer.summary = QStringLiteral("结转本期损益");
    transfer.group = QStringLiteral("转");
    transfer.earnAccount = QStringLiteral("4103");
    transfer.mapping = period::MappingOf(*period::DefaultTransferMapping(*db, QStringLiteral("4103")));
    ASSERT_EQ(period::TransferProfitAndLoss(*db, transfer).outcome, period::RunOutcome::Done)
        << ui.prompts().join("|").toStdString();
    ui.clearRecords();
    // The transfer leaves a voucher of its own, which is posted too so that it is among the posted
    // vouchers of the exported set.
    post();
    // Without a posted transfer voucher in the source, the test could not tell whether the build
    // leaves it out of the amounts.
    ASSERT_GT(count("SELECT count(*) FROM GLVch WHERE FModule = 'GL' AND FPosted <> 0"), 0);
    closePeriod();
    saveVoucher(QStringLiteral("转"), 1, QDate(2024, 2, 5),
                {entry("6602", Money::units(40), {}), entry("1001", {}, Money::units(40))});
    post();
    writeFiles();
    const QString pnlSql = "SELECT FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase, fAmt, FYTD FROM GLPnL "
                           "ORDER BY FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase";
    const QStringList pnl = rows(*db, pnlSql);
    // January keeps 500 although the transfer took the same sum off the account again; counted in,
    // it would bring the amount to 0. February has 40 of its own and 500 + 40 = 540 for the year
    // to date.
    ASSERT_TRUE(pnl.contains(QStringLiteral("1|6602|0|*|*|0|500.0000|500.0000"))) << pnl.join(" / ").toStdString();
    ASSERT_TRUE(pnl.contains(QStringLiteral("2|6602|0|*|*|0|40.0000|540.0000"))) << pnl.join(" / ").toStdString();

    ASSERT_TRUE(GetFormatSetting(path("built.AIS"), files)) << ui.prompts().join("|").toStdString();
    Db& now = *db::CurrentDb();
    EXPECT_EQ(rows(now, pnlSql), pnl);
    // Its balances are the file's, untouched by the run.
    EXPECT_EQ(rows(now, "SELECT FEndBal FROM GLBal WHERE FPeriod = 2 AND FAcctID = '6602' AND FCyID = '*'"),
              QStringList{"40.0000"});
}

TEST_F(InterfaceImport, AMalformedOrFailingFileLeavesNoSet) {
    exportSource();
    QFile v(files[3]);
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    QStringList lines = FromGbk(v.readAll()).split("\r\n", Qt::SkipEmptyParts);
    v.close();
    ASSERT_GE(lines.size(), 6);
    auto write = [&](const QStringList& content) {
        QFile f(files[3]);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ToGbk(content.join("\r\n") + "\r\n"));
    };
    // Line 7 with "abc" as its debit.
    QStringList bad = lines;
    bad << lines[0];
    QStringList fields = bad[6].split('\t');
    fields[9] = "abc";
    bad[6] = fields.join('\t');
    write(bad);
    const QString built = path("built.AIS");
    ui.clearRecords();
    EXPECT_FALSE(GetFormatSetting(built, files));
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("文件 voucher.dat 第 7 行的字段“借方金额”不是有效的数值，没有建立账套。")});
    EXPECT_FALSE(QFile::exists(built));
    // A voucher's two lines twice (it still balances): the key is refused
    // inside the creation, which leaves nothing.
    write(lines + QStringList{lines[0], lines[1]});
    ui.clearRecords();
    EXPECT_FALSE(GetFormatSetting(built, files));
    EXPECT_EQ(ui.prompts().size(), 1) << ui.prompts().join("|").toStdString();  // the creation's report
    EXPECT_FALSE(QFile::exists(built));
    // QDir::Hidden is needed for the listing to include hidden files; without it a leftover
    // working file with a hidden name would go unnoticed.
    EXPECT_TRUE(QDir(QFileInfo(built).absolutePath()).entryList({"*.creating"}, QDir::Hidden | QDir::Files).isEmpty());
    // The source set must survive a failed build.
    EXPECT_TRUE(QFileInfo(db->path()).exists());
}

// Every count and length the definition declares is checked against its
// range before anything is read by it or made from it: refused with the
// file's line, no set made.
TEST_F(InterfaceImport, DeclaredCountsOutOfTheirRangeAreRefusedWithTheirLine) {
    exportSource();
    // Each case spoils the definition, so an untouched copy is kept to start from.
    const QString original = files[0] + QStringLiteral(".orig");
    ASSERT_TRUE(QFile::copy(files[0], original));
    // `says` is only the beginning of the message after the file name, which lets a case leave out
    // an upper limit, as 字段数 does. In the first case the lengths add up to 4294967296, more than
    // 32 bits can hold, so the sum must not wrap before it is compared with 15.
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        const char* says;
    } cases[] = {
        {"科目", "科目结构", "2147483647,2147483647,2", "“[科目] 科目结构=2147483647,2147483647,2”不在 1 到 15 之间"},
        {"凭证", "字段数", "2000000000", "“[凭证] 字段数=2000000000”不在 0 到"},
        {"会计月历", "期间数", "100000000", "“[会计月历] 期间数=100000000”不在 12 到 12 之间"},
        {"会计月历", "期间数", "-5", "“[会计月历] 期间数=-5”不在 12 到 12 之间"},
        {"科目", "科目级数", "9", "“[科目] 科目级数=9”不在 2 到 6 之间"},
        {"账套", "会计年度", "99999", "“[账套] 会计年度=99999”不在 1900 到 9999 之间"},
        {"账套", "当前会计期间", "13", "“[账套] 当前会计期间=13”不在 1 到 12 之间"},
    };
    const QString built = path("built.AIS");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // QFile::copy does not overwrite an existing file, so the spoiled definition has to be
        // removed before the copy is put back.
        QFile::remove(files[0]);
        ASSERT_TRUE(QFile::copy(original, files[0]));
        ASSERT_TRUE(WriteProfileStringGbk(files[0], QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                                          QString::fromUtf8(c.value)));
        ui.clearRecords();
        EXPECT_FALSE(GetFormatSetting(built, files));
        // An ASSERT, because at(0) below needs a prompt to be there.
        ASSERT_EQ(ui.prompts().size(), 1) << ui.prompts().join("|").toStdString();
        EXPECT_TRUE(ui.prompts().at(0).startsWith(QStringLiteral("格式定义文件 def.ini 的") + QString::fromUtf8(c.says)))
            << ui.prompts().at(0).toStdString();
        EXPECT_FALSE(QFile::exists(built));
    }
    // Periods of their own: a count out of a year's days, a period without
    // its dates.
    QFile::remove(files[0]);
    ASSERT_TRUE(QFile::copy(original, files[0]));
    // With this key at 1 the count is no longer held to 12, so 13 gets past the check that refused
    // other counts above. The file describes only twelve periods, and the refusal therefore names
    // the empty 期间13.
    ASSERT_TRUE(WriteProfileStringGbk(files[0], QStringLiteral("账套"), QStringLiteral("会计期间按自然月划分"), QStringLiteral("1")));
    ASSERT_TRUE(WriteProfileStringGbk(files[0], QStringLiteral("会计月历"), QStringLiteral("期间数"), QStringLiteral("13")));
    ui.clearRecords();
    EXPECT_FALSE(GetFormatSetting(built, files));
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("格式定义文件 def.ini 的“[会计月历] 期间13=”不是有效的期间，没有建立账套。")});
    EXPECT_FALSE(QFile::exists(built));
    // An amount no account set can keep.
    QFile::remove(files[0]);
    // The definition is whole again, so the voucher line changed below is the only thing left to
    // refuse.
    ASSERT_TRUE(QFile::copy(original, files[0]));
    QFile v(files[3]);
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    QStringList lines = FromGbk(v.readAll()).split("\r\n", Qt::SkipEmptyParts);
    v.close();
    QStringList fields = lines[0].split('\t');
    // Twenty nines can be read as a number but not kept as an amount, and the message differs
    // accordingly: "abc" in this field is 不是有效的数值, this value is 不是有效的金额.
    fields[9] = QStringLiteral("99999999999999999999");
    lines[0] = fields.join('\t');
    {
        QFile f(files[3]);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ToGbk(lines.join("\r\n") + "\r\n"));
    }
    ui.clearRecords();
    EXPECT_FALSE(GetFormatSetting(built, files));
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("文件 voucher.dat 第 1 行的字段“借方金额”不是有效的金额，没有建立账套。")});
    EXPECT_FALSE(QFile::exists(built));
}

// Figures the set cannot keep as the file gives them refuse the files,
// naming the file, the line and the field; no set is made.
TEST_F(InterfaceImport, FiguresTheSetCannotKeepRefuseTheFiles) {
    exportSource();
    auto readLines = [](const QString& file) {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return FromGbk(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    };
    // Both files are kept as exported; the cases below work on copies of these lists.
    const QStringList vouchers = readLines(files[3]);
    const QStringList balances = readLines(files[4]);
    auto write = [](const QString& file, const QStringList& content) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ToGbk(content.join("\r\n") + "\r\n"));
    };
    // Fields by their place in the files the export writes.
    enum { Period = 0, Group = 2, Number = 3, Summary = 4, Debit = 9, EntryId = 20 };
    // These places count from 0, one less than the field numbers of GetFStr: Debit = 9 is field 10
    // of a line.
    enum { BalPeriod = 1, EndDebit = 11 };
    struct Case {
        int file;  // 3 vouchers, 4 balances
        int field;
        const char* value;
        const char* says;
    } cases[] = {
        {3, Number, "99999999999999999999", "文件 voucher.dat 第 1 行的字段“凭证号”的值 99999999999999999999 不是 1 到 32767 之间的整数，没有建立账套。"},
        {3, Period, "-5", "文件 voucher.dat 第 1 行的字段“期间”的值 -5 不是 1 到 12 之间的整数，没有建立账套。"},
        {3, Period, "2147483648", "文件 voucher.dat 第 1 行的字段“期间”的值 2147483648 不是 1 到 12 之间的整数，没有建立账套。"},
        {3, EntryId, "", "文件 voucher.dat 第 1 行没有字段“分录号”的值，没有建立账套。"},
        {3, Group, "", "文件 voucher.dat 第 1 行没有字段“凭证字”的值，没有建立账套。"},
        {3, EntryId, "1", "文件 voucher.dat 第 2 行与第 1 行的期间、凭证字、凭证号和分录号相同，没有建立账套。"},
        {3, Debit, "81.25", "文件 voucher.dat 中第 1 期的凭证“收字1”（第 1 行起）借贷不平衡：借方 81.25，贷方 80.25，没有建立账套。"},
        {4, EndDebit, "900000000000000", "文件 bal.dat 第 1 行的字段“本位币期末借方余额”不是有效的金额，没有建立账套。"},
        {4, BalPeriod, "2147483648", "文件 bal.dat 第 1 行的字段“会计期间”的值 2147483648 不是 1 到 12 之间的整数，没有建立账套。"},
    };
    const QString built = path("built.AIS");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        // Both files are written afresh, since the case before may have spoiled either of them.
        write(files[3], vouchers);
        write(files[4], balances);
        QStringList lines = c.file == 3 ? vouchers : balances;
        QStringList fields = lines[0].split('\t');
        // The definition of a case is checked before its index is used on the line.
        ASSERT_GT(fields.size(), c.field);
        fields[c.field] = QString::fromUtf8(c.value);
        lines[0] = fields.join('\t');
        write(files[std::size_t(c.file)], lines);
        ui.clearRecords();
        EXPECT_FALSE(GetFormatSetting(built, files));
        EXPECT_EQ(ui.prompts(), QStringList{QString::fromUtf8(c.says)});
        EXPECT_FALSE(QFile::exists(built));
    }
    // A balance line given twice.
    {
        write(files[3], vouchers);
        QStringList twice = balances;
        twice.insert(1, balances[0]);
        write(files[4], twice);
        ui.clearRecords();
        EXPECT_FALSE(GetFormatSetting(built, files));
        EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("文件 bal.dat 第 2 行与第 1 行的会计年度、会计期间、科目代码和货币代码相同，"
                                                           "没有建立账套。")});
        EXPECT_FALSE(QFile::exists(built));
    }
    // A voucher of a hundred lines each of the largest amount: its total is
    // none the set keeps (and past what an amount can hold at all).
    {
        // Undoes the doubled balance line, so that only the voucher file can be refused.
        write(files[4], balances);
        QStringList fields = vouchers[0].split('\t');
        fields[Debit] = QStringLiteral("9999999999999.99");
        QStringList lines;
        // Entry ids 0 to 99 keep the keys distinct, so the check for repeated keys does not step
        // in first. Every line passes alone at 9999999999999.99, but together they make
        // 999999999999999.00. The voucher has no credit side either, yet the excessive total is
        // what gets reported.
        for (int entry = 0; entry < 100; ++entry) {
            fields[EntryId] = QString::number(entry);
            lines << fields.join('\t');
        }
        write(files[3], lines);
        ui.clearRecords();
        EXPECT_FALSE(GetFormatSetting(built, files));
        EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("文件 voucher.dat 中第 1 期的凭证“收字1”（第 1 行起）的借方合计超过 "
                                                           "9999999999999.99，没有建立账套。")});
        EXPECT_FALSE(QFile::exists(built));
    }
    // An amount of three decimals is kept to the cent, a summary longer
    // than a voucher keeps is cut, each said.
    write(files[4], balances);
    QStringList lines = vouchers;
    {
        QStringList fields = lines[0].split('\t');
        // GBK takes two bytes for this character, so 40 of them are 80 bytes. The limit of 60
        // bytes leaves 30 characters, which is the length expected in the set at the end.
        fields[Summary] = QString(40, QChar(0x6458));  // 80 bytes
        lines[0] = fields.join('\t');
    }
    for (int i : {0, 1}) {
        QStringList fields = lines[i].split('\t');
        for (int k : {8, 9, 10})
            if (fields[k] == QLatin1String("80.25"))
                fields[k] = QStringLiteral("80.254");
        lines[i] = fields.join('\t');
    }
    write(files[3], lines);
    ui.clearRecords();
    ASSERT_TRUE(GetFormatSetting(built, files)) << ui.prompts().join("|").toStdString();
    // The build succeeds and still gives a prompt: everything that was cut or rounded is gathered
    // in one message instead of one for each line.
    ASSERT_EQ(ui.prompts().size(), 1);
    EXPECT_TRUE(ui.prompts()[0].startsWith(QStringLiteral("账套已建立。凭证的摘要最多保留60个字节，金额只保留两位小数：")));
    EXPECT_TRUE(ui.prompts()[0].contains(QStringLiteral("文件 voucher.dat 第 1 行的摘要超过60个字节，已截短。")));
    EXPECT_TRUE(ui.prompts()[0].contains(QStringLiteral("文件 voucher.dat 第 1 行的借方金额80.254超过两位小数，已四舍五入为80.25。")))
        << ui.prompts()[0].toStdString();
    // The set must hold the rounded amount and the cut summary, and not merely report them.
    EXPECT_EQ(db::CurrentDb()->scalar("SELECT FDebit FROM GLVch WHERE FGroup = '收' AND FEntryID = 0")->toMoney(),
              *Money::parse("80.25"));
    EXPECT_EQ(db::CurrentDb()->scalar("SELECT FExp FROM GLVch WHERE FGroup = '收' AND FEntryID = 0")->toText(),
              QString(30, QChar(0x6458)));
}

// Files the program did not write as they stand: a voucher dated outside
// its period, an entry its account cannot take (a currency it does not
// keep, a quantity on an account without quantities), balances that would
// disagree with the built set's own posted vouchers or with each other.
// Each refuses the files naming file, line and what is wrong; no set is
// made.
TEST_F(InterfaceImport, FilesWhoseSetWouldNotAgreeWithItselfAreRefused) {
    exportSource();
    // The lists as exported; each case changes copies, and the end of the test writes these back.
    const QStringList vouchers = fileLines(files[3]), balances = fileLines(files[4]), currencies = fileLines(files[2]);
    // Voucher fields and balance fields by their place in the files.
    enum { Date = 1, Group = 2, Number = 3, Account = 5, Currency = 6, Rate = 7, Fcy = 8, Qty = 11, Price = 12 };
    // Balances stand in the file twice, in the account's own currency and in the base currency.
    // The cases on RMB lines below change both together, so that the two do not contradict each
    // other.
    enum { BalAccount = 2, BalCurrency = 3, OwnDebit = 4, BaseDebit = 5, DebitQty = 6, OwnEndDebit = 10,
           BaseEndDebit = 11, OwnBegDebit = 16, BaseBegDebit = 17 };
    // The first line whose field `at` is `value` (and field `at2` is
    // `value2`); its number in the file is the index + 1.
    auto find = [](const QStringList& lines, int at, const QString& value, int at2 = -1, const QString& value2 = {}) {
        for (int i = 0; i < lines.size(); ++i) {
            const QStringList f = lines[i].split('\t');
            if (f.value(at) == value && (at2 < 0 || f.value(at2) == value2))
                return i;
        }
        ADD_FAILURE() << "no line with " << value.toStdString();
        return 0;
    };
    auto set = [](QStringList& lines, int i, std::initializer_list<std::pair<int, QString>> values) {
        QStringList f = lines[i].split('\t');
        for (const auto& [at, value] : values)
            f[at] = value;
        lines[i] = f.join('\t');
    };
    // 转1 (6602 / 2202, 500) and 收1 (1001 / 6001, 80.25), period 1.
    auto voucherLines = [&](const QStringList& lines, const QString& group, const QString& number) {
        // The indexes come out in rising order. The date cases use the first or last of them, and
        // the removal below relies on the order too.
        QList<int> out;
        for (int i = 0; i < lines.size(); ++i) {
            const QStringList f = lines[i].split('\t');
            if (f.value(Group) == group && f.value(Number) == number)
                out << i;
        }
        return out;
    };
    using Edit = std::function<QString(QStringList& v, QStringList& b, QStringList& c)>;
    // The edit both changes the lines and gives the message, because the line number in the
    // message depends on where the changed line was found.
    struct Case {
        const char* name;
        Edit edit;  // changes the files' lines, gives what the refusal says
    } cases[] = {
        {"a voucher dated years after its period",
         [&](QStringList& v, QStringList&, QStringList&) {
             // Both entries get the wrong date, and the message names the first.
             for (int i : voucherLines(v, "转", "1"))
                 set(v, i, {{Date, "2031-05-05"}});
             return QStringLiteral("文件 voucher.dat 第 %1 行的凭证日期 2031-05-05 不在第 1 期（2024-01-01 至 2024-01-31）之内，"
                                   "没有建立账套。")
                 .arg(voucherLines(v, "转", "1").first() + 1);
         }},
        {"a voucher dated in another period of the year",
         [&](QStringList& v, QStringList&, QStringList&) {
             // Only the last entry is changed, so the date has to be checked on each line and not
             // just at the head of a voucher. July is in the same year but outside period 1.
             const int i = voucherLines(v, "收", "1").last();
             set(v, i, {{Date, "2024-07-05"}});
             return QStringLiteral("文件 voucher.dat 第 %1 行的凭证日期 2024-07-05 不在第 1 期（2024-01-01 至 2024-01-31）之内，"
                                   "没有建立账套。")
                 .arg(i + 1);
         }},
        {"a voucher quantity on an account without quantities",
         [&](QStringList& v, QStringList&, QStringList&) {
             // The first line found is the one of 500 in 转 1. A quantity of 5 at a price of 100
             // fits that amount, so the only thing wrong is that 6602 keeps no quantities.
             const int i = find(v, Account, "6602", Group, "转");
             set(v, i, {{Qty, "5"}, {Price, "100"}});
             return QStringLiteral("文件 voucher.dat 第 %1 行：科目 6602 不核算数量，字段“数量”的值为 5，没有建立账套。").arg(i + 1);
         }},
        {"a balance quantity on an account without quantities",
         [&](QStringList&, QStringList& b, QStringList&) {
             const int i = find(b, BalAccount, "6602", BalCurrency, "RMB");
             set(b, i, {{DebitQty, "5"}});
             return QStringLiteral("文件 bal.dat 第 %1 行：科目 6602 不核算数量，字段“本期借方数量”的值为 5，没有建立账套。").arg(i + 1);
         }},
        {"a currency the currency file does not hold",
         [&](QStringList& v, QStringList&, QStringList&) {
             const int i = find(v, Account, "1001", Group, "收");
             set(v, i, {{Currency, "XYZ"}});
             return QStringLiteral("文件 voucher.dat 第 %1 行的货币代码 XYZ 不在货币文件中，没有建立账套。").arg(i + 1);
         }},
        {"a currency the account does not keep",
         [&](QStringList& v, QStringList&, QStringList& c) {
             // USD is added to the currency file first. Without it the refusal would be the one of
             // the case above, and the rule of the account itself would not be reached.
             c << QStringLiteral("USD\t美元\t0\t*\t");
             const int i = find(v, Account, "1001", Group, "收");
             set(v, i, {{Currency, "USD"}, {Rate, "8"}, {Fcy, "10.03"}});
             return QStringLiteral("文件 voucher.dat 第 %1 行：科目 1001 不能对该币别进行核算（USD），没有建立账套。").arg(i + 1);
         }},
        {"a balance line that does not add up",
         [&](QStringList&, QStringList& b, QStringList&) {
             // 1001 should close at 0 + 80.25 - 20 = 60.25. The closing balance is set to 61.25 in
             // both currencies, so the line fails by its own sum.
             const int i = find(b, BalAccount, "1001", BalCurrency, "*");
             set(b, i, {{OwnEndDebit, "61.25"}, {BaseEndDebit, "61.25"}});
             return QStringLiteral("文件 bal.dat 第 %1 行：科目 1001 第 1 期的期初余额 0.00 加借方 80.25 减贷方 20.00 不等于期末余额 "
                                   "61.25，没有建立账套。")
                 .arg(i + 1);
         }},
        {"a movement the posted vouchers do not have",
         [&](QStringList&, QStringList& b, QStringList&) {
             // Movement and closing balance are raised together, so the line adds up by itself (0
             // + 999 = 999). Only the comparison with the posted vouchers, 500 + 20 = 520, can
             // find it.
             const int i = find(b, BalAccount, "6602", BalCurrency, "RMB");
             set(b, i, {{OwnDebit, "999"}, {BaseDebit, "999"}, {OwnEndDebit, "999"}, {BaseEndDebit, "999"}});
             return QStringLiteral("文件 bal.dat 第 %1 行：科目 6602 第 1 期的借方发生额 999.00 与已过账凭证的 520.00 不符，"
                                   "没有建立账套。")
                 .arg(i + 1);
         }},
        {"the movements of vouchers left out of the voucher file",
         [&](QStringList& v, QStringList& b, QStringList&) {
             const QList<int> gone = voucherLines(v, "转", "1");
             // Removal runs from the last index down, because taking out an earlier line would
             // shift the later ones.
             for (int k = int(gone.size()) - 1; k >= 0; --k)
                 v.removeAt(gone[k]);
             return QStringLiteral("文件 bal.dat 第 %1 行：科目 2202 第 1 期的贷方发生额 500.00 与已过账凭证的 0.00 不符，"
                                   "没有建立账套。")
                 .arg(find(b, BalAccount, "2202", BalCurrency, "*") + 1);
         }},
        {"opening balances that do not balance",
         [&](QStringList&, QStringList& b, QStringList&) {
             // The lines still add up, 100 + 80.25 - 20 = 160.25, and the movements are untouched.
             // What fails is the sum over the first-level accounts: the openings total 100 with
             // nothing against them, while debits and credits agree at 500 + 80.25 + 20 = 600.25.
             for (const char* cy : {"*", "RMB"})
                 set(b, find(b, BalAccount, "1001", BalCurrency, cy),
                     {{OwnBegDebit, "100"}, {BaseBegDebit, "100"}, {OwnEndDebit, "160.25"}, {BaseEndDebit, "160.25"}});
             return QStringLiteral("文件 bal.dat 中第 1 期的一级科目试算不平衡：期初余额合计 100.00，借方发生额合计 600.25，"
                                   "贷方发生额合计 600.25，期末余额合计 100.00，没有建立账套。");
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case has its own target file, so a set left by one case cannot affect the next.
        const QString built = path(QStringLiteral("built%1.AIS").arg(++n));
        QStringList v = vouchers, b = balances, cy = currencies;
        const QString says = c.edit(v, b, cy);
        // All three files are written each time, including those the case did not change, which
        // undoes the edits of the case before.
        writeLines(files[3], v);
        writeLines(files[4], b);
        writeLines(files[2], cy);
        ui.clearRecords();
        EXPECT_FALSE(GetFormatSetting(built, files));
        EXPECT_EQ(ui.prompts().join("|").toStdString(), says.toStdString());
        EXPECT_FALSE(QFile::exists(built));
    }
    // The files as written build the set.
    writeLines(files[3], vouchers);
    writeLines(files[4], balances);
    writeLines(files[2], currencies);
    ui.clearRecords();
    // The restored files must build, which shows that the refusals above came from the edits and
    // not from the export itself.
    ASSERT_TRUE(GetFormatSetting(path("built.AIS"), files)) << ui.prompts().join("|").toStdString();
}

// A run that fails says so on the wizard's page: no bar left standing.
TEST_F(InterfaceImport, TheWizardSaysAFailedRunIsOver) {
    exportSource();
    QFile v(files[3]);
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    QStringList lines = FromGbk(v.readAll()).split("\r\n", Qt::SkipEmptyParts);
    v.close();
    QStringList fields = lines[0].split('\t');
    // Index 20 is the entry id, the same field that an earlier test empties; here the way the
    // wizard ends matters more than the message.
    fields[20].clear();
    lines[0] = fields.join('\t');
    {
        QFile f(files[3]);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ToGbk(lines.join("\r\n") + "\r\n"));
    }
    wizport wizard;
    // The wizard has to be shown: a child of a hidden window is never visible, and the check on
    // the progress bar below would then pass for any outcome.
    wizard.show();
    // Chooses the import road, which takes the name of a new set on this page and the five files
    // on the next.
    wizard.Opti()->click();
    wizard.txtais()->setText(path("new.AIS"));
    QTest::mouseClick(wizard.btnNext(), Qt::LeftButton);
    // The file boxes are filled only once the wizard has really moved to its second page.
    ASSERT_EQ(wizard.step(), 1);
    for (int i = 0; i < 5; ++i)
        wizard.Txtimp(i)->setText(files[std::size_t(i)]);
    ui.clearRecords();
    // The run may go on after the click returns, so the loop below lets events through while the
    // status text says that data is being processed. It gives up after 500 waits of 20 ms, about
    // ten seconds, and the checks that follow then fail.
    QTest::mouseClick(wizard.btnNext(), Qt::LeftButton);
    // The page waits ("……请稍待"), then runs ("……请稍候"), then ends.
    for (int i = 0; i < 500 && wizard.status()->text().startsWith(QStringLiteral("正在处理数据")); ++i)
        QTest::qWait(20);
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("文件 voucher.dat 第 1 行没有字段“分录号”的值，没有建立账套。")})
        << ui.prompts().join("|").toStdString();
    // The page has its own closing text besides the prompt, so the status must not stay at the
    // words of the running import.
    EXPECT_EQ(wizard.status()->text(), QStringLiteral("数据导入没有完成，没有建立账套。"));
    EXPECT_FALSE(wizard.findChild<QProgressBar*>()->isVisible());
    EXPECT_FALSE(QFile::exists(path("new.AIS")));
    // The answer is laid down before reject(), in case leaving the wizard asks a question.
    ui.answer(common::MsgResult::Ok);
    wizard.reject();
}

// Checks two refusals before any import starts: a target name that is already a file keeps the
// wizard on its first page, and a definition with a single section is turned down as soon as its
// name is entered.
TEST_F(InterfaceImport, TheWizardRefusesAnExistingSetFile) {
    wizport wizard;
    wizard.show();
    wizard.Opti()->click();
    ASSERT_TRUE(wizard.Opti()->isChecked());
    wizard.txtais()->setText(target);
    ui.clearRecords();
    QTest::mouseClick(wizard.btnNext(), Qt::LeftButton);
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("账套文件已存在,必需输入新账套文件名!")});
    EXPECT_EQ(wizard.step(), 0);
    // The same click with an unused name moves on, so it was the name that held the wizard back.
    wizard.txtais()->setText(path("new.AIS"));
    QTest::mouseClick(wizard.btnNext(), Qt::LeftButton);
    EXPECT_EQ(wizard.step(), 1);
    // A definition that names only [账套] is refused.
    const QString def = path("only.ini");
    {
        QFile f(def);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ToGbk(QStringLiteral("[账套]\r\n账套名称=x\r\n")));
    }
    ui.clearRecords();
    wizard.Txtimp(0)->setText(def);
    // setText clears the modified mark of a QLineEdit and does not emit editingFinished. The mark
    // is therefore set after the text, and the signal is sent by hand, to stand for a user who
    // typed the name and left the box.
    wizard.Txtimp(0)->setModified(true);
    Q_EMIT wizard.Txtimp(0)->editingFinished();
    ASSERT_EQ(ui.prompts().size(), 1);
    EXPECT_TRUE(ui.prompts()[0].endsWith(QStringLiteral("不是标准格式定义文件")));
    // A refused definition must not fill in the names of the other files.
    EXPECT_TRUE(wizard.Txtimp(1)->text().isEmpty());
    ui.clearRecords();
    ui.answer(common::MsgResult::Ok);
    wizard.reject();
}

}  // namespace
}  // namespace qb::exchange
