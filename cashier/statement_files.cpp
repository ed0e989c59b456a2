/*
 * Carries bank statement lines to and from DBF files. An import goes through three steps:
 * ReadStatementFile() turns the file into records, PlanStatementImport() compares them with the
 * stored lines and decides an action for each without writing, and WriteStatementImport() stores
 * the records its caller passes as additions or overwrites. Time may pass between plan and writing
 * while questions are answered, so the last step tests the closed date and the reconciled marks
 * again. The older switch selects other field names, another comparison and other message texts.
 */
#include "cashier/statement_files.h"

#include "cashier/cashier_lookups.h"
#include "cashier/cashier_prefs.h"
#include "cashier/file_values.h"
#include "cashier/journal_entry.h"
#include "cashier/journal_helpers.h"
#include "common/date_helpers.h"
#include "db/calendar.h"
#include "platform/dbf/dbf_table.h"
#include "platform/sql/db.h"
#include "platform/text/gbk_text.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <map>
#include <tuple>

namespace qb::cashier {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The placeholders stand in the order account, currency, date, order number, and every statement
// that appends this text must bind its last values in that order.
const char kByKey[] = " WHERE FAcctID = ? AND FCyID = ? AND FDate = ? AND FOrderID = ?";

// The direction and amount of a record: the debit when it is not 0, else the
// credit; "D" when the credit is 0.
void amountOf(const StatementRecord& r, QString* dc, Money* amount) {
    // The test is for zero, not for sign: a debit of -50 stays on side "D" with the amount -50.
    if (!r.debit.isZero()) {
        *dc = QStringLiteral("D");
        *amount = r.debit;
    } else if (!r.credit.isZero()) {
        *dc = QStringLiteral("C");
        *amount = r.credit;
    } else {
        *dc = QStringLiteral("D");
        *amount = Money();
    }
}

}  // namespace

Result<ExportResult> ExportStatementFile(const QString& path, const std::vector<StatementLine>& lines) {
    using dbf::FieldKind;
    // The name FSettleCd is the one ReadStatementFile() looks for by default, so an exported file
    // can be read back without the older switch.
    auto table = dbf::DbfTable::create(path, {{QStringLiteral("FDate"), FieldKind::Date, 8, 0},
                                              {QStringLiteral("FAcctID"), FieldKind::Character, 15, 0},
                                              {QStringLiteral("FCyID"), FieldKind::Character, 3, 0},
                                              {QStringLiteral("FSettleCd"), FieldKind::Character, 8, 0},
                                              {QStringLiteral("FSettleNo"), FieldKind::Character, 8, 0},
                                              {QStringLiteral("FOrderID"), FieldKind::Numeric, 11, 0},
                                              {QStringLiteral("FDebit"), FieldKind::Numeric, 20, 4},
                                              {QStringLiteral("FCredit"), FieldKind::Numeric, 20, 4},
                                              {QStringLiteral("FExp"), FieldKind::Character, 60, 0}});
    if (!table)
        return table.error();
    ExportResult out;
    for (const StatementLine& l : lines) {
        // The FCyID column holds three characters and the currency is part of the line's key, so a
        // longer code cannot be written whole. The line is counted as left out before a record is
        // appended for it, and the export goes on.
        if (l.key.currency.size() > 3) {
            ++out.leftOut;
            continue;
        }
        auto rec = (*table)->appendRecord();
        if (!rec)
            return rec.error();
        // The amount goes into the column of its side and the other gets zero: a credit of 250 is
        // written as FDebit 0 and FCredit 250, from which amountOf() finds "C" and 250 again.
        const bool debit = l.isDebit();
        // The braced list is built in full before the loop starts, so every field is set first and
        // then the earliest failure in field order is returned.
        for (const Result<void>& r :
             {(*table)->setDate(*rec, QStringLiteral("FDate"), l.key.date),
              (*table)->setText(*rec, QStringLiteral("FAcctID"), l.key.account),
              (*table)->setText(*rec, QStringLiteral("FCyID"), l.key.currency),
              (*table)->setText(*rec, QStringLiteral("FSettleCd"), l.settleCode),
              (*table)->setText(*rec, QStringLiteral("FSettleNo"), l.settleNo),
              (*table)->setInteger(*rec, QStringLiteral("FOrderID"), l.key.order),
              (*table)->setMoney(*rec, QStringLiteral("FDebit"), debit ? l.amount : Money()),
              (*table)->setMoney(*rec, QStringLiteral("FCredit"), debit ? Money() : l.amount),
              (*table)->setText(*rec, QStringLiteral("FExp"), l.description)})
            if (!r)
                return r.error();
        ++out.written;
    }
    // A failure while closing fails the whole export, so the counts are returned only for a file
    // that was closed properly.
    if (auto c = (*table)->close(); !c)
        return c.error();
    return out;
}

QString ExportDoneText(const ExportResult& r) {
    QString t = u("已成功引出了当前的 ") + QString::number(r.written) + u(" 条银行对账单记录。");
    if (r.leftOut > 0)
        t += u("\n币别代码超过3个字符的 ") + QString::number(r.leftOut) + u(" 条记录未引出。");
    return t;
}

// Reads the whole file or nothing: the first record that breaks a rule ends the reading with an
// error naming it, so no caller works with part of a file.
Result<std::vector<StatementRecord>> ReadStatementFile(const QString& path, bool older) {
    auto table = dbf::DbfTable::open(path);
    if (!table)
        return table.error();
    const dbf::DbfTable& t = **table;
    if (auto counted = CheckFileRecordCount(t); !counted)
        return counted.error();
    // A dBase field name has at most ten characters: "FSettleCode" is kept
    // as "FSettleCod" in such files.
    QString code = QStringLiteral("FSettleCd");
    // The full name is tried before its ten-character form; when neither field exists, FSettleCd
    // stays in force even for an older file.
    if (older)
        for (const char* name : {"FSettleCode", "FSettleCod"})
            if (t.hasField(QLatin1String(name))) {
                code = QLatin1String(name);
                break;
            }
    const QString date = older && t.hasField(QStringLiteral("Date")) ? QStringLiteral("Date") : QStringLiteral("FDate");
    // These four fields form a line's key, without which a record cannot be matched with a stored
    // line, so their absence is found before any record is read.
    for (const QString& needed : {QStringLiteral("FAcctID"), QStringLiteral("FCyID"), date, QStringLiteral("FOrderID")})
        if (!t.hasField(needed))
            return Error{dbf::kDbfFileError, needed};
    std::vector<StatementRecord> out;
    // The first record of each key (codes compare without regard to case,
    // as the table's key does).
    std::map<std::tuple<QString, QString, qint64, int>, int> keys;
    for (int i = 0; i < t.recordCount(); ++i) {
        if (t.isDeleted(i))
            continue;
        StatementRecord r;
        r.key.account = t.text(i, QStringLiteral("FAcctID")).value_or(QString()).trimmed();
        r.key.currency = t.text(i, QStringLiteral("FCyID")).value_or(QString()).trimmed();
        // Record numbers in the messages count from 1 and include deleted records, so they give
        // the position in the file.
        const QString at = u("第") + QString::number(i + 1) + u("条记录");
        auto d = t.date(i, date);
        if (!d)
            return Error::data(at + u("的") + date + u("不是日期。"));
        r.key.date = *d;
        auto order = FileWholeNumber(t, i, QStringLiteral("FOrderID"));
        // Two different failures: an error means the field could not be read as a whole number,
        // while an empty value means that the record has none.
        if (!order)
            return order.error();
        if (!*order)
            return Error::data(at + u("没有FOrderID。"));
        // Lines are numbered within their day from 1; the journals pass
        // over a line numbered below.
        if (**order < 1)
            return Error::data(at + u("的FOrderID“") + QString::number(**order) + u("”小于1。"));
        r.key.order = **order;
        r.settleCode = SettleCodeOf(t.text(i, code).value_or(QString()));
        r.settleNo = t.text(i, QStringLiteral("FSettleNo")).value_or(QString());
        r.description = t.text(i, QStringLiteral("FExp")).value_or(QString());
        // Texts the statement's columns hold whole, as the line editor's
        // boxes take them: never cut.
        for (const auto& [field, text, bytes] : {std::make_tuple(code, r.settleCode, 8),
                                                 std::make_tuple(QStringLiteral("FSettleNo"), r.settleNo, 8),
                                                 std::make_tuple(QStringLiteral("FExp"), r.description, 60)})
            if (ByteLen(text) > bytes)
                return Error::data(at + u("的") + field + u("超过") + QString::number(bytes) + u("个字节。"));
        auto debit = FileAmount(t, i, QStringLiteral("FDebit"));
        if (!debit)
            return debit.error();
        auto credit = FileAmount(t, i, QStringLiteral("FCredit"));
        if (!credit)
            return credit.error();
        // An empty amount counts as zero. A record with both amounts zero still passes here;
        // refusalOf() turns it away if it would be written.
        r.debit = debit->value_or(Money());
        r.credit = credit->value_or(Money());
        // A line moves money one way: a record with both would lose one.
        if (!r.debit.isZero() && !r.credit.isZero())
            return Error::data(at + u("的FDebit与FCredit同时有金额。"));
        // One key, one line: a second record of it would be dropped.
        const auto [first, added] = keys.emplace(
            std::make_tuple(r.key.account.toUpper(), r.key.currency.toUpper(), r.key.date.toJulianDay(), r.key.order),
            i + 1);
        // When records 3 and 7 share a key, emplace() keeps the 3 stored first, and the message
        // for record 7 names record 3 as its twin.
        if (!added)
            return Error::data(at + u("与第") + QString::number(first->second) +
                               u("条记录的科目、币别、日期和序号(FAcctID、FCyID、FDate、FOrderID)相同。"));
        out.push_back(std::move(r));
    }
    return out;
}

// Only a data error carries a sentence meant for the user, so only its text is appended. For a
// missing field the error text is just the field's name and is not shown.
QString ReadFailureText(const Error& e, bool older) {
    const QString head = u(older ? kDiskErrorText : kReadErrorText);
    if (e.code == Error::DataError)
        return head + u(kFileErrorText) + e.text;
    if (e.code == dbf::kDbfFileError)
        return head + u(kFileErrorText);
    if (e.code == dbf::kDbfNotDbf)
        return head + u(kNotDbfText);
    return head;
}

namespace {

// What the plan reads of the set once: the chart, the detail bank accounts
// with the currency each keeps, the set's currencies and the bank journal's
// open periods.
struct StatementRecordTests {
    QSet<QString> chart;                  // every account code, upper case
    QHash<QString, QString> bankAccounts;  // FForCy by code (upper case)
    QSet<QString> currencies;             // upper case
    QString baseCurrency;
    JournalEntryRules rules;
};

// Gathers everything once, before the records are walked, so that a long file does not repeat
// these queries for each record. Codes are stored in upper case, and every lookup must convert its
// own code likewise.
Result<StatementRecordTests> readRecordTests(Db& db) {
    StatementRecordTests t;
    auto chart = db.prepare(QStringLiteral("SELECT FAcctID, IFNULL(FForCy, '') FROM GLAcct"));
    if (!chart)
        return chart.error();
    // Holds the currency of every account in the chart, since this query does not tell which are
    // bank accounts; the loop over BankAccountCodes() then picks out those it needs.
    QHash<QString, QString> forCy;
    if (auto r = chart->forEach([&] {
            const QString code = chart->getText(0).toUpper();
            t.chart.insert(code);
            forCy.insert(code, chart->getText(1).trimmed());
        });
        !r)
        return r.error();
    auto codes = BankAccountCodes(db);
    if (!codes)
        return codes.error();
    for (const QString& code : *codes)
        t.bankAccounts.insert(code.toUpper(), forCy.value(code.toUpper()));
    // "*" stands for any currency in an account's FForCy and is no currency of its own, so a
    // record bearing it as FCyID is refused.
    auto cy = db.prepare(QStringLiteral("SELECT FCyID FROM GLCy WHERE FCyID <> '*'"));
    if (!cy)
        return cy.error();
    if (auto r = cy->forEach([&] { t.currencies.insert(cy->getText(0).trimmed().toUpper()); }); !r)
        return r.error();
    auto prefs = ReadCashierPrefs(db);
    if (!prefs)
        return prefs.error();
    t.baseCurrency = prefs->baseCurrency;
    auto rules = ReadJournalEntryRules(db, JournalKind::Bank);
    if (!rules)
        return rules.error();
    t.rules = *rules;
    return t;
}

// Why the statement window could not hold the record as a line; empty when
// it could.  After "第n条记录".
QString refusalOf(Db& db, const StatementRecordTests& t, const StatementRecord& r, Result<void>* failed) {
    // The tests run from the account to the amounts and the first refusal wins. An account that is
    // in the chart but is no detail bank account is refused here, whereas one missing from the
    // chart never gets this far.
    const auto account = t.bankAccounts.constFind(r.key.account.toUpper());
    if (account == t.bankAccounts.constEnd())
        return u("的FAcctID“") + r.key.account + u("”不是银行存款科目的明细科目。");
    if (!t.currencies.contains(r.key.currency.toUpper()))
        return u("的FCyID“") + r.key.currency + u("”不是本账套的币别。");
    // The account's currency: none set keeps the base currency, "*" any.
    const QString& forCy = *account;
    // With base currency RMB, an account with an empty FForCy takes RMB records only and one with
    // USD takes USD only. An account with "*" takes any currency that passed the test above.
    const QString kept = forCy.isEmpty() ? t.baseCurrency : forCy;
    if (forCy != QLatin1String("*") && r.key.currency.compare(kept, Qt::CaseInsensitive) != 0)
        return u("的FCyID“") + r.key.currency + u("”不是科目") + r.key.account + u("核算的币别(") + kept + u(")。");
    auto period = db::ReadPeriodOfDate(db, r.key.date);
    if (!period) {
        // A date outside the periods is the record's fault and gives a refusal; any other error is
        // a failed read and goes out through failed. A text is returned in both cases, so the
        // caller must look at failed first.
        if (period.error().code != Error::DataError)
            *failed = period.error();
        return u("的FDate“") + r.key.date.toString(QStringLiteral("yyyy-MM-dd")) + u("”") +
               u(db::kDateOutsidePeriodsText);
    }
    // The periods the bank journal takes rows in: a line beyond them would
    // be no month's statement the cashier keeps.
    if (OutsideOpenPeriods(t.rules, *period)) {
        // With lastClosed 4, first is 5. A record in period 7 is beyond 5 + 1 and gets the text
        // that allows this period and the next; a refused record in period 6 gets the text that
        // allows only the current one.
        const int first = t.rules.lastClosed + 1;
        return *period > first + 1
                   ? u("：期间[") + QString::number(first) + u("]没有扎账，只能引入本期或下期期间的银行对账单。")
                   : u("：期间[") + QString::number(first) + u("]为本年年度最后会计期间且没有扎账，只能引入本期的银行对账单。");
    }
    if (r.debit.isZero() && r.credit.isZero())
        return u("：") + u(kLineBothZeroText);
    return QString();
}

}  // namespace

// Tests each record in a fixed order: account in the chart, closed date, then the stored line with
// the same key. Only records that may be written, Add and Ask, go on to refusalOf(), and one
// refusal there ends the whole plan with an error. Records with another action change nothing, so
// they may break those rules without stopping the import.
Result<std::vector<ImportPlan>> PlanStatementImport(Db& db, const std::vector<StatementRecord>& records, bool older) {
    auto q = db.prepare(QStringLiteral("SELECT FSettleCode, FSettleNo, FAmount, FDC, IFNULL(FChecked, 0) <> 0 OR "
                                       "IFNULL(FAutoChecked, 0) <> 0 FROM TRBankChkNote") +
                        QLatin1String(kByKey));
    if (!q)
        return q.error();
    auto closed = CashierClosedDate(db);
    if (!closed)
        return closed.error();
    auto tests = readRecordTests(db);
    if (!tests)
        return tests.error();
    std::vector<ImportPlan> plans;
    int recordNo = 0;
    for (const StatementRecord& r : records) {
        ++recordNo;
        ImportPlan p;
        p.record = r;
        if (!tests->chart.contains(r.key.account.toUpper())) {
            p.action = ImportAction::UnknownAccount;
            plans.push_back(std::move(p));
            continue;
        }
        // The closed date itself belongs to the closed days: with 31 March closed, a record of 31
        // March is left out and one of 1 April goes on. An invalid date means that nothing is
        // closed.
        if (closed->isValid() && r.key.date <= *closed) {
            // A closed day takes no line.
            p.action = ImportAction::Closed;
            plans.push_back(std::move(p));
            continue;
        }
        q->reset();
        q->bindAll({r.key.account, r.key.currency, r.key.date, r.key.order});
        auto row = q->next();
        if (!row)
            return row.error();
        // Without a stored line the action keeps its initial value. The description is not
        // compared, so a line that differs only there counts as alike.
        if (*row) {
            const QString code = q->getText(0), number = q->getText(1).trimmed();
            const Money amount = q->getMoney(2);
            const bool storedDebit = q->getText(3) == QLatin1String("D");
            const bool reconciled = q->getInt(4) != 0;
            bool alike;
            // The two comparisons part at zero amounts: beside a stored credit of 0, a record with
            // both amounts zero is alike here, but not below, where amountOf() gives it side "D".
            if (older) {
                alike = r.settleCode == code && r.settleNo.trimmed() == number &&
                        r.debit == (storedDebit ? amount : Money()) && r.credit == (storedDebit ? Money() : amount);
            } else {
                // The side too: a line the bank turned round is no duplicate.
                QString dc;
                Money own;
                amountOf(r, &dc, &own);
                // A stored credit of 100 and a record with a debit of 100 agree in amount but not
                // in side, so they are not alike.
                alike = r.settleCode == code && r.settleNo.trimmed() == number && own == amount &&
                        (dc == QLatin1String("D")) == storedDebit;
            }
            // Tested before the reconciled mark, so importing the same file again passes quietly
            // over reconciled lines that have not changed.
            if (alike) {
                p.action = ImportAction::Skip;
            } else if (reconciled) {
                // Its match stands on what it holds.
                p.action = ImportAction::Reconciled;
            } else {
                p.action = ImportAction::Ask;
                const QString date = common::FormatDate(r.key.date);
                const QString head = u("日期为 ") + date + u(" 序号为 ") + QString::number(r.key.order);
                p.question = older ? QString(head + u("的银行对账单已存在,") + u("但结算号或金额不同，是否覆盖?"))
                                   : QString(head + u(" 的银行对账单已存在,") + QStringLiteral("\n") +
                                             u("但结算号或金额不同，是否覆盖?"));
            }
        }
        q->reset();
        if (p.action == ImportAction::Add || p.action == ImportAction::Ask) {
            Result<void> failed;
            const QString refusal = refusalOf(db, *tests, r, &failed);
            // Must come before the refusal is used, since refusalOf() also returns a text when
            // reading the period failed.
            if (!failed)
                return failed.error();
            if (!refusal.isEmpty())
                return Error::data(u("第") + QString::number(recordNo) + u("条记录") + refusal);
        }
        plans.push_back(std::move(p));
    }
    return plans;
}

// Writes both groups in one transaction and returns the number of lines really stored, which may
// be below the number passed in. Any database error returns before commit().
Result<int> WriteStatementImport(Db& db, const std::vector<StatementRecord>& adds,
                                 const std::vector<StatementRecord>& overwrites) {
    auto closed = CashierClosedDate(db);
    if (!closed)
        return closed.error();
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    int written = 0;
    for (const StatementRecord& r : adds) {
        if (closed->isValid() && r.key.date <= *closed)
            continue;  // closed since the questions
        QString dc;
        Money amount;
        amountOf(r, &dc, &amount);
        // The period is worked out from the record's date, as the file brings none; a date without
        // a period ends the import.
        auto period = db::ReadPeriodOfDate(db, r.key.date);
        if (!period)
            return period.error();
        auto n = db.exec(QStringLiteral("INSERT OR IGNORE INTO TRBankChkNote (FAcctID, FCyID, FDate, FOrderID, FPeriod, "
                                        "FSettleCode, FSettleNo, FDC, FAmount, FExp, FChecked, FAutoChecked, "
                                        "FBeenClosed) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0)"),
                         {r.key.account, r.key.currency, r.key.date, r.key.order, *period,
                          StoredSettleCode(r.settleCode), r.settleNo, dc, amount, r.description});
        if (!n)
            return n.error();
        // INSERT OR IGNORE reports 0 for a key that has been stored meanwhile, and that line stays
        // as it is: five additions with one such key count as 4.
        written += *n;
    }
    // An overwrite replaces the settlement code and number, the amount and its side. The key
    // stays, and with it the period that follows from the date; the stored description is kept
    // too.
    for (const StatementRecord& r : overwrites) {
        if (closed->isValid() && r.key.date <= *closed)
            continue;
        QString dc;
        Money amount;
        amountOf(r, &dc, &amount);
        // Never a line reconciled meanwhile.
        auto n = db.exec(QStringLiteral("UPDATE TRBankChkNote SET FSettleCode = ?, FSettleNo = ?, FAmount = ?, FDC = ?") +
                             QLatin1String(kByKey) +
                             QStringLiteral(" AND IFNULL(FChecked, 0) = 0 AND IFNULL(FAutoChecked, 0) = 0"),
                         {StoredSettleCode(r.settleCode), r.settleNo, amount, dc, r.key.account, r.key.currency, r.key.date, r.key.order});
        if (!n)
            return n.error();
        // Adds 0 when the line was deleted or reconciled after the plan was made.
        written += *n;
    }
    if (auto c = tx.commit(); !c)
        return c.error();
    return written;
}

QString ReconciledLinesText(const std::vector<StatementRecord>& records) {
    QStringList lines;
    for (const StatementRecord& r : records) {
        // The limit is tested before a line is added, so ten records give ten lines and no total,
        // while twelve give ten lines and a last one with the total of 12.
        if (lines.size() == 10) {
            lines << u("……共") + QString::number(records.size()) + u("条。");
            break;
        }
        lines << u("日期为 ") + common::FormatDate(r.key.date) + u(" 序号为 ") + QString::number(r.key.order) +
                     u(" 的银行对账单已经勾对，不能覆盖。");
    }
    return lines.join(QLatin1Char('\n'));
}

QString ImportDoneText(int written) {
    // Zero is a regular outcome, for instance when every record was skipped, and gets its own text
    // instead of a count.
    if (written < 1)
        return u(kImportNothingText);
    return u("已成功引入了指定文件中的 ") + QString::number(written) + u(" 条银行对账单记录。");
}

}  // namespace qb::cashier
