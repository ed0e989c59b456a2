/*
 * Keeps the current print setting as compact JSON and translates between those bytes, a QPrinter
 * and the ledger's paper measures. ApplyCurrentPrintSetting and PrintSettingOf are a pair and must
 * agree on key names, units and enum numbers; PrintPaperOf reads the paper part of the same
 * format. RunPrinterSetupDialog joins the halves: the stored bytes go into a fresh printer, the
 * dialog changes it, and an accepted result is written back.
 */
#include "platform/ledger_grid/print_engine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>

namespace qb {

namespace {

QByteArray& Current() {
    static QByteArray setting;
    return setting;
}

PrinterSetupDialog& Dialog() {
    static PrinterSetupDialog dialog;
    return dialog;
}

int QtSetupDialog(QPrinter& printer) {
    QPrintDialog dialog(&printer);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

}  // namespace

QByteArray CurrentPrintSetting() { return Current(); }

void SetCurrentPrintSetting(const QByteArray& setting) { Current() = setting; }

void ApplyCurrentPrintSetting(QPrinter& printer) {
    const QJsonObject o = QJsonDocument::fromJson(Current()).object();
    // Bytes that are empty or do not parse give an empty object, and the printer then keeps its
    // own defaults. Below, a missing key likewise leaves that one property alone.
    if (o.isEmpty())
        return;
    if (o.contains(QLatin1String("printer")))
        printer.setPrinterName(o.value(QLatin1String("printer")).toString());
    // A file printer (PDF) prints into the file chosen with it.
    if (const QString file = o.value(QLatin1String("file")).toString(); !file.isEmpty()) {
        // This follows the printer name because setting a valid name switches QPrinter back to
        // native output, which would undo the PDF choice.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
    }
    if (o.contains(QLatin1String("paper")))
        printer.setPageSize(QPageSize(QPageSize::PageSizeId(o.value(QLatin1String("paper")).toInt())));
    if (o.contains(QLatin1String("landscape")))
        printer.setPageOrientation(o.value(QLatin1String("landscape")).toBool()
                                       ? QPageLayout::Landscape
                                       : QPageLayout::Portrait);
    // Margins come after paper and orientation because Qt checks them against the page layout in
    // force. An array without exactly four entries is ignored.
    if (const QJsonArray m = o.value(QLatin1String("margins")).toArray(); m.size() == 4)
        printer.setPageMargins(QMarginsF(m[0].toDouble(), m[1].toDouble(), m[2].toDouble(), m[3].toDouble()),
                               QPageLayout::Millimeter);
    if (o.contains(QLatin1String("copies")))
        printer.setCopyCount(o.value(QLatin1String("copies")).toInt());
    if (o.contains(QLatin1String("duplex")))
        printer.setDuplex(QPrinter::DuplexMode(o.value(QLatin1String("duplex")).toInt()));
    if (o.contains(QLatin1String("color")))
        printer.setColorMode(o.value(QLatin1String("color")).toBool() ? QPrinter::Color
                                                                      : QPrinter::GrayScale);
}

QByteArray PrintSettingOf(const QPrinter& printer) {
    QJsonObject o;
    o.insert(QLatin1String("printer"), printer.printerName());
    o.insert(QLatin1String("paper"), int(printer.pageLayout().pageSize().id()));
    o.insert(QLatin1String("landscape"),
             printer.pageLayout().orientation() == QPageLayout::Landscape);
    // The file key is written only for PDF output with a file name, since a non-empty value there
    // makes ApplyCurrentPrintSetting switch the printer to PDF.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        o.insert(QLatin1String("file"), printer.outputFileName());
    const QMarginsF m = printer.pageLayout().margins(QPageLayout::Millimeter);
    o.insert(QLatin1String("margins"), QJsonArray{m.left(), m.top(), m.right(), m.bottom()});
    o.insert(QLatin1String("copies"), printer.copyCount());
    o.insert(QLatin1String("duplex"), int(printer.duplex()));
    o.insert(QLatin1String("color"), printer.colorMode() == QPrinter::Color);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<LedgerPaper> CurrentPrintPaper() {
    return PrintPaperOf(Current());
}

// Printer, file, copies, duplex and colour are left out, so applying these bytes leaves those
// properties of the printer as they were.
QByteArray MakePrintSetting(int pageSizeId, bool landscape, double leftMm, double topMm, double rightMm,
                            double bottomMm) {
    QJsonObject o;
    o.insert(QLatin1String("paper"), pageSizeId);
    o.insert(QLatin1String("landscape"), landscape);
    o.insert(QLatin1String("margins"), QJsonArray{leftMm, topMm, rightMm, bottomMm});
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<LedgerPaper> PrintPaperOf(const QByteArray& setting) {
    const QJsonObject o = QJsonDocument::fromJson(setting).object();
    if (!o.contains(QLatin1String("paper")))
        return std::nullopt;
    const QPageSize size(QPageSize::PageSizeId(o.value(QLatin1String("paper")).toInt()));
    if (!size.isValid())
        return std::nullopt;
    constexpr double kTwipsPerPoint = 20.0;
    constexpr double kTwipsPerMm = 1440.0 / 25.4;
    // The size is the upright one: Letter, 612 x 792 points, becomes 12240 x 15840 twips even when
    // landscape is set; VoucherPrintJob::sheet does the swap.
    const QSizeF points = size.size(QPageSize::Point);
    LedgerPaper paper;
    paper.width = points.width() * kTwipsPerPoint;
    paper.height = points.height() * kTwipsPerPoint;
    paper.landscape = o.value(QLatin1String("landscape")).toBool();
    if (const QJsonArray m = o.value(QLatin1String("margins")).toArray(); m.size() == 4) {
        paper.left = m[0].toDouble() * kTwipsPerMm;
        paper.top = m[1].toDouble() * kTwipsPerMm;
        paper.right = m[2].toDouble() * kTwipsPerMm;
        paper.bottom = m[3].toDouble() * kTwipsPerMm;
        // One side above zero is enough: 10, 0, 0, 0 mm gives left = 566.9 twips and hasMargins
        // true.
        paper.hasMargins = paper.left > 0 || paper.top > 0 || paper.right > 0 || paper.bottom > 0;
    }
    return paper;
}

PrinterSetupDialog InstallPrinterSetupDialog(PrinterSetupDialog dialog) {
    PrinterSetupDialog previous = std::move(Dialog());
    Dialog() = std::move(dialog);
    return previous;
}

int RunPrinterSetupDialog() {
    QPrinter printer;
    ApplyCurrentPrintSetting(printer);
    // An empty std::function tests false and would throw if called, so this check is what selects
    // Qt's dialog.
    const int result = Dialog() ? Dialog()(printer) : QtSetupDialog(printer);
    // Any other result drops the local printer with its changes and keeps the current setting.
    if (result == 1)
        SetCurrentPrintSetting(PrintSettingOf(printer));
    return result;
}

}  // namespace qb
