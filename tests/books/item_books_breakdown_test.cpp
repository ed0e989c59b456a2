// The item books with unposted vouchers over an entry a module made on an
// account kept by several item classes: the profit-and-loss transfer
// carries the account's total and books its items through its item
// breakdown (GLVchDetail), as posting does.  The item balance sheet and the
// item detail report must then show what posting the voucher would give,
// and what the account balance sheet with items already shows.
#include "tests/period/period_end_fixture.h"

#include "books/balances/account_balance_book.h"
#include "books/items/item_detail_report.h"
#include "books/items/object_balance_book.h"
#include "db/calendar.h"
#include "period/period_end/pnl_schemes.h"
#include "period/period_end/pnl_transfer.h"

#include <gtest/gtest.h>
#include <map>

namespace qb::books {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

std::string T(Money m) {
    return m.toString(2).toStdString();
}

// An item's figures as a book states them: period debit and credit, the
// closing balance debit-positive.
struct ItemFigures {
    Money debit, credit, closing;
};

class ItemBooksBreakdown : public test::PeriodEndFixture {
protected:
    void SetUp() override {
        PeriodEndFixture::SetUp();
        if (HasFatalFailure())
            return;
        addItem(2, "D01", u("行政部"));
        addItem(2, "D02", u("销售部"));
        addItem(1, "C01", u("客户一"));
        addSubAccount("6601", "660101", u("运费"));
        changeAccount("660101", [](basedata::AccountRecord& a) {
            a.classId = 0;
            a.multiClass = true;
            a.customer = true;
            a.department = true;
        });
        // Typed expenses of customer C01: D01 70, D02 50 less 20 back.
        expense("D01", "C01", 70, 0);
        expense("D02", "C01", 50, 0);
        expense("D02", "C01", 0, 20);
        post();
        calendar = std::make_unique<db::AccountSetCalendar>(*db);
    }
    void expense(const char* dept, const char* customer, std::int64_t debit, std::int64_t credit) {
        voucher::VoucherEntry e = entry("660101", Money::units(debit), Money::units(credit));
        e.FDeptID = QString::fromLatin1(dept);
        e.FCustID = QString::fromLatin1(customer);
        voucher({e, entry("1001", Money::units(credit), Money::units(debit))});
    }
    // The period-end transfer, left unposted.
    void transfer() {
        period::PnlTransferRequest r;
        r.summary = u("结转本期损益");
        r.group = u("转");
        r.earnAccount = "4103";
        r.mapping = period::MappingOf(*period::DefaultTransferMapping(*db, "4103"));
        ASSERT_EQ(period::TransferProfitAndLoss(*db, r).outcome, period::RunOutcome::Done)
            << ui.prompts().join("|").toStdString();
        ui.clearRecords();
        ASSERT_EQ(count("SELECT count(*) FROM GLVch WHERE FModule = 'GL' AND NOT COALESCE(FPosted, 0)"), 2);
    }

    // The account balance sheet with items: the class-2 rows of 660101.
    std::map<QString, ItemFigures> accountSheet(bool unposted) {
        AccountBalanceSettings s;
        s.cyCode = "RMB";
        s.cyName = u("人民币");
        s.firstPeriod = s.lastPeriod = 1;
        s.startAcct = "660101";
        s.includeItems = true;
        s.includeUnposted = unposted;
        s.includeZeroRows = true;
        AccountBalanceBook book;
        EXPECT_EQ(book.query(*db, *calendar, s), AccountBalanceOutcome::Done);
        std::map<QString, ItemFigures> out;
        for (int i = 0; i < book.recordCount(); ++i) {
            const BalanceRow& r = book.row(i);
            if (r.cls == 2 && r.obj != QLatin1String("*"))
                out[r.obj] = {r.debit, r.credit, r.end};
        }
        return out;
    }
    // The item balance sheet of the departments on 660101.
    std::map<QString, ItemFigures> itemSheet(bool unposted, BookCyMode mode = BookCyMode::Base) {
        ItemBalanceSettings s;
        s.firstPeriod = s.lastPeriod = 1;
        s.account = "660101";
        s.cls = 2;
        s.mode = mode;
        if (mode == BookCyMode::Base) {
            s.cyCode = "RMB";
            s.cyName = u("人民币");
        }
        s.includeUnposted = unposted;
        ItemBalanceBook book;
        EXPECT_EQ(book.query(*db, *calendar, s), ItemBalanceOutcome::Done);
        std::map<QString, ItemFigures> out;
        for (int i = 0; i < book.recordCount(); ++i) {
            const ItemBalanceRow& r = book.row(i);
            out[r.obj] = {r.amounts[2], r.amounts[3], r.amounts[6] - r.amounts[7]};
        }
        return out;
    }
    // The item detail report of the departments: each page's 660101 row.
    std::map<QString, ItemFigures> detailReport(bool unposted, BookCyMode mode = BookCyMode::Base) {
        ItemDetailSettings s;
        s.startPeriod = s.endPeriod = 1;
        s.cls = 2;
        s.clsName = u("部门");
        s.startAcct = s.endAcct = "660101";
        s.mode = mode;
        s.cyCode = mode == BookCyMode::Base ? QStringLiteral("RMB") : QString();
        s.cyName = mode == BookCyMode::Base ? u("人民币") : u("(综合本位币)");
        s.unposted = unposted;
        ItemDetailReport report(*db);
        EXPECT_TRUE(report.queryPages(*calendar, s));
        std::map<QString, ItemFigures> out;
        for (int p = 0; p < report.pageCount(); ++p) {
            if (!report.buildPage(s, p))
                continue;
            for (int i = 0; i < report.rowCount(); ++i) {
                const BalanceRow& r = report.row(i);
                if (r.acct == QLatin1String("660101"))
                    out[report.page(p).obj] = {r.debit, r.credit, r.end};
            }
        }
        return out;
    }

    std::unique_ptr<db::AccountSetCalendar> calendar;
};

void ExpectFigures(const std::map<QString, ItemFigures>& got, const std::map<QString, ItemFigures>& want,
                   const char* book) {
    SCOPED_TRACE(book);
    ASSERT_EQ(got.size(), want.size());
    for (const auto& [item, w] : want) {
        SCOPED_TRACE(item.toStdString());
        ASSERT_TRUE(got.count(item));
        const ItemFigures& g = got.at(item);
        EXPECT_EQ(T(g.debit), T(w.debit));
        EXPECT_EQ(T(g.credit), T(w.credit));
        EXPECT_EQ(T(g.closing), T(w.closing));
    }
}

// D01: posted 70, the transfer credits 70: closing 0.  D02: posted 50 and
// 20 back, the transfer credits the 30 left: closing 0.
TEST_F(ItemBooksBreakdown, UnpostedTransferMovesTheItemsAsPostingWill) {
    const std::map<QString, ItemFigures> posted = {
        {"D01", {Money::units(70), Money(), Money::units(70)}},
        {"D02", {Money::units(50), Money::units(20), Money::units(30)}},
    };
    ExpectFigures(itemSheet(true), posted, "item balance sheet before the transfer");
    ExpectFigures(detailReport(true), posted, "item detail report before the transfer");

    transfer();
    const std::map<QString, ItemFigures> transferred = {
        {"D01", {Money::units(70), Money::units(70), Money()}},
        {"D02", {Money::units(50), Money::units(50), Money()}},
    };
    // The account balance sheet replays the breakdown already.
    ExpectFigures(accountSheet(true), transferred, "account balance sheet with the unposted transfer");
    ExpectFigures(itemSheet(true), transferred, "item balance sheet with the unposted transfer");
    ExpectFigures(itemSheet(true, BookCyMode::All), transferred, "item balance sheet, all currencies");
    ExpectFigures(detailReport(true), transferred, "item detail report with the unposted transfer");
    ExpectFigures(detailReport(true, BookCyMode::Composite), transferred, "item detail report, composite");
    ExpectFigures(itemSheet(false), posted, "item balance sheet without unposted vouchers");

    // Posted, every book shows the same without the unposted lines.
    post();
    ExpectFigures(itemSheet(false), transferred, "item balance sheet after posting");
    ExpectFigures(detailReport(false), transferred, "item detail report after posting");
    ExpectFigures(accountSheet(false), transferred, "account balance sheet after posting");
}

}  // namespace
}  // namespace qb::books
