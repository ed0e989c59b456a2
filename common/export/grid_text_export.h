#pragma once
// Plain text export of a ledger grid, beside the export pull protocol: the
// grid's cells go to a text file of one of three kinds, in GBK with CR LF
// line ends:
//   0 formatted text (.TXT): no separator, each cell right-aligned in a
//     column padded to a common width;
//   1 text (.TXT): a tab after every cell, the last one included;
//   2 comma-separated (.CVS, the extension the program has always used):
//     "," after every cell, the last one included; a cell holding a comma,
//     a quote or a line break is written in quotes, its quotes doubled.
//
// AskExportFileName asks where (the default name made of the book's
// prefix, the year and the period), WriteGridExportFile writes a grid with
// its title lines, ExportGridWithHeadings asks and writes a grid under up to
// two heading lines.  The writers keep their own column rules (see each).
// A failed write shows the file error with the path and never the success
// message.

#include "platform/result.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>

namespace qb {
class LedgerGrid;
}

namespace qb::common {

inline constexpr int kGridExportFormatted = 0;
inline constexpr int kGridExportTab = 1;
inline constexpr int kGridExportComma = 2;

// The books that export through AskExportFileName and WriteGridExportFile,
// by their kind text ("Journal", "Vchsum", "Subldg").
struct GridExportBook {
    QString prefix;       // of the default file name
    QString dialogTitle;  // of the save dialog
    QString bookName;     // in the progress caption and the success message
};
std::optional<GridExportBook> GridExportBookOf(const QString& bookKind);

// "TXT" or "CVS"; "" for a kind outside 0 to 2.
QString GridExportExtension(int kind);
// The save dialog's filter of the kind.
QString GridExportFilter(int kind);
// prefix + year "0000" + period "00" + "." + extension: MX200305.TXT.
QString GridExportDefaultName(const QString& prefix, int year, int period, int kind);

// The save dialog with the book's title and default name (`year` is the
// current year of the account set).  An existing file is replaced only
// after "文件<path>已经存在，是否覆盖？" is answered Yes; No shows the dialog
// again.  "" when the user cancels, the kind is outside 0 to 2, or the
// dialog fails (reported through ReportFileError with an empty name).
QString AskExportFileName(int kind, int year, int period, const QString& bookKind);

// Writes the grid to `path`: title lines 1 to 5, every row (heading rows
// included) in every column whose width is above 0 (hidden ones too), cells
// as displayed (with the column's number format), title lines 6 to 8; kind
// 0 pads to the widest text of the column in GBK bytes rounded up to tens.
// "引出<book>成功。" when written; false, with the error shown, when not.
// The caller ends the hourglass this turns on, whatever the outcome.
bool WriteGridExportFile(const LedgerGrid& grid, const QString& path, int kind, const QString& bookKind);

// Asks for the file (title + "引出为", default name prefix + year + period)
// and writes heading 1 and heading 2 when not empty, a line of one blank,
// then every row in the columns neither hidden nor of width 0, cells as
// stored (no number format); kind 0 pads to the widest text in GBK bytes
// rounded up to tens, plus 1.  title + "输出成功。" when written.  False
// when cancelled or failed (the failure shown).
bool ExportGridWithHeadings(const LedgerGrid& grid, const QString& title, const QString& prefix, int kind,
                            const QString& heading1, const QString& heading2, int year, int period);

// What the writers share.

// A text file written in GBK with CR LF line ends; remembers the first
// failure so a caller checks once at the end.
class GridTextFile {
public:
    bool open(const QString& path);
    void write(const QString& text);
    void writeLine(const QString& text = QString());
    // Closes and tells whether every write went through.
    bool close();
    // Shows the failure as a file error of `path` (ReportFileError).
    void reportFailure(const QString& path) const;

private:
    QFile m_file;
    bool m_failed = false;
    int m_errorCode = 0;
    QString m_errorText;
};

// One cell as a kind writes it: followed by the separator (kinds 1 and 2;
// kind 2 quotes a cell holding a comma, a quote or a line break),
// or preceded by the blanks that fill `width` (kind 0) counted by `length`
// (the text's GBK bytes or characters, as the writer measures).
QString GridExportCell(const QString& text, int kind, int width, int length);

// The cell text of a heading row without the merge marks ("$", "%", "+")
// the heading captions carry.
QString GridHeadingText(const QString& text);

// A width rounded up to a multiple of 10.
inline int RoundUpToTens(int width) {
    return (width + 9) / 10 * 10;
}

}  // namespace qb::common
