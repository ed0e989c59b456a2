/*
 * Turns a ledger grid into a GBK text file in one of three layouts and asks the user where to put
 * it. Both writers follow one path: open a GridTextFile, measure the columns when the layout is
 * padded, pass the cells row by row through cellOf and GridExportCell, then close the file and
 * report. A write error does not stop the loops: GridTextFile remembers the first one and ignores
 * later text, so the result of close decides between the error and the success message.
 * WriteGridExportFile gets its path from the caller, while ExportGridWithHeadings runs the save
 * dialog itself.
 */
#include "common/export/grid_text_export.h"

#include "common/file_dialogs.h"
#include "common/messages.h"
#include "common/path_helpers.h"
#include "common/progress.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "platform/current_error.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db_error.h"
#include "platform/text/gbk_text.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <vector>

namespace qb::common {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

constexpr char kInfoTitle[] = "信息提示";
// What a failed write reports (the number a full disk has always had).
constexpr int kWriteFailed = 61;

// The save dialog until the user keeps a name: an existing file is replaced
// only after a Yes.  "" when cancelled or failed (the failure reported).
QString askSaveName(const QString& title, int kind, const QString& defaultName) {
    FileDialogRequest r;
    r.title = title;
    r.filter = GridExportFilter(kind);
    r.defaultExt = GridExportExtension(kind);
    r.fileName = defaultName;
    r.save = true;
    // The program asks its own question, so "No" can return to the dialog.
    r.confirmOverwrite = false;
    for (;;) {
        const FileDialogAnswer answer = FileDialogs().ask(r);
        if (answer.status == FileDialogAnswer::Status::Cancelled)
            return QString();
        if (answer.status == FileDialogAnswer::Status::Failed) {
            // ReportFileError is passed only a name, so the error number and text go into the
            // current error first.
            SetCurrentError(answer.errorCode, answer.errorText);
            ReportFileError(QString());
            return QString();
        }
        if (!FileExists(answer.fileName))
            return answer.fileName;
        Ui().beep();
        // No is the default button, so pressing Enter at once keeps the existing file.
        const int style = MsgStyle::YesNo | MsgStyle::Exclamation | MsgStyle::DefaultButton2;
        const QString question = WrapText(u("文件") + answer.fileName + u("已经存在，是否覆盖？"), 34);
        if (ShowMessageBox(question, style, u(kInfoTitle)) == MsgResult::Yes)
            return answer.fileName;
        // The next round asks with the name just refused, not with the default one again.
        r.fileName = answer.fileName;
    }
}

// The formatted kind visits each cell twice, once to measure and once to write: 100 rows of 12
// columns give 2400 steps, the other kinds 1200. The product is taken in 64 bits and clamped, so a
// huge grid cannot overflow and an empty one still gets a maximum of 1.
std::int32_t progressMaximum(const LedgerGrid& grid, int kind) {
    const std::int64_t cells = std::int64_t(grid.rows()) * grid.cols() * (kind == kGridExportFormatted ? 2 : 1);
    return std::int32_t(std::clamp<std::int64_t>(cells, 1, INT32_MAX));
}

// Counts the cells visited and moves the progress bar now and then.
class CellProgress {
public:
    // The bar moves only once 4096 more cells have been counted since its last move, so up to 4095
    // cells at the end may stay unshown.
    void step(std::int64_t n = 1) {
        m_done += n;
        if (m_done - m_shown >= 4096) {
            m_shown = m_done;
            SetProgress(std::int32_t(std::min<std::int64_t>(m_done, INT32_MAX)));
        }
    }

private:
    std::int64_t m_done = 0;
    std::int64_t m_shown = 0;
};

// Rows count from 1, so the first fixedRows() rows are headings; they lose their merge marks and
// never take the number format. Measuring and writing must both come through here with the same
// `formatted`, or the padding would not fit the text.
QString cellOf(const LedgerGrid& grid, int row, int col, bool formatted) {
    if (row <= grid.fixedRows())
        return GridHeadingText(grid.cellText(row, col));
    return formatted ? grid.displayText(row, col) : grid.cellText(row, col);
}

}  // namespace

// The kind is matched without regard to case. An unlisted kind gives nullopt, which
// AskExportFileName treats like a cancel, while WriteGridExportFile goes on with the kind text
// itself as the name.
std::optional<GridExportBook> GridExportBookOf(const QString& bookKind) {
    if (bookKind.compare(QLatin1String("Journal"), Qt::CaseInsensitive) == 0)
        return GridExportBook{QStringLiteral("FL"), u("会计分录序时簿引出为"), u("序时簿")};
    if (bookKind.compare(QLatin1String("Vchsum"), Qt::CaseInsensitive) == 0)
        return GridExportBook{QStringLiteral("PH"), u("凭证汇总表引出为"), u("凭证汇总表")};
    if (bookKind.compare(QLatin1String("Subldg"), Qt::CaseInsensitive) == 0)
        return GridExportBook{QStringLiteral("MX"), u("明细账引出为"), u("明细账")};
    return std::nullopt;
}

QString GridExportExtension(int kind) {
    switch (kind) {
    case kGridExportFormatted:
    case kGridExportTab: return QStringLiteral("TXT");
    case kGridExportComma: return QStringLiteral("CVS");
    default: return QString();
    }
}

QString GridExportFilter(int kind) {
    switch (kind) {
    case kGridExportFormatted: return u("格式化文本文件 (*.TXT)|*.TXT");
    case kGridExportTab: return u("文本文件 (*.TXT)|*.TXT");
    case kGridExportComma: return u("CVS文件 (*.CVS)|*.CVS");
    default: return QString();
    }
}

// Zeros fill the numbers up to 4 and 2 digits; longer numbers are not cut. FL, 2024, 3 and kind 2
// give FL202403.CVS.
QString GridExportDefaultName(const QString& prefix, int year, int period, int kind) {
    return prefix + QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')) +
           QStringLiteral("%1").arg(period, 2, 10, QLatin1Char('0')) + QLatin1Char('.') + GridExportExtension(kind);
}

QString AskExportFileName(int kind, int year, int period, const QString& bookKind) {
    if (kind < kGridExportFormatted || kind > kGridExportComma)
        return QString();
    const auto book = GridExportBookOf(bookKind);
    if (!book)
        return QString();
    return askSaveName(book->dialogTitle, kind, GridExportDefaultName(book->prefix, year, period, kind));
}

bool WriteGridExportFile(const LedgerGrid& grid, const QString& path, int kind, const QString& bookKind) {
    // Left on for the caller, whatever the outcome.
    BeginWait();
    if (kind < kGridExportFormatted || kind > kGridExportComma)
        return false;
    const auto book = GridExportBookOf(bookKind);
    const QString name = book ? book->bookName : bookKind;
    GridTextFile file;
    // Opening comes before BeginProgress, so this exit has no bar to end. It also empties an
    // existing file, so the question about replacing it must be settled before the call.
    if (!file.open(path)) {
        file.reportFailure(path);
        return false;
    }
    BeginProgress(u("引出") + name + u("："), 0, progressMaximum(grid, kind));
    CellProgress progress;
    const int rows = grid.rows();
    const int cols = grid.cols();
    // An empty title text still takes a line, because writeLine adds the line end regardless.
    for (int line = 1; line <= 5; ++line)
        file.writeLine(grid.textLineText(line));

    // Widths in GBK bytes over every column, hidden ones too.
    std::vector<int> widths(std::size_t(cols) + 1, 0);
    // Only the padded kind needs this pass; for the others the widths stay 0 and GridExportCell
    // ignores them. Entry 0 is unused, as columns count from 1. A widest text of 23 bytes gives a
    // width of 30, and one of 30 stays 30.
    if (kind == kGridExportFormatted) {
        for (int c = 1; c <= cols; ++c) {
            int w = 0;
            for (int r = 1; r <= rows; ++r)
                w = std::max(w, ByteLen(cellOf(grid, r, c, true)));
            widths[std::size_t(c)] = RoundUpToTens(w);
            progress.step(rows);
        }
    }
    for (int r = 1; r <= rows; ++r) {
        QString line;
        for (int c = 1; c <= cols; ++c) {
            // Counted before the width test, so that skipped columns also add to the total that
            // progressMaximum promised.
            progress.step();
            if (grid.colWidth(c) <= 0)
                continue;
            const QString text = cellOf(grid, r, c, true);
            line += GridExportCell(text, kind, widths[std::size_t(c)], ByteLen(text));
        }
        file.writeLine(line);
    }
    for (int line = 6; line <= 8; ++line)
        file.writeLine(grid.textLineText(line));
    // The outcome is known only after close, since buffered data may fail to reach the disk until
    // then.
    const bool written = file.close();
    EndProgress();
    if (!written) {
        file.reportFailure(path);
        return false;
    }
    Ui().beep();
    ShowMessageBox(u("引出") + name + u("成功。"), MsgStyle::Information, u(kInfoTitle));
    return true;
}

bool ExportGridWithHeadings(const LedgerGrid& grid, const QString& title, const QString& prefix, int kind,
                            const QString& heading1, const QString& heading2, int year, int period) {
    if (kind < kGridExportFormatted || kind > kGridExportComma)
        return false;
    const QString path =
        askSaveName(title + u("引出为"), kind, GridExportDefaultName(prefix, year, period, kind));
    // A failed dialog has already been reported by askSaveName, so an empty path needs no message
    // here.
    if (path.isEmpty())
        return false;
    GridTextFile file;
    if (!file.open(path)) {
        file.reportFailure(path);
        return false;
    }
    BeginWait();
    BeginProgress(u("引出") + title + u("："), 0, progressMaximum(grid, kind));
    CellProgress progress;
    const int rows = grid.rows();
    const int cols = grid.cols();
    // Widths of the stored texts in GBK bytes, one blank more.
    std::vector<int> widths(std::size_t(cols) + 1, 0);
    if (kind == kGridExportFormatted) {
        for (int c = 1; c <= cols; ++c) {
            int w = 0;
            for (int r = 1; r <= rows; ++r)
                w = std::max(w, ByteLen(cellOf(grid, r, c, false)));
            // The extra 1 keeps a blank before a text that fills its tens exactly: 30 bytes give a
            // width of 31, where the rounding alone gives 30.
            widths[std::size_t(c)] = RoundUpToTens(w) + 1;
            progress.step(rows);
        }
    }
    if (!heading1.isEmpty())
        file.writeLine(heading1);
    if (!heading2.isEmpty())
        file.writeLine(heading2);
    file.writeLine(QStringLiteral(" "));
    for (int r = 1; r <= rows; ++r) {
        QString line;
        for (int c = 1; c <= cols; ++c) {
            progress.step();
            if (grid.colHidden(c) || grid.colWidth(c) == 0)
                continue;
            const QString text = cellOf(grid, r, c, false);
            line += GridExportCell(text, kind, widths[std::size_t(c)], ByteLen(text));
        }
        file.writeLine(line);
    }
    const bool written = file.close();
    // CellProgress may have left the last cells unshown, so the bar is brought to its end here.
    SetProgress(progressMaximum(grid, kind));
    if (!written) {
        // Both ways out after BeginWait must end the hourglass and the bar, since the caller is
        // not left to do it as with WriteGridExportFile.
        EndWait();
        EndProgress();
        file.reportFailure(path);
        return false;
    }
    Ui().beep();
    ShowMessageBox(title + u("输出成功。"), MsgStyle::Information, u(kInfoTitle));
    EndWait();
    EndProgress();
    return true;
}

bool GridTextFile::open(const QString& path) {
    m_file.setFileName(path);
    // Opened without QIODevice::Text, so Qt leaves the CR LF written by writeLine as it is. The
    // failure flag is never cleared, so each file needs a GridTextFile of its own.
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return true;
    m_failed = true;
    // A missing folder or an unusable name reads as a bad path; anything
    // else (a read-only file, no right to the folder) as a file that cannot
    // be opened.
    const QFileInfo info(path);
    m_errorCode = path.trimmed().isEmpty() || !info.absoluteDir().exists() ? DbErrc::InvalidPath : DbErrc::CannotOpen;
    m_errorText = m_file.errorString();
    return false;
}

void GridTextFile::write(const QString& text) {
    if (m_failed || text.isEmpty())
        return;
    const QByteArray bytes = ToGbk(text);
    // Compared with the encoded length, not the character count; a short write counts as a failure
    // just as an error does.
    if (m_file.write(bytes) != bytes.size()) {
        m_failed = true;
        m_errorCode = kWriteFailed;
        m_errorText = m_file.errorString();
    }
}

void GridTextFile::writeLine(const QString& text) {
    write(text + QStringLiteral("\r\n"));
}

bool GridTextFile::close() {
    if (m_file.isOpen()) {
        // QFile buffers its writes, so a full disk may show up only at this flush. After an
        // earlier failure the flush is skipped, which keeps the first error's number and text.
        if (!m_failed && !m_file.flush()) {
            m_failed = true;
            m_errorCode = kWriteFailed;
            m_errorText = m_file.errorString();
        }
        m_file.close();
    }
    return !m_failed;
}

// Has an error to show only after open or close returned false.
void GridTextFile::reportFailure(const QString& path) const {
    SetCurrentError(m_errorCode, m_errorText);
    ReportFileError(path);
}

QString GridExportCell(const QString& text, int kind, int width, int length) {
    switch (kind) {
    case kGridExportTab: return text + QLatin1Char('\t');
    case kGridExportComma: {
        // A cell holding the separator, a quote or a line break is quoted
        // (its quotes doubled), so "1,234.56" or a summary with a comma
        // stays one field.
        static const QString special = QStringLiteral(",\"\r\n");
        if (std::none_of(text.begin(), text.end(), [](QChar ch) { return special.contains(ch); }))
            return text + QLatin1Char(',');
        QString quoted = text;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + quoted + QStringLiteral("\",");
    }
    // Blanks go in front, so the text ends at the column's right edge: width 30 and length 12 give
    // 18 blanks. A text longer than the width is written whole, without blanks.
    default: return QString(std::max(0, width - length), QLatin1Char(' ')) + text;
    }
}

QString GridHeadingText(const QString& text) {
    QString t = text;
    static const QString marks = QStringLiteral("$%+");
    // Strips marks from the end only, several if need be: "A+B$%" becomes "A+B", and a caption
    // made of marks alone becomes empty.
    while (!t.isEmpty() && marks.contains(t.back()))
        t.chop(1);
    return t;
}

}  // namespace qb::common
