#include "admin/key_lock.h"

#include "common/app_session.h"
#include "common/messages.h"
#include "common/os_services.h"
#include "common/progress.h"
#include "db/current_db.h"
#include "db/gloptions.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSysInfo>

namespace qb::admin {

namespace {

// The owner record this process wrote when it took the lock; empty while
// nothing is held here.
QString g_heldRecord;
const QString kOption = QStringLiteral("SYS_KeyLock");
const QString kStampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
constexpr QChar kSep = QLatin1Char('|');

QString thisWorkstation() {
    QString host = QSysInfo::machineHostName().left(63);
    host.replace(kSep, QLatin1Char('_'));
    return host;
}

// "token|pid|since|workstation|user": the user comes last, so a "|" in a
// user name cannot shift the other fields.  Host names carry no "|".
QString newOwnerRecord() {
    const quint64 a = QRandomGenerator::system()->generate64();
    const quint64 b = QRandomGenerator::system()->generate64();
    const QString token = QStringLiteral("%1%2").arg(a, 16, 16, QLatin1Char('0')).arg(b, 16, 16, QLatin1Char('0'));
    return QStringList{token, QString::number(QCoreApplication::applicationPid()),
                       QDateTime::currentDateTime().toString(kStampFormat), thisWorkstation(),
                       common::CurrentSession.userName.left(40)}
        .join(kSep);
}

}  // namespace

bool IsThisWorkstation(const QString& workstation) {
    return workstation.compare(thisWorkstation(), Qt::CaseInsensitive) == 0;
}

bool HolderIsGone(const KeyLockHolder& holder) {
    return holder.set && holder.known && IsThisWorkstation(holder.workstation) &&
           holder.processId != QCoreApplication::applicationPid() && !common::ProcessIsRunning(holder.processId);
}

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
    const QString record = newOwnerRecord();
    auto changed = db->exec(QStringLiteral("UPDATE GLOptions SET LongNumVal = 1, TextVal = ? WHERE OptionName = ? "
                                           "AND coalesce(LongNumVal, 0) = 0"),
                            {record, kOption});
    if (changed && *changed == 1) {
        g_heldRecord = record;
        return true;
    }
    const bool rowExists = changed && !db::GetOption(kOption).isEmpty();
    const KeyLockHolder holder = rowExists ? CurrentKeyLockHolder() : KeyLockHolder();
    if (rowExists && HolderIsGone(holder)) {
        // A program of this workstation that ended while holding the lock
        // (killed, crashed): its operation can never finish, and its
        // transaction was rolled back with it.  Taken over only while the
        // row still carries that holding.
        auto taken = db->exec(QStringLiteral("UPDATE GLOptions SET LongNumVal = 1, TextVal = ? WHERE OptionName = ? "
                                             "AND coalesce(LongNumVal, 0) <> 0 AND coalesce(TextVal, '') = ?"),
                              {record, kOption, holder.record});
        if (taken && *taken == 1) {
            g_heldRecord = record;
            const QString note = QString::fromUtf8(kKeyLockTakenOverText).arg(holder.processId);
            qInfo("%s %s", qPrintable(note), qPrintable(DescribeKeyLockHolder(holder)));
            common::SetStatusText(note);
            ClearCurrentError();
            return true;
        }
    }
    if (showMessage) {
        if (!rowExists)
            common::ReportError(QString::fromUtf8(kKeyLockFailedText));
        else if (holder.known && !IsThisWorkstation(holder.workstation))
            common::ReportError(QString::fromUtf8(kKeyLockHeldText) + QStringLiteral("\n\n") +
                                DescribeKeyLockHolder(holder));
        else
            common::ReportError(QString::fromUtf8(kKeyLockHeldText));
    }
    ClearCurrentError();
    return false;
}

void ReleaseKeyLock() {
    Db* db = db::CurrentDb();
    if (g_heldRecord.isEmpty() || !db)
        return;
    // Only our own holding: after an administrator's clear the row may carry
    // another workstation's record, which this must not free.
    auto changed = db->exec(QStringLiteral("UPDATE GLOptions SET LongNumVal = 0, TextVal = NULL "
                                           "WHERE OptionName = ? AND TextVal = ?"),
                            {kOption, g_heldRecord});
    if (changed)
        g_heldRecord.clear();
    ClearCurrentError();
}

void ClearKeyLock() {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    auto changed =
        db->exec(QStringLiteral("UPDATE GLOptions SET LongNumVal = 0, TextVal = NULL WHERE OptionName = ?"), {kOption});
    if (changed)
        g_heldRecord.clear();
    else
        common::ReportError(QString::fromUtf8(db::kSetOptionErrorText));
}

bool ClearKeyLockOf(const KeyLockHolder& shown) {
    Db* db = db::CurrentDb();
    if (!shown.set)
        return !KeyLockIsSet();
    if (!db)
        return false;
    // A holding without a record (set by an older program) is matched by
    // its missing record.
    auto changed = db->exec(QStringLiteral("UPDATE GLOptions SET LongNumVal = 0, TextVal = NULL "
                                           "WHERE OptionName = ? AND coalesce(LongNumVal, 0) <> 0 "
                                           "AND coalesce(TextVal, '') = ?"),
                            {kOption, shown.record});
    if (!changed) {
        common::ReportError(QString::fromUtf8(db::kSetOptionErrorText));
        return false;
    }
    if (*changed == 1 && shown.record == g_heldRecord)
        g_heldRecord.clear();
    return *changed == 1 || !KeyLockIsSet();
}

bool KeyLockIsSet() {
    return db::GetOption(kOption).toInt() != 0;
}

KeyLockHolder CurrentKeyLockHolder() {
    KeyLockHolder holder;
    Db* db = db::CurrentDb();
    if (!db)
        return holder;
    auto q = db->prepare(QStringLiteral("SELECT coalesce(LongNumVal, 0), coalesce(TextVal, '') FROM GLOptions "
                                        "WHERE OptionName = ?"));
    if (!q) {
        ClearCurrentError();
        return holder;
    }
    q->bind(1, kOption);
    auto row = q->next();
    if (!row || !*row) {
        ClearCurrentError();
        return holder;
    }
    holder.set = q->getInt(0) != 0;
    if (!holder.set)
        return holder;
    holder.record = q->getText(1);
    const QStringList parts = holder.record.split(kSep);
    if (parts.size() < 5)
        return holder;
    holder.processId = parts[1].toLongLong();
    holder.since = QDateTime::fromString(parts[2], kStampFormat);
    holder.workstation = parts[3];
    holder.user = parts.mid(4).join(kSep);
    holder.known = holder.since.isValid();
    return holder;
}

QString DescribeKeyLockHolder(const KeyLockHolder& holder) {
    if (!holder.set)
        return QString();
    if (!holder.known)
        return QStringLiteral("关键锁的持有者没有记录。");
    return QStringLiteral("持有者：工作站 %1，进程 %2，用户 %3，加锁时间 %4。")
        .arg(holder.workstation, QString::number(holder.processId), holder.user,
             holder.since.toString(kStampFormat));
}

bool KeyLockHeldHere() {
    return !g_heldRecord.isEmpty();
}

void ForgetKeyLock() {
    g_heldRecord.clear();
}

}  // namespace qb::admin
