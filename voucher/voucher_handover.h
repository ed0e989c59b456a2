#pragma once
// Vouchers handed into and out of the entry window by modules that come
// after the voucher store: a fixed-asset change document's voucher (edited
// in the window and handed back, never saved there) and a contract
// execution voucher (built from the link, saved, its key written back).
// The records live here so that those modules reach them without depending
// on the window.

#include "platform/money.h"
#include "voucher/store/voucher_record.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <vector>

namespace qb::voucher {

// Fixed-asset hand-over: the change document fills the pair, sets
// FAChangeMode (not 0) and VoucherToOpen's mode 2, then calls ShowVoucher.
// The window's save checks the voucher and copies it back here with
// SharedVoucherHeader.handBack set to -1.
extern VoucherHeader SharedVoucherHeader;
extern std::vector<VoucherEntry> SharedVoucherEntries;
extern std::int16_t FAChangeMode;

// Contract hand-over.  State 1: the window builds a two-entry voucher from
// the fields below (state then 2); state 2: the voucher shown is a contract
// voucher the user may edit, and a successful save writes its key back.
struct ContactVoucherLinkRecord {
    int state = 0;  // 0 none, 1 build, 2 edit / built
    // What the contract entry gives for state 1.
    QString acct1, acct2;          // first and second account
    std::int32_t cls1 = 0, cls2 = 0;  // item classes, 0 for none
    Money amount1, amount2;        // first amount (debit to acct2) or second (debit to acct1)
    QString summary;               // empty: none
    QDate date;                    // invalid: the default date
    QString group;                 // empty: the window's group
    // Written back after a successful save.
    QString FGroup;
    int FNum = 0;
    int FPeriod = 0;
    QDate FDate;
};
extern ContactVoucherLinkRecord ContactVoucherLink;

}  // namespace qb::voucher
