/*
 * Turns one stored summary line into the texts of a grid or print row. The line is read from the
 * scratch database by key and FRID, while account names, currency names and the account's
 * direction come from the account set. The leading cells are the same in every mode; after the
 * business number the function either finishes with the stored amounts or goes on to the blocks
 * per currency. Those blocks rely on the run's MultiColumnState, whose row numbers must be the
 * final ones after folding.
 */
#include "books/counter/side_account_summary.h"

#include "db/account_codes.h"
#include "platform/sql/db.h"

#include <cmath>

namespace qb::books {

namespace {

// A NULL amount gives a blank cell, while a stored zero is still written out with two decimals.
QString money(const Value& v) {
    return v.isMissing() ? QString() : v.toMoney().toString(2);
}

QString text(const Value& v) {
    return v.isMissing() ? QString() : v.toText();
}

}  // namespace

QStringList SideAcctSumRowCells(Db& set, Db& scratch, std::int32_t key, std::int32_t rid, const SideAcctSumView& view,
                                const QString* pageAcct) {
    auto q = scratch.prepare(QStringLiteral(
        "SELECT FPeriod, FGroup, FNum, fDate, FExp, FSettCode, FSettNo, FSideAc, FTransID, FCyID, FExchRate, "
        "FFcyAmt, FDebitFor, FDebit, FCreditFor, FCredit, FDC, FBalFor, FBal, FAcctID FROM GLSubLdg WHERE FUID = ? "
        "AND FRID = ?"));
    if (!q)
        return {};
    q->bindAll({Value(key), Value(rid)});
    auto found = q->next();
    if (!found || !*found)
        return {};
    QStringList cells;
    const QString group = text(q->value(1)).trimmed();
    const QString num = text(q->value(2));
    cells << text(q->value(0)) << text(q->value(1)) << num;
    cells << (q->isNull(3) ? QString() : q->getDate(3).toString(QStringLiteral("yyyy/MM/dd")));
    cells << (group.isEmpty() ? num : group + QLatin1Char('-') + num);
    cells << text(q->value(4)) << text(q->value(5)) << text(q->value(6));
    const bool columns = view.mode == CurrencyMode::AllInColumns;
    const QString side = text(q->value(7));
    // In the column mode the "*" is only a mark, tested again below to find summary rows, so both
    // account cells stay blank. In the other modes it is shown like a code.
    if (q->isNull(7) || (columns && side == QLatin1String("*")))
        cells << QString() << QString();
    else
        cells << side << db::AccountFullName(set, side, 0, QStringLiteral("*"), false, false);
    cells << text(q->value(8));
    const QString cy = text(q->value(9));
    const QString acct = q->getText(19);

    if (!columns) {
        if (q->isNull(9)) {
            cells << QString() << QString();
        } else {
            // The rate written on the line wins over the currency's FBegRate, which only fills in
            // when the line has none. A line in the base currency shows no rate at all, whatever
            // was found.
            QString name, rate;
            auto c = set.prepare(QStringLiteral("SELECT FCyName, FBegRate FROM GLCy WHERE FCyID = ?"));
            if (c) {
                c->bind(1, cy);
                if (c->next().valueOr(false)) {
                    name = c->getText(0);
                    rate = c->getText(1);
                }
            }
            if (!q->isNull(10) && !text(q->value(10)).trimmed().isEmpty())
                rate = QString::number(q->value(10).toDouble(), 'g', 12);
            else if (!rate.isEmpty())
                rate = QString::number(rate.toDouble(), 'g', 12);
            if (cy.compare(view.baseCy, Qt::CaseInsensitive) == 0)
                rate.clear();
            cells << name << rate;
        }
        for (int c = 11; c <= 15; ++c)
            cells << money(q->value(c));
        cells << text(q->value(16)) << money(q->value(17)) << money(q->value(18));
        return cells;
    }

    // Several currencies in columns.
    SubLedgerFilter cols;
    cols.currencies = view.currencies;
    const int count = cols.currencyCount();
    const MultiColumnState empty;
    const MultiColumnState& mc = view.columns ? *view.columns : empty;
    // Without a page account each "*" row counts as a summary row; with one, only those of that
    // account do. The others fall to the branch for single amounts.
    const bool summaryRow = side == QLatin1String("*") && (!pageAcct || pageAcct->compare(acct, Qt::CaseInsensitive) == 0);
    if (summaryRow) {
        // The position k found through the row number picks the debit and the credit block alike,
        // so the three lists must stay parallel. A block shorter than the column count is filled
        // up with blanks.
        for (std::size_t k = 0; k < mc.summaryRowIds.size(); ++k) {
            if (mc.summaryRowIds[k] != rid)
                continue;
            for (const auto* block : {&mc.summaryDebitByCy[k], &mc.summaryCreditByCy[k]})
                for (int c = 0; c < count; ++c)
                    cells << (std::size_t(c) < block->size() ? (*block)[std::size_t(c)].toString(2) : QString());
            break;
        }
    } else {
        // A line's currency amount goes under its own currency, and the last column of each block
        // takes the base amount from the field after it (12 then 13, 14 then 15). With three
        // columns and own = 1 the debit block reads blank, amount, base amount. An index of -1
        // leaves the currency cells blank.
        const int own = q->isNull(9) ? -1 : cols.currencyColumnIndex(cy);
        for (int amount : {12, 14}) {
            for (int c = 0; c + 1 < count; ++c)
                cells << (c == own ? money(q->value(amount)) : QString());
            cells << money(q->value(amount + 1));
        }
    }
    auto dc = set.prepare(QStringLiteral("SELECT FDC FROM GLAcct WHERE FAcctID = ?"));
    if (!dc)
        return cells;
    dc->bind(1, acct);
    if (!dc->next().valueOr(false))
        return cells;
    const bool debitSide = dc->getText(0).trimmed().compare(QStringLiteral("D"), Qt::CaseInsensitive) == 0;
    QStringList balances;
    bool level = true;
    for (int c = 0; c < count; ++c) {
        Money m;
        if (rid >= 0 && std::size_t(rid) < mc.balanceByCy.size() && std::size_t(c) < mc.balanceByCy[std::size_t(rid)].size())
            m = mc.balanceByCy[std::size_t(rid)][std::size_t(c)];
        // Balances are turned round for an account whose FDC is not D, so that a balance on its
        // own side reads as positive.
        if (!debitSide)
            m = -m;
        // One column outside -50 to 50 raw units is enough to make the row show the account's own
        // side; 平 needs all columns within it. The side does not follow the sign, so a balance on
        // the opposite side shows as a negative amount.
        if (m.raw() > 50 || m.raw() < -50)
            level = false;
        balances << m.toString(2);
    }
    cells << (level ? QStringLiteral("平") : debitSide ? QStringLiteral("借") : QStringLiteral("贷"));
    cells << balances;
    return cells;
}

}  // namespace qb::books
