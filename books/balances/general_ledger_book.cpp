/*
 * Builds the general ledger from the balance table GLBal and gives it out as rows of text cells.
 * query reads the balance rows, groups them into pages of one account, item and currency, and
 * fills m_index, where each entry names a balance row and the kind of line to make of it. No cell
 * text is stored: cellsOf makes it when a row is asked for, reading voucher numbers and further
 * currencies from the database then. So query must come first, and the Db passed to it must
 * outlive the book's use.
 */
#include "books/balances/general_ledger_book.h"

#include "admin/rights.h"
#include "books/shell/ledger_helpers.h"
#include "common/app_session.h"
#include "common/date_helpers.h"
#include "common/period_calendar.h"
#include "common/progress.h"
#include "db/account_codes.h"
#include "db/column_values.h"
#include "platform/sql/db.h"

#include <QCoreApplication>

namespace qb::books {

namespace {

const QChar kNul(QChar::Null);

QString Spaces(int n) {
    return QString(qMax(0, n), QLatin1Char(' '));
}

// Raw values from -49 to 49 count as zero; 50 does not.
bool IsZeroAmount(Money m) {
    return m.raw() > -50 && m.raw() < 50;
}

}  // namespace

// A range of periods has a layout of its own, marked by a leading C: Foreign gives GLForCy for one
// period and CGLForCy for several. An unknown mode gives an empty id without the prefix.
QString GeneralLedgerLayoutId(BookCyMode mode, bool periodRange) {
    QString id;
    switch (mode) {
    case BookCyMode::Base: id = QStringLiteral("GLBaseCy"); break;
    case BookCyMode::Foreign: id = QStringLiteral("GLForCy"); break;
    case BookCyMode::Composite: id = QStringLiteral("GLSumCy"); break;
    case BookCyMode::AllColumns: id = QStringLiteral("GLAllCyMC"); break;
    default: return QString();
    }
    return periodRange ? QLatin1Char('C') + id : id;
}

// Lists the posted, undeleted vouchers of one period as one part per voucher group, with the
// lowest and highest number: numbers 1, 4 and 15 of group 记 give 记1～15, so gaps do not show. The
// account matches as a prefix, so 1001 also takes in the vouchers of 100101. Groups without an
// order come last. An error gives an empty cell, the same as no voucher.
QString VoucherNumberCell(Db& db, int period, const QString& account, const QString& currency) {
    db::KeepCurrentError keep;
    const bool anyCurrency = currency == QLatin1String("*");
    // The range bound lets the account index find the first code; substr
    // keeps the exact prefix (codes compare without letter case).
    QString sql = QStringLiteral(
        "SELECT v.FGroup, MIN(v.FNum), MAX(v.FNum), MIN(COALESCE(g.FOrder, 2147483647)) AS o "
        "FROM GLVch v LEFT JOIN GLVchGroup g ON g.FGroup = v.FGroup "
        "WHERE NOT COALESCE(v.FDeleted, 0) AND v.FPosted AND v.FPeriod = ? "
        "AND v.FAcctID >= ? AND substr(v.FAcctID, 1, ?) = ? COLLATE NOCASE ");
    Params params{period, account, int(account.size()), account};
    // The currency "*" stands for all currencies and adds no condition. The parameter is appended
    // after the four above because the placeholders are bound in order.
    if (!anyCurrency) {
        sql += QStringLiteral("AND v.FCyID = ? COLLATE NOCASE ");
        params.push_back(currency);
    }
    sql += QStringLiteral("GROUP BY v.FGroup ORDER BY o, v.FGroup");
    auto q = db.prepare(sql);
    if (!q)
        return QString();
    q->bindAll(params);
    QStringList parts;
    auto r = q->forEach([&] {
        const qint64 lo = q->getInt(1), hi = q->getInt(2);
        QString part = q->getText(0).trimmed() + QString::number(lo);
        if (hi != lo)
            part += QStringLiteral("～") + QString::number(hi);
        parts << part;
    });
    if (!r)
        return QString();
    return parts.join(QLatin1Char(','));
}

// Everything that can fail in the database is read into locals first, so QueryFailed leaves the
// book shown before as it was. Only then are the members replaced.
GeneralLedgerOutcome GeneralLedgerBook::query(Db& db, const common::PeriodCalendar& calendar,
                                              const GeneralLedgerSettings& s) {
    const BookPrefs prefs = ReadBookPrefs(db);
    // A period below 1 means the current one. An end before the start is raised to it, so 5 to 3
    // reads period 5 alone.
    int start = s.startPeriod < 1 ? prefs.currPeriod : s.startPeriod;
    int end = s.endPeriod < 1 ? prefs.currPeriod : s.endPeriod;
    if (end < start)
        end = start;

    QString where;
    Params params;
    if (start == end) {
        where = QStringLiteral("WHERE FPeriod = ? ");
        params.push_back(start);
    } else {
        where = QStringLiteral("WHERE FPeriod >= ? AND FPeriod <= ? ");
        params.push_back(start);
        params.push_back(end);
    }
    if (!s.fromAcct.trimmed().isEmpty()) {
        where += QStringLiteral("AND FAcctID >= ? ");
        params.push_back(s.fromAcct.trimmed());
    }
    if (!s.toAcct.trimmed().isEmpty()) {
        where += QStringLiteral("AND FAcctID <= ? ");
        params.push_back(s.toAcct.trimmed());
    }
    // A level outside this range sets no limit. Inside it, the level is turned into a code length,
    // which drops the longer codes of deeper accounts.
    if (s.acctLevel >= 1 && s.acctLevel < common::CurrentSession.codeLevels) {
        where += QStringLiteral("AND length(FAcctID) <= ? ");
        params.push_back(LevelCodeLength(s.acctLevel));
    }
    // Class 0 marks the account's own rows; the others belong to items under it.
    if (!s.includeItems)
        where += QStringLiteral("AND COALESCE(FClsID, 0) = 0 ");
    where += QStringLiteral("AND FCyID = ? ");
    // One currency reads that currency's rows. Composite and AllColumns read the "*" rows, and
    // AllColumns fetches the single currencies later, in cellsOf. Rows with FBase set are left out
    // here and reached through lookup.
    const bool single = s.mode == BookCyMode::Base || s.mode == BookCyMode::Foreign;
    params.push_back(single ? s.cyCode : QStringLiteral("*"));
    where += QStringLiteral("AND NOT COALESCE(FBase, 0) ");
    // This tests each period's row by itself, so a page may skip periods that had no movement.
    if (s.onlyWithAmounts)
        where += QStringLiteral("AND (COALESCE(FDebit, 0) <> 0 OR COALESCE(FCredit, 0) <> 0) ");

    // The paging below compares neighbours only, so rows with one key must come together. The
    // period comes last in the order, which makes the periods of a page ascend.
    auto q = db.prepare(QStringLiteral("SELECT %1 FROM GLBal %2 ORDER BY FAcctID, abs(FClsID), FObjID, FCyID, FPeriod")
                            .arg(BalanceColumns(), where));
    if (!q)
        return GeneralLedgerOutcome::QueryFailed;
    q->bindAll(params);
    std::vector<BalanceRow> rows;
    if (auto r = q->forEach([&] { rows.push_back(ReadBalanceRow(*q)); }); !r)
        return GeneralLedgerOutcome::QueryFailed;
    BookLookups lookups;
    if (auto r = lookups.load(db); !r)
        return GeneralLedgerOutcome::QueryFailed;

    // The query stands: from here the book is the new one.
    m_db = &db;
    // Periods count from 1, so slot 0 stays an invalid date. The dates are copied because the
    // cells are made later, when the calendar is no longer at hand.
    m_periodStart.assign(std::size_t(prefs.periodsPerYear + 1), QDate());
    m_periodEnd.assign(std::size_t(prefs.periodsPerYear + 1), QDate());
    for (int p = 1; p <= prefs.periodsPerYear; ++p) {
        m_periodStart[std::size_t(p)] = calendar.periodStart(prefs.currYear, p);
        m_periodEnd[std::size_t(p)] = calendar.periodEnd(prefs.currYear, p);
    }
    m_settings = s;
    m_prefs = prefs;
    m_lookups = std::move(lookups);
    m_start = start;
    m_end = end;
    // Answers about account rights are kept for one query only; the next one asks again.
    m_rights.clear();
    m_index.clear();
    m_pageFirst.clear();
    m_rows = std::move(rows);

    const QString caption = common::PeriodRangeCaption(calendar, prefs.currYear, start, end, true);
    m_periodTag = caption;
    m_periodLabel = QStringLiteral("会计期间：") + caption;
    if (!prefs.enabled)
        m_periodLabel += QStringLiteral("初始数据");
    if (s.mode == BookCyMode::Composite)
        m_cyLabel = QStringLiteral("币别：综合本位币");
    else if (s.mode == BookCyMode::AllColumns)
        m_cyLabel = QStringLiteral("币别：所有币别多栏式");
    else
        m_cyLabel = QStringLiteral("币别：") + s.cyName;
    m_titleSuffix = common::UnclosedSuffix(calendar, start);

    // Pages: runs of rows with one key, in query order.
    std::vector<std::pair<int, int>> pages;  // first position, row count
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const BalanceRow& r = m_rows[std::size_t(i)];
        if (i > 0) {
            const BalanceRow& p = m_rows[std::size_t(i - 1)];
            if (p.acct.compare(r.acct, Qt::CaseInsensitive) == 0 && p.cls == r.cls &&
                p.obj.compare(r.obj, Qt::CaseInsensitive) == 0 && p.cy.compare(r.cy, Qt::CaseInsensitive) == 0) {
                ++pages.back().second;
                continue;
            }
        }
        pages.push_back({i, 1});
    }
    if (2 * std::int64_t(m_rows.size()) + std::int64_t(pages.size()) + kFixedRows >= 32768) {
        // The earlier index and page list were already cleared above, so this outcome leaves a
        // book without rows.
        m_rows.clear();
        return GeneralLedgerOutcome::TooManyRows;
    }
    // The carry-over line needs both: the range reaches the last period, and the current period is
    // the last one.
    m_yearEnd = end == prefs.periodsPerYear && prefs.currPeriod == prefs.periodsPerYear;
    m_index.reserve(2 * m_rows.size() + pages.size() * (m_yearEnd ? 2 : 1));
    for (const auto& [first, k] : pages) {
        common::SetStatusText(QStringLiteral("正在处理科目") + m_rows[std::size_t(first)].acct + QStringLiteral("..."));
        // Body rows count from 1, so a page starts one past the present size of the index.
        m_pageFirst.push_back(int(m_index.size()) + 1);
        // The kinds of a page with k balance rows: 0 is the opening line, 2j - 1 the total of the
        // j-th row's period, 2j its year to date, and 2k + 1 the carry-over. With k = 2 that is 0,
        // 1, 2, 3, 4, and 5 at the year end. The opening line reads the first balance row, the
        // carry-over the last.
        m_index.push_back({first, 0, k});
        for (int j = 1; j <= k; ++j) {
            m_index.push_back({first + j - 1, 2 * j - 1, k});
            m_index.push_back({first + j - 1, 2 * j, k});
        }
        if (m_yearEnd)
            m_index.push_back({first + k - 1, 2 * k + 1, k});
    }
    return GeneralLedgerOutcome::Done;
}

// The listed currencies plus one block for the "*" row's own values.
int GeneralLedgerBook::blockCount() const {
    return int(m_settings.currencies.size()) + 1;
}

// With n blocks: 11 leading columns, n debits, n credits, the direction, n balances and the tick
// column. Two currencies give n = 3 and 22 columns. The other modes always have 19. cellsOf and
// headerText must agree with these counts.
int GeneralLedgerBook::columnCount() const {
    return m_settings.mode == BookCyMode::AllColumns ? 3 * blockCount() + 13 : 19;
}

QString GeneralLedgerBook::printLine4() const {
    return QStringLiteral("单位名称：") + m_prefs.company + QLatin1Char('|') + m_cyLabel;
}

// The four empty headings at the front stand over the key cells (account, class, item, currency)
// that cellsOf puts first.
QString GeneralLedgerBook::headerText(int row) const {
    const QString year = QString::number(m_prefs.currYear);
    switch (m_settings.mode) {
    case BookCyMode::Foreign:
        if (row == 1)
            return QStringLiteral("||||科目代码$|科目名称$|币别$|") + year +
                   QStringLiteral("年+||凭证$|摘要$|借方+||贷方+||+|+|余额|√$|");
        return QStringLiteral("|||||||月|日|字号||原币|本位币|原币|本位币||原币|本位币||");
    case BookCyMode::AllColumns: {
        const int n = blockCount();
        if (row == 1)
            return QStringLiteral("||||科目代码$|科目名称$|币别$|") + year + QStringLiteral("年+||凭证$|摘要$|") +
                   CurrencyBlocksHeading(n, QStringLiteral("借方"), QStringLiteral("贷方")) + QStringLiteral("√$|");
        QStringList names;
        for (const auto& c : m_settings.currencies)
            names << c.name;
        return QStringLiteral("|||||||月|日|字号||") + CurrencyNamesUnderBlocks(names);
    }
    default:
        if (row == 1)
            return QStringLiteral("||||科目代码$|科目名称$|币别$|") + year +
                   QStringLiteral("年+||凭证$|摘要$|+|$|+|$|+|+|余额$|√$|");
        return QStringLiteral("|||||||月|日|字号||+|借方|+|贷方|||||");
    }
}

// Finds the balance of the same period, account and item in another currency, or with base set its
// counterpart marked FBase. A missing row and a failed read both give nullopt; the AllColumns
// cells then use a default BalanceRow, and the base currency cells stay blank.
std::optional<BalanceRow> GeneralLedgerBook::lookup(const BalanceRow& row, const QString& cy, bool base) const {
    db::KeepCurrentError keep;
    auto q = m_db->prepare(QStringLiteral("SELECT %1 FROM GLBal WHERE FPeriod = ? AND FAcctID = ? AND FClsID = ? "
                                          "AND FObjID = ? AND FCyID = ? AND FBase = ?")
                               .arg(BalanceColumns()));
    if (!q)
        return std::nullopt;
    q->bindAll({row.period, row.acct, row.cls, row.obj, cy, base});
    if (!q->next().valueOr(false))
        return std::nullopt;
    return ReadBalanceRow(*q);
}

QStringList GeneralLedgerBook::monthDayCells(int period, bool end) const {
    // A period without a known date gives an invalid date, which ends as two empty cells.
    auto dateOf = [this](int p, bool last) {
        const auto& dates = last ? m_periodEnd : m_periodStart;
        return p >= 1 && p < int(dates.size()) ? dates[std::size_t(p)] : QDate();
    };
    const QDate date = dateOf(period, end);
    if (!date.isValid())
        return {QString(), QString()};
    if (end && period == 1 && m_prefs.currYear == m_prefs.startYear && m_prefs.startPeriod > 1) {
        // Period 1 of the enabling year stands for the periods before the
        // start: "1-3" and the last day of the period before the start.
        // The months of the periods before the start: from period 1's to
        // that of the period before the start (October to December in a
        // year that begins in October).
        const int m = date.month();
        const QDate before = dateOf(m_prefs.startPeriod - 1, true);
        // One month alone is written without a range: with start period 2 in a calendar year,
        // period 1 is also the last one before the start, and the cells read 1 and 31.
        const int k = before.isValid() ? before.month() : m;
        const QString month = m == k ? QString::number(m) : QStringLiteral("%1-%2").arg(m).arg(k);
        return {month, before.isValid() ? QString::number(before.day()) : QString::number(date.day())};
    }
    return {QString::number(date.month()), QString::number(date.day())};
}

QStringList GeneralLedgerBook::bodyCells(int bodyRow) const {
    return cellsOf(bodyRow, 0);
}

// Makes the cells of one body row, counted from 1, in the column order of headerText; a row out of
// range, or a book not yet queried, gives an empty list. The depth is 1 only when a carry-over
// line asks for the row above it.
QStringList GeneralLedgerBook::cellsOf(int bodyRow, int depth) const {
    QStringList cells;
    if (bodyRow < 1 || bodyRow > bodyRows() || !m_db)
        return cells;
    const GeneralLedgerRowRef& ref = rowRef(bodyRow);
    const BalanceRow& r = m_rows[std::size_t(ref.pos)];
    cells << r.acct << QString::number(r.cls) << r.obj << r.cy;
    const bool carry = ref.kind == 2 * ref.pageRows + 1;
    const bool multi = m_settings.mode == BookCyMode::AllColumns;
    const bool foreign = m_settings.mode == BookCyMode::Foreign;
    const int n = blockCount();

    // The row above is the year to date of the same page, an ordinary line, so the call to itself
    // ends after one step.
    if (carry) {
        // The balances (not the direction) of the row above.
        const QStringList above = depth == 0 ? cellsOf(bodyRow - 1, 1) : QStringList();
        const QStringList md = monthDayCells(r.period, true);
        cells << QString() << QString() << QString() << md[0] << md[1] << QString() << QStringLiteral("结 转 下 年");
        if (multi) {
            // The blanks cover both amount groups and the direction. With n = 3 they fill columns
            // 12 to 18, and the balances follow in 19 to 21. The column numbers count from 1 and
            // the list from 0, hence c - 1.
            for (int i = 0; i < 2 * n + 1; ++i)
                cells << QString();
            for (int c = 2 * n + 13; c <= 3 * n + 12; ++c)
                cells << above.value(c - 1);
        } else {
            cells << QString() << QString() << QString() << QString() << QString();
            // Indexes 16 and 17 are columns 17 and 18, the two balance columns.
            cells << above.value(16) << above.value(17);
        }
        cells << QString();
        return cells;
    }

    const BookAccount* account = m_lookups.account(r.acct);
    // Only the opening line carries code, name and currency. The name is indented four spaces for
    // each level below the first, and an item one step deeper than its account: an account of
    // level 2 gets 4 spaces, its items 8. An item's code is joined on, as in 1122-A01.
    if (ref.kind == 0) {
        QString code = r.acct;
        if (r.obj != QLatin1String("*"))
            code += QLatin1Char('-') + r.obj;
        const int level = db::AccountLevelOfCode(r.acct);
        QString name;
        if (r.cls == 0)
            name = Spaces(4 * (level - 1)) + (account ? account->name : QString());
        else if (r.obj == QLatin1String("*"))
            name = Spaces(4 * level) + m_lookups.className(r.cls) + QStringLiteral("-小计");
        else
            name = Spaces(4 * level) + m_lookups.itemName(r.cls, r.obj);
        cells << code << name << m_lookups.currencyName(r.cy);
    } else {
        cells << QString() << QString() << QString();
    }
    // An account missing from the lookups ends the row here with seven cells; no amounts are shown
    // for it.
    if (!account)
        return cells;

    const bool opening = ref.kind == 0;
    const bool periodTotal = !opening && ref.kind % 2 == 1;
    cells << monthDayCells(r.period, !opening);
    QString vouchers;
    // Voucher numbers belong to the period total alone, and the query is spared when the period
    // had neither debit nor credit.
    if (periodTotal && (!r.debit.isZero() || !r.credit.isZero()))
        vouchers = VoucherNumberCell(*m_db, r.period, r.acct, r.cy);
    cells << vouchers;
    if (opening)
        cells << (r.period == 1 ? QStringLiteral("上 年 结 转") : QStringLiteral("期 初 余 额"));
    else
        cells << (periodTotal ? QStringLiteral("本 期 合 计") : QStringLiteral("本 年 累 计"));

    // The right is asked once per account code and then remembered, since each line of a page
    // would ask for it again.
    auto right = m_rights.constFind(r.acct);
    if (right == m_rights.constEnd())
        right = m_rights.insert(r.acct, admin::HasAccountRight(r.acct));
    const bool allowed = right.value();
    // An opening line also takes the year-to-date values here, but the branches below leave its
    // debit and credit cells blank.
    const Money debit = periodTotal ? r.debit : r.ytdDebit;
    const Money credit = periodTotal ? r.credit : r.ytdCredit;
    const Money balance = opening ? r.beg : r.end;
    auto amount = [&](Money m) { return allowed ? AmountText(m) : kNoRightAmount; };

    if (multi) {
        // One value per currency of the list, then the "*" row's own.
        std::vector<BalanceRow> perCy;
        // This reads the database once per currency for each row made, so the cost of a row grows
        // with the currency list.
        for (const auto& c : m_settings.currencies) {
            BalanceRow z;
            perCy.push_back(lookup(r, c.code, false).value_or(z));
        }
        // Adds one amount group: a cell per listed currency, then the "*" row's own value, so
        // blockCount() cells in all. The opening line gets the same number of blanks to keep the
        // columns in place.
        auto block = [&](auto pick) {
            for (const BalanceRow& c : perCy)
                cells << (opening ? QString() : amount(pick(c)));
            cells << (opening ? QString() : amount(pick(r)));
        };
        block([&](const BalanceRow& b) { return periodTotal ? b.debit : b.ytdDebit; });
        block([&](const BalanceRow& b) { return periodTotal ? b.credit : b.ytdCredit; });
        bool flat = !(balance.raw() > 0);
        for (const BalanceRow& c : perCy)
            flat = flat && IsZeroAmount(opening ? c.beg : c.end);
        const bool debitSide = account->debitSide;
        cells << (!allowed ? kNoRightDirection
                           : flat ? QStringLiteral("平") : debitSide ? QStringLiteral("借") : QStringLiteral("贷"));
        // Here the sign follows the account's own side, not the balance: a credit account's -500
        // is shown as 500, and a debit account's -500 stays negative.
        for (const BalanceRow& c : perCy) {
            const Money b = opening ? c.beg : c.end;
            cells << amount(debitSide ? b : -b);
        }
        cells << amount(debitSide ? balance : -balance);
        cells << QString();
        return cells;
    }

    const DirectedAmount d = BalanceDirection(balance, m_prefs.autoBalDC, account->debitSide);
    // The base currency balance must take the sign used for the main one: when the direction is 贷,
    // a base balance of -5000 is shown as 5000.
    const bool negated = d.direction == QStringLiteral("贷");
    std::optional<BalanceRow> twin;
    // In foreign mode the row itself is in the original currency, and its counterpart gives the
    // base currency column beside each amount.
    if (foreign)
        twin = lookup(r, r.cy, true);
    auto twinAmount = [&](auto pick) { return twin ? amount(pick(*twin)) : QString(); };
    if (opening) {
        cells << QString() << QString() << QString() << QString();
    } else if (foreign) {
        cells << amount(debit) << twinAmount([&](const BalanceRow& t) { return periodTotal ? t.debit : t.ytdDebit; });
        cells << amount(credit)
              << twinAmount([&](const BalanceRow& t) { return periodTotal ? t.credit : t.ytdCredit; });
    } else {
        // Without a foreign currency the first column of each pair stays blank and the value goes
        // into the second, so both kinds of row fill the same 19 columns.
        cells << QString() << amount(debit) << QString() << amount(credit);
    }
    // The direction is masked along with the amounts, as it would tell the side of the balance.
    cells << (allowed ? d.direction : kNoRightDirection);
    if (foreign) {
        cells << amount(d.amount);
        cells << twinAmount([&](const BalanceRow& t) {
            const Money tb = opening ? t.beg : t.end;
            return negated ? -tb : tb;
        });
    } else {
        cells << QString() << amount(d.amount);
    }
    cells << QString();
    return cells;
}

bool GeneralLedgerBook::rowLine(int bodyRow) const {
    // A year-to-date row and the carry-over go without a rule above them:
    // a period's total, its year to date and, at the year end, the
    // carry-over read as one box.  An account's opening row always starts
    // under a rule (also in one foreign currency, whose opening rows go
    // without one too), so each account's rows are a block of their own and
    // a year's total never shares a box with the next account's code and
    // name.  The grid draws its rules under rows: the rule under a row is
    // the one above the next.
    if (bodyRow < 1 || bodyRow >= bodyRows())
        return true;
    // For a page with one balance row at the year end the kinds are 0, 1, 2, 3: a rule goes under
    // 0, since 1 starts a period's box, and none under 1 or 2, since 2 and 3 join the row above.
    const GeneralLedgerRowRef& next = rowRef(bodyRow + 1);
    const bool joinsAbove = next.kind > 0 && (next.kind % 2 == 0 || next.kind == 2 * next.pageRows + 1);
    return !joinsAbove;
}

}  // namespace qb::books
