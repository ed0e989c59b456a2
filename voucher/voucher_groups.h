#pragma once
// Voucher groups (凭证字) and the account-range lists of their rules.
//
// A range list is text of comma-separated items; an item is an account code
// or "lower-upper".  Blanks around items, the dash and the whole list do not
// count.  A blank list means "no restriction".
//
// The group table GLVchGroup is read and rewritten here for every window that
// edits the groups (the options dialog, the group list): the windows hold
// structured rows (VoucherGroup) and show them as fixed-width lines, so a
// range list longer than its display column is never cut when stored.

#include "platform/result.h"

#include <QString>
#include <array>
#include <vector>

namespace qb {
class Db;
}

namespace qb::voucher {

// True when the range list is well formed: blank, or comma-separated items
// that are each non-blank and either a code or "lower-upper" with one dash,
// both sides non-blank and lower <= upper in ordinal (case-sensitive) order.
bool IsValidRangeList(const QString& list);

// True when the trimmed code begins with the trimmed item, ignoring case.
bool AccountStartsWith(const QString& code, const QString& item);

// True when the account code falls under the range list; a blank list
// matches every code.  A code item matches the codes that begin with it; a
// range matches the codes that begin with its upper code or lie between its
// lower and upper code in ordinal order.
bool IsAccountInRangeList(const QString& account, const QString& list);

// The six rules of a group, in the order of the table's columns.
enum RangeRule : int {
    kDebitMust = 0,      // FDRange   "借方必有"
    kCreditMust = 1,     // FCRange   "贷方必有"
    kEitherMust = 2,     // FDCRange  "借或贷必有"
    kDebitMustNot = 3,   // FNDRange  "借方必无"
    kCreditMustNot = 4,  // FNCRange  "贷方必无"
    kNeitherMust = 5,    // FNDCRange "借和贷必无"
};
inline constexpr int kRangeRuleCount = 6;

// The column of a rule and the caption that names it in messages.
const char* RangeColumn(int rule);
QString RangeCaption(int rule);

// Pre-printed form types of a group.
namespace GroupType {
constexpr int Receipt = 0;   // "收款凭证"
constexpr int Payment = 1;   // "付款凭证"
constexpr int Transfer = 2;  // "转账凭证"
constexpr int Other = 3;     // "其他凭证", also the answer for an unknown group
}  // namespace GroupType

struct VoucherGroup {
    QString group;
    std::array<QString, kRangeRuleCount> ranges;  // by RangeRule
    int type = 0;

    bool operator==(const VoucherGroup&) const = default;
};

// Widths of the display line: the name, each range and the type.
inline constexpr int kGroupNameWidth = 20;
inline constexpr int kGroupRangeWidth = 30;
inline constexpr int kGroupLineWidth = kGroupNameWidth + 7 * kGroupRangeWidth;

// The fixed-width display line: name in 20 characters, each range in 30
// (columns 21, 51, ... 171), the type as decimal text in 30 (column 201).
// Fields are padded or cut by characters.
QString VoucherGroupLine(const VoucherGroup& group);
// Reads a display line back, each field trimmed, the type as a number (0
// when it is no number).  A range cut by the line stays cut.
VoucherGroup ParseVoucherGroupLine(const QString& line);

// FGroupType of the group (Null or blank reads as 0; a read error gives 0);
// GroupType::Other when the group is not in GLVchGroup.
int GetVoucherGroupType(Db& db, const QString& group);

// The groups of GLVchGroup in list order (FOrder, then name); Null ranges
// read as blank, a Null type as 0.  A missing range column reads as blank.
Result<std::vector<VoucherGroup>> ReadVoucherGroups(Db& db);

// How many voucher rows carry the group (GLVch.FGroup); -1 on a read error.
int CountVouchersOfGroup(Db& db, const QString& group);

// A fixed-asset change method moved to another group by the rewrite.
struct MovedAlteration {
    QString alterName;
    QString oldGroup;
    QString newGroup;
};
// The notice a moved change method gives the user.
QString MovedAlterationText(const MovedAlteration& moved);

// Rewrites GLVchGroup from the rows, in order (FOrder = position from 0),
// each field trimmed, logging logFunctionId with states 1 and 3 around it.
// Then every FAAlter row whose FVchGroup names no stored group gets the
// first stored group, or "记" when the table is empty; those rows are
// returned so the caller can tell the user once its transaction is over.
// Refuses (a data error, also the current error, "凭证字“<name>”已经使用,
// 不能删除!") to drop a stored group that vouchers carry; nothing is
// written then.  Runs in one transaction (a savepoint inside the caller's).
Result<std::vector<MovedAlteration>> RewriteVoucherGroups(Db& db,
                                                          const std::vector<VoucherGroup>& groups,
                                                          const QString& logFunctionId);

}  // namespace qb::voucher
