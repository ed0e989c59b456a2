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

// The records of a contract file, each with its number in the file (from 1)
// in FInterID, or the file refused whole (kDbfNotDbf: no dBase table;
// kDbfFileError with the reason, naming the record and its field: a field
// of the layout missing, a number blank or longer than 20 characters, an
// FEntry that is no whole number, a date or amount that does not read, a
// type that is no type id (a fraction included), an entry with both an amount received and one
// paid, an entry with neither an amount nor a counter account, an amount
// past 9999999999999.99 either way (what the document's boxes hold), or a
// contract's receipts or payments summing past it, a contract or an entry
// twice, an entry whose contract record is not in the file).  Counter
// accounts are read trimmed.
Result<std::vector<ContractShowRow>> ReadContractFile(const QString& path);

struct ContractImportOutcome {
    int numbers = 0;  // distinct contract numbers in the file
    int added = 0;    // records added (contracts and entries)
};
// Adds the records of every number the set does not have yet, in one
// transaction: contracts unchecked, without cashier, company code, free
// items or closing date, with `preparer`; entries without voucher link.
// A contract's stored balance is made from its imported entries as a save
// makes it (GetContractBalance); the file's FBal is not taken.  A number the
// set holds entries of but no contract, a contract whose type (other than
// 0) the set does not hold, or an entry on a counter account the document
// refuses (not a detail account of the set, or one the user may not use)
// refuses the whole file (kDbfFileError naming the record; nothing is
// added).
Result<ContractImportOutcome> ImportContractRecords(Db& db, const std::vector<ContractShowRow>& records,
                                                    const QString& preparer);

inline constexpr char kContractFileFilter[] = "合同文件(*.DBF)|*.DBF";
inline constexpr char kContractFileOpenError[] = "打开文件错误，请确认文件是符合引入要求的记录文件！";

// The journal's "ExportVct" and "ImportVct": the file dialog, the messages
// and the operation log.  The import answers true when it added records.
void ExportContractFile(Db& db, const std::vector<ContractShowRow>& rows);
bool ImportContractFile(Db& db);

}  // namespace qb::contacts
