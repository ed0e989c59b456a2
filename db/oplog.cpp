#include "db/oplog.h"

#include "common/app_session.h"
#include "common/os_services.h"
#include "db/column_values.h"
#include "platform/sql/db.h"

#include <QDateTime>

namespace qb::db {

namespace {

// The width of the log's text columns.
constexpr int kLogTextWidth = 40;

}  // namespace

void WriteLog(Db& db, const QString& functionId, int state) {
    KeepCurrentError keep;
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime stamp(now.date(), QTime(now.time().hour(), now.time().minute(),
                                            now.time().second()));
    // Files written before the state column took its present name keep the
    // old one.
    const QString stateColumn = db.columnExists(QStringLiteral("GLLog"), QStringLiteral("FStatement"))
                                    ? QStringLiteral("FStatement")
                                    : QStringLiteral("FStatus");

    WriteTransaction tx(db);
    if (!tx.active())
        return;
    auto count = db.scalar(QStringLiteral("SELECT count(*) FROM GLLog"));
    if (!count)
        return;
    if (count->toInt() >= kLogRowLimit) {
        // The key is the rowid: the oldest row has the lowest.
        (void)db.exec(QStringLiteral("DELETE FROM GLLog WHERE rowid = (SELECT min(rowid) FROM GLLog)"));
    }
    auto inserted = db.exec(QStringLiteral("INSERT INTO GLLog (FDate, FUser, FFunctionID, %1, FOS, "
                                           "FComputer) VALUES (?, ?, ?, ?, ?, ?)")
                                .arg(stateColumn),
                            {stamp, common::CurrentSession.userName.left(kLogTextWidth), functionId,
                             state, common::GetWindowsVersionText().left(kLogTextWidth),
                             common::GetComputerNameText().left(kLogTextWidth)});
    if (!inserted)
        return;  // the guard rolls back the drop with it
    (void)tx.commit();
}

void WriteLog(Db* db, const QString& functionId, int state) {
    if (db)
        WriteLog(*db, functionId, state);
}

}  // namespace qb::db
