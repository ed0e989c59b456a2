#pragma once
// A set made as `qbtool create --type 1 --levels 4,2,2` makes it (the
// enterprise chart, RMB, 2024 from period 1), by the manager database's
// "Manager", who logs on to it and opens it.  Helpers save vouchers through
// the voucher store and run the modal windows of a test.

#include "platform/money.h"
#include "platform/sql/db.h"
#include "tests/admin/admin_fixture.h"

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <ostream>

// Texts in failures as text, not as their UTF-16 units.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace qb::test {

class BaseDataSet : public AdminFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A balanced voucher of 2024-01-15: `account` debited (with the item
    // of a single-class account), 1001 credited.
    void saveVoucher(const QString& account, Money amount, int cls = 0, const QString& obj = QString());
    std::int64_t count(const QString& sql, const Params& params = {});
    QString text(const QString& sql, const Params& params = {});

    Db* db = nullptr;
    QString file;
};

// Runs `act` on the first visible top-level window of type W once a modal
// loop turns (the window a click is about to open).
template <typename W, typename F>
void WhenShown(F act) {
    QTimer::singleShot(0, [act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<W*>(w); d && d->isVisible()) {
                act(*d);
                return;
            }
        ADD_FAILURE() << "no window shown";
    });
}

}  // namespace qb::test
