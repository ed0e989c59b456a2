#pragma once
// The asset set of the change-document tests: the asset accounts (1601 with
// its child 160102) and 2202 through the chart's editor, an addition and a
// reduction method and a category through the code tables' saves, and the
// change context; with an addition every check lets pass and the save of a
// batch as the window's OK does it.

#include "assets/changedoc/change_record.h"
#include "tests/assets/asset_fixture.h"

#include <vector>

namespace qb::test {

class ChangeDocumentFixture : public AssetFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // An addition of `cost` on 160102, category, department 01 and expense
    // account 5591, dated 2024-01-20.
    assets::AssetChangeRecord addition(const QString& id, const char* cost = "12000");
    // The asset's reduction by the fixture's method, dated 2024-01-20, saved
    // with its voucher as the window's OK saves it.
    bool saveReduction(const QString& id);

    int addMethod = 0, reduceMethod = 0, category = 0, period = 1;
};

}  // namespace qb::test
