/*
 * Supplies the text of form fields and then its format, both through the in-out parameter value. A
 * field name is tried against the common placeholders first, which draw on the clock, the session,
 * GLPref and the printer's runtime values; in voucher lists the other names go to the window's
 * cell callback. Formatting is a separate step that parses the text already in value and rewrites
 * it.
 */
#include "common/note_print_fields.h"

#include "common/app_session.h"
#include "common/china_number.h"
#include "platform/current_error.h"
#include "platform/note_print/note_printer.h"
#include "platform/sql/db.h"
#include "platform/text/gbk_text.h"
#include "platform/text/vb_format.h"

#include <QDate>

namespace qb::common {

namespace {

// The column name is pasted into the SQL, so pass fixed literals only. A failed read gives an
// empty text and clears the error, which keeps it out of later reports.
QString PrefText(Db& db, const char* column) {
    auto v = db.scalar(QStringLiteral("SELECT %1 FROM GLPref").arg(QString::fromLatin1(column)));
    if (!v) {
        ClearCurrentError();
        return QString();
    }
    return v->toText();
}

bool RecordKnown(const note::NotePrinter& printer, int record) {
    return record >= 1 && record <= printer.recordCount();
}

// Numbers as the fields carry them: "1,234.50", "-3", " 0.5 ".
bool NumberOf(const QString& text, double* out) {
    QString t = text.trimmed();
    // Commas are dropped wherever they stand: "1,234.50" reads as 1234.5, and "1,2" as 12.
    t.remove(u',');
    if (t.isEmpty())
        return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (ok && out)
        *out = v;
    return ok;
}

// The order of the cases matters: text and dates leave first, then zero becomes blank under every
// format, so neither the capitals nor the percent branch meets a zero.
void Format(const QString& format, QString& value, bool percentPlain) {
    const QString s = value;
    double number = 0;
    if (!NumberOf(s, &number)) {
        // A text is shown as it is, a date in the format's date pattern.
        const QDate date = QDate::fromString(s.trimmed(), Qt::ISODate);
        value = date.isValid() && !format.isEmpty() ? VbFormatDate(date, format) : s;
        return;
    }
    if (number == 0) {
        value = QString();
        return;
    }
    if (format.compare(QLatin1String("CHINAFormat"), Qt::CaseInsensitive) == 0) {
        value = ChineseCapitalAmount(number);
        return;
    }
    if (!format.endsWith(u'%')) {
        value = VbFormat(number, format);
        return;
    }
    if (percentPlain) {
        // Puts back the text as it came, spaces and commas included.
        value = s;
        return;
    }
    value = VbFormat(number, format);
    // The sign is cut from the result and not from the format, because the "%" in the format is
    // what makes VbFormat multiply by 100; "0.00" alone would turn 0.5 into 0.50.
    if (value.endsWith(u'%'))
        value.chop(1);
}

}  // namespace

// On false the value is untouched, so the caller can go on with its own lookup.
bool FillStandardNoteField(Db& db, const note::NotePrinter& printer, const QString& name, int record,
                           std::int32_t entry, QString& value, const QString& periodText) {
    const QString key = name.trimmed().toUpper();
    const QDate today = QDate::currentDate();
    auto runtime = [&](const char* which) { return printer.runtimeValue(QString::fromLatin1(which)).toString(); };
    if (key == QLatin1String("CURDATE"))
        value = today.toString(QStringLiteral("yyyy年MM月dd日"));
    else if (key == QLatin1String("NOTENAME"))
        value = printer.layoutName();
    else if (key == QLatin1String("NOTENO"))
        value = runtime("PageNo");
    else if (key == QLatin1String("PAGECOUNT"))
        value = runtime("PageCount");
    else if (key == QLatin1String("TOTALNOTE")) {
        if (RecordKnown(printer, record))
            value = runtime("NotesInRcd");
    } else if (key == QLatin1String("ENTRIES"))
        value = QString::number(printer.entryCount(record));
    else if (key == QLatin1String("ENTRYID"))
        value = QString::number(entry);
    else if (key == QLatin1String("COMPANYNAME"))
        value = PrefText(db, "FCompany");
    else if (key == QLatin1String("CURYEAR"))
        value = QString::number(today.year());
    else if (key == QLatin1String("CURMONTH"))
        value = QString::number(today.month());
    else if (key == QLatin1String("CURDAY"))
        value = QString::number(today.day());
    else if (key == QLatin1String("CURPERIOD"))
        value = PrefText(db, "FCurrPeriod");
    else if (key == QLatin1String("NOTEMAKER"))
        value = CurrentSession.userName;
    else if (key == QLatin1String("FILTERPERIOD"))
        value = periodText;
    else if (key == QLatin1String("PAGENO")) {
        if (RecordKnown(printer, record))
            value = runtime("NoteNoInRcd") + u'/' + runtime("NotesInRcd");
    } else
        return false;
    return true;
}

void FillGridNoteField(Db& db, const note::NotePrinter& printer, const VoucherCellText& cellText,
                       const QString& name, int record, std::int32_t entry, QString& value) {
    if (name.trimmed().isEmpty())
        return;
    // The name itself is the starting value and stays in the field when nothing below replaces it,
    // as when no cellText is set.
    value = name;
    if (FillStandardNoteField(db, printer, name, record, entry, value))
        return;
    // Totals print only on the last sheet of a record.
    if (LeftBytes(name, 5).compare(QLatin1String("total"), Qt::CaseInsensitive) == 0 &&
        RecordKnown(printer, record) &&
        printer.runtimeValue(QStringLiteral("NoteNoInRcd")) != printer.runtimeValue(QStringLiteral("NotesInRcd"))) {
        // On sheet 1 of 3 a field such as "TotalDebit" is blanked here; on sheet 3 of 3 the two
        // values agree and the callback fills it.
        value = QString();
        return;
    }
    // The engine counts from 1 and the callback from 0, so record 1, entry 1 asks for voucher 0,
    // entry 0.
    if (cellText)
        value = cellText(record - 1, name, entry - 1);
}

// Only the text in value is formatted; the name and number parameters are ignored.
void FormatNoteValue(const QString&, double, const QString& format, QString& value) {
    Format(format, value, false);
}

void FormatNoteValuePlain(const QString&, double, const QString& format, QString& value) {
    Format(format, value, true);
}

}  // namespace qb::common
