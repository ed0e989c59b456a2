/*
 * Checks one edited row of the voucher-group list and writes it into the list in memory. Both
 * checks answer with a refusal text and the field to focus, or nullopt. ApplyVoucherGroupEdit
 * tests nothing itself, so the checks must come before it; only the rename check reads the
 * database.
 */
#include "voucher/voucher_group_edit.h"

#include "common/text_helpers.h"

namespace qb::voucher {

namespace {
constexpr int kGroupNameMaxBytes = 8;
}

std::optional<GroupEditRefusal> CheckVoucherGroupEdit(const VoucherGroupList& list, int index,
                                                      VoucherGroup& group) {
    group.group = group.group.trimmed();
    if (group.group.isEmpty())
        return GroupEditRefusal{QString::fromUtf8("请输入凭证字"), -1};
    if (common::ByteLen(group.group) > kGroupNameMaxBytes)
        return GroupEditRefusal{QString::fromUtf8("凭证字长度超宽"), -1};
    for (size_t i = 0; i < list.rows.size(); ++i) {
        // The row's own old name is no duplicate; with index -1 nothing is skipped, so a new row
        // is compared with the whole list.
        if (int(i) == index)
            continue;
        if (QString::compare(list.rows[i].group.trimmed(), group.group, Qt::CaseInsensitive) == 0)
            return GroupEditRefusal{QString::fromUtf8("凭证字已经存在"), -1};
    }
    for (QString& range : group.ranges) range = range.trimmed();
    // The loop yields RangeRule values, not positions: the third one checked is rule 5,
    // kNeitherMust.
    for (int rule : kRangeCheckOrder) {
        if (!IsValidRangeList(group.ranges[size_t(rule)]))
            return GroupEditRefusal{
                QString::fromUtf8("科目范围(") + RangeCaption(rule) + QString::fromUtf8(")不正确"),
                rule};
    }
    return std::nullopt;
}

std::optional<GroupEditRefusal> CheckVoucherGroupRename(Db& db, const VoucherGroupList& list, int index,
                                                        const QString& newName) {
    if (index < 0 || index >= int(list.rows.size()))
        return std::nullopt;
    const QString old = list.rows[size_t(index)].group.trimmed();
    // A failed count gives -1, which is not 0 and so refuses; a change of case alone also counts
    // as a rename.
    if (old == newName.trimmed() || CountVouchersOfGroup(db, old) == 0)
        return std::nullopt;
    return GroupEditRefusal{QString::fromUtf8(kUsedGroupRenameText), -1};
}

void ApplyVoucherGroupEdit(VoucherGroupList& list, int index, const VoucherGroup& group) {
    if (index >= 0 && index < int(list.rows.size())) {
        list.rows[size_t(index)] = group;
    } else {
        list.rows.push_back(group);
        list.selected = int(list.rows.size()) - 1;
    }
    list.mark = QStringLiteral("M");
}

}  // namespace qb::voucher
