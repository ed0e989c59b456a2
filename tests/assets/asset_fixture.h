#pragma once
// A set made by CreateAccountSet after a real logon (the voucher store's
// fixture) with the accounts the fixed-asset tests book on (through the
// chart's editor) and two departments (through the item editor), and the
// helpers that put assets into it: the opening card saved as the card
// window saves it, then the set enabled, which writes the current state
// (period 0).

#include "admin/access_manager.h"
#include "assets/changedoc/change_record.h"
#include "opening/init_enable.h"
#include "tests/support/test_text.h"
#include "tests/voucher/store_fixture.h"

#include <QString>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace qb::test {

// The tests' amounts as they write them, in the decimal notation of the
// amount boxes.
inline Money m(const char* t) {
    return *Money::parse(QString::fromLatin1(t));
}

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
    // Saved as the small-enterprise card, which keeps the impairment
    // account, the accumulated impairment and the contra rows (the
    // impairment run books against them); the standard card keeps none.
    bool drift = true;
    const char* devalue = "0";
    int formularyType = 0;  // the basis: 0 the value at entry
    // The card's texts and its change method.
    QString model, location, factory, remark;
    std::optional<int> alter;
};

// The enabling's reporter of a run nobody watches: it keeps the message.
struct QuietEnableReporter : opening::EnableReporter {
    void setStatus(const QString&) override {}
    void setRange(int) override {}
    void setValue(int) override {}
    bool cancelRequested() override { return false; }
    void setMessage(const QString& text, const QColor&) override { message = text; }
    QString message;
};

class AssetFixture : public VoucherStoreFixture {
protected:
    void SetUp() override;

    // The asset's opening card, saved as the card window saves it (the set
    // not enabled yet).
    void addAsset(const AssetPlan& plan);
    // The opening data of the cards and the capital that balances them, and
    // the set enabled: the cards' start period and period 0.
    void enableSet();
    // A department item of class 2, through the item editor's rules.
    void addDepartment(const QString& code, const QString& name);
    // An account through the chart editor's rules (changed when it exists);
    // cls > 0 gives it that item class.
    void addChartAccount(const QString& code, const QString& name, int cls);
    int currentPeriod();
    // The categories 1 房屋及建筑物, 2 机器设备 and 3 运输工具, through the
    // category table's save (the cards' default category is 2).
    void addCategories();
    // The period's vouchers posted through the posting run.
    void postAll();
    // The current period closed as the period-end close closes it: the
    // balances and the assets carried into the next period.
    void closePeriod();
    // Workloads through the workload sheet's store: (asset, units) of the
    // period, the other assets of the sheet left at what they hold.
    void storeWorkloads(int period, const std::vector<std::pair<QString, QString>>& typed);
    // Provisions through the impairment worksheet's save: (asset, typed).
    void storeProvisions(int period, const std::vector<std::pair<QString, QString>>& typed);
    // A user "clerk" made through the users window's rules, given these
    // rights through the rights manager's save, logged on in place of
    // Manager (db is the clerk's opening then).
    void logOnAsClerk(const std::set<admin::AccessTriple>& rights);
    // The change documents' context of the set as it stands now.
    void readChangeContext();
    // An addition of `cost` on the cards' asset account with the change
    // method and category, department 01, expense account 5591, 60 periods
    // straight line, dated the 20th of the current period's month.
    assets::AssetChangeRecord additionOf(const QString& id, const char* cost, int method, int category);
    // An other change of the asset's life by `life` periods (and of its
    // status, when not 0), dated like an addition, saved.
    bool saveOtherChange(const QString& id, double life, int status = 0);
    static assets::ChangeBatch batchOf(std::vector<assets::AssetChangeRecord> records,
                                       std::vector<QString> originals = {});
    // Builds the document's voucher into the shared voucher and saves it,
    // as the document window's OK does.
    bool buildAndSave(assets::ChangeBatch& b, int mode, int type, assets::FAChangeKey key = {},
                      const QString& adjustAc = {});
    // The text of every row of the fixed-asset and voucher tables: what a
    // refused run must leave as it found it.
    QString dump();
    // The last state logged under the function id, -1 when none.
    int lastLogState(const QString& functionId);

    bool enabled = false;
    assets::ChangeContext ctx;
    // The asset account of the cards: a detail account.
    QString cardAssetAccount = QStringLiteral("1601");
};

}  // namespace qb::test
