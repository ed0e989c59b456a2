#include "cashier/reconciliation.h"

#include "common/date_helpers.h"
#include "db/calendar.h"
#include "platform/sql/db.h"

#include <QSet>

#include <algorithm>
#include <cstdlib>

namespace qb::cashier {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

QString plain(Money m) {
    // A plain decimal number without grouping: "500", "-500", "12.5".
    QString t = m.toString(4);
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    t.remove(QLatin1Char(','));
    return t;
}

const char kByKey[] = " WHERE FAcctID = ? AND FCyID = ? AND FDate = ? AND FOrderID = ?";

Params keyParams(const StatementKey& k) {
    return {k.account, k.currency, k.date, k.order};
}

const char* table(ReconList list) {
    return list == ReconList::Journal ? "TRBankJnl" : "TRBankChkNote";
}

// Splits "记-12" into the group before the first "-" and the number after it.
void splitVoucher(const QString& text, QString* group, int* number) {
    const int dash = text.indexOf(QLatin1Char('-'));
    *group = text.left(dash);
    *number = text.mid(dash + 1).trimmed().toInt();
}

}  // namespace

QString ReconRow::voucherText() const {
    if (group.isEmpty())
        return QString();
    return group + QStringLiteral("-") + (number.isMissing() ? QString() : number.toText());
}

BankReconciliation::BankReconciliation(Db& db) : m_db(db) {}

BankReconciliation::Key BankReconciliation::keyOf(ReconList list, const StatementKey& k) {
    // The stored texts as loaded (shared, not copied): a row comes back from
    // the table with the same letters.
    return {int(list), k.account, k.currency, k.date, k.order};
}

Result<void> BankReconciliation::load(const QString& account, bool includeReconciled, const ReconOrders& orders) {
    m_account = account;
    m_include = includeReconciled;
    m_orders = orders;
    return reload();
}

Result<void> BankReconciliation::reload() {
    for (ReconList list : {ReconList::Journal, ReconList::Statement})
        if (auto r = loadList(list); !r)
            return r;
    return {};
}

Result<void> BankReconciliation::loadList(ReconList list) {
    const bool journal = list == ReconList::Journal;
    QString sql = journal ? QStringLiteral("SELECT FAcctID, FCyID, FDate, FOrderID, FSettleDate, FSettleCode, FSettleNo, "
                                           "FDebit, FCredit, FGroup, FNum, FEntryID, NULL, 0, "
                                           "IFNULL(FChecked, 0), IFNULL(FAutoChecked, 0), FCheckedDate FROM TRBankJnl")
                          : QStringLiteral("SELECT FAcctID, FCyID, FDate, FOrderID, NULL, FSettleCode, FSettleNo, "
                                           "CASE WHEN FDC = 'D' THEN FAmount ELSE 0 END, "
                                           "CASE WHEN FDC = 'D' THEN 0 ELSE FAmount END, FVGroup, FVNum, FVEntryID, "
                                           "FVPeriod, FBalance, IFNULL(FChecked, 0), IFNULL(FAutoChecked, 0), "
                                           "FCheckedDate FROM TRBankChkNote");
    sql += QStringLiteral(" WHERE FAcctID = ?");
    if (!m_include)
        sql += QStringLiteral(" AND IFNULL(FChecked, 0) = 0 AND IFNULL(FAutoChecked, 0) = 0");
    // The orders come from the sorter's item map, never from typed text.
    sql += QStringLiteral(" ORDER BY ") + (journal ? m_orders.journal : m_orders.statement) +
           QStringLiteral(", rowid");
    auto q = m_db.prepare(sql);
    if (!q)
        return q.error();
    q->bind(1, m_account);
    std::vector<ReconRow> rows;
    // The list stays loaded while the window is open: room for its rows
    // only, counted first, rather than a doubling vector's spare half.
    QString counted = QStringLiteral("SELECT count(*) FROM %1 WHERE FAcctID = ?").arg(QLatin1String(table(list)));
    if (!m_include)
        counted += QStringLiteral(" AND IFNULL(FChecked, 0) = 0 AND IFNULL(FAutoChecked, 0) = 0");
    if (auto n = m_db.scalar(counted, {m_account}); n && n->toInt() > 0)
        rows.reserve(std::size_t(n->toInt()));
    // Account, currency, settlement code and voucher group repeat from row to
    // row: one shared copy of each text.
    QSet<QString> texts;
    auto shared = [&texts](const QString& t) {
        auto it = texts.constFind(t);
        return it != texts.cend() ? *it : *texts.insert(t);
    };
    auto walked = q->forEach([&] {
        ReconRow r;
        r.key = {shared(q->getText(0)), shared(q->getText(1)), q->getDate(2), int(q->getInt(3))};
        r.settleDate = q->getDate(4);
        r.settleCode = shared(q->getText(5));
        r.settleNo = q->getText(6);
        r.debit = q->getMoney(7);
        r.credit = q->getMoney(8);
        if (journal && !r.debit.isZero())
            r.credit = Money();  // the credit column is shown only without a debit
        r.group = shared(q->getText(9).trimmed());
        r.number = q->value(10);
        r.entry = q->value(11);
        r.period = q->value(12);
        r.balance = q->getMoney(13);
        r.storedMark = ReconciliationMark(q->getBool(14), q->getBool(15));
        r.mark = r.storedMark;
        r.checkedDate = q->getDate(16);
        if (auto p = m_provisional.find(keyOf(list, r.key)); p != m_provisional.end()) {
            r.mark = QStringLiteral("*");
            r.provisional = true;
        }
        rows.push_back(std::move(r));
    });
    if (!walked)
        return walked.error();
    m_rows[int(list)] = std::move(rows);
    return {};
}

BankReconciliation::Toggle BankReconciliation::toggle(ReconList list, int row) {
    auto& rows = m_rows[int(list)];
    if (row < 0 || row >= int(rows.size()))
        return Toggle::Nothing;
    ReconRow& r = rows[size_t(row)];
    if (r.mark == QLatin1String("*"))
        return Toggle::AskReleaseAuto;
    r.mark = r.mark == QLatin1String("**") ? QString() : QStringLiteral("**");
    m_modified = true;
    return Toggle::Done;
}

void BankReconciliation::releaseAuto(ReconList list, int row) {
    auto& rows = m_rows[int(list)];
    if (row < 0 || row >= int(rows.size()))
        return;
    ReconRow& r = rows[size_t(row)];
    if (r.provisional) {
        m_provisional.erase(keyOf(list, r.key));
        r.provisional = false;
    }
    r.mark.clear();
    m_modified = true;
}

BankReconciliation::ManualCheck BankReconciliation::checkManual() const {
    ManualCheck c;
    const auto& jr = m_rows[0];
    const auto& sr = m_rows[1];
    if (jr.empty() || sr.empty())
        return c;
    Money jd, jc, sd, sc;
    int journalMarked = 0, statementMarked = 0;
    for (const ReconRow& r : jr)
        if (r.mark == QLatin1String("**")) {
            ++journalMarked;
            jd += r.debit;
            jc += r.credit;
        }
    for (const ReconRow& r : sr)
        if (r.mark == QLatin1String("**")) {
            ++statementMarked;
            sd += r.debit;
            sc += r.credit;
        }
    c.kind = ManualCheck::Kind::Refused;
    if (journalMarked == 0) {
        c.message = u(kNoJournalMarkedText);
        return c;
    }
    if (statementMarked == 0 && journalMarked <= 1) {
        c.message = u(kNeedTwoJournalRowsText);
        return c;
    }
    if (statementMarked > 0) {
        if (jd - jc == sc - sd) {
            c.kind = ManualCheck::Kind::Ask;
            c.message = u(kAskManualMatchText);
            return c;
        }
        c.message = u("银行日记账借方合计：") + plain(jd) + QStringLiteral("\n") + u("银行日记账贷方合计：") +
                    plain(jc) + QStringLiteral("\n") + u("银行日记账借方合计减贷方合计：") + plain(jd - jc) +
                    QStringLiteral("     \n") + u("银行对账单借方合计：") + plain(sd) + QStringLiteral("\n") +
                    u("银行对账单贷方合计：") + plain(sc) + QStringLiteral("\n") +
                    u("银行对账单贷方合计减借方合计：") + plain(sc - sd) + QStringLiteral("     \n");
        return c;
    }
    if (jd != jc) {
        c.message = u("银行日记账借方合计：") + plain(jd) + u("不等于贷方合计：") + plain(jc);
        return c;
    }
    c.kind = ManualCheck::Kind::Ask;
    c.message = u(kAskJournalOffsetText);
    return c;
}

Result<BankReconciliation::Confirmed> BankReconciliation::confirmManual(const QDate& checkDate) {
    Confirmed out;
    {
        WriteTransaction tx(m_db);
        if (!tx.active())
            return tx.beginError();
        bool linked = false;
        QString group;
        int number = 0;
        Value entry;
        const auto& jr = m_rows[0];
        for (size_t i = 0; i < jr.size(); ++i) {
            const ReconRow& r = jr[i];
            if (r.mark != QLatin1String("**"))
                continue;
            Params p{checkDate};
            for (const Value& v : keyParams(r.key))
                p.push_back(v);
            auto n = m_db.exec(QStringLiteral("UPDATE TRBankJnl SET FChecked = 1, FCheckedDate = ?") +
                                   QLatin1String(kByKey),
                               p);
            if (!n)
                return n.error();
            if (*n == 0) {
                tx.rollback();
                out.message = u("列表1中第") + QString::number(i + 1) + u("行，在银行日记账库中不存在！") +
                              u("当日序号：") + QString::number(r.key.order);
                return out;
            }
            linked = !r.group.isEmpty();
            if (linked) {
                splitVoucher(r.voucherText(), &group, &number);
                entry = r.entry;
            }
        }
        const auto& sr = m_rows[1];
        for (size_t i = 0; i < sr.size(); ++i) {
            const ReconRow& r = sr[i];
            if (r.mark != QLatin1String("**"))
                continue;
            QString sql = QStringLiteral("UPDATE TRBankChkNote SET FChecked = 1, FCheckedDate = ?, FVPeriod = ?");
            Params p{checkDate, db::PeriodOfDate(m_db, r.key.date)};
            if (linked) {
                sql += QStringLiteral(", FVGroup = ?, FVNum = ?, FVEntryID = ?");
                p.push_back(group);
                p.push_back(number);
                p.push_back(entry.isMissing() ? Value::null() : entry);
            }
            for (const Value& v : keyParams(r.key))
                p.push_back(v);
            auto n = m_db.exec(sql + QLatin1String(kByKey), p);
            if (!n)
                return n.error();
            if (*n == 0) {
                tx.rollback();
                out.message = u("列表2中第") + QString::number(i + 1) + u("行，在银行对账单库中不存在！") +
                              u("银行账号：") + r.key.account + u(" 币别：") + r.key.currency + u(" 日期：") +
                              common::FormatDate(r.key.date) + u(" 序号") + QString::number(r.key.order);
                return out;
            }
        }
        if (auto c = tx.commit(); !c)
            return c.error();
    }
    out.ok = true;
    m_modified = true;
    if (auto r = reload(); !r)
        return r.error();
    return out;
}

QString BankReconciliation::autoMatchText(int pairs) {
    if (pairs == 0)
        return u(kNoAutoPairText);
    return u("成功对账 ") + QString::number(pairs) + u(" 对对账单记录。");
}

Result<int> BankReconciliation::autoMatch(const AutoMatchSettings& s) {
    auto& jr = m_rows[0];
    auto& sr = m_rows[1];
    if (jr.empty() || sr.empty())
        return 0;
    // The candidates: unmarked statement lines, by currency, direction and
    // amount, each bucket in key order (date, order number).
    struct Bucket {
        std::vector<size_t> lines;
    };
    using BucketKey = std::tuple<QString, bool, std::int64_t>;
    auto bucketKey = [](const QString& currency, bool debit, Money amount) {
        return BucketKey(currency.toUpper(), debit, amount.raw());
    };
    std::map<BucketKey, Bucket> buckets;
    for (size_t i = 0; i < sr.size(); ++i) {
        const ReconRow& r = sr[i];
        if (!r.mark.isEmpty() || !r.storedMark.isEmpty())
            continue;
        if (s.endDate.isValid() && r.key.date > s.endDate)
            continue;
        const bool debit = !r.debit.isZero();
        buckets[bucketKey(r.key.currency, debit, debit ? r.debit : r.credit)].lines.push_back(i);
    }
    for (auto& [k, b] : buckets)
        std::stable_sort(b.lines.begin(), b.lines.end(), [&](size_t a, size_t c) {
            return std::tie(sr[a].key.date, sr[a].key.order) < std::tie(sr[c].key.date, sr[c].key.order);
        });

    std::map<QDate, int> periods;
    auto periodOf = [&](const QDate& d) {
        auto it = periods.find(d);
        if (it == periods.end())
            it = periods.emplace(d, db::PeriodOfDate(m_db, d)).first;
        return it->second;
    };
    int pairs = 0;
    for (ReconRow& j : jr) {
        if (!j.mark.isEmpty() || !j.storedMark.isEmpty())
            continue;
        if (s.endDate.isValid() && j.key.date > s.endDate)
            continue;
        if (s.sameSettleDate && !j.settleDate.isValid())
            continue;
        // A receipt pairs with a line the bank credited, a payment with one
        // it debited.
        const bool receipt = !j.debit.isZero();
        auto b = buckets.find(bucketKey(j.key.currency, !receipt, receipt ? j.debit : j.credit));
        if (b == buckets.end())
            continue;
        const QString code = j.settleCode.trimmed();
        const QString number = j.settleNo.trimmed();
        for (auto it = b->second.lines.begin(); it != b->second.lines.end(); ++it) {
            ReconRow& line = sr[*it];
            if (s.withinDays && std::abs(j.key.date.daysTo(line.key.date)) > s.days)
                continue;
            if (s.sameSettleCode) {
                const QString lc = line.settleCode.trimmed();
                if (code.isEmpty() ? !(lc.isEmpty() || lc == u(kNoSettleCodeText)) : lc != code)
                    continue;
            }
            if (s.sameSettleNo && line.settleNo.trimmed() != number)
                continue;
            if (s.sameSettleDate && line.key.date != j.settleDate)
                continue;
            j.mark = QStringLiteral("*");
            j.provisional = true;
            line.mark = QStringLiteral("*");
            line.provisional = true;
            line.period = periodOf(j.key.date);
            if (!j.group.isEmpty()) {
                line.group = j.group;
                line.number = j.number;
                line.entry = j.entry;
            }
            m_provisional[keyOf(ReconList::Journal, j.key)] = nullptr;
            m_provisional[keyOf(ReconList::Statement, line.key)] =
                std::make_unique<Link>(Link{line.group, line.number, line.entry, line.period});
            b->second.lines.erase(it);
            ++pairs;
            break;
        }
    }
    if (pairs > 0)
        m_modified = true;
    return pairs;
}

void BankReconciliation::eraseByDate(const QDate& from, const QDate& to) {
    for (ReconList list : {ReconList::Journal, ReconList::Statement})
        for (ReconRow& r : m_rows[int(list)])
            if (!r.mark.isEmpty() && r.checkedDate.isValid() && r.checkedDate >= from && r.checkedDate <= to)
                r.mark.clear();
    m_modified = true;
}

void BankReconciliation::eraseSelected(const std::set<int>& journalRows, const std::set<int>& statementRows) {
    for (ReconList list : {ReconList::Journal, ReconList::Statement}) {
        auto& rows = m_rows[int(list)];
        for (int i : list == ReconList::Journal ? journalRows : statementRows)
            if (i >= 0 && i < int(rows.size())) {
                ReconRow& r = rows[size_t(i)];
                if (r.provisional) {
                    m_provisional.erase(keyOf(list, r.key));
                    r.provisional = false;
                }
                r.mark.clear();
            }
    }
    m_modified = true;
}

Result<void> BankReconciliation::save(const QDate& checkDate) {
    WriteTransaction tx(m_db);
    if (!tx.active())
        return tx.beginError();
    // This window's pairs become final where their rows are still open; a
    // row another workstation reconciled or deleted meanwhile is left alone.
    for (const auto& [key, link] : m_provisional) {
        const ReconList list = ReconList(std::get<0>(key));
        const StatementKey rowKey{std::get<1>(key), std::get<2>(key), std::get<3>(key), std::get<4>(key)};
        static const Link noLink;
        const Link& r = link ? *link : noLink;
        QString sql = QStringLiteral("UPDATE %1 SET FChecked = 0, FAutoChecked = 1, FCheckedDate = ?")
                          .arg(QLatin1String(table(list)));
        Params p{checkDate};
        if (list == ReconList::Statement) {
            sql += QStringLiteral(", FVPeriod = ?");
            p.push_back(r.period);
            if (!r.group.isEmpty()) {
                sql += QStringLiteral(", FVGroup = ?, FVNum = ?, FVEntryID = ?");
                p.push_back(r.group);
                p.push_back(r.number);
                p.push_back(r.entry);
            }
        }
        for (const Value& v : keyParams(rowKey))
            p.push_back(v);
        if (auto n = m_db.exec(sql + QLatin1String(kByKey) +
                                   QStringLiteral(" AND IFNULL(FChecked, 0) = 0 AND IFNULL(FAutoChecked, 0) = 0"),
                               p);
            !n)
            return n.error();
    }
    // Every other changed mark.
    for (ReconList list : {ReconList::Journal, ReconList::Statement}) {
        const QString t = QLatin1String(table(list));
        for (const ReconRow& r : m_rows[int(list)]) {
            if (r.provisional || r.mark == r.storedMark)
                continue;
            Result<int> n = 0;
            if (r.mark.isEmpty()) {
                n = m_db.exec(QStringLiteral("UPDATE %1 SET FCheckedDate = NULL, FChecked = 0, FAutoChecked = 0").arg(t) +
                                  QLatin1String(kByKey),
                              keyParams(r.key));
            } else {
                const bool manual = r.mark == QLatin1String("**");
                Params p{checkDate, manual, !manual};
                for (const Value& v : keyParams(r.key))
                    p.push_back(v);
                n = m_db.exec(QStringLiteral("UPDATE %1 SET FCheckedDate = CASE WHEN IFNULL(FChecked, 0) = 0 AND "
                                             "IFNULL(FAutoChecked, 0) = 0 THEN ? ELSE FCheckedDate END, "
                                             "FChecked = ?, FAutoChecked = ?")
                                      .arg(t) +
                                  QLatin1String(kByKey),
                              p);
            }
            if (!n)
                return n.error();
        }
    }
    if (auto c = tx.commit(); !c)
        return c.error();
    m_provisional.clear();
    m_modified = false;
    return {};
}

void BankReconciliation::cancel() {
    m_provisional.clear();
    for (auto& rows : m_rows)
        for (ReconRow& r : rows) {
            r.mark = r.storedMark;
            r.provisional = false;
        }
    m_modified = false;
}

}  // namespace qb::cashier
