#pragma once
// What the voucher page routines share: the wrap of a text into a column,
// the printed account text of an entry, the void mark, the amount and date
// texts and the options they read.  Every lookup that fails gives the empty
// answer; pages leave such items out without a message.
#include "platform/ledger_grid/page_dc.h"
#include "platform/money.h"
#include "voucher/store/voucher_record.h"

#include <QString>
#include <cmath>
#include <optional>

namespace qb {
class Db;
}

namespace qb::voucher {

// The options a page reads, once per page.
struct PageOptions {
    bool showBottom = true;      // GL_ShowVchBottom (on when unreadable)
    bool printAcctId = false;    // GL_PrintAcctIdInVch
    QString itemOrder;           // GL_MtlObjSortInAcctName
    bool needDecimal = true;     // GLPref FVchNeedDecimal
    QString company;             // GLPref FCompany
    QString baseCurrency;
    static PageOptions Read();
};

// Draws the text wrapped into `width` twips from (x, y), one line of the
// font's "M" height `lineHeight` below the other, until nothing is left.  A
// column too narrow for one character still takes one character per line,
// so the wrap always ends.  Left alignment.
void DrawWrappedText(PageDc& dc, double x, double y, double width, double lineHeight, QString text);

// The entry's class, 0 when blank.
std::int32_t EntryClass(const VoucherEntry& entry);
// The entry's item fields agree with its class (a single-item entry).
bool IsSingleItemEntry(const VoucherEntry& entry);
// The explanation: FExp and "(" + code + "-" + number + ")" when the entry
// has a settlement code; the standard page adds the settlement date.
QString EntryExplanation(const VoucherEntry& entry, bool withSettleDate);
// The printed account text of the standard and receipt pages.
QString PrintedAccountText(Db& db, const VoucherEntry& entry, const PageOptions& options);

// Entry row 0 of the stored voucher carries the void mark (false when the
// voucher is not stored).
bool IsStoredVoucherVoided(Db& db, int period, const QString& group, int number);

// "Standard" with decimals, else whole units "###,###,###,###,###" (a zero
// amount is empty then).
QString PageAmountText(Money amount, bool needDecimal);
// The voucher date "yyyy年M月d日".
QString PageDateText(const Value& date);

// The entry's unit for the quantity cells; nullopt when the entry has no
// quantity cells (the account rule applies and the account keeps no
// quantities).
std::optional<QString> EntryQuantityUnit(Db& db, const VoucherEntry& entry);

// A Value read as a number (Null, blank or text that is no number: 0).
double NumberOf(const Value& value);

// Selects the font in the context and answers its "M" height in twips.
int MHeight(PageDc& dc);

// The drawing steps of the pages, in twips.
namespace page_draw {
void Line(PageDc& dc, double x1, double y1, double x2, double y2);
// A text at (x, y) with the alignment `align` (Qt::Alignment flags).
void Text(PageDc& dc, double x, double y, const QString& text, int align);
// A text inside the cell between x1 and x2 and the rules at y1 and y2
// (inset `side` from the side rules and a little from the rules above and
// below): wrapped when asked, shrunk or cut, never over a rule.
void CellText(PageDc& dc, double x1, double x2, double y1, double y2, double side, const QString& text, int align,
              bool wrap = false);
// A text of the signature line at (x, y), left-aligned, drawn smaller (or
// cut) when it would reach `right`, where the next slot begins: a long name
// never runs into the caption after it.
void SlotText(PageDc& dc, double x, double y, double right, const QString& text);
// Half-to-even rounding to a whole twip, as the layouts' positions take it.
inline double Rnd(double x) { return std::nearbyint(x); }
}  // namespace page_draw

}  // namespace qb::voucher
