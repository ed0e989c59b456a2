#pragma once
// What the opening-data runs read of the chart of accounts, the item
// classes, the items and the currencies, loaded once per run.

#include "platform/result.h"
#include "platform/sql/db.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace qb::opening {

struct InitAccount {
    QString code;
    bool detail = false;
    bool multiClass = false;
    int clsId = 0;  // 0 when Null
    bool customer = false, department = false, employee = false;
    QString forCy;  // "" base currency, "*" all, else one currency
    bool qtyAux = false;
    int group = 0;
    bool inventory = false;
    bool trans = false;  // kept by business number (open items)
    QString dc;
    bool hasItems() const { return customer || department || employee || clsId != 0; }
    // The classes whose items the account keeps, in order.
    std::vector<int> classes() const;
};

struct InitObj {
    QString obj;
    bool detail = true;
};

struct InitChart {
    std::vector<InitAccount> accounts;  // in code order
    QHash<QString, int> index;          // upper-cased code -> position
    QHash<int, std::vector<InitObj>> objs;  // class -> entries in code order ("*" included)
    QHash<int, bool> clsQty;                // GLCls.FQtyAux
    QStringList currencies;                 // GLCy in code order, "*" always included
    QString baseCy;
    struct Rate {
        bool divide = false;  // FOper "/"
        double rate = 1;
    };
    QHash<QString, Rate> rates;  // upper-cased currency -> opening rate

    const InitAccount* account(const QString& code) const;
    // nullptr when the item is no GLObj entry of the class.
    const InitObj* obj(int cls, const QString& code) const;
    // The account's currencies: its own followed by "*", or every GLCy row.
    QStringList currenciesOf(const InitAccount& a) const;
};

Result<InitChart> LoadInitChart(Db& db);

}  // namespace qb::opening
