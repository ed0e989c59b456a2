#pragma once
// The pre-printed layouts the program ships for vouchers ("001"), foreign
// currency vouchers ("002"), receipt ("00A") and payment ("00B") vouchers
// and the voucher summary ("019").
#include "platform/note_print/note_layout.h"

#include <vector>

namespace qb::voucher {

struct StandardNoteLayout {
    QString typeCode;   // the document type's code ("001", "00A", ...)
    QString fileName;   // file name in the layouts folder
    note::NoteLayout layout;
};

std::vector<StandardNoteLayout> StandardNoteLayouts();

}  // namespace qb::voucher
