#pragma once
// Open items (receivables and payables) by business number: the voucher
// lines of GLVch that are not voided and the opening open items of GLTrans
// that share the account, item codes, currency and business number; lines
// written off (FDue) do not count.  Debit balances are positive.

#include "platform/money.h"
#include "platform/result.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::voucher {

// What identifies the open items of an entry.  Blank item codes do not
// narrow the search; classId 0 means the account has no item class.
struct OpenItemKey {
    QString acctId;
    std::int32_t classId = 0;
    bool multiClass = false;
    QString objId;
    QString custId;
    QString deptId;
    QString emplId;
    QString cyId;
    QString transId;
    // The stored voucher the window is editing: its lines do not count, as
    // the window holds them and its save replaces them.  skipNum 0: none.
    int skipPeriod = 0;
    QString skipGroup;
    int skipNum = 0;
};

struct OpenItemSums {
    Money base;
    Money foreign;
};

// The balance of the business number: the sum over the voucher lines and
// the open items of GLTrans, each counted once.  A GLTrans row counts its
// own amount in its currency (its debit minus credit; a row holding a
// balance alone, its balance), and in the base currency its own amount
// when it is in the base currency, else the step of the running base
// balance FBaseCyBal that the year-end carry and the opening sums write
// from the row before it (of the same business, by date and serial).
Result<OpenItemSums> OpenItemBalance(Db& db, const OpenItemKey& key);

// One open item of the list: its business number and item codes ("*" when
// none) and its balance.
struct OpenItemLine {
    QString transId;
    QString objId;
    QString custId;
    QString deptId;
    QString emplId;
    OpenItemSums balance;
};
// Every business number of the account, items and currency (key.transId
// ignored) with its balance, in business-number order; settled numbers
// (balance 0) are left out.
Result<std::vector<OpenItemLine>> ListOpenItems(Db& db, const OpenItemKey& key);

// The open-item list of the contacts module: shown modally with the key
// (its transId highlighted) under the caption; true after a choice, the
// chosen line's number and codes written back into the key.
using OpenItemListHook = std::function<bool(const QString& caption, OpenItemKey& key)>;
void SetOpenItemListHook(OpenItemListHook hook);
const OpenItemListHook& OpenItemList();

}  // namespace qb::voucher
