/*
 * Builds a real account set for the voucher tests and gives them shortcuts to fill it. SetUp
 * creates the set, logs on and opens it, then keeps the current database in db, through which the
 * writing helpers go, so they work only after it. header and entry compose records in memory, save
 * hands them to SaveVoucher, and storeNumbers chains the three. addUserThroughUsersWindow drives
 * the real dialogs instead of the tables. TearDown clears the hooks and detaches the set before
 * the base fixture finishes.
 */
#include "tests/voucher/store_fixture.h"
#include "tests/admin/test_set.h"

#include "admin/access_manager.h"
#include "admin/dlgAccessManager.h"
#include "admin/dlgNewUser.h"
#include "admin/dlgUsers.h"
#include "admin/logon.h"
#include "admin/manager_db.h"
#include "common/app_session.h"
#include "db/schema/template.h"
#include "voucher/store/voucher_store.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace qb::test {

void VoucherStoreFixture::SetUp() {
    AdminFixture::SetUp();
    // The wizard's road: the manager database's Manager creates the set,
    // then logs on to it and opens it.
    file = path("vouchers.AIS");
    ASSERT_TRUE(CreateSetAsManager(file, TestSetPlan(-1))) << ui.prompts().join("|").toStdString();
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
    // A borrowed pointer to the set just opened; a test that logs on again has to fetch it anew.
    db = db::CurrentDb();
    ASSERT_TRUE(db);
    addAccount("100201", QStringLiteral("工行"));
    addAccount("5501", QStringLiteral("管理费用"));
    addAccount("1122", QStringLiteral("应收账款"), 1, true);
    ASSERT_TRUE(db->exec("INSERT OR IGNORE INTO GLVchGroup (FGroup, FOrder) VALUES (?, 9)", {QStringLiteral("记")}).ok());
    // Known switches, whatever the creation's defaults are.
    setPref("fModifyVchNum", false);
    setPref("FAutoNum", false);
    setPref("FSymmetry", false);
    setPref("FVchNeedDecimal", true);
    setPref("FCheckAcctInVoucher", false);
    voucher::VoucherToOpen = {};
    // Tests compare ui.prompts() as a whole list, so prompts from creation and logon must not
    // remain in it.
    ui.clearRecords();
}

void VoucherStoreFixture::TearDown() {
    voucher::SetVoucherStoreHooks({});
    admin::DetachAccountSet();
    AdminFixture::TearDown();
}

void VoucherStoreFixture::addAccount(const QString& code, const QString& name, int cls, bool trans) {
    // The level comes from the code's length: "5501" has four characters and gets level 1,
    // "100201" has six and gets level 2. A cls of 0 is stored as Null, and only class 1 sets
    // FCustomer.
    auto r = db->exec("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FClsID, FCustomer, "
                      "FTrans) VALUES (?, ?, ?, 1, 'D', ?, ?, ?)",
                      {code, name, code.size() <= 4 ? 1 : 2, cls > 0 ? Value(cls) : Value::null(), cls == 1, trans});
    ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
}

void VoucherStoreFixture::setPref(const char* column, const Value& value) {
    // A column name cannot be a bound parameter in SQL, so it is put into the text, while the
    // value is bound.
    auto r = db->exec(QStringLiteral("UPDATE GLPref SET %1 = ?").arg(QString::fromUtf8(column)), {value});
    ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
}

voucher::VoucherHeader VoucherStoreFixture::header(const QString& group, int number) {
    voucher::VoucherHeader h;
    h.FPeriod = 1;
    h.FGroup = group;
    h.FNum = number;
    h.FDate = QDate(2024, 1, 15);
    h.FAttachment = 1;
    return h;
}

voucher::VoucherEntry VoucherStoreFixture::entry(const QString& account, Money debit, Money credit) {
    voucher::VoucherEntry e;
    e.FExp = QStringLiteral("摘要");
    e.FAcctID = account;
    e.FCyID = "RMB";
    e.FExchRate = 1;
    e.FDebit = debit;
    e.FCredit = credit;
    return e;
}

int VoucherStoreFixture::save(int mode, voucher::VoucherHeader& h, std::vector<voucher::VoucherEntry>& e,
                              const voucher::VoucherKey& replaced) {
    // Works on a copy, so the mode given here overrides the one in `replaced` and the caller's key
    // stays unchanged.
    voucher::VoucherKey key = replaced;
    key.mode = mode;
    return voucher::SaveVoucher(*db, key, h, e);
}

void VoucherStoreFixture::storeNumbers(const QString& group, std::initializer_list<int> numbers) {
    // Read first because a caller may already have the switch on and must get it back that way.
    const Value old = *db->scalar("SELECT fModifyVchNum FROM GLPref");
    setPref("fModifyVchNum", true);
    for (int n : numbers) {
        auto h = header(group, n);
        std::vector<voucher::VoucherEntry> e = {entry("1001", Money::units(10), {}),
                                                entry("1002", {}, Money::units(10))};
        ASSERT_EQ(save(voucher::VoucherMode::New, h, e), 0) << n << ui.prompts().join("|").toStdString();
    }
    setPref("fModifyVchNum", old);
}

std::int64_t VoucherStoreFixture::count(const QString& sql, const Params& params) {
    auto v = db->scalar(sql, params);
    EXPECT_TRUE(v.ok()) << sql.toStdString();
    // A failed query gives -1, which no expected row count can match.
    return v ? v->toInt() : -1;
}

void VoucherStoreFixture::addUserThroughUsersWindow(const QString& name, std::initializer_list<int> masks,
                                                    int visibility) {
    admin::dlgUsers users;
    users.show();
    // Installed before the click that opens the dialog and removed after it, since the lambda
    // refers to this call's `name`.
    admin::SetNewUserAnswerer([&](admin::dlgNewUser& d) {
        d.txtUserName()->insert(name);  // as an input method types it
        QTest::keyClicks(d.txtPID(), "secret");
        const int ordinary = d.lstUserGroup()->findText(QStringLiteral("缺省组"));
        if (ordinary >= 0)
            d.lstUserGroup()->setCurrentIndex(ordinary);
        QTest::mouseClick(d.btnOK(), Qt::LeftButton);
    });
    QTest::mouseClick(users.btnAddUser(), Qt::LeftButton);
    admin::SetNewUserAnswerer({});
    ASSERT_TRUE(users.lstUsers()->currentItem());
    ASSERT_EQ(users.lstUsers()->currentItem()->text(0), name) << ui.prompts().join("|").toStdString();
    bool shown = false;
    // Queued before the click, because the modal dialog's own event loop has to run it. A failed
    // ASSERT in the lambda leaves only the lambda, so `shown` tells the outer function.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<admin::dlgAccessManager*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        shown = true;
        for (const int mask : masks)
            d->itemOf({0, 1, mask})->setCheckState(0, Qt::Checked);
        d->cboVchLevel()->setCurrentIndex(visibility);
        QTest::keyClick(d, Qt::Key_Return);  // 确定 is the default button
    });
    QTest::mouseClick(users.btnUserAssign(), Qt::LeftButton);
    ASSERT_TRUE(shown);
}

}  // namespace qb::test
