/*
 * Prepares an account set for the closing tests and turns its state into text they can compare.
 * SetUp adds the accounts, item, currency and voucher group that standardVouchers relies on;
 * saveVoucher stores a voucher and post runs the posting over what was saved. The voucher and
 * posting helpers clear the recorded prompts when they succeed, so a test sees just the prompts of
 * its own run. The dumps put rows in a fixed order, so two states are equal when their texts are.
 */
#include "tests/period/closing_fixture.h"
#include "tests/support/query_rows.h"

#include "common/ui_service.h"
#include "period/posting_run.h"

#include <gtest/gtest.h>

namespace qb::test {

namespace {
QString u(const char* s) {
    return QString::fromUtf8(s);
}
}  // namespace

void ClosingFixture::SetUp() {
    VoucherStoreFixture::SetUp();
    setPref("fCheckVch", false);
    setPref("FCurrPeriod", 1);
    // standardVouchers enters on 1002 itself, so this account below it is removed.
    ASSERT_TRUE(db->exec("DELETE FROM GLAcct WHERE FAcctID = '100201'").ok());
    account("1405", 101, 0, true);
    account("5501", 500);
    // OR IGNORE here and below leaves a row that the base fixture may have made as it is.
    ASSERT_TRUE(db->exec("INSERT OR IGNORE INTO GLVchGroup (FGroup, FOrder) VALUES (?, 10)", {u("转")}).ok());
    ASSERT_TRUE(db->exec("INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName, FDeleted) VALUES (1, 'C01', 'c', 0)").ok());
    ASSERT_TRUE(db->exec("INSERT OR IGNORE INTO GLCy (FCyID, FCyName, FBegRate, FEndRate) VALUES ('USD', 'usd', 7, 7)").ok());
}

// The level follows from the length of the code: 1405 gives 1, 100201 gives 2, a longer code 3.
// Class 0 is stored as null, and the customer and FTrans columns are set for class 1 alone. A row
// with the same code is replaced.
void ClosingFixture::account(const QString& code, int group, int cls, bool qty) {
    auto r = db->exec("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FClsID, FCustomer, "
                      "FGroup, FQtyAux, FMutiCls, FTrans) VALUES (?, ?, ?, 1, 'D', ?, ?, ?, ?, 0, ?)",
                      {code, code, code.size() <= 4 ? 1 : (code.size() <= 6 ? 2 : 3),
                       cls > 0 ? Value(cls) : Value::null(), cls == 1, group, qty, cls == 1});
    ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
}

void ClosingFixture::saveVoucher(const QString& group, int number, std::vector<voucher::VoucherEntry> e, int period) {
    // The preference is switched on for the save, so that the typed number is used, and then put
    // back to what it was.
    const Value old = *db->scalar("SELECT fModifyVchNum FROM GLPref");
    setPref("fModifyVchNum", true);
    voucher::VoucherHeader h = header(group, number);
    h.FPeriod = period;
    // Periods above 12 fall in the next year: 13 gives 15 January 2025.
    h.FDate = period > 12 ? QDate(2025, period - 12, 15) : QDate(2024, period, 15);
    ASSERT_EQ(save(voucher::VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
    setPref("fModifyVchNum", old);
    ui.clearRecords();
}

// Three balanced vouchers with seven entries: 100 + 30 against 130, 70 against 70, and 40 against
// 40. Tests count on these figures.
void ClosingFixture::standardVouchers(int period) {
    voucher::VoucherEntry c = entry("1122", Money::units(100), {});
    c.FClsID = 1;
    c.FObjID = "C01";
    voucher::VoucherEntry q = entry("1405", Money::units(30), {});
    q.FQty = 3.0;
    saveVoucher(u("记"), 1, {c, q, entry("1001", {}, Money::units(130))}, period);
    voucher::VoucherEntry f = entry("1002", Money::units(70), {});
    f.FCyID = "USD";
    f.FExchRate = 7;
    // The debit must agree with amount times rate: 10 * 7 = 70.
    f.FFcyAmt = Money::units(10);
    saveVoucher(u("记"), 2, {f, entry("1001", {}, Money::units(70))}, period);
    saveVoucher(u("转"), 1, {entry("5501", Money::units(40), {}), entry("1001", {}, Money::units(40))}, period);
}

void ClosingFixture::post() {
    period::PostingRequest r;
    // Lets vouchers with missing numbers be posted, for tests that store gaps such as 1, 2, 4.
    r.gapRule = period::GapRule::Allow;
    const auto result = period::RunPosting(*db, r);
    ASSERT_EQ(result.outcome, period::PostingOutcome::Posted) << ui.prompts().join("|").toStdString();
    ui.clearRecords();
}

// A leading letter tells the three tables apart. The sort starts at column 2 because that letter
// is the same throughout a query.
QString ClosingFixture::balanceDump() {
    QStringList lines;
    const char* const queries[] = {
        "SELECT 'B', FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase, FBegBal, FDebit, FCredit, FYtdDebit, FYtdCredit, "
        "FEndBal FROM GLBal ORDER BY 2, 3, 4, 5, 6, 7",
        "SELECT 'P', FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase, fAmt, FYTD FROM GLPnL ORDER BY 2, 3, 4, 5, 6, 7",
        "SELECT 'Q', FPeriod, FAcctID, FClsID, FObjID, FBegQty, FDebit, FCredit, FYTDDebit, FYTDCredit, FEndQty FROM "
        "GLQtyBal ORDER BY 2, 3, 4, 5"};
    for (const char* sql : queries)
        lines << QueryRows(*db, QString::fromUtf8(sql));
    return lines.join(QLatin1Char('\n'));
}

QStringList ClosingFixture::logStates(const char* functionId) {
    QStringList s;
    // The state column is FStatement in some sets and FStatus in others, so the name is taken from
    // the table itself. Sorting by rowid gives the order of writing.
    auto q = db->prepare(QStringLiteral("SELECT %1 FROM GLLog WHERE FFunctionID = ? ORDER BY rowid")
                             .arg(db->columnExists("GLLog", "FStatement") ? "FStatement" : "FStatus"));
    q->bind(1, QString::fromLatin1(functionId));
    while (q->next().valueOr(false))
        s << q->value(0).toText();
    return s;
}

void ClosingFixture::setPeriod(int period) {
    setPref("FCurrPeriod", period);
}

QString SetDump(Db& db) {
    QStringList lines;
    for (const QString& table : db.tables()) {
        if (table.compare(QLatin1String("GLLog"), Qt::CaseInsensitive) == 0)
            continue;
        // Sorting by six columns cannot be prepared for a table with fewer, so such a table is
        // sorted by its first column instead.
        auto q = db.prepare(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2, 3, 4, 5, 6").arg(Db::quoteName(table)));
        if (!q) {
            q = db.prepare(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(Db::quoteName(table)));
            if (!q)
                continue;
        }
        while (q->next().valueOr(false)) {
            QStringList cells;
            for (int i = 0; i < q->columnCount(); ++i)
                cells << q->value(i).toText();
            // A killed run leaves its key lock behind, so that row is no part of the comparison.
            if (table == QLatin1String("GLOptions") && cells.join(QLatin1Char('|')).contains(QLatin1String("SYS_KeyLock")))
                continue;
            lines << table + QLatin1Char(':') + cells.join(QLatin1Char('|'));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace qb::test
