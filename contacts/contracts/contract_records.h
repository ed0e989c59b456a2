#pragma once
// The contract register: one Contract row per contract (number, name,
// parties, dates, amounts, who prepared, checked and signed it, whether it
// is closed) with its execution entries in ContractEntry (money received or
// paid against it, deposits and opening records, each with an optional
// link to the voucher made for it), and its type in ContractType.
//
// The contract document reads and writes a contract through ContractHeader
// and a 0-based array of ContractLine; ContractToOpen() names the contract
// (and the mode) the document works on, as VoucherToOpen does for vouchers.
//
// Every value reaches SQL as a bound parameter.

#include "platform/money.h"

#include <QDate>
#include <QString>
#include <vector>

namespace qb {
class Db;
}

namespace qb::contacts {

// Document modes of ContractKey.
namespace ContractMode {
constexpr int View = 0;
constexpr int New = 1;
constexpr int Modify = 2;
constexpr int Check = 3;
constexpr int Close = 6;
constexpr int Cashier = 7;  // cashier signature and execution entries
}  // namespace ContractMode

struct ContractHeader {
    bool entriesChanged = false;  // the save rewrites the entries only when set
    int mode = 0;
    int entryCount = 0;
    bool saved = false;
    QString FID;
    int FTypeID = 0;
    QDate FDate;
    QString FName, FItem, FAddress, FOtherName, FAgent, FOtherAgent;
    QDate FAgentDate, FBeginDate, FEndDate;
    Money FTotal, FBudget, FFinal, FYJ, balance;
    QString FExp, FTransacter, FOtherInfo, FNote;
    bool FIsClose = false;
    QString FCompanyID, FPreparer, FChecker, FCasher, FItem1, FItem2;
};

struct ContractLine {
    QString FID;
    QDate FDate;  // null: no date
    int FEntry = 0;
    QString FExp;
    std::int32_t FNum = 0;
    int FPeriod = 0;
    QString FGroup;
    QString FAcctID;
    Money FGetMoney, FOutMoney;
    bool FIsInit = false;
    bool FIsYj = false;
    QString FCompanyID;  // not stored
    int FVchYear = 0;
};

struct ContractKey {
    int mode = 0;
    QString number;
};
// The one hand-over record between the journal, the commands and the
// contract document.
ContractKey& ContractToOpen();

inline constexpr char kContractDuplicateText[] = "合同编号重复！";
inline constexpr char kContractVanishedText[] = "合同编号不存在,是否被其他用户删除或修改了！";

// Saves the contract in one transaction.  Mode 1 adds it (a number in use
// is refused with "合同编号重复！"); modes 2 and 7 change the contract that
// ContractToOpen().number names (gone: "合同编号不存在,..."; renumbered onto
// another contract's number: "合同编号重复！"), and a new number takes the
// entries with it.  With entriesChanged the entries are written anew under
// positions 0 … n − 1.  Blank texts are stored as "", a blank content as one
// space; checker, cashier and close date are left as they are.  FBal takes
// the balance of the entries as saved (GetContractBalance); after a saved
// change ContractToOpen().number is the number saved.  Any other mode,
// a refusal or a database failure: false, nothing written (a failure shows
// no message; the caller reports it).
bool SaveContract(Db& db, ContractHeader& header, std::vector<ContractLine>& entries);

// Loads header.FID with its entries (positions renumbered 0, 1, 2 …); the
// balance is GetContractBalance, the mode 2.  False, records untouched, when
// no such contract exists.
bool LoadContract(Db& db, ContractHeader& header, std::vector<ContractLine>& entries);

// The total less the receipts, or less the payments when nothing was
// received; deposits never count, and with FCTVch on only entries with a
// voucher or opening records.  0 for an unknown contract.
Money GetContractBalance(Db& db, const QString& number);

// Where an entry's date and its voucher lie in the set's calendar: the
// period of the date counted from the current fiscal year (1 its first
// period, 0 and below earlier years), and the fiscal year of such a period.
// A fiscal year need not begin on 1 January, so neither is the calendar
// year or month of the date.  A date the calendar cannot place falls back
// to its calendar year.
struct EntryPeriod {
    int period = 0;  // 0 for no date
    int year = 0;    // 0 for no date
};
EntryPeriod EntryPeriodOf(Db& db, const QDate& date);
int FiscalYearOfPeriod(Db& db, int period);
// The same rule over entries held in memory (a document not yet saved).
Money ContractBalanceOfEntries(Db& db, Money total, const std::vector<ContractLine>& entries);
// The rule's test of one entry: no deposit, and with FCTVch on
// (`vouchersRequired`) an opening record or an entry with a voucher.
inline bool EntryCountsInBalance(bool deposit, bool opening, int voucherNumber, bool vouchersRequired) {
    return !deposit && (!vouchersRequired || opening || voucherNumber > 0);
}

// "D" or "C" of the account, "" when there is none.
QString GetAccountDirection(Db& db, const QString& account);

// A flag column of GLPref (FCTVch, FAddAfterSave, ...): false when the set
// lacks the column or it cannot be read.
bool ContractPrefFlag(Db& db, const char* column);
// GLPref FCTVch: execution entries count only with a voucher.
bool ContractVouchersRequired(Db& db);
// GLPref FCloseContractInit: the contract initialisation is over.
bool ContractInitClosed(Db& db);

struct ContractTypeRow {
    int id = 0;
    QString name;
    QString account;
};
// Every type in the table's order (its id).
std::vector<ContractTypeRow> ReadContractTypes(Db& db);

// A date and an amount as the contract rows show them: "yyyy-MM-dd" (empty
// when unset); four decimals (empty for 0).
QString ContractDateText(const QDate& d);
QString ContractAmountText(const Money& m);

}  // namespace qb::contacts
