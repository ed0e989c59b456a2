#include "platform/ledger_grid/print_engine.h"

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
    if (o.isEmpty())
        return;
    if (o.contains(QLatin1String("printer")))
        printer.setPrinterName(o.value(QLatin1String("printer")).toString());
    if (o.contains(QLatin1String("paper")))
        printer.setPageSize(QPageSize(QPageSize::PageSizeId(o.value(QLatin1String("paper")).toInt())));
    if (o.contains(QLatin1String("landscape")))
        printer.setPageOrientation(o.value(QLatin1String("landscape")).toBool()
                                       ? QPageLayout::Landscape
                                       : QPageLayout::Portrait);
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
    o.insert(QLatin1String("copies"), printer.copyCount());
    o.insert(QLatin1String("duplex"), int(printer.duplex()));
    o.insert(QLatin1String("color"), printer.colorMode() == QPrinter::Color);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

PrinterSetupDialog InstallPrinterSetupDialog(PrinterSetupDialog dialog) {
    PrinterSetupDialog previous = std::move(Dialog());
    Dialog() = std::move(dialog);
    return previous;
}

int RunPrinterSetupDialog() {
    QPrinter printer;
    ApplyCurrentPrintSetting(printer);
    const int result = Dialog() ? Dialog()(printer) : QtSetupDialog(printer);
    if (result == 1)
        SetCurrentPrintSetting(PrintSettingOf(printer));
    return result;
}

}  // namespace qb
