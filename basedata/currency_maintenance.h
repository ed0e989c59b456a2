#pragma once
// The rules of the currency editor.  A new currency gets its GLCy row and a
// GLRate row for every period of the year at its rate; a changed rate is
// written into GLCy.FBegRate and GLRate.FBegRate from the current period on.
// The base currency and currencies in use stay; while the set's upgrade flag
// (GLPref.FUpgrade) is set no currency is added or deleted.

#include "platform/result.h"

#include <QString>
#include <optional>

namespace qb {
class Db;
}

namespace qb::basedata {

struct CurrencyRecord {
    QString code;
    QString name;
    double rate = 1;
    QString oper = QStringLiteral("*");  // "*": base = amount × rate; "/": base = amount ÷ rate
};

Result<std::optional<CurrencyRecord>> ReadCurrency(Db& db, const QString& code);

enum class CurrencyField { None, Code, Name, Rate };
struct CurrencyRefusal {
    CurrencyField field = CurrencyField::None;
    QString text;
};
Result<std::optional<CurrencyRefusal>> CheckCurrency(Db& db, const CurrencyRecord& record, bool isNew);

Result<void> AddCurrency(Db& db, const CurrencyRecord& record);
Result<void> ModifyCurrency(Db& db, const CurrencyRecord& record);
Result<void> DeleteCurrency(Db& db, const QString& code);

// Adding and deleting currencies is possible now (the upgrade flag is off).
bool CurrenciesMayBeAddedOrDeleted(Db& db);

}  // namespace qb::basedata
