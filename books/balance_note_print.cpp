/*
 * Feeds a note printer from callbacks that the owning book supplies. The constructor hooks four
 * printer events: the start of a print counts the body rows and sets the carry-forward lines, then
 * fields are filled by name, amounts formatted and carry rows written. Formatting and carrying
 * share state: the last formatted amount of the carried field is what a carry row shows.
 */
#include "books/balance_note_print.h"

#include "common/note_print_fields.h"
#include "common/note_print_setup.h"

namespace qb::books {

BalanceNotePrint::BalanceNotePrint(Db& db, QObject* parent) : QObject(parent), m_db(db) {
    setObjectName(QStringLiteral("BalanceNotePrint"));
    note::NotePrinter* p = &m_printer;
    m_printer.onBeforePrint = [this, p](bool flag, bool& cancel) {
        // Without this reset, a second print could carry in the closing amount of the one before.
        m_carriedSeen = false;
        const int rows = bodyRows ? bodyRows() : 0;
        common::BeginNotePrint(m_db, *p, flag, cancel, rows, -1);
        if (cancel)
            return;
        note::NoteLayout layout = p->layout();
        layout.carryForward = forwardLines;
        p->setLayout(std::move(layout));
    };
    m_printer.onFieldValue = [this, p](const QString& name, int record, int entry, QString& value) {
        if (name.trimmed().isEmpty())
            return;
        // The field's own name is the fallback text when nothing below supplies a value.
        value = name;
        if (common::FillStandardNoteField(m_db, *p, name, record, entry, value, periodText))
            return;
        // Totals print on the last sheet of their record only.
        if (blankEarlierTotals && name.left(5).compare(QLatin1String("total"), Qt::CaseInsensitive) == 0 &&
            record >= 1 && record <= p->recordCount() &&
            p->runtimeValue(QStringLiteral("NoteNoInRcd")) != p->runtimeValue(QStringLiteral("NotesInRcd"))) {
            // With NoteNoInRcd 1 and NotesInRcd 3 the total is blanked; at 3 and 3 it goes on to
            // `answer`.
            value = QString();
            return;
        }
        if (!answer)
            return;
        // A field of the sheet's head reads the first body row.
        if (const std::optional<QString> v = answer(name, entry >= 1 ? entry : 1))
            value = *v;
    };
    m_printer.onFormatValue = [this](const QString& name, double number, const QString& format, QString& value) {
        common::FormatNoteValue(name, number, format, value);
        if (!carriedField.isEmpty() && name.compare(carriedField, Qt::CaseInsensitive) == 0) {
            // Each formatted amount replaces the one before, so format and number stay a pair.
            m_carriedFormat = format;
            m_carriedValue = number;
            m_carriedSeen = true;
        }
    };
    m_printer.onCarryValue = [this](const QString& name, int, bool carryIn, int, QString& value) {
        if (name.compare(QLatin1String("EXP"), Qt::CaseInsensitive) == 0)
            value = carryIn ? QStringLiteral("承前页") : QStringLiteral("过次页");
        else if (m_carriedSeen && !carriedField.isEmpty() && name.compare(carriedField, Qt::CaseInsensitive) == 0)
            common::FormatNoteValuePlain(name, m_carriedValue, m_carriedFormat, value);
    };
}

bool BalanceNotePrint::run(int printAction) {
    return common::RunNoteAction(m_db, m_printer, printAction);
}

}  // namespace qb::books
