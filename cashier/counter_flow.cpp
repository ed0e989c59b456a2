/*
 * Sums the amounts that moved between two sets of accounts in the vouchers of a date range. Both
 * account lists go through the same clean-up; the voucher entries are then read in voucher order
 * and gathered into two totals per voucher, and the smaller total, converted by a rate, is added
 * to the result.
 */
#include "cashier/counter_flow.h"

#include "platform/sql/db.h"

namespace qb::cashier {

namespace {

// The codes a list holds: up to its spare last slot, ending at an empty one.
QStringList listCodes(const QStringList& list) {
    QStringList out;
    // The last slot is not read even when filled: {"1001", "1002", ""} gives two codes, {"1001"}
    // gives none.
    for (int i = 0; i + 1 < list.size(); ++i) {
        const QString code = list[i].trimmed();
        if (code.isEmpty())
            break;
        out << code;
    }
    return out;
}

}  // namespace

bool IsAccountInList(const QString& code, const QStringList& list) {
    return listCodes(list).contains(code.trimmed());
}

// With side "JF" the debits of a are matched with the credits of b; any other side matches credits
// of a with debits of b. An empty a gives zero without a query.
Result<Money> CounterAccountFlow(Db& db, const QStringList& a, const QStringList& b, const QDate& from,
                                 const QDate& to, const QString& currency, const QString& side) {
    const QStringList codesA = listCodes(a), codesB = listCodes(b);
    if (codesA.isEmpty())
        return Money();
    // These stay in force when GLCy has no row for the currency: divide, by 1.
    QString oper = QStringLiteral("*");
    double openingRate = 1;
    {
        auto q = db.prepare(QStringLiteral("SELECT FOper, FBegRate FROM GLCy WHERE FCyID = ?"));
        if (!q)
            return q.error();
        q->bindAll({currency});
        auto row = q->next();
        if (!row)
            return row.error();
        if (*row) {
            oper = q->getText(0).trimmed();
            openingRate = q->getDouble(1);
        }
    }
    QStringList marks;
    Params params;
    // One placeholder per code; the values must be bound in the order the SQL names them: codes,
    // currency if any, from, to.
    for (const QString& c : codesA + codesB) {
        marks << QStringLiteral("?");
        params.emplace_back(c);
    }
    QString sql = QStringLiteral("SELECT FSerialNum, FGroup, FNum, FAcctID, FDebit, FCredit, FExchRate FROM GLVch WHERE "
                                 "FAcctID IN (%1)")
                      .arg(marks.join(QLatin1Char(',')));
    if (currency != QLatin1String("*")) {
        sql += QStringLiteral(" AND FCyID = ?");
        params.emplace_back(currency);
    }
    sql += QStringLiteral(" AND FDate >= ? AND FDate <= ? AND IFNULL(FDeleted, 0) = 0 ORDER BY FSerialNum, FGroup, FNum");
    params.emplace_back(from);
    params.emplace_back(to);
    auto q = db.prepare(sql);
    if (!q)
        return q.error();
    q->bindAll(params);
    const bool jf = side == QLatin1String("JF");
    Money result;
    Money sa, sb;
    double rate = 0;
    bool started = false;
    Value serial, number;
    QString group;
    const auto finish = [&] {
        if (sa.isZero() || sb.isZero())
            return;
        // Debits of 100 on a against credits of 60 on b count as 60; at rate 2 with "*" that adds
        // 30. Rounding is done per voucher, before summing.
        const Money t = std::min(sa, sb);
        double r = currency == QLatin1String("*") ? openingRate : rate;
        if (r == 0)
            r = 1;
        result += oper == QLatin1String("*") ? t.scaled(1.0 / r, Rounding::HalfAwayFromZero)
                                             : t.scaled(r, Rounding::HalfAwayFromZero);
    };
    auto read = q->forEach([&] {
        const Value s = q->value(0), n = q->value(2);
        const QString g = q->getText(1);
        // A change of key closes the previous voucher, so the query's ORDER BY must keep a
        // voucher's entries together.
        if (!started || s.toText() != serial.toText() || g != group || n.toText() != number.toText()) {
            if (started)
                finish();
            started = true;
            serial = s;
            group = g;
            number = n;
            sa = Money();
            sb = Money();
            rate = 0;
        }
        const QString account = q->getText(3).trimmed();
        const Money debit = q->getMoney(4), credit = q->getMoney(5);
        const Money ownA = jf ? debit : credit, ownB = jf ? credit : debit;
        // An account in both lists counts for a first, and for b only when its a-side amount is
        // zero. The last counted entry sets the voucher's rate.
        if (codesA.contains(account) && !ownA.isZero()) {
            sa += ownA;
            rate = q->getDouble(6);
        } else if (codesB.contains(account) && !ownB.isZero()) {
            sb += ownB;
            rate = q->getDouble(6);
        }
    });
    if (!read)
        return read.error();
    // No later row closes the last voucher, so it is added here.
    if (started)
        finish();
    return result;
}

}  // namespace qb::cashier
