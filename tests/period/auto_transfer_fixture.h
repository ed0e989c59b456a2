#pragma once
// The period-end fixture with the accounts the automatic transfer tests
// use: 4103 本年利润, 6602 管理费用 with 660201 .. 660203, 5101 with 510101,
// 1122 (customers) with items 01 and 02; templates stored by the module's
// writer.

#include "period/autotrans/transfer_template.h"
#include "tests/period/period_end_fixture.h"

namespace qb::test {

class AutoTransferFixture : public PeriodEndFixture {
protected:
    void SetUp() override;

    static period::TransferTemplateEntry Entry(int type, const QString& account, const char* dc, double ratio = 100,
                                               const QString& exp = QStringLiteral("结转"));
    static period::TransferTemplateEntry Formula(int type, const QString& account, const char* dc,
                                                 const QString& amount, bool isNew = false);
    // Stores a template of the entries (group 转, all periods); its id.
    std::int32_t storeTemplate(const QString& name, std::vector<period::TransferTemplateEntry> entries,
                               const QString& periods = QStringLiteral("1-12"));
    // A posted or unposted voucher moving `amount` from 1001 to the account.
    void expense(const QString& account, Money amount, bool postIt = true);
    int serialCounter();
};

}  // namespace qb::test
