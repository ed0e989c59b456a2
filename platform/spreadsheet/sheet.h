#pragma once
// Sheet: the spreadsheet engine's cell model, without any widget or font
// object, so reports are built, converted, calculated and stored headless
// (the upgrade and qbtool run without a display).  SheetView shows and
// edits one; SheetPageSource prints one.
//
// Cells are (row, column), 1-based; columns run A..ZZ.  A cell holds its
// input (CellFormula: "=" starts a formula, anything else is a constant),
// its value (calculated, or the constant) and its formats.  Sizes are twips
// (1440 per inch); margins are tenths of a millimetre; colours are
// 0xBBGGRR numbers, -1 for the default (black text, white cell).
//
// Calculation: CalcMode 1 calculates a changed cell and its dependants at
// once, 2 leaves it to the next full calculation, and setting 0 calculates
// everything now (the mode stays).  Every value a formula reads outside the
// sheet comes from the request handler.  A circular reference, within the
// sheet or across sheets, gives "#循环引用" and never loops.  A loaded sheet
// shows the values it was saved with, and its LastCalcTime.

#include "platform/formula/formula.h"
#include "platform/spreadsheet/sheet_requests.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qb::spreadsheet {

namespace Align {
constexpr int General = 0;  // numbers right, texts left
constexpr int Left = 4;
constexpr int Centre = 5;
constexpr int Right = 6;
}  // namespace Align

namespace SlashLine {
constexpr int Down = 1;  // "\": top left to bottom right
constexpr int Up = 2;    // "/": bottom left to top right
}  // namespace SlashLine

inline constexpr std::int32_t kDefaultColor = -1;

struct CellFont {
    QString name;       // empty: the sheet's font
    double size = 0;    // points, 0: the sheet's size
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const CellFont&) const = default;
};

// One of the eight page lines: 1 to 5 above the table, 6 and 7 below it, 8
// the notation under them.  The text's parts are "left|centre|right";
// "&[页]" is the page number, "&[报表]" and "<报表名称>" the report's name.
struct PageLine {
    QString text;
    CellFont font;
    std::int32_t backColor = kDefaultColor;
    std::int32_t foreColor = kDefaultColor;
    bool operator==(const PageLine&) const = default;
};

struct MergeRange {
    int row1 = 0, col1 = 0, row2 = 0, col2 = 0;
    bool contains(int r, int c) const { return r >= row1 && r <= row2 && c >= col1 && c <= col2; }
    bool operator==(const MergeRange&) const = default;
};

struct Cell {
    QString formula;  // the input
    formula::FValue value;
    QString format;
    int align = Align::General;
    bool locked = false;
    QString name;     // the cell name ("101(0,0).L")
    CellFont font;
    std::int32_t foreColor = kDefaultColor;
    std::int32_t backColor = kDefaultColor;
    int slash = 0;    // SlashLine bits

    bool isFormula() const { return formula.startsWith(u'='); }
    bool sameContent(const Cell& o) const {
        return formula == o.formula && value == o.value && format == o.format && align == o.align &&
               locked == o.locked && name == o.name && font == o.font && foreColor == o.foreColor &&
               backColor == o.backColor && slash == o.slash;
    }
    bool isDefault() const { return sameContent(Cell{}); }

    // Calculation state, not content.
    std::shared_ptr<const formula::Node> ast;
    bool parsed = false;
    int parseError = 0;
    std::uint32_t calcGen = 0;
    bool computing = false;
};

// Edit commands (the control's Action codes).
namespace SheetAction {
constexpr int Cut = 100;
constexpr int Copy = 101;
constexpr int Paste = 102;
constexpr int ClearBlock = 103;
constexpr int InsertDown = 104;
constexpr int DeleteUp = 105;
constexpr int InsertRight = 106;
constexpr int DeleteLeft = 107;
}  // namespace SheetAction

class Sheet {
public:
    static constexpr int kDefaultRowHeight = 300;   // twips
    static constexpr int kDefaultColWidth = 1200;

    Sheet();
    ~Sheet();
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;

    // The sheet with this handle, or nullptr (handles are never reused).
    static Sheet* fromHandle(std::int32_t handle);
    std::int32_t sheetHandle() const { return m_handle; }

    // ---- identity
    QString spreadName() const { return m_name; }
    void setSpreadName(const QString& name) { m_name = name; }
    std::int32_t reportId() const { return m_reportId; }
    void setReportId(std::int32_t id) { m_reportId = id; }
    bool modified() const { return m_modified; }
    void setModified(bool on) { m_modified = on; }
    QString lastCalcTime() const { return m_lastCalcTime; }
    int editFlags() const { return m_editFlags; }
    void setEditFlags(int flags);
    bool cellsEditable() const { return (m_editFlags & 1) != 0; }
    int newSheetSetting() const { return m_newSheetSetting; }
    void setNewSheetSetting(int value) { m_newSheetSetting = value; }

    // ---- shape
    int rowCount() const { return int(m_rows.size()); }
    int colCount() const { return m_colCount; }
    void setRowCount(int rows);
    void setColCount(int cols);
    int headerRowCount() const { return m_headerRows; }
    void setHeaderRowCount(int rows);
    int rowHeight(int row) const;
    void setRowHeight(int row, int twips);
    int colWidth(int col) const;
    void setColWidth(int col, int twips);
    bool colHidden(int col) const;
    void setColHidden(int col, bool hidden);
    bool colOverflowMark(int col) const;
    void setColOverflowMark(int col, bool on);

    // ---- selection: the active cell and the block's other corner (which
    // may lie before it)
    int row() const { return m_row; }
    int col() const { return m_col; }
    int rowEnd() const { return m_rowEnd; }
    int colEnd() const { return m_colEnd; }
    void setActiveCell(int row, int col);  // the block becomes that cell
    void setBlock(int row, int col, int rowEnd, int colEnd);
    // The block in order (first row and column, last row and column).
    MergeRange selection() const;
    // The active cell's text as shown.
    QString text() const { return cellText(m_row, m_col); }

    // ---- cells (reading outside the sheet gives an empty cell)
    const Cell& cell(int row, int col) const;
    bool validCell(int row, int col) const { return row >= 1 && row <= rowCount() && col >= 1 && col <= m_colCount; }
    QString cellFormula(int row, int col) const { return cell(row, col).formula; }
    // Sets the input; in automatic mode the cell and its dependants are
    // calculated.  Marks the sheet modified.
    void setCellFormula(int row, int col, const QString& input);
    QString cellFormat(int row, int col) const { return cell(row, col).format; }
    void setCellFormat(int row, int col, const QString& format);
    int cellAlign(int row, int col) const { return cell(row, col).align; }
    void setCellAlign(int row, int col, int align);
    bool cellLocked(int row, int col) const { return cell(row, col).locked; }
    void setCellLocked(int row, int col, bool locked);
    QString cellName(int row, int col) const { return cell(row, col).name; }
    void setCellName(int row, int col, const QString& name);
    CellFont cellFont(int row, int col) const { return cell(row, col).font; }
    void setCellFont(int row, int col, const CellFont& font);
    std::int32_t cellForeColor(int row, int col) const { return cell(row, col).foreColor; }
    void setCellForeColor(int row, int col, std::int32_t color);
    std::int32_t cellBackColor(int row, int col) const { return cell(row, col).backColor; }
    void setCellBackColor(int row, int col, std::int32_t color);
    int cellSlash(int row, int col) const { return cell(row, col).slash; }
    void setCellSlash(int row, int col, int slash);
    void deleteSlashLines(int row1, int col1, int row2, int col2);
    formula::FValue cellValue(int row, int col) const { return cell(row, col).value; }
    // The value as shown (the number through the cell's format).
    QString cellText(int row, int col) const;
    // What the sheet shows in the display mode: the formula text in mode 1
    // for formula cells, else cellText.
    QString displayText(int row, int col) const;

    // ---- merges: a merged block shows as its first cell
    bool isMerged(int row, int col) const;
    std::optional<MergeRange> mergeAt(int row, int col) const;
    // Merges the block; merges it overlaps are undone first.  A single cell
    // is no merge.
    void mergeCells(int row1, int col1, int row2, int col2);
    // Merges the blocks in their order with the result of mergeCells one
    // after the other, in time linear in the blocks however many there are
    // (a report read from another set may bring hundreds of thousands).
    void mergeCells(const std::vector<MergeRange>& blocks);
    void unmergeCell(int row, int col);
    void unmergeAll();
    const std::vector<MergeRange>& merges() const { return m_merges; }

    // ---- calculation
    int calcMode() const { return m_calcMode; }
    void setCalcMode(int mode);
    void recalculate() { setCalcMode(0); }
    // Ends a running calculation before its next cell.
    void abortCalc() { m_abort = true; }
    bool calcReferenced() const { return m_calcReferenced; }
    void setCalcReferenced(bool on) { m_calcReferenced = on; }
    bool calculating() const { return m_calcDepth > 0; }
    // Calculates the block (arg1 and arg2: (row << 16) | col of its first
    // and last cell) and what it reads.  Inside a running calculation only
    // the cells not calculated yet; the arguments come back unchanged.
    void calculateRange(std::int32_t& arg1, std::int32_t& arg2);
    int displayMode() const { return m_displayMode; }
    void setDisplayMode(int mode) { m_displayMode = mode == 1 ? 1 : 0; }
    // Evaluates a formula (without "=") on the sheet; an error gives a text
    // beginning with "#" and, for a syntax error, its 1-based position.
    QString evaluateFormula(const QString& text, int* errorPos = nullptr);
    void setRequestHandler(SheetRequestHandler* handler) { m_handler = handler; }
    SheetRequestHandler* requestHandler() const { return m_handler; }

    // ---- page
    PageLine pageLine(int index) const;  // 1..8
    void setPageLine(int index, const PageLine& line);
    // The control's page texts: HeaderFooterText(k) is page line k.
    QString headerFooterText(int index) const { return pageLine(index).text; }
    void setHeaderFooterText(int index, const QString& text);
    void setHeaderFooterFontName(int index, const QString& name);
    void setHeaderFooterFontSize(int index, double size);
    // Margins in tenths of a millimetre.
    int leftMargin() const { return m_margins[0]; }
    int rightMargin() const { return m_margins[1]; }
    int topMargin() const { return m_margins[2]; }
    int bottomMargin() const { return m_margins[3]; }
    void setMargins(int left, int right, int top, int bottom);
    // Page lines on every page of a table split across pages, or only on
    // the pages of its first columns.
    bool wholeTextLine() const { return m_wholeTextLine; }
    void setWholeTextLine(bool on) { m_wholeTextLine = on, m_modified = true; }
    bool gridLines() const { return m_gridLines; }
    void setGridLines(bool on) { m_gridLines = on, m_modified = true; }
    // The printer setting (platform/ledger_grid/print_engine.h), empty for
    // the workstation's.
    QByteArray printerData() const { return m_printerData; }
    void setPrinterData(const QByteArray& data) { m_printerData = data; }
    CellFont defaultFont() const { return m_font; }

    // ---- commands
    // 3: empties the sheet (cells, merges, sizes, page, name and id); the
    // shape and the handler stay.
    void clear(int mode = 3);
    // The edit commands of SheetAction on the current block; false when
    // refused (nothing to paste, a block outside the sheet).
    bool action(int code);

    // ---- files
    QByteArray image() const;
    // Replaces the sheet by an image; false (the sheet unchanged) for bytes
    // that are not an image of this engine or of a newer version.
    bool loadImage(const QByteArray& bytes);
    bool saveFile(const QString& path) const;
    bool loadFile(const QString& path);
    // Same cells, formats, merges, sizes and page (for tests and copies).
    bool sameContent(const Sheet& other) const;

    // Observers: a repaint (anything changed) and a changed cell.
    std::function<void()> onChanged;
    std::function<void(int row, int col)> onCellChanged;

private:
    friend class SheetCalc;
    friend struct SheetImageCodec;
    // The cell to write; its row grows to hold it.
    Cell& cellRef(int row, int col);
    // The stored cell, or nullptr where the row holds none (a default cell).
    Cell* storedCell(int row, int col);
    // How many cells row `row` holds: those after them are default.
    int storedCols(int row) const { return int(m_rows[size_t(row - 1)].size()); }
    // Writes the cell; a default cell where none is stored stores nothing.
    void putCell(int row, int col, Cell&& value);
    void changed();
    void insertRows(int at, int count);
    void deleteRows(int at, int count);
    void insertCols(int at, int count);
    void deleteCols(int at, int count);
    void shiftBlock(int row1, int col1, int row2, int col2, int code);
    void moveReferences(const formula::ReferenceMap& map);
    // Calculates the cells given and everything that reads them.
    void calculateChanged(const std::vector<std::pair<int, int>>& seeds);
    bool paste();

    std::int32_t m_handle = 0;
    QString m_name;
    std::int32_t m_reportId = 0;
    bool m_modified = false;
    QString m_lastCalcTime;
    int m_editFlags = 1;
    int m_newSheetSetting = 0;
    int m_colCount = 0;
    int m_headerRows = 0;
    // Each row holds its cells up to the last one written (fewer than
    // m_colCount, often none); the cells after them are default.  A sheet
    // of many rows and columns with few cells costs what its cells cost.
    std::vector<std::vector<Cell>> m_rows;
    std::vector<int> m_rowHeights;   // 0: default
    struct Column {
        int width = 0;  // 0: default
        bool hidden = false;
        bool overflowMark = false;
        bool operator==(const Column&) const = default;
    };
    std::vector<Column> m_cols;
    std::vector<MergeRange> m_merges;
    int m_row = 1, m_col = 1, m_rowEnd = 1, m_colEnd = 1;
    int m_calcMode = 1;
    int m_displayMode = 0;
    bool m_calcReferenced = true;
    bool m_abort = false;
    int m_calcDepth = 0;
    std::uint32_t m_gen = 0;
    SheetRequestHandler* m_handler = nullptr;
    PageLine m_lines[8];
    int m_margins[4] = {190, 190, 250, 250};
    bool m_wholeTextLine = false;
    bool m_gridLines = true;
    QByteArray m_printerData;
    CellFont m_font{QStringLiteral("宋体"), 10.5, false, false, false};
};

}  // namespace qb::spreadsheet
