#pragma once
// A pre-printed form layout: where the fields of a document go on a sheet
// that already carries the form's lines and captions.  Kept in ".NDF" files
// of our own UTF-8 text format (docs/note-layout-format.md), read and written
// here and nowhere else.
//
// Every length is in tenths of a millimetre from the sheet's top left corner.
// A detail object repeats on each of the layout's detail rows, moved down by
// the row pitch per row; the other objects print once per sheet.
#include "platform/result.h"

#include <QString>
#include <vector>

namespace qb::note {

// Values of an object's property "Type".
namespace ObjectType {
constexpr int Field = 1;  // a placeholder filled at print time
constexpr int Text = 2;   // a fixed text that always prints
constexpr int Form = 3;   // the form's own lines and captions: print only when asked
}  // namespace ObjectType

enum class NoteAlign { Left, Center, Right };

struct NoteObject {
    int type = ObjectType::Field;
    bool line = false;      // a line from (x, y) to (x2, y2) instead of a box
    QString name;           // fields: the placeholder
    QString text;           // texts: what prints
    double x = 0, y = 0, w = 0, h = 0;
    double x2 = 0, y2 = 0;  // lines: the end point
    bool dotted = false;    // lines
    QString font;           // empty: the sheet's default
    double size = 0;        // points; 0: the sheet's default
    bool bold = false;
    bool italic = false;
    NoteAlign align = NoteAlign::Left;
    QString format;         // fields: number format ("#,##0.00", "0.00%", "CHINAFormat")
    bool detail = false;    // repeats on every detail row
    bool printVisible = true;
};

struct NoteLayout {
    QString name;            // the document name ("LayoutName")
    QString typeCode;        // the document type number ("LayoutTypeCode")
    double paperWidth = 2100;   // portrait sizes; landscape turns them
    double paperHeight = 2970;
    bool landscape = false;
    int detailRows = 1;      // detail rows per sheet
    double rowPitch = 50;    // distance of two detail rows
    bool carryForward = false;  // continued sheets carry "承前页"/"过次页" rows
    QString defaultFont = QStringLiteral("SimSun");
    double defaultSize = 10;
    std::vector<NoteObject> objects;
};

inline constexpr int kNoteLayoutVersion = 1;
// What a layout may ask for: lengths (tenths of a millimetre) within two
// metres, font sizes up to 300 points, at most 1000 detail rows, those rows
// on the sheet, and objects a sheet can hold.  A file beyond them is refused
// as read.
inline constexpr double kMaxNoteLength = 20000;
inline constexpr double kMaxNoteFontSize = 300;
inline constexpr int kMaxNoteDetailRows = 1000;
// And at most this many objects on a sheet, a detail object counted once
// per detail row.
inline constexpr int kMaxNoteSheetObjects = 20000;
// The first word of every layout file.
inline constexpr const char* kNoteLayoutMagic = "QBNDF";

// Text of a layout file and back.  Parsing fails on a first line that is not
// ours, a newer version, or a line it cannot read or whose counts and sizes
// no sheet holds (its number is named).
QString WriteNoteLayout(const NoteLayout& layout);
Result<NoteLayout> ParseNoteLayout(const QString& text);
Result<NoteLayout> ReadNoteLayoutFile(const QString& path);
Result<void> WriteNoteLayoutFile(const QString& path, const NoteLayout& layout);

}  // namespace qb::note
