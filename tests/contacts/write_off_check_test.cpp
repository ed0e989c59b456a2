// The check of unequal write-offs when the write-off list closes: the
// written-off lines of an item and currency are compared in the amounts the
// list, the statement and the aging count them (the item's currency; an
// opening row that holds its business's balance alone counts that balance),
// so lines that settle each other never raise the question.
#include "tests/contacts/contacts_fixture.h"

#include "contacts/openitems/write_off.h"
#include "voucher/store/voucher_store.h"

#include <functional>
#include <gtest/gtest.h>

namespace qb::contacts {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

class WriteOffCheck : public test::ContactsFixture {
protected:
    void SetUp() override {
        ContactsFixture::SetUp();
        receivableCustomers();
        dollar();
    }
    // Only the lines of the business are written off.
    void writeOff(const QString& trans) {
        ASSERT_TRUE(db->exec("UPDATE GLVch SET FDue = (FTransID = ?)", {trans}).ok());
        ASSERT_TRUE(db->exec("UPDATE GLTrans SET FDue = (FTransID = ?)", {trans}).ok());
    }
    QStringList unequal() {
        auto r = UnequalWriteOffs(*db, QStringLiteral("1122"));
        EXPECT_TRUE(r.ok());
        QStringList out;
        if (r.ok())
            for (const QString& s : *r)
                out << s;
        return out;
    }
};

TEST_F(WriteOffCheck, LinesThatSettleEachOtherAskNothing) {
    struct Case {
        const char* name;
        const char* trans;
        std::function<void()> make;
        bool asks;
        std::function<void()> after = {};  // once the lines are written off
    };
    const QDate start(2023, 12, 31);
    const std::vector<Case> cases = {
        // An opening balance entered as a balance alone, received in full.
        {"balance alone, received", "B1",
         [&] {
             opening(QStringLiteral("1122"), QStringLiteral("001"), QStringLiteral("B1"), start, 1, 0, 0, 1000);
             voucher(1, 1, 5, {L("1122", 0, 1000, "B1", "001")});
             post(1);
         },
         false},
        // A dollar sale of 100 (700 in RMB) settled by a dollar opening
        // credit of 100.
        {"dollars on both sides", "B2",
         [&] {
             opening(QStringLiteral("1122"), QStringLiteral("001"), QStringLiteral("B2"), start, 1, 0, 100, -100,
                       u("预收"), QStringLiteral("USD"), -700);
             voucher(1, 2, 5, {L("1122", 700, 0, "B2", "001").foreign(QStringLiteral("USD"), 100)});
             post(1);
         },
         false},
        // Still asked: a receipt of 600 written off against a sale of 1,000.
        {"unequal", "B3",
         [&] {
             opening(QStringLiteral("1122"), QStringLiteral("001"), QStringLiteral("B3"), start, 1, 0, 0, 1000);
             voucher(1, 3, 5, {L("1122", 0, 600, "B3", "001")});
             post(1);
         },
         true},
        // Written off together, then the receipt's voucher is voided: the
        // sale stands written off alone, and the close says so.
        {"receipt voided", "B4",
         [&] {
             opening(QStringLiteral("1122"), QStringLiteral("002"), QStringLiteral("B4"), start, 1, 0, 0, 500);
             voucher(1, 4, 5, {L("1122", 0, 500, "B4", "002")});
             voucher(1, 5, 6, {L("1122", 10, 0, "B5", "002")});
         },
         true,
         [&] { ASSERT_TRUE(voucher::DeleteVoucher(*db, 1, u("记"), 4, true, false, true, false)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        writeOff(QString::fromLatin1(c.trans));
        if (c.after)
            c.after();
        const QStringList asked = unequal();
        if (c.asks)
            EXPECT_TRUE(asked.size() == 1 && asked[0].startsWith(u("往来单位——"))) << asked.join("|").toStdString();
        else
            EXPECT_TRUE(asked.isEmpty()) << asked.join("|").toStdString();
    }
}

}  // namespace
}  // namespace qb::contacts
