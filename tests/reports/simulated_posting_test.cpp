// Account formulas that count the current period's unposted entries: the
// copies the posting plan writes, never the set's tables, and per
// connection.

#include "tests/reports/formula_fixture.h"

#include "period/entries_import.h"
#include "reports/account_formula.h"
#include "reports/report_lookups.h"

#include <QFile>

namespace qb::test {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

class SimulatedPosting : public FormulaFixture {
protected:
    void SetUp() override {
        FormulaFixture::SetUp();
        if (HasFailure())
            return;
        // Unposted in the current period: a credit of 300 on 660201, and a
        // profit-and-loss transfer entry (module "GL") of 50.
        importEntries({u("1,记,5,0,2024-01-26,660201,0,300,冲销"), u("1,记,5,1,2024-01-26,1001,300,0,冲销")});
        auto transfer = entry("660201", 0, 50);
        transfer.FModule = QStringLiteral("GL");
        auto profit = entry("4103", 50, 0);
        profit.FModule = QStringLiteral("GL");
        saveVoucher(1, 6, {transfer, profit}, 31);
    }

    void setOption(bool on) {
        ASSERT_TRUE(db->exec("UPDATE GLOptions SET YesNoVal = ? WHERE OptionName = 'RPT_CanSimulatePost'", {on}).ok());
    }

    // The set's balance, profit-and-loss, quantity and item tables.
    QString tables(Db& d) {
        QStringList out;
        for (const char* sql :
             {"SELECT group_concat(FPeriod || FAcctID || FClsID || FObjID || FCyID || FBase || ':' || FBegBal || ',' || "
              "FDebit || ',' || FCredit || ',' || FEndBal, ' ') FROM (SELECT * FROM GLBal ORDER BY 1, 2, 3, 4, 5, 6)",
              "SELECT group_concat(FPeriod || FAcctID || ':' || fAmt || ',' || FYTD, ' ') FROM GLPnL",
              "SELECT count(*) FROM GLQtyBal", "SELECT group_concat(FClsID || FObjID || FDeleted, ' ') FROM GLObj"}) {
            auto v = d.scalar(QString::fromLatin1(sql));
            out << (v ? v->toText() : QStringLiteral("?"));
        }
        return out.join(QLatin1Char('\n'));
    }
};

TEST_F(SimulatedPosting, UnpostedEntriesCountOnlyWithTheFlag) {
    for (bool whole : {false, true}) {
        setOption(whole);
        const QString before = tables(*db);
        // The entry's account and each parent.
        EXPECT_DOUBLE_EQ(ask("6602", "DF", 0, 0, 32767, {}, 1, true).value, 350) << whole;
        EXPECT_DOUBLE_EQ(ask("660201", "DF", 0, 0, 32767, {}, 1, true).value, 350) << whole;
        EXPECT_DOUBLE_EQ(ask("6602", "DF", 0, 0, 32767, {}, 1, false).value, 0) << whole;
        // The transfer entry counts for amounts, not for profit and loss.
        EXPECT_DOUBLE_EQ(ask("6602", "SY", 0, 0, 32767, {}, 1, true).value, 200 - 300) << whole;
        EXPECT_DOUBLE_EQ(ask("6602", "SY", 0, 0, 32767, {}, 1, false).value, 200) << whole;
        EXPECT_DOUBLE_EQ(ask("1001", "Y", 0, 0, 32767, {}, 1, true).value, 800 - 200 + 300) << whole;
        // Last year's figures run no simulation.
        EXPECT_DOUBLE_EQ(ask("2202", "Y", -1, 12, 32767, {}, 1, true).value, 800) << whole;
        EXPECT_EQ(tables(*db), before) << "the set's tables and GLObj stay as they were";
    }
    // The copies are this connection's temporary tables: not in the file,
    // not seen by another connection.
    EXPECT_EQ(db->scalar("SELECT count(*) FROM main.sqlite_master WHERE name LIKE 'RPTemp%'")->toInt(), 0);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM temp.sqlite_master WHERE name LIKE 'RPTemp%'")->toInt(), 3);
    auto other = open(file);
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->tableExists("RPTempGLBal"));
}

TEST_F(SimulatedPosting, TwoConnectionsSimulateApart) {
    setOption(false);  // copies of the request's accounts only
    auto other = open(file);
    ASSERT_TRUE(other);
    reports::OpenReportRecordsets(*other);
    // Interleaved: each connection's copies hold its own range.
    EXPECT_DOUBLE_EQ(ask("6602", "DF", 0, 0, 32767, {}, 1, true).value, 350);
    spreadsheet::AcctDataRequest r;
    r.AcctSpec = "1001";
    r.ValueType = 5;  // JF
    reports::GetAccountFormulaValue(*other, r, 1, true);
    EXPECT_EQ(r.ErrorCode, 0);
    EXPECT_DOUBLE_EQ(r.Value, 300);
    EXPECT_DOUBLE_EQ(ask("6602", "DF", 0, 0, 32767, {}, 1, true).value, 350);

    // The other connection imports one more unposted voucher: this one sees
    // it at its next request.
    const QString csv = path("more.csv");
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(u("period,group,num,entry,date,account,debit,credit,summary\n1,记,7,0,2024-01-27,660201,0,100,x\n"
              "1,记,7,1,2024-01-27,1001,100,0,x\n")
                .toUtf8());
    f.close();
    ASSERT_TRUE(period::ImportEntriesCsv(*other, csv, QStringLiteral("Manager")).ok());
    EXPECT_DOUBLE_EQ(ask("6602", "DF", 0, 0, 32767, {}, 1, true).value, 450);
    reports::CloseReportRecordsets(*other);
}

}  // namespace
}  // namespace qb::test
