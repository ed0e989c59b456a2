#pragma once
// The workstation's print engine: one current print setting (printer or
// output file, paper, orientation, margins, copies, duplex, colour) that
// every print and preview starts from.  Windows keep their own settings (common/print_settings.h) and make
// one current before they print.  The setting is an opaque block of bytes to
// everything but this file.
#include "platform/ledger_grid/ledger_print_layout.h"
#include "platform/qt_fwd.h"

#include <QByteArray>
#include <functional>
#include <optional>

namespace qb {

QByteArray CurrentPrintSetting();
void SetCurrentPrintSetting(const QByteArray& setting);
// The current setting applied to a printer, and a printer's state as a setting.
void ApplyCurrentPrintSetting(QPrinter& printer);
QByteArray PrintSettingOf(const QPrinter& printer);
// The sheet of the current setting for the ledger print layout: its paper
// and orientation, and its margins when it carries any that are not zero
// (zero margins leave the ledger's own).  None when the setting names no
// paper: the ledger's own page then holds.
std::optional<LedgerPaper> CurrentPrintPaper();
// The same for any setting, such as a spreadsheet's stored printer data
// (its PrinterData is a setting of this form).
std::optional<LedgerPaper> PrintPaperOf(const QByteArray& setting);
// The setting of a sheet: paper (a QPageSize id), orientation and margins in
// millimetres, as the printer set-up dialog records them.
QByteArray MakePrintSetting(int pageSizeId, bool landscape, double leftMm, double topMm, double rightMm,
                            double bottomMm);

// The printer set-up dialog: 1 when the user accepted (the printer then holds
// the choice), 0 when cancelled.  Qt's print dialog by default; tests install
// their own.  Returns the previous dialog; an empty function restores Qt's.
using PrinterSetupDialog = std::function<int(QPrinter& printer)>;
PrinterSetupDialog InstallPrinterSetupDialog(PrinterSetupDialog dialog);
// Shows the dialog on the current setting; an accepted choice becomes current.
int RunPrinterSetupDialog();

}  // namespace qb
