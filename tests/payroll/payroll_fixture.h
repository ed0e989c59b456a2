#pragma once
// A set made by CreateAccountSet after a real logon (the voucher store's
// fixture), with departments and employees made through the item editor's
// rules, categories through the code lists, and pay items, the method and
// pay values through the payroll functions.

#include "common/commands/launch_plan.h"
#include "payroll/pay_items.h"
#include "tests/payroll/when_modal.h"
#include "tests/voucher/store_fixture.h"

#include <QDate>
#include <QPointer>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace qb::test {

class PayrollFixture : public VoucherStoreFixture {
protected:
    void SetUp() override;
    // Fails the test for a WhenModal whose dialog never came.
    void TearDown() override;

    void addDepartment(const QString& code, const QString& name, const QString& parent = QStringLiteral("*"));
    int addCategory(const QString& name);
    // group -1: the fixture's category.
    void addEmployee(const QString& code, const QString& name, int group = -1, const QDate& leave = {},
                     const QString& dept = QStringLiteral("01"));
    // The item list: names with "#" for a text item; the preset names are
    // attribute items.  The two required names come first.
    void setItems(const QStringList& names, const QString& method = {});
    void setMethod(const QString& method);
    int itemId(const QString& name);
    void setValue(int period, const QString& emp, const QString& item, const char* amount);
    QString value(int period, const QString& emp, const QString& item);  // "" when no row

    int category = 0;
};

// The payroll commands registered, and a window launcher that opens each
// window offscreen (shown, 900 x 500) and keeps it in `opened`, logging
// its function id as the shell's launcher does.
class PayWindowFixture : public PayrollFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    std::int64_t logs(const char* id, int state);
    template <class W>
    W* openedWindow() {
        for (auto& w : opened)
            if (auto* found = qobject_cast<W*>(w.data()))
                return found;
        return nullptr;
    }

    std::vector<QPointer<QWidget>> opened;

private:
    common::WindowLauncher m_previous;
};

}  // namespace qb::test
