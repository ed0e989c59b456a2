#pragma once
// The pre-printed form engine: takes a layout (note_layout.h), the number of
// records to print and the entries of each, spreads every record's entries
// over as many sheets ("notes") as the layout's detail rows need, and lays
// each sheet out as a page of the print engine (texts and lines in twips).
// The window answers the engine's events with the values of the fields.
//
// Paging is computed once per print (one small record per sheet); a sheet is
// laid out only when it is printed or asked for, so a long print holds one
// sheet at a time.
#include "platform/ledger_grid/ledger_print_layout.h"
#include "platform/note_print/note_layout.h"

#include <QByteArray>
#include <QVariant>
#include <functional>
#include <vector>

namespace qb::note {

// Action codes the engine runs.
namespace NoteAction {
constexpr int Setup = 1;         // printer set-up on the engine's print setting
constexpr int Print = 3;         // print at once
constexpr int Preview = 4;
constexpr int PrintAsk = 5;      // print after the printer dialog
constexpr int PrintDirect = 6;   // print at once (tool button)
}  // namespace NoteAction

// One sheet of the print: which record and entries it holds.
struct NoteSheet {
    int record = 1;         // 1-based
    int firstEntry = 0;     // 0-based index of the first entry on the sheet
    int entries = 0;        // entries on the sheet (carry rows not counted)
    int noteInRecord = 1;   // 1-based
    int notesInRecord = 1;
    bool carryIn = false;   // first detail row is "承前页"
    bool carryOut = false;  // last detail row is "过次页"
};

// A laid-out sheet, with the name of the field behind each text (empty for
// fixed texts), so callers and tests can find a field's printed value.
struct LaidOutNote {
    LedgerPage page;
    std::vector<QString> fieldOf;  // parallel to page.texts
    // The text printed for a field; detail fields by detail row (0-based).
    // A null string when the field printed nothing there.
    QString field(const QString& name, int slot = -1) const;
};

class NotePrinter {
public:
    NotePrinter();

    // Layout.  loadLayout keeps the layout and answers true when the file is
    // one of ours; a failure leaves no layout loaded.
    bool loadLayout(const QString& path);
    void setLayout(NoteLayout layout);
    void releaseLayout();
    bool hasLayout() const { return m_loaded; }
    const NoteLayout& layout() const { return m_layout; }
    QString layoutName() const { return m_loaded ? m_layout.name : QString(); }
    QString layoutTypeCode() const { return m_loaded ? m_layout.typeCode : QString(); }
    bool carryForward() const { return m_loaded && m_layout.carryForward; }

    // Offsets of the whole print, tenths of a millimetre (negative moves up
    // or left).
    void setLeftOffset(double v) { m_leftOffset = v; }
    void setTopOffset(double v) { m_topOffset = v; }
    double leftOffset() const { return m_leftOffset; }
    double topOffset() const { return m_topOffset; }

    // Records and their entries; records count from 1.  Setting the record
    // count forgets the entry counts.
    void setRecordCount(int n);
    int recordCount() const { return int(m_entries.size()); }
    void setEntryCount(int record, int n);
    int entryCount(int record) const;

    // The printer setting, an opaque block (print_engine.h); empty: the
    // workstation's current one.
    void setPrintSetting(const QByteArray& setting) { m_printSetting = setting; }
    QByteArray printSetting() const { return m_printSetting; }

    // Objects of the layout whose property ("Type", "Name") has the value;
    // then a property ("PrintVisible") of the selected objects.
    int selectObjects(const QString& property, const QVariant& value);
    void setSelectedProperty(const QString& property, const QVariant& value);

    // "PageNo", "PageCount", "NoteNoInRcd", "NotesInRcd" of the sheet being
    // laid out (invalid outside a print).
    QVariant runtimeValue(const QString& name) const;

    // Runs an action (NoteAction).  Printing raises onBeforePrint (which
    // loads the layout and sets the counts), pages, and hands the sheets to
    // the one print host (LedgerPrinting(), as a NotePageSource).  False when
    // cancelled or nothing printed.
    bool runAction(int code);

    // The steps of a print, for the host and for tests: raise onBeforePrint
    // and page (false when cancelled or without a layout), then lay sheets
    // out one by one.  A sheet the memory does not suffice for comes out
    // blank and sets outOfMemory().
    bool beginPrint(bool flag = false);
    int pageCount() const { return int(m_sheets.size()); }
    const NoteSheet& sheet(int index) const { return m_sheets[size_t(index)]; }
    LaidOutNote layoutNote(int index) const;
    LedgerPage page(int index) const { return layoutNote(index).page; }
    // The sheet in twips, turned for landscape.
    QSizeF paperSize() const;

    // Events.  Values are texts; a field that no handler fills prints empty.
    // Field value: (placeholder, record, entry, value out), record and entry
    // from 1; the fields of the sheet's head get the sheet's first entry.
    std::function<void(bool flag, bool& cancel)> onBeforePrint;
    std::function<void(const QString& name, int record, int entry, QString& value)> onFieldValue;
    // Number format of a field that has one: (placeholder, number, format,
    // value in and out).  Without a handler the value stays as it came.
    std::function<void(const QString& name, double number, const QString& format, QString& value)> onFormatValue;
    // Carry rows: (placeholder, record, carry-in flag, entries of the record
    // printed before the row, value out).
    std::function<void(const QString& name, int record, bool carryIn, int rows, QString& value)> onCarryValue;
    // A print the memory did not suffice for: the message for the user
    // (kNoteOutOfMemoryText).  The action then answers false, and the
    // message is also the current error.
    std::function<void(const QString& message)> onFailure;

    // True when laying out a sheet ran out of memory since the last paging
    // (that sheet came out blank).
    bool outOfMemory() const { return m_outOfMemory; }

private:
    NoteLayout m_layout;
    bool m_loaded = false;
    double m_leftOffset = 0;
    double m_topOffset = 0;
    std::vector<int> m_entries;
    QByteArray m_printSetting;
    std::vector<int> m_selected;
    std::vector<NoteSheet> m_sheets;
    mutable int m_current = -1;  // sheet being laid out
    mutable bool m_outOfMemory = false;

    void paginate();
    LaidOutNote layoutSheet(int index) const;
    QString fieldValue(const NoteObject& o, const NoteSheet& s, int entry) const;
    QString carryValue(const NoteObject& o, const NoteSheet& s, bool carryIn) const;
};

// Tenths of a millimetre to twips.
inline constexpr double kTwipsPerTenthMm = 1440.0 / 254.0;

// What a print says when the memory does not suffice for its sheets.
inline constexpr char kNoteOutOfMemoryText[] = "内存不够，无法排出套打的单据，打印已停止。";

}  // namespace qb::note
