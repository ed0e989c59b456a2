/*
 * Tests the accounts of a voucher against the restriction rows of GLAcctCheck and words the first
 * conflict for the user. Each check reads the rows afresh and hands them to a comparison that does
 * not touch the database. The resulting text goes to ReportRuleMessage, which shows or collects
 * it. A stored voucher takes the same path once its amounts are read back. The test for account
 * characters stands apart: it needs no table and shows its message itself.
 */
#include "voucher/rules/counter_accounts.h"

#include "common/messages.h"
#include "common/text_helpers.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "voucher/rules/group_rules.h"
#include "voucher/rules/rule_messages.h"
#include "voucher/voucher_groups.h"

namespace qb::voucher {

Result<std::vector<AcctCheckRow>> LoadAcctCheckRows(Db& db) {
    std::vector<AcctCheckRow> rows;
    if (!db.tableExists("GLAcctCheck"))
        return rows;
    auto q = db.prepare("SELECT FAcct, FValid, FInValid FROM GLAcctCheck ORDER BY FID");
    if (!q)
        return q.error();
    if (auto r = q->forEach([&] {
            rows.push_back({q->getText(0).trimmed(), q->getText(1).trimmed(), q->getText(2).trimmed()});
        });
        !r)
        return r.error();
    return rows;
}

// Without rows CounterAccountViolation finds nothing, so a failed read lets the voucher pass just
// as a missing table does.
std::vector<AcctCheckRow> ReadAcctCheckRows(Db& db) {
    auto rows = LoadAcctCheckRows(db);
    if (!rows) {
        ClearCurrentError();
        return {};
    }
    return std::move(*rows);
}

namespace {

// Tests the accounts of one side against those of the other; the message of
// the first violation, empty when none.
QString firstViolation(const std::vector<AcctCheckRow>& rows, const std::vector<VoucherEntry>& entries,
                       bool debitFirst) {
    // Any amount other than zero counts, negative ones included. An entry with both amounts zero
    // is on neither side and is not tested; one with both filled is on both and is also paired
    // with itself.
    auto onSide = [](const VoucherEntry& e, bool debit) { return debit ? !e.FDebit.isZero() : !e.FCredit.isZero(); };
    for (const VoucherEntry& a : entries) {
        if (!onSide(a, debitFirst))
            continue;
        for (const VoucherEntry& c : entries) {
            if (!onSide(c, !debitFirst))
                continue;
            for (const AcctCheckRow& row : rows) {
                if (!IsAccountInRangeList(a.FAcctID, row.FAcct))
                    continue;
                // With FAcct covering 1001 and FValid covering just 2001, a debit on 1001 rejects
                // a credit on 3001. When several rows cover an account, the other side must
                // satisfy each of them.
                if (!row.FValid.isEmpty() && !IsAccountInRangeList(c.FAcctID, row.FValid))
                    return QStringLiteral("科目") + c.FAcctID + QStringLiteral("不在") + a.FAcctID +
                           QStringLiteral("的合法对方科目范围(") + row.FValid + QStringLiteral(")之内");
                if (!row.FInValid.isEmpty() && IsAccountInRangeList(c.FAcctID, row.FInValid))
                    return QStringLiteral("科目") + c.FAcctID + QStringLiteral("在") + a.FAcctID +
                           QStringLiteral("的非法对方科目范围(") + row.FInValid + QStringLiteral(")之内");
            }
        }
    }
    return {};
}

}  // namespace

QString CounterAccountViolation(const std::vector<AcctCheckRow>& rows, const std::vector<VoucherEntry>& entries) {
    if (rows.empty())
        return {};
    // A row is applied through the account on the first side only, so the second pass is needed to
    // catch rows whose FAcct names a credit account.
    const QString violation = firstViolation(rows, entries, true);
    return violation.isEmpty() ? firstViolation(rows, entries, false) : violation;
}

bool CheckCounterAccounts(Db& db, const VoucherHeader&, const std::vector<VoucherEntry>& entries, bool collect) {
    if (collect)
        PendingMessage.clear();
    const QString violation = CounterAccountViolation(ReadAcctCheckRows(db), entries);
    if (violation.isEmpty())
        return true;
    ReportRuleMessage(violation, collect);
    return false;
}

bool CheckStoredVoucherCounterAccounts(Db& db, int period, const QString& group, int number, bool collect) {
    VoucherHeader header;
    std::vector<VoucherEntry> entries;
    ReadStoredVoucherAmounts(db, period, group, number, header, entries);
    return CheckCounterAccounts(db, header, entries, collect);
}

bool CheckEntryAccountCharacters(const std::vector<VoucherEntry>& entries) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!common::IsSingleByteText(entries[i].FAcctID)) {
            common::ShowInfo(QStringLiteral("第") + QString::number(i + 1) +
                             QStringLiteral("条凭证分录含有汉字或全角类等非法字符，请改正。"));
            return false;
        }
    }
    return true;
}

}  // namespace qb::voucher
