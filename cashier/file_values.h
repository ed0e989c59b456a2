#pragma once
// The numbers of a cashier exchange file (bank statements, cash and bank
// journals), read as the cashier tables store them.  A cell that holds no
// such value (text that is no number, a whole number beyond the 32-bit
// columns, an amount beyond 9999999999999.99 or with more than four
// decimals) refuses the whole file, naming the record and the field: an
// import never stores a value other than the one in the file.  A blank
// cell is a blank value.

#include "platform/money.h"
#include "platform/result.h"

#include <QString>
#include <optional>

namespace qb::dbf {
class DbfTable;
}

namespace qb::cashier {

// The largest amount the cashier takes, as the entry boxes and the voucher
// writer do, in ten-thousandths.
inline constexpr std::int64_t kLargestFileAmountRaw = 99999999999999900;  // 9999999999999.99

// The most records an import takes from one file.  Every import reads its
// file whole before it asks a question (a journal file of 200,000 rows holds
// two years of a busy account); a larger file is refused when it is opened,
// with kTooManyFileRecordsText's message, before any record is read.
inline constexpr int kMaxFileRecords = 200000;
Result<void> CheckFileRecordCount(const dbf::DbfTable& t);

// Refusals carry Error::DataError and a text such as
// "第3条记录的FDebit“abc”不是金额。" (records counted from 1).
Result<std::optional<Money>> FileAmount(const dbf::DbfTable& t, int record, const QString& field);
Result<std::optional<int>> FileWholeNumber(const dbf::DbfTable& t, int record, const QString& field);

}  // namespace qb::cashier
