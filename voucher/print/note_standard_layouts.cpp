/*
 * Builds the five standard voucher and summary layouts in memory, each paired with its document
 * type code and file name. A layout function takes the page defaults from Base, hands them to a
 * Builder, adds head, table, fields and signatures, and returns the finished layout by value. The
 * Builder's table() has to run before detail(), because it sets the row position that detail()
 * reads. The totals position table() returns then places the totals row and the signatures, so
 * these move along when the row count or pitch changes.
 */
#include "voucher/print/note_standard_layouts.h"

namespace qb::voucher {

namespace {

using note::NoteAlign;
using note::NoteLayout;
using note::NoteObject;
namespace ObjectType = note::ObjectType;

// A small builder: positions in tenths of a millimetre.
struct Builder {
    NoteLayout l;

    // Callers finish with the returned reference before they add the next object, because growing
    // the container can move its elements.
    NoteObject& add(NoteObject o) {
        l.objects.push_back(std::move(o));
        return l.objects.back();
    }
    NoteObject& field(const char* name, double x, double y, double w, double h = 60,
                      NoteAlign align = NoteAlign::Left, const char* format = "") {
        NoteObject o;
        o.type = ObjectType::Field;
        o.name = QString::fromLatin1(name);
        o.x = x;
        o.y = y;
        o.w = w;
        o.h = h;
        o.align = align;
        o.format = QString::fromUtf8(format);
        return add(o);
    }
    NoteObject& detail(const char* name, double x, double w, NoteAlign align = NoteAlign::Left,
                       const char* format = "") {
        // Gives the place in the first detail row only, with 10 units of air above and below. With
        // rowTop 380 and pitch 80 the field runs from 390 to 450. The detail flag is what marks it
        // as part of a repeated row.
        NoteObject& o = field(name, x, rowTop + 10, w, l.rowPitch - 20, align, format);
        o.detail = true;
        return o;
    }
    NoteObject& caption(const QString& text, double x, double y, double w, double h = 60,
                        NoteAlign align = NoteAlign::Center) {
        NoteObject o;
        o.type = ObjectType::Form;
        o.text = text;
        o.x = x;
        o.y = y;
        o.w = w;
        o.h = h;
        o.align = align;
        return add(o);
    }
    // A rule is a Form object with the line flag set; it uses the end point x2, y2 and leaves
    // width and height at their defaults.
    void line(double x, double y, double x2, double y2, bool detailRow = false) {
        NoteObject o;
        o.type = ObjectType::Form;
        o.line = true;
        o.x = x;
        o.y = y;
        o.x2 = x2;
        o.y2 = y2;
        o.detail = detailRow;
        add(o);
    }

    // The entry table: heading row, detail rows, totals row; vertical lines
    // at the column edges.  Returns the top of the totals row.
    double table(double top, const std::vector<std::pair<QString, double>>& columns) {
        // The columns must be in ascending order and must not be empty. The last pair is no column
        // of its own: its position closes the table on the right, which is why callers give it an
        // empty heading.
        const double left = columns.front().second;
        const double right = columns.back().second;
        const double headH = 80;
        rowTop = top + headH;
        // For top 300, five rows and pitch 80: rowTop is 380, the totals row starts at 780 and the
        // table ends at 860.
        const double totals = rowTop + l.detailRows * l.rowPitch;
        const double bottom = totals + l.rowPitch;
        line(left, top, right, top);
        line(left, rowTop, right, rowTop);
        // Only the rule under the first row is added, marked as a detail object like the fields of
        // that row.
        line(left, rowTop + l.rowPitch, right, rowTop + l.rowPitch, true);
        line(left, bottom, right, bottom);
        // The vertical rules run through heading, details and totals alike. A heading is as wide
        // as the gap to the next edge, so the last edge, having no next one, gets a rule but no
        // heading.
        for (size_t i = 0; i < columns.size(); ++i) {
            line(columns[i].second, top, columns[i].second, bottom);
            if (i + 1 < columns.size() && !columns[i].first.isEmpty())
                caption(columns[i].first, columns[i].second, top + 10, columns[i + 1].second - columns[i].second);
        }
        return totals;
    }

    // Top of the first detail row; 0 until table() has run, which would put detail fields at the
    // top of the page.
    double rowTop = 0;
};

// The literals hold Chinese text in UTF-8, so fromLatin1 would garble them; it serves only for
// plain ASCII names and codes.
QString U(const char* s) {
    return QString::fromUtf8(s);
}

NoteLayout Base(const char* name, const char* type, int rows) {
    NoteLayout l;
    l.name = U(name);
    l.typeCode = QString::fromLatin1(type);
    // A sheet of 210 by 140 mm with rows 8 mm high, in the tenths of a millimetre used throughout.
    // A layout that needs other sizes changes them before it creates its Builder.
    l.paperWidth = 2100;
    l.paperHeight = 1400;
    l.detailRows = rows;
    l.rowPitch = 80;
    l.defaultFont = QStringLiteral("SimSun");
    l.defaultSize = 10;
    return l;
}

// Title, company, date, number, sheet and attachments above the table.
void VoucherHead(Builder& b, const char* title) {
    NoteObject& t = b.caption(U(title), 650, 60, 800, 100);
    t.size = 18;
    t.bold = true;
    // Stands to the right of the title, which ends at 1450. FillVoucherNoteField sets a text here
    // only for a voided voucher.
    NoteObject& flag = b.field("DELETEDFLAG", 1500, 60, 300, 100, NoteAlign::Center);
    flag.size = 16;
    flag.bold = true;
    b.field("COMPANYNAME", 100, 200, 650);
    b.field("VCHDATE", 800, 200, 500, 60, NoteAlign::Center);
    b.field("VCHNO", 1350, 200, 400);
    b.field("PAGENO", 1760, 200, 240, 60, NoteAlign::Right);
    // The three pieces touch at 1850 and 1930, so the count reads as one phrase between its
    // captions and ends at the table's right edge, 2000.
    b.caption(U("附件"), 1760, 130, 90, 60, NoteAlign::Left);
    b.field("ATTACHMENT", 1850, 130, 80, 60, NoteAlign::Center);
    b.caption(U("张"), 1930, 130, 70, 60, NoteAlign::Left);
}

// Signatures under the table.
void VoucherFoot(Builder& b, double y) {
    const struct {
        const char* caption;
        const char* field;
        double x;
    } parts[] = {{"记账:", "POSTER", 100}, {"审核:", "CHECKER", 800}, {"制单:", "PREPARER", 1450}};
    // Each name starts where its 130 wide caption ends. The last one runs from 1580 to 1980,
    // inside the right edge of 2000.
    for (const auto& p : parts) {
        b.caption(U(p.caption), p.x, y, 130, 60, NoteAlign::Left);
        b.field(p.field, p.x + 130, y, 400);
    }
}

StandardNoteLayout Voucher() {
    Builder b{Base("标准记账凭证", "1", 5)};
    VoucherHead(b, "记 账 凭 证");
    const double totals = b.table(300, {{U("摘要"), 100}, {U("会计科目"), 600}, {U("借方金额"), 1300},
                                        {U("贷方金额"), 1650}, {QString(), 2000}});
    // Detail fields keep 10 units from the column rules: the column from 600 to 1300 holds a field
    // from 610 to 1290. Moving an edge in the table call means moving the field here and the
    // matching total below.
    b.detail("EXP", 110, 480);
    b.detail("VCHACCT", 610, 680);
    b.detail("DEBIT", 1310, 330, NoteAlign::Right);
    b.detail("CREDIT", 1660, 330, NoteAlign::Right);
    b.caption(U("合计"), 100, totals + 10, 500);
    // TOTAL receives the same figure as TOTALCREDIT; it is the format given here that sets it
    // apart.
    b.field("TOTAL", 610, totals + 10, 680, 60, NoteAlign::Left, "CHINAFormat");
    b.field("TOTALDEBIT", 1310, totals + 10, 330, 60, NoteAlign::Right);
    b.field("TOTALCREDIT", 1660, totals + 10, 330, 60, NoteAlign::Right);
    VoucherFoot(b, totals + 120);
    return {QStringLiteral("001"), QStringLiteral("voucher.NDF"), b.l};
}

StandardNoteLayout ForeignVoucher() {
    Builder b{Base("标准外币凭证", "2", 5)};
    VoucherHead(b, "外 币 记 账 凭 证");
    const double totals = b.table(300, {{U("摘要"), 100}, {U("会计科目"), 480}, {U("币别"), 950},
                                        {U("汇率"), 1100}, {U("原币金额"), 1260}, {U("借方金额"), 1510},
                                        {U("贷方金额"), 1760}, {QString(), 2000}});
    b.detail("EXP", 110, 360);
    b.detail("VCHACCT", 490, 450);
    b.detail("VCHCY", 960, 130, NoteAlign::Center);
    b.detail("VCHRATE", 1110, 140, NoteAlign::Right);
    b.detail("VCHFORCYNUM", 1270, 230, NoteAlign::Right);
    b.detail("DEBIT", 1520, 230, NoteAlign::Right);
    b.detail("CREDIT", 1770, 220, NoteAlign::Right);
    b.caption(U("合计"), 100, totals + 10, 380);
    // Spans from the account column to just before the debit column, 490 to 1500, since currency,
    // rate and foreign amount have no total.
    b.field("TOTAL", 490, totals + 10, 1010, 60, NoteAlign::Left, "CHINAFormat");
    b.field("TOTALDEBIT", 1520, totals + 10, 230, 60, NoteAlign::Right);
    b.field("TOTALCREDIT", 1770, totals + 10, 220, 60, NoteAlign::Right);
    VoucherFoot(b, totals + 120);
    return {QStringLiteral("002"), QStringLiteral("voucher_fcy.NDF"), b.l};
}

// Receipt and payment vouchers print the cash entry above the table and the
// other entries in it; their layouts belong to the voucher layouts (type 2).
StandardNoteLayout CashVoucher(bool receipt) {
    // The flag swaps the sides throughout: a receipt shows its debit account above the table and
    // credit accounts inside it, a payment the reverse.
    Builder b{Base(receipt ? "标准收款凭证" : "标准付款凭证", "2", 5)};
    VoucherHead(b, receipt ? "收 款 凭 证" : "付 款 凭 证");
    b.caption(receipt ? U("借方科目:") : U("贷方科目:"), 100, 130, 200, 60, NoteAlign::Left);
    b.field(receipt ? "DEBITACCT" : "CREDITACCT", 300, 130, 1000);
    const double totals = b.table(300, {{U("摘要"), 100}, {receipt ? U("贷方科目") : U("借方科目"), 700},
                                        {U("金额"), 1500}, {QString(), 2000}});
    b.detail("EXP", 110, 580);
    b.detail("VCHACCT", 710, 780);
    // AMOUNT arrives as a bare number such as 1234.5, so the layout supplies the mask that makes
    // it 1,234.50. DEBIT and CREDIT in the other voucher layouts arrive already formatted and need
    // none.
    b.detail("AMOUNT", 1510, 480, NoteAlign::Right, "#,##0.00");
    b.caption(U("合计"), 100, totals + 10, 600);
    b.field("TOTAL", 710, totals + 10, 780, 60, NoteAlign::Left, "CHINAFormat");
    // The total comes from the side of the cash entry: debit for a receipt, credit for a payment.
    b.field(receipt ? "TOTALDEBIT" : "TOTALCREDIT", 1510, totals + 10, 480, 60, NoteAlign::Right);
    VoucherFoot(b, totals + 120);
    return {receipt ? QStringLiteral("00A") : QStringLiteral("00B"),
            receipt ? QStringLiteral("receipt.NDF") : QStringLiteral("payment.NDF"), b.l};
}

StandardNoteLayout Summary() {
    NoteLayout l = Base("标准凭证汇总表", "19", 20);
    // Height and pitch must be set before the Builder is made, because it takes a copy of the
    // layout. With them the 20 rows run from 450 to 2250 on a 2970 high page.
    l.paperHeight = 2970;
    l.rowPitch = 90;
    Builder b{l};
    NoteObject& t = b.caption(U("凭 证 汇 总 表"), 600, 80, 900, 110);
    t.size = 18;
    t.bold = true;
    b.field("COMPANYNAME", 100, 220, 800);
    b.field("Date", 900, 220, 600, 60, NoteAlign::Center);
    b.field("PAGENO", 1600, 220, 400, 60, NoteAlign::Right);
    b.field("VchInfo", 100, 290, 1900);
    b.table(370, {{U("科目代码"), 100}, {U("科目名称"), 500}, {U("借方金额"), 1250}, {U("贷方金额"), 1625},
                  {QString(), 2000}});
    b.detail("VchID", 110, 380);
    b.detail("VchAcct", 510, 730);
    b.detail("Debit", 1260, 355, NoteAlign::Right, "#,##0.00");
    b.detail("Credit", 1635, 355, NoteAlign::Right, "#,##0.00");
    return {QStringLiteral("019"), QStringLiteral("voucher_summary.NDF"), b.l};
}

}  // namespace

std::vector<StandardNoteLayout> StandardNoteLayouts() {
    return {Voucher(), ForeignVoucher(), CashVoucher(true), CashVoucher(false), Summary()};
}

}  // namespace qb::voucher
