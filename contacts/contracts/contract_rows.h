#pragma once
// The contract journal's rows: the contracts a query selects, each followed
// by its execution entries with a running balance, written as the window's
// rows of the scratch table ContractShow (key FUID) and kept in memory for
// the grid.  The report builder (contract_report.h) writes the same table.

#include "basedata/query_wizard.h"
#include "platform/money.h"
#include "platform/result.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <vector>

namespace qb {
class Db;
class Query;
}

namespace qb::contacts {

// One ContractShow row.  A contract row has FEntry -1.
struct ContractShowRow {
    int FInterID = 0;
    QString FID, FName, FNote;
    bool FIsClose = false;
    QDate FCloseDate;
    bool hasType = false;  // FTypeID is not Null
    int FTypeID = 0;
    QDate FDate;
    QString FItem, FAddress, FOtherName, FAgent, FOtherAgent;
    QDate FAgentDate, FBeginDate, FEndDate;
    Money FTotal, FBudget, FFinal, FYJ, FBal, FGetMoney, FOutMoney;
    QString FAcctID;
    int FVchYear = 0, FPeriod = 0;
    QString FGroup;
    std::int32_t FNum = 0;
    int FEntry = -1;
    QString FExp, FTransacter, FCompanyID, FCasher, FPreparer, FChecker, FItem1, FItem2, FOtherInfo;
    bool FIsYj = false, FIsInit = false;

    bool isContract() const { return FEntry == -1; }
};

// Replaces the rows of `key` in ContractShow of the scratch database by
// `rows`, in one transaction.
Result<void> WriteContractShow(Db& temp, std::int32_t key, const std::vector<ContractShowRow>& rows);
// Deletes the rows of `key`; errors are ignored.
void DeleteContractShow(Db& temp, std::int32_t key);

// What the query dialog chooses: status 1 closed, 2 open, 3 all; check 1
// checked, 2 not checked (Null or blank), 3 all; `where` the bound
// conditions (empty, or " And ( ... ) " over "Contract." columns).
struct ContractQuery {
    int status = 3;
    int check = 3;
    basedata::BoundSql where;
};

struct ContractJournalRows {
    std::vector<ContractShowRow> rows;
    int contracts = 0;
};

// Rebuilds the journal: first, in one transaction, the links of listed
// entries (voucher year the current year or later) whose voucher line 0 is
// gone for good are cleared (a voided voucher keeps its link); then the contracts in date and number order,
// each followed by its entries in entry order.  The running balance starts
// at the total and loses both amounts of every counted entry (no deposit;
// with FCTVch on only opening records and entries with a voucher); a
// deposit shows its amount in FYJ.  With `temp` the rows are written to
// ContractShow under `key`.
Result<ContractJournalRows> BuildContractJournal(Db& db, Db* temp, std::int32_t key, const ContractQuery& query);

// The 36 cells of a journal row; `typeNames` gives the names of the types.
QStringList ContractJournalCells(const ContractShowRow& row, const std::map<int, QString>& typeNames);
inline constexpr int kJournalColumns = 36;
QStringList ContractJournalCaptions();
std::map<int, QString> ContractTypeNames(Db& db);

// The Contract columns the builders read ("Contract.FID, ..."), and their
// reading from column `at` of a query on.
extern const char* const kContractColumns;
void ReadContractColumns(const Query& q, int at, ContractShowRow& r);

// The balance of a contract from its counted sums: receipts count, or the
// payments when nothing was received.
inline Money ContractBalanceOf(Money total, Money received, Money paid) {
    return total - (received.isZero() ? paid : received);
}

}  // namespace qb::contacts
