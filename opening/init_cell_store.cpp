/*
 * Carries one typed amount from the grid into GLInitBal. SumInitParentRows rejects cells that are
 * not stored, turns the typed sign into debit-positive, takes the key lock and opens one write
 * transaction. Inside it storeField writes the row, then the all-currency row, then the ancestors
 * from the bottom up, each sum reading what the step before wrote through CellWriter. A foreign
 * amount goes through storeField a second time as its converted base amount. StoredInitCellText
 * gives the caller the text to put back when the store did not succeed.
 */
#include "opening/init_cell_store.h"

#include "admin/key_lock.h"
#include "common/messages.h"
#include "common/number_helpers.h"
#include "db/account_codes.h"
#include "db/glpref.h"
#include "opening/init_rows.h"

namespace qb::opening {

namespace {

const QString kAll = QStringLiteral("*");

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The field of a grid column; -1 for the columns that are never stored.
int fieldOf(int col) {
    // Each foreign column has its base column directly to its right (3 and 4, 10 and 11).
    // SumInitParentRows relies on this when it stores the converted amount in fieldOf(col + 1), so
    // the pairs must stay adjacent.
    switch (col) {
    case 3: return kDebitFor;
    case 4: return kDebit;
    case 5: return kCreditFor;
    case 6: return kCredit;
    case 8: return kBalFor;
    case 9: return kBal;
    case 10: return kFcyYTD;
    case 11: return kYTD;
    default: return -1;
    }
}

// Only these fields are added up across currencies; amounts in different foreign currencies have
// no common sum.
bool isBaseField(int field) {
    return field == kDebit || field == kCredit || field == kBal || field == kYTD;
}

// Balance and year-to-date columns are shown with the opposite sign for credit accounts; the debit
// and credit columns 3 to 6 are not.
bool signedColumn(int col) {
    return col >= 8 && col <= 11;
}

class CellWriter {
public:
    explicit CellWriter(Db& db) : m_db(db), m_money(HasMoneyColumns(db, QStringLiteral("GLInitBal"))) {}

    // Writes the field of the account-total row; a missing row is skipped.
    Result<void> set(const QString& acct, const QString& cy, int field, Money value) {
        // A column name cannot be bound as a parameter, so it is put in from the fixed name table.
        // `field` indexes that table and must not be -1.
        auto r = m_db.exec(QStringLiteral("UPDATE GLInitBal SET %1 = ? WHERE FAcctID = ? AND FClsID = 0 "
                                          "AND FObjID = '*' AND FCyID = ?")
                               .arg(QString::fromUtf8(kInitColumnNames[size_t(field)])),
                           {AmountValue(value, m_money), acct, cy});
        if (!r)
            return r.error();
        return {};
    }

    // The sum of the field over the account totals of the children of
    // `parent` (codes longer than the parent, not longer than `childLen`).
    Result<Money> childrenSum(const QString& parent, int childLen, const QString& cy, int field) {
        auto q = m_db.prepare(QStringLiteral("SELECT %1 FROM GLInitBal WHERE substr(FAcctID, 1, length(?)) = ? "
                                             "AND length(FAcctID) > length(?) AND length(FAcctID) <= ? "
                                             "AND FClsID = 0 AND FObjID = '*' AND FCyID = ?")
                                  .arg(QString::fromUtf8(kInitColumnNames[size_t(field)])));
        if (!q)
            return q.error();
        // With parent 1001 and childLen 6 this takes 100101 and 100102 but not 10010101, whose
        // amount is already inside 100101.
        q->bindAll({parent, parent, parent, childLen, cy});
        Money sum;
        auto r = q->forEach([&] { sum += AmountOf(*q, 0); });
        if (!r)
            return r.error();
        return sum;
    }

    // The sum of the field over the account's rows in its own currencies:
    // what its all-currency row holds of a base-currency amount.
    Result<Money> currenciesSum(const QString& acct, int field) {
        // The '*' row is left out because it is the row this sum is written to; including it would
        // count the old total again.
        auto q = m_db.prepare(QStringLiteral("SELECT %1 FROM GLInitBal WHERE FAcctID = ? AND FClsID = 0 "
                                             "AND FObjID = '*' AND FCyID <> '*'")
                                  .arg(QString::fromUtf8(kInitColumnNames[size_t(field)])));
        if (!q)
            return q.error();
        q->bindAll({acct});
        Money sum;
        auto r = q->forEach([&] { sum += AmountOf(*q, 0); });
        if (!r)
            return r.error();
        return sum;
    }

private:
    Db& m_db;
    bool m_money;
};

// One stored column: the row, its all-currency row, the ancestors.  The
// all-currency row of a base-currency amount is the sum over the account's
// currencies, so an account kept in several currencies keeps the others'
// share.  Code lengths are compared as SQLite counts them (characters),
// which is what account codes of digits and letters are.
Result<void> storeField(CellWriter& w, const QString& acct, const QString& cy, int field, Money value,
                        bool resum, bool& ancestorChanged) {
    // When the typed row is itself the all-currency row, its value stands as typed and is not
    // replaced by a sum over the currencies.
    const bool base = isBaseField(field) && cy != kAll;
    if (auto r = w.set(acct, cy, field, value); !r)
        return r;
    // Must come after the write above, since the sum is read back from the table: 700 just stored
    // in one currency and 300 already in another make 1000.
    if (base) {
        auto total = w.currenciesSum(acct, field);
        if (!total)
            return total.error();
        if (auto r = w.set(acct, kAll, field, *total); !r)
            return r;
    }
    if (!resum)
        return {};
    QString child = acct;
    QString parent = db::ParentAccountCode(child);
    // Climbs one level per turn until there is no parent code. Each parent is summed from rows
    // rewritten the turn before, so the order cannot be reversed, and the child's length limits
    // the sum to the level directly below.
    while (!parent.isEmpty()) {
        for (const QString& c : base ? QStringList{cy, kAll} : QStringList{cy}) {
            auto sum = w.childrenSum(parent, int(child.size()), c, field);
            if (!sum)
                return sum.error();
            if (auto r = w.set(parent, c, field, *sum); !r)
                return r;
        }
        ancestorChanged = true;
        child = parent;
        parent = db::ParentAccountCode(child);
    }
    return {};
}

}  // namespace

// Thousands separators are dropped before parsing, so " 1,234.50 " gives 1234.50.
Money InitCellValue(const QString& text) {
    QString t = text.trimmed();
    t.remove(QLatin1Char(','));
    if (t.isEmpty())
        return Money();
    return Money::parse(t).value_or(Money());
}

InitCellResult SumInitParentRows(Db& db, const InitPage& page, int row, int col, Money typed) {
    using K = InitPageKind;
    // The outcome starts as NotStored, so the checks below can return before any lock or table is
    // touched.
    InitCellResult result;
    if (row < 1 || row > int(page.rows.size()))
        return result;
    const int field = fieldOf(col);
    if (field < 0)
        return result;
    if (page.kind != K::Base && page.kind != K::Foreign && page.kind != K::Quantity)
        return result;
    const InitKey& key = page.rows[size_t(row - 1)].key;
    const InitAccountInfo account = page.accounts.value(key.acct.trimmed().toUpper());
    const bool credit = account.dc.trimmed().compare(QStringLiteral("C"), Qt::CaseInsensitive) == 0;
    // 500 typed as the balance of a credit account is stored as -500; typed in its credit column
    // it stays 500.
    const Money value = signedColumn(col) && credit ? -typed : typed;

    admin::KeyLockGuard lock(false);
    if (!lock) {
        common::ShowInfo(admin::KeyLockIsSet() ? u(admin::kKeyLockShortText) : u(admin::kKeyLockFailedText));
        result.outcome = InitCellOutcome::Refused;
        return result;
    }

    const QString arAc = db::GetPrefOfDatabase(db, 24).toText().trimmed();
    const QString apAc = db::GetPrefOfDatabase(db, 25).toText().trimmed();
    // On an upgraded page, accounts under the codes held in preferences 24 and 25 are stored
    // without summing their ancestors again, so those parent rows keep their amounts.
    const bool resum = !(page.upgraded && (db::IsUnderAccount(key.acct, arAc) || db::IsUnderAccount(key.acct, apAc)));

    CellWriter w(db);
    bool failed = false;
    bool enabled = false;
    {
        WriteTransaction tx(db);
        failed = !tx.active();
        if (!failed) {
            // Checked inside the transaction, because the set may have been enabled since the page
            // was loaded. The error code is remembered so that the user gets that message instead
            // of the general one.
            if (auto open = RequireSetNotEnabled(db); !open) {
                failed = true;
                enabled = open.error().code == kSetEnabledMeanwhile;
            }
        }
        if (!failed)
            failed = !storeField(w, key.acct, key.cy, field, value, resum, result.ancestorChanged);
        // Only a foreign column brings its base column along; typing a base amount directly leaves
        // the foreign amount alone.
        if (!failed && page.kind == K::Foreign && (col == 3 || col == 5 || col == 8 || col == 10)) {
            auto rate = db.prepare("SELECT FBegRate, FOper FROM GLCy WHERE FCyID = ?");
            double r = 0;
            QString oper;
            if (rate) {
                rate->bind(1, key.cy);
                if (auto has = rate->next(); has && *has) {
                    r = rate->getDouble(0);
                    oper = rate->getText(1).trimmed();
                }
            }
            Money baseAmount;
            // Here kAll serves as the multiply sign. 100 at rate 7.2 gives 720 with "*", while 100
            // at rate 8 gives 12.5 with another operator. `value` already has its stored sign, so
            // the result is not negated again.
            if (oper == kAll)
                baseAmount = common::RoundMoney(Money::fromDouble(value.toDouble() * r).value_or(Money()));
            else if (r != 0)
                baseAmount = common::RoundMoney(Money::fromDouble(value.toDouble() / r).value_or(Money()));
            failed = !storeField(w, key.acct, key.cy, fieldOf(col + 1), baseAmount, resum, result.ancestorChanged);
            result.baseAmount = baseAmount;
        }
        if (!failed)
            failed = !tx.commit();
    }
    // Released only after the transaction block has closed, and before a failure message is shown.
    lock.release();
    if (failed) {
        if (enabled)
            common::ShowInfo(u(kSetEnabledMeanwhileText));
        else
            common::ReportError(u("在保存单元格数据时出现冲突或错误，请您稍后重试编辑保存。"));
        result.outcome = InitCellOutcome::Failed;
        // storeField may have set these before a later step failed; they are cleared so the caller
        // sees no trace of an undone write.
        result.baseAmount.reset();
        result.ancestorChanged = false;
        return result;
    }
    result.outcome = InitCellOutcome::Stored;
    result.value = value;
    return result;
}

QString StoredInitCellText(Db& db, const InitPage& page, int row, int col) {
    if (row < 1 || row > int(page.rows.size()) || col < 1 || col > kInitGridCols)
        return {};
    // Works on a copy, so the caller's page stays as it is. Only the one row is replaced, and
    // loadRows then formats it as the grid does; if the row cannot be read, the text comes from
    // the page's own values.
    InitPage fresh = page;
    InitPageRow& r = fresh.rows[size_t(row - 1)];
    auto rows = LoadInitRows(db, QStringLiteral("GLInitBal"),
                             QStringLiteral("FAcctID = ? AND FClsID = ? AND FObjID = ? AND FCyID = ?"),
                             {r.key.acct, r.key.cls, r.key.obj, r.key.cy});
    if (rows && !rows->empty())
        r.row = rows->begin()->second;
    const auto grid = fresh.loadRows(row, 1);
    return grid.empty() ? QString() : grid.front().text[size_t(col - 1)];
}

}  // namespace qb::opening
