#pragma once
// The entry window's checks for the entries of a voucher an import brings
// in (a standard voucher file, another account set): each entry goes
// through voucher::CheckEntry as the window runs it before a save.  An
// error refuses the voucher with the window's text; a warning, which the
// window asks about and lets the user accept, lets it come.  Beyond the
// check, what the window's cells do not let an entry carry: a quantity on
// an account kept without quantities refuses the voucher, an item on an
// account kept without items is left out by the store and said.

#include "voucher/store/voucher_record.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::exchange {

class ImportedEntryCheck {
public:
    // Reads the set's voucher settings and options once.
    explicit ImportedEntryCheck(Db& db);

    // "第N条分录：<why>" for the first entry the window would not take;
    // empty when every entry passes.
    QString refusal(const voucher::VoucherHeader& header, const std::vector<voucher::VoucherEntry>& entries);

    // The item of each entry whose account keeps no items (the store leaves
    // it out), as a line of the import's list naming the voucher as the
    // source gives it.
    QStringList droppedItems(const QString& group, qint64 number, const std::vector<voucher::VoucherEntry>& entries);

private:
    struct Account {
        bool found = false, items = false, quantities = false;
    };
    const Account& account(const QString& code);
    QString className(const Value& cls);

    Db& m_db;
    bool m_needDecimal = true;
    QString m_baseCurrency;
    bool m_useDetailItems = false;
    QHash<QString, Account> m_accounts;  // upper-case code
};

}  // namespace qb::exchange
