/*
 * Answers the form engine's requests for a balance book through hooks set on the printer in the
 * constructor. The before-print hook works out where each record starts in the body rows, and the
 * field hook uses those starts to turn a record and entry into a body row. The format hook
 * remembers the last number of the carried field, and the carry hook repeats it on continuation
 * lines. The owner's own hooks are read when a request comes in, so they can be set after
 * construction but must be in place before run().
 */
#include "books/balances/balance_note_print.h"

#include "common/note_print_fields.h"
#include "common/note_print_setup.h"

namespace qb::books {

BalanceNotePrint::BalanceNotePrint(Db& db, QObject* parent) : QObject(parent), m_db(db) {
    setObjectName(QStringLiteral("BalanceNotePrint"));
    note::NotePrinter* p = &m_printer;
    m_printer.onBeforePrint = [this, p](bool flag, bool& cancel) {
        // Cleared before anything can cancel, so that a carry line does not repeat a number left
        // from an earlier run.
        m_carriedSeen = false;
        const int rows = bodyRows ? bodyRows() : 0;
        common::BeginNotePrint(m_db, *p, flag, cancel, rows, -1);
        if (cancel)
            return;
        m_starts = recordStarts ? recordStarts() : std::vector<int>();
        if (m_starts.empty())
            m_starts.push_back(1);
        if (m_starts.size() > 1) {
            p->setRecordCount(int(m_starts.size()));
            for (std::size_t i = 0; i < m_starts.size(); ++i) {
                // The last record ends at the last body row: starts 1 and 4 with 10 rows give 4 -
                // 1 = 3 and 11 - 4 = 7 entries.
                const int end = i + 1 < m_starts.size() ? m_starts[i + 1] : rows + 1;
                p->setEntryCount(int(i) + 1, end - m_starts[i]);
            }
        }
        note::NoteLayout layout = p->layout();
        layout.carryForward = forwardLines;
        p->setLayout(std::move(layout));
    };
    m_printer.onFieldValue = [this, p](const QString& name, int record, int entry, QString& value) {
        if (name.trimmed().isEmpty())
            return;
        value = name;
        if (common::FillStandardNoteField(m_db, *p, name, record, entry, value, periodText))
            return;
        // Totals print on the last sheet of their record only.
        if (blankEarlierTotals && name.left(5).compare(QLatin1String("total"), Qt::CaseInsensitive) == 0 &&
            record >= 1 && record <= p->recordCount() &&
            p->runtimeValue(QStringLiteral("NoteNoInRcd")) != p->runtimeValue(QStringLiteral("NotesInRcd"))) {
            value = QString();
            return;
        }
        if (!answer)
            return;
        // Entries count from the record's first body row; a field of the
        // sheet's head reads that row.
        const int start = record >= 1 && std::size_t(record) <= m_starts.size() ? m_starts[std::size_t(record) - 1] : 1;
        // With starts 1 and 4, entry 3 of record 2 is body row 4 + 3 - 1 = 6; entry 0 is raised to
        // 1 and reads row 4.
        if (const std::optional<QString> v = answer(name, start + qMax(entry, 1) - 1))
            value = *v;
    };
    m_printer.onFormatValue = [this](const QString& name, double number, const QString& format, QString& value) {
        common::FormatNoteValue(name, number, format, value);
        if (!carriedField.isEmpty() && name.compare(carriedField, Qt::CaseInsensitive) == 0) {
            // The raw number is kept with its format because the carry line formats it again by
            // the plain formatter.
            m_carriedFormat = format;
            m_carriedValue = number;
            m_carriedSeen = true;
        }
    };
    m_printer.onCarryValue = [this](const QString& name, int record, bool carryIn, int rows, QString& value) {
        if (name.compare(carryTextField, Qt::CaseInsensitive) == 0) {
            value = carryIn ? QStringLiteral("承前页") : QStringLiteral("过次页");
            return;
        }
        if (carryAnswer)
            if (const std::optional<QString> v = carryAnswer(name, record, carryIn, rows))
                value = *v;
        // Comes after carryAnswer, so a remembered number takes precedence over its answer.
        const bool carried = carriedNames.isEmpty() ? name.compare(carriedField, Qt::CaseInsensitive) == 0
                                                    : carriedNames.contains(name, Qt::CaseInsensitive);
        if (m_carriedSeen && !carriedField.isEmpty() && carried)
            common::FormatNoteValuePlain(name, m_carriedValue, m_carriedFormat, value);
    };
}

bool BalanceNotePrint::run(int printAction) {
    return common::RunNoteAction(m_db, m_printer, printAction);
}

}  // namespace qb::books
