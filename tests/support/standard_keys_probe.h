#pragma once
// For the tests that press F1 and F11 in a module's windows: a help folder
// with a page per topic (and its topic map), the pages the program opens
// and the calculator's openings recorded instead of shown.  Everything is
// put back when the probe goes.

#include "common/form_helpers.h"
#include "common/os_services.h"

#include <QStringList>
#include <QTemporaryDir>

namespace qb::test {

class StandardKeysProbe {
public:
    explicit StandardKeysProbe(const QStringList& topics);
    ~StandardKeysProbe();
    StandardKeysProbe(const StandardKeysProbe&) = delete;
    StandardKeysProbe& operator=(const StandardKeysProbe&) = delete;

    bool ready() const { return m_ready; }
    // The topics whose pages were opened, in order (the page's base name).
    QStringList pages;
    // How often the calculator was asked for.
    int calculator = 0;

private:
    QTemporaryDir m_folder;
    bool m_ready = false;
    common::UrlOpener m_previousOpener;
    common::CalculatorHook m_previousCalculator;
};

}  // namespace qb::test
