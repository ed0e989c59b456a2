#pragma once
// One stored journal row as the journal windows' modify and delete commands
// meet it: looked up by its key, and deleted after the user's questions
// with its state read again under the write (another workstation may have
// closed, reconciled or removed it while a question was open).

#include "cashier/journal_helpers.h"
#include "platform/result.h"

#include <QDate>
#include <QString>

namespace qb {
class Db;
}

namespace qb::cashier {

struct JournalRowKey {
    QString account;
    QString currency;
    QDate date;
    int order = 0;
};

struct StoredJournalRow {
    bool found = false;
    bool closed = false;      // FBeenClosed
    bool reconciled = false;  // bank: FChecked or FAutoChecked
};

Result<StoredJournalRow> ReadJournalRow(Db& db, JournalKind kind, const JournalRowKey& key);

enum class RowDeletion { Deleted, Gone, Closed, Reconciled };
// Deletes the row in one transaction unless it is gone, reconciled, or
// closed while `closedAllowed` is off (the user was not asked about a closed
// row).
Result<RowDeletion> DeleteJournalRow(Db& db, JournalKind kind, const JournalRowKey& key, bool closedAllowed);

}  // namespace qb::cashier
