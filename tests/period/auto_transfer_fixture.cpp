/*
 * Prepares the accounts and customer items that automatic transfer tests work on, and shortens the
 * making of template entries, templates and vouchers. SetUp adds them on top of the base fixture's
 * set. Formula builds on Entry, which starts from the module's blank entry, and storeTemplate
 * passes such entries to the module's writer and returns the id under which a test loads or runs
 * the template.
 */
#include "tests/period/auto_transfer_fixture.h"

#include <gtest/gtest.h>

namespace qb::test {

using namespace period;

void AutoTransferFixture::SetUp() {
    PeriodEndFixture::SetUp();
    const char* accounts[][3] = {{"", "4103", "本年利润"},   {"", "6602", "管理费用"},   {"6602", "660201", "工资"},
                                 {"6602", "660202", "房租"}, {"6602", "660203", "水电"}, {"", "5101", "制造费用"},
                                 {"5101", "510101", "工资"}};
    for (const auto& a : accounts) {
        const QString code = QString::fromLatin1(a[1]);
        // Accounts the base set already has are kept. Parents stand before their children in the
        // table, since a sub-account needs its parent.
        if (count("SELECT count(*) FROM GLAcct WHERE FAcctID = ?", {code}) == 0)
            addSubAccount(QString::fromLatin1(a[0]), code, QString::fromUtf8(a[2]));
    }
    // The tests' own sub-accounts are the only ones.
    ASSERT_EQ(count("SELECT count(*) FROM GLAcct WHERE FAcctID LIKE '6602%' OR FAcctID LIKE '5101%'"), 6);
    addItem(1, "01", QStringLiteral("甲公司"));
    addItem(1, "02", QStringLiteral("乙公司"));
    // Drops what the setup itself may have recorded, so that prompts are counted from the test's
    // own first step.
    ui.clearRecords();
}

TransferTemplateEntry AutoTransferFixture::Entry(int type, const QString& account, const char* dc, double ratio,
                                                 const QString& exp) {
    TransferTemplateEntry e = BlankTransferEntry();
    e.exp = exp;
    e.account = account;
    e.dc = QString::fromLatin1(dc);
    e.type = type;
    e.ratio = ratio;
    return e;
}

TransferTemplateEntry AutoTransferFixture::Formula(int type, const QString& account, const char* dc,
                                                   const QString& amount, bool isNew) {
    // The amount comes from the formula, so the ratio is 0. A set flag is stored as -1, not 1.
    TransferTemplateEntry e = Entry(type, account, dc, 0);
    e.currency = QStringLiteral("RMB");
    e.amountFormula = amount;
    e.isNew = isNew ? -1 : 0;
    return e;
}

std::int32_t AutoTransferFixture::storeTemplate(const QString& name, std::vector<TransferTemplateEntry> entries,
                                                const QString& periods) {
    TransferTemplate t;
    t.name = name;
    t.group = QStringLiteral("转");
    t.periods = periods;
    t.entries = std::move(entries);
    auto r = WriteTransferTemplate(*db, t, QStringLiteral("RMB"));
    EXPECT_TRUE(r.ok()) << (r ? "" : r.error().text.toStdString());
    // The writer fills in the id in t.
    return t.recurId;
}

void AutoTransferFixture::expense(const QString& account, Money amount, bool postIt) {
    voucher({entry(account, amount, Money()), entry("1001", Money(), amount)});
    if (postIt)
        post();
}

int AutoTransferFixture::serialCounter() {
    return int(count("SELECT coalesce(max(FVchSerialNum), 0) FROM GLVchSerialNum"));
}

}  // namespace qb::test
