#include "admin/key_lock.h"

#include "common/messages.h"
#include "db/current_db.h"
#include "db/gloptions.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"

namespace qb::admin {

namespace {

bool g_heldHere = false;
const QString kOption = QStringLiteral("SYS_KeyLock");

// Writes 0 into the option row; errors are reported by the option writer.
void writeFree() {
    db::SetOption(kOption, Value(0));
}

}  // namespace

bool AcquireKeyLock(bool showMessage) {
    Db* db = db::CurrentDb();
    if (!db) {
        if (showMessage)
            common::ReportError(QString::fromUtf8(kKeyLockFailedText));
        return false;
    }
    // One statement tests and sets: of two workstations racing, the engine
    // lets one update the row and the other then finds it held.  An empty
    // value counts as free.
    auto changed = db->exec(QStringLiteral("UPDATE GLOptions SET LongNumVal = 1 WHERE OptionName = ? "
                                           "AND coalesce(LongNumVal, 0) = 0"),
                            {kOption});
    if (changed && *changed == 1) {
        g_heldHere = true;
        return true;
    }
    const bool rowExists = changed && !db::GetOption(kOption).isEmpty();
    if (showMessage) {
        if (rowExists)
            common::ReportError(QString::fromUtf8(kKeyLockHeldText));
        else
            common::ReportError(QString::fromUtf8(kKeyLockFailedText));
    }
    ClearCurrentError();
    return false;
}

void ReleaseKeyLock() {
    if (!g_heldHere)
        return;
    g_heldHere = false;
    writeFree();
}

void ClearKeyLock() {
    g_heldHere = false;
    writeFree();
}

bool KeyLockIsSet() {
    return db::GetOption(kOption).toInt() != 0;
}

bool KeyLockHeldHere() {
    return g_heldHere;
}

void ForgetKeyLock() {
    g_heldHere = false;
}

}  // namespace qb::admin
