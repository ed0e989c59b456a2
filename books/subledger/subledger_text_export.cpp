/*
 * Writes the detail ledger to a text file, either the page on screen through the common grid
 * writer or the whole print grid here. The print grid is walked row by row, and the scratch table
 * tells which account and item a row belongs to, so that a heading block can go in where they
 * change. This needs the print grid to hold the window's lines in FRID order, starting right below
 * its heading rows.
 */
#include "books/subledger/subledger_text_export.h"

#include "books/subledger/subledger_print.h"
#include "common/export/grid_text_export.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/ui_service.h"
#include "platform/current_error.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace qb::books {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Used both for measuring and for writing, so that column widths fit the text that goes out.
// Heading rows take the raw cell text, ledger rows the text as displayed.
QString cellOf(const LedgerGrid& grid, int row, int col) {
    if (row <= grid.fixedRows())
        return common::GridHeadingText(grid.cellText(row, col));
    return grid.displayText(row, col);
}

}  // namespace

bool WriteSubLedgerPagesText(const SubLedgerTextSource& source, const QString& path, int kind) {
    // An incomplete source or a kind out of range ends here without a message, before the file is
    // opened.
    if (!source.printGrid || !source.set || !source.scratch || !source.filter || kind < common::kGridExportFormatted ||
        kind > common::kGridExportComma)
        return false;
    const LedgerGrid& grid = *source.printGrid;
    common::GridTextFile file;
    if (!file.open(path)) {
        file.reportFailure(path);
        return false;
    }
    common::BeginWait();
    const int rows = grid.rows();
    const int cols = grid.cols();
    // The product is taken in 64 bits, as rows times columns may exceed 32; the clamp also gives
    // an empty grid a range of at least 1.
    const std::int64_t cells = std::int64_t(rows) * cols * (kind == common::kGridExportFormatted ? 2 : 1);
    common::BeginProgress(u("引出明细账："), 0, std::int32_t(std::clamp<std::int64_t>(cells, 1, INT32_MAX)));

    // Widths in characters over every column.
    std::vector<int> widths(std::size_t(cols) + 1, 0);
    // Only the formatted kind pads, so the other kinds skip this extra pass and leave the widths
    // at 0. A widest cell of 23 characters gives a column of 30. Columns count from 1, hence the
    // spare entry at index 0.
    if (kind == common::kGridExportFormatted) {
        for (int c = 1; c <= cols; ++c) {
            int w = 0;
            for (int r = 1; r <= rows; ++r)
                w = std::max(w, int(cellOf(grid, r, c).size()));
            widths[std::size_t(c)] = common::RoundUpToTens(w);
        }
    }

    // A failed prepare does not stop the export: the rows are then written without heading blocks.
    auto seek = source.scratch->prepare(
        QStringLiteral("SELECT FAcctID, FClsID, FObjID FROM GLSubLdg WHERE FUID = ? AND FRID = ?"));
    const bool withItem = source.filter->detail && source.filter->includeItems;
    std::optional<std::pair<QString, QString>> heading;  // account and item of the last heading block
    std::int64_t done = 0;
    for (int r = 1; r <= rows; ++r) {
        const std::int64_t rid = std::int64_t(r) - grid.fixedRows() - 1;
        if (seek && rid >= 0) {
            seek->bindAll({Value(source.key), Value(rid)});
            auto found = seek->next();
            if (found && *found) {
                const QString acct = seek->getText(0);
                const std::int32_t cls = std::int32_t(seek->getInt(1));
                // A line without an item counts as "*", the mark SubLedgerAccountText leaves out
                // of the heading.
                const QString obj = seek->isNull(2) ? QStringLiteral("*") : seek->getText(2);
                // Compared without case, as the NOCASE columns of the table do. Before the first
                // block the heading is unset, so the first line found always gets one.
                const bool same = heading && heading->first.compare(acct, Qt::CaseInsensitive) == 0 &&
                                  heading->second.compare(obj, Qt::CaseInsensitive) == 0;
                if (!same) {
                    heading = std::make_pair(acct, obj);
                    file.writeLine();
                    file.writeLine();
                    file.writeLine(SubLedgerBookText(*source.set, acct));
                    file.writeLine(u("明细科目：") +
                                   SubLedgerAccountText(*source.set, acct, cls, obj, withItem, false) +
                                   QLatin1Char('|') + source.currencyLabel);
                    file.writeLine();
                }
            }
            // The statement is used again for the next row and must be reset before new values are
            // bound.
            seek->reset();
            // A row that cannot be read gets no heading; the rows still go out.
            ClearCurrentError();
        }
        QString line;
        for (int c = 1; c <= cols; ++c) {
            if (grid.colHidden(c))
                continue;
            const QString text = cellOf(grid, r, c);
            line += common::GridExportCell(text, kind, widths[std::size_t(c)], int(text.size()));
        }
        file.writeLine(line);
        done += cols;
        if (r % 256 == 0)
            common::SetProgress(std::int32_t(std::min<std::int64_t>(done, INT32_MAX)));
    }
    // Single lines are not checked in the loop; the result of close decides between success and
    // failure. Progress and hourglass end before either message is shown.
    const bool written = file.close();
    common::EndProgress();
    common::EndWait();
    if (!written) {
        file.reportFailure(path);
        return false;
    }
    common::Ui().beep();
    common::ShowMessageBox(u("引出明细账成功。"), common::MsgStyle::Information, u("信息提示"));
    return true;
}

bool ExportSubLedgerText(const SubLedgerTextSource& source, int kind, bool allPages) {
    const QString path = common::AskExportFileName(kind, source.year, source.endPeriod, QStringLiteral("Subldg"));
    // An empty name means the user cancelled, so nothing is written and no error is shown.
    if (path.trimmed().isEmpty())
        return false;
    if (allPages)
        return WriteSubLedgerPagesText(source, path, kind);
    if (!source.screenGrid)
        return false;
    const bool written = common::WriteGridExportFile(*source.screenGrid, path, kind, QStringLiteral("Subldg"));
    // The grid writer leaves its hourglass to the caller.
    common::EndWait();
    return written;
}

}  // namespace qb::books
