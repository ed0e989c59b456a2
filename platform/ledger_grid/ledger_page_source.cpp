/*
 * Paints a page source onto a paged device one page at a time, scaling twips to device dots; the
 * PDF route runs the same loop on a 600 dpi writer.
 */
#include "platform/ledger_grid/ledger_page_source.h"

#include "platform/ledger_grid/page_dc.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

namespace qb {

QFont TwipFont(const QFont& font) {
    QFont twips = font;
    // pointSizeF() is -1 for a font sized in pixels, hence the fallback; 9 points give 180 units.
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 9.0;
    twips.setPixelSize(qMax(1, int(points * 20.0 + 0.5)));
    return twips;
}

int PrintPages(LedgerPageSource& source, QPagedPaintDevice& device, bool keepDeviceLayout) {
    const int count = source.pageCount();
    if (count <= 0)
        return 0;
    // Set before begin(), so the first sheet already has it.
    if (!keepDeviceLayout)
        device.setPageLayout(source.pageLayout());
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    // At 600 dpi the factor is 600 / 1440, about 0.417 dots per twip.
    const double scale = device.logicalDpiX() / 1440.0;
    int printed = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !device.newPage())
            break;
        PaintLedgerPage(painter, source.page(i), scale, source.colorPrint());
        ++printed;
    }
    painter.end();
    return printed;
}

bool PrintPagesToPdf(LedgerPageSource& source, const QString& path, int* pages) {
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setTitle(source.documentName());
    const int printed = PrintPages(source, writer);
    if (pages)
        *pages = printed;
    return printed > 0;
}

}  // namespace qb
