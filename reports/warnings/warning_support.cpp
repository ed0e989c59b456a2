/*
 * Reads the ledger facts that budget and warning code needs: the set's calendar, one balance row,
 * one account's properties, limit values, and the texts and SQL range for account codes. The Load
 * functions keep three outcomes apart: a failed read is an error, a missing row is an ordinary
 * empty or default result, and a found row is filled in. Their Read twins call them and replace an
 * error with that same empty or default result, so they suit only callers that may treat a failed
 * read as no data. Nothing is cached; each call prepares its own statement.
 */
#include "reports/warnings/warning_support.h"

#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"

namespace qb::reports {

bool NextRow(Query& q) {
    auto more = q.next();
    return more && *more;
}

Result<SetCalendar> LoadSetCalendar(Db& db) {
    SetCalendar c;
    auto q = db.prepare(QStringLiteral("SELECT FCurrYear, FCurrPeriod, FPeriodsPerYear, FBaseCy FROM GLPref"));
    if (!q)
        return q.error();
    auto row = q->next();
    if (!row)
        return row.error();
    if (*row) {
        c.year = int(q->getInt(0));
        c.period = int(q->getInt(1));
        // A null, zero or negative count leaves the default of 12 periods in place.
        if (!q->isNull(2) && q->getInt(2) > 0)
            c.periodsPerYear = int(q->getInt(2));
        c.baseCurrency = q->getText(3).trimmed();
    }
    return c;
}

SetCalendar ReadSetCalendar(Db& db) { return LoadSetCalendar(db).valueOr(SetCalendar{}); }

QString PlainDecimal(Money amount) {
    QString text = amount.toString(4);
    // Zeros are stripped only behind a decimal point, so 1234.5000 becomes 1234.5 and 1500.0000
    // first becomes "1500." and then 1500. Without this test a text such as "1500" would shrink to
    // "15".
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

// The column name is pasted into the SQL text, so it must come from code and not from input. The
// lower bound is bound first, then the upper.
QString UnderPrefixSql(const QString& column) {
    return QStringLiteral("(%1 >= ? AND %1 < ?)").arg(column);
}

QString PrefixHigh(const QString& prefix) {
    // For the prefix 1001 the range takes in 1001 itself and 100101, while 1002 sorts above the
    // upper bound.
    return prefix + QChar(0xFFFF);
}

std::optional<Money> OptionalMoney(const Value& v) {
    if (v.isMissing())
        return std::nullopt;
    return v.toMoney();
}

Result<std::optional<Money>> LimitAmount(const Value& v) {
    using Limit = std::optional<Money>;
    std::optional<Money> m;
    switch (v.type()) {
    case Value::Type::Empty:
    case Value::Type::Null: return Limit();
    case Value::Type::Money: return Limit(v.toMoney());
    case Value::Type::Int: {
        std::int64_t raw = 0;
        // An integer that overflows when scaled leaves m empty and ends as the error below,
        // instead of wrapping to a wrong limit.
        if (!__builtin_mul_overflow(v.toInt(), Money::Scale, &raw))
            m = Money::fromRaw(raw);
        break;
    }
    case Value::Type::Double: m = Money::fromDouble(v.toDouble()); break;
    case Value::Type::Text: m = Money::parse(v.toText().trimmed()); break;
    default: break;
    }
    if (!m)
        return Error::data(QStringLiteral("预警值不是金额：") + v.toText());
    return Limit(*m);
}

Result<BalanceRow> LoadBalanceRow(Db& db, bool pnl, int period, const QString& account, std::int64_t cls,
                                  const QString& item, const QString& currency) {
    BalanceRow row;
    const QString sql = pnl ? QStringLiteral("SELECT fAmt, FYTD FROM GLPnL WHERE FPeriod = ? AND FAcctID = ? AND "
                                             "FClsID = ? AND FObjID = ? AND FCyID = ? AND FBase = 0")
                            : QStringLiteral("SELECT FBegBal, FDebit, FCredit, FYtdDebit, FYtdCredit, FEndBal FROM GLBal "
                                             "WHERE FPeriod = ? AND FAcctID = ? AND FClsID = ? AND FObjID = ? AND "
                                             "FCyID = ? AND FBase = 0");
    auto q = db.prepare(sql);
    if (!q)
        return q.error();
    // Both statements take their five parameters in this same order, so one bind serves either
    // table.
    q->bindAll({period, account, cls, item, currency});
    auto found = q->next();
    if (!found)
        return found.error();
    if (!*found)
        return row;
    row.found = true;
    if (pnl) {
        row.amt = q->getMoney(0);
        row.ytd = q->getMoney(1);
    } else {
        ReadColumns(*q, 0, row.begBal, row.debit, row.credit, row.ytdDebit, row.ytdCredit, row.endBal);
    }
    return row;
}

BalanceRow ReadBalanceRow(Db& db, bool pnl, int period, const QString& account, std::int64_t cls,
                          const QString& item, const QString& currency) {
    return LoadBalanceRow(db, pnl, period, account, cls, item, currency).valueOr(BalanceRow{});
}

Result<std::optional<AccountFacts>> LoadAccountFacts(Db& db, const QString& account) {
    auto q = db.prepare(QStringLiteral("SELECT FAcctID, FDC, FGroup, FClsID FROM GLAcct WHERE FAcctID = ?"));
    if (!q)
        return q.error();
    q->bind(1, account);
    auto found = q->next();
    if (!found)
        return found.error();
    if (!*found)
        return std::optional<AccountFacts>();
    AccountFacts f;
    f.code = q->getText(0);
    // Anything but D in either case, a null included, counts as the credit side.
    f.direction = q->getText(1).trimmed().compare(QLatin1String("D"), Qt::CaseInsensitive) == 0 ? 1 : -1;
    f.group = int(q->getInt(2));
    const Value cls = q->value(3);
    // A null or blank class means the account keeps no items, and its class is then 0.
    f.keepsItems = !cls.isMissing() && !cls.toText().trimmed().isEmpty();
    f.cls = f.keepsItems ? cls.toInt() : 0;
    return std::optional<AccountFacts>(f);
}

std::optional<AccountFacts> ReadAccountFacts(Db& db, const QString& account) {
    return LoadAccountFacts(db, account).valueOr(std::nullopt);
}

}  // namespace qb::reports
