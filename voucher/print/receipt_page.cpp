// The receipt and notice page: one entry of a voucher per page.
#include "common/print_settings.h"
#include "db/lookups.h"
#include "platform/ledger_grid/voucher_print_job.h"
#include "platform/text/vb_format.h"
#include "voucher/print/page_common.h"
#include "voucher/print/voucher_page.h"
#include "voucher/print/voucher_print_format.h"

#include <algorithm>
#include <cmath>

namespace qb::voucher {

using page_draw::Line;
using page_draw::Rnd;
using page_draw::SlotText;
using page_draw::Text;

namespace {


// The name of the unit that receives the receipt: the entry's own item for a
// single-item entry; otherwise its customer, else department, else
// employee, else its own item.  An entry on an account kept by several
// classes holds its items in the customer, department and employee codes
// and no class of its own.  Empty without any item.
QString ReceivingUnit(Db& db, const VoucherEntry& e) {
    // A blank code gives an empty name without a lookup, so the page then prints the caption with
    // nothing after it.
    auto name = [&db](std::int32_t cls, const QString& code) {
        return code.trimmed().isEmpty() ? QString() : db::GetItemName(db, cls, code);
    };
    if (IsSingleItemEntry(e))
        return name(EntryClass(e), e.FObjID);
    // The class numbers 1, 2 and 3 stand for customer, department and employee here. The first
    // code that is filled decides, even if its lookup finds no name: a blank customer with
    // department 02 gives name(2, 02), and the employee is not tried.
    if (!e.FCustID.trimmed().isEmpty())
        return name(1, e.FCustID);
    if (!e.FDeptID.trimmed().isEmpty())
        return name(2, e.FDeptID);
    if (!e.FEmplID.trimmed().isEmpty())
        return name(3, e.FEmplID);
    return name(EntryClass(e), e.FObjID);
}

}  // namespace

// Draws the whole form first, then fills in the one entry that belongs to call.page. Without a
// page frame it returns before it touches the context.
void PrintReceiptNoticePage(const VoucherPageCall& call, const VoucherHeader& header,
                            const std::vector<VoucherEntry>& entries) {
    const auto page = PageFrameOf(call);
    if (!page)
        return;
    const auto& [dc, f, v, options, L, W, V, H, LPP] = *page;
    const int E = f.FEntryBorder, B = f.FFrameBorder;
    const double R1 = f.fww[0], R2 = f.fww[1], R3 = f.fww[2], R4 = f.fww[3];
    const double D1 = L + R1, D2 = D1 + R2, D3 = D2 + R3;
    const double T = V + f.FH[1] + f.FH[2] + f.FH[3];
    // The list must hold one entry every LPP places, as ReceiptList lays it out when its step
    // equals LPP. With LPP 5, page 2 reads index 10, the third ticked entry. An index past the end
    // leaves the form empty.
    const std::size_t index = std::size_t(std::max(0, LPP * call.page));

    // 3-6: company, void marks, title.
    const QFont entryFont = call.control.SelectFont(call.control.BodyFont, dc);
    Text(dc, L, V + f.FH[1] + f.FH[2], options.company, Qt::AlignLeft);
    call.control.SelectFont(call.control.TitleFont, dc);
    // The mark comes from the stored voucher, not from the entries passed in. With W 9600 the left
    // mark starts 600 twips from L and the right one ends at 9000.
    if (IsStoredVoucherVoided(call.db, v.period, v.group, v.number)) {
        Text(dc, Rnd(L + W / 16), V + f.FH[1], QString::fromUtf8("作废"), Qt::AlignLeft);
        Text(dc, Rnd(L + 15 * W / 16), V + f.FH[1], QString::fromUtf8("作废"), Qt::AlignRight);
    }
    const QString title = PrintAsReceipt ? QString::fromUtf8("收 据") : QString::fromUtf8("通  知  单");
    Text(dc, Rnd(L + W / 2), V + f.FH[1], title, Qt::AlignHCenter);
    // Measured while the title font is still selected, because the double rule below takes its
    // length from the title. With W 9000 and a title 1200 wide, both rules run from L + 3900 to L
    // + 5100.
    const std::int32_t size = common::MeasureTextTwips(dc, title, -1);
    const double tw = common::MeasuredWidth(size), th = common::MeasuredHeight(size);
    for (double dy : {30.0, 90.0})
        Line(dc, Rnd(L + (W - tw) / 2), V + f.FH[1] + th + dy, Rnd(L + (W + tw) / 2), V + f.FH[1] + th + dy);

    // 7-8: date and number.
    call.control.SelectFont(call.control.BodyFont, dc);
    // Taken with the body font selected. The number, the heading rows, the signature line and the
    // wrapped entry texts all space themselves by this one height.
    const int hM = MHeight(dc);
    Text(dc, Rnd(L + W / 2), V + f.FH[1] + f.FH[2], PageDateText(header.FDate), Qt::AlignHCenter);
    // call.page counts from 0, so the first of three pages prints 1/3.
    const QString number = v.group + QString::fromUtf8("字第") + QString::number(v.number) + QString::fromUtf8("号（") +
                           QString::number(call.page + 1) + QLatin1Char('/') + QString::number(call.pages) +
                           QString::fromUtf8("）");
    Text(dc, L + W, V + f.FH[1] + f.FH[2] - 2 * B - hM, number, Qt::AlignRight);

    // 9-12: table and frame.
    const double bottom = T + (LPP + 2) * H;
    // Two heading rows and LPP body rows need LPP + 3 rules. The rule at k = 1 spans only the two
    // account columns, so the summary and amount headings each stand in a cell two rows high.
    for (int k = 0; k <= LPP + 2; ++k) {
        if (k == 1)
            Line(dc, D1, T + H, D3, T + H);
        else
            Line(dc, L, T + k * H, L + W, T + k * H);
    }
    for (double x : {L, D1, D3, L + W})
        Line(dc, x, T, x, bottom);
    // This divider starts one row down because the account heading above it covers both the debit
    // and the credit column.
    Line(dc, D2, T + H, D2, bottom);
    call.control.SelectFont(call.control.HeaderFont, dc);
    const double y1 = Rnd(T + (H - hM) / 2), y2 = Rnd(T + (H - hM) / 2 + H);
    Text(dc, Rnd(L + R1 / 2), y1, QString::fromUtf8("摘  要"), Qt::AlignHCenter);
    Text(dc, D2, y1, QString::fromUtf8("我单位列账会计科目"), Qt::AlignHCenter);
    Text(dc, Rnd(D3 + R4 / 2), y1, QString::fromUtf8("金  额"), Qt::AlignHCenter);
    Text(dc, Rnd(D1 + R2 / 2), y2, QString::fromUtf8("借  方"), Qt::AlignHCenter);
    Text(dc, Rnd(D2 + R3 / 2), y2, QString::fromUtf8("贷  方"), Qt::AlignHCenter);
    // The frame lies B outside the table and is drawn in one run: top, right, bottom, left. The
    // three calls after this one give only an end point and go on from where the last line
    // stopped, so their order matters.
    Line(dc, L - B, T - B, L + W + B, T - B);
    common::DrawLineToTwips(dc, float(L + W + B), float(bottom + B));
    common::DrawLineToTwips(dc, float(L - B), float(bottom + B));
    common::DrawLineToTwips(dc, float(L - B), float(T - B));

    // 13: signature line.
    call.control.SelectFont(call.control.BodyFont, dc);
    if (options.showBottom) {
        const double y = Rnd(V + v.height + B - f.FH[0] + hM / 4.0);
        const double w0 = common::MeasuredWidth(common::MeasureTextTwips(dc, QString::fromUtf8("会计"), -1));
        // A null or blank attachment count prints as 0, so the caption never shows a gap.
        const QString attachments = header.FAttachment.isNull() || header.FAttachment.toText().trimmed().isEmpty()
                                        ? QStringLiteral("0")
                                        : header.FAttachment.toText();
        const QString texts[] = {QString::fromUtf8("财务主管："), QString::fromUtf8("制单：") + header.FPreparer,
                                 QString::fromUtf8("记账：") + header.FPoster,
                                 PrintAsReceipt ? QString::fromUtf8("收/缴款人:") : QString::fromUtf8("经办："),
                                 QString::fromUtf8("  附单据 ") + attachments + QString::fromUtf8(" 张")};
        // The bindings by copies of their own: clang 14 cannot capture a structured binding.
        const auto slotX = [left = L, width = W, w0](int k) {
            // Slot 0 starts at the left edge; the others share the width that is left after w0.
            // With W 10000 and w0 500, slots 1 and 2 start 2400 and 4300 twips from L.
            return k == 0 ? left : Rnd(left + w0 + (width - w0) * k / 5);
        };
        // Each text must end half a line height before the next slot, and the last may run to the
        // table's right edge.
        for (int k = 0; k < 5; ++k)
            SlotText(dc, slotX(k), y, k < 4 ? slotX(k + 1) - hM / 2.0 : L + W, texts[k]);
    }

    // 14-18: the entry.
    if (index < entries.size()) {
        const VoucherEntry& e = entries[index];
        const double yRow = T + 2 * H + E;
        DrawWrappedText(dc, L + E, yRow, R1 - 2 * E, hM, EntryExplanation(e, false));
        const QString account = PrintedAccountText(call.db, e, options);
        // Only a debit that is not zero puts the account in the debit column; an entry with both
        // amounts zero goes to the credit column.
        if (!e.FDebit.isZero())
            DrawWrappedText(dc, D1 + E, yRow, R2 - 2 * E, hM, account);
        else
            DrawWrappedText(dc, D2 + E, yRow, R3 - 2 * E, hM, account);
        // The limit is in raw Money units and ignores the sign: a raw debit of 49 or -49 prints
        // the credit amount, one of 50 prints the debit.
        const Money amount = std::llabs(e.FDebit.raw()) < 50 ? e.FCredit : e.FDebit;
        Text(dc, L + R1 + R2 + R3 + R4 - E, yRow, VbFormat(amount, QStringLiteral("Standard")), Qt::AlignRight);
        Text(dc, D3 - 12 * E, V + f.FH[1] + f.FH[2], QString::fromUtf8("接收单位：") + ReceivingUnit(call.db, e),
             Qt::AlignLeft);
    }
    // Gives the context back the font that the first SelectFont call returned, and left alignment,
    // so this page's settings do not carry over to later drawing.
    VoucherPrintJob::SelectFont(entryFont, dc);
    dc.align = Qt::AlignLeft;
}

}  // namespace qb::voucher
