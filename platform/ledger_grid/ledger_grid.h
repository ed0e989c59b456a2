#pragma once
// LedgerGrid: the read-only grid of every book and report window.
//
// It runs in virtual mode: it keeps no body texts and asks the window for the
// text of a row only when it paints or prints that row (setRowRequest).  A row
// text is the row's cells in column order, each followed by the row's cell
// separator; the separator is the text's last character (NUL for body rows,
// "|" for heading rows).  A cell of a column with a number format that reads
// as a number is shown through the number-format request (setFormatRequest,
// VbFormat by default).
//
// Rows and columns count from 1; rows 1 to fixedRows() are heading rows,
// repeated at the top of the screen and of every printed page.  Widths, row
// heights and margins are twips (1440 per inch).  Seven (eight) numbered text
// lines print above and below the table: 1 the title, 2 the page number, 3 to
// 5 above the table, 6 to 8 below it; "|" splits a line into parts spread
// over the width, and "&[页]" stands for the page number.
//
// Printing lays out pages one at a time (LedgerPrintLayout) and never asks
// for more than the rows of the page being laid out (and, for carry rows,
// those of the page before it).
//
// Carry rows: with forwardLines() on, a printed page that is continued on the
// next page ends with a "过次页" row and the page that continues it starts
// with a "承前页" row.  The window may supply both texts (setCarryRowRequest,
// row texts ended by "|"); a text it leaves empty is made by the grid: the
// label in the first column marked noPageSum that has no number format (else
// the first column without one), and in every other column with a number
// format and without noPageSum the sum of that column over the page's rows
// (for "承前页", over the page before), empty when the sum is 0.  A forced
// page break (rowPageBreak) starts a new summary item: no carry rows cross
// it, and with renumberPages() on the page numbers start again at 1.
#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <functional>
#include <set>
#include <unordered_map>
#include <vector>

namespace qb {

struct LedgerColumn {
    int width = 1200;      // twips
    bool hidden = false;
    int alignment = 0;     // 0 left, 1 right, 2 centre
    QString format;        // VB number format; "" or "@" shows the text as it is
    bool maskOverflow = false;  // a number too wide for the column shows as "###"
    bool noPageSum = false;     // no page sum in carry rows (summary and balance columns)
    bool print = true;          // printed (a column may show on screen and stay off paper)
    QColor back;                // the body cells' colour on screen over the row's; invalid: the row's
    // Twips the widest number or date painted in the column needs, its
    // padding included (0 until one is painted).  The shown width never
    // falls below it; see LedgerGrid::colWidth.
    int fit = 0;
};

struct LedgerTextLine {
    QString text;
    QFont font;
};

struct LedgerMerge {
    int row1 = 0, col1 = 0, row2 = 0, col2 = 0;  // inclusive rectangle
    bool contains(int row, int col) const {
        return row >= row1 && row <= row2 && col >= col1 && col <= col2;
    }
};

// Print action codes, as the windows pass them.
namespace PrintAction {
constexpr int Setup = 0;
constexpr int Print = 3;
constexpr int MenuPrint = 5;
constexpr int ButtonPrint = 6;
constexpr int Preview = 7;
}  // namespace PrintAction

class LedgerGrid;
class LedgerPageSource;

// How print actions reach the user: Qt's page-setup, print and preview
// dialogs by default; tests install a recorder.  Grids and every other page
// source (vouchers, forms) go through the one host.
class LedgerPrintHost {
public:
    virtual ~LedgerPrintHost() = default;
    virtual bool pageSetup(LedgerGrid& grid) = 0;
    virtual bool print(LedgerGrid& grid, int action) = 0;
    virtual void preview(LedgerGrid& grid) = 0;
    // Prints the source's pages: action 5 asks for the printer first, 3 and
    // 6 print at once.  True when pages were printed.  A host that leaves
    // page sources alone (a grid-only test host) prints nothing.
    virtual bool printPages(LedgerPageSource& source, int action, QWidget* parent);
    virtual void previewPages(LedgerPageSource& source, QWidget* parent);
};
LedgerPrintHost& LedgerPrinting();
// Installs a host (not owned); nullptr restores the Qt host.  Returns the previous one.
LedgerPrintHost* InstallLedgerPrintHost(LedgerPrintHost* host);

class LedgerGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kTextLines = 8;
    using RowRequest = std::function<void(int row, QString& text, QColor& back)>;
    using FormatRequest = std::function<QString(double value, const QString& format)>;
    using PageStart = std::function<void(int page, int firstRow)>;
    // (page, first row, last row, no-carry flag, carried-in text out,
    // carried-out text out); page counts every printed page from 1.
    using CarryRowRequest = std::function<void(int page, int firstRow, int lastRow, bool noCarry,
                                               QString& carryIn, QString& carryOut)>;

    explicit LedgerGrid(QWidget* parent = nullptr);
    ~LedgerGrid() override;

    void setRowRequest(RowRequest request);
    void setFormatRequest(FormatRequest request);
    void setPageStart(PageStart handler);
    bool hasPageStart() const { return bool(m_pageStart); }
    void setCarryRowRequest(CarryRowRequest request);

    // Size.
    int rows() const { return m_rows; }
    void setRows(int rows);
    int cols() const { return int(m_columns.size()); }
    void setCols(int cols);
    int fixedRows() const { return m_fixedRows; }
    void setFixedRows(int n);
    int frozenCols() const { return m_frozenCols; }
    void setFrozenCols(int n);
    int fixedCols() const { return m_fixedCols; }
    void setFixedCols(int n) { m_fixedCols = qMax(0, n); }
    int defaultRowHeight() const { return m_defaultRowHeight; }
    void setDefaultRowHeight(int twips);
    // The row height used for drawing: the default row height, or one made
    // from the body font when it is 0 or too small for the font.
    int effectiveRowHeight() const;

    // Columns (1-based; out-of-range columns read as defaults and ignore writes).
    const LedgerColumn& column(int col) const;
    // The width the column shows with: the width set, raised to the widest
    // number or date text painted in it so far (LedgerColumn::fit), so that
    // a date or an amount is never cut at the current font and date order.
    // A column set to 0 stays 0, and a column that masks long numbers
    // (maskOverflow) keeps the width set.
    int colWidth(int col) const;
    void setColWidth(int col, int twips);
    // The screen position of a cell in viewport pixels (merged heading cells
    // span their merge); an empty rectangle when the cell is not painted.
    QRect cellRect(int row, int col) const;
    bool colHidden(int col) const { return column(col).hidden; }
    void setColHidden(int col, bool hidden);
    int colAlignment(int col) const { return column(col).alignment; }
    void setColAlignment(int col, int alignment);
    QString colFormat(int col) const { return column(col).format; }
    void setColFormat(int col, const QString& format);
    bool colMaskOverflow(int col) const { return column(col).maskOverflow; }
    void setColMaskOverflow(int col, bool on);
    bool colNoPageSum(int col) const { return column(col).noPageSum; }
    void setColNoPageSum(int col, bool on);
    // Whether a shown column is printed; a hidden column is never printed.
    bool colPrint(int col) const { return column(col).print; }
    void setColPrint(int col, bool on);
    // The colour of the column's body cells on screen (a total column), over
    // the row's colour; the current row keeps its highlight.  An invalid
    // colour leaves the row's.
    QColor colBackColor(int col) const { return column(col).back; }
    void setColBackColor(int col, const QColor& color);
    // Shown and printed.
    bool colPrinted(int col) const { return !column(col).hidden && column(col).print; }
    // True when the column shows numbers: its format is neither "" nor "@".
    bool colIsNumeric(int col) const;

    // Cells: the text of (row, col) as the window last supplied it (asked
    // for now when not cached).  setCell/cellText keep the old cursor shape.
    int row() const { return m_cursorRow; }
    int col() const { return m_cursorCol; }
    void setRow(int row) { m_cursorRow = row; }
    void setCol(int col) { m_cursorCol = col; }
    QString text() const { return cellText(m_cursorRow, m_cursorCol); }
    QString cellText(int row, int col) const;
    // The cell as displayed: formatted through the column's number format.
    QString displayText(int row, int col) const;
    // A number formatted with the column's format (through the format request).
    QString formatNumber(double value, int col) const;
    // The row's cells (separator removed) and its back colour.
    QStringList rowCells(int row, QColor* back = nullptr) const;

    // Selection.
    int currentRow() const { return m_currentRow; }
    void setCurrentRow(int row);

    // Merges.
    void merge(int row1, int col1, int row2, int col2);
    void unmergeAll();
    const std::vector<LedgerMerge>& merges() const { return m_merges; }
    // The merged rectangle holding the cell, or a 1x1 rectangle.
    LedgerMerge spanAt(int row, int col) const;

    // Row marks, kept sparsely.
    bool rowHideHorzLine(int row) const;
    void setRowHideHorzLine(int row, bool hide);
    bool rowPageBreak(int row) const;
    void setRowPageBreak(int row, bool on);
    const std::set<int>& pageBreakRows() const { return m_pageBreaks; }

    // Text lines 1 to kTextLines.
    QString textLineText(int line) const;
    void setTextLineText(int line, const QString& text);
    QFont textLineFont(int line) const;
    void setTextLineFont(int line, const QFont& font);

    // Body font (font() of the widget is the body font).
    QFont bodyFont() const { return m_bodyFont; }
    void setBodyFont(const QFont& font);

    // Page.
    QString ledgerName() const { return m_ledgerName; }
    void setLedgerName(const QString& name) { m_ledgerName = name; }
    bool wholeTextLineOnPage() const { return m_wholeTextLineOnPage; }
    void setWholeTextLineOnPage(bool on) { m_wholeTextLineOnPage = on; }
    bool tabExtBottom() const { return m_tabExtBottom; }
    void setTabExtBottom(bool on) { m_tabExtBottom = on; }
    bool colorPrint() const { return m_colorPrint; }
    void setColorPrint(bool on) { m_colorPrint = on; }
    int pageMode() const { return m_pageMode; }
    void setPageMode(int mode) { m_pageMode = mode; }
    // Carry rows "承前页"/"过次页" on printed pages.
    bool forwardLines() const { return m_forwardLines; }
    void setForwardLines(bool on) { m_forwardLines = on; }
    // Page numbers start again at every forced page break (summary item).
    bool renumberPages() const { return m_renumberPages; }
    void setRenumberPages(bool on) { m_renumberPages = on; }
    int leftMargin() const { return m_margins[0]; }
    int rightMargin() const { return m_margins[1]; }
    int topMargin() const { return m_margins[2]; }
    int bottomMargin() const { return m_margins[3]; }
    void setLeftMargin(int twips) { m_margins[0] = twips; }
    void setRightMargin(int twips) { m_margins[1] = twips; }
    void setTopMargin(int twips) { m_margins[2] = twips; }
    void setBottomMargin(int twips) { m_margins[3] = twips; }
    // Paper in twips; 0 means A4 (11906 x 16838).  Orientation 2 is landscape.
    int pageWidth() const { return m_pageWidth; }
    int pageHeight() const { return m_pageHeight; }
    void setPageWidth(int twips) { m_pageWidth = twips; }
    void setPageHeight(int twips) { m_pageHeight = twips; }
    int pageOrientation() const { return m_orientation; }
    void setPageOrientation(int orientation) { m_orientation = orientation; }
    QColor backColor() const { return m_backColor; }
    void setBackColor(const QColor& color);

    // Print actions: 0 page setup, 3/5/6 print, 7 preview (through LedgerPrinting()).
    void setPrintAction(int action);
    // Called by the print layout at the start of each printed page.
    void notifyPageStart(int page, int firstRow) const;
    // Asks the window for a page's carry-row texts (both empty without a request).
    void requestCarryRows(int page, int firstRow, int lastRow, bool noCarry, QString& carryIn,
                          QString& carryOut) const;

    // Rows are asked for again on the next paint.
    void reloadRows();
    void refresh();

    // How many row requests have reached the window (tests and benchmarks).
    std::uint64_t rowRequestCount() const { return m_requestCount; }
    // The first body row painted at the top of the screen.
    int topRow() const;
    int visibleBodyRows() const;

Q_SIGNALS:
    void rowChanged(int row);
    void rowDoubleClicked(int row);
    void keyPressed(int key, int modifiers);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct CachedRow {
        QStringList cells;
        QColor back;
        mutable bool measured = false;  // its number and date texts raised the column fits
    };
    // Raises the fits of the columns to the number and date texts of the
    // body rows on screen; true when a column grew.
    bool fitVisibleRows();
    std::vector<int> screenColumnLefts() const;
    const CachedRow& fetch(int row) const;
    void updateScrollBars();
    int twipsToPxX(int twips) const;
    int twipsToPxY(int twips) const;
    int rowAtY(int y) const;
    void ensureVisible(int row);

    RowRequest m_rowRequest;
    FormatRequest m_formatRequest;
    PageStart m_pageStart;
    CarryRowRequest m_carryRequest;
    int m_rows = 0;
    int m_fixedRows = 0;
    int m_frozenCols = 0;
    int m_fixedCols = 0;
    int m_defaultRowHeight = 0;
    std::vector<LedgerColumn> m_columns;
    std::vector<LedgerMerge> m_merges;
    std::set<int> m_hiddenLines;
    std::set<int> m_pageBreaks;
    LedgerTextLine m_textLines[kTextLines];
    QFont m_bodyFont;
    QString m_ledgerName;
    bool m_wholeTextLineOnPage = false;
    bool m_tabExtBottom = false;
    bool m_colorPrint = false;
    bool m_forwardLines = false;
    bool m_renumberPages = false;
    int m_pageMode = 0;
    int m_margins[4] = {567, 567, 567, 567};
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    int m_orientation = -1;
    QColor m_backColor = Qt::white;
    int m_cursorRow = 0;
    int m_cursorCol = 0;
    int m_currentRow = 0;
    mutable std::unordered_map<int, CachedRow> m_cache;
    mutable std::uint64_t m_requestCount = 0;
};

// Splits a row text at its last character (the cell separator).
QStringList SplitRowText(const QString& text);
// The number a cell holds ("1,234.50" reads as 1234.5); false when it holds none.
bool CellNumber(const QString& text, double* value = nullptr);
// A number text wider than `room` (in the metrics' units) becomes a run of
// "#" that fits; any other text is returned as it is.
QString MaskedNumber(const QString& text, const QFontMetricsF& metrics, double room);
// True for a text made only of digits and the signs numbers, amounts, rates
// and dates are written with ("-1,234.50", "2026/01/05", "12.5%",
// "2026年1月5日"), with at least one digit: a text that must never be cut.
bool IsNumberLikeText(const QString& text);

}  // namespace qb
