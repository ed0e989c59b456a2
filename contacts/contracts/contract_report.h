#pragma once
// The three contract reports: 1 合同清单 (one row per contract signed in a
// date range: header, receipts, payments, balance), 2 合同处理情况表 (one row
// per contract in a number range: total, balance, first and last execution
// date, close date), 3 合同汇总表 (one row per type: the sums of the
// contracts signed in a date range).  Counted entries: no deposits and,
// with FCTVch on, only opening records and entries with a voucher; the
// balance is that of GetContractBalance.  Reports 1 and 2 list by number,
// report 3 by type, date and number.

#include "contacts/contracts/contract_rows.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <vector>

namespace qb {
class Db;
}

namespace qb::contacts {

inline constexpr int kAllContractTypes = -1000;

struct ContractReportFilter {
    int reportId = 1;
    QString reportName;
    QString fromId, toId;  // report 2
    int check = 3;         // 1 checked, 2 not checked, 3 all (report 1)
    int status = 3;        // 1 closed, 2 open, 3 all (report 1)
    QDate from, to;        // signing dates (reports 1 and 3)
    int typeId = kAllContractTypes;  // reports 1 and 2
    bool carryForward = false;
};

// The report's rows (FInterID from 0), written to ContractShow under `key`
// when `temp` is given.  Report 2 carries the execution dates in
// FBeginDate/FEndDate; report 3 the group's sums with FID the group's first
// contract.
Result<std::vector<ContractShowRow>> BuildContractReport(Db& db, Db* temp, std::int32_t key,
                                                         const ContractReportFilter& filter);

// Report captions and hidden columns.
QStringList ContractReportCaptions(int reportId);
// The cells of a report row, `index` the row's position from 0.
QStringList ContractReportCells(int reportId, const ContractShowRow& row, const std::map<int, QString>& typeNames);
// Whether a report column (from 1) holds money.
bool ContractReportMoneyColumn(int reportId, int col);

}  // namespace qb::contacts
