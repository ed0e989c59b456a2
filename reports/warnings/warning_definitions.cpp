/*
 * Reads, describes, copies, checks and saves the rows of GLAcctWarning. A row travels as a
 * WarningDefinition whose five-part key finds it and whose sixteen limits follow the order of
 * kWarningLimitColumns, so reading, inserting and the texts share one index. A replacement is a
 * delete followed by an insert inside a write transaction. The editor calls CheckWarningForm first
 * and then SaveWarningForm, which does not repeat the checks on account, item and limit order.
 */
#include "reports/warnings/warning_definitions.h"

#include "platform/sql/db.h"
#include "reports/warnings/warning_support.h"

namespace qb::reports {

namespace {

// The text begins with a comma because it is appended directly after FPeriod in the column lists.
// Its order fixes the positions ReadDefinition reads and InsertDefinition binds.
QString LimitColumns() {
    QString columns;
    for (const char* c : kWarningLimitColumns)
        columns += QStringLiteral(", ") + QString::fromLatin1(c);
    return columns;
}

// Expects the key in columns 0 to 4 and the limits in 5 to 20, as the two SELECTs here list them.
// A null class becomes 0 and an empty item "*", the form in which keys are compared.
WarningDefinition ReadDefinition(Query& q) {
    WarningDefinition d;
    d.key.account = q.getText(0);
    d.key.cls = q.isNull(1) ? 0 : q.getInt(1);
    d.key.item = q.getText(2).isEmpty() ? QStringLiteral("*") : q.getText(2);
    d.key.currency = q.getText(3);
    d.key.period = int(q.getInt(4));
    for (int i = 0; i < 16; ++i)
        d.limits[std::size_t(i)] = OptionalMoney(q.value(5 + i));
    return d;
}

// The five marks stand in the order of KeyParams; a change to one needs the same change in the
// other.
const QString kKeyWhere = QStringLiteral("FAcctID = ? AND FClsID = ? AND FObjID = ? AND FCyID = ? AND FPeriod = ?");

Params KeyParams(const WarningKey& k) {
    return {k.account, k.cls, k.item, k.currency, k.period};
}

// Adds one mark and one parameter per limit, so both lists grow together. An unset limit is
// written as Null and not as 0, because WarningConditionText prints a 0 as a condition. Callers
// hold the transaction.
Result<void> InsertDefinition(Db& db, const WarningDefinition& d) {
    QString marks;
    Params params = KeyParams(d.key);
    for (const auto& limit : d.limits) {
        marks += QStringLiteral(", ?");
        params.push_back(limit ? Value(*limit) : Value::null());
    }
    auto r = db.exec(QStringLiteral("INSERT INTO GLAcctWarning (FAcctID, FClsID, FObjID, FCyID, FPeriod%1) VALUES "
                                    "(?, ?, ?, ?, ?%2)")
                         .arg(LimitColumns(), marks),
                     params);
    if (!r)
        return r.error();
    return {};
}

bool KeyTaken(Db& db, const WarningKey& key) {
    auto v = db.scalar(QStringLiteral("SELECT count(*) FROM GLAcctWarning WHERE ") + kKeyWhere, KeyParams(key));
    return v && v->toInt() > 0;
}

// Label p belongs to the limits 2p (lower) and 2p + 1 (upper). The first six pairs are also the
// editor's boxes; the last two occur only in the condition text.
constexpr std::array<const char*, 8> kPairLabels = {"借方余额", "借方发生额", "借方累计发生额", "贷方余额",
                                                    "贷方发生额", "贷方累计发生额", "损益科目实际发生额",
                                                    "损益科目累计实际发生额"};

// A star means no limit just in an upper box; in a lower box it is ordinary text and goes on to
// the parser.
bool NoLimit(const QString& box, bool upper) {
    const QString t = box.trimmed();
    return t.isEmpty() || (upper && t.startsWith(QLatin1Char('*')));
}

}  // namespace

std::vector<WarningDefinition> ReadWarningDefinitions(Db& db) {
    std::vector<WarningDefinition> list;
    auto q = db.prepare(QStringLiteral("SELECT FAcctID, FClsID, FObjID, FCyID, FPeriod%1 FROM GLAcctWarning ORDER BY "
                                       "FAcctID, FClsID, FObjID, FCyID, FPeriod")
                            .arg(LimitColumns()));
    if (!q)
        return list;
    while (NextRow(*q))
        list.push_back(ReadDefinition(*q));
    return list;
}

// Nullopt stands for a query that could not be prepared as well as for a key without a row.
std::optional<WarningDefinition> FindWarningDefinition(Db& db, const WarningKey& key) {
    auto q = db.prepare(QStringLiteral("SELECT FAcctID, FClsID, FObjID, FCyID, FPeriod%1 FROM GLAcctWarning WHERE ")
                            .arg(LimitColumns()) +
                        kKeyWhere);
    if (!q)
        return std::nullopt;
    q->bindAll(KeyParams(key));
    if (!NextRow(*q))
        return std::nullopt;
    return ReadDefinition(*q);
}

// Tests whether a limit is present, not its value, so a lower limit of 0 still appears. Pairs with
// neither limit are left out, and a definition without limits gives an empty text.
QString WarningConditionText(const WarningDefinition& d) {
    QStringList parts;
    for (std::size_t pair = 0; pair < 8; ++pair) {
        const auto& lower = d.limits[pair * 2];
        const auto& upper = d.limits[pair * 2 + 1];
        const QString label = QString::fromUtf8(kPairLabels[pair]);
        if (lower && upper)
            parts << label + QLatin1Char('(') + PlainDecimal(*lower) + QLatin1Char(',') + PlainDecimal(*upper) +
                         QLatin1Char(')');
        else if (lower)
            parts << label + QStringLiteral(" >= ") + PlainDecimal(*lower);
        else if (upper)
            parts << label + QStringLiteral(" <= ") + PlainDecimal(*upper);
    }
    return parts.join(QLatin1Char(';'));
}

QString WarningRowText(const WarningDefinition& d) {
    const QChar tab(QLatin1Char('\t'));
    return d.key.account + tab + (d.key.item == QLatin1String("*") ? QString() : d.key.item) + tab +
           d.key.currency + tab + QString::number(d.key.period) + tab + WarningConditionText(d) + tab +
           QString::number(d.key.cls) + tab;
}

Result<void> DeleteWarningDefinition(Db& db, const WarningKey& key) {
    auto r = db.exec(QStringLiteral("DELETE FROM GLAcctWarning WHERE ") + kKeyWhere, KeyParams(key));
    if (!r)
        return r.error();
    return {};
}

// Collects the periods first and writes afterwards. With 12 periods, source period 3 and a refused
// overwrite in period 5, ten rows are written and 10 is returned. A source that does not exist
// gives 0 without a question.
Result<int> CopyWarningToAllPeriods(Db& db, const WarningKey& source, int periodsPerYear,
                                    const std::function<bool(int period)>& overwrite) {
    const std::optional<WarningDefinition> d = FindWarningDefinition(db, source);
    if (!d)
        return 0;
    std::vector<int> periods;
    std::vector<bool> replace;
    for (int p = 1; p <= periodsPerYear; ++p) {
        if (p == source.period)
            continue;
        WarningKey k = source;
        k.period = p;
        const bool exists = KeyTaken(db, k);
        // Without a callback an existing row counts as refused and stays as it is.
        if (exists && !(overwrite && overwrite(p)))
            continue;
        periods.push_back(p);
        replace.push_back(exists);
    }
    // Opened after the last question, so no transaction stays open while the user decides.
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    for (std::size_t i = 0; i < periods.size(); ++i) {
        WarningDefinition copy = *d;
        copy.key.period = periods[i];
        // The old row goes first, since the copy carries the same key. replace runs parallel to
        // periods and keeps the answer found before the transaction.
        if (replace[i])
            if (auto r = DeleteWarningDefinition(db, copy.key); !r)
                return r.error();
        if (auto r = InsertDefinition(db, copy); !r)
            return r.error();
    }
    if (auto r = tx.commit(); !r)
        return r.error();
    return int(periods.size());
}

// Stops at the first failure, in the order account, item, limit pairs. The result names the field
// so that the editor can point to it.
WarningCheck CheckWarningForm(Db& db, const WarningForm& form) {
    const QString account = form.account.trimmed();
    if (account.isEmpty())
        return {QStringLiteral("科目不能为空！"), WarningField::Account};
    auto q = db.prepare(QStringLiteral("SELECT FClsID, FMutiCls, FCustomer, FDepartment, FEmployee FROM GLAcct WHERE "
                                       "FAcctID = ?"));
    if (!q)
        return {QStringLiteral("科目不存在！"), WarningField::Account};
    q->bind(1, account);
    if (!NextRow(*q))
        return {QStringLiteral("科目不存在！"), WarningField::Account};
    // A null or blank class means the account keeps no items; the item box is then not examined.
    const bool keepsItems = !q->isNull(0) && !q->getText(0).trimmed().isEmpty();
    if (keepsItems) {
        const QString item = form.item.trimmed();
        if (item.isEmpty())
            return {QStringLiteral("核算项目不能为空！"), WarningField::Item};
        auto found = db.scalar(QStringLiteral("SELECT count(*) FROM GLObj WHERE FClsID = ? AND FObjID = ?"),
                               {form.itemClass, item});
        if (!found || found->toInt() == 0)
            return {QStringLiteral("科目“") + account + QStringLiteral("”对应的核算项目“ ") + item +
                        QStringLiteral("”不存在！"),
                    WarningField::Item};
        // Without FMutiCls the item must be of the account's own class. With it, classes 1, 2 and
        // 3 depend on the customer, department and employee flags, and a higher class must still
        // be the account's own. Class 2 thus passes through FDepartment even when FClsID is 5.
        bool allowed;
        if (!q->getBool(1))
            allowed = form.itemClass == q->getInt(0);
        else if (form.itemClass == 1)
            allowed = q->getBool(2);
        else if (form.itemClass == 2)
            allowed = q->getBool(3);
        else if (form.itemClass == 3)
            allowed = q->getBool(4);
        else
            allowed = form.itemClass > 3 && form.itemClass == q->getInt(0);
        if (!allowed)
            return {QStringLiteral("科目“") + account + QStringLiteral("”没有核算对应的核算项目“ ") + item +
                        QStringLiteral("”！"),
                    WarningField::Item};
    }
    // Compares a pair when both boxes hold a readable amount; equal values pass. With 500 and 100
    // in the second pair the message names 借方发生额 and the box is 2, the lower one.
    for (int pair = 0; pair < 6; ++pair) {
        const QString& lower = form.boxes[std::size_t(pair * 2)];
        const QString& upper = form.boxes[std::size_t(pair * 2 + 1)];
        if (NoLimit(lower, false) || NoLimit(upper, true))
            continue;
        const auto lo = Money::parse(lower.trimmed());
        const auto hi = Money::parse(upper.trimmed());
        if (lo && hi && *hi < *lo)
            return {QString::fromUtf8(kPairLabels[std::size_t(pair)]) + QStringLiteral("的下限不能大于上限！"),
                    WarningField::Box, pair * 2};
    }
    return {};
}

Result<WarningKey> SaveWarningForm(Db& db, const WarningForm& form, const std::optional<WarningKey>& oldKey) {
    WarningDefinition d;
    d.key.account = form.account.trimmed();
    d.key.item = form.item.trimmed().isEmpty() ? QStringLiteral("*") : form.item.trimmed();
    // The account-wide row has class 0 whatever class the item box holds, so that one key stands
    // for it.
    d.key.cls = d.key.item == QLatin1String("*") ? 0 : form.itemClass;
    d.key.currency = form.currency.trimmed();
    d.key.period = form.period;
    for (int i = 0; i < 12; ++i) {
        const QString& box = form.boxes[std::size_t(i)];
        if (NoLimit(box, i % 2 == 1))
            continue;
        d.limits[std::size_t(i)] = Money::parse(box.trimmed());
    }
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // An edit that keeps its key is exempt, as it would otherwise find its own row and be refused.
    if ((!oldKey || !(*oldKey == d.key)) && KeyTaken(db, d.key))
        return Error::data(QString::fromUtf8(kWarningDuplicate));
    if (oldKey) {
        const std::optional<WarningDefinition> old = FindWarningDefinition(db, *oldKey);
        if (!old)
            return Error::data(QString());  // gone meanwhile: nothing is saved
        // The profit-and-loss limits are not in the editor: the replaced
        // row's stay.
        for (std::size_t i = 12; i < 16; ++i)
            d.limits[i] = old->limits[i];
        // The old limits have been read by now, so the row can go. Deleting by the old key and
        // inserting by the new one lets an edit change the key.
        if (auto r = DeleteWarningDefinition(db, *oldKey); !r)
            return r.error();
    }
    if (auto r = InsertDefinition(db, d); !r)
        return r.error();
    if (auto r = tx.commit(); !r)
        return r.error();
    return d.key;
}

}  // namespace qb::reports
