// One set started in period 4, made through the program's own roads, and
// the same figures read from every window that shows them: the asset books
// (balance rows, depreciation vouchers, ledger of the accumulated
// depreciation, every page of the sub-ledger), the customers' open items
// (statement, open-item list, aging, the item rows of the ledger), and the
// set built again from its interface files.
//
// The set: the mid-year set (tests/support/midyear_set.h) with its opening
// data typed, then
//   - 1122 应收账款 switched to open items (业务往来) in the chart editor, its
//     opening open items typed in the open-item dialog:
//         C01  S101  2023-11-15  借 5,000.00
//              S101  2024-02-10  贷 2,000.00
//              S102  2024-03-05  借 3,000.00
//         C02  S201  2023-12-01  借 2,000.00
//              S201  2024-01-20  贷   500.00
//              S202  2024-03-18  借 1,500.00
//     which give the mid-year set's own opening figures of 1122: C01 年初
//     5,000, 借 3,000, 贷 2,000, 期初 6,000; C02 年初 2,000, 借 1,500, 贷
//     500, 期初 3,000 (the rows dated 2024 are the year's movements);
//   - the opening card of A01 车床 (12,000.00, straight line over 60
//     periods, accumulated depreciation 1,600.00 at the start of period 4
//     of which 600.00 this year, 60/40 over D01 and D02), the opening data
//     made to balance again (6601 借 600 贷 600, 4103 and 4001 take the
//     rest), and the set enabled;
//   - in period 4 through the voucher store's save:
//         收-1  2024-04-12  Dr 100201 1,500.00   Cr 1122 C02 1,500.00 (S201)
//         转-1  2024-04-20  Dr 1122 C01 800.00 (S103)   Cr 6001 800.00
//     the depreciation run (Dr 6601 200 / Cr 1602 200), the posting run,
//     the period closed; in period 5 the second depreciation run, posted.
#include "tests/admin/admin_fixture.h"
#include "tests/support/midyear_set.h"

#include "admin/account_set.h"
#include "assets/code_tables.h"
#include "assets/depreciation_run.h"
#include "assets/opening_card.h"
#include "assets/reports/asset_list.h"
#include "assets/reports/asset_subledger.h"
#include "assets/reports/fa_report_defs.h"
#include "assets/reports/fa_scratch.h"
#include "books/balances/account_balance_book.h"
#include "common/ui_service.h"
#include "contacts/openitems/aging.h"
#include "contacts/openitems/init_trans_store.h"
#include "contacts/openitems/open_item_list.h"
#include "contacts/openitems/statement_builder.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "db/schema/template.h"
#include "db/scratch_db.h"
#include "exchange/interface_files.h"
#include "exchange/interface_import.h"
#include "opening/init_assets.h"
#include "opening/init_open_items.h"
#include "period/period_close.h"
#include "period/posting_run.h"
#include "platform/sql/db.h"
#include "voucher/store/voucher_numbering.h"
#include "voucher/store/voucher_store.h"

#include <QDir>
#include <gtest/gtest.h>
#include <map>

namespace qb::exchange {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}
Money yuan(const char* text) {
    return test::midyear::Amount(text);
}
std::string text(const Money& m) {
    return m.toString(2).toStdString();
}

class AssetContactCrossCheck : public test::AdminFixture {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        ASSERT_TRUE(db::EnsureTemplateAccountSet().ok());
    }
    void TearDown() override {
        db::CloseScratchDatabase();
        admin::DetachAccountSet();
        AdminFixture::TearDown();
    }

    // One opening open item of 1122 as the open-item dialog saves it.
    void openItem(const char* cust, const char* trans, const QDate& date, const char* debit, const char* credit) {
        contacts::InitTransRecord rec;
        rec.acct = QStringLiteral("1122");
        rec.cls = 1;
        rec.obj = rec.cust = QString::fromLatin1(cust);
        rec.cy = QStringLiteral("RMB");
        rec.transId = QString::fromLatin1(trans);
        rec.date = date;
        rec.serial = contacts::NextInitTransSerial(*set.db, rec);
        rec.exp = u("期初");
        rec.debit = rec.debitBase = yuan(debit);
        rec.credit = rec.creditBase = yuan(credit);
        rec.bal = rec.debit - rec.credit;
        rec.balBase = rec.debitBase - rec.creditBase;
        ASSERT_EQ(contacts::SaveInitTrans(*set.db, rec, nullptr), contacts::InitTransSaveOutcome::Saved) << trans;
    }

    // A voucher of the current period as the entry window saves it.
    void saveVoucher(const char* group, const QDate& date, const char* summary,
                     std::vector<voucher::VoucherEntry> entries) {
        Db& d = *set.db;
        voucher::VoucherHeader h;
        h.FPeriod = date.month();
        h.FGroup = u(group);
        h.FDate = date;
        h.FAttachment = 1;
        h.FNum = voucher::ProposeVoucherNumber(d, h.FPeriod, h.FGroup).valueOr(1);
        for (voucher::VoucherEntry& e : entries)
            e.FExp = u(summary);
        voucher::VoucherKey key;
        key.mode = voucher::VoucherMode::New;
        ASSERT_EQ(voucher::SaveVoucher(d, key, h, entries), 0) << summary;
    }
    static voucher::VoucherEntry line(const char* acct, const char* debit, const char* credit,
                                      const char* customer = "", const char* trans = "") {
        voucher::VoucherEntry e = voucher::BlankVoucherEntry;
        e.FAcctID = QString::fromLatin1(acct);
        if (*customer) {
            e.FClsID = Value(1);
            e.FObjID = QString::fromLatin1(customer);
            e.FTransID = QString::fromLatin1(trans);
        }
        e.FCyID = QStringLiteral("RMB");
        e.FExchRate = 1;
        e.FDebit = yuan(debit);
        e.FCredit = yuan(credit);
        e.FFcyAmt = e.FDebit + e.FCredit;
        return e;
    }
    void post() {
        period::PostingRequest request;
        request.gapRule = period::GapRule::Allow;
        const period::PostingResult r = period::RunPosting(*set.db, request);
        ASSERT_EQ(r.outcome, period::PostingOutcome::Posted) << r.summary.toStdString();
    }

    void makeSet() {
        test::MidYearOptions options;
        options.stage = test::MidYearStage::OpeningEntered;
        ASSERT_TRUE(test::MakeMidYearSet(path("cross.AIS"), set, options));
        Db& d = *set.db;

        // 1122 keeps business numbers; the opening open items replace the
        // item balances typed before.
        ASSERT_TRUE(test::midyear::ChangeChartAccount(d, QStringLiteral("1122"),
                                                      [](basedata::AccountRecord& r) { r.trans = true; }));
        auto written = contacts::ListInitTrans(d, QStringLiteral("1122"), QStringLiteral("RMB"));
        ASSERT_TRUE(written.ok());
        for (const contacts::InitTransRecord& r : *written)
            ASSERT_TRUE(contacts::DeleteInitTrans(d, r));
        openItem("C01", "S101", QDate(2023, 11, 15), "5000", "0");
        openItem("C01", "S101", QDate(2024, 2, 10), "0", "2000");
        openItem("C01", "S102", QDate(2024, 3, 5), "3000", "0");
        openItem("C02", "S201", QDate(2023, 12, 1), "2000", "0");
        openItem("C02", "S201", QDate(2024, 1, 20), "0", "500");
        openItem("C02", "S202", QDate(2024, 3, 18), "1500", "0");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(opening::SumInitTransToBalances(d, QStringLiteral("1122"), QStringLiteral("RMB")))
            << ui.prompts().join("|").toStdString();

        // The asset card, as tests/assets/midyear_assets_test.cpp enters it.
        auto category = assets::SaveCategory(d, 0, u("机器设备"), 1, 0);
        ASSERT_TRUE(category.ok() && category->saved);
        const assets::CardContext ctx = assets::ReadCardContext(d, true);
        ASSERT_EQ(ctx.period, 4);
        assets::OpeningCard c;
        c.id = QStringLiteral("A01");
        c.name = u("车床");
        c.assetAcct = QStringLiteral("1601");
        c.deprAcct = QStringLiteral("1602");
        c.entryDate = QDate(2023, 6, 1);
        c.group = category->id;
        c.method = 1;
        c.life = 60;
        c.periods = 8;
        c.orgValService = c.orgVal = Money::units(12000);
        c.deprService = Money::units(1000);
        c.accumDepr = Money::units(1600);
        c.ytdDepr = Money::units(600);
        c.formularyType = 0;
        c.severalDepts = true;
        c.depts = {{QStringLiteral("D01"), 60, 60}, {QStringLiteral("D02"), 40, 40}};
        c.expense = {QStringLiteral("6601"), 0, QString(), 100};
        auto saved = assets::SaveOpeningCard(d, c, ctx);
        ASSERT_TRUE(saved.ok()) << saved.error().text.toStdString();
        ASSERT_TRUE(opening::RefreshFAData(d, true).ok());
        using K = opening::InitPageKind;
        ASSERT_TRUE(test::midyear::TypeCells(d, {K::Base},
                                             {{"6601", 4, "600"},
                                              {"6601", 6, "600"},
                                              {"6601", 11, "600"},
                                              {"4103", 4, "3600"},
                                              {"4103", 9, "4400"},
                                              {"4001", 9, "35700"}}));
        ASSERT_TRUE(test::midyear::Enable(d));
        ASSERT_TRUE(d.exec("UPDATE GLPref SET fCheckVch = 0").ok());

        saveVoucher("收", QDate(2024, 4, 12), "收到货款",
                    {line("100201", "1500", "0"), line("1122", "0", "1500", "C02", "S201")});
        saveVoucher("转", QDate(2024, 4, 20), "赊销",
                    {line("1122", "800", "0", "C01", "S103"), line("6001", "0", "800")});
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(assets::RunDepreciation(d, {}).end, assets::RunEnd::Booked) << ui.prompts().join("|").toStdString();
        post();
        ASSERT_FALSE(HasFatalFailure());
        ui.answer(common::MsgResult::Yes);  // the period-end tasks not done
        ASSERT_EQ(period::ClosePeriod(d), period::RunOutcome::Done) << ui.prompts().join("|").toStdString();
        ui.clearRecords();
        ASSERT_EQ(d.scalar("SELECT FCurrPeriod FROM GLPref")->toInt(), 5);
        ASSERT_EQ(assets::RunDepreciation(d, {}).end, assets::RunEnd::Booked) << ui.prompts().join("|").toStdString();
        post();
        ASSERT_FALSE(HasFatalFailure());

        assets::RegisterFAReportScratchTables();
        ASSERT_TRUE(db::OpenScratchDatabase(path("")).ok());
        scratch = db::TempDb();
        ASSERT_NE(scratch, nullptr);
    }

    // The money column of every row, added row by row (an aggregate in SQL
    // would lose the column's type).
    std::string money(const QString& sql, const Params& params = {}) {
        auto q = set.db->prepare(sql);
        EXPECT_TRUE(q.ok()) << sql.toStdString();
        if (!q.ok())
            return "-";
        q->bindAll(params);
        Money sum;
        while (q->next().valueOr(false))
            sum += q->getMoney(0);
        return text(sum);
    }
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

    test::MidYearSet set;
    Db* scratch = nullptr;
};

// ---------------------------------------------------------------------------
// Assets: 12,000 over 60 periods is 200 a period, 60/40 is 120 and 80.
// Accumulated depreciation 1,600 at the start, 1,800 after period 4, 2,000
// after period 5; the year's depreciation 600 + 200 + 200 = 1,000.

TEST_F(AssetContactCrossCheck, TheAssetFiguresAgreeInEveryWindow) {
    makeSet();
    ASSERT_FALSE(HasFatalFailure());
    Db& d = *set.db;
    const QString glRow = QStringLiteral(
        "FROM GLBal WHERE FPeriod = ? AND FAcctID = '1602' AND FClsID = 0 AND FObjID = '*' AND FCyID = '*'");
    struct PeriodCase {
        int period;
        const char* depreciation;  // the period's run
        const char* begin;         // 1602 期初, credit balance
        const char* end;           // 1602 期末
        const char* ytdCredit;     // 1602 本年累计贷方
    };
    for (const PeriodCase& c : {PeriodCase{4, "200.00", "-1600.00", "-1800.00", "800.00"},
                                PeriodCase{5, "200.00", "-1800.00", "-2000.00", "1000.00"}}) {
        SCOPED_TRACE(c.period);
        EXPECT_EQ(money("SELECT FDepr FROM FABal WHERE FPeriod = ? AND FAssetID = 'A01'", {c.period}), c.depreciation);
        EXPECT_EQ(money("SELECT FCredit FROM GLVch WHERE FPeriod = ? AND FModule = 'FD' AND FAcctID = '1602'", {c.period}),
                  c.depreciation);
        EXPECT_EQ(money("SELECT FDebit FROM GLVch WHERE FPeriod = ? AND FModule = 'FD'", {c.period}), c.depreciation);
        EXPECT_EQ(money("SELECT FCredit " + glRow, {c.period}), c.depreciation);
        EXPECT_EQ(money("SELECT FBegBal " + glRow, {c.period}), c.begin);
        EXPECT_EQ(money("SELECT FEndBal " + glRow, {c.period}), c.end);
        EXPECT_EQ(money("SELECT FYtdCredit " + glRow, {c.period}), c.ytdCredit);
    }

    // The sub-ledger at period 5: each page's year total and closing
    // balance of the depreciation, by page key.
    const std::string category =
        assets::CategoryPageKey(int(d.scalar("SELECT FGroupID FROM FAGroup")->toInt())).toStdString();
    auto pages = [&](int scope, int from) {
        assets::FAReportOptions o;
        o.scope = scope;
        o.startPeriod = from;
        o.endPeriod = 5;
        EXPECT_TRUE(assets::DeleteFAReportRows(*scratch, 21));
        const assets::SubLedgerResult r = assets::BuildAssetSubLedger(d, *scratch, 21, true, o);
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        assets::SubLedgerReader reader(d, *scratch, 21);
        std::map<std::string, std::string> out;
        for (int i = 0; i < r.lines; ++i) {
            auto l = reader.line(i);
            if (!l || l->period != 5 || l->exp != u(assets::kYearTotalText))
                continue;
            out[l->navId.toStdString()] =
                (l->creditDepr ? text(*l->creditDepr) : std::string("-")) + " / " + text(l->balDepr);
        }
        return out;
    };
    using Pages = std::map<std::string, std::string>;
    struct SubLedgerCase {
        int scope;  // 0 all assets, 1 category, 2 department, 3 asset
        Pages expected;
    };
    const SubLedgerCase cases[] = {
        {0, {{"All", "1000.00 / 2000.00"}}},
        {1, {{category, "1000.00 / 2000.00"}}},
        {2, {{"D01", "600.00 / 1200.00"}, {"D02", "400.00 / 800.00"}}},
        {3, {{"A01", "1000.00 / 2000.00"}}},
    };
    for (const int from : {4, 1})
        for (const SubLedgerCase& c : cases) {
            SCOPED_TRACE(std::to_string(c.scope) + " from " + std::to_string(from));
            EXPECT_EQ(pages(c.scope, from), c.expected);
        }
}

// ---------------------------------------------------------------------------
// Open items of 1122 at the end of period 5 (no movement in 5):
//   C01  S101 5,000 - 2,000 = 3,000; S102 3,000; S103 800     -> 6,800
//   C02  S201 2,000 - 500 - 1,500 = 0; S202 1,500              -> 1,500
// The ledger's item rows: C01 期初 6,000 借 800 期末 6,800, 本年累计 借
// 3,000 + 800 = 3,800 贷 2,000; C02 期初 3,000 贷 1,500 期末 1,500, 本年累计
// 借 1,500 贷 500 + 1,500 = 2,000; the account 期初 9,000, 期末 8,300,
// 本年累计 借 4,500 + 800 = 5,300 贷 2,500 + 1,500 = 4,000.

TEST_F(AssetContactCrossCheck, TheOpenItemFiguresAgreeWithTheLedger) {
    makeSet();
    ASSERT_FALSE(HasFatalFailure());
    Db& d = *set.db;

    // The ledger: period, item, then 期初|借|贷|本年借|本年贷|期末.
    auto ledger = [&](int p, int cls, const char* obj) {
        const QStringList r = rows(d, QStringLiteral("SELECT FBegBal, FDebit, FCredit, FYtdDebit, FYtdCredit, FEndBal "
                                                     "FROM GLBal WHERE FPeriod = %1 AND FAcctID = '1122' AND FClsID = %2 "
                                                     "AND FObjID = '%3' AND FCyID = 'RMB'")
                                          .arg(p)
                                          .arg(cls)
                                          .arg(QString::fromLatin1(obj)));
        return r.join(" / ").toStdString();
    };
    struct LedgerCase {
        int period, cls;
        const char* obj;
        const char* figures;
    };
    for (const LedgerCase& c : {
             LedgerCase{4, 1, "C01", "6000.0000|800.0000|0.0000|3800.0000|2000.0000|6800.0000"},
             LedgerCase{4, 1, "C02", "3000.0000|0.0000|1500.0000|1500.0000|2000.0000|1500.0000"},
             LedgerCase{4, 0, "*", "9000.0000|800.0000|1500.0000|5300.0000|4000.0000|8300.0000"},
             LedgerCase{5, 1, "C01", "6800.0000|0.0000|0.0000|3800.0000|2000.0000|6800.0000"},
             LedgerCase{5, 1, "C02", "1500.0000|0.0000|0.0000|1500.0000|2000.0000|1500.0000"},
             LedgerCase{5, 0, "*", "8300.0000|0.0000|0.0000|5300.0000|4000.0000|8300.0000"},
         }) {
        SCOPED_TRACE(std::to_string(c.period) + " " + c.obj);
        EXPECT_EQ(ledger(c.period, c.cls, c.obj), c.figures);
    }

    // The contact statement to the end of period 5, by business with
    // subtotals: each business's closing balance, each item's 合计.
    contacts::StatementFilter f;
    f.closeDate = QDate(2024, 5, 31);
    f.acctPrefix = QStringLiteral("1122");
    f.currency = QStringLiteral("RMB");
    ASSERT_TRUE(contacts::BuildContactStatement(d, *scratch, 4, f).ok());
    std::map<std::string, std::string> businesses, items;
    {
        auto q = scratch->prepare("SELECT FObjID, FTransID, FExp, FDebit, FCredit, FBal FROM GLShowTrans WHERE FUID = 4 "
                                  "ORDER BY FObjID, FRow");
        ASSERT_TRUE(q.ok());
        while (q->next().valueOr(false)) {
            const QString exp = q->getText(2).trimmed();
            if (exp == u("小计"))
                businesses[QString(q->getText(0) + "/" + q->getText(1)).toStdString()] = text(q->getMoney(5));
            else if (exp == u("合计"))
                items[q->getText(0).toStdString()] =
                    text(q->getMoney(3)) + " " + text(q->getMoney(4)) + " " + text(q->getMoney(5));
        }
    }
    using Figures = std::map<std::string, std::string>;
    EXPECT_EQ(businesses, (Figures{{"C01/S101", "3000.00"},
                                   {"C01/S102", "3000.00"},
                                   {"C01/S103", "800.00"},
                                   {"C02/S201", "0.00"},
                                   {"C02/S202", "1500.00"}}));
    // 合计: every line of the item, the year before included: C01 借 5,000 +
    // 3,000 + 800, 贷 2,000; C02 借 2,000 + 1,500, 贷 500 + 1,500.
    EXPECT_EQ(items, (Figures{{"C01", "8800.00 2000.00 6800.00"}, {"C02", "3500.00 2000.00 1500.00"}}));

    // The open-item list, summed by business: the same subtotals per item
    // and business, and its 总计 the account's balance in the ledger.
    {
        contacts::OpenItemList list(d, *scratch, 3);
        contacts::OpenItemListFilter lf;
        lf.acct = QStringLiteral("1122");
        lf.cy = QStringLiteral("RMB");
        lf.sumByTransNo = true;
        ASSERT_TRUE(list.refresh(lf).ok());
        Figures sums;
        QString business;
        std::string total;
        for (int i = 0; i < list.count(); ++i) {
            auto r = list.record(i);
            ASSERT_TRUE(r.has_value()) << i;
            if (!r->sumRow)
                business = r->key.obj + "/" + r->transId;
            else if (list.cells(i).join('|').contains(u("总计")))
                total = text(r->debit) + " " + text(r->credit) + " " + text(r->bal);
            else
                sums[business.toStdString()] = text(r->bal);
        }
        EXPECT_EQ(sums, businesses);
        EXPECT_EQ(total, "12300.00 4000.00 8300.00");
    }

    // The aging at the end of period 5, 1-30, 31-90 and over 90 days:
    // lines are aged by their own dates, a payment in its own group.
    //   C01  S101 5,000 (11-15) - 2,000 (02-10) over 90; S102 3,000
    //        (03-05, 87 days) and S103 800 (04-20, 41 days) in 31-90
    //   C02  2,000 (12-01) - 500 (01-20) over 90; S202 1,500 (03-18, 74
    //        days) - 1,500 (04-12, 49 days) in 31-90
    contacts::AgingFilter af;
    af.acct = QStringLiteral("1122");
    af.cutoff = QDate(2024, 5, 31);
    af.currency = QStringLiteral("RMB");
    contacts::AgingTexts titles, days;
    days[0] = QStringLiteral("30");
    days[1] = QStringLiteral("90");
    days[2] = QStringLiteral("...");
    contacts::RecomputeAgingTitles(titles, days);
    auto groups = contacts::ReadAgingGroups(titles, days);
    ASSERT_TRUE(groups.has_value());
    af.groups = *groups;
    contacts::AgingReport report;
    ASSERT_TRUE(report.build(d, *scratch, 5, af).ok());
    Figures aging;
    for (const contacts::AgingRow& r : report.rows())
        aging[r.key.obj.toStdString()] = text(r.values[0]) + " " + text(r.values[1]) + " " + text(r.values[2]) +
                                         " = " + text(r.amount());
    EXPECT_EQ(aging, (Figures{{"C01", "0.00 3800.00 3000.00 = 6800.00"}, {"C02", "0.00 0.00 1500.00 = 1500.00"}}));
    EXPECT_EQ(text(report.grandTotal()), "8300.00");
}

// ---------------------------------------------------------------------------
// The set written to interface files and built again: the built set has
// the source's account rows, balances and year to date alike, in every
// period the source has (1 the opening, 4 and 5 after the start).

TEST_F(AssetContactCrossCheck, TheSetBuiltFromItsInterfaceFilesKeepsEveryAccountsFigures) {
    makeSet();
    ASSERT_FALSE(HasFatalFailure());
    Db& source = *set.db;
    const QString balances = QStringLiteral(
        "SELECT FPeriod, FAcctID, FCyID, FBase, FBegBal, FDebit, FCredit, FYtdDebit, FYtdCredit, FEndBal FROM GLBal "
        "WHERE FClsID = 0 ORDER BY FPeriod, FAcctID, FCyID, FBase");
    const QString profitAndLoss = QStringLiteral(
        "SELECT FPeriod, FAcctID, FCyID, FBase, fAmt, FYTD FROM GLPnL WHERE FClsID = 0 "
        "ORDER BY FPeriod, FAcctID, FCyID, FBase");
    const QStringList before = rows(source, balances), pnlBefore = rows(source, profitAndLoss);
    // 6601 carries the year's depreciation before the start: 600 + 200 in
    // period 4, + 200 in period 5; 6001 the sale of period 4 on top of the
    // opening 8,000.
    for (const char* row : {"4|6601|*|0|200.0000|800.0000", "5|6601|*|0|200.0000|1000.0000",
                            "4|6001|*|0|-800.0000|-8800.0000"})
        EXPECT_TRUE(pnlBefore.contains(QString::fromLatin1(row))) << row << "\n" << pnlBefore.join("\n").toStdString();
    // What the source holds, by the hand figures above.
    for (const char* row : {"4|1122|*|0|9000.0000|800.0000|1500.0000|5300.0000|4000.0000|8300.0000",
                            "4|1602|*|0|-1600.0000|0.0000|200.0000|0.0000|800.0000|-1800.0000",
                            "5|1602|*|0|-1800.0000|0.0000|200.0000|0.0000|1000.0000|-2000.0000",
                            "5|100201|*|0|2500.0000|0.0000|0.0000|2500.0000|0.0000|2500.0000"})
        EXPECT_TRUE(before.contains(QString::fromLatin1(row))) << row << "\n" << before.join("\n").toStdString();

    const QString dir = path("if");
    QDir().mkpath(dir);
    InterfaceFiles files;
    const char* names[] = {"def.ini", "account.dat", "cy.dat", "voucher.dat", "bal.dat"};
    for (std::size_t i = 0; i < files.size(); ++i)
        files[i] = QDir(dir).filePath(QString::fromLatin1(names[i]));
    ASSERT_TRUE(SaveFormatSetting(source, files)) << ui.prompts().join("|").toStdString();
    ui.clearRecords();
    db::CloseScratchDatabase();
    scratch = nullptr;
    const QString built = path("built.AIS");
    ASSERT_TRUE(GetFormatSetting(built, files)) << ui.prompts().join("|").toStdString();
    Db& now = *db::CurrentDb();
    ASSERT_EQ(QFileInfo(now.path()).canonicalFilePath(), QFileInfo(built).canonicalFilePath());
    EXPECT_EQ(rows(now, "SELECT FStartPeriod, FCurrPeriod FROM GLPref"), QStringList{"4|5"});
    const QStringList after = rows(now, balances);
    // Row by row, so that a difference names its account.
    std::map<std::string, std::string> was, is;
    for (const QString& r : before)
        was[r.section('|', 0, 3).toStdString()] = r.section('|', 4).toStdString();
    for (const QString& r : after)
        is[r.section('|', 0, 3).toStdString()] = r.section('|', 4).toStdString();
    EXPECT_GT(was.size(), 40u);
    EXPECT_EQ(is, was);
    EXPECT_EQ(rows(now, profitAndLoss).join("\n").toStdString(), pnlBefore.join("\n").toStdString());
}

}  // namespace
}  // namespace qb::exchange
