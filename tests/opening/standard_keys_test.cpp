// Every dialog and the window of the opening data take the program's
// standard keys: F11 opens the calculator and F1 the help page (or says
// there is none), whatever control has the focus.

#include "opening/DlgInitDataFilter.h"
#include "opening/dlgCloseInit.h"
#include "opening/dlgEditICStock.h"
#include "opening/dlgEditPlanned.h"
#include "opening/dlgFoInit.h"
#include "opening/dlgInitItemBal.h"
#include "opening/dlgideninit.h"
#include "opening/frmInitData.h"
#include "opening/init_qty_checks.h"
#include "opening/init_rebuild.h"
#include "tests/support/standard_keys.h"
#include "tests/voucher/store_fixture.h"

#include <gtest/gtest.h>

namespace qb::opening {
namespace {

class OpeningKeys : public test::VoucherStoreFixture {};

TEST_F(OpeningKeys, F11AndF1WorkInEveryOpeningDialog) {
    ASSERT_TRUE(RebuildInitBalances(*db));
    std::vector<std::unique_ptr<QWidget>> windows;
    auto add = [&windows](QWidget* w) { windows.emplace_back(w); };
    add(new DlgInitDataFilter(InitPageKind::Base, 3));
    add(new dlgCloseInit(*db));
    add(new dlgEditICStock(*db));
    add(new dlgEditPlanned(*db, 1, QStringLiteral("A01"), QString()));
    add(new dlgFoInit(*db));
    add(new dlgideninit(*db));
    add(new dlgInitItemBal(*db));
    add(new dlgInitQtyBalVerify({}));
    auto* window = new frmInitData(*db);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    add(window);
    add(new dlgFindInitAcct(*db));
    add(new dlgFilterInitAcct(*db));
    EXPECT_EQ(test::WindowsWithoutStandardKeys(windows, ui), QStringList());
}

}  // namespace
}  // namespace qb::opening
