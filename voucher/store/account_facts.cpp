/*
 * Looks up an account in GLAcct and turns its row into typed facts. AccountFactsReader prepares
 * its statement and finds the column positions at the first read, then reuses both for later
 * accounts. ReadAccountFacts wraps it for a single lookup and gives the same empty result for an
 * error as for an unknown account.
 */
#include "voucher/store/account_facts.h"

#include "platform/current_error.h"

namespace qb::voucher {

Result<std::optional<AccountFacts>> AccountFactsReader::read(const QString& account) {
    if (!m_query) {
        auto q = m_db.prepare(QStringLiteral("SELECT * FROM GLAcct WHERE FAcctID = ?"));
        if (!q)
            return q.error();
        m_query.emplace(std::move(*q));
        // The order fixes the indexes 0 to 6 used below.
        const char* const names[] = {"FClsID", "FCustomer", "FDepartment", "FEmployee", "FTrans", "FForCy", "FGroup"};
        for (int i = 0; i < 7; ++i)
            m_columns[i] = m_query->columnIndex(QString::fromUtf8(names[i]));
    }
    Query& q = *m_query;
    // An earlier call that found no row or failed returned without resetting, so the statement is
    // reset before the new account is bound.
    q.reset();
    q.bind(1, account);
    auto more = q.next();
    if (!more)
        return more.error();
    if (!*more)
        return std::optional<AccountFacts>();
    auto isNull = [&](int i) { return m_columns[i] < 0 || q.isNull(m_columns[i]); };
    auto flag = [&](int i) { return m_columns[i] >= 0 && q.getBool(m_columns[i]); };
    AccountFacts f;
    f.FClsID = isNull(0) ? Value::null() : Value(q.getInt(m_columns[0]));
    f.customer = flag(1);
    f.department = flag(2);
    f.employee = flag(3);
    f.trans = flag(4);
    f.FForCy = isNull(5) ? Value::null() : Value(q.getText(m_columns[5]));
    f.offBalance = !isNull(6) && q.getInt(m_columns[6]) == 600;
    q.reset();
    return std::optional<AccountFacts>(std::move(f));
}

std::optional<AccountFacts> ReadAccountFacts(Db& db, const QString& account) {
    AccountFactsReader reader(db);
    auto facts = reader.read(account);
    if (!facts) {
        ClearCurrentError();
        return std::nullopt;
    }
    return *facts;
}

}  // namespace qb::voucher
