#pragma once
// The data behind the pre-printed setup dialog: registering layout files
// (GLNoteFile) under document types (GLNoteType), deleting registrations,
// and the automatic set-up that registers the program's standard layouts.
// Messages go through the user-interface service.
#include <QString>
#include <cstdint>

namespace qb {
class Db;
}

namespace qb::voucher {

// Registers the layout file under `registrationName` for the document type
// whose code has the layout's type number.  The layout must carry the name
// `expectedName`.  A registration of the same name is replaced (after the
// user agreed) only once the new file passed every check; the types bound
// to it follow the new one.  True when registered.
bool RegisterNoteFile(Db& db, const QString& expectedName, const QString& path, const QString& registrationName);
// The defined width of GLNoteFile.FFileName in bytes (150).
int NoteFileNameWidth(Db& db);
// Deletes a registration and clears the bindings that name it, together.
bool DeleteNoteFile(Db& db, std::int32_t fileId);

// Writes the standard layouts into `folder` (created when missing) and
// registers them: overwriteAll replaces every registration, otherwise only
// the standard ones are replaced.  The voucher types ("001", "002"), the
// receipt and payment types and the voucher summary are bound to theirs.
// True on success; nothing is changed in the account set on failure.
bool AutoSetNote(Db& db, const QString& folder, bool overwriteAll);

}  // namespace qb::voucher
