/*
 * Selects asset cards, turns each card's stored rows into texts and amounts, and draws them as
 * pages or hands them out as named fields for a pre-printed form. SelectAssetCards gives pairs of
 * period and asset code; CardPrintJob lays out its pages from them when it is built, and page()
 * later reads the data and draws a single page. BuildNoteCardRecord fills the same kind of content
 * into a fixed array of texts instead. Both ways share ReadCardSplits, CardFigures and the small
 * text functions, so a change there shows in both outputs. Positions are in twips and come mostly
 * from the numbered entries of the layout.
 */
#include "assets/cards/card_print.h"

#include "common/print_settings.h"
#include "common/text_helpers.h"
#include "db/account_codes.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"
#include "platform/text/vb_format.h"

#include <QFontMetricsF>
#include <QPageSize>
#include <algorithm>
#include <cmath>

namespace qb::assets {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Positions worked out with a division: whole twips, halves to the even.
int half(double v) {
    // nearbyint in the default rounding mode sends halves to the even neighbour: 5 gives 2 and 7
    // gives 4. The result is negative when a text is higher or wider than the space it is centred
    // in.
    return int(std::nearbyint(v / 2.0));
}

QString standard(Money m) {
    return VbFormat(m, QStringLiteral("Standard"));
}

QString rateText(double rate) {
    // Fifteen significant digits hide the noise of binary fractions and drop trailing zeros: 50
    // prints as "50" and 33.33333 as "33.33333".
    return QString::number(rate, 'g', 15);
}

bool partial(double rate) {
    // The small tolerance lets a rate that misses 100 through rounding count as whole. A rate of
    // 0, which is also what a null rate is read as, is partial and prints as "0%".
    return std::fabs(rate - 100.0) > 1e-9;
}

// Runs a query with bound values; each row goes to `row`.  False when the
// query failed.
bool eachRow(Db& db, const QString& sql, const Params& params, const std::function<void(Query&)>& row) {
    // Rows handed over before a failure stay with the caller. The callers here ignore the result,
    // so after a failure they go on with the rows collected so far.
    auto q = db.prepare(sql);
    if (!q)
        return false;
    q->bindAll(params);
    for (;;) {
        auto more = q->next();
        if (!more)
            return false;
        if (!*more)
            return true;
        row(*q);
    }
}

// One split entry: its code, its name and its rate.
struct SplitEntry {
    // Departments and accounts are both brought into this form, so that summaryOf and listOf can
    // serve either.
    QString code, name;
    double rate = 100;
};

// "a / b 60%..." summaries: the entries up to the first partial one, that
// one with its rate and the ending.
QString summaryOf(const std::vector<SplitEntry>& entries, bool names, const QString& ending) {
    // With A at 60 and B at 40 the result is "A 60%" and the ending, and B is not mentioned; a
    // single entry at 100 gives its bare name without ending.
    QString out;
    for (const SplitEntry& e : entries) {
        out += names ? e.name : e.code;
        if (partial(e.rate)) {
            out += QLatin1Char(' ') + rateText(e.rate) + QLatin1Char('%') + ending;
            break;
        }
    }
    return out;
}

QString listOf(const std::vector<SplitEntry>& entries, bool names, bool rates, const QString& separator) {
    // The full form of the same entries: A at 60 and B at 40 become "A 60%" and "B 40%" joined by
    // the separator. Whole shares carry no rate, which the remark area of the card relies on to
    // tell which lists are worth printing.
    QStringList parts;
    for (const SplitEntry& e : entries) {
        QString t = names ? e.name : e.code;
        if (rates && partial(e.rate))
            t += QLatin1Char(' ') + rateText(e.rate) + QLatin1Char('%');
        parts << t;
    }
    return parts.join(separator);
}

std::vector<SplitEntry> accountEntries(Db& db, const QString& table, const QString& acct, const QString& cls,
                                       const QString& obj, int period, const QString& assetId) {
    std::vector<SplitEntry> out;
    // Table and column names cannot be bound, so they are put into the text; they come as
    // constants from ReadCardSplits. Period and asset code are bound as values. Ordering by
    // account, class and item keeps the printed order the same from run to run.
    const QString sql = QStringLiteral("SELECT %1, %2, %3, FRate FROM %4 WHERE FPeriod = ? AND FAssetID = ? "
                                       "ORDER BY %1, %2, %3")
                            .arg(acct, cls, obj, table);
    eachRow(db, sql, {period, assetId}, [&](Query& q) {
        SplitEntry e;
        const QString account = q.getText(0);
        const QString item = q.getText(2);
        e.code = account;
        // "*" is how a split without an item is stored, so it is left out of the printed code; any
        // other item follows the account after a dash.
        if (item != QLatin1String("*"))
            e.code += QStringLiteral(" - ") + item;
        e.name = db::AccountFullName(db, account, std::int32_t(q.getInt(1)), item, false, false);
        e.rate = q.isNull(3) ? 0 : q.getDouble(3);
        out.push_back(std::move(e));
    });
    return out;
}

}  // namespace

// ---- selection ------------------------------------------------------------------

Result<std::vector<SelectedCard>> SelectAssetCards(Db& db, const CardSelection& s) {
    // Each condition added to the text below pushes its value at the same moment, because the
    // question marks are bound by position. A new condition must keep that pairing.
    Params params;
    // DISTINCT keeps an asset to one page when the join with the department split finds more than
    // one row for it.
    QString sql = QStringLiteral("SELECT DISTINCT FABal.FPeriod, FABal.FAssetID ");
    sql += s.deptId.isEmpty() ? QStringLiteral("FROM FABal ")
                              : QStringLiteral("FROM FABal INNER JOIN FABalDept ON FABal.FPeriod = FABalDept.FPeriod "
                                               "AND FABal.FAssetID = FABalDept.FAssetID ");
    if (s.periodEnd && s.period == s.currentPeriod) {
        // The end of the current period is read from the rows of period 0, by their posting state.
        // "0 = 1" gives the OR parts something to follow, and with neither option chosen it leaves
        // the selection empty.
        sql += QStringLiteral("WHERE FABal.FPeriod = 0 AND (0 = 1 ");
        if (s.incRetired)
            sql += QStringLiteral("OR FABal.FPost = 2 ");
        if (s.incNormal)
            sql += QStringLiteral("OR FABal.FPost = 1 ");
        sql += QStringLiteral(") ");
    } else if (s.periodEnd) {
        // The next period's opening, without what that period added (an
        // asset in use before its entry is in the books from its addition).
        sql += QStringLiteral("WHERE FABal.FPeriod = ? AND FABal.FPost = 1 AND IFNULL(FABal.FService, 0) = 0 ");
        // The end of period 5 is read from the rows of period 6. The period stored with the
        // selected card is therefore 6, and that is the one the card is later drawn from.
        params.push_back(s.period + 1);
    } else if (!s.incService) {
        sql += QStringLiteral("WHERE FABal.FPeriod = ? AND FABal.FPost = 1 AND IFNULL(FABal.FService, 0) = 0 ");
        params.push_back(s.period);
    } else {
        // Assets in service are taken whatever their posting state; the others must have FPost 1.
        sql += QStringLiteral("WHERE FABal.FPeriod = ? AND (IFNULL(FABal.FService, 0) <> 0 OR FABal.FPost = 1) ");
        params.push_back(s.period);
    }
    // Group 0 is a real filter value and a negative one means every group, whereas status and
    // posting state below use 0 for no filter.
    if (s.groupId >= 0) {
        sql += QStringLiteral("AND FABal.FGroupID = ? ");
        params.push_back(s.groupId);
    }
    if (s.status > 0) {
        sql += QStringLiteral("AND FABal.FStatus = ? ");
        params.push_back(s.status);
    }
    if (!s.deptId.isEmpty()) {
        sql += QStringLiteral("AND FABalDept.FDeptID = ? ");
        params.push_back(s.deptId);
    }
    if (s.post > 0) {
        sql += QStringLiteral("AND FABal.FPost = ? ");
        // The choice is one higher than the stored state, since 0 means no filter: 1 selects FPost
        // 0, 2 selects FPost 1 and 3 selects FPost 2. It narrows the conditions above and does not
        // replace them.
        params.push_back(s.post - 1);
    }
    // Both ends belong to the range, and a blank one leaves its side open.
    const QString from = s.fromCode.trimmed(), to = s.toCode.trimmed();
    if (!from.isEmpty()) {
        sql += QStringLiteral("AND FABal.FAssetID >= ? ");
        params.push_back(from);
    }
    if (!to.isEmpty()) {
        sql += QStringLiteral("AND FABal.FAssetID <= ? ");
        params.push_back(to);
    }
    sql += QStringLiteral("ORDER BY FABal.FAssetID");
    std::vector<SelectedCard> out;
    auto q = db.prepare(sql);
    if (!q)
        return q.error();
    q->bindAll(params);
    if (auto r = q->forEach([&] {
            out.push_back({int(q->getInt(0)), q->getText(1)});
        });
        !r)
        return r.error();
    return out;
}

// ---- texts ----------------------------------------------------------------------

QString CardStatusText(int status) {
    // 5 is the finance lease taken in, as the card and the reports name it.
    static const char* const texts[] = {"使用中", "未使用", "不需用", "经营性租出", "融资性租入"};
    // Statuses count from 1, hence the shift by one into the array. The bounds are tested first,
    // so an unexpected stored number prints as unknown and does not read past the array.
    return status >= 1 && status <= 5 ? u(texts[status - 1]) : u("未知");
}

QString CardPostText(int post) {
    static const char* const texts[] = {"未入账", "已入账", "退役"};
    return post >= 0 && post <= 2 ? u(texts[post]) : u("未知");
}

QString CardMethodText(int method) {
    static const char* const texts[] = {"不计提折旧", "平均年限法", "工作量法", "双倍余额递减法", "年数总和法"};
    // A method outside 0 to 4 gives an empty text here, not the word for unknown used by the two
    // functions above.
    return method >= 0 && method <= 4 ? u(texts[method]) : QString();
}

QString CardLifeText(int method, double life, const QString& jobUnit, int periodsInYear) {
    // For method 2 the life is an amount of work, so it prints as a number with the card's own
    // unit and is not split into years.
    if (method == 2)
        return QString::number(life, 'g', 15) + QLatin1Char(' ') + jobUnit;
    // The lower limit of 1 avoids a division by zero when the number of periods in the year is not
    // set; each period then counts as a year.
    const int p = std::max(1, periodsInYear);
    // The life is a number of periods. With 12 in the year, 65 gives 5 years and 5 periods, 60
    // gives 5 years alone, 7 gives 7 periods alone and 0 gives an empty text.
    const auto whole = static_cast<long long>(std::llround(life));
    QString out;
    if (whole / p >= 1)
        out += QString::number(whole / p) + u(" 年");
    if (whole % p != 0)
        out += QString::number(whole % p) + u(" 期");
    return out;
}

QString CardDateText(const QDate& date) {
    return date.isValid() ? VbFormatDate(date, u("   yyyy年mm月dd日")) : QString();
}

// Every text comes from the split rows of one period and asset. The summaries are for narrow
// cells, the lists carry a heading for the remark area, and the note texts are the lists without
// the heading for the pre-printed form.
CardSplitTexts ReadCardSplits(Db& db, int period, const QString& assetId) {
    CardSplitTexts t;
    const QString sep = QStringLiteral("  /  ");
    // Departments, by the order of their codes; a department that is gone
    // adds no name.
    std::vector<SplitEntry> depts;
    eachRow(db,
            QStringLiteral("SELECT d.FDeptID, o.FObjName, d.FRate FROM FABalDept d LEFT JOIN GLObj o "
                           "ON o.FClsID = 2 AND o.FObjID = d.FDeptID WHERE d.FPeriod = ? AND d.FAssetID = ? "
                           "ORDER BY d.FDeptID"),
            {period, assetId}, [&](Query& q) {
                // The outer join returns null for a department without a GLObj row; the whole
                // entry is skipped, so its share is missing from the summary and the lists as
                // well.
                if (q.isNull(1))
                    return;
                SplitEntry e;
                e.code = q.getText(0);
                e.name = q.getText(1);
                e.rate = q.isNull(2) ? 0 : q.getDouble(2);
                depts.push_back(std::move(e));
            });
    t.deptSummary = summaryOf(depts, true, QStringLiteral("..."));
    t.deptList = u("使用部门: ") + listOf(depts, true, true, sep);
    t.noteDepts = listOf(depts, true, true, sep);

    // Read once and used for six texts, since each entry already holds both the code and the full
    // name.
    const auto expense = accountEntries(db, QStringLiteral("FABalExpense"), QStringLiteral("FExpenseAcctID"),
                                        QStringLiteral("FExpenseClsID"), QStringLiteral("FExpenseObjID"), period,
                                        assetId);
    t.expCodeSummary = summaryOf(expense, false, QStringLiteral(" ..."));
    t.expNameSummary = summaryOf(expense, true, QStringLiteral(" ..."));
    t.expCodeList = u("折旧费用科目: ") + listOf(expense, false, true, sep);
    t.expNameList = u("科目名称: ") + listOf(expense, true, true, sep);
    t.noteExpCodes = listOf(expense, false, true, sep);
    t.noteExpNames = listOf(expense, true, true, sep);

    const auto devalue = accountEntries(db, QStringLiteral("FABalDevalue"), QStringLiteral("FDevAcctID"),
                                        QStringLiteral("FDevClsID"), QStringLiteral("FDevObjID"), period, assetId);
    t.devCodeSummary = summaryOf(devalue, false, QStringLiteral(" ..."));
    t.devNameSummary = summaryOf(devalue, true, QStringLiteral(" ..."));
    t.devCodeList = u("减值准备对方科目: ") + listOf(devalue, false, true, sep);
    t.devNameList = u("科目名称: ") + listOf(devalue, true, true, sep);
    // The impairment texts of the pre-printed form are made without rates, unlike the expense
    // texts above.
    t.noteDevCodes = listOf(devalue, false, false, sep);
    t.noteDevNames = listOf(devalue, true, false, sep);

    // Currencies: one entry per row, a currency that is gone adds no name.
    QStringList values, names, rates;
    eachRow(db,
            QStringLiteral("SELECT f.FCyID, c.FCyName, f.FExchRate, f.FOrgValFor FROM FABalFor f LEFT JOIN GLCy c "
                           "ON c.FCyID = f.FCyID WHERE f.FPeriod = ? AND f.FAssetID = ? ORDER BY f.FCyID"),
            {period, assetId}, [&](Query& q) {
                if (!q.isNull(1))
                    names << q.getText(1);
                // Rate and original value are added for every row, even one whose currency has no
                // name.
                rates << VbFormat(q.getDouble(2), QStringLiteral("###,##0.000000;"));
                values << standard(q.getMoney(3));
            });
    t.cyValues = values.join(sep);
    t.cyNames = names.join(sep);
    t.cyRates = rates.join(sep);
    return t;
}

CardAmounts CardFigures(const CardBalance& b, bool countPeriod) {
    CardAmounts a;
    // An asset whose balance row is marked as in service returns before any amount is set, so all
    // its figures keep their default.
    if (b.service)
        return a;
    // The period's depreciation and impairment are added to the accumulated amounts only on
    // request. With a value of 10000, accumulated 3000 and 500, and 100 of depreciation for the
    // period, the result is 3100, 500 and a net of 6400; without the request it is 3000, 500 and
    // 6500.
    const Money d = countPeriod ? b.depr : Money();
    const Money v = countPeriod ? b.devalue : Money();
    a.orgVal = b.orgVal;
    a.accumDepr = b.accumDepr + d;
    a.accumDevalue = b.accumDevalue + v;
    // Taken from the same parts as the amounts above, so the printed net equals the original value
    // less the two accumulated amounts printed beside it.
    a.net = b.orgVal - b.accumDepr - b.accumDevalue - v - d;
    return a;
}

void ApplyCardFonts(Db& db, CardPrintSettings& s) {
    // A failed query, a missing row and a null name all become an empty text, which the callers
    // below treat as no font chosen.
    auto face = [&db](const char* key) -> QString {
        auto v = db.scalar(QStringLiteral("SELECT FFontName FROM GLFont WHERE FKey = ?"), {u(key)});
        return v && !v->isEmpty() && !v->isNull() ? v->toText() : QString();
    };
    const QString title = face("[Header]");
    if (!title.trimmed().isEmpty())
        s.titleFont.name = title;
    // The journal's font comes first and the default entry is the second choice. When both are
    // blank the font already in the settings stays; only the name is replaced, so the size is
    // kept.
    QString body = face("Journal");
    if (body.trimmed().isEmpty())
        body = face("[Default]");
    if (!body.trimmed().isEmpty())
        s.bodyFont.name = body;
}

// ---- pages ----------------------------------------------------------------------

namespace {

// The constructor plans pages by these two limits and drawAccessoryTable cuts the rows by them.
// They must be used alike in both places, or accessories would be repeated or left out between
// pages.
constexpr int kCardPageExtras = 26;   // accessories on the card's own page
constexpr int kMoreExtras = 44;       // on each continuation page
constexpr int kContinuationHeight = 8000;

// Drawing in one font: measures and texts in twips.
struct Pen {
    // Kept by reference, so the font and alignment set through the pen stay in the drawing context
    // after a call. Measures are valid for the font selected last, which is why the code below
    // selects a font before it measures.
    PageDc& dc;
    void font(const PrintFont& f) { VoucherPrintJob::SelectFont(f.toFont(), dc); }
    int width(const QString& t) { return common::MeasuredWidth(common::MeasureTextTwips(dc, t, -1)); }
    int height(const QString& t) { return common::MeasuredHeight(common::MeasureTextTwips(dc, t, -1)); }
    void text(int x, int y, const QString& t, int align = Qt::AlignLeft) {
        dc.align = align;
        common::DrawTextTwips(dc, float(x), float(y), t, -1);
    }
    // The head of the text that fits the width; a text of which not even
    // one character fits leaves the cell empty.
    void fitted(int x, int y, QString t, int width, int align = Qt::AlignLeft) {
        // The text is taken by value because TakeFittingText removes the head it returns from its
        // argument; what does not fit is dropped here without touching the caller's text.
        const QString head = common::TakeFittingText(t, width, [this](const QString& h) { return this->width(h); });
        if (!head.isEmpty())
            text(x, y, head, align);
    }
    void line(int x1, int y1, int x2, int y2) {
        common::MoveToTwips(dc, float(x1), float(y1));
        common::DrawLineToTwips(dc, float(x2), float(y2));
    }
};

}  // namespace

// Plans all pages in advance: one per selected card, followed directly by the continuation pages
// its accessories need. Only the number of accessories is read here; the contents are read when a
// page is drawn.
CardPrintJob::CardPrintJob(Db& db, const CardPrintSettings& settings, const std::vector<SelectedCard>& cards)
    : m_db(db), m_settings(settings) {
    const CardPrintLayout& L = m_settings.layout;
    const int R = L[12];
    // The six column widths of the grid; drawCardPage builds its vertical lines from the same
    // entries, so the page width and the last line agree.
    const int width = L[13] + L[14] + L[15] + L[16] + L[17] + L[18];
    const int H = L[9] + L[10] + L[11] + 13 * R;
    m_pages.reserve(cards.size());
    for (const SelectedCard& c : cards) {
        CardPageSetup p;
        // On a card page the tag is the period of the balance row to draw. On a continuation page
        // it is the index of the first accessory to print, so it must be read together with the
        // continued flag.
        p.tag = c.period;
        p.assetId = c.assetId;
        p.left = L[5];
        p.top = L[6];
        p.right = L[7];
        p.bottom = L[8];
        p.width = width;
        p.height = H;
        p.lines = L[4];
        std::int64_t n = 0;
        if (m_settings.printExtras) {
            auto v = m_db.scalar(QStringLiteral("SELECT count(*) FROM FAExtra WHERE FAssetID = ?"), {c.assetId});
            // A failed count is treated as no accessories, and the card then gets its own page
            // alone.
            n = v ? v->toInt() : 0;
            // Room for the accessory title and for the rows with their header, up to 26 rows: 3
            // accessories need 1000 + 4 * R. With accessories switched on the page is at least two
            // card heights high, even when the asset has none.
            const int E = 1000 + R * (n > 25 ? 26 : int(n) + 1);
            p.height = std::max(2 * H, H + E);
        }
        m_pages.push_back(p);
        // A continuation page is added for each started block of 44 after the first 26. With 26
        // accessories there is none, 27 to 70 give one page starting at index 26, and 71 give a
        // second one starting at index 70.
        for (std::int64_t j = 0; m_settings.printExtras && n >= kCardPageExtras + 1 + kMoreExtras * j; ++j) {
            CardPageSetup more = p;
            more.tag = std::int32_t(kCardPageExtras + kMoreExtras * j);
            more.height = kContinuationHeight;
            more.continued = true;
            m_pages.push_back(more);
        }
    }
}

QSizeF CardPrintJob::sheet() const {
    // The locale's paper, made larger when a page's measures ask for more.
    QSizeF s = LocalePaperTwips();
    for (const CardPageSetup& p : m_pages) {
        s.setWidth(std::max<double>(s.width(), p.left + p.width + p.right));
        s.setHeight(std::max<double>(s.height(), p.top + p.height + p.bottom));
    }
    return s;
}

QPageLayout CardPrintJob::pageLayout() {
    // Twips are twentieths of a point, hence the division. The layout has no margins of its own
    // because the left and top distances are already part of the drawn positions.
    const QPageSize size(sheet() / 20.0, QPageSize::Point, QString(), QPageSize::FuzzyMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF());
}

LedgerPage CardPrintJob::page(int index) {
    LedgerPage out;
    out.paper = sheet();
    out.number = index + 1;
    out.sequence = index + 1;
    // An index outside the planned pages gives an empty page that still has its paper size and
    // number.
    if (index < 0 || index >= pageCount())
        return out;
    PageDc dc;
    dc.page = &out;
    dc.font = m_settings.bodyFont.toFont();
    const CardPageSetup& p = m_pages[std::size_t(index)];
    if (!p.continued) {
        drawCardPage(dc, p, p.top);
    } else if (m_settings.printExtras) {
        const std::vector<Accessory> rows = readAccessories(p.assetId);
        // The accessories are read anew for each page and may be fewer than when the pages were
        // planned. Without this test drawAccessoryTable would subtract a larger start from the row
        // count, and the unsigned result would wrap round.
        if (std::size_t(p.tag) < rows.size())
            drawAccessoryTable(dc, rows, std::size_t(p.tag), false, p.left, p.width, p.top);
    }
    return out;
}

std::vector<CardPrintJob::Accessory> CardPrintJob::readAccessories(const QString& assetId) {
    std::vector<Accessory> rows;
    // The fixed order by FRowID makes the slices fit together: the card page and each continuation
    // page read the list separately and cut it by index.
    eachRow(m_db,
            QStringLiteral("SELECT FName, FModel, FUnit, FQty, FAmount FROM FAExtra WHERE FAssetID = ? ORDER BY FRowID"),
            {assetId}, [&](Query& q) {
                rows.push_back({q.getText(0), q.getText(1), q.getText(2), q.isNull(3) ? 0.0 : q.getDouble(3),
                                q.getMoney(4)});
            });
    return rows;
}

// Draws from top to bottom: the head, the empty grid, the cells and the accessories. It reads the
// card first and the balance row after the grid is drawn, and each missing row ends the drawing at
// that point.
void CardPrintJob::drawCardPage(PageDc& dc, const CardPageSetup& page, int top) {
    struct Card {
        QString id, name, model, location, jobUnit, remark;
        QDate serviceDate;
        int alterId = 0;
    } card;
    bool found = false;
    {
        auto q = m_db.prepare(QStringLiteral("SELECT FAssetID, FAssetName, FModel, FLocation, FJobUnit, FServiceDate, "
                                             "FAlterID, FRemark FROM FACard WHERE FAssetID = ?"));
        if (q) {
            q->bindAll({page.assetId});
            if (q->next().valueOr(false)) {
                found = true;
                // The values follow the order of the struct and not that of the query, so the
                // remark in column 7 comes before the date in column 5 and the change method in
                // column 6.
                card = {q->getText(0), q->getText(1), q->getText(2), q->getText(3), q->getText(4),
                        q->getText(7), q->getDate(5), int(q->getInt(6))};
            }
        }
    }
    if (!found)
        return;  // the card is gone: the page stays blank

    const CardPrintLayout& L = m_settings.layout;
    const int R = L[12], I = L[19], G = L[20];
    const int W = page.width;
    // The seven vertical lines of the grid: X[0] is the left edge, each next one lies a column
    // width further, and X[6] is the right edge. Cells are addressed by the index of their left
    // line.
    int X[7];
    X[0] = page.left;
    for (int k = 1; k <= 6; ++k)
        X[k] = X[k - 1] + L[12 + k];
    const int Y0 = top;
    Pen pen{dc};

    // Head: company, title with its double rule, the period line.
    pen.font(m_settings.bodyFont);
    pen.text(X[0] + half(W), Y0, m_settings.company, Qt::AlignHCenter);
    pen.font(m_settings.titleFont);
    const QString title = u("固定资产卡片");
    const int Y1 = Y0 + L[9];
    // Measured while the title font is selected, so the two rules below are exactly as wide as the
    // title and centred under it.
    const int w = pen.width(title);
    const int t = pen.height(title);
    pen.text(X[0] + half(W), Y1, title, Qt::AlignHCenter);
    pen.line(X[0] + half(W - w), Y1 + t + 30, X[0] + half(W + w), Y1 + t + 30);
    pen.line(X[0] + half(W - w), Y1 + t + 90, X[0] + half(W + w), Y1 + t + 90);
    pen.font(m_settings.bodyFont);
    // The height of a line in the body font; it centres the texts in the rows of the grid.
    const int h = pen.height(QStringLiteral("M"));
    const QString periodLine = u("会计期间: ") + QString::number(m_settings.year) + u("年") +
                               QString::number(m_settings.period) + u("期 ") +
                               (m_settings.periodEnd ? u("  (期末状态)") : u("  (期初状态)"));
    // The lower of two positions is taken. With L[9] = 600, L[10] = 400, G = 50 and h = 200 they
    // are 1000 and 900 below the top, so the line goes to 1000.
    pen.text(X[6], std::max(Y0 + L[9] + L[10], Y0 + 2 * L[9] - 2 * G - h), periodLine, Qt::AlignRight);

    // The grid: rows 0..9, then one remark area of four rows.
    const std::int32_t T = Y0 + L[9] + L[10] + L[11];
    // Eleven lines enclose the ten rows; the line after them, at 14 rows, closes the remark area.
    for (int k = 0; k <= 10; ++k)
        pen.line(X[0], T + k * R, X[6], T + k * R);
    pen.line(X[0], T + 14 * R, X[6], T + 14 * R);
    pen.line(X[0], T, X[0], T + 14 * R);
    pen.line(X[6], T, X[6], T + 14 * R);
    for (int k = 1; k <= 3; ++k)
        pen.line(X[k], T, X[k], T + 10 * R);
    // These two lines are drawn just in rows 2, 5 to 7 and 9, which hold three pairs of label and
    // value. In the other rows the last value may run on to the right edge, so a row that gets a
    // third pair needs its lines here too.
    for (int k = 4; k <= 5; ++k) {
        pen.line(X[k], T + 2 * R, X[k], T + 3 * R);
        pen.line(X[k], T + 5 * R, X[k], T + 8 * R);
        pen.line(X[k], T + 9 * R, X[k], T + 10 * R);
    }
    const int frameBottom = T + 14 * R + G;
    // The outer frame is drawn as one path, each line starting where the last one ended, so the
    // order of the calls matters.
    common::MoveToTwips(dc, float(X[0] - G), float(T - G));
    common::DrawLineToTwips(dc, float(X[6] + G + 10), float(T - G));
    common::DrawLineToTwips(dc, float(X[6] + G + 10), float(frameBottom));
    common::DrawLineToTwips(dc, float(X[0] - G), float(frameBottom));
    common::DrawLineToTwips(dc, float(X[0] - G), float(T - G));

    // Top of the text in a row, centred by the body font: with R = 400 and h = 230 the text starts
    // 85 below the line.
    auto rowY = [&](int r) { return T + r * R + half(R - h); };
    const int labelWidth = L[13] - 2 * I;
    const int valueWidth = L[14] + L[15] + L[16] + L[17] - 2 * I;
    // Switches to the header font and back, so the value calls that follow print in the body font
    // without selecting it. In the first column the labels of rows 1 to 6 are cut to the cell.
    auto label = [&](int col, int row, const char* text) {
        pen.font(m_settings.headerFont);
        if (col == 0 && row >= 1 && row <= 6)
            pen.fitted(X[0] + I, rowY(row), u(text), labelWidth);
        else
            pen.text(X[col] + I, rowY(row), u(text));
        pen.font(m_settings.bodyFont);
    };
    auto value = [&](int col, int row, const QString& text) { pen.text(X[col] + I, rowY(row), text); };
    auto fittedValue = [&](int row, const QString& text) { pen.fitted(X[1] + I, rowY(row), text, valueWidth); };
    auto rightValue = [&](int x, int row, const QString& text) { pen.text(x - I, rowY(row), text, Qt::AlignRight); };

    label(0, 0, "代码");
    value(1, 0, card.id);
    label(2, 0, "名称");
    value(3, 0, card.name);
    label(0, 1, "类别");

    CardBalance b;
    bool balance = false;
    {
        // The tag is the period chosen by SelectAssetCards, so the card shows the state of exactly
        // the selected balance row.
        auto q = m_db.prepare(QStringLiteral("SELECT FGroupID, FStatus, FPost, FDeprMethod, FService, FLife, FDepr, "
                                             "FOrgVal, FAccumDepr, FDevalue, FAccumDevalue, FSalVage FROM FABal "
                                             "WHERE FPeriod = ? AND FAssetID = ?"));
        if (q) {
            q->bindAll({page.tag, page.assetId});
            if (q->next().valueOr(false)) {
                balance = true;
                // Filled by position: the arguments must stay in the order of the columns in the
                // query above.
                ReadColumns(*q, 0, b.groupId, b.status, b.post, b.method, b.service, b.life, b.depr, b.orgVal,
                            b.accumDepr, b.devalue, b.accumDevalue, b.salvage);
            }
        }
    }
    // Without a balance row the page keeps its head, the grid, the code, the name and the label of
    // the category.
    if (!balance)
        return;
    // A category or change method that no longer exists gives an empty text, so the card still
    // prints with that cell blank.
    auto nameOf = [this](const QString& sql, const Value& key) {
        auto v = m_db.scalar(sql, {key});
        return v && !v->isEmpty() && !v->isNull() ? v->toText() : QString();
    };
    const QString group = nameOf(QStringLiteral("SELECT FGroupName FROM FAGroup WHERE FGroupID = ?"), b.groupId);
    const QString alter = nameOf(QStringLiteral("SELECT FAlterName FROM FAAlter WHERE FAlterID = ?"), card.alterId);
    // The splits of the balance row the card is drawn from.
    const CardSplitTexts s = ReadCardSplits(m_db, page.tag, card.id);
    // The period's depreciation not yet posted belongs to the current
    // state only: a past period's end is the next period's opening.
    const CardAmounts a = CardFigures(b, m_settings.periodEnd && !m_settings.deprPosted && page.tag == 0);

    fittedValue(1, group);
    label(2, 1, "型号");
    value(3, 1, card.model);

    label(0, 2, "存放地点");
    fittedValue(2, card.location);
    label(2, 2, "使用情况");
    value(3, 2, CardStatusText(b.status));
    label(4, 2, "使用部门");
    value(5, 2, s.deptSummary);

    label(0, 3, "折旧费用科目");
    fittedValue(3, s.expCodeSummary);
    label(2, 3, "科目名称");
    value(3, 3, s.expNameSummary);

    label(0, 4, "减值准备对方科目");
    fittedValue(4, s.devCodeSummary);
    label(2, 4, "科目名称");
    value(3, 4, s.devNameSummary);

    label(0, 5, "折旧方法");
    fittedValue(5, CardMethodText(b.method));
    // Label and value both turn on method 2, since the same field holds an amount of work there
    // and a number of periods otherwise.
    label(2, 5, b.method == 2 ? "工作总量" : "使用年限");
    value(3, 5, CardLifeText(b.method, b.life, card.jobUnit, m_settings.periodsInYear));
    label(4, 5, "月折旧额");
    // Taken straight from the balance row and not from CardFigures, like the salvage value below,
    // so both print even for an asset in service whose other figures are left at their default.
    rightValue(X[6], 5, standard(b.depr));

    label(0, 6, "原币原值");
    pen.fitted(X[2] - I, rowY(6), s.cyValues, valueWidth, Qt::AlignRight);
    label(2, 6, "币别");
    value(3, 6, s.cyNames);
    label(4, 6, "汇率");
    rightValue(X[6], 6, s.cyRates);

    label(0, 7, "本位币原值");
    rightValue(X[2], 7, standard(a.orgVal));
    label(2, 7, "累计折旧");
    rightValue(X[4], 7, standard(a.accumDepr));
    label(4, 7, "累计减值准备");
    rightValue(X[6], 7, standard(a.accumDevalue));

    label(0, 8, "净值");
    rightValue(X[2], 8, standard(a.net));
    label(2, 8, "预计净残值");
    rightValue(X[6], 8, standard(b.salvage));

    label(0, 9, "入账日期");
    value(1, 9, CardDateText(card.serviceDate));
    label(2, 9, "增加方式");
    value(3, 9, alter);
    label(4, 9, "入账情况");
    value(5, 9, CardPostText(b.post));

    // The remark area: the remark, or without one the split lists that
    // carry shares; as many lines as the text needs.
    QString remark = u("备注：") + card.remark + QLatin1Char(' ');
    if (card.remark.trimmed().isEmpty()) {
        // A list contains a percent sign when one of its shares is partial, so splits that go
        // wholly to one department or account add nothing to the remark area.
        for (const QString* list : {&s.deptList, &s.expCodeList, &s.expNameList, &s.devCodeList, &s.devNameList})
            if (list->contains(QLatin1Char('%')))
                remark += *list + QLatin1Char(' ');
    }
    pen.font(m_settings.headerFont);
    // TakeFittingText shortens the remark with every pass, which is what ends the loop; the line
    // number counts on from row 10 of the grid.
    for (int j = 0; !remark.isEmpty(); ++j) {
        const QString line =
            common::TakeFittingText(remark, W - 2 * G, [&pen](const QString& head) { return pen.width(head); });
        if (line.isEmpty())
            break;  // not one character fits: the rest is left off
        pen.text(X[0] + I, T + (10 + j) * R + half(R - h), line);
    }
    pen.font(m_settings.bodyFont);

    if (m_settings.printExtras) {
        const std::vector<Accessory> rows = readAccessories(card.id);
        // No title or empty table is printed for an asset without accessories. The first block
        // goes below the frame; the rest is left to the continuation pages planned by the
        // constructor.
        if (!rows.empty())
            drawAccessoryTable(dc, rows, 0, true, X[0], W, frameBottom + 800);
    }
}

// Draws one block of accessories from index `first`, which must be less than the number of rows.
// For 80 accessories the card page takes indexes 0 to 25, the first continuation page 26 to 69 and
// the second 70 to 79.
void CardPrintJob::drawAccessoryTable(PageDc& dc, const std::vector<Accessory>& rows, std::size_t first,
                                      bool cardPage, int x0, int W, int top) {
    const CardPrintLayout& L = m_settings.layout;
    const int R = L[12], I = L[19], G = L[20];
    Pen pen{dc};
    pen.font(m_settings.titleFont);
    const QString title = u("固定资产附属设备");
    const int w = pen.width(title);
    const int t = pen.height(title);
    pen.text(x0 + half(W), top, title, Qt::AlignHCenter);
    const int B = top + t + 30;
    pen.line(x0 + half(W - w), B, x0 + half(W + w), B);
    pen.line(x0 + half(W - w), B + 60, x0 + half(W + w), B + 60);

    pen.font(m_settings.bodyFont);
    const std::size_t limit = cardPage ? kCardPageExtras : kMoreExtras;
    const std::size_t count = std::min(limit, rows.size() - first);
    const int tableTop = B + 460;
    auto rowTop = [&](std::size_t i) { return tableTop + int(i) * R; };
    // The inner column edges are fixed offsets from the left and do not follow the card's column
    // widths; only the last edge moves with the width. The centres of the first four headings
    // depend on them: 1150 is the middle of 0 and 2300, 6600 that of 5700 and 7500.
    const int columns[] = {0, 2300, 4600, 5700, 7500, W - 4};
    // Row 0 is the header and row i holds the accessory at first + i - 1, so the loop runs to the
    // count inclusive.
    for (std::size_t i = 0; i <= count; ++i) {
        const int A = rowTop(i);
        pen.line(x0, A, x0 + W, A);
        for (const int c : columns)
            pen.line(x0 + c, A, x0 + c, A + R);
        if (i == 0) {
            pen.font(m_settings.headerFont);
            const int m = pen.height(QStringLiteral("M"));
            const int y = A + half(R - m);
            pen.text(x0 + 1150 + I, y, u("附属设备名称"), Qt::AlignHCenter);
            pen.text(x0 + 3450 + I, y, u("规格"), Qt::AlignHCenter);
            pen.text(x0 + 5150 + I, y, u("单位"), Qt::AlignHCenter);
            pen.text(x0 + 6600 + I, y, u("数量"), Qt::AlignHCenter);
            pen.text(x0 + 8500 + I, y, u("金额"), Qt::AlignHCenter);
            // A second line just above the lower edge of the header makes it look double; the edge
            // itself is drawn with the next row.
            pen.line(x0, A + R - 10, x0 + W, A + R - 10);
            pen.font(m_settings.bodyFont);
            continue;
        }
        const Accessory& e = rows[first + i - 1];
        const int m = pen.height(QStringLiteral("M"));
        const int y = A + half(R - m);
        pen.text(x0 + I, y, e.name);
        pen.text(x0 + 2300 + I, y, e.model);
        pen.text(x0 + 4600 + I, y, e.unit);
        // Numbers are set against the right edge of their column, 7500 here and the table's width
        // for the amount, less the inset.
        pen.text(x0 + 7500 - I, y, VbFormat(e.qty, QStringLiteral("Standard")), Qt::AlignRight);
        pen.text(x0 + W - I, y, VbFormat(e.amount, QStringLiteral("###,##0.00;")), Qt::AlignRight);
    }
    // The bottom of the last row, header included; each pass of the loop draws its row's upper
    // line only, so the closing line is drawn here.
    const int end = rowTop(count + 1);
    pen.line(x0, end, x0 + W, end);
    // The outer frame: its top comes with the header row, its sides and
    // bottom G outside the table.
    pen.line(x0 - G, tableTop - G, x0 + W + G, tableTop - G);
    pen.line(x0 - G, tableTop - G, x0 - G, end + G);
    pen.line(x0 + W + G, tableTop - G, x0 + W + G, end + G);
    pen.line(x0 + W + G, end + G, x0 - G, end + G);
}

// ---- pre-printed records --------------------------------------------------------

namespace {

// The position in this array is the link to the texts: entry i names what BuildNoteCardRecord puts
// in texts[i], so both must change together. The names follow the form and not the columns: FDepr
// at 23 holds accumulated depreciation, while the period's own is FMonthDepr at 18.
const char* const kNoteFields[kNoteCardFields] = {
    "FPERIOD",    "FAssetID",     "FAssetName",  "FType",         "FModel",       "FUse",
    "FLocation",  "FProduceFactory", "FProduceDate", "FRemark",   "FUseCase",     "FUseDept",
    "FDeprAcID",  "FDeprAcName",  "FDevalueAcID", "FDevalueAcName", "FDeprMethod", "FUseYear",
    "FMonthDepr", "FCyAmount",    "FCyID",       "FRate",         "FBaseAmount",  "FDepr",
    "FDevalue",   "FRemain",      "FPreRemain",  "FServiceDate",  "FServiceCase", "FAddMethod",
};

}  // namespace

const char* NoteCardFieldName(int index) {
    return index >= 0 && index < kNoteCardFields ? kNoteFields[index] : "";
}

// Gives true with the record filled, false when the asset has no balance row in that period or no
// card, and an error when the query fails. The record is cleared first, so no texts of an earlier
// card are left in it.
Result<bool> BuildNoteCardRecord(Db& db, const CardPrintSettings& settings, const SelectedCard& card, NoteCardRecord& out) {
    out = NoteCardRecord();
    // Outer joins: a card whose category or change method is gone prints.
    auto q = db.prepare(QStringLiteral(
        "SELECT FACard.FAssetID, FACard.FAssetName, FACard.FModel, FACard.FUse, FACard.FLocation, "
        "FACard.FProduceFactory, FACard.FProduceDate, FACard.FJobUnit, FACard.FServiceDate, FAAlter.FAlterName, "
        "FACard.FRemark, FAGroup.FGroupName, FABal.FStatus, FABal.FDeprMethod, FABal.FLife, FABal.FDepr, "
        "FABal.FService, FABal.FOrgVal, FABal.FAccumDepr, FABal.FDevalue, FABal.FAccumDevalue, FABal.FSalVage, "
        "FABal.FPost FROM FABal INNER JOIN FACard ON FACard.FAssetID = FABal.FAssetID "
        "LEFT JOIN FAAlter ON FAAlter.FAlterID = FACard.FAlterID "
        "LEFT JOIN FAGroup ON FAGroup.FGroupID = FABal.FGroupID WHERE FABal.FPeriod = ? AND FABal.FAssetID = ?"));
    if (!q)
        return q.error();
    q->bindAll({card.period, card.assetId});
    auto more = q->next();
    if (!more)
        return more.error();
    if (!*more)
        return false;
    CardBalance b;
    // Reading starts at column 12, the first of the FABal columns; the arguments follow the order
    // of the query, which differs from that in drawCardPage.
    ReadColumns(*q, 12, b.status, b.method, b.life, b.depr, b.service, b.orgVal, b.accumDepr, b.devalue,
                b.accumDevalue, b.salvage, b.post);
    // The same condition as on the drawn card, so both outputs show equal amounts for the same
    // settings.
    const CardAmounts a = CardFigures(b, settings.periodEnd && !settings.deprPosted && card.period == 0);
    const CardSplitTexts s = ReadCardSplits(db, card.period, card.assetId);
    QString* t = out.texts;
    t[0] = QString::number(settings.year) + u("年") + QString::number(settings.period) + u("期 ");
    t[1] = q->getText(0);
    t[2] = q->getText(1);
    // The texts follow the form's fields, so the column numbers jump: the category name is column
    // 11, the remark 10 and the change method 9.
    t[3] = q->getText(11);
    t[4] = q->getText(2);
    t[5] = q->getText(3);
    t[6] = q->getText(4);
    t[7] = q->getText(5);
    t[8] = CardDateText(q->getDate(6));
    t[9] = q->getText(10);
    t[10] = CardStatusText(b.status);
    t[11] = s.noteDepts;
    t[12] = s.noteExpCodes;
    t[13] = s.noteExpNames;
    t[14] = s.noteDevCodes;
    t[15] = s.noteDevNames;
    t[16] = CardMethodText(b.method);
    // The form has one field for both meanings, so an amount of work gets its own label in front;
    // the unit is passed for that case alone.
    t[17] = b.method == 2 ? u("工作总量: ") + CardLifeText(2, b.life, q->getText(7), settings.periodsInYear)
                          : CardLifeText(b.method, b.life, QString(), settings.periodsInYear);
    t[18] = standard(b.depr);
    t[19] = s.cyValues;
    t[20] = s.cyNames;
    t[21] = s.cyRates;
    t[22] = standard(a.orgVal);
    t[23] = standard(a.accumDepr);
    t[24] = standard(a.accumDevalue);
    t[25] = standard(a.net);
    t[26] = standard(b.salvage);
    t[27] = CardDateText(q->getDate(8));
    t[28] = CardPostText(b.post);
    t[29] = q->getText(9);
    return true;
}

void NoteCardFieldValue(const NoteCardRecord& record, const QString& name, QString& value) {
    // Names are compared in upper case, so a form may write them in any case. A name that is not
    // in the list leaves the caller's value as it was, which lets the caller tell or fill in other
    // fields itself.
    const QString upper = name.toUpper();
    for (int i = 0; i < kNoteCardFields; ++i) {
        if (upper == QString::fromLatin1(kNoteFields[i]).toUpper()) {
            value = record.texts[i];
            return;
        }
    }
}

}  // namespace qb::assets
