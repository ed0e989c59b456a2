#pragma once
// An account set that starts in a later period of its fiscal year, made
// the way a user makes one, with the figures an accountant works out by
// hand beside it.  Header only: it needs the admin, base-data, opening,
// voucher and period modules, which this folder's library does not link;
// any test executable that links qb_modules can include it.
//
// The caller provides a private data and config folder with the manager
// database open and a scripted user interface (AdminFixture's SetUp does
// all three); one call gives the set open with its creator logged on:
//
//     MidYearSet set;
//     ASSERT_TRUE(MakeMidYearSet(path("midyear.AIS"), set));
//     const MidYearFigure* bank = set.figure("100201");     // RMB row
//     EXPECT_EQ(bank->base.opening, ...);                  // 1,000.00
//     set.figure("100202", "USD")->own.closing;            // USD 900.00
//     set.figure("1122", "*", 1, "C01")->base.ytdCredit;   // 2,250.00
//
// MidYearOptions: the first period of use (4), whole units (vouchers keep
// no decimals), and how far the set is made (opening data typed but not
// enabled; enabled without vouchers; with the vouchers of the period).  A
// set made takes about a second and a half; a set open before the call is
// closed first.
//
// The set: 2024, natural months, first period of use P (4 unless asked
// otherwise), base currency RMB 人民币, company type 企业会计准则 with its
// preset chart, code structure 4-2-2.  Every step goes through the
// program's own roads:
//   - made by CreateAccountSet as the manager database's Manager, who then
//     logs on to it (password empty) and opens it;
//   - currency USD 美元, opening rate 7.00 for every period (base = amount
//     x rate), through the currency editor's save;
//   - items through the item list: customers C01 华东公司, C02 华南公司
//     (class 1), departments D01 行政部, D02 销售部 (class 2);
//   - accounts through the chart editor's save:
//       100201 工行存款      bank account (日记账, 银行科目), RMB
//       100202 中行美元户    bank account kept in USD only, 期末调汇
//       1012   其他货币资金  kept in all currencies (所有币别), 期末调汇
//       1122   应收账款      kept by customers
//       122101 备用金        kept by customers and departments together
//       140301 钢材          quantity account, unit 吨
//       660201 办公费        kept by departments
//     beside the preset 2202 应付账款, 4001 实收资本, 4103 本年利润 (the
//     set's current-year profit account) and 6001 主营业务收入;
//   - the opening data typed into the opening-data window: the cells of its
//     base, USD and quantity pages as the grid stores them, the item
//     accounts through the item-balance dialog's save, the window's rebuild
//     when it opens and before its trial balance; then 启用账套 as the window
//     runs it;
//   - the vouchers of period P through the voucher store's save, as the
//     entry window saves them (the number it proposes), one voided through
//     the journal's delete, the others but one posted by the posting run.
//
// The opening data, in RMB, balances debit-positive as the tables keep them
// (a credit balance is negative).  年初 is the year opening, 借 and 贷 the
// year's movements before period P (periods 1 to P-1), 期初 the opening of
// period P = 年初 + 借 - 贷:
//
//   account  item/cy       年初         借          贷          期初
//   100201               0.00    1,000.00        0.00    1,000.00
//   100202   USD        500.00      300.00      100.00      700.00   dollars
//                     3,500.00    2,100.00      700.00    4,900.00   at 7.00
//   1012     RMB      2,000.00        0.00      500.00    1,500.00
//   1012     USD        100.00       50.00        0.00      150.00   dollars
//                       700.00      350.00        0.00    1,050.00   at 7.00
//   1122     C01      5,000.00    3,000.00    2,000.00    6,000.00
//   1122     C02      2,000.00    1,500.00      500.00    3,000.00
//   122101   C01        400.00      300.00      200.00      500.00
//   122101   C02        100.00      300.00      100.00      300.00
//   122101   D01        400.00      400.00      200.00      600.00
//   122101   D02        100.00      200.00      100.00      200.00
//            (the account, and each of its classes: 500, 600, 300, 800)
//   140301            12,000.00    6,000.00    3,600.00   14,400.00
//            吨          100         50          30         120
//   2202              -1,000.00      500.00    2,450.00   -2,950.00
//   4001             -24,700.00        0.00        0.00  -24,700.00
//   4103                   0.00    3,000.00    8,000.00   -5,000.00
//   660201   D01           0.00    1,800.00    1,800.00        0.00
//   660201   D02           0.00    1,200.00    1,200.00        0.00
//   6001                   0.00    8,000.00    8,000.00        0.00
// 本年累计损益实际发生额 (profit and loss accounts carry no balance): 660201
// D01 1,800.00, D02 1,200.00; 6001 -8,000.00.  The opening trial balance:
// 年初 25,700.00, movements 29,050.00 and 期初 32,650.00 on either side.
//
// The vouchers of period P, dated the 10th to the 16th:
//   收-1  收到货款      Dr 100201 250.00              Cr 1122 C01 250.00
//   转-1  美元销售      Dr 100202 USD 200 @ 7.10 = 1,420.00
//                                                      Cr 6001 1,420.00
//   转-2  购入钢材      Dr 140301 2.5 吨 @ 120.30 = 300.75
//                                                      Cr 2202 300.75
//   转-3  报销费用      Dr 660201 D01 180.40
//                       Dr 122101 C02 and D02 75.00   Cr 100201 255.40
//   转-4  冲销多付费用  Dr 660201 D02 -30.50 (red ink) Cr 100201 -30.50
//   转-5  作废凭证      Dr 660201 D01 999.00          Cr 100201 999.00
//   转-6  赊销          Dr 1122 C02 450.00            Cr 6001 450.00
// 转-5 is deleted from the journal: it holds no last number of its group,
// so it is voided.  The posting run posts every voucher but 转-6, which
// stays unposted (未过账).
//
// Period P as the books should show it (posted only, 未过账 apart):
//   100201  期初 1,000.00, 借 250.00, 贷 224.90, 期末 1,025.10,
//           本年累计 借 1,250.00 贷 224.90
//   100202  期初 4,900.00 (USD 700), 借 1,420.00 (USD 200), 期末 6,320.00
//           (USD 900), 本年累计 借 3,520.00 (USD 500) 贷 700.00 (USD 100)
//   1122    期初 9,000.00, 贷 250.00 (C01), 期末 8,750.00, 未过账 借 450.00
//           (C02), 本年累计 借 4,500.00 贷 2,750.00
//   122101  期初 800.00, 借 75.00 (C02 and D02), 期末 875.00
//   140301  期初 14,400.00 (120 吨), 借 300.75 (2.5 吨), 期末 14,700.75
//           (122.5 吨), 本年累计 借 6,300.75 (52.5 吨) 贷 3,600.00 (30 吨)
//   660201  借 149.90 (D01 180.40, D02 -30.50), 期末 149.90, 本年累计 借
//           3,149.90 贷 3,000.00, 本年累计实际发生额 3,149.90
//   6001    贷 1,420.00, 期末 -1,420.00, 未过账 贷 450.00, 本年累计 借
//           8,000.00 贷 9,420.00, 本年累计实际发生额 -9,420.00
//   2202    贷 300.75, 期末 -3,250.75
//   1012, 4001, 4103 have no movement in P.
// In a whole-units set (GLPref FVchNeedDecimal off) the voucher amounts are
// stored in whole units, halves away from zero: 255.40 -> 255, 180.40 ->
// 180, 300.75 -> 301, -30.50 -> -31; the figures follow (100201 贷 224.00,
// 期末 1,026.00).
//
// MidYearSet::figures holds these figures for every row the balance tables
// have: each account and its parents, each item, the class totals of the
// two-class account (the other accounts keep none), each in its own
// currency ("RMB", or "USD" with base and dollar amounts) and in all
// currencies ("*", base currency).  They are worked out here from the
// inputs above, never read from the set.

#include "admin/account_set.h"
#include "admin/key_lock.h"
#include "admin/logon.h"
#include "admin/manager_db.h"
#include "admin/sample_set.h"
#include "basedata/account_maintenance.h"
#include "basedata/currency_maintenance.h"
#include "basedata/item_maintenance.h"
#include "db/account_codes.h"
#include "db/current_db.h"
#include "modules/module_list.h"
#include "opening/init_cell_store.h"
#include "opening/init_enable.h"
#include "opening/init_item_balance.h"
#include "opening/init_open_items.h"
#include "opening/init_page.h"
#include "opening/init_rebuild.h"
#include "period/posting_run.h"
#include "platform/money.h"
#include "platform/sql/db.h"
#include "tests/support/quiet_enabling.h"
#include "voucher/store/voucher_numbering.h"
#include "voucher/store/voucher_store.h"

#include <QDate>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <vector>
#include <gtest/gtest.h>

namespace qb::test {

// How far the set is made.
enum class MidYearStage {
    OpeningEntered,  // the opening data typed, the set not enabled
    Enabled,         // enabled, no voucher
    Vouchers,        // enabled, the vouchers of the first period saved and posted
};

struct MidYearOptions {
    int startPeriod = 4;      // the first period of use, 2 to 12
    bool wholeUnits = false;  // vouchers keep no decimals (GLPref FVchNeedDecimal off)
    MidYearStage stage = MidYearStage::Vouchers;
};

// One balance row's figures, debit-positive (a credit balance is
// negative), in the first period of use P.
struct MidYearAmounts {
    Money yearOpening;                   // 年初余额
    Money earlierDebit, earlierCredit;   // the year's movements before P
    Money opening;                       // 期初余额 of P
    Money debit, credit;                 // posted in P
    Money unpostedDebit, unpostedCredit; // saved in P, not posted (voided ones left out)
    Money closing;                       // 期末余额 of P, posted only
    Money ytdDebit, ytdCredit;           // 本年累计, posted only
};

struct MidYearQuantities {
    double yearOpening = 0, earlierDebit = 0, earlierCredit = 0, opening = 0;
    double debit = 0, credit = 0, unpostedDebit = 0, unpostedCredit = 0;
    double closing = 0, ytdDebit = 0, ytdCredit = 0;
};

struct MidYearFigure {
    QString acct;
    int cls = 0;                       // 0: the account row
    QString obj = QStringLiteral("*"); // "*" with a class: the class total
    QString cy;                        // "RMB", "USD" or "*" (all currencies in base currency)
    bool debitSide = true;             // the account's direction
    MidYearAmounts base;               // in base currency
    MidYearAmounts own;                // in the row's own currency (USD rows: dollars; else = base)
    bool keepsQty = false;
    MidYearQuantities qty;             // the account's quantities (any currency row)
    bool profitAndLoss = false;
    Money pnlYtd;                      // 本年累计实际发生额 at the end of P, debit-positive
};

struct MidYearVoucher {
    enum State { Posted, Unposted, Voided };
    QString name;   // "bank", "usd", "quantity", "items", "red", "voided", "unposted"
    QString group;
    int number = 0;
    State state = Posted;
};

// The opening trial balance (初始数据 -试算平衡表-) as an accountant adds it:
// the first-level accounts by their direction.
struct MidYearTrialTotals {
    Money yearDebit, yearCredit, debit, credit, openDebit, openCredit;
};

struct MidYearSet {
    QString file;
    Db* db = nullptr;
    MidYearOptions options;
    int year = 2024;
    int period = 4;  // the first period of use
    QString baseCy = QStringLiteral("RMB");
    QString foreignCy = QStringLiteral("USD");
    double openingRate = 7.0;
    std::vector<MidYearFigure> figures;
    std::vector<MidYearVoucher> vouchers;  // empty before the vouchers stage
    MidYearTrialTotals openingTrial;

    // The row of the account (item, currency); nullptr for a row the set
    // has no figures for.
    const MidYearFigure* figure(const QString& acct, const QString& cy = QStringLiteral("RMB"), int cls = 0,
                                const QString& obj = QStringLiteral("*")) const {
        for (const MidYearFigure& f : figures)
            if (f.acct == acct && f.cls == cls && f.obj == obj && f.cy == cy)
                return &f;
        return nullptr;
    }
    const MidYearVoucher* voucher(const QString& name) const {
        for (const MidYearVoucher& v : vouchers)
            if (v.name == name)
                return &v;
        return nullptr;
    }
};

namespace midyear {

inline Money Amount(const char* text) {
    return Money::parse(QString::fromLatin1(text)).value_or(Money());
}

// Whole units, halves away from zero, as a set without decimals keeps them.
inline Money Whole(Money m) {
    const std::int64_t raw = m.raw();
    const std::int64_t units = (raw < 0 ? raw - Money::Scale / 2 : raw + Money::Scale / 2) / Money::Scale;
    return Money::fromRaw(units * Money::Scale);
}

inline QString U(const char* s) {
    return QString::fromUtf8(s);
}

// The set's code structure 4-2-2: the parent of a code ("" for a first-level
// one) and its level.
inline QString ParentCode(const QString& code) {
    return code.size() > 4 ? code.left(code.size() - 2) : QString();
}
inline int CodeLevel(const QString& code) {
    return code.size() <= 4 ? 1 : (code.size() - 4) / 2 + 1;
}

// One line of the opening data as the accountant has it.
struct OpeningLine {
    const char* acct;
    int cls;
    const char* obj;
    const char* cy;
    // Foreign lines: dollars; the base amounts follow at the opening rate.
    const char* earlierDebit;
    const char* earlierCredit;
    const char* opening;  // debit-positive
    double qtyDebit = 0, qtyCredit = 0, qtyOpening = 0;
    const char* pnlYtd = "0";  // 本年累计实际发生额, debit-positive
};

inline const std::vector<OpeningLine>& OpeningLines() {
    static const std::vector<OpeningLine> lines = {
        {"100201", 0, "*", "RMB", "1000", "0", "1000"},
        {"100202", 0, "*", "USD", "300", "100", "700"},
        {"1012", 0, "*", "RMB", "0", "500", "1500"},
        {"1012", 0, "*", "USD", "50", "0", "150"},
        {"1122", 1, "C01", "RMB", "3000", "2000", "6000"},
        {"1122", 1, "C02", "RMB", "1500", "500", "3000"},
        {"122101", 1, "C01", "RMB", "300", "200", "500"},
        {"122101", 1, "C02", "RMB", "300", "100", "300"},
        {"122101", 2, "D01", "RMB", "400", "200", "600"},
        {"122101", 2, "D02", "RMB", "200", "100", "200"},
        {"140301", 0, "*", "RMB", "6000", "3600", "14400", 50, 30, 120},
        {"2202", 0, "*", "RMB", "500", "2450", "-2950"},
        {"4001", 0, "*", "RMB", "0", "0", "-24700"},
        {"4103", 0, "*", "RMB", "3000", "8000", "-5000"},
        {"660201", 2, "D01", "RMB", "1800", "1800", "0", 0, 0, 0, "1800"},
        {"660201", 2, "D02", "RMB", "1200", "1200", "0", 0, 0, 0, "1200"},
        {"6001", 0, "*", "RMB", "8000", "8000", "0", 0, 0, 0, "-8000"},
    };
    return lines;
}

struct EntryLine {
    const char* acct;
    int cls = 0;          // single-class accounts: the entry's class and item
    const char* obj = "";
    const char* cust = "";  // the two-class account: customer and department
    const char* dept = "";
    const char* cy = "RMB";
    double rate = 1;
    const char* fcy = "0";
    const char* debit = "0";
    const char* credit = "0";
    double qty = 0;
    const char* price = "";
};

struct VoucherInput {
    const char* name;
    const char* group;
    int day;
    const char* summary;
    std::vector<EntryLine> entries;
    MidYearVoucher::State state;
};

inline const std::vector<VoucherInput>& VoucherInputs() {
    using S = MidYearVoucher::State;
    static const std::vector<VoucherInput> list = {
        {"bank", "收", 10, "收到货款",
         {{"100201", 0, "", "", "", "RMB", 1, "0", "250.00", "0"}, {"1122", 1, "C01", "", "", "RMB", 1, "0", "0", "250.00"}},
         S::Posted},
        {"usd", "转", 11, "美元销售",
         {{"100202", 0, "", "", "", "USD", 7.1, "200", "1420.00", "0"},
          {"6001", 0, "", "", "", "RMB", 1, "0", "0", "1420.00"}},
         S::Posted},
        {"quantity", "转", 12, "购入钢材",
         {{"140301", 0, "", "", "", "RMB", 1, "0", "300.75", "0", 2.5, "120.30"},
          {"2202", 0, "", "", "", "RMB", 1, "0", "0", "300.75"}},
         S::Posted},
        {"items", "转", 13, "报销费用",
         {{"660201", 2, "D01", "", "", "RMB", 1, "0", "180.40", "0"},
          {"122101", 0, "", "C02", "D02", "RMB", 1, "0", "75.00", "0"},
          {"100201", 0, "", "", "", "RMB", 1, "0", "0", "255.40"}},
         S::Posted},
        {"red", "转", 14, "冲销多付费用",
         {{"660201", 2, "D02", "", "", "RMB", 1, "0", "-30.50", "0"},
          {"100201", 0, "", "", "", "RMB", 1, "0", "0", "-30.50"}},
         S::Posted},
        {"voided", "转", 15, "作废凭证",
         {{"660201", 2, "D01", "", "", "RMB", 1, "0", "999.00", "0"},
          {"100201", 0, "", "", "", "RMB", 1, "0", "0", "999.00"}},
         S::Voided},
        {"unposted", "转", 16, "赊销",
         {{"1122", 1, "C02", "", "", "RMB", 1, "0", "450.00", "0"}, {"6001", 0, "", "", "", "RMB", 1, "0", "0", "450.00"}},
         S::Unposted},
    };
    return list;
}

// The accounts the figures name: direction, profit and loss, two classes,
// quantities.
struct AccountFacts {
    bool debitSide = true;
    bool profitAndLoss = false;
    bool twoClasses = false;
    bool qty = false;
};
inline AccountFacts FactsOf(const QString& acct) {
    AccountFacts f;
    const QChar first = acct.at(0);
    f.debitSide = !(acct.startsWith(QLatin1String("2202")) || acct.startsWith(QLatin1String("4")) ||
                    acct.startsWith(QLatin1String("6001")));
    f.profitAndLoss = first == QLatin1Char('6');
    f.twoClasses = acct == QLatin1String("122101");
    f.qty = acct.startsWith(QLatin1String("1403"));
    return f;
}

// The figures, worked out from the lines above.
class FigureBook {
public:
    explicit FigureBook(double rate) : m_rate(rate) {}

    struct Move {
        Money earlierDebit, earlierCredit, opening, debit, credit, unpostedDebit, unpostedCredit, pnlYtd;
        void add(const Move& o) {
            earlierDebit += o.earlierDebit;
            earlierCredit += o.earlierCredit;
            opening += o.opening;
            debit += o.debit;
            credit += o.credit;
            unpostedDebit += o.unpostedDebit;
            unpostedCredit += o.unpostedCredit;
            pnlYtd += o.pnlYtd;
        }
    };
    struct QtyMove {
        double earlierDebit = 0, earlierCredit = 0, opening = 0, debit = 0, credit = 0, unpostedDebit = 0,
               unpostedCredit = 0;
    };

    // A movement of the account (or of one item of it) in currency `cy`:
    // `base` in base currency, `own` in the currency's own units.
    void add(const QString& acct, const std::vector<std::pair<int, QString>>& items, bool accountTotal,
             const QString& cy, const Move& base, const Move& own, const QtyMove& qty) {
        std::vector<std::tuple<QString, int, QString>> keys;
        for (const auto& [cls, obj] : items) {
            keys.emplace_back(acct, cls, obj);
            if (FactsOf(acct).twoClasses)
                keys.emplace_back(acct, cls, QStringLiteral("*"));
        }
        if (accountTotal) {
            for (QString code = acct; !code.isEmpty(); code = ParentCode(code))
                keys.emplace_back(code, 0, QStringLiteral("*"));
        }
        for (const auto& [code, cls, obj] : keys) {
            Row& r = m_rows[{code, cls, obj, cy}];
            r.base.add(base);
            r.own.add(own);
            addQty(r.qty, qty);
            if (cy != QLatin1String("*")) {
                Row& all = m_rows[{code, cls, obj, QStringLiteral("*")}];
                all.base.add(base);
                all.own.add(base);
                addQty(all.qty, qty);
            }
        }
    }

    std::vector<MidYearFigure> figures() const {
        std::vector<MidYearFigure> out;
        for (const auto& [key, row] : m_rows) {
            MidYearFigure f;
            std::tie(f.acct, f.cls, f.obj, f.cy) = key;
            const AccountFacts facts = FactsOf(f.acct);
            f.debitSide = facts.debitSide;
            f.base = amounts(row.base);
            f.own = amounts(row.own);
            f.keepsQty = facts.qty;
            if (f.keepsQty) {
                const QtyMove& q = row.qty;
                f.qty.earlierDebit = q.earlierDebit;
                f.qty.earlierCredit = q.earlierCredit;
                f.qty.opening = q.opening;
                f.qty.yearOpening = q.opening - q.earlierDebit + q.earlierCredit;
                f.qty.debit = q.debit;
                f.qty.credit = q.credit;
                f.qty.unpostedDebit = q.unpostedDebit;
                f.qty.unpostedCredit = q.unpostedCredit;
                f.qty.closing = q.opening + q.debit - q.credit;
                f.qty.ytdDebit = q.earlierDebit + q.debit;
                f.qty.ytdCredit = q.earlierCredit + q.credit;
            }
            f.profitAndLoss = facts.profitAndLoss;
            if (f.profitAndLoss)
                f.pnlYtd = row.base.pnlYtd + row.base.debit - row.base.credit;
            out.push_back(f);
        }
        return out;
    }

private:
    struct Row {
        Move base, own;
        QtyMove qty;
    };
    static void addQty(QtyMove& t, const QtyMove& q) {
        t.earlierDebit += q.earlierDebit;
        t.earlierCredit += q.earlierCredit;
        t.opening += q.opening;
        t.debit += q.debit;
        t.credit += q.credit;
        t.unpostedDebit += q.unpostedDebit;
        t.unpostedCredit += q.unpostedCredit;
    }
    static MidYearAmounts amounts(const Move& m) {
        MidYearAmounts a;
        a.earlierDebit = m.earlierDebit;
        a.earlierCredit = m.earlierCredit;
        a.opening = m.opening;
        a.yearOpening = m.opening - m.earlierDebit + m.earlierCredit;
        a.debit = m.debit;
        a.credit = m.credit;
        a.unpostedDebit = m.unpostedDebit;
        a.unpostedCredit = m.unpostedCredit;
        a.closing = m.opening + m.debit - m.credit;
        a.ytdDebit = m.earlierDebit + m.debit;
        a.ytdCredit = m.earlierCredit + m.credit;
        return a;
    }

    double m_rate;
    std::map<std::tuple<QString, int, QString, QString>, Row> m_rows;
};

inline Money AtRate(Money foreign, double rate) {
    return Money::fromDouble(foreign.toDouble() * rate, 2).value_or(Money());
}

inline void WorkOutFigures(MidYearSet& set) {
    FigureBook book(set.openingRate);
    for (const OpeningLine& l : OpeningLines()) {
        const QString acct = QString::fromLatin1(l.acct);
        const QString cy = QString::fromLatin1(l.cy);
        FigureBook::Move own;
        own.earlierDebit = Amount(l.earlierDebit);
        own.earlierCredit = Amount(l.earlierCredit);
        own.opening = Amount(l.opening);
        own.pnlYtd = Amount(l.pnlYtd);
        FigureBook::Move base = own;
        if (cy != set.baseCy) {
            base.earlierDebit = AtRate(own.earlierDebit, set.openingRate);
            base.earlierCredit = AtRate(own.earlierCredit, set.openingRate);
            base.opening = AtRate(own.opening, set.openingRate);
        }
        FigureBook::QtyMove qty;
        qty.earlierDebit = l.qtyDebit;
        qty.earlierCredit = l.qtyCredit;
        qty.opening = l.qtyOpening;
        std::vector<std::pair<int, QString>> items;
        if (l.cls != 0)
            items.emplace_back(l.cls, QString::fromLatin1(l.obj));
        // The two-class account's total is one class's: its customers.
        const bool total = !FactsOf(acct).twoClasses || l.cls == 1;
        book.add(acct, items, total, cy, base, own, qty);
    }
    if (set.options.stage == MidYearStage::Vouchers) {
        for (const VoucherInput& v : VoucherInputs()) {
            if (v.state == MidYearVoucher::Voided)
                continue;
            const bool posted = v.state == MidYearVoucher::Posted;
            for (const EntryLine& e : v.entries) {
                const QString acct = QString::fromLatin1(e.acct);
                const QString cy = QString::fromLatin1(e.cy);
                Money debit = Amount(e.debit), credit = Amount(e.credit);
                if (set.options.wholeUnits) {
                    debit = Whole(debit);
                    credit = Whole(credit);
                }
                FigureBook::Move base, own;
                (posted ? base.debit : base.unpostedDebit) = debit;
                (posted ? base.credit : base.unpostedCredit) = credit;
                own = base;
                if (cy != set.baseCy) {
                    own = {};
                    const Money fcy = Amount(e.fcy);
                    (posted ? (debit.isZero() ? own.credit : own.debit)
                            : (debit.isZero() ? own.unpostedCredit : own.unpostedDebit)) = fcy;
                }
                FigureBook::QtyMove qty;
                if (e.qty != 0)
                    (posted ? (debit.isZero() ? qty.credit : qty.debit)
                            : (debit.isZero() ? qty.unpostedCredit : qty.unpostedDebit)) = e.qty;
                std::vector<std::pair<int, QString>> items;
                if (e.cls != 0)
                    items.emplace_back(e.cls, QString::fromLatin1(e.obj));
                if (*e.cust)
                    items.emplace_back(1, QString::fromLatin1(e.cust));
                if (*e.dept)
                    items.emplace_back(2, QString::fromLatin1(e.dept));
                book.add(acct, items, true, cy, base, own, qty);
            }
        }
    }
    set.figures = book.figures();

    MidYearTrialTotals& t = set.openingTrial;
    t = {};
    for (const MidYearFigure& f : set.figures) {
        if (f.cls != 0 || f.cy != QLatin1String("*") || CodeLevel(f.acct) != 1)
            continue;
        t.debit += f.base.earlierDebit;
        t.credit += f.base.earlierCredit;
        if (f.debitSide) {
            t.yearDebit += f.base.yearOpening;
            t.openDebit += f.base.opening;
        } else {
            t.yearCredit -= f.base.yearOpening;
            t.openCredit -= f.base.opening;
        }
    }
}

// --- The roads ---------------------------------------------------------------

inline bool LogOnAndOpen(const QString& file) {
    admin::LogonAttempts attempts;
    if (attempts.verify(file, QStringLiteral("Manager"), QString()) != admin::LogonOutcome::Accepted) {
        ADD_FAILURE() << "the creator's logon was refused";
        return false;
    }
    admin::ApplyVerifiedUser(attempts.user());
    if (!admin::OpenAccountSet(file, true)) {
        ADD_FAILURE() << "the set did not open";
        return false;
    }
    return true;
}

template <class T>
bool Must(const Result<T>& r, const char* what) {
    if (!r) {
        ADD_FAILURE() << what << ": " << r.error().text.toStdString();
        return false;
    }
    return true;
}

// The chart editor's save of a new account (its dialog's test first).
inline bool AddChartAccount(Db& db, const QString& code, const char* name,
                            const std::function<void(basedata::AccountRecord&)>& edit = {}) {
    basedata::AccountRecord r = basedata::ProposeChildAccount(db, db::ParentAccountCode(code));
    r.code = code;
    r.name = U(name);
    if (edit)
        edit(r);
    auto refusal = basedata::CheckAccount(db, r, QString());
    if (!refusal || *refusal) {
        ADD_FAILURE() << code.toStdString() << ": " << (refusal ? (*refusal)->text : refusal.error().text).toStdString();
        return false;
    }
    return Must(basedata::AddAccount(db, r), qPrintable(code));
}

// The chart editor's save of a changed preset account.
inline bool ChangeChartAccount(Db& db, const QString& code, const std::function<void(basedata::AccountRecord&)>& edit) {
    auto read = basedata::ReadAccount(db, code);
    if (!read || !*read) {
        ADD_FAILURE() << "no account " << code.toStdString();
        return false;
    }
    basedata::AccountRecord r = **read;
    edit(r);
    auto refusal = basedata::CheckAccount(db, r, code);
    if (!refusal || *refusal) {
        ADD_FAILURE() << code.toStdString() << ": " << (refusal ? (*refusal)->text : refusal.error().text).toStdString();
        return false;
    }
    return Must(basedata::ModifyAccount(db, code, r), qPrintable(code));
}

inline bool BuildChart(Db& db) {
    using basedata::AccountRecord;
    if (!Must(basedata::AddCurrency(db, {QStringLiteral("USD"), U("美元"), 7.0, QStringLiteral("*")}), "USD"))
        return false;
    struct Item {
        int cls;
        const char* code;
        const char* name;
    };
    for (const Item& i : {Item{1, "C01", "华东公司"}, Item{1, "C02", "华南公司"}, Item{2, "D01", "行政部"},
                          Item{2, "D02", "销售部"}}) {
        basedata::ItemRecord r;
        r.classId = i.cls;
        r.code = QString::fromLatin1(i.code);
        r.name = U(i.name);
        if (!Must(basedata::AddItem(db, r), i.code))
            return false;
    }
    return AddChartAccount(db, QStringLiteral("100201"), "工行存款",
                           [](AccountRecord& r) {
                               r.journal = true;
                               r.bank = true;
                           }) &&
           AddChartAccount(db, QStringLiteral("100202"), "中行美元户",
                           [](AccountRecord& r) {
                               r.forCy = QStringLiteral("USD");
                               r.rateAdj = true;
                               r.journal = true;
                               r.bank = true;
                           }) &&
           ChangeChartAccount(db, QStringLiteral("1012"),
                              [](AccountRecord& r) {
                                  r.forCy = QStringLiteral("*");
                                  r.rateAdj = true;
                              }) &&
           ChangeChartAccount(db, QStringLiteral("1122"), [](AccountRecord& r) { r.classId = 1; }) &&
           AddChartAccount(db, QStringLiteral("122101"), "备用金",
                           [](AccountRecord& r) {
                               r.multiClass = true;
                               r.customer = true;
                               r.department = true;
                           }) &&
           AddChartAccount(db, QStringLiteral("140301"), "钢材",
                           [](AccountRecord& r) {
                               r.qtyAux = true;
                               r.qtyUnit = U("吨");
                           }) &&
           AddChartAccount(db, QStringLiteral("660201"), "办公费", [](AccountRecord& r) { r.classId = 2; });
}

// The opening-data window's rebuild (when it opens, before the trial
// balance and before enabling), under the key lock.
inline bool RebuildOpening(Db& db) {
    admin::KeyLockGuard lock(true);
    if (!lock) {
        ADD_FAILURE() << "the key lock was refused";
        return false;
    }
    if (!opening::RebuildInitBalances(db) || !opening::PostOpenItemsToInitBalances(db)) {
        ADD_FAILURE() << "the opening data were not rebuilt";
        return false;
    }
    return true;
}

// Cells typed on one page of the window: (account, grid column, value as
// shown, credit balances positive on credit accounts).
struct Cell {
    const char* acct;
    int col;
    const char* typed;
};
inline bool TypeCells(Db& db, const opening::InitPageRequest& request, std::initializer_list<Cell> cells) {
    const opening::InitPage page = opening::RefreshInitPage(db, request);
    for (const Cell& c : cells) {
        int row = 0;
        for (int i = 0; i < int(page.rows.size()); ++i)
            if (page.rows[std::size_t(i)].key.acct == QLatin1String(c.acct))
                row = i + 1;
        if (row == 0) {
            ADD_FAILURE() << "no row " << c.acct << " on the page of " << page.cy.toStdString();
            return false;
        }
        const auto stored = opening::SumInitParentRows(db, page, row, c.col, Amount(c.typed));
        if (stored.outcome != opening::InitCellOutcome::Stored) {
            ADD_FAILURE() << "the cell " << c.acct << "/" << c.col << " was not stored";
            return false;
        }
    }
    return true;
}

// The item-balance dialog's save: the lines of the account in base
// currency, balances in the account's direction as typed.
inline bool SaveItemLines(Db& db, const QString& acct) {
    std::vector<opening::ItemBalLine> lines;
    for (const OpeningLine& l : OpeningLines()) {
        if (QString::fromLatin1(l.acct) != acct)
            continue;
        opening::ItemBalLine line;
        line.acct = acct;
        line.cls = l.cls;
        line.obj = QString::fromLatin1(l.obj);
        line.cy = QString::fromLatin1(l.cy);
        line.debitFor = Amount(l.earlierDebit);
        line.creditFor = Amount(l.earlierCredit);
        const bool credit = !FactsOf(acct).debitSide;
        line.balFor = credit ? -Amount(l.opening) : Amount(l.opening);
        line.fcyYtd = credit ? -Amount(l.pnlYtd) : Amount(l.pnlYtd);
        lines.push_back(line);
    }
    const opening::ItemBalSaveResult r = opening::SaveItemBalances(db, acct, QStringLiteral("RMB"), lines);
    if (!r.saved || !r.skipped.isEmpty()) {
        ADD_FAILURE() << "the item balances of " << acct.toStdString() << " were not saved "
                      << r.skipped.join(",").toStdString();
        return false;
    }
    return true;
}

inline bool EnterOpeningData(Db& db, const MidYearSet& set) {
    using K = opening::InitPageKind;
    if (!RebuildOpening(db))
        return false;
    // Base page: 4 累计借方, 6 累计贷方, 9 期初余额, 11 本年累计损益实际发生额.
    if (!TypeCells(db, {K::Base},
                   {{"100201", 4, "1000"},
                    {"100201", 9, "1000"},
                    {"1012", 6, "500"},
                    {"1012", 9, "1500"},
                    {"140301", 4, "6000"},
                    {"140301", 6, "3600"},
                    {"140301", 9, "14400"},
                    {"2202", 4, "500"},
                    {"2202", 6, "2450"},
                    {"2202", 9, "2950"},
                    {"4001", 9, "24700"},
                    {"4103", 4, "3000"},
                    {"4103", 6, "8000"},
                    {"4103", 9, "5000"},
                    {"6001", 4, "8000"},
                    {"6001", 6, "8000"},
                    {"6001", 11, "8000"}}))
        return false;
    // The dollar page: 3 原币累计借方, 5 原币累计贷方, 8 原币期初余额; the
    // base amounts follow at the opening rate.
    if (!TypeCells(db, {K::Foreign, set.foreignCy},
                   {{"100202", 3, "300"}, {"100202", 5, "100"}, {"100202", 8, "700"}, {"1012", 3, "50"}, {"1012", 8, "150"}}))
        return false;
    // The quantity page: 3 累计借方数量, 5 累计贷方数量, 8 数量余额.
    if (!TypeCells(db, {K::Quantity}, {{"140301", 3, "50"}, {"140301", 5, "30"}, {"140301", 8, "120"}}))
        return false;
    for (const char* acct : {"1122", "122101", "660201"})
        if (!SaveItemLines(db, QString::fromLatin1(acct)))
            return false;
    // The trial balance page sums again before it shows.
    if (!RebuildOpening(db))
        return false;
    const opening::InitPage trial = opening::RefreshInitPage(db, {K::TrialBalance});
    if (!trial.totals.balanced) {
        ADD_FAILURE() << "the opening trial balance does not balance: " << trial.status.toStdString();
        return false;
    }
    return true;
}

inline bool Enable(Db& db) {
    // 启用账套 as the window runs it: the rebuild of changed opening data,
    // then the enabling run.
    if (!RebuildOpening(db))
        return false;
    QuietEnabling reporter;
    if (!opening::EnableAccountSet(db, reporter)) {
        ADD_FAILURE() << "the set was not enabled: " << reporter.message.toStdString();
        return false;
    }
    return true;
}

inline bool SaveVouchers(Db& db, MidYearSet& set) {
    for (const VoucherInput& v : VoucherInputs()) {
        voucher::VoucherHeader h;
        h.FPeriod = set.period;
        h.FGroup = U(v.group);
        h.FDate = QDate(set.year, set.period, v.day);
        h.FAttachment = 1;
        // The number a new voucher of the group is given in the window.
        h.FNum = voucher::ProposeVoucherNumber(db, h.FPeriod, h.FGroup).valueOr(1);
        std::vector<voucher::VoucherEntry> entries;
        for (const EntryLine& l : v.entries) {
            voucher::VoucherEntry e = voucher::BlankVoucherEntry;
            e.FExp = U(v.summary);
            e.FAcctID = QString::fromLatin1(l.acct);
            if (l.cls != 0) {
                e.FClsID = Value(l.cls);
                e.FObjID = QString::fromLatin1(l.obj);
            }
            e.FCustID = QString::fromLatin1(l.cust);
            e.FDeptID = QString::fromLatin1(l.dept);
            e.FCyID = QString::fromLatin1(l.cy);
            e.FExchRate = l.rate;
            e.FDebit = Amount(l.debit);
            e.FCredit = Amount(l.credit);
            e.FFcyAmt = e.FCyID == set.baseCy ? e.FDebit + e.FCredit : Amount(l.fcy);
            if (l.qty != 0) {
                e.FQty = Value(l.qty);
                e.FPrice = Value(Amount(l.price));
            }
            entries.push_back(e);
        }
        voucher::VoucherKey key;
        key.mode = voucher::VoucherMode::New;
        const int saved = voucher::SaveVoucher(db, key, h, entries);
        if (saved != 0) {
            ADD_FAILURE() << "the voucher " << v.name << " was not saved (" << saved << ")";
            return false;
        }
        set.vouchers.push_back({QString::fromLatin1(v.name), h.FGroup, h.FNum, v.state});
    }
    // The journal's delete: a voucher that holds no last number is voided.
    for (const MidYearVoucher& v : set.vouchers) {
        if (v.state != MidYearVoucher::Voided)
            continue;
        if (!voucher::DeleteVoucher(db, set.period, v.group, v.number, true, false, true, false) ||
            !voucher::IsVoucherVoided(db, set.period, v.group, v.number)) {
            ADD_FAILURE() << "the voucher " << v.name.toStdString() << " was not voided";
            return false;
        }
    }
    // The posting wizard's run over every voucher but the one left unposted.
    period::PostingRequest request;
    for (const MidYearVoucher& v : set.vouchers) {
        if (v.state != MidYearVoucher::Unposted)
            continue;
        request.filterSql += QStringLiteral("%1NOT (FGroup = ? AND FNum = ?)")
                                 .arg(request.filterSql.isEmpty() ? QString() : QStringLiteral(" AND "));
        request.filterParams.push_back(v.group);
        request.filterParams.push_back(v.number);
    }
    const period::PostingResult posted = period::RunPosting(db, request);
    if (posted.outcome != period::PostingOutcome::Posted) {
        ADD_FAILURE() << "the posting run did not post: " << posted.summary.toStdString();
        return false;
    }
    return true;
}

}  // namespace midyear

// Makes the set at `file` (which must not exist) as described above and
// leaves it open with its creator logged on.  False after a failure, which
// is added to the running test.
inline bool MakeMidYearSet(const QString& file, MidYearSet& set, const MidYearOptions& options = {}) {
    using namespace midyear;
    set = MidYearSet();
    set.file = file;
    set.options = options;
    set.period = options.startPeriod;
    if (options.startPeriod < 2 || options.startPeriod > 12) {
        ADD_FAILURE() << "a set started in period " << options.startPeriod << " has no earlier movements";
        return false;
    }
    WorkOutFigures(set);

    modules::RegisterModules();
    if (db::CurrentDb())
        admin::DetachAccountSet();
    admin::NewAccountSetPlan plan;
    plan.company = U("年中公司");
    plan.companyType = 0;  // 企业会计准则
    plan.presetChart = -1;
    plan.baseCyID = set.baseCy;
    plan.baseCyName = U("人民币");
    plan.codeLevels = 3;
    plan.levelLengths = {4, 2, 2};
    plan.startYear = set.year;
    plan.startPeriod = options.startPeriod;
    Db* manager = admin::ManagerDb();
    if (!manager) {
        ADD_FAILURE() << "the manager database is not open";
        return false;
    }
    if (!Must(admin::CreateAccountSetAsManager(*manager, file, plan), "the creation") || !LogOnAndOpen(file))
        return false;
    if (options.wholeUnits) {
        // The switch has no window: it is written into the set's parameters
        // as the upgrade writes it, and the set opened again so that every
        // module reads it.
        if (!Must(db::CurrentDb()->exec(QStringLiteral("UPDATE GLPref SET FVchNeedDecimal = 0")), "FVchNeedDecimal"))
            return false;
        admin::DetachAccountSet();
        if (!LogOnAndOpen(file))
            return false;
    }
    Db& db = *db::CurrentDb();
    set.db = &db;
    if (!BuildChart(db) || !EnterOpeningData(db, set))
        return false;
    if (options.stage == MidYearStage::OpeningEntered)
        return true;
    if (!Enable(db))
        return false;
    if (options.stage == MidYearStage::Enabled)
        return true;
    return SaveVouchers(db, set);
}

}  // namespace qb::test
