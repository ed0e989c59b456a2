/*
 * Shared pieces for the contact windows: the setup and log ids handed to the book window code, the
 * transfer of a screen grid's look to its print grid, the choice and typing of exported cells, and
 * the OK/Cancel row. Grid columns and text lines count from 1 throughout.
 */
#include "contacts/contact_windows.h"

#include "common/export/export_protocol.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/money.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

namespace qb::contacts {

books::BookWindowSetup ContactWindowSetup(const QString& windowName, books::BookPrintRight printRight,
                                          const books::BookLogIds& log, const QString& exportCaption) {
    books::BookWindowSetup s;
    s.windowName = windowName;
    s.printRight = printRight;
    s.log = log;
    // These windows offer neither a cover nor a note print; the other tools keep their defaults.
    s.tools.cover = false;
    s.tools.notePrint = false;
    s.exportCaption = exportCaption;
    return s;
}

books::BookLogIds ContactWindowLog(const QString& print, const QString& pageSetup, const QString& titleFont,
                                   const QString& font) {
    books::BookLogIds log;
    log.print = print;
    log.pageSetup = pageSetup;
    log.titleFont = titleFont;
    log.font = font;
    // No cover tool, so its four log ids stay empty.
    log.coverPrint = log.coverPreview = log.coverTitleFont = log.coverFont = QString();
    return log;
}

// A number column's "12.50" is stored as Money. Blank text, or text that does not parse, is stored
// as text, so an empty cell does not turn into an amount.
void SetExportCell(common::ColData& data, int column, const QString& text, bool number) {
    if (number && !text.trimmed().isEmpty()) {
        if (auto m = Money::parse(text)) {
            data.setValue(column, *m);
            return;
        }
    }
    data.setValue(column, text);
}

// The print grid needs at least as many columns as the screen grid. Frozen columns are copied only
// on request.
void CopyScreenToPrintGrid(const LedgerGrid& screen, LedgerGrid& print, const QString& name, bool frozen) {
    for (int c = 1; c <= screen.cols(); ++c) {
        print.setColWidth(c, screen.colWidth(c));
        print.setColHidden(c, screen.colHidden(c));
    }
    if (frozen)
        print.setFrozenCols(screen.frozenCols());
    print.setBodyFont(screen.bodyFont());
    print.setLedgerName(name);
    for (int line = 1; line <= 5; ++line)
        print.setTextLineText(line, screen.textLineText(line));
    print.setTextLineFont(1, screen.textLineFont(1));
    // The row count is set before the reload, which works on the new number of rows.
    print.setRows(screen.rows());
    print.reloadRows();
}

// With widths 50, 0 and 80 and column 3 hidden, the result is {1}.
std::vector<int> ExportedColumns(const LedgerGrid& grid) {
    std::vector<int> columns;
    for (int c = 1; c <= grid.cols(); ++c)
        if (!grid.colHidden(c) && grid.colWidth(c) > 0)
            columns.push_back(c);
    return columns;
}

// The dialog owns the buttons. Nothing is connected here, so the caller must connect both.
OkCancelRow AddOkCancelRow(QDialog& dialog, QBoxLayout& layout) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    OkCancelRow b;
    b.ok = new QPushButton(QStringLiteral("确定"), &dialog);
    b.ok->setObjectName(QStringLiteral("btnOK"));
    b.ok->setDefault(true);
    b.cancel = new QPushButton(QStringLiteral("取消"), &dialog);
    b.cancel->setObjectName(QStringLiteral("btnCancel"));
    b.cancel->setAutoDefault(false);
    row->addWidget(b.ok);
    row->addWidget(b.cancel);
    layout.addLayout(row);
    return b;
}

}  // namespace qb::contacts
