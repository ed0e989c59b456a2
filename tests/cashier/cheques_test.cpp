// Cheque books and cheques on a set made by CreateAccountSet: the purchase
// checks, the editor's checks and save, the register's transitions and the
// fill from vouchers.

#include "app/options/options_lists.h"
#include "basedata/item_maintenance.h"
#include "cashier/cheques.h"
#include "tests/cashier/cashier_fixture.h"
#include "voucher/store/voucher_store.h"

#include <gtest/gtest.h>

namespace qb::test {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

// Works on the stored data without any window. Each test starts with one department, two persons
// and one book of bank A, account 111, whose id is kept in the member book.
class ChequeTest : public CashierFixture {
protected:
    void SetUp() override {
        CashierFixture::SetUp();
        addItem(2, "D01", "财务部");
        addItem(3, "E01", "张三");
        addItem(3, "E02", "李四");
        book = addBook("A", "111", "RMB", "3001-3100", QDate(2024, 1, 1), 30);
    }

    // ASSERT_TRUE needs a function that returns void. A failure ends this helper and names the
    // item's code, but the caller goes on.
    void addItem(int cls, const char* code, const char* name) {
        basedata::ItemRecord r;
        r.classId = cls;
        r.code = QString::fromUtf8(code);
        r.name = QString::fromUtf8(name);
        ASSERT_TRUE(basedata::AddItem(*db, r).ok()) << code;
    }

    // Checks the book as a new one and then saves it, in the order a caller has to keep: the save
    // is a separate call, and the test below also uses it without the check. Returns the new id,
    // or 0 when the save failed.
    std::int64_t addBook(const char* bank, const char* account, const char* cy, const char* ranges, QDate date,
                         int days) {
        cashier::ChequeBook b;
        b.bankName = u(bank);
        b.bankAccount = u(account);
        b.currency = u(cy);
        b.ranges = u(ranges);
        b.purchaseDate = date;
        b.validDays = days;
        auto check = cashier::CheckChequeBook(*db, b, nullptr);
        EXPECT_TRUE(check && check->passed()) << (check ? check->message.toStdString() : "");
        auto id = cashier::SaveChequeBook(*db, b);
        EXPECT_TRUE(id.ok());
        return id ? *id : 0;
    }

    cashier::ChequeDraft draft(const char* number = "3008") const { return chequeDraft(number); }

    // A save answers on two levels: ok() says whether the database work succeeded, and check
    // whether the cheque was accepted. A refused cheque is thus a successful call with a failed
    // check, and both are tested here before the id is used.
    std::int64_t issue(const cashier::ChequeDraft& d) {
        auto saved = cashier::SaveCheque(*db, d, 0, true, false, QStringLiteral("Manager"));
        EXPECT_TRUE(saved.ok());
        if (!saved)
            return 0;
        EXPECT_TRUE(saved->check.passed()) << saved->check.message.toStdString();
        return saved->id;
    }

    // The outer result carries a database error, the inner one is empty when no cheque has the id.
    // On either, the test is marked as failed and gets a blank cheque, so that it can run on
    // without reading an empty value.
    cashier::Cheque read(std::int64_t id) {
        auto c = cashier::ReadCheque(*db, id);
        EXPECT_TRUE(c && *c);
        return c && *c ? **c : cashier::Cheque{};
    }

    std::int64_t book = 0;
};

TEST_F(ChequeTest, BooksRefuseRepeatsAndBooksInUse) {
    cashier::ChequeBook b;
    // The blanks around the name must not make this a different book: the check has to see it as
    // the book "A" from SetUp.
    b.bankName = "  A ";
    b.bankAccount = "111";
    b.ranges = "3001-3100";
    b.currency = "RMB";
    // With nullptr the book is checked as a new one. When a book is modified, its stored values
    // are passed instead, so that it is not taken for a repeat of itself.
    auto check = cashier::CheckChequeBook(*db, b, nullptr);
    ASSERT_TRUE(check.ok());
    EXPECT_EQ(check->message, u(cashier::kBookRepeatedText));
    EXPECT_EQ(check->field, 1);
    // Other numbers of the same bank account are another book.
    b.ranges = "4001-4100";
    EXPECT_TRUE(cashier::CheckChequeBook(*db, b, nullptr)->passed());
    // Modifying a book without changing its values passes; changing only the
    // currency is no repeat of the book itself, and is saved.  Taking the
    // numbers of another book of the account is a repeat.
    auto stored = cashier::ReadChequeBook(*db, book);
    ASSERT_TRUE(stored && *stored);
    cashier::ChequeBook same = **stored;
    same.validDays = 60;
    EXPECT_TRUE(cashier::CheckChequeBook(*db, same, &**stored)->passed());
    same.currency = "USD";
    EXPECT_TRUE(cashier::CheckChequeBook(*db, same, &**stored)->passed());
    // same is a copy of the stored book, so saving it changes that book instead of adding one:
    // reading the old id gives USD afterwards.
    ASSERT_TRUE(cashier::SaveChequeBook(*db, same).ok());
    EXPECT_EQ((*cashier::ReadChequeBook(*db, book))->currency, "USD");
    same.currency = "RMB";
    ASSERT_TRUE(cashier::SaveChequeBook(*db, same).ok());
    addBook("A", "111", "RMB", "5001-5100", QDate(2024, 1, 1), 30);
    same.ranges = "5001-5100";
    // The stored values still hold 3001-3100. Moving to 5001-5100 runs into the book added just
    // above, so the exception for a book's own values does not apply.
    EXPECT_EQ(cashier::CheckChequeBook(*db, same, &**stored)->message, u(cashier::kBookRepeatedText));
    // A four-character currency code is stored whole; blank names refused.
    b.currency = "USDX";
    auto id = cashier::SaveChequeBook(*db, b);
    ASSERT_TRUE(id.ok());
    EXPECT_EQ((*cashier::ReadChequeBook(*db, *id))->currency, "USDX");
    // The blanks the check ignored are kept in storage; comparing trims the name, saving does not.
    EXPECT_EQ((*cashier::ReadChequeBook(*db, *id))->bankName, "  A ");
    b.bankName = " ";
    EXPECT_EQ(cashier::CheckChequeBook(*db, b, nullptr)->message, u(cashier::kBookNameBlankText));

    // A book with a cheque cannot go; an unused one can.
    issue(draft());
    EXPECT_EQ(*cashier::ChequeBookDeletable(*db, book), cashier::BookDeletion::InUse);
    // The delete makes the in-use test itself and does not rely on ChequeBookDeletable() having
    // been asked first.
    EXPECT_EQ(*cashier::DeleteChequeBook(*db, book), cashier::BookDeletion::InUse);
    EXPECT_EQ(*cashier::DeleteChequeBook(*db, *id), cashier::BookDeletion::Deleted);
    // Deleting the same book a second time is reported as Gone and is not an error, which covers a
    // book removed elsewhere in the meantime.
    EXPECT_EQ(*cashier::DeleteChequeBook(*db, *id), cashier::BookDeletion::Gone);
}

TEST_F(ChequeTest, BookTakenWhileTheDeleteQuestionIsOpen) {
    // The window asked "是否确认删除该银行账号资料记录？" after finding the book
    // unused; another workstation issues a cheque from it meanwhile.
    ASSERT_EQ(*cashier::ChequeBookDeletable(*db, book), cashier::BookDeletion::Deleted);
    // A second connection to the same file plays the other workstation, so its cheque is committed
    // without db being told.
    auto other = open(file);
    auto saved = cashier::SaveCheque(*other, draft(), 0, true, false, QStringLiteral("Other"));
    ASSERT_TRUE(saved && saved->check.passed()) << (saved ? saved->check.message.toStdString() : "");
    // The earlier answer is out of date by now. The delete must look for cheques again, or the new
    // cheque would be left pointing at a book that no longer exists.
    EXPECT_EQ(*cashier::DeleteChequeBook(*db, book), cashier::BookDeletion::InUse);
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRBankAccount WHERE FID = ?", {Value(book)}), 1);
}

TEST_F(ChequeTest, EditorChecksInOrder) {
    // Each case changes a fresh draft that would otherwise pass, so the field and message reported
    // belong to that one change. Field None with an empty message stands for a draft that passes.
    struct Case {
        const char* name;
        std::function<void(cashier::ChequeDraft&)> change;
        cashier::ChequeField field;
        const char* message;
    };
    // The book is bought on 1 January and valid for 30 days, so 31 January is the last day
    // accepted and 1 February the first refused. In those two cases planDate moves along with
    // useDate; left behind, it would come before the use date and bring in a second fault.
    const std::vector<Case> cases = {
        {"last valid day", [](auto& d) { d.useDate = QDate(2024, 1, 31); d.planDate = d.useDate; },
         cashier::ChequeField::None, ""},
        {"a day after the validity", [](auto& d) { d.useDate = QDate(2024, 2, 1); d.planDate = d.useDate; },
         cashier::ChequeField::UseDate, cashier::kDateOutOfValidityText},
        {"before the purchase", [](auto& d) { d.useDate = QDate(2023, 12, 31); },
         cashier::ChequeField::UseDate, cashier::kDateOutOfValidityText},
        {"number outside the lists", [](auto& d) { d.number = "2999"; }, cashier::ChequeField::Number,
         cashier::kNumberOutOfRangeText},
        {"limit 0", [](auto& d) { d.planAmount = Money(); }, cashier::ChequeField::PlanAmount, cashier::kNoLimitText},
        {"expected before use", [](auto& d) { d.planDate = QDate(2024, 1, 9); }, cashier::ChequeField::PlanDate,
         cashier::kPlanBeforeUseText},
        {"no ledger account", [](auto& d) { d.ledgerAccount.clear(); }, cashier::ChequeField::LedgerAccount,
         "请输入对应科目!"},
        {"unknown person", [](auto& d) { d.useEmpName = "王五"; }, cashier::ChequeField::UseEmp, "领用人不存在!"},
        {"written off without date",
         [](auto& d) {
             // The person and amount are filled in so that the date is the first thing missing.
             // These fields are demanded here because state 1 marks the cheque as written off.
             d.state = 1;
             d.closeEmpName = u("李四");
             d.closeAmount = m(10);
         },
         cashier::ChequeField::CloseDate, "请输入报销日期!"},
        {"written off over the limit",
         [](auto& d) {
             // The limit of the draft is 500, so 500.01 is the smallest amount above it. The date
             // and person are given to let the check get that far.
             d.state = 1;
             d.closeEmpName = u("李四");
             d.closeAmount = m(500.01);
             d.closeDate = QDate(2024, 1, 12);
         },
         cashier::ChequeField::CloseAmount, cashier::kCloseOverLimitText},
        {"currency without a book", [](auto& d) { d.currency = "USD"; }, cashier::ChequeField::Bank,
         cashier::kBookMissingText},
    };
    for (const Case& c : cases) {
        cashier::ChequeDraft d = draft();
        c.change(d);
        // The id 0 marks a new cheque, which has no stored row of its own to leave out when
        // numbers are compared.
        auto check = cashier::ValidateCheque(*db, d, 0);
        ASSERT_TRUE(check.ok()) << c.name;
        EXPECT_EQ(check->field, c.field) << c.name;
        EXPECT_EQ(check->message, u(c.message)) << c.name;
    }
    // A second book of the bank account with later dates: a use date in its
    // window passes when the number is in its list.
    addBook("A", "111", "RMB", "5001-5100", QDate(2024, 3, 1), 10);
    cashier::ChequeDraft later = draft("5001");
    // 1 March plus 10 days reaches 11 March, so 5 March lies in the second book's window although
    // the first book ran out on 31 January. The check has to try both books of the account, not
    // just the first it finds.
    later.useDate = later.planDate = QDate(2024, 3, 5);
    EXPECT_TRUE(cashier::ValidateCheque(*db, later, 0)->passed());
    // A number used by another cheque.
    issue(draft());
    EXPECT_EQ(cashier::ValidateCheque(*db, draft(), 0)->message, u(cashier::kNumberTakenText));
}

TEST_F(ChequeTest, SaveWritesBookAccountAndClearsTheVoucherMark) {
    // Saves one cheque, marks it as filled from a voucher, and saves it again from the editor: the
    // mark must go and the last user to save becomes the creator.
    const std::int64_t id = issue(draft());
    cashier::Cheque c = read(id);
    EXPECT_EQ(c.bookId, book);
    EXPECT_EQ(c.deptId, "D01");
    EXPECT_EQ(c.useEmpId, "E01");
    EXPECT_EQ(c.creater, "Manager");
    EXPECT_EQ(c.state, 0);
    // The draft's ledger account is written to the book as well, which is where the fill from
    // vouchers takes the cheque's bank from.
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRBankAccount WHERE FAcctID = '100201'"), 1);
    ASSERT_TRUE(db->exec("UPDATE TRCheque SET FFromVch = 1 WHERE FID = ?", {Value(id)}).ok());
    cashier::ChequeDraft d = draft();
    d.remarks = "x";
    // With the id given the save changes the existing row. The number 3008 is already in use, but
    // by this very cheque, so it does not count as taken.
    auto saved = cashier::SaveCheque(*db, d, id, true, false, QStringLiteral("Clerk"));
    ASSERT_TRUE(saved && saved->check.passed());
    c = read(id);
    EXPECT_FALSE(c.fromVoucher);
    EXPECT_EQ(c.creater, "Clerk");
    EXPECT_EQ(c.remarks, "x");
    // The cheque gone under an open editor.
    ASSERT_TRUE(db->exec("DELETE FROM TRCheque WHERE FID = ?", {Value(id)}).ok());
    // The row is gone, so there is nothing to change. The save reports this through check and must
    // not bring the cheque back as a new one; the call itself still counts as successful.
    saved = cashier::SaveCheque(*db, d, id, true, false, QStringLiteral("Clerk"));
    ASSERT_TRUE(saved.ok());
    EXPECT_TRUE(saved->check.gone);
    EXPECT_EQ(saved->check.message, u(cashier::kChequeGoneText));
}

TEST_F(ChequeTest, SecondWorkstationTakesTheNumberFirst) {
    auto other = open(file);
    // The number is free when the first workstation checks it and taken by the time it saves. The
    // save therefore has to repeat the check, as the result of this call can't be relied on later.
    ASSERT_TRUE(cashier::ValidateCheque(*db, draft(), 0)->passed());
    auto first = cashier::SaveCheque(*other, draft(), 0, true, false, QStringLiteral("Other"));
    ASSERT_TRUE(first && first->check.passed());
    auto second = cashier::SaveCheque(*db, draft(), 0, true, false, QStringLiteral("Manager"));
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second->check.message, u(cashier::kNumberTakenText));
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRCheque"), 1);
}

TEST_F(ChequeTest, WriteOffReturnUndoAndDelete) {
    const std::int64_t id = issue(draft());
    cashier::Cheque c = read(id);
    // The cheque was issued without reimbursement data, and the date is the first item asked for.
    EXPECT_EQ(cashier::WriteOffRefusal(c), u(cashier::kNoCloseDateText));
    struct Case {
        QDate date;
        const char* emp;
        double amount;
        const char* message;
    };
    // Each row gets one check further than the last: a date before the use date of 10 January, no
    // person, amount 0, an amount just over the limit of 500, and finally exactly 500, which is
    // allowed.
    const Case cases[] = {
        {QDate(2024, 1, 9), "E02", 10, cashier::kCloseBeforeUseText},
        {QDate(2024, 1, 10), "", 10, cashier::kNoCloseEmpText},
        {QDate(2024, 1, 10), "E02", 0, cashier::kNoCloseAmountRegisterText},
        {QDate(2024, 1, 10), "E02", 500.01, cashier::kCloseOverLimitText},
        {QDate(2024, 1, 10), "E02", 500, ""},
    };
    // The changes are made to the copy in memory alone. WriteOffRefusal() judges the values it is
    // handed and does not read the database.
    for (const Case& k : cases) {
        c.closeDate = k.date;
        c.closeEmpId = u(k.emp);
        c.closeAmount = m(k.amount);
        EXPECT_EQ(cashier::WriteOffRefusal(c), u(k.message)) << k.amount;
    }
    // The stored cheque still has no reimbursement data, yet the state changes: SetChequeState()
    // does not apply the write-off conditions, so a caller must ask WriteOffRefusal() first.
    ASSERT_TRUE(*cashier::SetChequeState(*db, id, cashier::ChequeState::WrittenOff, QStringLiteral("Checker")));
    c = read(id);
    EXPECT_EQ(c.state, 1);
    EXPECT_EQ(c.checker, "Checker");
    EXPECT_EQ(cashier::DeleteRefusal(c), u(cashier::kDeleteWrittenOffText));
    // The delete refuses by itself a cheque that is not open, whether or not the caller looked at
    // DeleteRefusal().
    EXPECT_FALSE(*cashier::DeleteCheque(*db, id));
    ASSERT_TRUE(*cashier::SetChequeState(*db, id, cashier::ChequeState::Returned, QStringLiteral("Checker")));
    EXPECT_EQ(cashier::DeleteRefusal(read(id)), u(cashier::kDeleteReturnedText));
    // Setting the state back to Open makes the cheque deletable again, so a returned or
    // written-off cheque is not locked for good.
    ASSERT_TRUE(*cashier::SetChequeState(*db, id, cashier::ChequeState::Open, QStringLiteral("Checker")));
    EXPECT_TRUE(*cashier::DeleteCheque(*db, id));
    // The cheque has just been deleted. Changing its state gives false as an ordinary answer, not
    // a database error.
    EXPECT_FALSE(*cashier::SetChequeState(*db, id, cashier::ChequeState::Open, QStringLiteral("Checker")));
}

TEST_F(ChequeTest, FillFromVouchers) {
    addAccount("2202", u("应付职工"), 3);
    // The bank account is the same as the RMB book's; the currency is what ties cheque 7001 to
    // this book.
    addBook("A", "111", "USD", "7001-7100", QDate(2024, 1, 1), 30);
    const std::int64_t rmb = issue(draft());
    cashier::ChequeDraft usd = draft("7001");
    usd.currency = "USD";
    const std::int64_t foreign = issue(usd);

    auto code = cashier::FindChequeSettleCode(*db);
    ASSERT_TRUE(code.ok());
    ASSERT_EQ(*code, u("支票"));
    // A USD voucher paid by cheque 7001 with an employee entry.
    auto h = header("", 1);
    // Debit and credit balance in the base currency: 100 USD at a rate of 7 is 700. The foreign
    // amount is entered as -100 because the entry is a credit.
    voucher::VoucherEntry debit = VoucherStoreFixture::entry("2202", m(700), {});
    debit.FClsID = 3;
    debit.FObjID = "E02";
    voucher::VoucherEntry credit = VoucherStoreFixture::entry("100201", {}, m(700));
    credit.FCyID = "USD";
    credit.FExchRate = 7;
    credit.FFcyAmt = m(-100);
    credit.FSettleCode = u("支票");
    credit.FSettleNo = "7001";
    std::vector<voucher::VoucherEntry> e{debit, credit};
    ASSERT_EQ(save(voucher::VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();

    // The cheque takes 100, the foreign amount without its sign and not the 700 of the base
    // currency. The person comes from the debit entry of the same voucher and the date from its
    // header. The state stays open: filling prepares a write-off but does not carry it out.
    EXPECT_EQ(*cashier::FillChequeFromVoucher(*db, foreign, *code, "RMB"), cashier::VoucherFill::Filled);
    cashier::Cheque c = read(foreign);
    EXPECT_EQ(c.closeAmount, m(100));
    EXPECT_EQ(c.closeEmpId, "E02");
    EXPECT_EQ(c.closeDate, QDate(2024, 1, 15));
    EXPECT_TRUE(c.fromVoucher);
    EXPECT_EQ(c.state, 0);
    // No voucher carries the number 3008, and this cheque has no mark to clear, so nothing
    // happens.
    EXPECT_EQ(*cashier::FillChequeFromVoucher(*db, rmb, *code, "RMB"), cashier::VoucherFill::Nothing);

    // The entry's voucher removed: the mark goes.
    ASSERT_TRUE(db->exec("DELETE FROM GLVch WHERE FSettleNo = '7001'").ok());
    // The same call that fills also cleans up: with no matching entry left, a cheque still marked
    // as filled loses the mark.
    EXPECT_EQ(*cashier::FillChequeFromVoucher(*db, foreign, *code, "RMB"), cashier::VoucherFill::MarkCleared);
    EXPECT_FALSE(read(foreign).fromVoucher);
    // Written-off cheques are not touched.
    ASSERT_TRUE(*cashier::SetChequeState(*db, rmb, cashier::ChequeState::Returned, "x"));
    EXPECT_EQ(*cashier::FillChequeFromVoucher(*db, rmb, *code, "RMB"), cashier::VoucherFill::NotOpen);

    // Without the method "支票".
    ASSERT_TRUE(app::SaveSettlements(*db, {u("现金")}, "M").ok());
    // The saved list replaces the former one, so "支票" is gone. A missing method gives an empty
    // code and a successful call, which callers have to test for before they fill.
    EXPECT_EQ(*cashier::FindChequeSettleCode(*db), QString());
}

// The fill takes the cheque's own bank: an entry on the ledger account of
// its book, paid by cheque under its number, in a voucher that is not
// voided.  A voided voucher's entry and another bank's cheque of the same
// number are passed over.
TEST_F(ChequeTest, FillFromVouchersTakesTheChequesBankAndNoVoidedVoucher) {
    setPref("fModifyVchNum", true);
    const std::int64_t id = issue(draft("3010"));  // book A on 100201
    auto code = cashier::FindChequeSettleCode(*db);
    ASSERT_TRUE(code.ok() && !code->isEmpty());
    // Saves a voucher that pays an employee from the given bank account by cheque 3010. The number
    // and method are the same in all three vouchers, so the account and the voiding are left to
    // tell them apart.
    const auto paid = [&](int number, const QDate& date, const char* bank, double amount, const char* employee) {
        auto h = header(u("记"), number);
        h.FDate = date;
        voucher::VoucherEntry debit = VoucherStoreFixture::entry("2202", m(amount), {});
        debit.FClsID = 3;
        debit.FObjID = QString::fromLatin1(employee);
        voucher::VoucherEntry credit = VoucherStoreFixture::entry(QString::fromLatin1(bank), {}, m(amount));
        credit.FSettleCode = *code;
        credit.FSettleNo = "3010";
        std::vector<voucher::VoucherEntry> e{debit, credit};
        ASSERT_EQ(save(voucher::VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
    };
    // The vouchers post to 2202 with a person of class 3, so the account must exist before the
    // first of them is saved.
    addAccount("2202", u("应付职工"), 3);
    paid(1, {2024, 1, 11}, "100201", 450, "E01");  // voided below
    paid(2, {2024, 1, 12}, "100202", 800, "E01");  // the other bank's cheque 3010
    paid(3, {2024, 1, 18}, "100201", 300, "E02");
    // This voids voucher 1 and leaves it stored. The call for voucher 3 further down differs in
    // its last flag and takes the voucher out.
    ASSERT_TRUE(voucher::DeleteVoucher(*db, 1, u("记"), 1, false, false, true, false));
    ASSERT_TRUE(voucher::IsVoucherVoided(*db, 1, u("记"), 1));

    EXPECT_EQ(*cashier::FillChequeFromVoucher(*db, id, *code, "RMB"), cashier::VoucherFill::Filled);
    cashier::Cheque c = read(id);
    // Amount and date differ in the three vouchers, so 300 on 18 January can come from voucher 3
    // alone; 450 would mean the voided one was used and 800 the other bank's.
    EXPECT_EQ(c.closeAmount, m(300));
    EXPECT_EQ(c.closeDate, QDate(2024, 1, 18));
    EXPECT_EQ(c.closeEmpId, "E02");

    // Without voucher 3 only the voided voucher and the other bank's remain.
    ASSERT_TRUE(voucher::DeleteVoucher(*db, 1, u("记"), 3, false, false, true, true));
    EXPECT_EQ(*cashier::FillChequeFromVoucher(*db, id, *code, "RMB"), cashier::VoucherFill::MarkCleared);
    EXPECT_EQ(read(id).closeAmount, m(300));  // the figures stay, the mark goes
    EXPECT_FALSE(read(id).fromVoucher);
}

TEST_F(ChequeTest, ValueLists) {
    addBook("B", "222", "RMB", "1-9", QDate(2024, 1, 1), 30);
    addBook("B", "221", "RMB", "10-19", QDate(2024, 1, 1), 30);
    // Account 222 was added first, so the order 221, 222 comes from sorting. The numbers are
    // joined by a tab.
    EXPECT_EQ(cashier::ChequeAccountList(*db, "B"), "221\t222");
    // The apostrophe would end a string pasted into SQL. The name has to be handled as plain data
    // and simply match no book.
    EXPECT_EQ(cashier::ChequeAccountList(*db, "O'Brien"), QString());
    // The persons added in SetUp must not turn up here, since they belong to another item class.
    EXPECT_EQ(cashier::DepartmentNameList(*db), u("财务部"));
    EXPECT_EQ(cashier::CurrencyNameByCode(*db, "USD"), u("美元"));
    // An unknown currency code gives an empty name, not the code itself.
    EXPECT_EQ(cashier::CurrencyNameByCode(*db, "XXX"), QString());
}

}  // namespace qb::test
