#pragma once
// The drawing context of a free-layout page: page routines draw in twips
// through the helpers of common/print_settings.h, which record texts, lines
// and boxes onto the laid-out page.  Nothing is painted here: the laid-out
// page is painted once, by PaintLedgerPage, on whatever device prints it.
#include <QFont>

namespace qb {

struct LedgerPage;

struct PageDc {
    LedgerPage* page = nullptr;  // where drawing goes; none: drawing is dropped
    QFont font;                  // the font selected into the context
    // Horizontal reference of a text position: Qt::AlignLeft (x is the left
    // edge), Qt::AlignHCenter (its centre) or Qt::AlignRight (its right edge);
    // y is always the top of the text.
    int align = Qt::AlignLeft;
    bool dotted = false;         // lines drawn now use the dotted pen
    double x = 0;                // current point, twips
    double y = 0;
};

// A font sized in twips (pixel size = points x 20), the size PaintLedgerPage
// paints with and the text helpers measure with.
QFont TwipFont(const QFont& font);

}  // namespace qb
