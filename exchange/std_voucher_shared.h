#pragma once
// What the export and the import of the standard voucher file share: the
// open set's lookups (accounts, item classes and items, currencies, the
// asset accounts), the code written with dots between its levels, the
// administrator check and the texts of their boxes.

#include "platform/result.h"
#include "platform/value.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

namespace qb {
class Db;
}

namespace qb::exchange::stdvch {

inline const QString kAll = QStringLiteral("全部");
inline const QString kInfoTitle = QStringLiteral("信息提示");
inline const QString kImportTitle = QStringLiteral("引入凭证");

QString wrapped(const QString& text);
void status(const QString& text);

struct AccountFacts {
    int dc = 0;
    bool multiClass = false;
    bool qtyAux = false;
    int group = 0;
    QString unit;
};

struct SetLookups {
    QHash<QString, AccountFacts> accounts;  // upper-case code
    QHash<qint64, QString> classNames;
    QHash<QString, qint64> classIds;        // by name
    QSet<QString> items;                    // "cls\x1fUPPER(code)"
    QHash<QString, QString> itemNames;      // same key
    QSet<QString> currencies;               // upper-case
    QString assetAc, deprAc, devalueAc;
    QString baseCurrency;
    bool groupVch = true;  // the set keeps voucher words

    static QString itemKey(qint64 cls, const QString& code) {
        return QString::number(cls) + QChar(0x1f) + code.toUpper();
    }
    const AccountFacts* account(const QString& code) const {
        auto it = accounts.constFind(code.toUpper());
        return it == accounts.constEnd() ? nullptr : &*it;
    }
    std::optional<QString> className(const Value& cls) const {
        if (cls.isMissing())
            return std::nullopt;
        auto it = classNames.constFind(cls.toInt());
        return it == classNames.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    std::optional<QString> itemName(const Value& cls, const QString& code) const {
        if (cls.isMissing() || code.isEmpty())
            return std::nullopt;
        auto it = itemNames.constFind(itemKey(cls.toInt(), code));
        return it == itemNames.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
};

Result<SetLookups> ReadLookups(Db& db);
// The code split at its levels with "." between the parts (1002.01.03).
QString DottedAccountCode(const QString& code);
// Unless the open user is an administrator: the refusal and its log row.
bool RefusedNonAdministrator(Db& db, const QString& log, const QString& what);

}  // namespace qb::exchange::stdvch
