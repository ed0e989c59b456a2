#pragma once
// Voucher print formats (GLPrnFormat rows, lengths in twips) and what a
// voucher print job takes from them and from the print fonts: the column
// layout and margins per voucher, the fallback font names of GLFont and the
// fonts of the INI section "凭证设置".
#include "admin/admin_globals.h"
#include "platform/result.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace qb {
class Db;
class VoucherPrintJob;
}

namespace qb::voucher {

// The print state of the receipt and notice window, read by every voucher
// print job while it is open: at least one entry ticked, the number of
// ticked entries, opened as a receipt (not a notice).  All 0 when the window
// is closed.
extern bool ReceiptPrintMode;
extern int ReceiptTickCount;
extern bool PrintAsReceipt;
// Whether vouchers print in the regional bilingual layout is the open set's
// admin::RegionalVoucherPrint (the set's opening and the format editor set it).

// One GLPrnFormat row; a length that is empty or unreadable counts 0.
struct PrintFormat {
    int FNote = 0;
    int fType = -1;
    int FID = 0;
    QString FName;
    int FDefaultID = 0;
    int FUnit = 0;
    std::array<int, 7> FW{};   // FW1 … FW7
    std::array<int, 4> fww{};  // fww1 … fww4
    std::array<bool, 4> fwwSet{};  // which receipt widths hold a value
    int FLeftMargin = 0, FRightMargin = 0, FTopMargin = 0, FBottomMargin = 0;
    int FHLine = 0;
    int FLinesPerNote = 0;
    std::array<int, 9> FH{};   // FH0 … FH8
    int FEntryBorder = 0;
    int FFrameBorder = 0;
    int FPrintQty = 0;
    int FPrintFcy = 0;
    std::optional<int> FPrnAcctLevel;  // nullopt: blank
    bool FIncludeObj = false;

    int standardWidth() const;  // FW1 + … + FW7
    int receiptWidth() const;   // fww1 + … + fww4
    // FH0 + (FLinesPerNote + 2) × FHLine + FH1 + FH2 + FH3: the column
    // heading row and the totals row are the two extra rows.
    int voucherHeight() const;
};

// Defaults of a new voucher format (the editor's first "新增格式"): widths
// in twips, margins and row height in inches, entry rows per page.
inline constexpr int kDefaultVoucherWidths[7] = {1400, 2400, 800, 1400, 1200, 1400, 1400};
inline constexpr double kDefaultVoucherMargins[4] = {1.0, 0.5, 0.5, 0.5};  // left, right, top, bottom
inline constexpr double kDefaultVoucherRowHeight = 0.3125;
inline constexpr int kDefaultVoucherEntryRows = 5;

// Stores the editor's default voucher format, as the editor stores it (each
// length as shown in inches with three decimals, times 1440), as the
// voucher kind's default.  Sets are made with it, so that the first voucher
// prints before anybody has opened the editor.  Nothing when the kind has
// a format already.
Result<void> InsertDefaultVoucherFormat(Db& db);

// The format (kind, type, FID); nullopt when missing or unreadable.
std::optional<PrintFormat> LoadPrintFormat(Db& db, int kind, int type, int id);
// The default voucher format (kind 0, type -1); nullopt when there is none.
std::optional<PrintFormat> LoadDefaultVoucherFormat(Db& db);

// The per-voucher layout of voucher `i`: width (the receipt widths while
// ReceiptPrintMode is set), height, margins, lines per page, no copies.
void ApplyPrintColumnLayout(VoucherPrintJob& job, const PrintFormat& format, int i);
void ApplyPrintMargins(VoucherPrintJob& job, const PrintFormat& format, int i);
// Gives the title and body fonts a name from GLFont when they have none:
// the title "[Header]", else "[Default]"; the body the row of `key`, else
// "[Default]"; "" when neither row exists.  Names already set stay.
void ApplyDefaultPrintFonts(Db& db, VoucherPrintJob& job, const QString& key);
// The four job fonts from the INI section "凭证设置" (at every page): a
// missing name or size keeps the font's own; a missing bold or italic takes
// the font's default ("1" for title and header, "0" otherwise).
void ApplyIniPrintFonts(VoucherPrintJob& job);

// The unit-price decimals of printed vouchers ("QNumber", default "2").
QString UnitPriceDecimals();

// Fills the receipt widths of the default voucher format (the one
// LoadDefaultVoucherFormat reads, which prints) when any is blank:
// fww1 = FW1, fww2 = fww3 = (FW2 + … + FW6) / 2 rounded down, fww4 = FW7.
Result<void> FillMissingReceiptWidths(Db& db);

}  // namespace qb::voucher
