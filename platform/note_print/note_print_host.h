#pragma once
// Where a pre-printed print goes once its sheets are paged: the printer, the
// printer after its dialog, or the preview.  Tests install a recorder.
#include <functional>

namespace qb::note {

class NotePrinter;

// Delivers the paged sheets of the engine for an action (NoteAction codes
// 3, 4, 5, 6); true when something was printed or shown.
bool DeliverNotes(const NotePrinter& printer, int action);

using NoteDelivery = std::function<bool(const NotePrinter& printer, int action)>;
// Installs a delivery in place of the real one; an empty function restores
// it.  Returns the previous one.
NoteDelivery InstallNoteDelivery(NoteDelivery delivery);

}  // namespace qb::note
