/*
 * Builds the books that detail ledger tests work on and reads back what the generator stores.
 * SetUp makes a small chart in db and opens a separate scratch database. voucher and post then
 * fill the books, while balanceRow writes balances straight into GLBal without any posting. build
 * runs the generator over db and scratch under a key, and lines and texts read scratch by that
 * same key, so they come after it. An ASSERT that fails in a helper ends only that helper; the
 * calling test runs on.
 */
#include "tests/books/ledger_fixture.h"
#include "tests/admin/test_set.h"

#include "admin/access_manager.h"
#include "admin/manager_db.h"
#include "admin/users_groups.h"
#include "books/shell/ledger_helpers.h"
#include "books/subledger/subledger_tables.h"
#include "db/scratch_db.h"
#include "period/posting_run.h"
#include "platform/note_print/note_layout.h"
#include "voucher/print/dlgNotePrintSetup.h"
#include "voucher/print/note_setup.h"
#include "voucher/store/voucher_store.h"

#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace qb::test {

void LedgerFixture::SetUp() {
    VoucherStoreFixture::SetUp();
    // The scratch database as the program makes it: from the clean copy of
    // the registered scratch tables.
    const QString clean = path("PlumeTempDB.bak");
    ASSERT_TRUE(db::BuildScratchCleanCopy(clean).ok());
    auto opened = Db::open(clean);
    ASSERT_TRUE(opened.ok());
    scratch = std::move(*opened);
    // Checked here so that a missing table fails the set-up instead of looking like an empty
    // ledger in lines().
    ASSERT_TRUE(scratch->tableExists("GLSubLdg") && scratch->tableExists("GLSLNav"));
    setPref("fCheckVch", false);
    setPref("fModifyVchNum", true);
    setPref("FCashAc", QStringLiteral("1001"));
    setPref("FPrintJnl", false);
    account("1001", "D", true);
    account("1002", "D");
    account("100201", "D", false, true);
    account("2202", "C");
    account("6001", "C");
    account("6602", "D");
    // Cuts the chart down to known accounts. 5501 and 1122 are not made above, so they remain only
    // if the base set-up made them. The account named in FEarnAc is spared as well; were that
    // field null, the comparison would be null and nothing would be deleted.
    ASSERT_TRUE(db->exec("DELETE FROM GLAcct WHERE FAcctID NOT IN ('1001','1002','100201','2202','6001','6602',"
                         "'5501','1122') AND FAcctID <> (SELECT FEarnAc FROM GLPref)")
                    .ok());
    ui.clearRecords();
}

// gtest also calls this after a SetUp that failed half-way, when scratch may still be null;
// resetting it then does nothing.
void LedgerFixture::TearDown() {
    scratch.reset();
    VoucherStoreFixture::TearDown();
}

// The code serves as the name too, and its length gives the level: 1002 gets level 1, 100201 level
// 2. A cls of 0 or less is stored as null, and only class 1 sets FCustomer. An account that
// already has this code is replaced.
void LedgerFixture::account(const QString& code, const QString& dc, bool journal, bool bank, int cls) {
    auto r = db->exec("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FClsID, FCustomer, "
                      "FJrnl, FBank, FGroup, FMutiCls) VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?, 101, 0)",
                      {code, code, code.size() <= 4 ? 1 : 2, dc, cls > 0 ? Value(cls) : Value::null(), cls == 1,
                       journal, bank});
    ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
    // FIsBankAc is filled only where the table has that column, so the insert above does not name
    // it.
    if (bank && db->columnExists("GLAcct", "FIsBankAc")) {
        ASSERT_TRUE(db->exec("UPDATE GLAcct SET FIsBankAc = 1 WHERE FAcctID = ?", {code}).ok());
    }
}

// The period doubles as the month of 2024, so it must lie in 1 to 12 and the day must exist in
// that month: period 2 with day 15 gives 2024-02-15. Debits and credits are passed on as given, so
// the caller has to make them balance.
void LedgerFixture::voucher(int period, int number, std::vector<E> entries, int day) {
    voucher::VoucherHeader h = header(QStringLiteral("记"), number);
    h.FPeriod = period;
    h.FDate = QDate(2024, period, day);
    std::vector<voucher::VoucherEntry> es;
    for (const E& x : entries) {
        auto e = entry(x.acct, *Money::fromDouble(x.debit), *Money::fromDouble(x.credit));
        e.FExp = x.exp;
        // A customer is written both as FCustID and as the object of class 1; without one, the
        // entry keeps what entry() set.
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

// Moves the current period to the given one first, so a test posting several periods calls this
// once for each.
void LedgerFixture::post(int period) {
    setPref("FCurrPeriod", period);
    period::PostingRequest request;
    request.gapRule = period::GapRule::Allow;
    const auto r = period::RunPosting(*db, request);
    ASSERT_EQ(r.outcome, period::PostingOutcome::Posted) << ui.prompts().join("|").toStdString();
    ui.clearRecords();
}

// Stores the six amounts as given and works none of them out, so the caller must keep the end
// balance in step with the opening and the movements. FBase is always 0 here.
void LedgerFixture::balanceRow(int period, const QString& acct, Money beg, Money debit, Money credit,
                               Money ytdDebit, Money ytdCredit, Money end, const QString& cy, int cls,
                               const QString& obj) {
    auto r = db->exec("INSERT OR REPLACE INTO GLBal (FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase, FBegBal, "
                      "FDebit, FCredit, FYtdDebit, FYtdCredit, FEndBal) VALUES (?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?)",
                      {period, acct, cls, obj, cy, beg, debit, credit, ytdDebit, ytdCredit, end});
    ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
}

void LedgerFixture::bankInTwoCurrencies() {
    ASSERT_TRUE(db->exec("INSERT INTO GLCy (FCyID, FCyName, FOper, FBegRate, FEndRate) VALUES ('USD', ?, '*', 7, 7)",
                         {QString::fromUtf8("美元")})
                    .ok());
    const Money m100 = *Money::fromDouble(100), m10 = *Money::fromDouble(10), m70 = *Money::fromDouble(70),
                m170 = *Money::fromDouble(170);
    balanceRow(1, "100201", m100, {}, {}, {}, {}, m100, "RMB");
    balanceRow(1, "100201", m10, {}, {}, {}, {}, m10, "USD");
    // Written directly because balanceRow can only store FBase 0. This row holds the 10 USD at
    // rate 7, that is 70, beside the row with the 10 itself; 100 + 70 gives the 170 under "*".
    ASSERT_TRUE(db->exec("INSERT INTO GLBal (FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase, FBegBal, FDebit, "
                         "FCredit, FYtdDebit, FYtdCredit, FEndBal) VALUES (1, '100201', 0, '*', 'USD', 1, ?, 0, 0, 0, "
                         "0, ?)",
                         {m70, m70})
                    .ok());
    balanceRow(1, "100201", m170, {}, {}, {}, {}, m170, "*");
}

void LedgerFixture::logOnAsClerk(std::initializer_list<std::pair<int, int>> rights) {
    ASSERT_TRUE(AddClerk(*db));
    // With no rights listed, SaveUserAccess is not called and the clerk keeps what AddClerk gave
    // him.
    if (rights.size() > 0) {
        std::set<admin::AccessTriple> grant;
        for (const auto& [object, mask] : rights)
            grant.insert(std::make_tuple(110, object, mask));
        ASSERT_TRUE(SaveUserAccess(*db, QStringLiteral("clerk"), grant));
    }
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("clerk"))) << ui.prompts().join("|").toStdString();
    // Logging on opens the account set again, so the fixture's pointer has to follow; helpers
    // called later work through db.
    db = db::CurrentDb();
    ui.clearRecords();
}

// The form's name, "form" plus the type, is also its file name and the text by which it is found
// in the dialog. Head fields go down the sheet at y 60, 120, 180; detail fields go across at x
// 900, 1800, each 800 wide, which leaves gaps of 100.
void LedgerFixture::registerForm(const QString& type, const char* layoutType, const QStringList& head,
                                 const QStringList& detail, int rows) {
    note::NoteLayout l;
    l.name = QStringLiteral("form") + type;
    l.typeCode = QString::fromLatin1(layoutType);
    l.detailRows = rows;
    int y = 0;
    for (const QString& name : head) {
        note::NoteObject o;
        o.name = name;
        o.y = y += 60;
        o.w = 800;
        o.h = 50;
        l.objects.push_back(o);
    }
    int x = 0;
    for (const QString& name : detail) {
        note::NoteObject o;
        o.name = name;
        o.x = x += 900;
        o.y = 600;
        o.w = 800;
        o.h = 50;
        o.detail = true;
        l.objects.push_back(o);
    }
    const QString file = path(l.name + QStringLiteral(".ndf"));
    ASSERT_TRUE(note::WriteNoteLayoutFile(file, l).ok());
    ASSERT_TRUE(voucher::RegisterNoteFile(*db, l.name, file, l.name)) << ui.prompts().join("|").toStdString();
    // The form set-up: the document type, then its form.
    const auto typeId = db->scalar("SELECT FID FROM GLNoteType WHERE FCode = ?", {type});
    ASSERT_TRUE(typeId.ok() && !typeId->isMissing()) << type.toStdString();
    // Created after the form is registered, so that its lists can include it. The dialog is never
    // shown; its widgets are driven directly.
    voucher::dlgNotePrintSetup setup(*db);
    QListWidget* types = setup.lstNoteType();
    // Types are matched by the id in the item data, not by the text shown.
    for (int i = 0; i < types->count(); ++i)
        if (types->item(i)->data(Qt::UserRole).toLongLong() == typeId->toInt())
            types->setCurrentRow(i);
    QListWidget* forms = setup.lstNotePrint();
    const auto found = forms->findItems(l.name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << l.name.toStdString();
    forms->setCurrentItem(found.front());
    setup.btnOK()->click();
    // Reads the binding back, which proves that the click on OK stored the form chosen.
    ASSERT_EQ(db->scalar("SELECT FNotePrintID FROM GLNoteType WHERE FCode = ?", {type})->toInt(),
              found.front()->data(Qt::UserRole).toLongLong());
    ui.clearRecords();
}

books::SubLedgerFilter LedgerFixture::filter(const QString& from, const QString& to, int start, int end) const {
    books::SubLedgerFilter f;
    f.startPeriod = start;
    f.endPeriod = end;
    f.currencyMode = books::CurrencyMode::Base;
    f.currency = QStringLiteral("RMB");
    f.currencies = {QStringLiteral("RMB")};
    f.acctFrom = from;
    f.acctTo = to;
    return f;
}

// The account id list is rebuilt on each call, so accounts added since the last build are taken
// in. An error there is returned before the generator starts.
Result<books::SubLedgerRun> LedgerFixture::build(const books::SubLedgerFilter& f, std::int32_t key) {
    if (auto r = books::RebuildAcctIDList(*db); !r)
        return r.error();
    books::SubLedgerGenerator g(*db, *scratch, key);
    return g.run(f, books::PageScope::all(f));
}

std::vector<LedgerLine> LedgerFixture::lines(std::int32_t key) {
    std::vector<LedgerLine> out;
    // The column order must match the field order of LedgerLine, which is filled by position
    // below.
    auto q = scratch->prepare("SELECT FRID, FAcctID, FClsID, FObjID, FPeriod, FExp, FSideAc, FDebit, FCredit, FDC, "
                              "FBal FROM GLSubLdg WHERE FUID = ? ORDER BY FRID");
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(q.ok());
    q->bind(1, key);
    // A failed step ends the loop just as the last row does.
    while (q->next().valueOr(false))
        out.push_back({int(q->getInt(0)), q->getText(1), int(q->getInt(2)), q->getText(3), q->value(4),
                       q->getText(5), q->getText(6), q->getMoney(7), q->getMoney(8), q->getText(9),
                       q->getMoney(10)});
    return out;
}

std::vector<QString> LedgerFixture::texts(std::int32_t key) {
    std::vector<QString> out;
    for (const LedgerLine& l : lines(key))
        out.push_back(l.exp);
    return out;
}

}  // namespace qb::test
