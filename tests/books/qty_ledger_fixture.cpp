/*
 * Sets up a ledger with quantity accounts and customers, enters and posts vouchers in it, and
 * reads back the quantity detail ledger built from it. Accounts must exist before a voucher uses
 * them, and vouchers are entered before postThrough moves the set past their period. buildQty then
 * works from the set into the scratch database under a key, and the reading methods select their
 * rows by that same key.
 */
#include "tests/books/qty_ledger_fixture.h"

#include "basedata/class_maintenance.h"
#include "basedata/item_maintenance.h"
#include "books/shell/ledger_helpers.h"
#include "common/ui_service.h"
#include "db/glpref.h"
#include "period/period_close.h"
#include "period/posting_run.h"

#include <gtest/gtest.h>

namespace qb::test {

// One string for the whole list, so that a test can compare or print it at once; an empty list
// gives an empty string.
std::string Joined(const std::vector<QString>& texts) {
    QStringList l;
    for (const QString& t : texts)
        l << t;
    return l.join(QLatin1Char('|')).toStdString();
}

void QtyLedgerFixture::SetUp() {
    LedgerFixture::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the accounts would be added to a set that may not be there.
    if (HasFatalFailure())
        return;
    addAccount("1403", "D", [](basedata::AccountRecord& a) {
        a.qtyAux = true;
        a.qtyUnit = QStringLiteral("吨");
    });
    addAccount("2241", "C", [](basedata::AccountRecord& a) {
        a.qtyAux = true;
        a.qtyUnit = QStringLiteral("件");
    });
    addAccount("1405", "D", [](basedata::AccountRecord& a) {
        a.name = QStringLiteral("库存商品");
        // Entries on 1405 are kept by items of class 1, the customers added below.
        a.classId = 1;
        a.qtyAux = true;
        a.qtyUnit = QStringLiteral("箱");
    });
    // Customers carry quantities, each in its own unit.  The class editor's
    // save (ModifyClass) refuses class 1 in this set, so the switch goes by
    // hand.
    ASSERT_TRUE(db->exec("UPDATE GLCls SET FQtyAux = 1 WHERE FClsID = 1").ok());
    for (const char* c : {"01", "02", "03"}) {
        basedata::ItemRecord item;
        item.classId = 1;
        item.code = QString::fromLatin1(c);
        item.name = QStringLiteral("客户") + item.code;
        item.unit = QStringLiteral("盒");
        auto refused = basedata::CheckItem(*db, item, true);
        // A check passes when it ran and returned no refusal; the refusal's text is read only when
        // there is one.
        ASSERT_TRUE(refused.ok() && !refused->has_value()) << (refused.ok() ? (*refused)->text.toStdString() : "");
        ASSERT_TRUE(basedata::AddItem(*db, item).ok());
    }
    // Drops what the setup recorded, so that prompts printed later come from the test's own steps.
    ui.clearRecords();
}

// The parent is the code less its last two characters: 14060101 goes under 140601, and a
// four-character code has none. Only a top-level account gets its group here, 201 for codes
// starting with 2 and otherwise 101. The change runs after these defaults, so it can override
// them, and before the check, so its result is checked too.
void QtyLedgerFixture::addAccount(const QString& code, const QString& dc,
                                  const std::function<void(basedata::AccountRecord&)>& change) {
    const QString parent = code.size() > 4 ? code.left(code.size() - 2) : QString();
    basedata::AccountRecord a = basedata::ProposeChildAccount(*db, parent);
    a.code = code;
    a.name = code;
    a.dc = dc;
    if (parent.isEmpty())
        a.group = code.startsWith(QLatin1Char('2')) ? 201 : 101;
    if (change)
        change(a);
    auto refused = basedata::CheckAccount(*db, a, QString());
    ASSERT_TRUE(refused.ok() && !refused->has_value()) << (refused.ok() ? (*refused)->text.toStdString() : "");
    auto added = basedata::AddAccount(*db, a);
    ASSERT_TRUE(added.ok()) << added.error().text.toStdString();
}

void QtyLedgerFixture::changeAccount(const QString& code,
                                     const std::function<void(basedata::AccountRecord&)>& change) {
    auto read = basedata::ReadAccount(*db, code);
    ASSERT_TRUE(read.ok() && read->has_value()) << code.toStdString();
    basedata::AccountRecord a = **read;
    change(a);
    // The old code tells the check that this account exists already; addAccount passes an empty
    // one. It is kept apart from the record, whose code the change may alter.
    auto refused = basedata::CheckAccount(*db, a, code);
    ASSERT_TRUE(refused.ok() && !refused->has_value()) << (refused.ok() ? (*refused)->text.toStdString() : "");
    auto changed = basedata::ModifyAccount(*db, code, a);
    ASSERT_TRUE(changed.ok()) << changed.error().text.toStdString();
}

// The period doubles as the month of 2024. Amounts are taken as given, not worked out from
// quantity and price, so the caller keeps them in step: 3 at 10 goes with 30.
void QtyLedgerFixture::qtyVoucher(int period, int number, std::vector<Q> entries, int day) {
    voucher::VoucherHeader h = header(QStringLiteral("记"), number);
    h.FPeriod = period;
    h.FDate = QDate(2024, period, day);
    std::vector<voucher::VoucherEntry> es;
    for (const Q& x : entries) {
        auto e = entry(x.acct, *Money::fromDouble(x.debit), *Money::fromDouble(x.credit));
        e.FExp = x.exp;
        // A zero quantity leaves both fields unset, which makes an entry that moves the amount
        // alone.
        if (x.qty != 0) {
            e.FQty = x.qty;
            e.FPrice = Value(*Money::fromDouble(x.price));
        }
        if (!x.customer.isEmpty()) {
            e.FCustID = x.customer;
            e.FClsID = 1;
            e.FObjID = x.customer;
        }
        es.push_back(e);
    }
    ASSERT_EQ(save(voucher::VoucherMode::New, h, es), 0) << ui.prompts().join("|").toStdString();
    ui.clearRecords();
}

// Posts the current period and closes it until the wanted one is reached, which is posted but
// stays open. From period 1, postThrough(3) posts and closes 1 and 2, then posts 3. Further
// vouchers can therefore be entered in that period and posted by a second call.
void QtyLedgerFixture::postThrough(int period) {
    for (;;) {
        period::PostingRequest request;
        request.gapRule = period::GapRule::Allow;
        const auto r = period::RunPosting(*db, request);
        // A period without vouchers to post is no failure, since the loop may pass through empty
        // ones.
        ASSERT_TRUE(r.outcome == period::PostingOutcome::Posted || r.outcome == period::PostingOutcome::NothingToPost)
            << ui.prompts().join("|").toStdString();
        ui.clearRecords();
        const auto current = db->scalar("SELECT FCurrPeriod FROM GLPref");
        ASSERT_TRUE(current.ok());
        if (current->toInt() >= period)
            break;
        // The answers are queued first because ClosePeriod asks its questions within the call.
        for (int i = 0; i < 4; ++i)
            ui.answer(common::MsgResult::Yes);
        ASSERT_EQ(period::ClosePeriod(*db), period::RunOutcome::Done) << ui.prompts().join("|").toStdString();
        ui.clearRecords();
    }
}

books::QtySubLedgerFilter QtyLedgerFixture::qtyFilter(const QString& from, const QString& to, int start,
                                                      int end) const {
    books::QtySubLedgerFilter f;
    f.startPeriod = start;
    f.endPeriod = end;
    f.acctFrom = from;
    f.acctTo = to;
    return f;
}

books::QtySubLedgerRun QtyLedgerFixture::buildQty(const books::QtySubLedgerFilter& f, std::int32_t key) {
    books::QtySubLedgerGenerator g(*db, *scratch, key);
    return g.run(f);
}

// The columns are read by position, so the SELECT list, the indexes and the field order of QtyLine
// must change together.
std::vector<QtyLine> QtyLedgerFixture::qtyLines(std::int32_t key) {
    std::vector<QtyLine> out;
    auto q = scratch->prepare("SELECT FRID, FAcctID, FClsID, FObjID, FPeriod, FExp, FDebitQty, FCreditQty, FDebitPrice, "
                              "FCreditPrice, FDebit, FCredit, FBal, FBalQty, FBalPrice FROM GLQtySubLdg WHERE FUID = ? "
                              "ORDER BY FRID");
    // EXPECT, because a gtest ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(q.ok());
    q->bind(1, key);
    while (q->next().valueOr(false))
        out.push_back({int(q->getInt(0)), q->getText(1), int(q->getInt(2)), q->getText(3), int(q->getInt(4)),
                       q->getText(5), q->value(6), q->value(7), q->value(8), q->value(9), q->getMoney(10),
                       q->getMoney(11), q->value(12), q->value(13), q->value(14)});
    return out;
}

std::vector<QString> QtyLedgerFixture::qtyTexts(std::int32_t key) {
    std::vector<QString> out;
    for (const QtyLine& l : qtyLines(key))
        out.push_back(l.exp);
    return out;
}

// One text per row, account/class/item then start and length: "1405/1/01 5 3" is a start of 5 and
// a length of 3. Rows come in key order, not by start.
std::vector<QString> QtyLedgerFixture::navRows(std::int32_t key) {
    std::vector<QString> out;
    auto q = scratch->prepare("SELECT FAcctID, FClsID, FObjID, FStart, FLen FROM GLQtySLNav WHERE FUID = ? "
                              "ORDER BY FAcctID, FClsID, FObjID");
    EXPECT_TRUE(q.ok());
    q->bind(1, key);
    while (q->next().valueOr(false))
        out.push_back(QStringLiteral("%1/%2/%3 %4 %5")
                          .arg(q->getText(0))
                          .arg(q->getInt(1))
                          .arg(q->getText(2))
                          .arg(q->getInt(3))
                          .arg(q->getInt(4)));
    return out;
}

}  // namespace qb::test
