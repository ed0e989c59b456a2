// Every dialog and window of the fixed assets takes the standard keys: F1
// opens its help topic (or says there is none), F11 the calculator.
#include "tests/assets/asset_fixture.h"

#include "assets/cards/dlgPrintFACard.h"
#include "assets/changedoc/dlgFAVch.h"
#include "assets/dlgAssetWizard.h"
#include "assets/dlgDevalue.h"
#include "assets/dlgFACodeLists.h"
#include "assets/dlgFADeprFormula.h"
#include "assets/dlgFAExtra.h"
#include "assets/dlgFAFilter.h"
#include "assets/dlgFAInitCard.h"
#include "assets/dlgFAJob.h"
#include "assets/dlgFASplits.h"
#include "assets/dlgListAsset.h"
#include "assets/journal/dlgFAJnlFilter.h"
#include "assets/journal/frmFABatchChange.h"
#include "assets/journal/frmFAJournal.h"
#include "assets/reports/dlgFARptFilter.h"
#include "assets/reports/dlgFilterFA.h"
#include "common/form_helpers.h"
#include "common/os_services.h"

#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace qb::assets {
namespace {

// Builds the asset windows over an enabled set, sends each one F11 and then F1, and counts what
// the keys set off. The counts come from two replaceable hooks, one for the calculator and one for
// opening addresses, together with the message boxes the scripted interface records. An editor
// that needs its list, or a dialog that needs another's options, is built after it, and one vector
// owns them all until the end. Both hooks capture locals of the test, so the former ones are put
// back before it returns.
class StandardKeys : public test::AssetFixture {};

TEST_F(StandardKeys, F1OpensHelpAndF11TheCalculatorInEveryAssetWindow) {
    test::AssetPlan work;
    work.id = "W01";
    work.method = 2;
    work.life = 1000;
    addAsset(work);  // the workload input needs a workload asset
    enableSet();
    int calculator = 0;
    const common::CalculatorHook previousCalculator = common::SetCalculatorHook([&] { ++calculator; });
    std::vector<QUrl> opened;
    // The opener notes the address and returns true without starting a browser, so a help page
    // that was found shows only as one more entry in the list.
    const common::UrlOpener previousOpener = common::InstallUrlOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });

    std::vector<std::unique_ptr<QWidget>> windows;
    windows.emplace_back(new dlgFAFilter);
    windows.emplace_back(new dlgFAExtra);
    windows.emplace_back(new dlgFAJnlFilter(*db));
    // The raw pointer is kept because the card printing dialog needs this filter's options; the
    // vector still owns the filter. The lists below are kept in the same way for the editors built
    // on them.
    auto* chooser = new dlgFARptFilter(*db);
    windows.emplace_back(chooser);
    windows.emplace_back(new dlgPrintFACard(*db, chooser->options()));
    windows.emplace_back(new dlgFilterFA(*db));
    auto* groups = new dlgListFAGroup(*db);
    windows.emplace_back(groups);
    windows.emplace_back(new dlgEditFAGroup(*db, 0, groups));
    auto* methods = new dlgListAlter(*db);
    windows.emplace_back(methods);
    windows.emplace_back(new dlgEditAlter(*db, 0, methods));
    windows.emplace_back(new dlgListAsset(*db, QString(), currentPeriod()));
    windows.emplace_back(new dlgFindInitFA(*db));
    windows.emplace_back(new dlgFAVch(*db, false));
    windows.emplace_back(new dlgFAInitCard(*db, QString()));
    windows.emplace_back(new dlgDevalue(*db));
    windows.emplace_back(new dlgFAJob(*db));
    windows.emplace_back(new dlgFADeprFormula(DepreciationBasis{}, BasisCardFigures{}));
    WizardTexts wizard;
    wizard.name = QStringLiteral("dlgDepr");
    windows.emplace_back(new dlgAssetWizard(wizard, [](const WizardRun&) {}));
    windows.emplace_back(new frmFABatchChange(*db, currentPeriod()));
    auto* depts = new dlgListFADept(*db, {{QStringLiteral("01"), 100, 100}}, false, true);
    windows.emplace_back(depts);
    windows.emplace_back(new dlgEditFADept(*db, *depts, 0));
    auto* expenses = new dlgListFAExpense(*db, {{QStringLiteral("5591"), 0, QStringLiteral("*"), 100}}, false, false);
    windows.emplace_back(expenses);
    windows.emplace_back(new dlgEditFAExpense(*db, *expenses, 0));
    auto* currencies = new dlgListFACy(*db, {}, false);
    windows.emplace_back(currencies);
    windows.emplace_back(new dlgEditFACy(*db, *currencies, -1));
    windows.emplace_back(new frmFAJournal(*db, QStringLiteral("FAEntry")));
    ui.clearRecords();

    // The counts are read afresh for each window, so differences are tested and not totals. The
    // help count is read before F11 is sent, so a message box raised by F11 would make the F1
    // check fail as well.
    for (const auto& w : windows) {
        const std::string name = w->objectName().toStdString();
        const int calculatorBefore = calculator;
        // F1 opens the window's topic, or says the set has no help page
        // for it (the test home holds no help files).
        const std::size_t helpBefore = opened.size() + std::size_t(ui.boxes().size());
        QTest::keyClick(w.get(), Qt::Key_F11);
        EXPECT_EQ(calculator, calculatorBefore + 1) << name;
        QTest::keyClick(w.get(), Qt::Key_F1);
        EXPECT_EQ(opened.size() + std::size_t(ui.boxes().size()), helpBefore + 1) << name;
    }
    // The windows go while the counting hooks are still in place. Only then do the former hooks
    // return, since the counting ones refer to locals that end with the test.
    windows.clear();
    common::InstallUrlOpener(previousOpener);
    common::SetCalculatorHook(previousCalculator);
}

}  // namespace
}  // namespace qb::assets
