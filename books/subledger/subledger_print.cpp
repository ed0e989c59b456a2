/*
 * Supplies the texts and amounts that surround the ledger rows in print: form codes, titles,
 * account labels, column captions and the rows that carry sums from page to page.
 * SubLedgerPrinting hooks these into a grid's events. When a print page starts, pageStart looks up
 * the page's account in GLSubLdg and fills the heading lines, while carry requests go to
 * CarriedRows. That object remembers the sums and cells of pages already answered, so later pages
 * can build on earlier ones. beginPrint has to run before each print to empty that memory.
 */
#include "books/subledger/subledger_print.h"

#include "common/app_session.h"
#include "db/account_codes.h"
#include "db/glpref.h"
#include "platform/current_error.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"
#include "voucher/store/voucher_lookups.h"

#include <array>

namespace qb::books {

namespace {

constexpr int kPrefCashAccount = 20;
constexpr int kPrefPrintJournal = 64;

enum class AccountKind { Cash, Bank, Other };

// Cash is tested first, so an account under the cash account stays cash even if it would also
// count as a bank account. An empty setting makes no account cash.
AccountKind KindOf(Db& db, const QString& account) {
    const QString cash = db::GetPrefOfDatabase(db, kPrefCashAccount).toText().trimmed();
    if (!cash.isEmpty() && db::IsUnderAccount(account, cash))
        return AccountKind::Cash;
    if (voucher::IsBankAccount(db, account))
        return AccountKind::Bank;
    return AccountKind::Other;
}

// With a first-level length of 4, 100201 becomes 1002. Without a length the trimmed code is kept
// whole.
QString FirstLevelCode(const QString& account) {
    const int len = common::CurrentSession.codeLengths[0];
    return len > 0 ? account.trimmed().left(len) : account.trimmed();
}

// The explanation cells of the lines that end a page's own entries, walking
// up: totals, openings and carry-overs of the generator.
const std::array<const char*, 7> kStopTexts = {"    本 期 合 计", "    本 日 合 计", "    本 年 累 计", "    期 初 余 额",
                                               "    年 初 余 额", "    上 年 结 转", "    结 转 下 年"};

// Empty cells and text that isn't an amount count as zero, so summing can run over rows that leave
// columns blank.
Money CellAmount(const LedgerGrid& grid, int row, int col) {
    return Money::parse(grid.cellText(row, col)).value_or(Money());
}

}  // namespace

QString SubLedgerNoteType(Db& db, CurrencyMode mode, const QString& pageAccount) {
    if (mode == CurrencyMode::AllInColumns || pageAccount.trimmed().isEmpty())
        return QStringLiteral("000");
    // Rows: cash, bank, other; columns: one foreign currency, all, base.
    static const char* const kCodes[3][3] = {{"010", "013", "007"}, {"011", "014", "009"}, {"012", "015", "004"}};
    // The enum's order Cash, Bank, Other is the row order of kCodes, so changing one means
    // changing the other. A bank account with one foreign currency is row 1, column 0 and gives
    // 011.
    const int row = int(KindOf(db, pageAccount));
    const int col = mode == CurrencyMode::Foreign ? 0 : mode == CurrencyMode::All ? 1 : 2;
    return QString::fromLatin1(kCodes[row][col]);
}

QString SubLedgerBookText(Db& db, const QString& account) {
    const QString name = db::AccountFullName(db, FirstLevelCode(account), 0, QStringLiteral("*"), false, false);
    const bool journal = db::GetPrefOfDatabase(db, kPrefPrintJournal).toBool() && KindOf(db, account) != AccountKind::Other;
    // The title is made from whatever the lookups returned, so an error they left behind is
    // dropped and can't be taken for a failure of the print.
    ClearCurrentError();
    return name + (journal ? QStringLiteral("日记账") : QStringLiteral("明细账"));
}

QString SubLedgerAccountText(Db& db, const QString& account, std::int32_t clsId, const QString& objId,
                             bool withItem, bool forceItem) {
    const QString item = objId.trimmed();
    if (withItem) {
        // Account 1122 with item C01 gives (1122-C01) and then the name; an empty item or "*"
        // gives (1122). GetAcctNameFromLabel reads labels of this shape, so the parentheses and
        // the hyphen have to stay.
        const QString code = item.isEmpty() || item == QLatin1String("*") ? account : account + u'-' + item;
        return u'(' + code + u')' + db::AccountFullName(db, account, clsId, objId, forceItem, false);
    }
    return u'(' + account + u')' + db::AccountFullName(db, account, 0, QStringLiteral("*"), false, false);
}

QString SubLedgerColumnCaption(const LedgerGrid& grid, int col, CurrencyMode mode, int currencyCount) {
    static const char* const kFixed[] = {"日期", "凭证字号", "摘要", "结算方式", "结算号", "结算日期", "对方科目", "业务编号"};
    // Columns 4 to 11 map to entries 0 to 7 of kFixed. Lower columns have no caption and return an
    // empty text.
    if (col >= 4 && col <= 11)
        return QString::fromUtf8(kFixed[col - 4]);
    if (col < 12)
        return QString();
    if (mode == CurrencyMode::AllInColumns) {
        // The currency names stand in the second heading row.  The groups
        // follow the grid's columns: n debit, n credit, direction, n balance.
        const int n = currencyCount;
        // With two currencies, columns 12 and 13 are debit, 14 and 15 credit, 16 the direction,
        // and 17 and 18 the balance. The tests run from left to right, each relying on the ones
        // before it having failed.
        const auto name = [&] { return grid.cellText(2, col); };
        if (col <= 11 + n)
            return QStringLiteral("借方") + name();
        if (col <= 11 + 2 * n)
            return QStringLiteral("贷方") + name();
        if (col == 12 + 2 * n)
            return QStringLiteral("余额借贷");
        if (col <= 12 + 3 * n)
            return QStringLiteral("余额") + name();
        return QString();
    }
    // The original-currency columns get a caption only in foreign mode. In the other modes they
    // return an empty text, and the base-currency columns drop the prefix that would tell the two
    // apart.
    const bool foreign = mode == CurrencyMode::Foreign;
    switch (col) {
    case 12: return QStringLiteral("币别");
    case 13: return QStringLiteral("汇率");
    case 14: return QStringLiteral("原币金额");
    case 15: return foreign ? QStringLiteral("原币借方金额") : QString();
    case 16: return foreign ? QStringLiteral("本位币借方金额") : QStringLiteral("借方金额");
    case 17: return foreign ? QStringLiteral("原币贷方金额") : QString();
    case 18: return foreign ? QStringLiteral("本位币贷方金额") : QStringLiteral("贷方金额");
    case 19: return QStringLiteral("余额借贷");
    case 20: return foreign ? QStringLiteral("原币余额") : QString();
    case 21: return foreign ? QStringLiteral("本位币余额") : QStringLiteral("余额");
    default: return QString();
    }
}

// Matches without regard to case or outer blanks; an unknown name gives zero, not an error.
Money PageSums::byName(const QString& name) const {
    const QString key = name.trimmed().toUpper();
    if (key == QLatin1String("DEBIT"))
        return debit;
    if (key == QLatin1String("CREDIT"))
        return credit;
    if (key == QLatin1String("DEBITFOR"))
        return debitFor;
    if (key == QLatin1String("CREDITFOR"))
        return creditFor;
    return Money();
}

bool IsSummaryExplanation(const QString& explanation) {
    // Trailing blanks aside; the period total may be followed by its period.
    QString text = explanation;
    // Only the end is trimmed. The four leading blanks belong to the stop texts and tell a
    // generated line from an entry whose explanation has the same words without them.
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    for (const char* stop : kStopTexts) {
        const QString s = QString::fromUtf8(stop);
        if (text == s)
            return true;
    }
    // This prefix test lets a period follow the total, which is why the period total must stay the
    // first entry of kStopTexts.
    return text.startsWith(QString::fromUtf8(kStopTexts[0]));
}

// openAbove isn't merged: it describes the rows of one page and keeps the value found for that
// page.
void PageSums::add(const PageSums& other) {
    debit += other.debit;
    credit += other.credit;
    debitFor += other.debitFor;
    creditFor += other.creditFor;
}

PageSums PageColumnSums(const LedgerGrid& grid, int firstRow, int lastRow, CurrencyMode mode) {
    PageSums sums;
    if (mode == CurrencyMode::AllInColumns)
        return sums;
    // Walks up from the last row and stops at the first summary line, so the sums cover just the
    // entries after it. If none is met, openAbove stays true and tells the caller that the running
    // period reaches further up. An empty row range also ends this way, with zero sums.
    sums.openAbove = true;
    for (int r = lastRow; r >= firstRow && r >= 1; --r) {
        if (IsSummaryExplanation(grid.cellText(r, SubLedgerCol::Explanation))) {
            sums.openAbove = false;
            break;
        }
        try {
            sums.debit += CellAmount(grid, r, SubLedgerCol::Debit);
            sums.credit += CellAmount(grid, r, SubLedgerCol::Credit);
            sums.debitFor += CellAmount(grid, r, SubLedgerCol::DebitFor);
            sums.creditFor += CellAmount(grid, r, SubLedgerCol::CreditFor);
        } catch (const std::overflow_error&) {
            // An amount beyond any book: the sums keep what they had.
        }
    }
    return sums;
}

void CarriedRows::answer(const LedgerGrid& grid, CurrencyMode mode, int page, int firstRow, int lastRow,
                         bool noCarry, QString& carryIn, QString& carryOut) {
    // Both texts are left as the caller passed them and nothing is remembered for this page.
    if (noCarry || mode == CurrencyMode::AllInColumns)
        return;
    // The five bars leave columns 1 to 5 empty, which puts the caption in column 6, the
    // explanation. The remembered cells then start at column 7, the settlement method.
    const QString lead = QStringLiteral("|||||");
    if (page != 1) {
        // lower_bound finds this page or the next later one, and one step back gives the nearest
        // earlier page remembered. A page asked for again therefore never carries in its own row.
        auto it = m_rows.lower_bound(page);
        if (it != m_rows.begin()) {
            --it;
            carryIn = lead + QStringLiteral("(承前页)|");
            for (const QString& cell : it->second)
                carryIn += cell + u'|';
        }
    }
    PageSums sums = PageColumnSums(grid, firstRow, lastRow, mode);
    const int firstBody = grid.fixedRows() + 1;
    if (sums.openAbove && firstRow > firstBody) {
        // The period began on an earlier page: what that page carried out
        // comes along (asked for the page before, or summed from the rows
        // above when the layout asked for this page first).
        const auto before = m_sums.find(page - 1);
        // The stored sums are usable only if that page ended right above this one; after a new
        // page layout the rows could overlap or leave a gap. Stored sums already include what came
        // before them: with 300 carried out of page 1 and 200 on page 2, page 2 stores 500 and
        // page 3 needs nothing older.
        if (before != m_sums.end() && before->second.second == firstRow - 1)
            sums.add(before->second.first);
        else
            sums.add(PageColumnSums(grid, firstBody, firstRow - 1, mode));
    }
    // The last row is kept with the sums so that the next page can check that the two adjoin.
    m_sums[page] = {sums, lastRow};
    QStringList cells;
    for (int c = SubLedgerCol::SettleMethod; c <= grid.cols(); ++c) {
        Money sum;
        bool amount = true;
        switch (c) {
        case SubLedgerCol::DebitFor: sum = sums.debitFor; break;
        case SubLedgerCol::Debit: sum = sums.debit; break;
        case SubLedgerCol::CreditFor: sum = sums.creditFor; break;
        case SubLedgerCol::Credit: sum = sums.credit; break;
        default: amount = false;
        }
        // A zero sum prints as a blank. Direction and balance are running values that can't be
        // added up, so they are copied from the page's last row, provided the page has one.
        if (amount)
            cells << (sum.isZero() ? QString() : grid.formatNumber(sum.toDouble(), c));
        else if (c >= SubLedgerCol::Direction && c <= SubLedgerCol::Balance && lastRow >= firstRow)
            cells << grid.displayText(lastRow, c);
        else
            cells << QString();
    }
    carryOut = lead + QStringLiteral("(过次页)|");
    for (const QString& cell : cells)
        carryOut += cell + u'|';
    // Kept as the carry-in for later pages, so the row at the top of a page repeats exactly what
    // the earlier page showed at its foot.
    m_rows[page] = cells;
}

SubLedgerPrinting::SubLedgerPrinting(Db& set, Db& scratch, std::int32_t key, const SubLedgerFilter& filter)
    : m_set(set), m_scratch(scratch), m_key(key), m_filter(filter) {}

// The handlers hold this object and the grid by plain pointer, so both must still exist whenever
// the grid raises the events.
void SubLedgerPrinting::attachPrintGrid(LedgerGrid& grid) {
    LedgerGrid* g = &grid;
    grid.setPageStart([this, g](int, int firstRow) { pageStart(*g, firstRow); });
    grid.setCarryRowRequest([this, g](int page, int first, int last, bool noCarry, QString& in, QString& out) {
        m_carried.answer(*g, m_filter.currencyMode, page, first, last, noCarry, in, out);
    });
}

// No page-start handler is set here, so the heading lines of the screen grid are not touched. The
// carry memory is shared with the print grid, another reason to call beginPrint before switching
// between them.
void SubLedgerPrinting::attachScreenGrid(LedgerGrid& grid) {
    LedgerGrid* g = &grid;
    grid.setCarryRowRequest([this, g](int page, int first, int last, bool noCarry, QString& in, QString& out) {
        m_carried.answer(*g, m_filter.currencyMode, page, first, last, noCarry, in, out);
    });
}

void SubLedgerPrinting::beginPrint(LedgerGrid& grid) {
    m_carried.clear();
    // Carry rows are switched off with all currencies in columns, because no sums are made for
    // that layout.
    grid.setForwardLines(m_filter.forwardLines && m_filter.currencyMode != CurrencyMode::AllInColumns);
}

void SubLedgerPrinting::pageStart(LedgerGrid& grid, int firstRow) {
    // Converts a grid row, counted from 1 with the headings, to the scratch row number, counted
    // from 0. With two fixed rows, row 3 is the first body row and gives 0.
    const std::int64_t rid = std::int64_t(firstRow) - grid.fixedRows() - 1;
    auto q = m_scratch.prepare(QStringLiteral("SELECT FAcctID, FClsID, FObjID FROM GLSubLdg WHERE FUID = ? AND FRID = ?"));
    if (!q) {
        ClearCurrentError();
        return;
    }
    q->bindAll({Value(m_key), Value(rid)});
    auto found = q->next();
    // A failed query and a row that doesn't exist end alike: the error is cleared and the grid
    // keeps its present heading lines.
    if (!found || !*found) {
        ClearCurrentError();
        return;
    }
    const QString account = q->getText(0);
    const std::int32_t clsId = std::int32_t(q->getInt(1));
    const QString objId = q->isNull(2) ? QStringLiteral("*") : q->getText(2);
    // The fields are copied out before the reset, and the callbacks below run only after the
    // statement has been released.
    q->reset();
    const SubLedgerLabels l = labels ? labels() : SubLedgerLabels();
    if (applyAccountLayout)
        applyAccountLayout(grid, account);
    // A pageTitle callback replaces the whole title, suffix included; the suffix from the labels
    // is added just to the built-in text.
    grid.setTextLineText(1, pageTitle ? pageTitle(account) : SubLedgerBookText(m_set, account) + l.titleSuffix);
    const bool withItem = m_filter.detail && m_filter.includeItems;
    grid.setTextLineText(4, QStringLiteral("明细科目：") +
                                SubLedgerAccountText(m_set, account, clsId, objId, withItem, true) + u'|' +
                                l.currency);
}

}  // namespace qb::books
