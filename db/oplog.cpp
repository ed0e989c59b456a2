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
    (void)db.exec(QStringLiteral("INSERT INTO GLLog (FDate, FUser, FFunctionID, FStatement, FOS, "
                                 "FComputer) VALUES (?, ?, ?, ?, ?, ?)"),
                  {stamp, common::CurrentSession.userName.left(kLogTextWidth), functionId,
                   state, common::GetWindowsVersionText().left(kLogTextWidth),
                   common::GetComputerNameText().left(kLogTextWidth)});
}

}  // namespace qb::db
