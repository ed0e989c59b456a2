#include "voucher/rules/group_rules.h"

#include "common/messages.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "voucher/rules/rule_messages.h"
#include "voucher/store/voucher_settings.h"
#include "voucher/voucher_groups.h"

#include <array>
#include <optional>

namespace qb::voucher {

QString PendingMessage;
bool OffBalanceVoucher = false;

void ReportRuleMessage(const QString& text, bool collect) {
    if (!collect) {
        common::ShowInfo(text);
        return;
    }
    PendingMessage = PendingMessage.isEmpty() ? text : PendingMessage + QStringLiteral("\r\n") + text;
}

namespace {

// The six range lists of the group; nullopt when the group is not in the
// table.  A column the set lacks reads as blank, so its rule is skipped.
std::optional<std::array<QString, kRangeRuleCount>> readRules(Db& db, const QString& group) {
    QStringList cols;
    for (int r = 0; r < kRangeRuleCount; ++r) {
        const QString c = QString::fromUtf8(RangeColumn(r));
        cols << (db.columnExists("GLVchGroup", c) ? c : QStringLiteral("NULL"));
    }
    auto q = db.prepare(QStringLiteral("SELECT %1 FROM GLVchGroup WHERE FGroup = ?").arg(cols.join(", ")));
    if (!q) {
        ClearCurrentError();
        return std::nullopt;
    }
    q->bind(1, group);
    auto more = q->next();
    if (!more || !*more) {
        ClearCurrentError();
        return std::nullopt;
    }
    std::array<QString, kRangeRuleCount> lists;
    for (int r = 0; r < kRangeRuleCount; ++r)
        lists[std::size_t(r)] = q->getText(r).trimmed();
    return lists;
}

}  // namespace

bool CheckVoucherGroupRules(Db& db, const VoucherHeader& header, const std::vector<VoucherEntry>& entries,
                            bool collect) {
    if (collect)
        PendingMessage.clear();
    const auto rules = readRules(db, header.FGroup);
    if (!rules)
        return true;
    const QString name = QStringLiteral("凭证(") + header.FGroup + QLatin1Char('-') + QString::number(header.FNum);
    const QString crlf = QStringLiteral("\r\n");
    auto debitSide = [](const VoucherEntry& e) { return !e.FDebit.isZero(); };
    auto creditSide = [](const VoucherEntry& e) { return !e.FCredit.isZero(); };
    auto anySide = [](const VoucherEntry&) { return true; };
    using Side = bool (*)(const VoucherEntry&);
    const Side sides[kRangeRuleCount] = {debitSide, creditSide, anySide, debitSide, creditSide, anySide};

    for (int r = 0; r < kRangeRuleCount; ++r) {
        const QString& list = (*rules)[std::size_t(r)];
        if (list.isEmpty())
            continue;
        const bool mustHave = r == kDebitMust || r == kCreditMust || r == kEitherMust;
        if (mustHave) {
            bool found = false;
            for (const VoucherEntry& e : entries)
                found = found || (sides[r](e) && IsAccountInRangeList(e.FAcctID, list));
            if (!found) {
                ReportRuleMessage(name + QStringLiteral(") 不符合") + crlf + RangeCaption(r) +
                                      QLatin1Char('(') + list + QStringLiteral(")的限制"),
                                  collect);
                return false;
            }
        } else {
            for (const VoucherEntry& e : entries) {
                if (sides[r](e) && IsAccountInRangeList(e.FAcctID, list)) {
                    ReportRuleMessage(name + QStringLiteral(") 包括科目(") + e.FAcctID + QLatin1Char(')') + crlf +
                                          QStringLiteral("不符合 ") + RangeCaption(r) + QLatin1Char('(') + list +
                                          QStringLiteral(")的限制"),
                                      collect);
                    return false;
                }
            }
        }
    }
    if (ReadVoucherSettings(db).symmetry && !OffBalanceVoucher) {
        // An entry without a debit counts as a credit-side entry, also one
        // with both amounts zero.
        bool debit = false, credit = false;
        for (const VoucherEntry& e : entries)
            (e.FDebit.isZero() ? credit : debit) = true;
        if (!debit) {
            ReportRuleMessage(name + QStringLiteral(")无借方"), collect);
            return false;
        }
        if (!credit) {
            ReportRuleMessage(name + QStringLiteral(")无贷方"), collect);
            return false;
        }
    }
    return true;
}

void ReadStoredVoucherAmounts(Db& db, int period, const QString& group, int number, VoucherHeader& header,
                              std::vector<VoucherEntry>& entries) {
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
    while (q->next().valueOr(false)) {
        if (q->getInt(0) != std::int64_t(entries.size()))
            break;  // entries follow each other from 0; a gap ends the voucher
        VoucherEntry e;
        e.FAcctID = q->getText(1);
        e.FDebit = q->getMoney(2);
        e.FCredit = q->getMoney(3);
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
