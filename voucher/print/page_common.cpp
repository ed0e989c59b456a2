/*
 * Supplies the shared parts of printed voucher pages: the print options, the texts of an entry and
 * the drawing of lines, cells and wrapped text. PageOptions::Read collects the settings into one
 * object, which PrintedAccountText then takes instead of asking for each option again. The entry
 * helpers build on EntryClass, which reduces an absent class to 0. Drawing works in twips on a
 * PageDc whose font and alignment are shared state, so the font must be set before anything is
 * measured.
 */
#include "voucher/print/page_common.h"

#include "common/app_session.h"
#include "common/print_settings.h"
#include "common/text_helpers.h"
#include "db/account_codes.h"
#include "db/current_db.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "platform/sql/db.h"
#include "platform/text/vb_format.h"
#include "voucher/store/voucher_lookups.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace qb::voucher {

namespace {

constexpr int kPrefCompany = 2;

// A failed query, a missing value and a null all become an empty text, so callers cannot tell them
// apart.
QString TextOf(Db& db, const QString& sql, const Params& params) {
    auto v = db.scalar(sql, params);
    if (!v || v->isMissing() || v->isNull())
        return QString();
    return v->toText();
}

}  // namespace

PageOptions PageOptions::Read() {
    PageOptions o;
    const Value bottom = db::GetOption(QStringLiteral("GL_ShowVchBottom"));
    // Shown unless the option is explicitly off; an account set without the option gets the bottom
    // part.
    o.showBottom = bottom.isMissing() || bottom.isNull() || bottom.toBool();
    o.printAcctId = db::GetOption(QStringLiteral("GL_PrintAcctIdInVch")).toBool();
    const Value order = db::GetOption(QStringLiteral("GL_MtlObjSortInAcctName"));
    o.itemOrder = order.isMissing() ? QStringLiteral("1234") : order.toText();
    // Without a current database the flag keeps its initial value.
    if (Db* db = db::CurrentDb())
        o.needDecimal = db::VchNeedDecimalOf(*db);
    o.company = db::GetPref(kPrefCompany).toText();
    o.baseCurrency = common::CurrentSession.baseCurrency;
    return o;
}

// The text is taken by value because TakeFittingText eats it from the front, one line per round.
// There is no lower limit: the caller has to leave room for as many lines as the text needs.
void DrawWrappedText(PageDc& dc, double x, double y, double width, double lineHeight, QString text) {
    const int w = int(width);
    auto measure = [&dc](const QString& head) { return common::MeasuredWidth(common::MeasureTextTwips(dc, head, -1)); };
    const int saved = dc.align;
    // Here x is the left edge of each line, so the alignment is forced to left and put back at the
    // end for the caller's next text.
    dc.align = Qt::AlignLeft;
    while (!common::IsBlank(text)) {
        QString line = common::TakeFittingText(text, w, measure);
        if (line.isEmpty()) {
            // Not one character fits: print one anyway, so the loop ends.
            const int n = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
            // A character outside the basic plane takes two UTF-16 units, and both go together;
            // taking one would print half a character.
            line = text.left(n);
            text.remove(0, n);
        }
        common::DrawTextTwips(dc, float(x), float(y), line, -1);
        y += lineHeight;
    }
    dc.align = saved;
}

std::int32_t EntryClass(const VoucherEntry& entry) {
    if (entry.FClsID.isNull() || entry.FClsID.isMissing() || entry.FClsID.toText().trimmed().isEmpty())
        return 0;
    return std::int32_t(entry.FClsID.toInt());
}

// True when the entry can be named by its class and item alone. For classes 1 to 3 the matching
// field must repeat FObjID and the other two be blank: class 1 with customer C01 and item C01
// passes, but adding a department makes it false. With any other class all three must be blank.
bool IsSingleItemEntry(const VoucherEntry& e) {
    const bool noCust = e.FCustID.trimmed().isEmpty(), noDept = e.FDeptID.trimmed().isEmpty(),
               noEmpl = e.FEmplID.trimmed().isEmpty();
    switch (EntryClass(e)) {
    case 1: return noDept && noEmpl && e.FCustID == e.FObjID;
    case 2: return noCust && noEmpl && e.FDeptID == e.FObjID;
    case 3: return noDept && noCust && e.FEmplID == e.FObjID;
    default: return noCust && noDept && noEmpl;
    }
}

// Explanation Goods with settlement code T1 and number 88 gives "Goods(T1-88)". The date is added
// only behind such a bracket, and only when it is valid.
QString EntryExplanation(const VoucherEntry& entry, bool withSettleDate) {
    QString text = entry.FExp;
    if (!entry.FSettleCode.isEmpty()) {
        text += QLatin1Char('(') + entry.FSettleCode + QLatin1Char('-') + entry.FSettleNo + QLatin1Char(')');
        if (withSettleDate) {
            const QDate date = entry.FSettleDate.toDate();
            if (date.isValid())
                text += QLatin1Char(' ') + date.toString(QStringLiteral("yyyy-MM-dd"));
        }
    }
    return text;
}

QString PrintedAccountText(Db& db, const VoucherEntry& e, const PageOptions& options) {
    if (!IsSingleItemEntry(e))
        return EntryAccountFullName(db, e, options.itemOrder, true);
    QString text = db::AccountFullName(db, e.FAcctID, EntryClass(e), e.FObjID, false, false);
    if (!common::IsBlank(e.FTransID))
        text += QStringLiteral(" - ") + e.FTransID;
    // The codes go in front last, after the business number was added behind: account 1131, item
    // C01 and number T5 give "1131-C01 name - T5".
    if (options.printAcctId) {
        QString lead = e.FAcctID;
        if (!common::IsBlank(e.FObjID))
            lead += QLatin1Char('-') + e.FObjID;
        text = lead + QLatin1Char(' ') + text;
    }
    return text;
}

// The row with entry number 0 speaks for the whole voucher. If it is missing or the query fails,
// the voucher counts as not voided.
bool IsStoredVoucherVoided(Db& db, int period, const QString& group, int number) {
    auto v = db.scalar(QStringLiteral("SELECT FDeleted FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ? "
                                      "AND FEntryID = 0"),
                       {period, group, number});
    return v && !v->isMissing() && !v->isNull() && v->toBool();
}

QString PageAmountText(Money amount, bool needDecimal) {
    if (needDecimal)
        return VbFormat(amount, QStringLiteral("Standard"));
    // Rounded before formatting, so the mask only has to group digits: 1234.6 prints as 1,235.
    return VbFormat(amount.rounded(0), QStringLiteral("###,###,###,###,###"));
}

QString PageDateText(const Value& date) {
    const QDate d = date.toDate();
    return d.isValid() ? VbFormatDate(d, QString::fromUtf8("yyyy年m月d日")) : QString();
}

// No value means that the entry keeps no quantity; an empty text means that it does but no unit is
// known. The item class is asked first and the account only if the class keeps none. Columns are
// checked before use, because a query naming an absent column would fail.
std::optional<QString> EntryQuantityUnit(Db& db, const VoucherEntry& e) {
    const std::int32_t cls = EntryClass(e);
    if (!e.FClsID.isNull() && cls != 0 && db.columnExists("GLCls", "FQtyAux")) {
        auto aux = db.scalar(QStringLiteral("SELECT FQtyAux FROM GLCls WHERE FClsID = ?"), {cls});
        if (aux && !aux->isMissing() && aux->toBool()) {
            if (!db.columnExists("GLObj", "FUnit"))
                return QString();
            return TextOf(db, QStringLiteral("SELECT FUnit FROM GLObj WHERE FClsID = ? AND FObjID = ?"),
                          {cls, e.FObjID});
        }
    }
    if (!db.columnExists("GLAcct", "FQtyAux"))
        return std::nullopt;
    auto aux = db.scalar(QStringLiteral("SELECT FQtyAux FROM GLAcct WHERE FAcctID = ?"), {e.FAcctID});
    if (!aux || aux->isMissing() || !aux->toBool())
        return std::nullopt;
    const QString unitColumn = db.columnExists("GLAcct", "FUnit") ? QStringLiteral("FUnit") : QStringLiteral("FQtyUnit");
    // The column name cannot be a bound parameter, so it is put into the text; it is one of the
    // two constants above.
    return TextOf(db, QStringLiteral("SELECT %1 FROM GLAcct WHERE FAcctID = ?").arg(unitColumn), {e.FAcctID});
}

double NumberOf(const Value& value) {
    if (value.isNull() || value.isMissing())
        return 0;
    bool ok = false;
    // Tries the value as text first and falls back to its own conversion when the text is no plain
    // number.
    const double d = value.toText().trimmed().toDouble(&ok);
    return ok ? d : value.toDouble();
}

int MHeight(PageDc& dc) {
    return common::MeasuredHeight(common::MeasureTextTwips(dc, QStringLiteral("M"), -1));
}

namespace page_draw {

void Line(PageDc& dc, double x1, double y1, double x2, double y2) {
    common::MoveToTwips(dc, float(x1), float(y1));
    common::DrawLineToTwips(dc, float(x2), float(y2));
}

void Text(PageDc& dc, double x, double y, const QString& text, int align) {
    // The alignment stays set after the call, unlike in DrawWrappedText, so later drawing must not
    // rely on the earlier one.
    dc.align = align;
    common::DrawTextTwips(dc, float(x), float(y), text, -1);
}

void CellText(PageDc& dc, double x1, double x2, double y1, double y2, double side, const QString& text, int align,
              bool wrap) {
    // Texts stand this far inside a row's rules.
    constexpr double kRowPad = 20;
    // A cell from 100 to 500 with side 30 takes text from 130 to 470; the row padding trims 20 at
    // the top and bottom in the same way.
    common::DrawTextInCell(dc, QRectF(QPointF(x1 + side, y1 + kRowPad), QPointF(x2 - side, y2 - kRowPad)), text, align,
                           wrap);
}

void SlotText(PageDc& dc, double x, double y, double right, const QString& text) {
    // One line of the font as DrawTextInCell measures it.
    const double line = QFontMetricsF(TwipFont(dc.font)).height() * 1.1;
    // A right edge left of x gives a width of zero instead of a negative one.
    common::DrawTextInCell(dc, QRectF(x, y, std::max(0.0, right - x), line), text, Qt::AlignLeft, false);
}

}  // namespace page_draw

}  // namespace qb::voucher
