#pragma once
// The standard keys of a form, pressed as a user presses them: F11 opens the
// calculator and F1 the window's help page (or a word that there is none),
// whatever control has the focus.

#include "common/form_helpers.h"
#include "common/os_services.h"
#include "tests/support/scripted_ui.h"

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <vector>

namespace qb::test {

// Presses F11 and F1 in each window; the names of those where either did nothing.
inline QStringList WindowsWithoutStandardKeys(std::vector<std::unique_ptr<QWidget>>& windows, ScriptedUi& ui) {
    int calculator = 0;
    const common::CalculatorHook previousCalculator = common::SetCalculatorHook([&] { ++calculator; });
    int help = 0;
    const common::UrlOpener previousOpener = common::InstallUrlOpener([&](const QUrl&) { return ++help, true; });
    QStringList failing;
    for (auto& w : windows) {
        w->show();
        QApplication::setActiveWindow(w.get());
        QWidget* target = w->focusWidget() ? w->focusWidget() : w.get();
        const int before = calculator;
        QTest::keyClick(target, Qt::Key_F11);
        const qsizetype pages = help + ui.prompts().size();
        QTest::keyClick(target, Qt::Key_F1);
        if (calculator != before + 1 || help + ui.prompts().size() != pages + 1)
            failing << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                  : w->objectName());
        w->hide();
    }
    common::SetCalculatorHook(previousCalculator);
    common::InstallUrlOpener(previousOpener);
    return failing;
}

}  // namespace qb::test
