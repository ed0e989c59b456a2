// The regional bilingual voucher page: every caption in Chinese with its
// English caption, the title by the group's type, a receipt's or payment's
// cash entry above the table and a vertical caption in the left margin.
#include "common/app_session.h"
#include "common/ui_service.h"
#include "common/print_settings.h"
#include "common/text_helpers.h"
#include "db/account_codes.h"
#include "db/ini_settings.h"
#include "db/lookups.h"
#include "platform/ledger_grid/ledger_print_layout.h"
#include "platform/ledger_grid/voucher_print_job.h"
#include "platform/text/gbk_text.h"
#include "platform/text/vb_format.h"
#include "voucher/print/page_common.h"
#include "voucher/print/voucher_page.h"
#include "voucher/print/voucher_print_format.h"
#include "voucher/store/voucher_numbering.h"
#include "voucher/voucher_groups.h"
#include "common/product.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace qb::voucher {

using page_draw::CellText;
using page_draw::Line;
using page_draw::Rnd;
using page_draw::Text;

namespace {


QString U(const char* s) { return QString::fromUtf8(s); }

// One of the three fonts this page builds from the INI section "凭证设置";
// the size is rounded to whole points, halves to even.
QFont IniFont(const char* prefix, const PrintFont& base, const char* boldDefault) {
    const QString section = U("凭证设置"), p = U(prefix);
    QFont font = base.toFont();
    const QString name = db::ReadStdIni(section, p + U("字体名称"), base.name);
    if (!name.trimmed().isEmpty())
        font.setFamily(name);
    bool ok = false;
    const double size = db::ReadStdIni(section, p + U("字体大小"), QString::number(base.size)).toDouble(&ok);
    if (ok && size > 0)
        font.setPointSizeF(std::nearbyint(size));
    const auto flag = [&](const char* key, const char* fallback) {
        const QString t = db::ReadStdIni(section, p + U(key), U(fallback)).trimmed();
        return t == QLatin1String("1") || t == QLatin1String("-1") || t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    };
    font.setBold(flag("是否粗体", boldDefault));
    font.setItalic(flag("是否斜体", "0"));
    return font;
}

// Where a text of the page may stand across: between a rule and the next,
// or between its neighbours (twips).
struct Box {
    double left;
    double right;
};

// The width DrawTextTwips gives a text's rectangle in `font`.
double DrawnWidth(const QFont& font, const QString& text) {
    return QFontMetricsF(TwipFont(font)).horizontalAdvance(text) * 1.02 + 1;
}
double DrawnHeight(const QFont& font) { return QFontMetricsF(TwipFont(font)).height(); }

// The top and the bottom of the glyphs of `text` in `font`, its line's top
// at y.
double InkTop(const QFont& font, const QString& text, double y) {
    const QFontMetricsF m(TwipFont(font));
    return y + m.ascent() + m.tightBoundingRect(text).top();
}
double InkBottom(const QFont& font, const QString& text, double y) {
    const QFontMetricsF m(TwipFont(font));
    return y + m.ascent() + m.tightBoundingRect(text).bottom();
}

// The font made smaller, half a point at a time down to the smallest print
// size, until the text is at most `width` wide, its line (when maxHeight >
// 0) at most that high, and (when inkLimit > 0) its glyphs, drawn with the
// line's top at y, end above inkLimit.
QFont FittingFont(QFont font, const QString& text, double width, double maxHeight = 0, double y = 0,
                  double inkLimit = 0) {
    while (font.pointSizeF() - 0.5 >= common::kSmallestCellFontPoints &&
           (DrawnWidth(font, text) > width || (maxHeight > 0 && DrawnHeight(font) > maxHeight) ||
            (inkLimit > 0 && InkBottom(font, text, y) > inkLimit)))
        font.setPointSizeF(font.pointSizeF() - 0.5);
    return font;
}

// The left edge of a text of width w placed at x with the alignment.
double LeftOf(double x, double w, int align) {
    return (align & Qt::AlignHCenter) ? x - w / 2 : (align & Qt::AlignRight) ? x - w : x;
}

// Draws the text at its place in the selected font, inside the box: the
// font made smaller until the text fits the box's width (and its glyphs end
// above inkLimit, the next text or rule below, when that is > 0), then,
// when its place leaves it sticking out on one side, moved in just enough.
// A text that fits where it stands is drawn as it is.  The font selected
// before is selected again.  Answers the left and right edges drawn (both
// `x` for an empty text).
Box FitText(PageDc& dc, double x, double y, const QString& text, int align, Box box, double inkLimit = 0) {
    if (text.isEmpty())
        return Box{x, x};
    const QFont previous = dc.font;
    const QFont font = FittingFont(previous, text, box.right - box.left, 0, y, inkLimit);
    const double w = DrawnWidth(font, text);
    double left = LeftOf(x, w, align);
    left = std::max(box.left, std::min(left, box.right - w));
    VoucherPrintJob::SelectFont(font, dc);
    Text(dc, left, y, text, Qt::AlignLeft);
    VoucherPrintJob::SelectFont(previous, dc);
    return Box{left, left + w};
}

// An English caption in `font`, fitted into its box; the Chinese font
// stays current.
Box English(PageDc& dc, const QFont& font, double x, double y, const QString& text, int align, Box box,
            double inkLimit = 0) {
    const QFont previous = VoucherPrintJob::SelectFont(font, dc);
    const Box drawn = FitText(dc, x, y, text, align, box, inkLimit);
    VoucherPrintJob::SelectFont(previous, dc);
    return drawn;
}

// s from its byte p + 3 on (bytes counted from 1), p the byte length of the
// first-level name: drops that name and "- " of the separator behind it.
QString CutFirstLevel(const QString& s, int p) { return MidBytes(s, p + 3); }

bool Blank(const QString& s) { return s.trimmed().isEmpty(); }

}  // namespace

QString RegionalAccountText(Db& db, const QString& account, const QString& customer, const QString& department,
                            const QString& employee, std::int32_t cls, const QString& item,
                            const QString& businessNumber, const QString& itemOrder) {
    const QString path = db::AccountNamePath(db, account);
    if (path.isEmpty())
        return QString();
    if (db::IsMultiClassAccount(db, account) != -1)
        return path;
    auto part = [&db](std::int32_t c, const QString& code) {
        if (code.trimmed().isEmpty())
            return QString();
        const QString name = db::GetItemName(db, c, code);
        return name.isEmpty() ? QString() : QStringLiteral(" - ") + name;
    };
    const QString parts[] = {part(1, customer), part(2, department), part(3, employee),
                             cls != 0 ? part(cls, item) : QString()};
    const QString order = itemOrder.trimmed();
    if (order.isEmpty())
        return account + path + QLatin1Char(' ') + businessNumber;
    QString text = path;
    for (const QChar c : order.left(4)) {
        const int k = c.digitValue();
        if (k >= 1 && k <= 4)
            text += parts[k - 1];
        else
            common::Ui().beep();
    }
    return text + QLatin1Char(' ') + businessNumber;
}

void PrintRegionalVoucherPage(const VoucherPageCall& call, const VoucherHeader& header,
                              const std::vector<VoucherEntry>& entries, const VoucherEntry& cash) {
    const auto page = PageFrameOf(call);
    if (!page)
        return;
    const auto& [dc, f, v, options, L, W, V, H, LPP] = *page;
    VoucherPrintJob& job = call.control;
    const double B = f.FFrameBorder, E = f.FEntryBorder;
    const double FW1 = f.FW[0], FW2 = f.FW[1], FW3 = f.FW[2], FW4 = f.FW[3], FW5 = f.FW[4], FW6 = f.FW[5],
                 FW7 = f.FW[6];
    const double FH0 = f.FH[0], FH1 = f.FH[1], FH2 = f.FH[2], FH3 = f.FH[3];
    const double C1 = L + FW1, C2 = C1 + FW2, C3 = C2 + FW3, C4 = C3 + FW4, C5 = C4 + FW5, C6 = C5 + FW6;

    // 1-3.
    const int count = std::min(v.entryCount, int(entries.size()));
    const int first = LPP * call.page;
    const int n = std::clamp(count - first, 0, std::max(LPP, 0));
    bool fcy = f.FPrintFcy == 2, qty = f.FPrintQty == 2;
    for (int k = 0; k < count; ++k) {
        const VoucherEntry& e = entries[std::size_t(k)];
        if (f.FPrintFcy == 1 && !Blank(e.FCyID) && e.FCyID.compare(options.baseCurrency, Qt::CaseInsensitive) != 0)
            fcy = true;
        if (f.FPrintQty == 1 && (NumberOf(e.FQty) != 0 || NumberOf(e.FPrice) != 0))
            qty = true;
    }
    const double A = (fcy || qty) ? FW2 : FW2 + FW3 + FW4 + FW5;
    const double T = Rnd(V + FH1 + FH2 + 3 * FH3 / 2);
    const double yB = T + (LPP + 3) * H;
    int t = GetVoucherGroupType(call.db, header.FGroup);
    // A receipt or payment voucher without its one cash entry (the caller
    // found more than one on the cash side) prints as a general voucher:
    // every entry in the table, on its own side, none left out.
    if ((t == 0 || t == 1) && Blank(cash.FAcctID))
        t = 3;
    const bool cashType = t == 0 || t == 1;

    // Every text keeps the place the layout gives it, in a box that it may
    // not leave: the title between the cash block on the left and the
    // number block on the right, each heading between its column's rules,
    // each English caption beside its Chinese one up to the next rule.  A
    // text too wide for its box is drawn smaller (FitText), so that no text
    // covers another whatever the fonts.
    const QFont entryFont = job.SelectFont(job.BodyFont, dc);
    const QFont englishBody = IniFont("英文正文", job.BodyFont, "0");
    const int hM = MHeight(dc);
    const double gap = hM / 2.0;
    const double x = Rnd(L + W / 2);
    const Box leftThird{L, L + W / 3}, rightThird{L + 2 * W / 3, L + W};
    // The right edge of the cash block and void mark, the left edge of the
    // number block and void mark: the title's room lies between them.
    double leftEnd = L, rightStart = L + W;
    const auto noteLeft = [&](double right) { leftEnd = std::max(leftEnd, right); };
    const auto noteRight = [&](double left) { rightStart = std::min(rightStart, left); };

    // 11-14: number block and cash block (before the title, which takes
    // the room they leave).
    const double yN = std::max(V + FH1 + FH2 - 6 * B, V + FH1 + FH2 + FH3 - 2 * B - hM);
    const QString pg = U("（") + QString::number(call.page + 1) + QLatin1Char('/') + QString::number(call.pages) + U("）");
    const QString pad(ByteLen(pg), QLatin1Char(' '));
    // Texts stacked in one place end above the glyphs of the text below,
    // or above the rule below them.
    constexpr double kInkGap = 10;
    constexpr double kRuleGap = 30;  // clear of a rule, as a printer's dot spreads
    const auto above = [](const QFont& font, const QString& text, double y) { return InkTop(font, text, y) - kInkGap; };
    const QFont body = dc.font;
    const QString noText = cashType ? U("VOUCHER NO.") : U("NO.");
    const double yNo = V + FH1 + FH2 + FH3 + 4 * B - hM;
    const QString number = U("第 ") + QString::number(v.number) + U(" 号") + pg;
    if (cashType) {
        const int last = NextVoucherNumber(call.db, header.FPeriod, header.FGroup, false).valueOr(1) - 1;
        const double yGen = V + FH1 + FH2 / 2 + 6 * B + hM / 2.0;
        const QString gen = U("GEN NO.") + pad;
        noteRight(FitText(dc, L + W, V + FH1 + FH2 / 2 + hM / 2.0, U("总 ") + QString::number(last) + U(" 号") + pad,
                          Qt::AlignRight, rightThird, above(englishBody, gen, yGen))
                      .left);
        noteRight(English(dc, englishBody, L + W - 2 * hM, yGen, gen, Qt::AlignRight, rightThird,
                          above(body, number, yN))
                      .left);
    }
    const Box numberDrawn =
        FitText(dc, L + W, yN, number, Qt::AlignRight, rightThird, above(englishBody, noText, yNo));
    noteRight(numberDrawn.left);
    noteRight(English(dc, englishBody, numberDrawn.left, yNo, noText, Qt::AlignLeft, rightThird, T - B - kRuleGap).left);
    if (cashType) {
        const double x0 = L + 2 * B, y0 = Rnd(V + FH1 + FH2 - 3 * FH2 / 5);
        const Box cashBox{x0, leftThird.right};
        noteLeft(FitText(dc, x0, y0, (t == 0 ? U("借方科目        ") : U("贷方科目        ")) + cash.FAcctID,
                         Qt::AlignLeft, cashBox)
                     .right);
        noteLeft(English(dc, englishBody, x0, Rnd(y0 + hM),
                         t == 0 ? U("DEBIT ACCOUNT__________") : U("CREDIT ACCOUNT__________"), Qt::AlignLeft, cashBox)
                     .right);
        noteLeft(FitText(dc, x0, Rnd(y0 + 2 * hM), U("银行及账号"), Qt::AlignLeft, cashBox).right);
        // The last line stays above the frame.
        noteLeft(FitText(dc, x0, Rnd(y0 + 3 * hM), U("BANK & A/C NO. ___________"), Qt::AlignLeft, cashBox,
                         T - B - kRuleGap)
                     .right);
    }

    // 4-8: title block.
    job.SelectFont(job.TitleFont, dc);
    double y = Rnd(V + FH1 / 2);
    if (IsStoredVoucherVoided(call.db, v.period, v.group, v.number)) {
        noteLeft(FitText(dc, Rnd(L + W / 16), y, U("作废"), Qt::AlignLeft, leftThird).right);
        noteRight(FitText(dc, Rnd(L + 15 * W / 16), y, U("作废"), Qt::AlignRight, rightThird).left);
    }
    // Centred on the voucher, as wide as the room on its narrower side allows.
    const double half = std::max(0.0, std::min(x - leftEnd, rightStart - x) - gap);
    const Box titleBox{x - half, x + half};
    QString title, english;
    switch (t) {
    case 0: title = U("收  款  凭  证"); english = U("RECEIVING VOUCHER"); break;
    case 1: title = U("付  款  凭  证"); english = U("PAYMENT VOUCHER"); break;
    case 2: title = U("转  账  凭  证"); english = U("TRANSFER VOUCHER"); break;
    default: title = U("记  账  凭  证"); english = U("VOUCHER"); break;
    }
    if (fcy) {
        title += U(" （复  币） ");
        english += U("（MULTI-CURRENCIES）");
    }
    const double chosenSize = dc.font.pointSizeF();
    const QFont titleFont = FittingFont(dc.font, title, titleBox.right - titleBox.left);
    VoucherPrintJob::SelectFont(titleFont, dc);
    Text(dc, x, y, title, Qt::AlignHCenter);
    const std::int32_t size = common::MeasureTextTwips(dc, title, -1);
    const double tw = common::MeasuredWidth(size), th = common::MeasuredHeight(size);
    y = y + th + 30;
    // The English title shrinks with the Chinese one it stands under, is no
    // wider than it (the double rule's length), and its glyphs end above the
    // double rule drawn under it.
    QFont englishTitle = IniFont("英文标题", job.TitleFont, "1");
    if (chosenSize > 0 && titleFont.pointSizeF() < chosenSize)
        englishTitle.setPointSizeF(std::max(common::kSmallestCellFontPoints,
                                            englishTitle.pointSizeF() * titleFont.pointSizeF() / chosenSize));
    const Box underTitle{std::max(titleBox.left, x - tw / 2), std::min(titleBox.right, x + tw / 2)};
    English(dc, englishTitle, x, y, english, Qt::AlignHCenter, underTitle, y + th - 60 - kInkGap);
    Line(dc, Rnd(L + (W - tw) / 2), y + th - 60, Rnd(L + (W + tw) / 2), y + th - 60);
    Line(dc, Rnd(L + (W - tw) / 2), y + th, Rnd(L + (W + tw) / 2), y + th);

    // 9-10: date.
    job.SelectFont(job.BodyFont, dc);
    y = Rnd(V + FH1 + FH2 - 6 * B + hM / 2.0);
    const double yYmd = Rnd(V + FH1 + FH2 + 2 * B + hM / 2.0);
    const QDate date = header.FDate.toDate();
    if (date.isValid())
        FitText(dc, x, y + hM / 4.0, VbFormatDate(date, U("日期： yyyy 年 mm 月 dd 日")), Qt::AlignHCenter, titleBox,
                above(englishBody, QStringLiteral("YMD"), yYmd));
    y = yYmd;
    English(dc, englishBody, x, y, QStringLiteral("Y"), Qt::AlignHCenter, titleBox, T - B - kRuleGap);
    English(dc, englishBody, x + 3 * hM, y, QStringLiteral("M"), Qt::AlignHCenter, titleBox, T - B - kRuleGap);
    English(dc, englishBody, x + 6 * hM, y, QStringLiteral("D"), Qt::AlignHCenter, titleBox, T - B - kRuleGap);

    // 16-19: rules.
    Line(dc, L, T, L + W, T);
    for (int k = 2; k <= LPP + 3; ++k)
        Line(dc, L, T + k * H, L + W, T + k * H);
    if (cashType)
        Line(dc, C1, T + H, fcy ? C4 : C5, T + H);
    else if (fcy)
        Line(dc, C2, T + H, C4, T + H);
    if (fcy && qty) {
        dc.dotted = true;
        for (int k = 0; k <= LPP; ++k)
            Line(dc, C2, T + 3 * H / 2 + k * H, C5, T + 3 * H / 2 + k * H);
        dc.dotted = false;
    }
    Line(dc, L, T, L, yB);
    Line(dc, C1, T, C1, yB);
    Line(dc, Rnd(C1 + A / 2), cashType ? T + H : T, Rnd(C1 + A / 2), yB - H);
    if (fcy || qty) {
        Line(dc, C2, T, C2, yB);
        Line(dc, C3, (qty && !fcy) ? T : T + H, C3, yB);
        Line(dc, C4, T, C4, yB);
    }
    Line(dc, C5, T, C5, yB);
    if (!cashType)
        Line(dc, C6, T, C6, yB);
    Line(dc, L + W, T, L + W, yB);

    // 20-26: headings, each between the rules of its column.
    const auto cell = [E](double left, double right) { return Box{left + E, right - E}; };
    job.SelectFont(job.HeaderFont, dc);
    const double bandEnd = T + 2 * H - kRuleGap;  // the rule under the heading band
    double hx = Rnd(L + FW1 / 2), hy = Rnd(T + (H - hM) / 2);
    FitText(dc, hx, hy + H / 4, U("摘   要"), Qt::AlignHCenter, cell(L, C1),
            above(englishBody, U("DESCRIPTION"), Rnd(hy + 3 * H / 4)));
    English(dc, englishBody, hx, Rnd(hy + 3 * H / 4), U("DESCRIPTION"), Qt::AlignHCenter, cell(L, C1), bandEnd);
    const double split = Rnd(C1 + A / 2), accountsEnd = C1 + A;
    if (cashType) {
        const double ax = Rnd(C1 + A / 4);
        const double end = FitText(dc, ax, hy, t == 0 ? U("贷方科目") : U("借方科目"), Qt::AlignHCenter,
                                   cell(C1, accountsEnd), T + H - kRuleGap)
                               .right;
        English(dc, englishBody, ax + 6 * hM, hy, t == 0 ? U("CREDIT ACCOUNT") : U("DEBIT ACCOUNT"), Qt::AlignHCenter,
                Box{end + gap, accountsEnd - E}, T + H - kRuleGap);
    }
    const double xg = Rnd(C1 + A / 4), xd = Rnd(C1 + 3 * A / 4), ya = Rnd(T + H + (H - hM) / 6);
    const double yg = cashType ? ya : ya + hM - H, ye = cashType ? ya + H / 2 - hM / 4.0 : ya + hM - H / 2;
    FitText(dc, xg, yg, U("总账科目"), Qt::AlignHCenter, cell(C1, split), above(englishBody, U("GEN.LED.A/C"), ye));
    English(dc, englishBody, xg, ye, U("GEN.LED.A/C"), Qt::AlignHCenter, cell(C1, split), bandEnd);
    FitText(dc, xd, yg, U("明细科目"), Qt::AlignHCenter, cell(split, accountsEnd),
            above(englishBody, U("SUB.LED.A/C"), ye));
    English(dc, englishBody, xd, ye, U("SUB.LED.A/C"), Qt::AlignHCenter, cell(split, accountsEnd), bandEnd);
    double q = 0;
    if (fcy && qty)
        q = Rnd(Rnd(T + H + (H / 2 - hM) / 2) + H / 2);
    else if (qty)
        q = Rnd(T + H + (H - hM) / 2) - H;
    if (fcy) {
        double fy = Rnd(ya + H / 4 - (qty ? H / 4 : 0));
        if (!qty)
            fy = Rnd(fy - H / 4);
        // With quantities the quantity headings stand below, else the
        // English captions.
        const double below = qty ? above(dc.font, U("单位数量单价"), q)
                                 : above(englishBody, U("CY.AMOUNT"), Rnd(fy + H / 2) - hM / 4.0);
        FitText(dc, Rnd(C2 + FW3 / 2), fy, qty ? U("币别 CY.") : U("币别"), Qt::AlignHCenter, cell(C2, C3), below);
        FitText(dc, Rnd(C3 + FW4 / 2), fy, qty ? U("金额 AMOUNT") : U("金额"), Qt::AlignHCenter, cell(C3, C4), below);
        if (!qty) {
            fy = Rnd(fy + H / 2);
            English(dc, englishBody, Rnd(C2 + FW3 / 2), fy - hM / 4.0, U("CY."), Qt::AlignHCenter, cell(C2, C3),
                    bandEnd);
            English(dc, englishBody, Rnd(C3 + FW4 / 2), fy - hM / 4.0, U("AMOUNT"), Qt::AlignHCenter, cell(C3, C4),
                    bandEnd);
            fy = Rnd(fy - H / 2);
        }
        fy = Rnd(fy - H + (H - hM) / 2);
        const double ox = Rnd(C2 + (FW3 + FW4) / 2), oy = fy + H / 4 - hM / 4.0;
        FitText(dc, ox, fy - H / 4, U("原币金额"), Qt::AlignHCenter, cell(C2, C4), above(englishBody, U("ORIGINAL CY."), oy));
        English(dc, englishBody, ox, oy, U("ORIGINAL CY."), Qt::AlignHCenter, cell(C2, C4), T + H - kRuleGap);
        const double d = qty ? H / 4 : 0, rx = Rnd(C4 + FW5 / 2);
        const double exY = fy + H / 2 - d - hM / 4.0, rateY = fy + H - d - hM / 2.0;
        FitText(dc, rx, fy - d, U("汇率"), Qt::AlignHCenter, cell(C4, C5), above(englishBody, U("EX."), exY));
        English(dc, englishBody, rx, exY, U("EX."), Qt::AlignHCenter, cell(C4, C5), above(englishBody, U("RATE"), rateY));
        English(dc, englishBody, rx, rateY, U("RATE"), Qt::AlignHCenter, cell(C4, C5),
                qty ? above(dc.font, U("单价"), q) : bandEnd);
    }
    if (qty) {
        const double xs[] = {Rnd(C2 + FW3 / 2), Rnd(C3 + FW4 / 2), Rnd(C4 + FW5 / 2)};
        const Box boxes[] = {cell(C2, C3), cell(C3, C4), cell(C4, C5)};
        const char* cn[] = {"单位", "数量", "单价"};
        const char* en[] = {"UNIT", "QTY.", "PRICE"};
        for (int k = 0; k < 3; ++k) {
            FitText(dc, xs[k], q, U(cn[k]), Qt::AlignHCenter, boxes[k],
                    fcy ? bandEnd : above(englishBody, U(en[k]), q + H));
            if (!fcy)
                English(dc, englishBody, xs[k], q + H, U(en[k]), Qt::AlignHCenter, boxes[k], bandEnd);
        }
    }
    double my = Rnd(Rnd(T + (H - hM) / 2) + H / 4);
    if (cashType) {
        const double mx = Rnd((C5 + L + W) / 2);
        const QString en = fcy ? U("BASE CY. AMOUNT") : U("AMOUNT");
        FitText(dc, mx, my, fcy ? U("本位币金额") : U("金    额"), Qt::AlignHCenter, cell(C5, L + W),
                above(englishBody, en, Rnd(my + H / 2)));
        English(dc, englishBody, mx, Rnd(my + H / 2), en, Qt::AlignHCenter, cell(C5, L + W), bandEnd);
    } else {
        const double dx = Rnd(C5 + FW6 / 2), cx = Rnd((C6 + L + W) / 2);
        const QString debitEn = fcy ? U("DEBIT BASE CY.") : U("DEBIT AMT.");
        const QString creditEn = fcy ? U("CREDIT BASE CY.") : U("CREDIT AMT.");
        FitText(dc, dx, my, fcy ? U("借方本位币") : U("借方金额"), Qt::AlignHCenter, cell(C5, C6),
                above(englishBody, debitEn, Rnd(my + H / 2)));
        English(dc, englishBody, dx, Rnd(my + H / 2), debitEn, Qt::AlignHCenter, cell(C5, C6), bandEnd);
        FitText(dc, cx, my, fcy ? U("贷方本位币") : U("贷方金额"), Qt::AlignHCenter, cell(C6, L + W),
                above(englishBody, creditEn, Rnd(my + H / 2)));
        English(dc, englishBody, cx, Rnd(my + H / 2), creditEn, Qt::AlignHCenter, cell(C6, L + W), bandEnd);
    }

    // 27-29: totals row.
    job.SelectFont(job.BodyFont, dc);
    const double rowTop = T + (LPP + 2) * H;
    const double yt = Rnd(rowTop + (H - hM) / 2);
    const QString attachments = header.FAttachment.isNull() || Blank(header.FAttachment.toText())
                                    ? QStringLiteral("0")
                                    : header.FAttachment.toText();
    const QString attachText = U("附单据 ") + attachments + U(" 张");
    const Box firstCell = cell(L, C1);
    // "ATTACHMENTS" beside the count when the first column holds both; in a
    // column too narrow for that the count takes the upper half of the row
    // and the English caption the lower, each at most half a row high.
    const double beside = L + E + 6 * hM;
    const QFont smallest = [&] {
        QFont f = englishBody;
        f.setPointSizeF(common::kSmallestCellFontPoints);
        return f;
    }();
    if (beside >= L + E + DrawnWidth(dc.font, attachText) + gap / 2 &&
        beside + DrawnWidth(smallest, U("ATTACHMENTS")) <= firstCell.right) {
        FitText(dc, L + E, yt, attachText, Qt::AlignLeft, firstCell);
        English(dc, englishBody, beside, yt, U("ATTACHMENTS"), Qt::AlignLeft, Box{beside, firstCell.right});
    } else {
        const double halfRow = H / 2;
        const QFont count = FittingFont(dc.font, attachText, firstCell.right - firstCell.left, halfRow);
        const QFont caption =
            FittingFont(englishBody, U("ATTACHMENTS"), firstCell.right - firstCell.left, halfRow);
        VoucherPrintJob::SelectFont(count, dc);
        Text(dc, L + E, Rnd(rowTop + (halfRow - DrawnHeight(count)) / 2), attachText, Qt::AlignLeft);
        VoucherPrintJob::SelectFont(caption, dc);
        Text(dc, L + E, Rnd(rowTop + halfRow + (halfRow - DrawnHeight(caption)) / 2), U("ATTACHMENTS"), Qt::AlignLeft);
        job.SelectFont(job.BodyFont, dc);
    }
    const double xt = (fcy || qty) ? Rnd(C1 + FW2 / 3 - E) : Rnd(C1 + FW2 / 3 + FW3 + FW4 + FW5 - E);
    const double totalEnd = (fcy || qty) ? C2 : C5;
    const double sumRight = FitText(dc, xt, yt, U("合  计"), Qt::AlignRight, cell(C1, totalEnd)).right;
    English(dc, englishBody, xt + 4 * hM, yt, U("TOTAL "), Qt::AlignRight, Box{sumRight + gap / 2, totalEnd - E});
    if (call.page + 1 == call.pages) {
        const auto money = [](Money m) { return VbFormat(m, QStringLiteral("Standard")); };
        if (t == 0)
            Text(dc, L + W - E, yt, money(header.creditTotal), Qt::AlignRight);
        else if (t == 1)
            Text(dc, L + W - E, yt, money(header.debitTotal), Qt::AlignRight);
        else {
            Text(dc, C6 - E, yt, money(header.debitTotal), Qt::AlignRight);
            Text(dc, C6 + FW7 - E, yt, money(header.creditTotal), Qt::AlignRight);
        }
    }

    // 30-31: frame and margin caption.
    Line(dc, L - B, T - B, L + W + B, T - B);
    common::DrawLineToTwips(dc, float(L + W + B), float(yB + B));
    common::DrawLineToTwips(dc, float(L - B), float(yB + B));
    common::DrawLineToTwips(dc, float(L - B), float(T - B));
    const QString caption = U("深圳市统一会计凭证账簿系列") + QLatin1Char(' ') + common::ProductTitle();
    QFont marginFont = IniFont("深圳_左缘", job.TitleFont, "1");
    VoucherPrintJob::SelectFont(marginFont, dc);
    int hm = MHeight(dc);
    // The caption runs on far below the frame, one character a step; in a
    // large margin font it would leave the paper.  Then it takes the largest
    // whole size that keeps its last character above the voucher's bottom
    // margin, keeping its place, its steps and its order.
    const auto captionBottom = [&](int h) {
        double y = Rnd(T - B + h / 2.0);
        for (qsizetype k = 1; k < caption.size(); ++k)
            y = Rnd(y + h + h / 8.0);
        return y + h;
    };
    const double paperBottom = dc.page ? dc.page->paper.height() - std::max(v.bottomMargin, 0) : 0;
    while (paperBottom > 0 && captionBottom(hm) > paperBottom &&
           marginFont.pointSizeF() - 1 >= common::kSmallestCellFontPoints) {
        marginFont.setPointSizeF(marginFont.pointSizeF() - 1);
        VoucherPrintJob::SelectFont(marginFont, dc);
        hm = MHeight(dc);
    }
    const double cx = Rnd(L - B - E - tw / 18);
    double cy = Rnd(T - B + hm / 2.0);
    for (const QChar c : caption) {
        if (c != QLatin1Char(' '))
            Text(dc, cx, cy, QString(c), Qt::AlignLeft);
        cy = Rnd(cy + hm + hm / 8.0);
    }
    job.SelectFont(job.BodyFont, dc);

    // 32: signature line.
    if (options.showBottom) {
        double sy = Rnd(V + H + v.height + B - FH0 + hM / 4.0 + FH3 / 2 + (t == 2 ? hM / 2.0 : 0));
        const int slots = t == 2 ? 4 : 5;
        const double w0 = common::MeasuredWidth(common::MeasureTextTwips(dc, U("核   准："), -1));
        // Copies of the page bindings: clang 14 cannot capture a structured binding.
        auto slotX = [left = L, width = W, w0, slots](int k) {
            return k == 0 ? left : Rnd(left + w0 + (width - w0) * k / slots);
        };
        QStringList cn{U("核   准："), U("复  核：") + header.FChecker, U("记  账：") + header.FPoster};
        QStringList en{U("APPROVED"), U("CHECKED"), U("ENTERED")};
        if (t != 2) {
            cn << U("出  纳：");
            en << U("CASHIER");
        }
        cn << U("制   单：") + header.FPreparer;
        en << U("PREPARED");
        // Each slot up to the next one.
        const double end = L + W;
        const auto slotBox = [&](int k) { return Box{slotX(k), (k + 1 < slots ? slotX(k + 1) : end) - gap}; };
        const double enY = Rnd(sy + H / 4 + hM / 2.0);
        for (int k = 0; k < slots; ++k)
            FitText(dc, slotX(k), sy, cn[k], Qt::AlignLeft, slotBox(k), above(englishBody, en[k], enY));
        sy = enY;
        for (int k = 0; k < slots; ++k)
            English(dc, englishBody, slotX(k), sy, en[k], Qt::AlignLeft, slotBox(k));
    }

    // 33-41: entry rows.
    const int lenFirst = common::CurrentSession.codeLengths[0];
    double r0 = T + 2 * H;
    for (int k = first; k < first + n; ++k) {
        const VoucherEntry& e = entries[std::size_t(k)];
        if ((t == 0 && !e.FDebit.isZero()) || (t == 1 && !e.FCredit.isZero()))
            continue;
        job.SelectFont(job.BodyFont, dc);
        // The texts wrap inside their cells, and a text the row cannot hold
        // is drawn smaller or cut: it never runs over the rule into the next
        // entry's row.
        CellText(dc, L, C1, r0, r0 + H, E, EntryExplanation(e, false), Qt::AlignLeft, true);
        const QString c1 = LeftBytes(e.FAcctID, lenFirst);
        const QString rest = e.FAcctID.mid(c1.size());
        const QString firstName = db::AccountNamePath(call.db, c1);
        CellText(dc, C1, split, r0, r0 + H, E, options.printAcctId ? c1 + firstName : firstName, Qt::AlignLeft, true);
        const int p = ByteLen(firstName);
        const std::int32_t cls = EntryClass(e);
        QString detail;
        if (IsSingleItemEntry(e)) {
            const QString full = db::AccountFullName(call.db, e.FAcctID, cls, e.FObjID, false, false);
            QString lead = e.FObjID;
            if (options.printAcctId)
                lead = rest + (!Blank(rest) && !Blank(e.FObjID) ? U(" - ") : QString()) + e.FObjID;
            detail = lead + QLatin1Char(' ') + CutFirstLevel(full, p) +
                     (Blank(e.FTransID) ? QString() : U(" - ") + e.FTransID);
        } else {
            const QString J = (!Blank(rest) && !Blank(e.FCustID) ? U(" - ") : QString()) + e.FCustID +
                              (!Blank(e.FDeptID) ? U(" - ") : QString()) + e.FDeptID +
                              (!Blank(e.FEmplID) ? U(" - ") : QString()) + e.FEmplID +
                              (!Blank(e.FObjID) ? U(" - ") : QString()) + e.FObjID;
            const QString text = RegionalAccountText(call.db, e.FAcctID, e.FCustID, e.FDeptID, e.FEmplID, cls,
                                                     e.FObjID, e.FTransID, options.itemOrder);
            detail = (options.printAcctId ? rest : QString()) + J + QLatin1Char(' ') + CutFirstLevel(text, p);
        }
        CellText(dc, split, accountsEnd, r0, r0 + H, E, detail, Qt::AlignLeft, true);

        const double y1 = (fcy && qty) ? Rnd(r0 + (H / 2 - hM) / 2) : Rnd(r0 + (H - hM) / 2);
        const double y2 = (fcy && qty) ? Rnd(y1 + H / 2) : y1;
        if (fcy && !Blank(e.FCyID) && e.FCyID.compare(options.baseCurrency, Qt::CaseInsensitive) != 0) {
            Text(dc, Rnd(C2 + FW3 / 2), y1, e.FCyID, Qt::AlignHCenter);
            if (std::llabs(e.FFcyAmt.raw()) >= 50)
                Text(dc, C4 - E, y1, VbFormat(e.FFcyAmt, QStringLiteral("Standard")), Qt::AlignRight);
            const QString rate = VbFormat(e.FExchRate, QStringLiteral("General Number")).trimmed();
            if (rate != QLatin1String("0"))
                Text(dc, C5 - E, y1, rate, Qt::AlignRight);
        }
        if (qty) {
            if (const auto unit = EntryQuantityUnit(call.db, e)) {
                Text(dc, Rnd(C2 + FW3 / 2), y2, *unit, Qt::AlignHCenter);
                if (NumberOf(e.FQty) != 0)
                    Text(dc, C4 - E, y2, VbFormat(NumberOf(e.FQty), QStringLiteral("General Number")), Qt::AlignRight);
                if (NumberOf(e.FPrice) != 0)
                    Text(dc, C5 - E, y2, VbFormat(NumberOf(e.FPrice), QStringLiteral("General Number")), Qt::AlignRight);
            }
        }
        const double ya2 = Rnd(r0 + (H - hM) / 2);
        const auto money = [](Money m) { return VbFormat(m, QStringLiteral("Standard")); };
        if (t == 0 && !e.FCredit.isZero())
            Text(dc, L + W - E, ya2, money(e.FCredit), Qt::AlignRight);
        else if (t == 1 && !e.FDebit.isZero())
            Text(dc, L + W - E, ya2, money(e.FDebit), Qt::AlignRight);
        else if (!cashType) {
            if (!e.FDebit.isZero())
                Text(dc, C6 - E, ya2, money(e.FDebit), Qt::AlignRight);
            if (!e.FCredit.isZero())
                Text(dc, L + W - E, ya2, money(e.FCredit), Qt::AlignRight);
        }
        r0 += H;
    }
    VoucherPrintJob::SelectFont(entryFont, dc);
    dc.align = Qt::AlignLeft;
}

}  // namespace qb::voucher
