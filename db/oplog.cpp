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
    // old one; files not yet upgraded lack the system and computer columns.
    const QString table = QStringLiteral("GLLog");
    QString columns = QStringLiteral("FDate, FUser, FFunctionID, ");
    columns += db.columnExists(table, QStringLiteral("FStatement")) ? QStringLiteral("FStatement")
                                                                     : QStringLiteral("FStatus");
    Params values = {stamp, common::CurrentSession.userName.left(kLogTextWidth), functionId, state};
    if (db.columnExists(table, QStringLiteral("FOS"))) {
        columns += QStringLiteral(", FOS");
        values.push_back(common::GetWindowsVersionText().left(kLogTextWidth));
    }
    if (db.columnExists(table, QStringLiteral("FComputer"))) {
        columns += QStringLiteral(", FComputer");
        values.push_back(common::GetComputerNameText().left(kLogTextWidth));
    }
    QString marks = QStringLiteral("?");
    for (std::size_t i = 1; i < values.size(); ++i)
        marks += QStringLiteral(", ?");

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
    auto inserted = db.exec(QStringLiteral("INSERT INTO GLLog (%1) VALUES (%2)").arg(columns, marks), values);
    if (!inserted)
        return;  // the guard rolls back the drop with it
    (void)tx.commit();
}

void WriteLog(Db* db, const QString& functionId, int state) {
    if (db)
        WriteLog(*db, functionId, state);
}

}  // namespace qb::db
