/*
 * Has the unzip program print the workbook's first sheet and reads its XML into one string list
 * per row element.
 */
#include "tests/support/xlsx_sheet.h"

#include <QProcess>
#include <QXmlStreamReader>

namespace qb::test {

std::vector<QStringList> ReadSheet(const QString& xlsx) {
    QProcess unzip;
    unzip.start("unzip", {"-p", xlsx, "xl/worksheets/sheet1.xml"});
    unzip.waitForFinished();
    QXmlStreamReader xml(unzip.readAllStandardOutput());
    std::vector<QStringList> rows;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("row"))
            rows.emplace_back();
        else if (xml.isStartElement() && (xml.name() == QLatin1String("t") || xml.name() == QLatin1String("v")))
            rows.back() << xml.readElementText();
    }
    return rows;
}

}  // namespace qb::test
