/*
 * Pages records over sheets and lays a sheet out as positioned texts and lines. A print runs from
 * runAction through beginPrint, where the handler may load the layout and set the counts, to
 * paginate and then DeliverNotes, which asks back for one sheet at a time through layoutNote. The
 * paged sheets in m_sheets are what joins these steps, so layout and counts must be settled before
 * paging. m_current names the sheet in work for handlers that ask runtimeValue, and m_outOfMemory
 * carries a failure from painting back to runAction.
 */
#include "platform/note_print/note_printer.h"

#include "platform/current_error.h"
#include "platform/ledger_grid/print_engine.h"
#include "platform/note_print/note_print_host.h"

#include <cmath>
#include <new>

namespace qb::note {

QString LaidOutNote::field(const QString& name, int slot) const {
    // The first match wins, so with slot -1 a detail field gives its topmost printed row.
    for (size_t i = 0; i < page.texts.size() && i < fieldOf.size(); ++i) {
        if (fieldOf[i].compare(name, Qt::CaseInsensitive) == 0 && (slot < 0 || page.texts[i].slot == slot))
            return page.texts[i].text;
    }
    return QString();
}

NotePrinter::NotePrinter() = default;

bool NotePrinter::loadLayout(const QString& path) {
    auto layout = ReadNoteLayoutFile(path);
    if (!layout) {
        // Why (the line named) for the error report that follows.
        SetCurrentError(layout.error());
        releaseLayout();
        return false;
    }
    setLayout(std::move(*layout));
    return true;
}

void NotePrinter::setLayout(NoteLayout layout) {
    m_layout = std::move(layout);
    m_loaded = true;
    // The selection holds indexes into the old layout's objects, which would point at other
    // objects or past the end of the new list.
    m_selected.clear();
}

void NotePrinter::releaseLayout() {
    m_layout = NoteLayout{};
    m_loaded = false;
    m_selected.clear();
}

void NotePrinter::setRecordCount(int n) {
    // A negative count is taken as 0, and all records start with no entries, so this must be
    // called before setEntryCount.
    m_entries.assign(size_t(qMax(0, n)), 0);
}

void NotePrinter::setEntryCount(int record, int n) {
    // A record outside 1 to recordCount() is ignored; the list does not grow.
    if (record >= 1 && record <= recordCount())
        m_entries[size_t(record - 1)] = qMax(0, n);
}

int NotePrinter::entryCount(int record) const {
    return record >= 1 && record <= recordCount() ? m_entries[size_t(record - 1)] : 0;
}

int NotePrinter::selectObjects(const QString& property, const QVariant& value) {
    // Each call replaces the former selection. A property other than Type and Name matches
    // nothing, which leaves the selection empty and returns 0.
    m_selected.clear();
    for (size_t i = 0; i < m_layout.objects.size(); ++i) {
        const NoteObject& o = m_layout.objects[i];
        bool match = false;
        if (property.compare(QLatin1String("Type"), Qt::CaseInsensitive) == 0)
            match = o.type == value.toInt();
        else if (property.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0)
            match = o.name.compare(value.toString(), Qt::CaseInsensitive) == 0;
        if (match)
            m_selected.push_back(int(i));
    }
    return int(m_selected.size());
}

void NotePrinter::setSelectedProperty(const QString& property, const QVariant& value) {
    if (property.compare(QLatin1String("PrintVisible"), Qt::CaseInsensitive) != 0)
        return;
    // Changes the loaded layout itself, so the setting lasts over later prints until a layout is
    // set or released.
    for (int i : m_selected)
        m_layout.objects[size_t(i)].printVisible = value.toBool();
}

QVariant NotePrinter::runtimeValue(const QString& name) const {
    // m_current is -1 except while layoutSheet runs, so handlers get values here only during the
    // laying out of a sheet.
    if (m_current < 0 || m_current >= pageCount())
        return QVariant();
    const NoteSheet& s = m_sheets[size_t(m_current)];
    if (name.compare(QLatin1String("PageNo"), Qt::CaseInsensitive) == 0)
        return m_current + 1;
    if (name.compare(QLatin1String("PageCount"), Qt::CaseInsensitive) == 0)
        return pageCount();
    if (name.compare(QLatin1String("NoteNoInRcd"), Qt::CaseInsensitive) == 0)
        return s.noteInRecord;
    if (name.compare(QLatin1String("NotesInRcd"), Qt::CaseInsensitive) == 0)
        return s.notesInRecord;
    return QVariant();
}

// Every record takes at least one sheet, so a record without entries still
// prints its head.  With carry rows, a sheet continued from the one before
// gives its first detail row to "承前页" and a sheet continued on the next
// its last one to "过次页"; a layout of fewer than three rows has no room for
// them and pages without.
void NotePrinter::paginate() {
    m_sheets.clear();
    const int rows = qMax(1, m_layout.detailRows);
    // Three rows are the least that work: a middle sheet needs one for carry-in, one for carry-out
    // and one for an entry. With two it would hold no entry, start would not move and the loop
    // below would never end.
    const bool carry = m_layout.carryForward && rows >= 3;
    for (int r = 1; r <= recordCount(); ++r) {
        const int n = entryCount(r);
        const size_t first = m_sheets.size();
        int start = 0;
        bool continued = false;
        // With 5 rows, carry and 12 entries: the first sheet takes 4 and a carry-out; the second
        // has room for 4 after its carry-in and takes 3; the third takes 3; the last takes the
        // remaining 2. Without carry the sheets hold 5, 5 and 2.
        do {
            NoteSheet s;
            s.record = r;
            s.firstEntry = start;
            s.carryIn = carry && continued;
            const int room = rows - (s.carryIn ? 1 : 0);
            // The carry-out row is given up only when the rest does not fit, so a record that
            // exactly fills its sheet gets no needless second one.
            if (n - start <= room) {
                s.entries = n - start;
            } else {
                s.entries = carry ? room - 1 : room;
                s.carryOut = carry;
            }
            start += s.entries;
            continued = true;
            m_sheets.push_back(s);
        } while (start < n);
        const int notes = int(m_sheets.size() - first);
        // The number of sheets is known only once the record is used up, so it is filled in
        // afterwards.
        for (int k = 0; k < notes; ++k) {
            m_sheets[first + size_t(k)].noteInRecord = k + 1;
            m_sheets[first + size_t(k)].notesInRecord = notes;
        }
    }
}

bool NotePrinter::beginPrint(bool flag) {
    m_sheets.clear();
    m_outOfMemory = false;
    bool cancel = false;
    // Must come before the test of m_loaded and before paging, because the handler may load the
    // layout and set the counts. The old sheets are already gone, so a cancelled print leaves
    // none.
    if (onBeforePrint)
        onBeforePrint(flag, cancel);
    if (cancel || !m_loaded)
        return false;
    paginate();
    return !m_sheets.empty();
}

QSizeF NotePrinter::paperSize() const {
    // A width of 2100 gives about 11905.5 twips. The layout stores portrait sizes, so landscape
    // swaps the sides here.
    QSizeF size(m_layout.paperWidth * kTwipsPerTenthMm, m_layout.paperHeight * kTwipsPerTenthMm);
    return m_layout.landscape ? size.transposed() : size;
}

namespace {

// Thousands commas are dropped, so "1,234.50" gives 1234.5. Empty text or a word leaves *out
// untouched, and callers that start from 0 then pass 0 on.
bool IsNumberText(const QString& text, double* out) {
    QString t = text.trimmed();
    t.remove(u',');
    if (t.isEmpty())
        return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (ok && out)
        *out = v;
    return ok && std::isfinite(v);
}

Qt::Alignment AlignOf(NoteAlign a) {
    const Qt::Alignment h = a == NoteAlign::Center ? Qt::AlignHCenter
                            : a == NoteAlign::Right ? Qt::AlignRight
                                                    : Qt::AlignLeft;
    return h | Qt::AlignVCenter;
}

}  // namespace

QString NotePrinter::fieldValue(const NoteObject& o, const NoteSheet& s, int entry) const {
    QString value;
    if (onFieldValue)
        onFieldValue(o.name, s.record, entry, value);
    // The formatter runs even on an empty value, with number 0, and may replace the text. Without
    // a handler the value stays as onFieldValue gave it.
    if (!o.format.isEmpty() && onFormatValue) {
        double number = 0;
        IsNumberText(value, &number);
        onFormatValue(o.name, number, o.format, value);
    }
    return value;
}

QString NotePrinter::carryValue(const NoteObject& o, const NoteSheet& s, bool carryIn) const {
    QString value;
    // Entries of the record printed before the carry row. For a sheet with firstEntry 4 and 3
    // entries this is 4 at carry-in and 7 at carry-out. The carry-out of one sheet and the
    // carry-in of the next get the same number, so both can show the same total.
    const int rows = carryIn ? s.firstEntry : s.firstEntry + s.entries;
    if (onCarryValue)
        onCarryValue(o.name, s.record, carryIn, rows, value);
    // Unlike fieldValue, an empty carry value is not formatted, so a column without a total does
    // not turn into a formatted zero.
    if (!o.format.isEmpty() && onFormatValue && !value.isEmpty()) {
        double number = 0;
        IsNumberText(value, &number);
        onFormatValue(o.name, number, o.format, value);
    }
    return value;
}

LaidOutNote NotePrinter::layoutNote(int index) const {
    if (index < 0 || index >= pageCount())
        return {};
    // Called from the print host's painting, where nothing may be thrown: a
    // sheet the memory does not suffice for comes out blank and is told.
    try {
        return layoutSheet(index);
    } catch (const std::bad_alloc&) {
        // Only noted here; runAction looks at it after the print. The blank sheet keeps its number
        // and paper size, so the page sequence is not disturbed.
        m_outOfMemory = true;
        LaidOutNote blank;
        blank.page.number = m_sheets[size_t(index)].noteInRecord;
        blank.page.sequence = index + 1;
        blank.page.paper = paperSize();
        return blank;
    }
}

LaidOutNote NotePrinter::layoutSheet(int index) const {
    LaidOutNote out;
    const NoteSheet& s = m_sheets[size_t(index)];
    // Puts m_current back on every way out, an exception included. The former value is restored
    // rather than -1, so a handler that lays out another sheet does not disturb the one in work.
    struct Restore {
        int& current;
        int saved;
        ~Restore() { current = saved; }
    } restore{m_current, m_current};
    m_current = index;

    LedgerPage& page = out.page;
    page.number = s.noteInRecord;
    page.sequence = index + 1;
    page.paper = paperSize();
    // Entries are counted from 1 on the page: firstEntry 4 with 3 entries gives rows 5 to 7. A
    // sheet without entries gives 0 and 0.
    page.firstRow = s.entries > 0 ? s.firstEntry + 1 : 0;
    page.lastRow = s.firstEntry + s.entries;
    const double k = kTwipsPerTenthMm;
    const double dx = m_leftOffset;
    const double dy = m_topOffset;
    const int rows = qMax(1, m_layout.detailRows);

    auto fontOf = [&](const NoteObject& o) {
        QFont f(o.font.isEmpty() ? m_layout.defaultFont : o.font);
        // The object's size goes first, then the layout's, then 10 points, so the font never gets
        // a size of zero.
        f.setPointSizeF(o.size > 0 ? o.size : (m_layout.defaultSize > 0 ? m_layout.defaultSize : 10));
        f.setBold(o.bold);
        f.setItalic(o.italic);
        return f;
    };
    auto addText = [&](const NoteObject& o, double rowShift, const QString& text, const QString& field, int slot,
                       int row, int carry) {
        // An empty text leaves no entry at all. The two lists are filled together below and must
        // stay parallel, since LaidOutNote::field pairs them by index.
        if (text.isEmpty())
            return;
        LedgerPageText t;
        // Offsets and row shift are added in tenths of a millimetre before scaling. With x 100 and
        // a left offset of 5, the text starts at 105 tenths, about 595 twips.
        t.rect = QRectF((o.x + dx) * k, (o.y + rowShift + dy) * k, o.w * k, o.h * k);
        t.text = text;
        t.font = fontOf(o);
        t.align = int(AlignOf(o.align));
        t.slot = slot;
        t.row = row;
        t.carry = carry;
        page.texts.push_back(std::move(t));
        out.fieldOf.push_back(field);
    };

    // The detail rows the sheet fills: its entries and its carry rows.
    const int used = qMin(rows, s.entries + (s.carryIn ? 1 : 0) + (s.carryOut ? 1 : 0));
    for (int i = 0; i < int(m_layout.objects.size()); ++i) {
        const NoteObject& o = m_layout.objects[size_t(i)];
        if (!o.printVisible)
            continue;
        // The form's own lines and captions draw its whole table; fields and
        // fixed texts go on the rows the sheet fills.
        const int repeats = !o.detail ? 1 : o.type == ObjectType::Form ? rows : used;
        // With 10 detail rows and 4 entries on the sheet, a detail caption of type Form is drawn
        // 10 times and a detail field 4 times.
        for (int slot = 0; slot < repeats; ++slot) {
            const double shift = o.detail ? slot * m_layout.rowPitch : 0;
            if (o.line) {
                // Both ends move by the same shift, so a line keeps its slope and length on each
                // row.
                const QLineF line((o.x + dx) * k, (o.y + shift + dy) * k, (o.x2 + dx) * k, (o.y2 + shift + dy) * k);
                (o.dotted ? page.dottedLines : page.lines).push_back(line);
                continue;
            }
            if (o.type != ObjectType::Field) {
                addText(o, shift, o.text, QString(), o.detail ? slot : -1, 0, 0);
                continue;
            }
            if (!o.detail) {
                // Head fields take the sheet's first entry. For a record without entries the
                // handlers are still asked, with entry 1.
                const int entry = s.entries > 0 ? s.firstEntry + 1 : qMax(1, s.firstEntry);
                addText(o, 0, fieldValue(o, s, entry), o.name, -1, 0, 0);
                continue;
            }
            // Detail rows: the carry-in row, the sheet's entries, the
            // carry-out row on the last row; rows beyond stay blank.
            const int lead = s.carryIn ? 1 : 0;
            // A sheet with a carry-out row is full: its entries and carry rows add up to all the
            // rows, so the loop does reach slot rows - 1.
            if (s.carryIn && slot == 0) {
                addText(o, shift, carryValue(o, s, true), o.name, slot, 0, CarryRow::In);
            } else if (s.carryOut && slot == rows - 1) {
                addText(o, shift, carryValue(o, s, false), o.name, slot, 0, CarryRow::Out);
            } else if (slot - lead < s.entries) {
                // With a carry-in row, firstEntry 4 and slot 1 this is 4 + (1 - 1) + 1 = 5, the
                // fifth entry of the record.
                const int entry = s.firstEntry + (slot - lead) + 1;
                addText(o, shift, fieldValue(o, s, entry), o.name, slot, entry, 0);
            }
        }
    }
    page.bodyLines = s.entries + (s.carryIn ? 1 : 0) + (s.carryOut ? 1 : 0);
    return out;
}

bool NotePrinter::runAction(int code) {
    if (code == NoteAction::Setup) {
        const QByteArray saved = CurrentPrintSetting();
        if (!m_printSetting.isEmpty())
            SetCurrentPrintSetting(m_printSetting);
        // The dialog is run with the engine's setting as the current one. The accepted setting has
        // to be picked up before the workstation's own is put back; when the dialog is not
        // accepted, m_printSetting stays as it was.
        const bool accepted = RunPrinterSetupDialog() == 1;
        if (accepted)
            m_printSetting = CurrentPrintSetting();
        SetCurrentPrintSetting(saved);
        return accepted;
    }
    if (code != NoteAction::Print && code != NoteAction::Preview && code != NoteAction::PrintAsk &&
        code != NoteAction::PrintDirect)
        return false;
    bool done = false;
    try {
        if (!beginPrint(false))
            return false;
        done = DeliverNotes(*this, code);
    } catch (const std::bad_alloc&) {
        m_outOfMemory = true;
    }
    // The flag is tested as well as the exception, because layoutNote turns a failed sheet into a
    // blank one and throws nothing. A print that came to its end with such a sheet thus still
    // counts as failed.
    if (!m_outOfMemory)
        return done;
    // Nothing of the failed print is kept, and the user is told.
    std::vector<NoteSheet>().swap(m_sheets);
    const QString message = QString::fromUtf8(kNoteOutOfMemoryText);
    // Set before onFailure is raised, so a handler that reads the current error finds this
    // message.
    SetCurrentError(Error::data(message));
    if (onFailure)
        onFailure(message);
    return false;
}

}  // namespace qb::note
