#include "reports/warnings/warning_support.h"

#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"

namespace qb::reports {

bool NextRow(Query& q) {
    auto more = q.next();
    return more && *more;
}

SetCalendar ReadSetCalendar(Db& db) {
    SetCalendar c;
    auto q = db.prepare(QStringLiteral("SELECT FCurrYear, FCurrPeriod, FPeriodsPerYear, FBaseCy FROM GLPref"));
    if (q && NextRow(*q)) {
        c.year = int(q->getInt(0));
        c.period = int(q->getInt(1));
        if (!q->isNull(2) && q->getInt(2) > 0)
            c.periodsPerYear = int(q->getInt(2));
        c.baseCurrency = q->getText(3).trimmed();
    }
    return c;
}

QString PlainDecimal(Money amount) {
    QString text = amount.toString(4);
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

QString UnderPrefixSql(const QString& column) {
    return QStringLiteral("(%1 >= ? AND %1 < ?)").arg(column);
}

QString PrefixHigh(const QString& prefix) {
    return prefix + QChar(0xFFFF);
}

std::optional<Money> OptionalMoney(const Value& v) {
    if (v.isMissing())
        return std::nullopt;
    return v.toMoney();
}

BalanceRow ReadBalanceRow(Db& db, bool pnl, int period, const QString& account, std::int64_t cls,
                          const QString& item, const QString& currency) {
    BalanceRow row;
    const QString sql = pnl ? QStringLiteral("SELECT fAmt, FYTD FROM GLPnL WHERE FPeriod = ? AND FAcctID = ? AND "
                                             "FClsID = ? AND FObjID = ? AND FCyID = ? AND FBase = 0")
                            : QStringLiteral("SELECT FBegBal, FDebit, FCredit, FYtdDebit, FYtdCredit, FEndBal FROM GLBal "
                                             "WHERE FPeriod = ? AND FAcctID = ? AND FClsID = ? AND FObjID = ? AND "
                                             "FCyID = ? AND FBase = 0");
    auto q = db.prepare(sql);
    if (!q)
        return row;
    q->bindAll({period, account, cls, item, currency});
    if (!NextRow(*q))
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

std::optional<AccountFacts> ReadAccountFacts(Db& db, const QString& account) {
    auto q = db.prepare(QStringLiteral("SELECT FAcctID, FDC, FGroup, FClsID FROM GLAcct WHERE FAcctID = ?"));
    if (!q)
        return std::nullopt;
    q->bind(1, account);
    if (!NextRow(*q))
        return std::nullopt;
    AccountFacts f;
    f.code = q->getText(0);
    f.direction = q->getText(1).trimmed().compare(QLatin1String("D"), Qt::CaseInsensitive) == 0 ? 1 : -1;
    f.group = int(q->getInt(2));
    const Value cls = q->value(3);
    f.keepsItems = !cls.isMissing() && !cls.toText().trimmed().isEmpty();
    f.cls = f.keepsItems ? cls.toInt() : 0;
    return f;
}

}  // namespace qb::reports
