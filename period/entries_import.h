#pragma once
// Unposted vouchers from a CSV of entries (one line per entry, header
// "period,group,num,entry,date,account,debit,credit,summary"), as outside
// tools and the benchmarks produce them.
//
// The file is UTF-8 (a leading byte-order mark is passed over), its lines
// end in LF or CR LF, and its fields follow CSV quoting: a field in double
// quotes may hold commas, and "" in it stands for one quote.  Every line is
// read and checked before anything is written, and the vouchers are then
// saved through the voucher writer under the key lock in one transaction,
// so they meet every check a save makes (balance, amount limits, group and
// counter-account rules, a key that is free).  A fault refuses the
// whole file, named with its line number ("第12行：…"); nothing is written.
//
// Accounts the set lacks are added with their missing parents, each under
// the kind and side of its parent; an account that already carries
// vouchers or balances gets no sub-account, and a voucher line may name
// only an account without sub-accounts.  Vouchers keep the numbers the file
// gives them; afterwards each period and group's counter stands at least at
// its highest number.  An amount with more than two decimals is kept
// rounded half away from zero to the cent, and the result says so.

#include "platform/result.h"

#include <QString>
#include <QStringList>

namespace qb {
class Db;
}

namespace qb::period {

struct ImportedEntries {
    int vouchers = 0;
    int entries = 0;
    int accountsAdded = 0;
    // One text per amount kept rounded to the cent, with its line:
    // "第3行：凭证“记字1”第1条分录的借方金额12.345超过两位小数，已四舍五入为12.35。"
    QStringList roundings;
};

// Reads `csvPath` and writes its vouchers into `db` (a connection to the
// open set, whose key lock it takes) in its base currency, prepared by
// `preparer`.
Result<ImportedEntries> ImportEntriesCsv(Db& db, const QString& csvPath, const QString& preparer);

}  // namespace qb::period
