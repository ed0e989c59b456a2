#pragma once
// The voucher entry window opened as the journal opens it, for the tests
// that type into it.

#include "platform/sql/db.h"
#include "voucher/frmVoucher.h"
#include "voucher/store/voucher_record.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace qb::test {

// Puts a new window on `key` into `w` (VoucherToOpen set, the caller's
// navigation button given, then loaded), shown and active.
inline voucher::frmVoucher& OpenVoucherWindow(std::unique_ptr<voucher::frmVoucher>& w, Db& db,
                                              const voucher::VoucherKey& key, QPushButton* callerNav = nullptr) {
    voucher::VoucherToOpen = key;
    w = std::make_unique<voucher::frmVoucher>(db);
    w->CallerVoucherNav = callerNav;
    EXPECT_TRUE(w->loadVoucherWindow());
    w->show();
    QApplication::setActiveWindow(w.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
    return *w;
}

}  // namespace qb::test
