#pragma once
// What the files of the contract document window (dlgEditContact*.cpp)
// share: the name of its tool band and the texts of its entry grid's cells.

#include "db/glpref.h"
#include "platform/money.h"

#include <QDate>
#include <QString>

namespace qb::contacts::document {

inline const QString kToolBand = QStringLiteral("ABar");
// The deposit column's mark.
inline const QString kTick = QStringLiteral("√");

inline int prefInt(Db& db, int index) {
    return int(db::GetPrefOfDatabase(db, index).toInt());
}

// An amount cell: empty for 0.
inline QString amountCell(Money m) {
    return m.isZero() ? QString() : m.toString(2);
}

inline Money cellAmount(const QString& text) {
    auto m = Money::parse(text.trimmed().remove(QLatin1Char(',')));
    return m ? *m : Money();
}

// A date cell as typed (yyyy-MM-dd, yyyy-M-d or yyyyMMdd); invalid when
// empty or unreadable.
inline QDate cellDate(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("0:00:00"))
        return {};
    QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("yyyy-M-d"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
    return d;
}

}  // namespace qb::contacts::document
