#pragma once
// Rebuilding the opening balances: every summed row of GLInitBal (currency
// totals "*", class totals of multi-class accounts, account rows of accounts
// with items, parent accounts) is recomputed from the figures users type
// (account rows of detail accounts without items, item rows of detail items,
// quantities of quantity accounts).  Rows whose key the chart no longer
// covers go; every key it covers exists afterwards, zero if need be.
//
// The fold into the work copy GLInitData and the re-sum run in one
// transaction, so no other workstation's write between them is lost.  The
// caller holds the key lock.

#include "platform/sql/db.h"

#include <QString>
#include <functional>

namespace qb::opening {

// Progress of a long opening-data run.
class InitProgress {
public:
    virtual ~InitProgress() = default;
    virtual void setStatus(const QString& text) = 0;
    virtual void setRange(int maximum) = 0;
    virtual void setValue(int value) = 0;
    // The enabling dialog's cancel; the rebuild has none.
    virtual bool cancelRequested() { return false; }
};

// True when committed (in an upgraded set: the completion of the
// receivables and payables rows).  On failure the error was reported
// ("文件操作发生下面的错误…") and nothing changed.  Clears FInitChanged.
bool RebuildInitBalances(Db& db, InitProgress* progress = nullptr);

}  // namespace qb::opening
