#pragma once
// What the base-data editors' rules share: refusals, the code and name
// tests, the mark that the opening data must be rebuilt, the key lock.

#include "platform/result.h"
#include "platform/value.h"

#include <QString>
#include <functional>

namespace qb {
class Db;
}

namespace qb::basedata {

inline QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// A refusal: the text the window shows as it stands.
inline Error Refusal(const QString& text) {
    return Error::data(text);
}
inline bool IsRefusal(const Error& e) {
    return e.code == Error::DataError;
}

// A code may hold neither a blank nor a single quote.
bool HasBlankOrQuote(const QString& code);

// GLPref.FInitChanged := true: accounts, currencies or items changed, so the
// opening balances are rebuilt before they are next used.
Result<void> MarkInitChanged(Db& db);

// FUpgrade of GLPref: while it is set currencies are neither added nor
// deleted.
bool SetIsBeingUpgraded(Db& db);

// The current period of the set (FCurrPeriod; 1 when unreadable).
int CurrentPeriodOf(Db& db);

// Why the key lock could not be taken (admin::KeyLockGuard(false) gave
// false): held by another workstation, or the set cannot hold it.
Error KeyLockRefusal();

// A window's logged write: the log's start, the write, then the log's
// failure (a refusal shown as it stands, any other error reported as
// `failureText`) or its success.  True when written.
bool LoggedWrite(Db& db, const QString& logId, const std::function<Result<void>()>& write,
                 const QString& failureText);

}  // namespace qb::basedata
