#pragma once
// Printing a sheet through the one print host: its pages as a
// LedgerPageSource.  The sheet is cut into pages down its rows, then
// across its columns; the heading rows repeat on every page; the page
// lines print above (1 to 5) and below (6, 7, then the notation 8) the
// table, on every page or, without the whole-text-line flag, on the pages
// of the first columns only.  The sheet's printer data gives the paper, its
// margins the printable area.

#include "platform/ledger_grid/ledger_page_source.h"
#include "platform/qt_fwd.h"

namespace qb::spreadsheet {

class Sheet;

class SheetPageSource : public LedgerPageSource {
public:
    // The sheet must outlive the source and stay unchanged while it is used.
    explicit SheetPageSource(const Sheet& sheet);
    int pageCount() override { return int(m_bands.size() * m_slices.size()); }
    LedgerPage page(int index) override;
    QPageLayout pageLayout() override;
    QString documentName() const override;
    bool colorPrint() const override { return true; }

private:
    struct Slice {
        int firstRow, lastRow;
    };
    double lineHeight(int line) const;
    void layOutLine(LedgerPage& page, int line, double top, int number) const;
    const Sheet& m_sheet;
    double m_width = 0, m_height = 0;  // twips, turned for the orientation
    bool m_landscape = false;
    double m_left = 0, m_right = 0, m_top = 0, m_bottom = 0;
    std::vector<std::vector<int>> m_bands;  // shown columns of each band
    std::vector<Slice> m_slices;             // body rows of each page down
};

// The print commands of a sheet: 0 printer set-up (edits the sheet's
// printer data), 3 and 6 print at once, 5 asks for the printer first, 7
// preview.  True when something was printed or set up.
bool PrintSheet(Sheet& sheet, int action, QWidget* parent = nullptr);

}  // namespace qb::spreadsheet
