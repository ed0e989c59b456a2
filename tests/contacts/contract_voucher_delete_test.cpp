// A voucher deleted for good takes its contract entries' links along, so
// the number it gives back, taken by the next voucher, is not read as the
// entry's voucher; a voided voucher keeps the link (it may be restored).
#include "tests/contacts/contract_fixture.h"
#include "tests/contacts/contacts_fixture.h"

#include "contacts/contracts/contract_records.h"
#include "voucher/store/voucher_store.h"

#include <gtest/gtest.h>

namespace qb::contacts {
namespace {

using test::u;
using test::Yuan;

class ContractVoucherDelete : public test::ContractFixture {
protected:
    // Contract A01 of 5,000 with a receipt of 1,000 booked by 记-<number>
    // of period 1.
    void contractBookedBy(int number) {
        ContractLine receipt;
        receipt.FDate = QDate(2024, 1, 10);
        receipt.FExp = u("兑现");
        receipt.FAcctID = QStringLiteral("100201");
        receipt.FGetMoney = Yuan(1000);
        receipt.FVchYear = 2024;
        receipt.FPeriod = 1;
        receipt.FGroup = u("记");
        receipt.FNum = number;
        ASSERT_TRUE(test::SaveNewContract(*db, QStringLiteral("A01"), 5000, {receipt}, QStringLiteral("Manager"), 1))
            << ui.prompts().join("|").toStdString();
    }
    QString link() {
        auto q = db->prepare("SELECT FVchYear, FPeriod, FGroup, FNum FROM ContractEntry WHERE FID = 'A01'");
        if (!q.ok() || !q->next().valueOr(false))
            return QStringLiteral("none");
        return QStringLiteral("%1/%2/%3/%4").arg(q->getInt(0)).arg(q->getInt(1)).arg(q->getText(2)).arg(q->getInt(3));
    }
};

TEST_F(ContractVoucherDelete, ADeletedVouchersNumberTakenAgainIsNotTheEntrysVoucher) {
    setPref("FCTVch", true);  // only entries with a voucher count in the balance
    voucher(1, 1, 5, {L("100201", 200, 0)});
    voucher(1, 2, 10, {L("100201", 1000, 0)});
    contractBookedBy(2);
    ASSERT_EQ(link(), u("2024/1/记/2"));
    const Money booked = GetContractBalance(*db, QStringLiteral("A01"));

    // 记-2, the group's last number, deleted for good: the number is given
    // back.
    ASSERT_TRUE(voucher::DeleteVoucher(*db, 1, u("记"), 2, true, false, true, true))
        << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FNum = 2"), 0);
    EXPECT_EQ(link(), QStringLiteral("0/0//0"));
    const Money unbooked = GetContractBalance(*db, QStringLiteral("A01"));
    EXPECT_NE(booked, unbooked);
    EXPECT_EQ(db->scalar("SELECT FBal FROM Contract WHERE FID = 'A01'")->toMoney(), unbooked);

    // The next voucher takes number 2 again: the entry does not name it.
    voucher(1, 2, 12, {L("100201", 30, 0)});
    EXPECT_EQ(link(), QStringLiteral("0/0//0"));
}

}  // namespace
}  // namespace qb::contacts
