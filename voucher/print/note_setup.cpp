/*
 * Registers print layout files in GLNoteFile and ties document types to them through
 * GLNoteType.FNotePrintID, where 0 means no layout. A single file is checked by loading it before
 * its row is written; the standard set is written to a folder first and then registered and bound
 * in a loop. Both ways go through one helper that replaces a registration of the same name and
 * moves its bindings to the new row. Failures come back as false, and the single-file way also
 * tells the user.
 */
#include "voucher/print/note_setup.h"

#include "common/messages.h"
#include "platform/current_error.h"
#include "platform/note_print/note_printer.h"
#include "platform/sql/db.h"
#include "voucher/print/note_standard_layouts.h"

#include <QDir>

namespace qb::voucher {

namespace {

QString U(const char* s) {
    return QString::fromUtf8(s);
}

// The document type whose code has the layout's type number ("001" for 1,
// "019" for 19); 0 when none.  Codes that are not numbers ("00A") match no
// layout: receipt and payment layouts are voucher layouts.
std::int32_t NoteTypeOfLayout(Db& db, const QString& typeCode) {
    bool ok = false;
    const int number = typeCode.trimmed().toInt(&ok);
    if (!ok)
        return 0;
    // CAST reads the leading digits, so "019" equals 19, while "00A" becomes 0 and is not found by
    // a layout numbered 1 or higher.
    auto v = db.scalar(QStringLiteral("SELECT FID FROM GLNoteType WHERE FCode <> '*' AND FCode GLOB '[0-9]*' "
                                      "AND CAST(FCode AS INTEGER) = ? ORDER BY FID"),
                       {Value(number)});
    // A failed query and an absent type both end as 0; the error is cleared because callers treat
    // this as an ordinary answer.
    if (!v || v->isMissing()) {
        ClearCurrentError();
        return 0;
    }
    return std::int32_t(v->toInt());
}

// Looks up by exact name, lowest FID first. A failed query also counts as "not registered", so the
// caller then inserts without replacing.
std::optional<std::int32_t> RegistrationNamed(Db& db, const QString& name) {
    auto v = db.scalar(QStringLiteral("SELECT FID FROM GLNoteFile WHERE FName = ? ORDER BY FID"), {Value(name)});
    if (!v || v->isMissing()) {
        ClearCurrentError();
        return std::nullopt;
    }
    return std::int32_t(v->toInt());
}

// Inserts a registration, replacing `old` (its bindings follow) when given.
Result<std::int32_t> WriteRegistration(Db& db, std::int32_t noteType, const QString& name, const QString& path,
                                       std::optional<std::int32_t> old) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    if (auto r = db.exec(QStringLiteral("INSERT INTO GLNoteFile (FNoteType, FName, FFileName) VALUES (?, ?, ?)"),
                         {Value(noteType), Value(name), Value(path)});
        !r)
        return r.error();
    const auto id = std::int32_t(db.lastInsertId());
    // The new id must exist before bindings can move: with old 4 and new 9, types holding 4 get 9,
    // then row 4 goes. Committing all three steps together keeps a type from pointing at a deleted
    // row.
    if (old) {
        if (auto r = db.exec(QStringLiteral("UPDATE GLNoteType SET FNotePrintID = ? WHERE FNotePrintID = ?"),
                             {Value(id), Value(*old)});
            !r)
            return r.error();
        if (auto r = db.exec(QStringLiteral("DELETE FROM GLNoteFile WHERE FID = ?"), {Value(*old)}); !r)
            return r.error();
    }
    if (auto r = tx.commit(); !r)
        return r.error();
    return id;
}

}  // namespace

// Falls back to 150 when the column cannot be read or reports no positive width.
int NoteFileNameWidth(Db& db) {
    const auto info = db.columnInfo(QStringLiteral("GLNoteFile"), QStringLiteral("FFileName"));
    return info && info->textWidth > 0 ? info->textWidth : 150;
}

// expectedName is compared with the name inside the file, while registrationName is what gets
// stored and searched for. Nothing is written until every check has passed, and declining the
// overwrite returns false just as an error does.
bool RegisterNoteFile(Db& db, const QString& expectedName, const QString& path, const QString& registrationName) {
    const std::optional<std::int32_t> old = RegistrationNamed(db, registrationName);
    if (old && !common::AskYesNo(U("引入的设置已存在，是否覆盖?"), 0))
        return false;
    note::NotePrinter printer;
    if (!printer.loadLayout(path)) {
        common::ShowInfo(U("加载套打文件") + path + U("出错，请检查该文件是否为套打文件！"));
        return false;
    }
    if (printer.layoutName() != expectedName) {
        common::ShowInfo(U("该套打文件的名称") + printer.layoutName() + U("和") + expectedName + U("对不上，请检查！"));
        return false;
    }
    // Taken before the layout is released, since it is read from the loaded layout.
    const QString typeCode = printer.layoutTypeCode();
    printer.releaseLayout();
    const std::int32_t noteType = NoteTypeOfLayout(db, typeCode);
    if (noteType == 0) {
        common::ShowInfo(U("错误！\n数据库中无此单据类型！"));
        return false;
    }
    // A new name binds no document type; only a replaced registration passes its bindings on.
    auto id = WriteRegistration(db, noteType, registrationName, path, old);
    if (!id) {
        common::ReportError(U("登记套打文件出错！"));
        return false;
    }
    return true;
}

// Types bound to the deleted file go back to 0 in the same transaction.
bool DeleteNoteFile(Db& db, std::int32_t fileId) {
    WriteTransaction tx(db);
    if (!tx.active())
        return false;
    if (!db.exec(QStringLiteral("DELETE FROM GLNoteFile WHERE FID = ?"), {Value(fileId)}) ||
        !db.exec(QStringLiteral("UPDATE GLNoteType SET FNotePrintID = 0 WHERE FNotePrintID = ?"), {Value(fileId)}))
        return false;
    return tx.commit().ok();
}

bool AutoSetNote(Db& db, const QString& folder, bool overwriteAll) {
    const std::vector<StandardNoteLayout> layouts = StandardNoteLayouts();
    if (!QDir().mkpath(folder))
        return false;
    // Files first: a failed write leaves the account set as it was.
    for (const StandardNoteLayout& s : layouts) {
        if (!note::WriteNoteLayoutFile(QDir(folder).filePath(s.fileName), s.layout))
            return false;
    }
    WriteTransaction tx(db);
    if (!tx.active())
        return false;
    // Drops registrations of every name, not just the standard ones; otherwise only those sharing
    // a standard layout's name are replaced.
    if (overwriteAll) {
        if (!db.exec(QStringLiteral("DELETE FROM GLNoteFile")) ||
            !db.exec(QStringLiteral("UPDATE GLNoteType SET FNotePrintID = 0")))
            return false;
    }
    for (const StandardNoteLayout& s : layouts) {
        // Two codes are in play: the layout's own, matched by number, goes into the registration,
        // while s.typeCode, matched as exact text, picks the document type to bind. They may
        // differ.
        const std::int32_t layoutType = NoteTypeOfLayout(db, s.layout.typeCode);
        auto bound = db.scalar(QStringLiteral("SELECT FID FROM GLNoteType WHERE FCode = ?"), {Value(s.typeCode)});
        if (layoutType == 0 || !bound || bound->isMissing()) {
            ClearCurrentError();
            continue;  // a set without that document type
        }
        const std::optional<std::int32_t> old = RegistrationNamed(db, s.layout.name);
        auto id = WriteRegistration(db, layoutType, s.layout.name, QDir(folder).filePath(s.fileName), old);
        if (!id)
            return false;
        // Binds the type even if it used another layout before, whatever overwriteAll says.
        if (!db.exec(QStringLiteral("UPDATE GLNoteType SET FNotePrintID = ? WHERE FCode = ?"),
                     {Value(*id), Value(s.typeCode)}))
            return false;
    }
    return tx.commit().ok();
}

}  // namespace qb::voucher
