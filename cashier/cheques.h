#pragma once
// Cheque books and cheques, free of widgets.
//
// A cheque book (TRBankAccount) is one purchase: a bank, an account number,
// a currency, the list of its cheque numbers ("1001-2000,3001-3500"), the
// purchase date and the days its cheques stay valid.  A cheque (TRCheque)
// is taken from a book; it stays open until it is written off (核销) or
// returned (退票), and both can be undone.  The view Cheque lists the
// cheques with their bank, account number and the names of the taking
// department, the taking person and the reimbursing person.
//
// Every outside value is bound.  Single-row changes (write off, return,
// undo, delete, fill from a voucher) write one row each; the editor's save
// (SaveCheque) checks and writes in one transaction, so a number taken by
// another workstation meanwhile is refused, not doubled.

#include "platform/money.h"
#include "platform/result.h"
#include "platform/value.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::cashier {

// --- cheque books -----------------------------------------------------------

inline constexpr char kBookNameBlankText[] = "银行名称不能为空！";
inline constexpr char kBookAccountBlankText[] = "银行账号不能为空！";
inline constexpr char kBookRangesBlankText[] = "支票号码范围不能为空！";
inline constexpr char kBookRepeatedText[] = "银行名称、银行账号、支票号码与以前重复！请更改！";
inline constexpr char kBookGoneText[] = "支票登记中无此资料！";
inline constexpr char kBookInUseText[] = "领用与报销中已有相关资料，不能删除！";
inline constexpr char kBookAskDeleteText[] = "是否确认删除该银行账号资料记录？";
inline constexpr char kBookNotFoundText[] = "对应记录未找到！";

struct ChequeBook {
    std::int64_t id = 0;
    QString bankName, bankAccount, currency, ranges;
    QString ledgerAccount;  // FAcctID
    int itemClass = 0;      // FClsID
    QString item;           // FObjID
    int validDays = 0;      // FDateDiff
    QDate purchaseDate;     // FDate
};

// Every book in the list's order (FBankID, FDate, FID).
Result<std::vector<ChequeBook>> ReadChequeBooks(Db& db);
Result<std::optional<ChequeBook>> ReadChequeBook(Db& db, std::int64_t id);

// What the purchase dialog's check refuses: the field (1 bank name, 2
// account, 3 cheque numbers) and the message; field 0 passes.
struct ChequeBookRefusal {
    int field = 0;
    QString message;
    bool passed() const { return field == 0; }
};

// The purchase dialog's check.  `original` is the book being modified (its
// bank name, account, numbers and currency as shown); a book whose four
// values are unchanged (without regard to case) passes without the
// repetition test.  Names are compared trimmed.
Result<ChequeBookRefusal> CheckChequeBook(Db& db, const ChequeBook& book, const ChequeBook* original);
// Adds (id 0) or rewrites the book's bank name, account, currency, numbers,
// purchase date and validity (a book gone meanwhile is added again); the
// stored id.
Result<std::int64_t> SaveChequeBook(Db& db, const ChequeBook& book);

enum class BookDeletion { Deleted, Gone, InUse };
// Whether the book may go: Gone, InUse, or Deleted meaning "may be deleted".
Result<BookDeletion> ChequeBookDeletable(Db& db, std::int64_t id);
// Deletes the book unless a cheque took from it meanwhile (one statement).
Result<BookDeletion> DeleteChequeBook(Db& db, std::int64_t id);

// --- cheques ----------------------------------------------------------------

enum class ChequeState { Open = 0, WrittenOff = 1, Returned = 2 };

struct Cheque {
    std::int64_t id = 0;
    std::int64_t bookId = 0;  // FAccountID
    QString currency;         // FCyID
    QString number;           // FChequeNo
    QDate useDate;
    QString deptId, useEmpId;
    QString application;
    QDate planDate;
    Money planAmount;
    QDate closeDate;  // invalid while unknown
    Money closeAmount;
    QString closeEmpId;  // empty when none
    QString remarks;
    int state = 0;  // FCloseFlag
    bool fromVoucher = false;
    QString creater, checker;
    QDate lastDate;
    // Of the view Cheque.
    QString bankName, bankAccount, deptName, useEmpName, closeEmpName;
};

// The cheque from TRCheque with its book's bank and account and its item
// names (empty when missing); nullopt when it is gone.
Result<std::optional<Cheque>> ReadCheque(Db& db, std::int64_t id);

// The cheques of the view Cheque that the condition selects, in its order
// (`where` and `orderBy` without their keywords; an empty where: all).
Result<std::vector<Cheque>> ListCheques(Db& db, const QString& where, const std::vector<Value>& params,
                                        const QString& orderBy);

// "" open, "核销" written off, "退票" returned, "" for any other value.
QString ChequeStateWord(int state);
// "未核销", "已核销", "已退票"; empty for any other value.
QString ChequeStateLine(int state);

// --- the editor's check and save ---------------------------------------------

inline constexpr char kDateOutOfValidityText[] = "支票的领用日期不在其有效日期范围内";
inline constexpr char kNoLimitText[] = "请输入使用限额!";
inline constexpr char kPlanBeforeUseText[] = "预计报销日期不能小于领用日期!";
inline constexpr char kNoCloseAmountText[] = "请输入报销金额";
inline constexpr char kCloseOverLimitText[] = "报销金额不能大于使用限额!";
inline constexpr char kCloseBeforeUseText[] = "报销日期不能小于领用日期!";
inline constexpr char kBookMissingText[] = "银行、账号、币别不存在！";
inline constexpr char kNumberOutOfRangeText[] = "支票号码不在该账号的支票号码范围内！";
inline constexpr char kNumberTakenText[] = "输入的支票号已存在,请查询!";
inline constexpr char kChequeGoneText[] = "数据已被其他用户删除,请退出修改窗口并刷新数据.";
inline constexpr char kAskSaveText[] = "是否保存所作修改?";
inline constexpr char kNoBankAccountText[] = "不存在银行或账号，请重输！";

// What the editor holds when it saves.
struct ChequeDraft {
    QString bank, account, currency;  // currency: the entry's code
    QString ledgerAccount;            // 对应科目
    QString number;
    QDate useDate;
    QString deptName, useEmpName;
    QString application;
    Money planAmount;
    QDate planDate;
    QString closeEmpName;
    Money closeAmount;
    QDate closeDate;  // invalid: empty
    QString remarks;
    int state = 0;
};

enum class ChequeField {
    None,
    Bank,
    Account,
    LedgerAccount,
    Number,
    UseDate,
    Dept,
    UseEmp,
    PlanAmount,
    PlanDate,
    CloseEmp,
    CloseAmount,
    CloseDate
};

struct ChequeCheck {
    ChequeField field = ChequeField::None;
    QString message;      // empty with a field: stop without a message
    bool warning = false; // shown with the warning icon
    bool gone = false;    // the cheque being modified no longer exists
    // Found by the check.
    QString deptId, useEmpId, closeEmpId;
    bool passed() const { return field == ChequeField::None && !gone && message.isEmpty(); }
};

// The editor's checks in their order; `cheque` is the id being modified (0
// for a new cheque).
Result<ChequeCheck> ValidateCheque(Db& db, const ChequeDraft& draft, std::int64_t cheque);

// Checks and, when they pass, in one transaction sets the book's ledger
// account and adds or rewrites the cheque (FFromVch cleared; FCreater when
// dataChanged, FChecker when stateChanged; FLastDate today).  A refusal
// comes back in `check` with nothing written; the stored id otherwise.
struct ChequeSave {
    ChequeCheck check;
    std::int64_t id = 0;
};
Result<ChequeSave> SaveCheque(Db& db, const ChequeDraft& draft, std::int64_t cheque, bool dataChanged,
                              bool stateChanged, const QString& user);

// The number lists of the books of bank, account and currency, for the
// editor's look-up: the first book's list; nullopt when there is none.
Result<std::optional<QString>> FirstBookRanges(Db& db, const QString& bank, const QString& account,
                                               const QString& currency);
// The currencies of the books of bank and account (distinct codes).
Result<QStringList> BookCurrencies(Db& db, const QString& bank, const QString& account);

// --- the register's single-row transitions ------------------------------------

inline constexpr char kNoCloseDateText[] = "无报销日期!";
inline constexpr char kNoCloseEmpText[] = "无报销人!";
inline constexpr char kNoCloseAmountRegisterText[] = "无报销金额!";
inline constexpr char kDeleteWrittenOffText[] = "此支票已经被核销，不能被删除！";
inline constexpr char kDeleteReturnedText[] = "此支票已经被退票，不能被删除！";
inline constexpr char kNoChequeSettleText[] = "未设置支票结算方式!";
inline constexpr char kNoVoucherChequesText[] = "凭证中无未核销支票的数据!";

// Empty when the stored cheque may be written off, else the first failing
// check's message.
QString WriteOffRefusal(const Cheque& cheque);
// Write off (after WriteOffRefusal), return or undo: FCloseFlag, FChecker
// and FLastDate of one row; false when the row is gone.
Result<bool> SetChequeState(Db& db, std::int64_t id, ChequeState state, const QString& user);

// Empty when the cheque may be deleted, else its refusal.
QString DeleteRefusal(const Cheque& cheque);
// Deletes the cheque if it is still open; false when it is gone or no
// longer open.
Result<bool> DeleteCheque(Db& db, std::int64_t id);

// "支票" when GLSettle holds that settlement method, else "".
Result<QString> FindChequeSettleCode(Db& db);

enum class VoucherFill { NotOpen, Filled, MarkCleared, Nothing };
// Takes the reimbursement of an open cheque from the first voucher entry
// paid by cheque under its number on the ledger account of its book (any
// account when the book names none), in a voucher not voided: the
// voucher's date, the entry's amount
// (|debit + credit| in base currency, else |foreign amount|) and the item of
// the voucher's first entry of class 3 as the reimbursing person (kept as
// it was when there is none); FFromVch set.  Without such an entry a set
// mark is cleared.
Result<VoucherFill> FillChequeFromVoucher(Db& db, std::int64_t id, const QString& settleCode,
                                          const QString& baseCurrency);

// --- value lists ----------------------------------------------------------------

// The values of one column of a query (the first when `column` is empty),
// tab-separated; "" for no row or a failing query.
QString JoinFieldValues(Db& db, const QString& sql, const QString& column, const std::vector<Value>& params = {});
QString ChequeBankList(Db& db);
QString ChequeAccountList(Db& db, const QString& bank);
QString DepartmentNameList(Db& db);
QString ApplicationList(Db& db);
QString CurrencyNameList(Db& db);
// FCyName of the currency, "" when there is none.
QString CurrencyNameByCode(Db& db, const QString& code);
// The currencies' codes by name; a name two currencies share is left out
// (it names no one code).
QHash<QString, QString> ChequeCurrencyCodes(Db& db);

}  // namespace qb::cashier
