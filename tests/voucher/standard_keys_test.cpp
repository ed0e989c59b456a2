// Every dialog and window of the voucher entry, the journal and their tools
// takes the program's standard keys: F11 opens the calculator and F1 the
// window's help page, whatever control has the focus.

#include "tests/voucher/store_fixture.h"
#include "tests/support/standard_keys.h"

#include "common/form_helpers.h"
#include "common/os_services.h"
#include "voucher/descriptions/dlgFindExp.h"
#include "voucher/dlgEditCy.h"
#include "voucher/frmAcctLimitMsg.h"
#include "voucher/frmVoucher.h"
#include "voucher/journal/dlgFindVch.h"
#include "voucher/journal/dlgVchGoto.h"
#include "voucher/journal/dlgVchPaste.h"
#include "voucher/journal/dlgVchSort.h"
#include "voucher/journal/dlgVchSum.h"
#include "voucher/journal/dlgVchcheckFilter.h"
#include "voucher/print/dlgNotePrintSetup.h"
#include "voucher/print/dlgPrintFormat.h"
#include "voucher/print/dlgPrintVch.h"
#include "voucher/print/frmVoucherGZ.h"
#include "voucher/rules/dlgEditVoucherGroup.h"
#include "voucher/templates/dlgEditVchTemplate.h"
#include "voucher/templates/dlgVchTemp.h"
#include "voucher/templates/template_dialogs.h"

#include <QApplication>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace qb::test {
namespace {

// Opens the windows of the voucher entry, the journal and their tools together and hands them to
// one shared check, which returns the windows that fail it. The list owns the windows, while plain
// pointers are kept to the two that are needed again. The voucher window takes its task from the
// global VoucherToOpen, so that is set before the window is made and loaded. A new voucher dialog
// has to be added to the list to be covered.
class VoucherStandardKeys : public VoucherStoreFixture {};

TEST_F(VoucherStandardKeys, F11OpensTheCalculatorAndF1TheHelpInEveryVoucherWindow) {
    // Reset as a whole first, so that nothing an earlier test left in the global reaches this
    // window.
    voucher::VoucherToOpen = {};
    voucher::VoucherToOpen.mode = voucher::VoucherMode::New;
    std::vector<std::unique_ptr<QWidget>> windows;
    auto add = [&windows](QWidget* w) { windows.emplace_back(w); };
    auto* voucherWindow = new voucher::frmVoucher(*db);
    ASSERT_TRUE(voucherWindow->loadVoucherWindow());
    add(voucherWindow);
    add(new voucher::frmAcctLimitMsg);
    add(new voucher::dlgEditCy);
    // The two editing dialogs below take this one by reference, so it has to stay alive as long as
    // they do.
    auto* descriptions = new voucher::dlgFindExp(*db);
    add(descriptions);
    add(new voucher::dlgEditExp(*db, *descriptions, voucher::dlgEditExp::Task::Add, 0));
    add(new voucher::dlgEditExpGroup(*db, *descriptions, voucher::dlgEditExpGroup::Task::Add, 0));
    add(new voucher::dlgFindVch(*db));
    add(new voucher::dlgVchGoto(*db));
    add(new voucher::dlgVchPaste(*db));
    add(new voucher::dlgVchSort);
    add(new voucher::dlgVchSum(*db));
    add(new voucher::dlgVchcheckFilter(*db));
    add(new voucher::dlgNotePrintSetup(*db));
    add(new voucher::dlgPrintFormat(*db));
    add(new voucher::dlgPrintVch(*db, 0));
    add(new voucher::frmVoucherGZ(*db, true));
    add(new voucher::dlgEditVoucherGroup(*db));
    add(new voucher::dlgEditVchTemplate(*db));
    add(new voucher::dlgVchTemp(*db));
    add(new voucher::dlgVchTempSave(*db));
    add(new voucher::dlgEditVchTempType(*db));

    EXPECT_EQ(WindowsWithoutStandardKeys(windows, ui), QStringList());
    // The window is marked as unmodified before it is destroyed. This goes through the plain
    // pointer, so it must come before the list is cleared.
    voucherWindow->FillingControls = true;
    voucherWindow->SetModified(false);
    // Destroys the windows while the database they were given is still there.
    windows.clear();
}

}  // namespace
}  // namespace qb::test
