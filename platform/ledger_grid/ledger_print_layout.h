#pragma once
// The print engine of the ledger grid, in two steps: lay a page out (texts,
// lines and boxes with their rectangles in twips from the paper's top left),
// then paint the laid-out page on any QPainter (printer, PDF, preview).
// Tests assert on the laid-out pages.
//
// Pagination is computed once per layout from the grid's row count, row
// height and forced page breaks; it keeps a few numbers per printed page,
// never per row, and laying out a page asks the window only for that page's
// rows (and for the rows of the page before it when a "承前页" row needs its
// sums and the window did not supply the text).  With carry rows on, each
// page of a summary item gives a body line to each carry row it prints.
// A table a little wider than the paper (kNarrowToFitLimit) is narrowed to
// fit it; a wider one is split into column bands, the frozen columns
// repeating in every band and the columns under one merged heading kept
// together.  Pages run across the bands first, then down.  A window that
// changes its columns at a page's start is asked for every page's columns
// when the layout is made, so each page has the bands of its own columns.
//
// Numbers and dates are never cut: a column prints at least as wide as the
// numbers and dates of the first and the last page need (the last page
// holds a book's totals; a table narrowed onto its sheet narrows these
// too), and a number that is still too wide for its cell prints in a
// smaller size that fits.  Measuring every row would
// cost a second pass over the whole book.
#include "platform/qt_fwd.h"

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

namespace qb {

class LedgerGrid;

struct LedgerPageText {
    QRectF rect;      // twips
    QString text;
    QFont font;
    int align = 0;    // Qt::Alignment flags
    int line = 0;     // text line 1..8, 0 for a table cell
    int row = 0;      // table cells: grid row (0 in a carry row) and column
    int col = 0;
    int slot = -1;    // body cells: the body line on the page, 0-based
    int carry = 0;    // 1 in the "承前页" row, 2 in the "过次页" row
};

namespace CarryRow {
constexpr int In = 1;   // "承前页", first body line of a continued page
constexpr int Out = 2;  // "过次页", last body line of a page continued on the next
}  // namespace CarryRow

struct LedgerPageBox {
    QRectF rect;
    QColor fill;      // invalid: no fill
    bool outline = true;
};

struct LedgerPage {
    int number = 0;       // the printed page number (after renumbering)
    int sequence = 0;     // 1-based position among all laid-out pages
    int firstRow = 0;     // first and last body rows on the page (0 when none)
    int lastRow = 0;
    int band = 0;         // column band, 0-based
    int bodyLines = 0;    // body lines laid out, carry rows included
    QSizeF paper;         // twips
    std::vector<LedgerPageText> texts;
    std::vector<QLineF> lines;
    std::vector<QLineF> dottedLines;  // drawn with the dotted pen
    std::vector<LedgerPageBox> boxes;

    // Convenience for tests and callers: the texts of one text line.
    QStringList lineTexts(int line) const;
    // Every text laid out, in drawing order (free-layout pages).
    QStringList allTexts() const;
    // The first text equal to `text`, or nullptr.
    const LedgerPageText* findText(const QString& text) const;
    // The cell text laid out for (row, col), or a null string.
    QString cellText(int row, int col) const;
    // The text laid out in body line `slot` (0-based) and column `col`.
    QString bodyCell(int slot, int col) const;
    // The text of a carry row (CarryRow::In or Out) in column `col`.
    QString carryCell(int carry, int col) const;
    bool hasCarryRow(int carry) const;
};

// The sheet a print uses in place of the grid's own page: the window's print
// setting (paper and orientation, and its margins when it names them).
// Sizes in twips, as the paper lies in portrait; landscape turns it.
struct LedgerPaper {
    double width = 0;
    double height = 0;
    bool landscape = false;
    bool hasMargins = false;
    double left = 0, right = 0, top = 0, bottom = 0;
};

// A table at most this much wider than its sheet is narrowed to fit the
// sheet; a wider one goes across several sheets.
inline constexpr double kNarrowToFitLimit = 4.0 / 3.0;

class LedgerPrintLayout {
public:
    // The grid must outlive the layout and must not change while it is used.
    // paper: the print setting's sheet, which overrides the grid's page.
    explicit LedgerPrintLayout(const LedgerGrid& grid, const std::optional<LedgerPaper>& paper = std::nullopt);

    // Paper size in twips, already turned for the orientation.
    QSizeF paperSize() const { return m_paper; }
    // Pages printed, after the page mode (odd or even only) is applied.
    int pageCount() const { return int(m_printed.size()); }
    // Lays out page i (0-based among the printed pages).
    LedgerPage page(int index) const;
    int bodyRowsPerPage() const { return m_rowsPerPage; }
    // The most sheets one page's columns go across.
    int bandCount() const;
    // The least factor by which a page's column widths were narrowed to fit
    // its sheet (1: none was).
    double widthScale() const;

    // The QPageLayout of the sheet: the print setting's, else the grid's
    // paper and orientation; no margins (the layout draws inside its own).
    static QPageLayout pageLayoutOf(const LedgerGrid& grid, const std::optional<LedgerPaper>& paper = std::nullopt);

private:
    // One vertical page: its rows, its carry rows, and the index of the
    // first slice of its summary item (page numbers count from there).
    struct Slice {
        int firstRow;
        int lastRow;
        bool carryIn = false;
        bool carryOut = false;
        int itemStart = 0;
    };
    const LedgerGrid& m_grid;
    QSizeF m_paper;
    double m_left = 0, m_right = 0, m_top = 0, m_bottom = 0;  // twips
    int m_rowHeight = 0;
    int m_rowsPerPage = 1;
    double m_tableTop = 0;
    double m_tableBottomLimit = 0;
    std::vector<Slice> m_slices;                 // vertical page slices
    // What the numbers and dates of the first and the last page need of
    // each column (index 0 unused).
    std::vector<double> m_fit;
    // The columns of a page: each column's printed width (the grid's,
    // raised to m_fit, narrowed by `scale` when the table is narrowed to
    // fit its sheet) and the printed columns of each sheet it goes across.
    // Pages whose columns are alike share one plan.
    struct ColumnPlan {
        std::vector<int> key;  // the printed columns' widths (-1 not printed), then the frozen count
        std::vector<double> widths;
        std::vector<std::vector<int>> bands;
        double scale = 1;
    };
    std::vector<ColumnPlan> m_plans;
    std::vector<int> m_slicePlan;       // the plan of each slice
    std::vector<int> m_sliceFirstPage;  // each slice's first physical page; the last entry is the count
    std::vector<int> m_printed;                  // physical page indexes printed
    // The last page sums made for a default carry row: the slice and one
    // sum per column (index 0 unused).
    mutable int m_sumsSlice = -1;
    mutable std::vector<double> m_sums;
    mutable int m_carryAsked = -1;  // the last slice whose carry texts were asked for
    double lineHeight(int line) const;
    bool lineShown(int line, int band) const;
    void paginate();
    void measureNumbers();
    void planColumns();
    int planOfCurrentColumns();
    const std::vector<double>& pageSums(int slice) const;
    QString defaultCarryText(int slice, int carry) const;
    void carryTexts(int slice, QString& carryIn, QString& carryOut) const;
};

// Replaces "&[页]" with the page number.
QString ExpandPageFields(const QString& text, int page);

// Paints a laid-out page.  `scale` is device units per twip.
void PaintLedgerPage(QPainter& painter, const LedgerPage& page, double scale, bool color);

// Prints every page of the grid on the device (a QPrinter or QPdfWriter),
// one page laid out at a time.  Returns the number of pages printed.
int PrintLedger(const LedgerGrid& grid, QPagedPaintDevice& device,
                const std::optional<LedgerPaper>& paper = std::nullopt);
// Convenience: prints to a PDF file; false when the file cannot be written.
bool PrintLedgerToPdf(const LedgerGrid& grid, const QString& path, int* pages = nullptr,
                      const std::optional<LedgerPaper>& paper = std::nullopt);

}  // namespace qb
