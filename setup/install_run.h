#pragma once
// The installation of a pack, all or nothing.
//  1 Before the first copy: every name of the list is a plain relative name
//    (no "..", no absolute path), every target folder exists on this system,
//    every file of the pack is there and matches its digest in
//    Setup.SHA256 ("<sha-256 hex>  <name>" per line, as sha256sum writes).
//  2 Every account set the run would replace (an existing SQLite target) is
//    held by its exclusive use lock ("<set>-lock", the lock the program holds
//    shared while a set is open), so a set in use is refused and no one
//    opens one while it is replaced.
//  3 Each file is copied to a temporary file beside its target, read back
//    and checked against its digest, given the mode of the file it replaces
//    (a new file the mode of its source), and renamed over the target; the
//    file it replaced is kept aside.
//  4 A failure or a cancel puts every replaced file back and removes what
//    was added; success removes the files kept aside.
//  5 Each change is written to a journal in the program's config folder
//    before it is made, so a run that ends half-way (killed, power lost) is
//    found by the next start of setup: a run that had not reached its end
//    is undone, one that had is finished (the files kept aside go).  A run
//    holds the config folder's setup lock, so a journal is never taken from
//    a run still going.

#include "setup/setup_list.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace setup {

struct PlannedFile {
    int component = 0;  // index in the component list
    const clsFile* file = nullptr;
    QString source;  // in the pack folder
    QString target;
    QByteArray digest;  // expected SHA-256, lower-case hex
};

struct InstallPlan {
    std::vector<PlannedFile> files;
    QString refusal;  // the message when the pack cannot be installed
    bool cancelled = false;
};

// Step 1.  chosenFolder is the folder box's text (one trailing separator is
// ignored).  `checking` is told each file before its digest is taken (a
// large pack takes a while) and stops the check by returning false.
InstallPlan PlanInstallation(const SetupList& list, const std::vector<clsComponent>& components,
                             const QString& chosenFolder,
                             const std::function<bool(const QString& name)>& checking = {});

// True for a name that stays below the folder it is taken in: not empty,
// not absolute, no drive, no ".." part ("\" and "/" both separate).  A
// target-folder suffix may begin with a separator.
bool IsPlainRelativeName(const QString& name, bool leadingSeparatorAllowed = false);

// Step 2: the exclusive use locks, held until the object goes.
class SetUseLocks {
public:
    SetUseLocks() = default;
    ~SetUseLocks();
    SetUseLocks(const SetUseLocks&) = delete;
    SetUseLocks& operator=(const SetUseLocks&) = delete;
    // The refusal message naming the first set in use, or empty.
    QString acquire(const std::vector<PlannedFile>& files);

private:
    struct Held {
        int fd;
        QByteArray name;
    };
    std::vector<Held> m_held;
};

// Step 5: the journal of a run and the lock of the setup runs of a config
// folder ("setup-run.journal", "setup-run.lock").
QString InstallJournalPath(const SetupPlaces& places);

// The lock a run (or a recovery) holds; acquire is false while another
// running setup holds it.  A lock left by a process that is gone is taken.
class SetupRunLock {
public:
    explicit SetupRunLock(const SetupPlaces& places);
    ~SetupRunLock();
    SetupRunLock(const SetupRunLock&) = delete;
    SetupRunLock& operator=(const SetupRunLock&) = delete;
    bool acquire();

private:
    struct Held;
    std::unique_ptr<Held> m_held;
};

struct RecoveryOutcome {
    bool found = false;      // a journal was there
    bool finished = false;   // the run had reached its end: finished, not undone
    bool refused = false;    // a set it would put back is in use: nothing done, the journal kept
    QString message;         // what the user is told; empty when nothing was found
    QStringList unrestored;  // targets that could not be put back
};

// Undoes (or finishes) the run the journal records and removes the journal.
// The caller holds the SetupRunLock.
RecoveryOutcome RecoverInterruptedInstall(const QString& journalPath);

// Steps 3, 4 and 5.
class InstallTransaction {
public:
    // An empty journal path keeps no journal.
    explicit InstallTransaction(QString journalPath = QString());
    ~InstallTransaction();  // an open transaction is rolled back
    InstallTransaction(const InstallTransaction&) = delete;
    InstallTransaction& operator=(const InstallTransaction&) = delete;

    // Puts one file in place; false with the reason on failure (nothing of
    // that file is left behind).
    bool install(const PlannedFile& file, QString* reason);
    // Puts back what the run replaced; the targets that could not be put
    // back.
    QStringList rollback();
    void commit();

private:
    struct Done {
        QString target;
        QString aside;  // empty: the target is new
    };
    // Appends one record to the journal and waits for the disk; false when
    // it cannot be written (the change is then not made).
    bool record(const char* kind, const QStringList& paths);
    // Closes the journal and removes it unless `keep`.
    void closeJournal(bool keep);

    std::vector<Done> m_done;
    std::vector<QString> m_createdFolders;
    QString m_journalPath;
    int m_journal = -1;
};

QByteArray FileDigest(const QString& path);  // empty when unreadable

}  // namespace setup
