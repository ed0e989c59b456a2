#pragma once
// Pre-printed printing, the program's side: which document types print on
// their registered layout (GLNoteType, GLNoteFile), loading that layout into
// the form engine with its offsets and counts, and starting the engine's
// actions.  Windows ask PrepareNotePrint before every print, print set-up and
// menu refresh; the engine then asks them for field values
// (note_print_fields.h).
#include "platform/note_print/note_printer.h"
#include "platform/qt_fwd.h"

#include <QPointer>
#include <QString>
#include <cstdint>
#include <vector>

namespace qb {
class Db;
}

namespace qb::common {

// The current print selection, set by PrepareNotePrint: it always reflects
// the last window that asked.
extern std::int32_t NotePrintId;     // GLNoteFile.FID of the layout
extern std::int32_t NoteTypeId;      // GLNoteType.FID
extern std::int16_t NotePrintTable;  // print the layout's table lines
extern float NoteLeftOffset;         // tenths of a millimetre
extern float NoteTopOffset;
// The setup dialog a window's print set-up command opened last.
extern QPointer<QWidget> NotePrintSetupDialog;

// Print action codes of the windows.
inline constexpr int PrintActionSetup = 0;
inline constexpr int PrintActionPrint = 3;
inline constexpr int PrintActionMenuPrint = 5;
inline constexpr int PrintActionButtonPrint = 6;
inline constexpr int PrintActionPreview = 7;

// True when a print of the type goes to its pre-printed layout: the type is
// switched on (or `force` is set) and has a layout.  A code without a type
// row falls back to the receipt/payment types; receipt (24) and payment (25)
// vouchers take their layouts from type 2.  Sets the current selection
// whenever a type row was found.
bool PrepareNotePrint(Db& db, const QString& typeCode, bool force);
// Switches pre-printing of the type on or off.
void SetNoteTypeInUse(Db& db, const QString& typeCode, bool inUse);

// Loads the layout of one record of n entries into the engine.  kind 0 the
// receipt layout ("00A"), 1 the payment layout ("00B"), each falling back to
// the current one; any other kind the current layout.  Tells the user why
// when it fails; n of 0 or less fails silently.
bool LoadNoteLayout(Db& db, note::NotePrinter& printer, int entries, int kind);
// The before-print answer of a voucher window: the layout, then the table
// lines as the type wants them; cancel is set when the layout fails.
void BeginNotePrint(Db& db, note::NotePrinter& printer, bool flag, bool& cancel, int entries, int kind);
// The layout of the voucher summary (type 21) or a cashier journal: one
// record of the rows the list wrote under `key` in the scratch database.
bool LoadNoteLayoutForList(Db& db, Db& scratch, note::NotePrinter& printer, std::int32_t key);
// The layout of a detail or quantity-amount ledger: one record per account
// page row of the scratch database.  starts[i] is the first row of record
// i + 1.  No page rows: false without a message.
bool LoadNoteLayoutForLedger(Db& db, Db& scratch, note::NotePrinter& printer, std::int32_t key,
                             std::vector<std::int32_t>& starts);
// Shows or hides the layout's table lines and form captions.
void SetNotePrintTable(note::NotePrinter& printer, bool print);
// Hands the current layout's stored printer setting to the engine.
void LoadNoteFileSetting(Db& db, note::NotePrinter& printer);
// The stored printer setting, then the engine's action for a print action.
bool RunNoteAction(Db& db, note::NotePrinter& printer, int printAction);
// Print action code -> engine action code: 99 -> 5, 3 -> 3, 0 -> 1, 7 -> 4,
// others unchanged.
int NoteActionCode(int printAction);
// Sends a command to the setup dialog through its hidden "CMD" field.
void SendNoteSetupCommand(QWidget* dialog, const QString& command);

// Names by code; "" when none or on error.
QString CurrencyNameOf(Db& db, const QString& code);
QString AccountNameOf(Db& db, const QString& code);

}  // namespace qb::common
