#pragma once
// Print settings per window, kept in the workstation's print-settings
// database PrnCnfg.prn (table GLPrnFmt, keyed by the window's name followed
// by its caption), and the small drawing helpers of free-layout pages.
#include "platform/ledger_grid/page_dc.h"
#include "platform/result.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

namespace qb {
class Db;
}

namespace qb::common {

// Opens (creating when missing) the print-settings database and its table.
Result<std::unique_ptr<Db>> OpenPrintConfigDb(const QString& path);
// The print-settings database of the running program (set when an account
// set is opened; nullptr when none is open).
Db* PrintConfigDb();
void SetPrintConfigDb(Db* db);

// Makes the window's stored setting the engine's current one; no row: nothing.
// Any failure shows "加载打印设置出错!请重试。".
void LoadFormPrintSettings(const QString& windowKey);
// The window's print set-up command: the printer set-up dialog opened on the
// stored setting; only an accepted choice is stored.  Any failure shows
// "打印设置出错!请重试。".
void SaveFormPrintSettings(const QString& windowKey);
// Opens the set-up dialog on the setting (when not null); 1 accepted (the
// setting becomes what the user left), 0 cancelled (the setting becomes null).
int EditPrintSetting(QByteArray& setting);
bool ApplyPrintSetting(const QByteArray& setting);
int GetPrintSetting(QByteArray& setting);
int ShowPrintSetupDialog(void* ownerWindow = nullptr);
void ShowPrinterSetup();

// Drawing a free-layout page in twips: the helpers record texts and lines
// onto the laid-out page of the context (platform/ledger_grid/page_dc.h),
// which the print host paints on the printer, the PDF or the preview.
using qb::PageDc;
void MoveToTwips(PageDc& dc, float x, float y);
// A line from the current point, which moves to its end; dotted while
// dc.dotted is set.
void DrawLineToTwips(PageDc& dc, float x, float y);
// A rectangle outline between two corners.
void DrawRectTwips(PageDc& dc, float x1, float y1, float x2, float y2);
// Draws the first `length` GBK bytes of the text (length < 0: the whole
// text) in the selected font, its top at y and x placed by dc.align.
void DrawTextTwips(PageDc& dc, float x, float y, const QString& text, int length);
// Draws the text inside a cell (twips), never over its rules: wrapped (when
// `wrap`) into as many lines as the cell's height holds in the selected
// font; when it does not fit so, in a smaller size, down to
// kSmallestCellFontPoints; what still does not fit is cut at the end with
// "…".  `align` places the lines across (Qt::AlignLeft, AlignHCenter,
// AlignRight); they stand centred down the cell.  Returns the lines drawn.
inline constexpr double kSmallestCellFontPoints = 6.0;
int DrawTextInCell(PageDc& dc, const QRectF& cell, const QString& text, int align, bool wrap);
// Width + height * 65536 in twips, in the selected font.
std::int32_t MeasureTextTwips(PageDc& dc, const QString& text, int length);
// The two halves of a MeasureTextTwips result.
inline int MeasuredWidth(std::int32_t measure) { return int(measure & 0xFFFF); }
inline int MeasuredHeight(std::int32_t measure) { return int((measure >> 16) & 0xFFFF); }

}  // namespace qb::common
