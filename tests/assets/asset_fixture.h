#pragma once
// A set made by CreateAccountSet after a real logon (the voucher store's
// fixture) with the accounts the fixed-asset tests book on, and the one
// helper that puts an asset into it: its card, its balance rows of the
// current period and of period 0 (the current state), and its expense and
// department splits.

#include "admin/access_manager.h"
#include "tests/voucher/store_fixture.h"

#include <QString>
#include <set>
#include <utility>
#include <vector>

namespace qb::test {

struct AssetPlan {
    QString id;
    QString name;
    int method = 1;       // FDeprMethod
    int status = 1;       // FStatus
    int group = 2;        // FGroupID
    int post = 1;         // FPost
    const char* cost = "12000";
    const char* salvage = "0";
    const char* accum = "0";
    double life = 60;
    double periods = 0;
    QString deprAccount = QStringLiteral("1698");
    bool deprAll = false;
    // Expense rows: account, class, item, rate.
    struct Expense {
        QString account;
        int cls = 0;
        QString item = QStringLiteral("*");
        double rate = 100;
    };
    std::vector<Expense> expense = {{QStringLiteral("5591")}};
    // Department rows: department, rate.
    std::vector<std::pair<QString, double>> departments = {{QStringLiteral("01"), 100}};
    QString jobUnit;
    // The impairment provision account of the card ("" none) and the
    // contra rows: account, class, item, rate.
    QString devalueAccount = QStringLiteral("1699");
    std::vector<Expense> contra = {{QStringLiteral("5595"), 2, QStringLiteral("01")}};
};

class AssetFixture : public VoucherStoreFixture {
protected:
    void SetUp() override;

    // The asset in the current period (and period 0).
    void addAsset(const AssetPlan& plan);
    // A department item of class 2.
    void addDepartment(const QString& code, const QString& name);
    int currentPeriod();
    // A user "clerk" made through the users window's rules, given these
    // rights through the rights manager's save, logged on in place of
    // Manager (db is the clerk's opening then).
    void logOnAsClerk(const std::set<admin::AccessTriple>& rights);
    // The text of every row of the fixed-asset and voucher tables: what a
    // refused run must leave as it found it.
    QString dump();
    // The last state logged under the function id, -1 when none.
    int lastLogState(const QString& functionId);
};

}  // namespace qb::test
