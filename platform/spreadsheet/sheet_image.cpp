// The file image of a sheet (".vxs"): our own versioned format, described
// in docs/report-image-format.md.  Writing is deterministic (the same sheet
// gives the same bytes), so a stored report compares byte for byte.
#include "platform/spreadsheet/sheet.h"

#include <QDataStream>
#include <QIODevice>
#include <algorithm>
#include <cstring>

namespace qb::spreadsheet {

namespace {

// Written as eight bare bytes with no length before them; an image that starts otherwise is
// refused before anything else is read.
constexpr char kMagic[8] = {'Q', 'B', 'S', 'H', 'E', 'E', 'T', '\x1a'};
// The version new images carry. The reader takes any from 1 up to this one.
constexpr quint16 kVersion = 1;

// A row keeps its cells up to the last one written, so an image that writes
// one cell far right in every row asks for far more memory than its bytes.
// No report of this program comes near this many kept cells (a statement of
// 5,000 rows by 100 columns); an image that would need more is refused.
constexpr qint64 kMaxKeptCells = 500000;

// Which fields of a cell follow its position.
enum CellField : quint16 {
    // These bits are stored in the image, so their values must stay as they are. A locked cell
    // with a formula and a value has 1 + 2 + 16 = 19. IsLocked has no data after it: the bit is
    // the value.
    HasFormula = 1,
    HasValue = 2,
    HasFormat = 4,
    HasAlign = 8,
    IsLocked = 16,
    HasName = 32,
    HasFont = 64,
    HasForeColor = 128,
    HasBackColor = 256,
    HasSlash = 512,
};

// The three styles share one byte: bold and underlined gives 1 + 4 = 5. readFont takes the parts
// in the same order.
void writeFont(QDataStream& out, const CellFont& f) {
    out << f.name << f.size << quint8((f.bold ? 1 : 0) | (f.italic ? 2 : 0) | (f.underline ? 4 : 0));
}

void readFont(QDataStream& in, CellFont& f) {
    quint8 flags = 0;
    in >> f.name >> f.size >> flags;
    f.bold = flags & 1;
    f.italic = flags & 2;
    f.underline = flags & 4;
}

// The kind goes first and tells the reader what follows: a number, nothing for an empty value, or
// text for the rest. The numbers of the kinds are thus part of the format.
void writeValue(QDataStream& out, const formula::FValue& v) {
    out << quint8(v.kind);
    if (v.kind == formula::FValue::Kind::Number)
        out << v.number;
    else if (v.kind != formula::FValue::Kind::Empty)
        out << v.text;
}

// Returns false for a kind above the last one known, because what follows it couldn't be read. An
// image that ends too early isn't noticed here; the caller finds it in the stream's status.
bool readValue(QDataStream& in, formula::FValue& v) {
    quint8 kind = 0;
    in >> kind;
    if (kind > quint8(formula::FValue::Kind::Error))
        return false;
    v.kind = formula::FValue::Kind(kind);
    if (v.kind == formula::FValue::Kind::Number)
        in >> v.number;
    else if (v.kind != formula::FValue::Kind::Empty)
        in >> v.text;
    return true;
}

}  // namespace

// Reads and writes the private parts of a sheet.
struct SheetImageCodec {
    static QByteArray write(const Sheet& s) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // The stream version is fixed, so that a newer Qt still writes the same bytes. The reader
        // has to set the same version and byte order.
        out.setVersion(QDataStream::Qt_6_0);
        out.setByteOrder(QDataStream::LittleEndian);
        out.writeRawData(kMagic, sizeof kMagic);
        out << kVersion;
        // Numbers are cast to types of a set width, so the layout doesn't depend on how the sheet
        // declares them. The fields have no tags; their order here is the order read must follow.
        out << s.m_name << qint32(s.rowCount()) << qint32(s.m_colCount) << qint32(s.m_headerRows)
            << qint32(s.m_editFlags) << qint32(s.m_newSheetSetting) << s.m_lastCalcTime;
        out << qint32(s.m_margins[0]) << qint32(s.m_margins[1]) << qint32(s.m_margins[2]) << qint32(s.m_margins[3])
            << s.m_wholeTextLine << s.m_gridLines << s.m_printerData;
        writeFont(out, s.m_font);
        // No count is written for the page lines, so the number of them is fixed by the format.
        for (const PageLine& l : s.m_lines) {
            out << l.text;
            writeFont(out, l.font);
            out << qint32(l.backColor) << qint32(l.foreColor);
        }
        // Row heights and columns that differ from the default.
        QList<QPair<qint32, qint32>> heights;
        // Only rows with a height of their own are listed, each with its number from 1. Row 3
        // alone at 40 gives a count of 1 and the pair 3, 40.
        for (size_t r = 0; r < s.m_rowHeights.size(); ++r)
            if (s.m_rowHeights[r] > 0)
                heights.append({qint32(r + 1), qint32(s.m_rowHeights[r])});
        out << qint32(heights.size());
        for (const auto& h : heights)
            out << h.first << h.second;
        // The count stands before the entries, so the columns are gone through twice. Both loops
        // must skip by the same test, or the count would be wrong and everything after it would be
        // read out of place.
        qint32 cols = 0;
        for (const auto& c : s.m_cols)
            cols += c == Sheet::Column{} ? 0 : 1;
        out << cols;
        for (size_t c = 0; c < s.m_cols.size(); ++c) {
            const auto& col = s.m_cols[c];
            if (col == Sheet::Column{})
                continue;
            // Hidden is bit 1 and the overflow mark bit 2, so a column with both writes 3.
            out << qint32(c + 1) << qint32(col.width) << quint8((col.hidden ? 1 : 0) | (col.overflowMark ? 2 : 0));
        }
        out << qint32(s.m_merges.size());
        for (const MergeRange& m : s.m_merges)
            out << qint32(m.row1) << qint32(m.col1) << qint32(m.row2) << qint32(m.col2);
        // Again counted first, with the same test as the loop that writes. Default cells take no
        // room in the image.
        qint32 cells = 0;
        for (const auto& row : s.m_rows)
            for (const Cell& c : row)
                cells += c.isDefault() ? 0 : 1;
        out << cells;
        // Going row by row and left to right gives the cells one fixed order, which the byte for
        // byte comparison rests on.
        for (size_t r = 0; r < s.m_rows.size(); ++r) {
            for (size_t k = 0; k < s.m_rows[r].size(); ++k) {
                const Cell& c = s.m_rows[r][k];
                if (c.isDefault())
                    continue;
                // Collects a bit for each field that differs from its default. The bits go out
                // ahead of the data, and the fields then follow in the order of the lines below,
                // which read repeats. A new field needs its own bit and the same place in both.
                quint16 fields = 0;
                if (!c.formula.isEmpty()) fields |= HasFormula;
                if (!c.value.isEmpty()) fields |= HasValue;
                if (!c.format.isEmpty()) fields |= HasFormat;
                if (c.align != Align::General) fields |= HasAlign;
                if (c.locked) fields |= IsLocked;
                if (!c.name.isEmpty()) fields |= HasName;
                if (!(c.font == CellFont{})) fields |= HasFont;
                if (c.foreColor != kDefaultColor) fields |= HasForeColor;
                if (c.backColor != kDefaultColor) fields |= HasBackColor;
                if (c.slash != 0) fields |= HasSlash;
                out << qint32(r + 1) << qint32(k + 1) << fields;
                if (fields & HasFormula) out << c.formula;
                if (fields & HasValue) writeValue(out, c.value);
                if (fields & HasFormat) out << c.format;
                if (fields & HasAlign) out << qint32(c.align);
                if (fields & HasName) out << c.name;
                if (fields & HasFont) writeFont(out, c.font);
                if (fields & HasForeColor) out << qint32(c.foreColor);
                if (fields & HasBackColor) out << qint32(c.backColor);
                if (fields & HasSlash) out << quint8(c.slash);
            }
        }
        return bytes;
    }

    // Reads into `s`, a fresh sheet; false on any fault.
    static bool read(const QByteArray& bytes, Sheet& s) {
        QDataStream in(bytes);
        in.setVersion(QDataStream::Qt_6_0);
        in.setByteOrder(QDataStream::LittleEndian);
        char magic[sizeof kMagic];
        // A short image fails by the number of bytes read, before the comparison looks at them.
        if (in.readRawData(magic, sizeof magic) != int(sizeof magic) || memcmp(magic, kMagic, sizeof magic) != 0)
            return false;
        quint16 version = 0;
        in >> version;
        if (version < 1 || version > kVersion)
            return false;
        qint32 rows = 0, cols = 0, header = 0, edit = 0, setting = 0;
        in >> s.m_name >> rows >> cols >> header >> edit >> setting >> s.m_lastCalcTime;
        // The size is checked before the sheet is laid out, so a wrong number can't ask for a huge
        // grid.
        if (in.status() != QDataStream::Ok || rows < 1 || rows > formula::kMaxRows || cols < 1 ||
            cols > formula::kMaxColumns)
            return false;
        // The grid is sized now because heights, columns and cells below are stored by index into
        // it.
        s.setColCount(cols);
        s.setRowCount(rows);
        // More heading rows than the sheet has are cut down to its row count, and a negative
        // number becomes 0; the image isn't refused for it.
        s.m_headerRows = std::clamp(int(header), 0, int(rows));
        s.m_editFlags = edit;
        s.m_newSheetSetting = setting;
        qint32 m[4];
        in >> m[0] >> m[1] >> m[2] >> m[3] >> s.m_wholeTextLine >> s.m_gridLines >> s.m_printerData;
        for (int i = 0; i < 4; ++i)
            s.m_margins[i] = m[i];
        readFont(in, s.m_font);
        for (PageLine& l : s.m_lines) {
            qint32 back = 0, fore = 0;
            in >> l.text;
            readFont(in, l.font);
            in >> back >> fore;
            l.backColor = back;
            l.foreColor = fore;
        }
        qint32 n = 0;
        in >> n;
        // A count larger than the data doesn't run on: past the end the row number reads as 0,
        // which is out of range and ends the reading.
        for (qint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
            qint32 r = 0, h = 0;
            in >> r >> h;
            if (r < 1 || r > rows)
                return false;
            s.m_rowHeights[size_t(r - 1)] = h;
        }
        in >> n;
        for (qint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
            qint32 c = 0, w = 0;
            quint8 flags = 0;
            in >> c >> w >> flags;
            // The column number is checked before it serves as an index.
            if (c < 1 || c > cols)
                return false;
            s.m_cols[size_t(c - 1)] = Sheet::Column{w, bool(flags & 1), bool(flags & 2)};
        }
        in >> n;
        if (n < 0 || n > rows * cols)
            return false;
        for (qint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
            MergeRange mr;
            qint32 a = 0, b = 0, c = 0, d = 0;
            in >> a >> b >> c >> d;
            mr = {a, b, c, d};
            // With the first corner at least 1, the second inside the sheet and the two in order,
            // all four edges lie in the grid.
            if (a < 1 || b < 1 || c > rows || d > cols || a > c || b > d)
                return false;
            s.m_merges.push_back(mr);
        }
        in >> n;
        // Each cell is written at most once, so there can't be more of them than the grid has
        // places. The product is taken in 64 bits.
        if (n < 0 || qint64(n) > qint64(rows) * cols)
            return false;
        qint64 kept = 0;
        for (qint32 i = 0; i < n; ++i) {
            qint32 r = 0, k = 0;
            quint16 fields = 0;
            in >> r >> k >> fields;
            // The status is tested for each cell before its position is used, so an image that
            // breaks off stops here.
            if (in.status() != QDataStream::Ok || r < 1 || r > rows || k < 1 || k > cols)
                return false;
            // Counts the places the row must grow by to reach this cell, before cellRef makes it
            // grow. A row with 3 stored cells and a cell at column 100 adds 97; a cell within the
            // stored part adds nothing.
            kept += std::max(0, k - s.storedCols(r));
            if (kept > kMaxKeptCells)
                return false;
            Cell& c = s.cellRef(r, k);
            if (fields & HasFormula) in >> c.formula;
            // An unknown kind ends the whole reading, as the place of the next field would be
            // unknown.
            if ((fields & HasValue) && !readValue(in, c.value))
                return false;
            if (fields & HasFormat) in >> c.format;
            if (fields & HasAlign) {
                qint32 a = 0;
                in >> a;
                c.align = a;
            }
            c.locked = fields & IsLocked;
            if (fields & HasName) in >> c.name;
            if (fields & HasFont) readFont(in, c.font);
            if (fields & HasForeColor) {
                qint32 v = 0;
                in >> v;
                c.foreColor = v;
            }
            if (fields & HasBackColor) {
                qint32 v = 0;
                in >> v;
                c.backColor = v;
            }
            if (fields & HasSlash) {
                quint8 v = 0;
                in >> v;
                // Only the two low bits are kept, so a stored 7 becomes 3.
                c.slash = v & 3;
            }
        }
        // The loop tests the status only at the start of a cell; this catches an image that ends
        // within the last one.
        return in.status() == QDataStream::Ok;
    }

    // Takes over the content of `from` (a sheet read from an image).
    static void adopt(Sheet& to, Sheet& from) {
        // What belongs to the open sheet rather than to its image, such as its handle and
        // calculation mode, isn't taken over. A field added to the image must be added here too,
        // or it is read and then lost.
        to.m_name = from.m_name;
        to.m_colCount = from.m_colCount;
        to.m_headerRows = from.m_headerRows;
        to.m_editFlags = from.m_editFlags;
        to.m_newSheetSetting = from.m_newSheetSetting;
        to.m_lastCalcTime = from.m_lastCalcTime;
        // The large lists are moved, not copied, which leaves `from` without its content; it is of
        // no use afterwards.
        to.m_rows = std::move(from.m_rows);
        to.m_rowHeights = std::move(from.m_rowHeights);
        to.m_cols = std::move(from.m_cols);
        to.m_merges = std::move(from.m_merges);
        for (int i = 0; i < 8; ++i)
            to.m_lines[i] = from.m_lines[i];
        for (int i = 0; i < 4; ++i)
            to.m_margins[i] = from.m_margins[i];
        to.m_wholeTextLine = from.m_wholeTextLine;
        to.m_gridLines = from.m_gridLines;
        to.m_printerData = from.m_printerData;
        to.m_font = from.m_font;
        // The old position might lie outside the new grid, so the active cell goes back to the
        // first one.
        to.m_row = to.m_col = to.m_rowEnd = to.m_colEnd = 1;
        to.m_modified = false;
    }
};

// Writing leaves the sheet as it is; the modified mark isn't cleared by it.
QByteArray Sheet::image() const {
    return SheetImageCodec::write(*this);
}

// Reads into a separate sheet first, so an image that fails halfway leaves this one as it was and
// reports no change. Only a complete one is taken over.
bool Sheet::loadImage(const QByteArray& bytes) {
    Sheet read;
    if (!SheetImageCodec::read(bytes, read))
        return false;
    SheetImageCodec::adopt(*this, read);
    changed();
    return true;
}

}  // namespace qb::spreadsheet
