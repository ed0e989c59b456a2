// Interface files of a set that starts in a later period of its year: the
// year's earlier movements are opening data (period 1 of the balances, the
// opening 本年累计 of the profit-and-loss accounts), and a set built from
// the files must keep them as the source keeps them.
#include "tests/admin/admin_fixture.h"
#include "tests/support/midyear_set.h"

#include "admin/account_set.h"
#include "books/balances/account_balance_book.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "db/schema/template.h"
#include "exchange/interface_files.h"
#include "exchange/interface_import.h"
#include "platform/sql/db.h"
#include "platform/text/gbk_text.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace qb::exchange {
namespace {

class InterfaceMidYear : public test::AdminFixture {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        ASSERT_TRUE(db::EnsureTemplateAccountSet().ok());
    }
    void TearDown() override {
        admin::DetachAccountSet();
        AdminFixture::TearDown();
    }
    InterfaceFiles writeFiles(Db& from) {
        const QString dir = path("if");
        QDir().mkpath(dir);
        InterfaceFiles files;
        for (int i = 0; i < 5; ++i)
            files[std::size_t(i)] = QDir(dir).filePath(QStringList{"def.ini", "account.dat", "cy.dat", "voucher.dat", "bal.dat"}[i]);
        EXPECT_TRUE(SaveFormatSetting(from, files)) << ui.prompts().join("|").toStdString();
        return files;
    }
    // Rows as lines of text, so that a difference shows as text.
    static std::string lines(const QStringList& rows) { return rows.join('\n').toStdString(); }
    static QStringList rows(Db& on, const QString& sql) {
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
    // Every cell of the account balance sheet of the periods, in the mode.
    static QStringList balanceSheet(Db& on, books::BookCyMode mode, const QString& cy, int first, int last) {
        books::AccountBalanceSettings s;
        s.mode = mode;
        s.cyCode = cy;
        s.firstPeriod = first;
        s.lastPeriod = last;
        s.includeZeroRows = true;
        db::AccountSetCalendar calendar(on);
        books::AccountBalanceBook book;
        EXPECT_EQ(book.query(on, calendar, s), books::AccountBalanceOutcome::Done);
        QStringList out;
        for (int r = 1; r <= book.bodyRows(); ++r)
            out << book.bodyCells(r).join('|');
        return out;
    }
};

// The interface files carry no item: the account rows are what the built
// set can be held against.
const QString kBalances =
    "SELECT FPeriod, FAcctID, FCyID, FBase, FBegBal, FDebit, FCredit, FYtdDebit, FYtdCredit, FEndBal FROM GLBal "
    "WHERE FClsID = 0 ORDER BY FPeriod, FAcctID, FCyID, FBase";
const QString kProfitAndLoss =
    "SELECT FPeriod, FAcctID, FCyID, FBase, fAmt, FYTD FROM GLPnL WHERE FClsID = 0 "
    "ORDER BY FPeriod, FAcctID, FCyID, FBase";
const QString kQuantities =
    "SELECT FPeriod, FAcctID, FBegQty, FDebit, FCredit, FYTDDebit, FYTDCredit, FEndQty FROM GLQtyBal "
    "WHERE FClsID = 0 ORDER BY FPeriod, FAcctID";

TEST_F(InterfaceMidYear, ASetStartedInPeriodFourIsBuiltAgainWithItsYearToDate) {
    test::MidYearSet set;
    ASSERT_TRUE(test::MakeMidYearSet(path("midyear.AIS"), set));
    Db& source = *set.db;
    const QStringList balances = rows(source, kBalances), pnl = rows(source, kProfitAndLoss),
                      quantities = rows(source, kQuantities);
    // What the source holds, by the hand figures: 6001 carries its opening
    // year to date into period 4.
    ASSERT_TRUE(pnl.contains("4|6001|*|0|-1420.0000|-9420.0000")) << pnl.join(" / ").toStdString();
    ASSERT_TRUE(balances.contains("4|100201|*|0|1000.0000|250.0000|224.9000|1250.0000|224.9000|1025.1000"))
        << balances.join(" / ").toStdString();
    struct Sheet {
        books::BookCyMode mode;
        QString cy;
        int first, last;
    };
    const Sheet sheets[] = {{books::BookCyMode::Base, "RMB", 4, 4},
                            {books::BookCyMode::Foreign, "USD", 4, 4},
                            {books::BookCyMode::Composite, "*", 4, 4},
                            {books::BookCyMode::Composite, "*", 1, 4}};
    std::vector<QStringList> before;
    for (const Sheet& s : sheets)
        before.push_back(balanceSheet(source, s.mode, s.cy, s.first, s.last));

    const InterfaceFiles files = writeFiles(source);
    const QString built = path("built.AIS");
    // The periods before the first period of use are opening data: no
    // voucher of the file stands in them.
    {
        QFile f(files[3]);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray original = f.readAll();
        f.close();
        QStringList lines = FromGbk(original).split("\r\n", Qt::SkipEmptyParts);
        QStringList fields = lines[0].split('\t');
        fields[0] = QStringLiteral("2");
        fields[1] = QStringLiteral("2024-02-10");
        lines[0] = fields.join('\t');
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ToGbk(lines.join("\r\n") + "\r\n"));
        f.close();
        ui.clearRecords();
        EXPECT_FALSE(GetFormatSetting(built, files));
        EXPECT_EQ(ui.prompts().join("|").toStdString(),
                  "文件 voucher.dat 第 1 行的字段“期间”的值 2 不是 4 到 12 之间的整数，没有建立账套。");
        EXPECT_FALSE(QFile::exists(built));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(original);
    }
    ui.clearRecords();
    ASSERT_TRUE(GetFormatSetting(built, files)) << ui.prompts().join("|").toStdString();
    Db& now = *db::CurrentDb();
    ASSERT_EQ(QFileInfo(now.path()).canonicalFilePath(), QFileInfo(built).canonicalFilePath());
    EXPECT_EQ(rows(now, "SELECT FStartPeriod, FCurrPeriod FROM GLPref"), QStringList{"4|4"});
    EXPECT_EQ(lines(rows(now, kBalances)), lines(balances));
    EXPECT_EQ(lines(rows(now, kProfitAndLoss)), lines(pnl));
    EXPECT_EQ(lines(rows(now, kQuantities)), lines(quantities));
    for (std::size_t i = 0; i < std::size(sheets); ++i) {
        SCOPED_TRACE(sheets[i].cy.toStdString() + " " + std::to_string(sheets[i].first));
        EXPECT_EQ(lines(balanceSheet(now, sheets[i].mode, sheets[i].cy, sheets[i].first, sheets[i].last)), lines(before[i]));
    }
}

}  // namespace
}  // namespace qb::exchange
