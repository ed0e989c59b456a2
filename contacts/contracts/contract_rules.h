#pragma once
// What the contract journal's commands do to the register: deleting a
// contract or one of its entries, checking or unchecking contracts in a
// batch, ending the contract initialisation.  Questions and messages go
// through the UI service; rights are those of the logged-on user.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace qb {
class Db;
}

namespace qb::contacts {

// Deletes contract `number`, or its entry at `entry` (FEntry) when given,
// after the register's rules: a closed contract may go whole after its
// question, under the rules of an open one (not checked, no entry with a
// voucher, another preparer's with (0, 1, 1024)); a checked one stays; an entry
// with a voucher, or an opening entry once the initialisation is over,
// stays; another preparer's contract needs (0, 1, 1024).  A contract goes
// with its entries in one transaction.  True when the journal must be
// rebuilt (something was deleted, or an entry question was answered).
bool DeleteContractOrEntry(Db& db, const QString& number, std::optional<int> entry);

struct BatchCheckOutcome {
    QString report;   // summary, blank line, one line per contract
    int successes = 0;
    int failures = 0;
    int already = 0;  // already in the state asked for
};

// Checks (or unchecks) the contracts in one transaction and reports each:
// " 成功!" or the reason of its failure.  `progress` gets 1, 2, … per
// number.
BatchCheckOutcome BatchCheckContractList(Db& db, const QStringList& numbers, bool check,
                                         const std::function<void(int)>& progress = {});

// Sets GLPref FCloseContractInit of the open set (never back); false when
// the write failed (SetPref has reported it).
bool CloseContractInit();

}  // namespace qb::contacts
