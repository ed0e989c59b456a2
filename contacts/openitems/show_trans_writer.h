#pragma once
// Writes GLShowTrans rows of one scratch key through one prepared insert.
// Unset optional fields are written as Null.

#include "contacts/openitems/open_item_key.h"
#include "platform/money.h"
#include "platform/result.h"
#include "platform/sql/db.h"

#include <QDate>
#include <QString>
#include <optional>

namespace qb::contacts {

struct ShowTransRow {
    ItemKey key;
    std::int32_t row = 0;
    std::optional<QString> transId;
    QDate date;                 // invalid: Null
    std::optional<std::int64_t> serial;
    std::int32_t period = 0;
    std::optional<QString> group;
    std::int32_t num = 0;
    std::int32_t entry = 0;
    QString exp;
    Money debit, credit, bal;
    QDate firstDate;            // invalid: Null
    std::optional<double> qty;
};

class ShowTransWriter {
public:
    ShowTransWriter(Db& temp, std::int32_t uid) : m_temp(temp), m_uid(uid) {}
    Result<void> write(const ShowTransRow& r);

private:
    Db& m_temp;
    std::int32_t m_uid;
    std::optional<Query> m_insert;
};

// One GLTransBal row (FTransID "*", FBal 0) per item key; a key already
// there (codes compare without case) is left alone.
class TransBalWriter {
public:
    TransBalWriter(Db& temp, std::int32_t uid) : m_temp(temp), m_uid(uid) {}
    Result<void> write(const ItemKey& key);

private:
    Db& m_temp;
    std::int32_t m_uid;
    std::optional<Query> m_insert;
};

}  // namespace qb::contacts
