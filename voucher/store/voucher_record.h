#pragma once
// One voucher in memory: a VoucherHeader and its entries (one per GLVch
// row).  Every producer of vouchers builds this pair (the entry window, the
// period-end runs, the fixed-asset documents, templates) and hands it to
// SaveVoucher; LoadVoucher fills it back.  The small operations below are
// what the generators use to build one.
//
// The entries are a std::vector: its size is the entry count, so there is
// no separate count or capacity to keep in step.

#include "platform/money.h"
#include "platform/result.h"
#include "platform/value.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <vector>

namespace qb {
class Db;
}

namespace qb::voucher {

// One row of an entry's item breakdown (GLVchDetail): the entries a module
// makes on a several-class account carry their items there.
struct VoucherDetailRow {
    Value FClsID = Value::null();
    QString FObjID;
    Money FFcyAmt;
    Money FAmt;
    double FQty = 0;
};

struct VoucherEntry {
    // -1 when the entry window changed a field since loading; 0 after it.
    int changed = 0;
    // Result of the last check of the entry: 0 valid, > 0 error, < 0 warning.
    int checkCode = 0;
    QString FExp;
    QString FAcctID;  // a detail account
    QString FCustID, FDeptID, FEmplID;  // items of the built-in classes 1, 2, 3
    std::int64_t FID = 0;  // GLVch row id; 0 for an entry never stored
    Value FClsID = Value::null();  // item class, Null when the entry has none
    QString FObjID;
    QString FTransID;  // business number of an open-item account
    QString FCyID;
    double FExchRate = 0;  // 1 for the base currency
    Money FFcyAmt;
    Money FDebit;
    Money FCredit;
    Value FQty = Value::null();
    // The side of the quantity of an entry whose debit and credit are both
    // 0: "D" or "C"; empty otherwise (the amounts give the side).
    QString FDC;
    // Null when none; after loading the price's text ("" for none).
    Value FPrice = Value::null();
    QString FSettleCode, FSettleNo;
    QString FModule;  // source-module code; "" for an entry typed by a user
    Value FSettleDate = Value(QString());  // a date, or empty text
    // The breakdown an entry new to the store (FID 0) brings with it, stored
    // with its row: the reversing copy of a module's voucher carries its
    // original's rows with their signs turned.  Empty for every other
    // entry; a stored entry's rows follow it through an edit by its FID.
    std::vector<VoucherDetailRow> details;
};

struct VoucherHeader {
    // -1 after the entry window handed an edited voucher back to a
    // fixed-asset change document, 0 after it took one over.
    int handBack = 0;
    int FPeriod = 0;  // kept equal to the period of FDate by the caller
    QString FGroup;   // "    " in a set without voucher groups
    int FNum = 0;
    std::int32_t FSerialNum = 0;
    Value FDate;
    Value FAttachment;
    QString FPreparer;
    QString FChecker;  // empty when unchecked
    QString FInterCompanyID;
    QString FPoster;
    bool FPosted = false;
    Money debitTotal;   // filled by LoadVoucher
    Money creditTotal;  // filled by LoadVoucher
};

// Open modes of VoucherKey.
namespace VoucherMode {
constexpr int View = 0;
constexpr int New = 1;
constexpr int Edit = 2;
constexpr int Check = 3;
constexpr int Reverse = 4;  // reversing (red-ink) copy
constexpr int CheckWalk = 5;
}  // namespace VoucherMode

// One voucher and the way to open it.
struct VoucherKey {
    int mode = VoucherMode::View;
    int FPeriod = 0;
    QString FGroup;
    int FNum = 0;
};

// Filled by whoever opens the entry window; SaveVoucher reads its mode and
// key (the voucher being replaced).
extern VoucherKey VoucherToOpen;

// The cleared entry: texts empty, numbers 0, class, quantity and price Null.
extern const VoucherEntry BlankVoucherEntry;

// The group of a generated voucher in a set without voucher groups.
inline const QString kNoGroup = QStringLiteral("    ");

// Module-code predicates (codes compare exactly).
bool IsMachineEntry(const VoucherEntry& e);      // IC PA AZ FA DA BI BT SA ST
bool IsFixedAssetEntry(const VoucherEntry& e);   // FA DA
bool IsBillEntry(const VoucherEntry& e);         // BI BT
bool IsInvoiceEntry(const VoucherEntry& e);      // SA ST

// Sets the header's debit and credit totals to the sums of the entries.
void SumVoucherTotals(VoucherHeader& header, const std::vector<VoucherEntry>& entries);

// Adds a blank entry (base currency of the session, rate 1) at the 0-based
// position; later entries move up.  A position past the end appends.
void InsertVoucherEntry(VoucherHeader& header, std::vector<VoucherEntry>& entries, int position);
// Removes the entry at the position; later entries move down.
void RemoveVoucherEntry(VoucherHeader& header, std::vector<VoucherEntry>& entries, int position);

// Adds a generated amount to the voucher: into the first entry of the same
// module, account and currency (and class and item when a class is given)
// when `merge` is set, else into a new entry at the end.  The entry takes the
// account's own item class (a different class given is replaced and its item
// cleared).  Amounts on the entry's own side add up; on the other side they
// net (debit 100 into an entry with credit 30 gives debit 70).  With
// keepPositive a negative result changes sides with its sign.  Returns the
// index of the entry used.
int MergeGeneratedEntry(Db& db, VoucherHeader& header, std::vector<VoucherEntry>& entries,
                        const QString& account, const QString& currency, double rate,
                        const Value& itemClass, const QString& item, const QString& businessNumber,
                        const QString& module, Money debit, Money credit, Money foreign,
                        bool replaceBusinessNumber, bool keepPositive, bool merge);

// The currency of a generated entry on the account for a document in
// `documentCurrency`: the base currency when the account keeps none, the
// document's when the account keeps all ("*") or that one.  False after a
// message when the account is missing or keeps another single currency.
bool ChooseEntryCurrency(Db& db, QString& currency, const QString& documentCurrency,
                         const QString& account);

// The group of a generated voucher: "    " without voucher groups; the only
// group; the group equal to `preferred` (or "转账" for "转"); else the last
// group; the preferred text when the table is empty.
QString DefaultGeneratedGroup(Db& db, const QString& preferred);

// The date of a new voucher: today when the latest voucher of the current
// period is of this month, else that latest date; the period's first day
// when the period has no voucher.
QDate DefaultVoucherDate(Db& db, const QDate& today = QDate::currentDate());

}  // namespace qb::voucher
