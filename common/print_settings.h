#pragma once
// Print settings per window, kept in the workstation's print-settings
// database PrnCnfg.prn (table GLPrnFmt, keyed by the window's name followed
// by its caption), and the small drawing helpers that draw into a page
// measured in tenths of a millimetre from twips.
#include "platform/result.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

class QPainter;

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

// Drawing into a page whose device unit is 0.1 mm.
struct PageDc {
    QPainter* painter = nullptr;
    int x = 0;  // current point, device units
    int y = 0;
};
inline constexpr double kDeviceUnitsPerTwip = 0.1764;
void MoveToTwips(PageDc& dc, float x, float y);
void DrawLineToTwips(PageDc& dc, float x, float y);
// Draws the first `length` GBK bytes of the text (length < 0: the whole text).
void DrawTextTwips(PageDc& dc, float x, float y, const QString& text, int length);
// Width + height * 65536 in twips; 0 on failure.
std::int32_t MeasureTextTwips(PageDc& dc, const QString& text, int length);

}  // namespace qb::common
