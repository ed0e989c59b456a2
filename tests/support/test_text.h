#pragma once
// The tests' texts as they write them: UTF-8 literals.  One definition, so
// any test may include several fixtures that use it.

#include <QString>

namespace qb::test {

inline QString u(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace qb::test
