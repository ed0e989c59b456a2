#pragma once
// The voucher entry window opened as the journal opens it, for the tests
// that type into it.

#include "platform/sql/db.h"
#include "voucher/frmVoucher.h"
#include "voucher/journal/dlgVchGoto.h"
#include "voucher/store/voucher_record.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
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

// Closes the window in `w`, when there is one, dropping what was typed
// without the question about unsaved changes, and destroys it.
inline void CloseVoucherWindow(std::unique_ptr<voucher::frmVoucher>& w) {
    if (!w)
        return;
    w->FillingControls = true;
    w->SetModified(false);
    w->close();
    w.reset();
}

// Runs the go-to command of `window` to voucher `number` of period 1 in the
// group 记: the go-to dialog is answered when it shows, then the second
// window it opens is handed to `onSecond` while it is shown modally.
inline void RunGotoCommand(voucher::frmVoucher& window, int number,
                           const std::function<void(voucher::frmVoucher&)>& onSecond) {
    QTimer poll;
    bool dialogDone = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<voucher::dlgVchGoto*>(modal); dialog && !dialogDone) {
            dialogDone = true;
            dialog->cmbPeriod->setEditText(QStringLiteral("1"));
            dialog->cmbVchGroup->setEditText(QStringLiteral("记"));
            dialog->txtVchNum->setText(QString::number(number));
            dialog->onOk();
        } else if (auto* second = qobject_cast<voucher::frmVoucher*>(modal); second && second != &window) {
            poll.stop();
            onSecond(*second);
        }
    });
    poll.start(10);
    window.runTool("Goto");
    poll.stop();
}

}  // namespace qb::test
