#pragma once
// Reconciliation sorters (TRBankChkSort, TRBankChkSortItem): named orders of
// the reconciliation window's two lists, up to three keys each ascending or
// descending.  The ORDER BY texts are built from the item map below only,
// never from stored or typed text.
//
//   caption    FItemID       journal list     statement list
//   日期       FDate         FDate            FDate
//   结算方式   FSettleCode   FSettleCode      FSettleCode
//   结算号     FSettleNo     FSettleNo        FSettleNo
//   金额       FAmount       FDebit           FDC ASC, FAmount
//   结算日期   FSettleDate   FSettleDate      FDate

#include "cashier/reconciliation.h"
#include "platform/result.h"

#include <QString>
#include <array>
#include <optional>

namespace qb {
class Db;
}

namespace qb::cashier {

inline constexpr char kNewSorterText[] = "(新增排序器)";
inline constexpr char kNoSorterText[] = "(不排序)";
inline constexpr char kSorterDateClashText[] = "日期与结算日期不能同时参与排序！";
inline constexpr char kSorterMeaninglessNameText[] = "请输入符合实际意义的名称！";
inline constexpr char kSorterNoNameText[] = "请输入排序器名称！";
inline constexpr char kSorterNameTooLongText[] = "排序器名称太长，请选择合适的长度(<40)！";
inline constexpr char kSorterNameTakenText[] = "排序器名称不能相同。";
inline constexpr char kSorterKeyTwiceText[] = "关键字不能相同。";
inline constexpr char kSorterFailedText[] = "系统操作出现意外的错误，请取消退出排序器。";

// One key: the item index of BankSortKeys() (0 日期 ... 4 结算日期), -1 none.
struct SorterKey {
    int item = -1;
    bool ascending = true;
};
using SorterKeys = std::array<SorterKey, 3>;

// The FItemID of an item ("FDate" ...); empty for -1.
QString SortItemId(int item);
// The item of a stored FItemID (any letter case), -1 when unknown.
int SortItemOf(const QString& itemId);

// The two ORDER BY texts of the keys; the default order without a key.
ReconOrders OrdersOfKeys(const SorterKeys& keys);
// The stored sorter's orders (the default when it has no key or is -1).
Result<ReconOrders> SorterOrders(Db& db, int sortId);
Result<SorterKeys> SorterKeysOf(Db& db, int sortId);

// Choosing an item in a key box: 日期 beside 结算日期 (either way round) is
// refused with kSorterDateClashText.
bool SortItemClashes(const SorterKeys& keys, int position, int item);

struct SorterSave {
    bool ok = false;
    int sortId = -1;
    QString message;   // the refusal
    int focusKey = -1; // the key box of a refusal (0..2), -1 the name box
};
// Saves a new sorter (sortId -1) or the sorter sortId under the name, with
// its keys, in one transaction, after the checks in order: "(新增排序器)",
// blank, longer than 40 GBK bytes, a name another sorter has, one item in two
// keys.
SorterSave SaveSorter(Db& db, int sortId, const QString& name, const SorterKeys& keys);
// Deletes the sorter and its keys.
Result<void> DeleteSorter(Db& db, int sortId);

}  // namespace qb::cashier
