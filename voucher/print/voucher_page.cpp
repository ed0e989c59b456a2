/*
 * Draws one page of a voucher in the standard layout onto the page's drawing context. PageFrameOf
 * checks the voucher index and gathers the geometry; PrintVoucherPage turns it into column edges
 * and row positions, and the helpers above them decide which optional columns appear and how
 * numbers read. The font, the dotted flag and the alignment live in the shared context, so each
 * block selects its font before it measures or draws. The amount font is settled at the totals row
 * and used again by the entry rows, so the totals must be handled first.
 */
#include "voucher/print/voucher_page.h"

#include "common/print_settings.h"
#include "platform/ledger_grid/voucher_print_job.h"
#include "platform/text/vb_format.h"
#include "voucher/print/page_common.h"
#include "voucher/print/voucher_print_format.h"

#include <algorithm>
#include <cmath>

namespace qb::voucher {

using common::DrawRectTwips;
using common::MeasuredWidth;
using common::MeasureTextTwips;
using page_draw::CellText;
using page_draw::Line;
using page_draw::SlotText;
using page_draw::Text;

namespace {

int TextWidth(PageDc& dc, const QString& text) { return MeasuredWidth(MeasureTextTwips(dc, text, -1)); }

// The voucher number line: "记字第12号（1/2）", or for a group of four
// blanks "    第12号（1/2）".
QString NumberText(const QString& group, int number, int page, int pages) {
    // `page` counts from 0, so page 0 of 2 prints as "（1/2）".
    const QString tail = QString::number(number) + QString::fromUtf8("号（") + QString::number(page + 1) +
                         QLatin1Char('/') + QString::number(pages) + QString::fromUtf8("）");
    if (group == QLatin1String("    "))
        return group + QString::fromUtf8("第") + tail;
    return group + QString::fromUtf8("字第") + tail;
}

// FPrintFcy 2 forces the currency columns, 1 shows them when some entry needs them, and other
// values hide them.
bool ShowsFcy(const PrintFormat& f, const std::vector<VoucherEntry>& entries, int count, const QString& base) {
    if (f.FPrintFcy == 2)
        return true;
    if (f.FPrintFcy != 1)
        return false;
    for (int k = 0; k < count && k < int(entries.size()); ++k) {
        // A blank currency counts as the base currency, and case is ignored, so "usd" matches a
        // base of "USD".
        const QString& cy = entries[std::size_t(k)].FCyID;
        if (!cy.trimmed().isEmpty() && cy.compare(base, Qt::CaseInsensitive) != 0)
            return true;
    }
    return false;
}

bool ShowsQty(const PrintFormat& f, const std::vector<VoucherEntry>& entries, int count) {
    if (f.FPrintQty == 2)
        return true;
    if (f.FPrintQty != 1)
        return false;
    for (int k = 0; k < count && k < int(entries.size()); ++k) {
        const VoucherEntry& e = entries[std::size_t(k)];
        // A price without a quantity is enough to bring up the columns, and so is a quantity
        // without a price.
        if (NumberOf(e.FQty) != 0 || NumberOf(e.FPrice) != 0)
            return true;
    }
    return false;
}

QString QuantityText(double qty) {
    // Below 1 in magnitude the pattern fixes a leading zero and at least one decimal, with eight
    // at most: 0.25 prints as "0.25".
    if (std::fabs(qty) < 1)
        return VbFormat(qty, QStringLiteral("#,###,###,##0.0#######"));
    return VbFormat(qty, QStringLiteral("General Number"));
}

QString PriceText(double price, bool needDecimal) {
    // Without decimals the price is rounded before formatting, halves away from zero: 12.5 becomes
    // 13.
    if (!needDecimal)
        return VbFormat(std::round(price), QStringLiteral("###,###,###,###,###"));
    const QString decimals = UnitPriceDecimals().trimmed();
    if (decimals == QLatin1String("-1"))
        return VbFormat(price, QStringLiteral("General Number"));
    // Text that is not a number converts to 0 and so prints whole prices; "15" is held at 10
    // decimals.
    const int n = std::clamp(decimals.toInt(), 0, 10);
    // Zero decimals need a pattern of their own, because the one below would end in a bare decimal
    // point.
    if (n == 0)
        return VbFormat(price, QStringLiteral(" #,###,###,##0"));
    return VbFormat(price, QStringLiteral(" #,###,###,##0.") + QString(n, QLatin1Char('0')));
}

}  // namespace

std::optional<PageFrame> PageFrameOf(const VoucherPageCall& call) {
    // The index must be checked before voucher() is called with it.
    if (call.voucher < 0 || call.voucher >= call.control.voucherCount())
        return std::nullopt;
    const auto& v = call.control.voucher(call.voucher);
    const PrintFormat& f = call.format;
    // The frame keeps references to the context, the format and the job's voucher, so it must not
    // outlive them. Margins and sizes become doubles here, which keeps later halves and sixths
    // from being truncated.
    return PageFrame{call.dc, f, v, PageOptions::Read(), double(v.leftMargin), double(v.width), double(call.top),
                     double(f.FHLine), v.linesPerPage};
}

void PrintVoucherPage(const VoucherPageCall& call, const VoucherHeader& header, const std::vector<VoucherEntry>& entries) {
    const auto page = PageFrameOf(call);
    if (!page)
        return;
    // These names bind by position to the members of PageFrame. Reordering its four doubles would
    // still compile but would swap the geometry.
    const auto& [dc, f, v, options, L, W, V, H, LPP] = *page;
    const int E = f.FEntryBorder, B = f.FFrameBorder;
    // A first column without a width gets 1300 twips.
    const double FW1 = f.FW[0] == 0 ? 1300 : f.FW[0];
    const double FW2 = f.FW[1], FW3 = f.FW[2], FW4 = f.FW[3], FW5 = f.FW[4], FW6 = f.FW[5], FW7 = f.FW[6];
    // Each edge is the previous one plus a width. With L = 1000 and widths 1400, 2400, 800, 1400,
    // 1200, 1400, the edges are 2400, 4800, 5600, 7000, 8200 and 9600. The seventh column has no
    // edge here: it runs from C6 to L + W.
    const double C1 = L + FW1, C2 = C1 + FW2, C3 = C2 + FW3, C4 = C3 + FW4, C5 = C4 + FW5, C6 = C5 + FW6;
    // The table starts below three bands: company name, title, and date with number. FH0 is not
    // among them, as it belongs to the signature line at the foot.
    const double T = V + f.FH[1] + f.FH[2] + f.FH[3];

    // 1-2: the entries of this page; the columns of the whole voucher.
    const int count = std::min(v.entryCount, int(entries.size()));
    const int first = LPP * call.page;
    // With 5 lines per page and 12 entries, page 2 starts at index 10 and gets 2 rows. The inner
    // max keeps the upper bound from falling below 0, which std::clamp does not permit.
    const int n = std::clamp(count - first, 0, std::max(LPP, 0));
    // Both tests look at the whole voucher rather than this page's rows, so its pages all share
    // the same columns.
    const bool fcy = ShowsFcy(f, entries, count, options.baseCurrency);
    const bool qty = ShowsQty(f, entries, count);

    // 3: company name.
    const QFont entryFont = call.control.SelectFont(call.control.BodyFont, dc);
    Text(dc, L + W / 2, V, options.company, Qt::AlignHCenter);

    // 4-5: void marks and title.
    call.control.SelectFont(call.control.TitleFont, dc);
    const double yTitle = V + f.FH[1];
    if (IsStoredVoucherVoided(call.db, v.period, v.group, v.number)) {
        Text(dc, L + W / 16, yTitle, QString::fromUtf8("作废"), Qt::AlignLeft);
        Text(dc, L + 15 * W / 16, yTitle, QString::fromUtf8("作废"), Qt::AlignRight);
    }
    const QString title = QString::fromUtf8("记  账  凭  证");
    Text(dc, L + W / 2, yTitle, title, Qt::AlignHCenter);
    // Must be measured while the title font is still selected: the double rule beneath is exactly
    // as wide as the title.
    const std::int32_t titleSize = MeasureTextTwips(dc, title, -1);
    const double tw = common::MeasuredWidth(titleSize), th = common::MeasuredHeight(titleSize);
    Line(dc, L + (W - tw) / 2, yTitle + th + 30, L + (W + tw) / 2, yTitle + th + 30);
    Line(dc, L + (W - tw) / 2, yTitle + th + 90, L + (W + tw) / 2, yTitle + th + 90);

    // 6-7: date and number.
    call.control.SelectFont(call.control.BodyFont, dc);
    const int hM = MHeight(dc);
    Text(dc, L + W / 2, V + f.FH[1] + f.FH[2], PageDateText(header.FDate), Qt::AlignHCenter);
    // Takes the lower of two positions: level with the date, or just above the frame. With FH3 =
    // 360, B = 30 and hM = 240 the second wins, 60 twips below the date.
    Text(dc, L + W, std::max(V + f.FH[1] + f.FH[2], T - 2 * B - hM),
         NumberText(v.group, v.number, call.page, call.pages), Qt::AlignRight);

    // 8-10: rules.
    for (int k = 0; k <= LPP + 2; ++k)
        Line(dc, L, T + k * H, L + W, T + k * H);
    // With both kinds of columns, a dotted rule halves the heading row and every entry row between
    // C2 and C5. The flag is cleared afterwards so that the following rules come out solid.
    if (fcy && qty) {
        dc.dotted = true;
        for (int k = 0; k <= LPP; ++k)
            Line(dc, C2, T + H / 2 + k * H, C5, T + H / 2 + k * H);
        dc.dotted = false;
    }
    // The heading, LPP entry rows and the totals make LPP + 2 rows. C1 to C4 stop one row early,
    // so the attachment count and the "合计" caption can span from L to C5.
    const double bottomTotals = T + (LPP + 2) * H, bottomEntries = T + (LPP + 1) * H;
    for (double x : {L, C5, C6, L + W})
        Line(dc, x, T, x, bottomTotals);
    Line(dc, C1, T, C1, bottomEntries);
    if (fcy || qty) {
        for (double x : {C2, C3, C4})
            Line(dc, x, T, x, bottomEntries);
    }

    // 11-13: headings, each in its cell (with both kinds of columns, the
    // currency captions in the upper and the quantity captions in the lower
    // half, never over the dotted rule between them).
    call.control.SelectFont(call.control.HeaderFont, dc);
    // The device by a reference of its own: clang 14 cannot capture a structured binding.
    auto heading = [&device = dc](double x1, double x2, double y1, double y2, const char* text) {
        // A column of zero width has equal edges and gets no caption.
        if (x2 > x1)
            CellText(device, x1, x2, y1, y2, 0, QString::fromUtf8(text), Qt::AlignHCenter);
    };
    heading(L, C1, T, T + H, "摘要");
    // Without optional columns the account cell takes their space, up to C5.
    heading(C1, (fcy || qty) ? C2 : C5, T, T + H, "会计科目");
    const double upperBottom = (fcy && qty) ? T + H / 2 : T + H;
    const double lowerTop = (fcy && qty) ? T + H / 2 : T;
    if (fcy) {
        heading(C2, C3, T, upperBottom, "币别");
        heading(C3, C4, T, upperBottom, "原币金额");
        heading(C4, C5, T, upperBottom, "汇率");
    }
    if (qty) {
        heading(C2, C3, lowerTop, T + H, "单位");
        heading(C3, C4, lowerTop, T + H, "数量");
        heading(C4, C5, lowerTop, T + H, "单价");
    }
    heading(C5, C6, T, T + H, "借方金额");
    heading(C6, L + W, T, T + H, "贷方金额");

    // 14-18: totals row.
    call.control.SelectFont(call.control.BodyFont, dc);
    const double totalTop = T + (LPP + 1) * H, totalBottom = totalTop + H;
    const QString attachments = header.FAttachment.isNull() || header.FAttachment.toText().trimmed().isEmpty()
                                    ? QStringLiteral("0")
                                    : header.FAttachment.toText();
    const double middle = (L + C5) / 2;
    CellText(dc, L, middle, totalTop, totalBottom, E, QString::fromUtf8("  附单据 ") + attachments + QString::fromUtf8(" 张"),
             Qt::AlignLeft);
    CellText(dc, middle, C5, totalTop, totalBottom, E, QString::fromUtf8("合计  "), Qt::AlignRight);
    const QString debitTotal = PageAmountText(header.debitTotal, options.needDecimal);
    const QString creditTotal = PageAmountText(header.creditTotal, options.needDecimal);
    QFont amountFont = call.control.BodyFont.toFont();
    // Measured in the body font selected above. A debit total wider than either amount column
    // switches the totals and the entry values to the smaller font. The test runs on every page,
    // including those that print no totals, so the pages of a voucher match.
    const int totalWidth = TextWidth(dc, debitTotal);
    if (totalWidth > FW6 || totalWidth > FW7) {
        // This changes the job's own AmountFont, not a copy, so the setting remains after the page
        // is drawn.
        call.control.AmountFont.size = 9;
        call.control.AmountFont.bold = false;
        amountFont = call.control.AmountFont.toFont();
        VoucherPrintJob::SelectFont(amountFont, dc);
    }
    if (call.page + 1 == call.pages) {
        VoucherPrintJob::SelectFont(amountFont, dc);
        CellText(dc, C5, C6, totalTop, totalBottom, E, debitTotal, Qt::AlignRight);
        CellText(dc, C6, L + W, totalTop, totalBottom, E, creditTotal, Qt::AlignRight);
        call.control.SelectFont(call.control.BodyFont, dc);
    }

    // 19-20: frame and signatures.
    DrawRectTwips(dc, float(L - B), float(T - B), float(L + W + B), float(bottomTotals + B));
    call.control.SelectFont(call.control.BodyFont, dc);
    if (options.showBottom) {
        // When the height comes from voucherHeight() of this format, V + height - FH0 is the
        // bottom of the totals row, so the signatures start a frame border and a quarter line
        // below it.
        const double y = V + v.height + B - f.FH[0] + hM / 4.0;
        const double w0 = TextWidth(dc, QString::fromUtf8("会计"));
        const QString texts[] = {QString::fromUtf8("会计主管："), QString::fromUtf8("复核：") + header.FChecker,
                                 QString::fromUtf8("记账：") + header.FPoster, QString::fromUtf8("出纳："),
                                 QString::fromUtf8("经办："), QString::fromUtf8("制单：") + header.FPreparer};
        // The bindings by copies of their own: clang 14 cannot capture a structured binding.
        const auto slotX = [left = L, width = W, w0](int k) {
            // The first caption is the longest, so its slot is wider by w0. With W = 10000 and w0
            // = 400 the slots begin at 0, 2000, 3600, 5200, 6800 and 8400 from the left edge.
            return k == 0 ? left : left + w0 + (width - w0) * k / 6;
        };
        for (int k = 0; k < 6; ++k)
            SlotText(dc, slotX(k), y, k < 5 ? slotX(k + 1) - hM / 2.0 : L + W, texts[k]);
    }

    // 21-27: entry rows.  The explanation and the account wrap inside
    // their cells and shrink or are cut when the row cannot hold them; the
    // values stand in their half rows.
    const double accountRight = (fcy || qty) ? C2 : C5;
    for (int r = 1; r <= n; ++r) {
        // Rows count from 1 because row 0 is the heading. On page 1 with 5 lines per page, r = 1
        // reads index 5; n keeps the index within the entries.
        const VoucherEntry& e = entries[std::size_t(first + r - 1)];
        const double y0 = T + r * H, y1 = y0 + H;
        // The previous row left the amount font selected, so the body font is chosen anew for each
        // row.
        call.control.SelectFont(call.control.BodyFont, dc);
        CellText(dc, L, C1, y0, y1, E, EntryExplanation(e, true), Qt::AlignLeft, true);
        CellText(dc, C1, accountRight, y0, y1, E, PrintedAccountText(call.db, e, options), Qt::AlignLeft, true);

        VoucherPrintJob::SelectFont(amountFont, dc);
        const double upperBottom = (fcy && qty) ? y0 + H / 2 : y1;
        const double lowerTop = (fcy && qty) ? y0 + H / 2 : y0;
        // Entries in the base currency leave the three currency cells empty even when the columns
        // are shown.
        if (fcy && !e.FCyID.trimmed().isEmpty() && e.FCyID.compare(options.baseCurrency, Qt::CaseInsensitive) != 0) {
            if (FW3 != 0)
                CellText(dc, C2, C3, y0, upperBottom, 0, e.FCyID, Qt::AlignHCenter);
            // Amounts of less than 50 raw units, of either sign, stay blank.
            if (FW4 != 0 && std::llabs(e.FFcyAmt.raw()) >= 50)
                CellText(dc, C3, C4, y0, upperBottom, E, VbFormat(e.FFcyAmt, QStringLiteral("Standard")), Qt::AlignRight);
            // A summed line whose foreign amount nets to nothing has no rate.
            if (FW5 != 0 && e.FExchRate > 0)
                CellText(dc, C4, C5, y0, upperBottom, E, VbFormat(e.FExchRate, QStringLiteral("######0.00######")),
                         Qt::AlignRight);
        }
        if (qty) {
            // An entry without a unit prints neither quantity nor price.
            if (const auto unit = EntryQuantityUnit(call.db, e)) {
                VoucherPrintJob::SelectFont(call.control.BodyFont.toFont(), dc);
                if (FW3 != 0)
                    CellText(dc, C2, C3, lowerTop, y1, 0, *unit, Qt::AlignHCenter);
                VoucherPrintJob::SelectFont(amountFont, dc);
                const double q = NumberOf(e.FQty), p = NumberOf(e.FPrice);
                if (q != 0 && FW4 != 0)
                    CellText(dc, C3, C4, lowerTop, y1, E, QuantityText(q), Qt::AlignRight);
                if (p != 0 && FW5 != 0)
                    CellText(dc, C4, C5, lowerTop, y1, E, PriceText(p, options.needDecimal), Qt::AlignRight);
            }
        }
        // A zero side stays blank instead of printing a zero amount.
        if (!e.FDebit.isZero())
            CellText(dc, C5, C6, y0, y1, E, PageAmountText(e.FDebit, options.needDecimal), Qt::AlignRight);
        if (!e.FCredit.isZero())
            CellText(dc, C6, L + W, y0, y1, E, PageAmountText(e.FCredit, options.needDecimal), Qt::AlignRight);
    }
    // The amount font is still selected here if rows were drawn, so the caller's font is put back
    // and the alignment returns to left.
    VoucherPrintJob::SelectFont(entryFont, dc);
    dc.align = Qt::AlignLeft;
}

}  // namespace qb::voucher
