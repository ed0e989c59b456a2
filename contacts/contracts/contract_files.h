#pragma once
// Contract exchange files: one dBase III table of 34 fields, one record per
// row of the contract journal (a contract record has FEntry -1, any other
// record is an execution entry of the contract its FID names).  The export
// writes what the journal lists; the import adds the contracts whose
// numbers the open set does not have yet, in one transaction.

#include "contacts/contracts/contract_rows.h"
#include "platform/dbf/dbf_table.h"
#include "platform/result.h"

#include <QString>
#include <vector>

namespace qb::contacts {

// The fields in file order: character widths in GBK bytes, numbers N(11,0),
// amounts N(20,4).
std::vector<dbf::FieldDef> ContractFileFields();

// Writes the rows into the new file `path` (which must not exist): the table
// is made beside it and moved into place when complete, so a failure leaves
// no file.  The number of records written.
Result<int> WriteContractFile(const QString& path, const std::vector<ContractShowRow>& rows);

// The records of a contract file, refused whole (kDbfNotDbf: no dBase table;
// kDbfFileError with the reason: a field of the layout missing, a record
// whose number is blank or longer than 20 characters, whose FEntry is no
// whole number or whose date does not read).
Result<std::vector<ContractShowRow>> ReadContractFile(const QString& path);

struct ContractImportOutcome {
    int numbers = 0;  // distinct contract numbers in the file
    int added = 0;    // records added (contracts and entries)
};
// Adds the records of every number the set does not have yet, in one
// transaction: contracts unchecked, without cashier, company code, free
// items or closing date, with `preparer`; entries without voucher link.
Result<ContractImportOutcome> ImportContractRecords(Db& db, const std::vector<ContractShowRow>& records,
                                                    const QString& preparer);

inline constexpr char kContractFileFilter[] = "合同文件(*.DBF)|*.DBF";
inline constexpr char kContractFileOpenError[] = "打开文件错误，请确认文件是符合引入要求的记录文件！";

// The journal's "ExportVct" and "ImportVct": the file dialog, the messages
// and the operation log.  The import answers true when it added records.
void ExportContractFile(Db& db, const std::vector<ContractShowRow>& rows);
bool ImportContractFile(Db& db);

}  // namespace qb::contacts
