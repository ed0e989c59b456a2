#include "platform/current_error.h"

namespace qb {
namespace {
Error& slot() {
    static Error current;  // the program runs on one thread
    return current;
}
}  // namespace

const Error& CurrentError() { return slot(); }
void SetCurrentError(const Error& error) { slot() = error; }
void SetCurrentError(int code, const QString& text) { slot() = Error{code, text}; }
void ClearCurrentError() { slot() = Error{}; }

Error RaiseError(Error error) {
    slot() = error;
    return error;
}

}  // namespace qb
