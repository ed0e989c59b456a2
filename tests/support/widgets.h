#pragma once
// Finding a window's controls by name in the tests that drive it.

#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

namespace qb::test {

// The child of type T named `name` below `parent`; the test fails when there
// is none.
template <class T>
T* ChildOf(const QWidget& parent, const char* name) {
    T* c = parent.findChild<T*>(QString::fromUtf8(name));
    EXPECT_TRUE(c) << name;
    return c;
}

}  // namespace qb::test
