/*
 * Reads accounts, items, item classes and currencies into one InitChart and answers lookups from
 * memory. LoadInitChart stops at the first failing query and returns its error, so a caller never
 * gets a half-filled chart. The code order of the accounts matters: the detail marks and the index
 * positions are both derived from it. Lookups hand out pointers into the chart, which must outlive
 * them and stay unchanged.
 */
#include "opening/init_chart.h"

#include "db/glpref.h"
#include "platform/sql/read_columns.h"

namespace qb::opening {

// A multi-class account with customer, employee and class 5 gives 1, 3, 5. Its own class is added
// only above 3, because the flags speak for 1 to 3 and a class would otherwise appear twice.
std::vector<int> InitAccount::classes() const {
    std::vector<int> list;
    if (!multiClass) {
        if (clsId != 0)
            list.push_back(clsId);
        return list;
    }
    if (customer)
        list.push_back(1);
    if (department)
        list.push_back(2);
    if (employee)
        list.push_back(3);
    if (clsId > 3)
        list.push_back(clsId);
    return list;
}

// The index keys are upper-cased on loading, so the code is upper-cased here to match in any
// letter case.
const InitAccount* InitChart::account(const QString& code) const {
    const auto it = index.constFind(code.toUpper());
    return it == index.constEnd() ? nullptr : &accounts[size_t(*it)];
}

const InitObj* InitChart::obj(int cls, const QString& code) const {
    const auto it = objs.constFind(cls);
    if (it == objs.constEnd())
        return nullptr;
    for (const InitObj& o : *it) {
        if (o.obj.compare(code, Qt::CaseInsensitive) == 0)
            return &o;
    }
    return nullptr;
}

QStringList InitChart::currenciesOf(const InitAccount& a) const {
    const QString cy = a.forCy.trimmed();
    // An account kept in all currencies gets the whole list, which already holds "*"; an empty
    // currency means the base currency.
    if (cy == QLatin1String("*"))
        return currencies;
    return {cy.isEmpty() ? baseCy : cy, QStringLiteral("*")};
}

Result<InitChart> LoadInitChart(Db& db) {
    InitChart chart;
    chart.baseCy = db::GetPrefOfDatabase(db, 19).toText().trimmed();
    auto a = db.prepare(
        "SELECT FAcctID, FMutiCls, FClsID, FCustomer, FDepartment, FEmployee, FForCy, FQtyAux, FGroup, "
        "FInventory, FDC, FTrans FROM GLAcct ORDER BY FAcctID");
    if (!a)
        return a.error();
    auto r = a->forEach([&] {
        InitAccount acc;
        acc.code = a->getText(0);
        acc.multiClass = a->getBool(1);
        acc.clsId = a->isNull(2) ? 0 : int(a->getInt(2));
        // Reading starts at column 3 and the targets follow the order of the SELECT list; change
        // both together.
        ReadColumns(*a, 3, acc.customer, acc.department, acc.employee, acc.forCy, acc.qtyAux, acc.group,
                    acc.inventory, acc.dc, acc.trans);
        chart.accounts.push_back(acc);
    });
    if (!r)
        return r.error();
    // A detail account is one that no account follows beneath it in code order.
    for (size_t i = 0; i < chart.accounts.size(); ++i) {
        InitAccount& acc = chart.accounts[i];
        // Needs the sorted list complete, as it looks at the next account: 1001 followed by 100101
        // is no detail account, while the last account in the list always is one.
        acc.detail = i + 1 == chart.accounts.size() || !chart.accounts[i + 1].code.startsWith(acc.code);
        chart.index.insert(acc.code.toUpper(), int(i));
    }
    auto o = db.prepare("SELECT FClsID, FObjID, FDetail FROM GLObj ORDER BY FClsID, FObjID");
    if (!o)
        return o.error();
    r = o->forEach([&] {
        // An entry without the mark counts as a detail item.
        chart.objs[int(o->getInt(0))].push_back({o->getText(1), o->isNull(2) || o->getBool(2)});
    });
    if (!r)
        return r.error();
    // Where GLCls has no such column, clsQty simply stays empty.
    if (db.columnExists("GLCls", "FQtyAux")) {
        auto c = db.prepare("SELECT FClsID, FQtyAux FROM GLCls");
        if (!c)
            return c.error();
        r = c->forEach([&] { chart.clsQty.insert(int(c->getInt(0)), c->getBool(1)); });
        if (!r)
            return r.error();
    }
    auto cy = db.prepare("SELECT FCyID, FOper, FBegRate FROM GLCy ORDER BY FCyID");
    if (!cy)
        return cy.error();
    r = cy->forEach([&] {
        chart.currencies << cy->getText(0);
        // The list keeps the code as stored, but the rate is keyed by the upper-cased code; look
        // it up that way.
        chart.rates.insert(cy->getText(0).toUpper(), {cy->getText(1).trimmed() == QLatin1String("/"), cy->getDouble(2)});
    });
    if (!r)
        return r.error();
    // The all-currency rows ("*": the base amounts over every currency, and
    // a quantity account's quantities) belong to every account, while the
    // currency list of a set holds real currencies only.  It stands first,
    // where its code sorts.
    if (!chart.currencies.contains(QStringLiteral("*")))
        chart.currencies.prepend(QStringLiteral("*"));
    return chart;
}

}  // namespace qb::opening
