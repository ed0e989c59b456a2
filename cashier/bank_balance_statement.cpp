#include "cashier/bank_balance_statement.h"

#include "books/balances/balance_books.h"
#include "cashier/cashier_prefs.h"
#include "cashier/journal_view.h"
#include "cashier/statement_lines.h"
#include "common/date_helpers.h"
#include "db/calendar.h"
#include "db/db_utils.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>

namespace qb::cashier {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Outstanding at the date (bound twice: the date bound and the reconciled-after test).
const char kOutstanding[] = " AND FDate <= ? AND (FCheckedDate > ? OR (IFNULL(FChecked, 0) = 0 AND "
                            "IFNULL(FAutoChecked, 0) = 0))";

// Dates repeat from item to item: each is formatted once per build.
struct DateTexts {
    QDate last;
    QString text;
    const QString& of(const QDate& d) {
        if (d != last || text.isEmpty()) {
            last = d;
            text = common::FormatDate(d);
        }
        return text;
    }
};

// A text put together piece by piece in a buffer kept from row to row, then
// made a QString in one allocation.
class TextBuffer {
public:
    void clear() { m_text.clear(); }
    qsizetype size() const { return qsizetype(m_text.size()); }
    void add(QStringView s) { m_text.append(s.utf16(), size_t(s.size())); }
    void add(const TextBuffer& b) { m_text.append(b.m_text); }
    void addAscii(const char* s) { m_text.append(s, s + std::strlen(s)); }
    // A column's UTF-8 text; codes and numbers are mostly plain ASCII.
    void addUtf8(QByteArrayView bytes) {
        if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; }))
            m_text.append(bytes.begin(), bytes.end());
        else
            add(QString::fromUtf8(bytes));
    }
    void addNumber(std::int64_t n) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
        m_text.append(digits, end);
    }
    void addBlanks(qsizetype count) {
        if (count > 0)
            m_text.append(size_t(count), u' ');
    }
    // The text, with room for `spare` more characters.
    QString toString(qsizetype spare = 0) const {
        QString t(size() + spare, Qt::Uninitialized);
        std::copy(m_text.begin(), m_text.end(), reinterpret_cast<char16_t*>(t.data()));
        t.resize(size());
        return t;
    }

private:
    std::u16string m_text;
};

// Puts `count` blanks at `at`.
void insertBlanks(QString& to, qsizetype at, qsizetype count) {
    static const QString blanks(64, QLatin1Char(' '));
    while (count > 0) {
        const qsizetype n = std::min<qsizetype>(count, blanks.size());
        to.insert(at, QStringView(blanks).left(n));
        count -= n;
    }
}

// One outstanding row on one list, its text already made:
//   "    n. <date>  <code padded to 9><number>" for a statement line;
//   the same, the number padded to the longest journal number + 1, then
//   " <group>-<voucher number>" or "   (无凭证)" for a journal row.
// The longest journal number is known only when the journal has been read:
// the blanks after a journal row's number go in afterwards, at `padAt`.
struct Item {
    QString text;
    Money amount;
    qsizetype padAt = -1;
    int numberWidth = 0;
};

// The outstanding rows of one table in date and order, each put on the
// list of its side; one pass over the account's rows serves both lists.
// Journal rows (columns 5, 6 debit and credit): a debit goes to the first
// list, a credit to the second, a row with both to both.  Statement lines
// (column 5 the amount, 6 and 7 the sides): debits to the first, credits
// to the second.  `width` becomes the longest journal number.
Result<void> outstanding(Db& db, const QString& sql, const Params& params, std::vector<Item>& first,
                         std::vector<Item>& second, bool journal, DateTexts& dates, int& width) {
    auto q = db.prepare(sql);
    if (!q)
        return q.error();
    q->bindAll(params);
    static const QString noVoucher = u("   (无凭证)");
    static const QByteArray noCode = QByteArray(kNoSettleCodeText);
    const auto isBlank = [](QByteArrayView bytes) {
        return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == ' '; });
    };
    TextBuffer suffix, t;
    QByteArray groupBytes;  // the last voucher group read, as stored, and its trimmed text
    QString group;
    auto add = [&](std::vector<Item>& list, Money amount) {
        Item it;
        it.amount = amount;
        t.clear();
        t.addAscii("    ");
        t.addNumber(std::int64_t(list.size()) + 1);
        t.addAscii(". ");
        t.add(dates.of(q->getDate(0)));
        t.addAscii("  ");
        const qsizetype codeAt = t.size();
        QByteArrayView code = q->getUtf8(1);
        if (!journal && code == noCode)
            code = QByteArrayView();  // the placeholder of lines of earlier builds
        const QByteArrayView number = q->getUtf8(2);
        if (!journal && isBlank(code) && isBlank(number)) {
            // A line without settlement (a bank charge, interest) is named
            // by its summary.
            t.addUtf8(q->getUtf8(8));
            it.text = t.toString();
            list.push_back(std::move(it));
            return;
        }
        t.addUtf8(code);
        t.addBlanks(9 - (t.size() - codeAt));
        const qsizetype numberAt = t.size();
        t.addUtf8(number);
        if (journal) {
            it.padAt = t.size();
            it.numberWidth = int(t.size() - numberAt);
            width = std::max(width, it.numberWidth);
            t.add(suffix);
            it.text = t.toString(16);  // room for the blanks to come
        } else {
            it.text = t.toString();
        }
        list.push_back(std::move(it));
    };
    return q->forEach([&] {
        Money a, b;
        bool toFirst, toSecond;
        if (journal) {
            a = q->getMoney(5);
            b = q->getMoney(6);
            toFirst = !a.isZero();
            toSecond = !b.isZero();
            suffix.clear();
            if (const QByteArrayView bytes = q->getUtf8(3); bytes != groupBytes) {
                groupBytes = bytes.toByteArray();
                group = QString::fromUtf8(bytes).trimmed();
            }
            if (!group.isEmpty()) {
                suffix.addAscii(" ");
                suffix.add(group);
                suffix.addAscii("-");
                const Value num = q->value(4);
                if (num.type() == Value::Type::Int)
                    suffix.addNumber(num.toInt());
                else if (!num.isMissing())
                    suffix.add(num.toText());
            } else {
                suffix.add(noVoucher);
            }
        } else {
            a = b = q->getMoney(5);
            toFirst = q->getInt(6) != 0;
            toSecond = q->getInt(7) != 0;
        }
        if (toFirst)
            add(first, a);
        if (toSecond)
            add(second, b);
    });
}

// The balance of the journal (the statement) at the end of day d.  A day
// of a year before the current one lies before the balances kept (the
// year-end close carried that year's closing into period 1): its balance is
// the year's opening less the rows after it.
Result<Money> balanceAtEndOf(Db& db, JournalKind kind, const QString& account, const QString& currency,
                             const QDate& d, int currentYear) {
    const QDate next = d.addDays(1);
    const QDate yearStart = db::PeriodDate(db, currentYear, 1, 1);
    if (!yearStart.isValid() || next >= yearStart)
        return JournalBalanceAt(db, kind, account, currency, next, 0);
    auto opening = JournalBalanceAt(db, kind, account, currency, yearStart, 0);
    if (!opening)
        return opening.error();
    const QString amount = kind == JournalKind::Statement
                               ? QStringLiteral("CASE WHEN FDC = 'D' THEN -IFNULL(FAmount, 0) ELSE IFNULL(FAmount, 0) END")
                               : QStringLiteral("IFNULL(FDebit, 0) - IFNULL(FCredit, 0)");
    auto after = SumOfMoney(db,
                            QStringLiteral("SELECT SUM(%1) FROM %2 WHERE FAcctID = ? AND FCyID = ? AND FDate >= ? AND "
                                           "FDate < ?")
                                .arg(amount, JournalTable(kind)),
                            {account, currency, next, yearStart});
    if (!after)
        return after.error();
    return *opening - *after;
}

}  // namespace

Result<BalanceStatement> BuildBalanceStatement(Db& db, const QString& account, const QString& currency,
                                               const QDate& d) {
    BalanceStatement s;
    auto prefs = ReadCashierPrefs(db);
    if (!prefs)
        return prefs.error();
    auto startPeriod = PrefValue(db, "FStartPeriod");
    if (!startPeriod)
        return startPeriod.error();
    const QDate setStart = db::PeriodDate(db, prefs->startYear, int(startPeriod->toInt()), 1);
    if (d < setStart) {
        s.beforeSetStart = true;
        return s;
    }
    auto jb = balanceAtEndOf(db, JournalKind::Bank, account, currency, d, prefs->currentYear);
    auto sb = balanceAtEndOf(db, JournalKind::Statement, account, currency, d, prefs->currentYear);
    for (const Result<Money>* r : {&jb, &sb})
        if (!*r)
            return r->error();
    s.journalBalance = *jb;
    s.statementBalance = *sb;

    const Params params{account, currency, d, d};
    const QString where = QStringLiteral(" WHERE FAcctID = ? AND FCyID = ?") + QLatin1String(kOutstanding);
    const QString order = QStringLiteral(" ORDER BY FDate, FOrderID");
    std::vector<Item> receipts, payments, debits, credits;
    DateTexts dates;
    int width = 0;
    if (auto r = outstanding(db,
                             QStringLiteral("SELECT FDate, FSettleCode, FSettleNo, FGroup, FNum, FDebit, FCredit FROM "
                                            "TRBankJnl") +
                                 where + QStringLiteral(" AND (FDebit <> 0 OR FCredit <> 0)") + order,
                             params, receipts, payments, true, dates, width);
        !r)
        return r.error();
    if (auto r = outstanding(db,
                             QStringLiteral("SELECT FDate, FSettleCode, FSettleNo, NULL, NULL, FAmount, FDC = 'D', "
                                            "FDC = 'C', FExp FROM TRBankChkNote") +
                                 where + QStringLiteral(" AND FDC IN ('D', 'C')") + order,
                             params, debits, credits, false, dates, width);
        !r)
        return r.error();

    // The four sums are those of the items listed (the outstanding rows of
    // each side), so they are added up here rather than read again.
    auto total = [](const std::vector<Item>& items) {
        Money m;
        for (const Item& it : items)
            m += it.amount;
        return m;
    };
    s.journalDebits = total(receipts);
    s.journalCredits = total(payments);
    s.statementDebits = total(debits);
    s.statementCredits = total(credits);
    s.companyAdjusted = s.journalBalance + s.statementCredits - s.statementDebits;
    s.bankAdjusted = s.statementBalance + s.journalDebits - s.journalCredits;
    const Money diff = s.companyAdjusted - s.bankAdjusted;
    s.balanced = (diff.isNegative() ? -diff : diff).raw() < 50;

    s.rows.reserve(4 + std::max(credits.size(), receipts.size()) + std::max(debits.size(), payments.size()));
    s.rows.push_back({u("银行日记账余额："), s.journalBalance, u("银行对账单余额："), s.statementBalance});
    // Statement lines on the left, journal rows on the right, their numbers
    // padded to the longest.
    auto block = [&](const char* left, Money leftSum, const char* right, Money rightSum, std::vector<Item>& lefts,
                     std::vector<Item>& rights) {
        s.rows.push_back({u(left), leftSum, u(right), rightSum});
        const size_t n = std::max(lefts.size(), rights.size());
        for (size_t i = 0; i < n; ++i) {
            BalanceStatementRow& row = s.rows.emplace_back(BalanceStatementRow{Value::null(), Money(), Value::null(), Money()});
            if (i < lefts.size()) {
                row.item1 = Value(lefts[i].text);
                row.amount1 = lefts[i].amount;
                lefts[i].text = QString();
            }
            if (i < rights.size()) {
                Item& it = rights[i];
                insertBlanks(it.text, it.padAt, width + 1 - it.numberWidth);
                row.item2 = Value(it.text);
                row.amount2 = it.amount;
                it.text = QString();
            }
        }
    };
    block("  加：银行已收企业未收", s.statementCredits, "  加：企业已收银行未收", s.journalDebits, credits, receipts);
    block("  减：银行已付企业未付", s.statementDebits, "  减：企业已付银行未付", s.journalCredits, debits, payments);
    s.rows.push_back({u("调节后余额(单位)"), s.companyAdjusted, u("调节后余额(银行)"), s.bankAdjusted});
    return s;
}

std::int32_t NewBalanceReportKey(Db& scratch) {
    std::int32_t key = db::NewScratchKey(QStringLiteral("BankBal"), scratch);
    for (int tries = 0; tries < 1000000; ++tries, ++key) {
        auto taken = scratch.scalar(QStringLiteral("SELECT 1 FROM TRBankBalReport WHERE FUID = ? LIMIT 1"), {key});
        if (!taken || taken->isMissing())
            break;
    }
    return key;
}

Result<void> DeleteBalanceReport(Db& scratch, std::int32_t key) {
    // When the key's rows are the only ones (one statement window open), the
    // table is emptied whole: SQLite then frees its pages without visiting
    // the rows one by one.
    auto q = scratch.prepare(QStringLiteral("SELECT MIN(FUID), MAX(FUID) FROM TRBankBalReport"));
    if (!q)
        return q.error();
    auto row = q->next();
    if (!row)
        return row.error();
    const bool onlyThisKey = q->isNull(0) || (q->getInt(0) == key && q->getInt(1) == key);
    q->reset();
    auto r = onlyThisKey ? scratch.exec(QStringLiteral("DELETE FROM TRBankBalReport"))
                         : scratch.exec(QStringLiteral("DELETE FROM TRBankBalReport WHERE FUID = ?"), {key});
    if (!r)
        return r.error();
    return {};
}

Result<void> WriteBalanceReport(Db& scratch, std::int32_t key, const BalanceStatement& s) {
    WriteTransaction tx(scratch);
    if (!tx.active())
        return tx.beginError();
    if (auto r = DeleteBalanceReport(scratch, key); !r)
        return r;
    // Rows go in by many at a time: one statement of kChunk rows, then one
    // for the rest.
    constexpr std::size_t kChunk = 100;
    auto insertSql = [](std::size_t rows) {
        QString sql = QStringLiteral("INSERT INTO TRBankBalReport (FUID, FID, FItem1, FAmount1, FItem2, FAmount2) VALUES ");
        for (std::size_t i = 0; i < rows; ++i)
            sql += i == 0 ? QLatin1String("(?, ?, ?, ?, ?, ?)") : QLatin1String(", (?, ?, ?, ?, ?, ?)");
        return sql;
    };
    std::optional<Query> full;
    std::size_t fid = 0;
    while (fid < s.rows.size()) {
        const std::size_t n = std::min(kChunk, s.rows.size() - fid);
        std::optional<Query> rest;
        if (n == kChunk && !full) {
            auto q = scratch.prepare(insertSql(kChunk));
            if (!q)
                return q.error();
            full.emplace(std::move(*q));
        } else if (n < kChunk) {
            auto q = scratch.prepare(insertSql(n));
            if (!q)
                return q.error();
            rest.emplace(std::move(*q));
        }
        Query& ins = n == kChunk ? *full : *rest;
        for (std::size_t i = fid; i < fid + n; ++i) {
            const BalanceStatementRow& row = s.rows[i];
            const int at = int(i - fid) * 6;
            ins.bind(at + 1, key).bind(at + 2, int(i)).bind(at + 3, row.item1).bind(at + 4, row.amount1);
            ins.bind(at + 5, row.item2).bind(at + 6, row.amount2);
        }
        auto r = ins.exec();
        ins.reset();
        if (!r)
            return r.error();
        fid += n;
    }
    return tx.commit();
}

namespace {

const char kReportColumns[] = "SELECT FItem1, FAmount1, FItem2, FAmount2 FROM TRBankBalReport WHERE FUID = ?";

// The row a query on kReportColumns stands on.
BalanceStatementRow reportRow(const Query& q) {
    return {q.isNull(0) ? Value::null() : Value(q.getText(0)), q.getMoney(1),
            q.isNull(2) ? Value::null() : Value(q.getText(2)), q.getMoney(3)};
}

}  // namespace

Result<std::vector<BalanceStatementRow>> ReadBalanceReport(Db& scratch, std::int32_t key) {
    auto q = scratch.prepare(QLatin1String(kReportColumns) + QStringLiteral(" ORDER BY FID"));
    if (!q)
        return q.error();
    q->bind(1, key);
    std::vector<BalanceStatementRow> rows;
    auto walked = q->forEach([&] { rows.push_back(reportRow(*q)); });
    if (!walked)
        return walked.error();
    return rows;
}

BalanceReportReader::BalanceReportReader(Db& scratch, std::int32_t key) : m_scratch(scratch), m_key(key) {}

BalanceReportReader::~BalanceReportReader() = default;

std::optional<BalanceStatementRow> BalanceReportReader::row(int fid) {
    if (!m_query) {
        auto q = m_scratch.prepare(QLatin1String(kReportColumns) + QStringLiteral(" AND FID = ?"));
        if (!q)
            return std::nullopt;
        m_query = std::make_unique<Query>(std::move(*q));
    }
    Query& q = *m_query;
    q.bind(1, m_key).bind(2, fid);
    auto found = q.next();
    std::optional<BalanceStatementRow> row;
    if (found && *found)
        row = reportRow(q);
    q.reset();  // no read lock kept between rows
    return row;
}

Result<std::vector<OutstandingItem>> BuildOutstandingItems(Db& db, bool statementLines, const QString& account,
                                                           const QString& currency, const QDate& cutOff, int days) {
    const QDate limit = cutOff.addDays(-days);
    const QString table = statementLines ? QStringLiteral("TRBankChkNote") : QStringLiteral("TRBankJnl");
    const QString where = QStringLiteral(" WHERE FAcctID = ? AND FCyID = ? AND FDate <= ?");
    const Params params{account, currency, limit};
    const QString amounts = statementLines
                                ? QStringLiteral("CASE WHEN FDC = 'D' THEN FAmount ELSE 0 END, CASE WHEN FDC = 'D' "
                                                 "THEN 0 ELSE FAmount END")
                                : QStringLiteral("FDebit, FCredit");

    // The running balances the list shows are stored on the rows by the
    // journal's (the statement's) own balance pass over the year: it starts
    // at the year's opening (not later than the cashier start), leaves the
    // rows of the years before and the balances a close froze, and puts the
    // rows of periods before the cashier's start at 0.  A walk of its own
    // from the cashier start counted the years before a second time on top
    // of the year's opening, and stored that on every row.
    auto prefs = ReadCashierPrefs(db);
    if (!prefs)
        return prefs.error();
    const QDate yearStart = db::PeriodDate(db, prefs->currentYear, 1, 1);
    if (statementLines) {
        if (auto r = RunStatementBalancePass(db, account, currency, yearStart); !r)
            return r.error();
    } else if (auto r = RunBalancePass(db, JournalKind::Bank, account, currency, yearStart); !r) {
        return r.error();
    }

    const QString columns =
        statementLines
            ? QStringLiteral("FAcctID, FCyID, FDate, FOrderID, FPeriod, FExp, FSettleCode, FSettleNo, FHandler, %1, "
                             "FBalance, FVGroup, FVNum, FVEntryID, FVPeriod")
                  .arg(amounts)
            : QStringLiteral("FAcctID, FCyID, FDate, FOrderID, FPeriod, FExp, FSettleCode, FSettleNo, FHandler, %1, "
                             "FBalance, FGroup, FNum, FEntryID, NULL")
                  .arg(amounts);
    auto q = db.prepare(QStringLiteral("SELECT %1 FROM %2").arg(columns, table) + where +
                        QStringLiteral(" AND IFNULL(FChecked, 0) = 0 AND IFNULL(FAutoChecked, 0) = 0 ORDER BY FDate, "
                                       "FOrderID"));
    if (!q)
        return q.error();
    q->bindAll(params);
    std::vector<OutstandingItem> items;
    auto listed = q->forEach([&] {
        OutstandingItem it;
        it.key = {q->getText(0), q->getText(1), q->getDate(2), int(q->getInt(3))};
        it.period = int(q->getInt(4));
        it.description = q->getText(5);
        it.settleCode = SettleCodeOf(q->getText(6));
        ReadColumns(*q, 7, it.settleNo, it.handler, it.debit, it.credit, it.balance);
        it.group = q->getText(12).trimmed();
        it.number = q->value(13);
        it.entry = q->value(14);
        it.vPeriod = q->value(15);
        items.push_back(std::move(it));
    });
    if (!listed)
        return listed.error();
    return items;
}

QStringList OutstandingItemCells(bool statementLines, const OutstandingItem& it, const QDate& cashierStart) {
    auto text = [](const Value& v) { return v.isMissing() ? QString() : v.toText(); };
    QString direction;
    if (!(cashierStart.isValid() && it.key.date < cashierStart)) {
        if (it.balance.isZero())
            direction = u("平");
        else if (statementLines)
            direction = it.balance.isNegative() ? u("借") : u("贷");
        else
            direction = it.balance.isNegative() ? u("贷") : u("借");
    }
    const QString balance = books::AmountText(it.balance.isNegative() ? -it.balance : it.balance);
    const bool linked = !it.group.isEmpty();
    const QString voucher = linked ? it.group + u("-") + text(it.number) : QString();
    const QString entry = linked ? EntryNumberText(it.number, it.entry) : QString();
    const bool onDebit = !it.debit.isZero();
    const QString debit = onDebit ? books::AmountText(it.debit) : QString();
    const QString credit = onDebit ? QString() : books::AmountText(it.credit);
    const QString date = common::FormatDate(it.key.date);
    if (!statementLines)
        return {QString(), date,  QString::number(it.key.order), QString::number(it.period), it.description, voucher,
                entry,     it.settleCode, it.settleNo,          debit,  credit,   direction,  balance,  it.handler};
    return {QString(), date,   QString::number(it.key.order), QString::number(it.period), it.description,
            it.settleCode, it.settleNo, debit, credit, direction, balance, it.handler, text(it.vPeriod), voucher, entry};
}

}  // namespace qb::cashier
