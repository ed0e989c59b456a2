#pragma once
// The reporter of a set's enabling for tests that enable a set through its
// run: it shows nothing and keeps the last message the run gave.

#include "opening/init_enable.h"

#include <QColor>
#include <QString>

namespace qb::test {

class QuietEnabling : public opening::EnableReporter {
public:
    void setStatus(const QString&) override {}
    void setRange(int) override {}
    void setValue(int) override {}
    void setMessage(const QString& text, const QColor&) override { message = text; }
    QString message;
};

}  // namespace qb::test
