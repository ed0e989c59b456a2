/*
 * Checks a voucher against the account lists of its group and reports the first breach.
 * LoadGroupRules fetches the lists, GroupRuleViolation compares them with the entries without
 * touching the database, and CheckVoucherGroupRules joins the two. PendingMessage and
 * OffBalanceVoucher are globals shared with the callers: the second must be set before a check,
 * the first read after a collecting one. Stored vouchers are read back into a header and entries
 * and then take the same path.
 */
#include "voucher/rules/group_rules.h"

#include "common/messages.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"
#include "voucher/rules/rule_messages.h"
#include "voucher/store/voucher_settings.h"
#include "voucher/voucher_groups.h"


namespace qb::voucher {

QString PendingMessage;
// The check here only reads this flag and does not reset it, so a caller going through several
// vouchers must set it anew for each.
bool OffBalanceVoucher = false;

void ReportRuleMessage(const QString& text, bool collect) {
    if (!collect) {
        common::ShowInfo(text);
        return;
    }
    // Appending matters only for texts reported within one check. The group check and the
    // counter-account check each empty PendingMessage first when collecting, so a caller running
    // both must copy the first text before starting the second.
    PendingMessage = PendingMessage.isEmpty() ? text : PendingMessage + QStringLiteral("\r\n") + text;
}

Result<std::optional<GroupRangeLists>> LoadGroupRules(Db& db, const QString& group) {
    // All columns are selected because naming one that the table lacks would make the statement
    // fail; the loop below looks each one up instead.
    auto q = db.prepare(QStringLiteral("SELECT * FROM GLVchGroup WHERE FGroup = ?"));
    if (!q)
        return q.error();
    q->bind(1, group);
    auto more = q->next();
    if (!more)
        return more.error();
    if (!*more)
        return std::optional<GroupRangeLists>();
    GroupRangeLists lists;
    for (int r = 0; r < kRangeRuleCount; ++r) {
        const int c = q->columnIndex(QString::fromUtf8(RangeColumn(r)));
        if (c >= 0)
            lists[std::size_t(r)] = q->getText(c).trimmed();
    }
    return std::optional<GroupRangeLists>(std::move(lists));
}

QString GroupRuleViolation(const std::optional<GroupRangeLists>& rules, bool symmetry, bool offBalance,
                           const VoucherHeader& header, const std::vector<VoucherEntry>& entries) {
    if (!rules)
        return {};
    // The bracket is left open on purpose: each message below begins with the closing one.
    const QString name = QStringLiteral("凭证(") + header.FGroup + QLatin1Char('-') + QString::number(header.FNum);
    const QString crlf = QStringLiteral("\r\n");
    auto debitSide = [](const VoucherEntry& e) { return !e.FDebit.isZero(); };
    auto creditSide = [](const VoucherEntry& e) { return !e.FCredit.isZero(); };
    auto anySide = [](const VoucherEntry&) { return true; };
    using Side = bool (*)(const VoucherEntry&);
    // Indexed by rule number, so the order must match that of RangeColumn and RangeCaption.
    const Side sides[kRangeRuleCount] = {debitSide, creditSide, anySide, debitSide, creditSide, anySide};

    for (int r = 0; r < kRangeRuleCount; ++r) {
        const QString& list = (*rules)[std::size_t(r)];
        if (list.isEmpty())
            continue;
        // A "must" rule needs one matching entry anywhere, while the others fail at the first
        // match. If the list covers 1001, a voucher debiting 1002 and crediting 1001 breaks the
        // debit "must" rule but meets the credit one. A voucher without entries breaks any "must"
        // rule that has a list.
        const bool mustHave = r == kDebitMust || r == kCreditMust || r == kEitherMust;
        if (mustHave) {
            bool found = false;
            for (const VoucherEntry& e : entries)
                found = found || (sides[r](e) && IsAccountInRangeList(e.FAcctID, list));
            if (!found)
                return name + QStringLiteral(") 不符合") + crlf + RangeCaption(r) + QLatin1Char('(') + list +
                       QStringLiteral(")的限制");
        } else {
            for (const VoucherEntry& e : entries) {
                if (sides[r](e) && IsAccountInRangeList(e.FAcctID, list))
                    return name + QStringLiteral(") 包括科目(") + e.FAcctID + QLatin1Char(')') + crlf +
                           QStringLiteral("不符合 ") + RangeCaption(r) + QLatin1Char('(') + list +
                           QStringLiteral(")的限制");
            }
        }
    }
    if (symmetry && !offBalance) {
        // An entry without a debit counts as a credit-side entry, also one
        // with both amounts zero.
        bool debit = false, credit = false;
        // An entry with both amounts filled counts as debit only. A voucher without entries sets
        // neither flag and is reported as lacking a debit.
        for (const VoucherEntry& e : entries)
            (e.FDebit.isZero() ? credit : debit) = true;
        if (!debit)
            return name + QStringLiteral(")无借方");
        if (!credit)
            return name + QStringLiteral(")无贷方");
    }
    return {};
}

bool CheckVoucherGroupRules(Db& db, const VoucherHeader& header, const std::vector<VoucherEntry>& entries,
                            bool collect) {
    if (collect)
        PendingMessage.clear();
    // A group that cannot be read passes, as a group missing from the table.
    auto rules = LoadGroupRules(db, header.FGroup);
    if (!rules)
        ClearCurrentError();
    // The outer test is for a failed read, the inner one for a group without a row. Both leave
    // before the side test, so symmetry is not asked of such a voucher.
    if (!rules || !*rules)
        return true;
    const QString violation =
        GroupRuleViolation(*rules, ReadVoucherSettings(db).symmetry, OffBalanceVoucher, header, entries);
    if (violation.isEmpty())
        return true;
    ReportRuleMessage(violation, collect);
    return false;
}

void ReadStoredVoucherAmounts(Db& db, int period, const QString& group, int number, VoucherHeader& header,
                              std::vector<VoucherEntry>& entries) {
    // The key is filled in before the query, so the header names the voucher even when its entries
    // cannot be read.
    header.FPeriod = period;
    header.FGroup = group;
    header.FNum = number;
    entries.clear();
    auto q = db.prepare("SELECT FEntryID, FAcctID, FDebit, FCredit FROM GLVch "
                        "WHERE FPeriod = ? AND FGroup = ? AND FNum = ? ORDER BY FEntryID");
    if (!q) {
        ClearCurrentError();
        return;
    }
    q->bind(1, period).bind(2, group).bind(3, number);
    // A read error ends the loop like the last row does, and the entries read so far are kept.
    while (q->next().valueOr(false)) {
        // Entry numbers 0, 1, 3 give two entries; a voucher starting at 1 gives none.
        if (q->getInt(0) != std::int64_t(entries.size()))
            break;  // entries follow each other from 0; a gap ends the voucher
        VoucherEntry e;
        // The arguments must follow the column order of the SELECT, starting after FEntryID. The
        // other fields are not loaded, so these entries serve for checks and not for saving back.
        ReadColumns(*q, 1, e.FAcctID, e.FDebit, e.FCredit);
        entries.push_back(std::move(e));
    }
    ClearCurrentError();
}

bool CheckStoredVoucherGroupRules(Db& db, int period, const QString& group, int number, bool collect) {
    VoucherHeader header;
    std::vector<VoucherEntry> entries;
    ReadStoredVoucherAmounts(db, period, group, number, header, entries);
    return CheckVoucherGroupRules(db, header, entries, collect);
}

}  // namespace qb::voucher
