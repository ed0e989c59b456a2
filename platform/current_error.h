#pragma once
// The current error: number and description of the most recent failed
// operation (database, file system, or the program's own raised errors).
// The database layer and the file helpers set it when something fails; the
// message helpers read it.  Nothing clears it except ClearCurrentError, which
// a caller uses when it has handled a failure and goes on.

#include "platform/result.h"

namespace qb {

const Error& CurrentError();
void SetCurrentError(const Error& error);
void SetCurrentError(int code, const QString& text);
void ClearCurrentError();

// Sets the current error from a failed result and hands the error back, so a
// rule can write `return RaiseError(Error::data(text));`.
Error RaiseError(Error error);

}  // namespace qb
