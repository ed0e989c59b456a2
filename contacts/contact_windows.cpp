#include "contacts/contact_windows.h"

#include "common/export/export_protocol.h"
#include "platform/money.h"

namespace qb::contacts {

books::BookWindowSetup ContactWindowSetup(const QString& windowName, books::BookPrintRight printRight,
                                          const books::BookLogIds& log, const QString& exportCaption) {
    books::BookWindowSetup s;
    s.windowName = windowName;
    s.printRight = printRight;
    s.log = log;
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
    log.coverPrint = log.coverPreview = log.coverTitleFont = log.coverFont = QString();
    return log;
}

void SetExportCell(common::ColData& data, int column, const QString& text, bool number) {
    if (number && !text.trimmed().isEmpty()) {
        if (auto m = Money::parse(text)) {
            data.setValue(column, *m);
            return;
        }
    }
    data.setValue(column, text);
}

}  // namespace qb::contacts
