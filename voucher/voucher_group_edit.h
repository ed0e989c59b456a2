#pragma once
// The voucher-group list as the windows that edit it hold it: structured
// rows, the selected row and the mark of the latest edit ("M" a row added or
// changed, "D" a row deleted, "S" a row moved; empty: not edited).  The edit
// window (dlgEditCy, voucher-group page) checks one row and writes it in.

#include "voucher/voucher_groups.h"

#include <QString>
#include <optional>
#include <vector>

namespace qb::voucher {

struct VoucherGroupList {
    std::vector<VoucherGroup> rows;
    int selected = -1;
    QString mark;
};

// Why an edited row is refused, and the field to put the focus on: -1 the
// name, otherwise the RangeRule of the refused range.
struct GroupEditRefusal {
    QString text;
    int field = -1;
};

// The order in which the edit page checks the range boxes (and shows them).
inline constexpr int kRangeCheckOrder[kRangeRuleCount] = {kDebitMust,   kCreditMust,
                                                          kNeitherMust, kEitherMust,
                                                          kDebitMustNot, kCreditMustNot};

// Trims the name and the ranges of `group` and checks them for row `index`
// of the list (-1 for a new row): "请输入凭证字" (blank name), "凭证字长度超宽"
// (more than 8 GBK bytes), "凭证字已经存在" (the name of another row, without
// regard to case), then each range in kRangeCheckOrder:
// "科目范围(<caption>)不正确".  nullopt when the row is accepted.
std::optional<GroupEditRefusal> CheckVoucherGroupEdit(const VoucherGroupList& list, int index,
                                                      VoucherGroup& group);

inline constexpr char kUsedGroupRenameText[] = "该凭证字已经使用,不能修改凭证字!";

// A stored group that vouchers carry keeps its name: they would be left
// under a name no group has, outside its rules and out of the entry
// window's list.  For row `index` (-1: a new row, never refused) renamed to
// `newName`: kUsedGroupRenameText when the row's present name
// differs (after trimming) and vouchers carry it; a read error counts as
// carried.  nullopt when the name may change.
std::optional<GroupEditRefusal> CheckVoucherGroupRename(Db& db, const VoucherGroupList& list, int index,
                                                        const QString& newName);

// Writes an accepted row: over row `index`, or appended and selected when
// index is -1 (or outside the list); the mark becomes "M".
void ApplyVoucherGroupEdit(VoucherGroupList& list, int index, const VoucherGroup& group);

}  // namespace qb::voucher
