#pragma once
// The workstation's print engine: one current print setting (printer, paper,
// orientation, copies, duplex, colour) that every print and preview starts
// from.  Windows keep their own settings (common/print_settings.h) and make
// one current before they print.  The setting is an opaque block of bytes to
// everything but this file.
#include <QByteArray>
#include <functional>

class QPrinter;

namespace qb {

QByteArray CurrentPrintSetting();
void SetCurrentPrintSetting(const QByteArray& setting);
// The current setting applied to a printer, and a printer's state as a setting.
void ApplyCurrentPrintSetting(QPrinter& printer);
QByteArray PrintSettingOf(const QPrinter& printer);

// The printer set-up dialog: 1 when the user accepted (the printer then holds
// the choice), 0 when cancelled.  Qt's print dialog by default; tests install
// their own.  Returns the previous dialog; an empty function restores Qt's.
using PrinterSetupDialog = std::function<int(QPrinter& printer)>;
PrinterSetupDialog InstallPrinterSetupDialog(PrinterSetupDialog dialog);
// Shows the dialog on the current setting; an accepted choice becomes current.
int RunPrinterSetupDialog();

}  // namespace qb
