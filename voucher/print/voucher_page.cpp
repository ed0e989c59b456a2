#include "voucher/print/voucher_page.h"

#include "common/print_settings.h"
#include "platform/ledger_grid/voucher_print_job.h"
#include "platform/text/vb_format.h"
#include "voucher/print/page_common.h"
#include "voucher/print/voucher_print_format.h"

#include <algorithm>
#include <cmath>

namespace qb::voucher {

using common::DrawLineToTwips;
using common::DrawRectTwips;
using common::DrawTextTwips;
using common::MeasuredWidth;
using common::MeasureTextTwips;
using common::MoveToTwips;

namespace {

void Line(PageDc& dc, double x1, double y1, double x2, double y2) {
    MoveToTwips(dc, float(x1), float(y1));
    DrawLineToTwips(dc, float(x2), float(y2));
}

void Text(PageDc& dc, double x, double y, const QString& text, int align) {
    dc.align = align;
    DrawTextTwips(dc, float(x), float(y), text, -1);
}

int TextWidth(PageDc& dc, const QString& text) { return MeasuredWidth(MeasureTextTwips(dc, text, -1)); }

// The voucher number line: "记字第12号（1/2）", or for a group of four
// blanks "    第12号（1/2）".
QString NumberText(const QString& group, int number, int page, int pages) {
    const QString tail = QString::number(number) + QString::fromUtf8("号（") + QString::number(page + 1) +
                         QLatin1Char('/') + QString::number(pages) + QString::fromUtf8("）");
    if (group == QLatin1String("    "))
        return group + QString::fromUtf8("第") + tail;
    return group + QString::fromUtf8("字第") + tail;
}

bool ShowsFcy(const PrintFormat& f, const std::vector<VoucherEntry>& entries, int count, const QString& base) {
    if (f.FPrintFcy == 2)
        return true;
    if (f.FPrintFcy != 1)
        return false;
    for (int k = 0; k < count && k < int(entries.size()); ++k) {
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
        if (NumberOf(e.FQty) != 0 || NumberOf(e.FPrice) != 0)
            return true;
    }
    return false;
}

QString QuantityText(double qty) {
    if (std::fabs(qty) < 1)
        return VbFormat(qty, QStringLiteral("#,###,###,##0.0#######"));
    return VbFormat(qty, QStringLiteral("General Number"));
}

QString PriceText(double price, bool needDecimal) {
    if (!needDecimal)
        return VbFormat(std::round(price), QStringLiteral("###,###,###,###,###"));
    const QString decimals = UnitPriceDecimals().trimmed();
    if (decimals == QLatin1String("-1"))
        return VbFormat(price, QStringLiteral("General Number"));
    const int n = std::clamp(decimals.toInt(), 0, 10);
    if (n == 0)
        return VbFormat(price, QStringLiteral(" #,###,###,##0"));
    return VbFormat(price, QStringLiteral(" #,###,###,##0.") + QString(n, QLatin1Char('0')));
}

}  // namespace

void PrintVoucherPage(const VoucherPageCall& call, const VoucherHeader& header, const std::vector<VoucherEntry>& entries) {
    PageDc& dc = call.dc;
    const PrintFormat& f = call.format;
    if (call.voucher < 0 || call.voucher >= call.control.voucherCount())
        return;
    const auto& v = call.control.voucher(call.voucher);
    const PageOptions options = PageOptions::Read();

    const double L = v.leftMargin, W = v.width, V = call.top, H = f.FHLine;
    const int LPP = v.linesPerPage;
    const int E = f.FEntryBorder, B = f.FFrameBorder;
    const double FW1 = f.FW[0] == 0 ? 1300 : f.FW[0];
    const double FW2 = f.FW[1], FW3 = f.FW[2], FW4 = f.FW[3], FW5 = f.FW[4], FW6 = f.FW[5], FW7 = f.FW[6];
    const double C1 = L + FW1, C2 = C1 + FW2, C3 = C2 + FW3, C4 = C3 + FW4, C5 = C4 + FW5, C6 = C5 + FW6;
    const double T = V + f.FH[1] + f.FH[2] + f.FH[3];

    // 1-2: the entries of this page; the columns of the whole voucher.
    const int count = std::min(v.entryCount, int(entries.size()));
    const int first = LPP * call.page;
    const int n = std::clamp(count - first, 0, std::max(LPP, 0));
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
    const std::int32_t titleSize = MeasureTextTwips(dc, title, -1);
    const double tw = common::MeasuredWidth(titleSize), th = common::MeasuredHeight(titleSize);
    Line(dc, L + (W - tw) / 2, yTitle + th + 30, L + (W + tw) / 2, yTitle + th + 30);
    Line(dc, L + (W - tw) / 2, yTitle + th + 90, L + (W + tw) / 2, yTitle + th + 90);

    // 6-7: date and number.
    call.control.SelectFont(call.control.BodyFont, dc);
    const int hM = MHeight(dc);
    Text(dc, L + W / 2, V + f.FH[1] + f.FH[2], PageDateText(header.FDate), Qt::AlignHCenter);
    Text(dc, L + W, std::max(V + f.FH[1] + f.FH[2], T - 2 * B - hM),
         NumberText(v.group, v.number, call.page, call.pages), Qt::AlignRight);

    // 8-10: rules.
    for (int k = 0; k <= LPP + 2; ++k)
        Line(dc, L, T + k * H, L + W, T + k * H);
    if (fcy && qty) {
        dc.dotted = true;
        for (int k = 0; k <= LPP; ++k)
            Line(dc, C2, T + H / 2 + k * H, C5, T + H / 2 + k * H);
        dc.dotted = false;
    }
    const double bottomTotals = T + (LPP + 2) * H, bottomEntries = T + (LPP + 1) * H;
    for (double x : {L, C5, C6, L + W})
        Line(dc, x, T, x, bottomTotals);
    Line(dc, C1, T, C1, bottomEntries);
    if (fcy || qty) {
        for (double x : {C2, C3, C4})
            Line(dc, x, T, x, bottomEntries);
    }

    // 11-13: headings.
    call.control.SelectFont(call.control.HeaderFont, dc);
    const double yHead = T + (H - hM) / 2;
    Text(dc, L + FW1 / 2, yHead, QString::fromUtf8("摘要"), Qt::AlignHCenter);
    Text(dc, (fcy || qty) ? C1 + FW2 / 2 : C1 + (FW2 + FW3 + FW4 + FW5) / 2, yHead, QString::fromUtf8("会计科目"),
         Qt::AlignHCenter);
    const double upper = (fcy && qty) ? T + (H / 2 - hM) / 2 : yHead;
    const double lower = (fcy && qty) ? upper + H / 2 : yHead;
    auto heading = [&](double width, double centre, double y, const char* text) {
        if (width != 0)
            Text(dc, centre, y, QString::fromUtf8(text), Qt::AlignHCenter);
    };
    if (fcy) {
        heading(FW3, C2 + FW3 / 2, upper, "币别");
        heading(FW4, C3 + FW4 / 2, upper, "原币金额");
        heading(FW5, C4 + FW5 / 2, upper, "汇率");
    }
    if (qty) {
        heading(FW3, C2 + FW3 / 2, lower, "单位");
        heading(FW4, C3 + FW4 / 2, lower, "数量");
        heading(FW5, C4 + FW5 / 2, lower, "单价");
    }
    Text(dc, C5 + FW6 / 2, yHead, QString::fromUtf8("借方金额"), Qt::AlignHCenter);
    Text(dc, C6 + FW7 / 2, yHead, QString::fromUtf8("贷方金额"), Qt::AlignHCenter);

    // 14-18: totals row.
    call.control.SelectFont(call.control.BodyFont, dc);
    const double yTotal = T + (LPP + 1) * H + (H - hM) / 2;
    const QString attachments = header.FAttachment.isNull() || header.FAttachment.toText().trimmed().isEmpty()
                                    ? QStringLiteral("0")
                                    : header.FAttachment.toText();
    Text(dc, L + E, yTotal, QString::fromUtf8("  附单据 ") + attachments + QString::fromUtf8(" 张"), Qt::AlignLeft);
    Text(dc, C5 - E, yTotal, QString::fromUtf8("合计  "), Qt::AlignRight);
    const QString debitTotal = PageAmountText(header.debitTotal, options.needDecimal);
    const QString creditTotal = PageAmountText(header.creditTotal, options.needDecimal);
    QFont amountFont = call.control.BodyFont.toFont();
    int hA = hM;
    const int totalWidth = TextWidth(dc, debitTotal);
    if (totalWidth > FW6 || totalWidth > FW7) {
        call.control.AmountFont.size = 9;
        call.control.AmountFont.bold = false;
        amountFont = call.control.AmountFont.toFont();
        VoucherPrintJob::SelectFont(amountFont, dc);
        hA = MHeight(dc);
    }
    if (call.page + 1 == call.pages) {
        VoucherPrintJob::SelectFont(amountFont, dc);
        Text(dc, C6 - E, yTotal, debitTotal, Qt::AlignRight);
        Text(dc, L + W - E, yTotal, creditTotal, Qt::AlignRight);
        call.control.SelectFont(call.control.BodyFont, dc);
    }

    // 19-20: frame and signatures.
    DrawRectTwips(dc, float(L - B), float(T - B), float(L + W + B), float(bottomTotals + B));
    call.control.SelectFont(call.control.BodyFont, dc);
    if (options.showBottom) {
        const double y = V + v.height + B - f.FH[0] + hM / 4.0;
        const double w0 = TextWidth(dc, QString::fromUtf8("会计"));
        const QString texts[] = {QString::fromUtf8("会计主管："), QString::fromUtf8("复核：") + header.FChecker,
                                 QString::fromUtf8("记账：") + header.FPoster, QString::fromUtf8("出纳："),
                                 QString::fromUtf8("经办："), QString::fromUtf8("制单：") + header.FPreparer};
        for (int k = 0; k < 6; ++k)
            Text(dc, k == 0 ? L : L + w0 + (W - w0) * k / 6, y, texts[k], Qt::AlignLeft);
    }

    // 21-27: entry rows.
    const double accountWidth = (fcy || qty) ? FW2 - 2 * E : FW2 + FW3 + FW4 + FW5 - 2 * E;
    for (int r = 1; r <= n; ++r) {
        const VoucherEntry& e = entries[std::size_t(first + r - 1)];
        const double y0 = T + r * H;
        call.control.SelectFont(call.control.BodyFont, dc);
        DrawWrappedText(dc, L + E, y0 + E, FW1 - 2 * E, hM, EntryExplanation(e, true));
        DrawWrappedText(dc, C1 + E, y0 + E, accountWidth, hM, PrintedAccountText(call.db, e, options));

        VoucherPrintJob::SelectFont(amountFont, dc);
        const double yUpper = (fcy && qty) ? y0 + (H / 2 - hA) / 2 : y0 + (H - hA) / 2;
        const double yLower = (fcy && qty) ? yUpper + H / 2 : yUpper;
        if (fcy && !e.FCyID.trimmed().isEmpty() && e.FCyID.compare(options.baseCurrency, Qt::CaseInsensitive) != 0) {
            if (FW3 != 0)
                Text(dc, C2 + FW3 / 2, yUpper, e.FCyID, Qt::AlignHCenter);
            if (FW4 != 0 && std::llabs(e.FFcyAmt.raw()) >= 50)
                Text(dc, C4 - E, yUpper, VbFormat(e.FFcyAmt, QStringLiteral("Standard")), Qt::AlignRight);
            if (FW5 != 0)
                Text(dc, C5 - E, yUpper, VbFormat(e.FExchRate, QStringLiteral("######0.00######")), Qt::AlignRight);
        }
        if (qty) {
            if (const auto unit = EntryQuantityUnit(call.db, e)) {
                VoucherPrintJob::SelectFont(call.control.BodyFont.toFont(), dc);
                Text(dc, C2 + FW3 / 2, yLower, *unit, Qt::AlignHCenter);
                VoucherPrintJob::SelectFont(amountFont, dc);
                const double q = NumberOf(e.FQty), p = NumberOf(e.FPrice);
                if (q != 0)
                    Text(dc, C4 - E, yLower, QuantityText(q), Qt::AlignRight);
                if (p != 0)
                    Text(dc, C5 - E, yLower, PriceText(p, options.needDecimal), Qt::AlignRight);
            }
        }
        const double yAmount = y0 + (H - hA) / 2;
        if (!e.FDebit.isZero())
            Text(dc, C6 - E, yAmount, PageAmountText(e.FDebit, options.needDecimal), Qt::AlignRight);
        if (!e.FCredit.isZero())
            Text(dc, L + W - E, yAmount, PageAmountText(e.FCredit, options.needDecimal), Qt::AlignRight);
    }
    VoucherPrintJob::SelectFont(entryFont, dc);
    dc.align = Qt::AlignLeft;
}

}  // namespace qb::voucher
