// Every dialog of the base data takes the program's standard keys: F11
// opens the calculator and F1 the window's help page (or says there is
// none), whatever control has the focus.

#include "basedata/WizFind.h"
#include "basedata/code_list_dialogs.h"
#include "basedata/dlgAcctCheck.h"
#include "basedata/dlgEditAcct.h"
#include "basedata/dlgEditCls.h"
#include "basedata/dlgEditCust.h"
#include "basedata/dlgEditEmp.h"
#include "basedata/dlgEditEmpGroup.h"
#include "basedata/dlgEditObj.h"
#include "basedata/dlgListAcct.h"
#include "basedata/dlgListAcctByHelperCode.h"
#include "basedata/dlgListCy.h"
#include "basedata/dlgListObj.h"
#include "basedata/dlgPrintAcct.h"
#include "tests/basedata/maintenance_fixture.h"
#include "tests/support/standard_keys.h"

#include <gtest/gtest.h>
#include <memory>

namespace qb::basedata {
namespace {

using namespace qb::test;

class StandardKeys : public BaseDataSet {};

TEST_F(StandardKeys, F11AndF1WorkInEveryBaseDataDialog) {
    std::vector<std::unique_ptr<QWidget>> windows;
    auto add = [&windows](QWidget* w) { windows.emplace_back(w); };
    add(new WizFind(*db));
    add(new dlgListEmpGroup(*db));
    add(new dlgAcctCheck(*db));
    add(new dlgEditAcct(*db));
    add(new dlgEditCls(*db));
    add(new dlgEditCust(*db));
    add(new dlgEditEmp(*db));
    add(new dlgEditEmpGroup(*db));
    add(new dlgEditObj(*db, 2));
    add(new dlgListAcct(*db));
    add(new dlgListAcctByHelperCode(*db));
    add(new dlgListCy(*db));
    add(new dlgListObj(*db));
    add(new dlgPrintAcct(*db, {PrintListKind::Accounts, 0, {}}, {}));
    EXPECT_EQ(test::WindowsWithoutStandardKeys(windows, ui), QStringList());
}

}  // namespace
}  // namespace qb::basedata
