#pragma once
// The network key lock: the option SYS_KeyLock of the account set (0 free,
// 1 held), seen by every workstation that has the file open.  The batch
// operations (saving a voucher, posting, unposting, closing, the year-end
// close, the opening-balance checks) take it before they start their
// transaction and give it back on every way out, best through the guard:
//
//   KeyLockGuard lock(true);
//   if (!lock) return;                       // refused, the user was told
//   ... the operation and its transaction ...
//                                            // released when lock goes
//
// Taking it is one conditional update (0 -> 1), so two workstations cannot
// both take it.  The same update writes the owner into the row's TextVal:
// workstation, process id, user, the time it was taken and a random token.
// ReleaseKeyLock clears the row only while it still carries this process's
// own record, so a late release after an administrator cleared the lock (and
// somebody else took it) leaves the new holder's lock alone.  ClearKeyLock
// (the administrator's command in the advanced options) clears it whoever
// holds it; ClearKeyLockOf only the holding that was shown to the user.
//
// A holder that is gone: when the row names this workstation and a process
// that no longer runs here (killed or crashed in the middle of a save, a
// posting, an enabling), its transaction was rolled back with it and the
// lock only blocks everybody; AcquireKeyLock takes it over (logged, and said
// in the status text).  A holder on another workstation cannot be seen from
// here: it still needs the administrator's clear, and the refusal names it.

#include <QDateTime>
#include <QString>

namespace qb::admin {

inline constexpr char kKeyLockHeldText[] =
    "网络中其他用户正在进行关键操作，当前操作被取消。请联系账套管理员解决，或者进入账套高级选项中撤消关键锁。";
inline constexpr char kKeyLockFailedText[] =
    "设置系统关键锁失败，请确认账套已经过自动升级，或退出系统，稍后重试操作。";
// A run that asks before it writes reads what its plan and its question
// rest on again under the lock, inside its write transaction; when another
// workstation changed it meanwhile, nothing is written and the user is told
// (the tail follows a voucher's name).
inline constexpr char kChangedMeanwhileText[] = "凭证已被其他用户修改或过账，当前操作已取消，没有写入任何数据。";
inline constexpr char kChangedMeanwhileTail[] = "已被其他用户修改或过账，当前操作已取消，没有写入任何数据。";

// The status text when a gone holder's lock was taken over (%1: its process).
inline constexpr char kKeyLockTakenOverText[] = "已接管本机已结束进程 %1 遗留的系统关键锁。";
// What the opening-balance grid shows when it finds the lock set.
inline constexpr char kKeyLockShortText[] = "网络中其他用户正在进行关键操作，当前操作被取消。";

// True when the lock was free, or held by a gone holder of this
// workstation, and is now held here.  With showMessage a refusal is
// reported: the lock held (by a running process, this one too, or by
// another workstation, which the message then names), or a set without the
// option row or a refused write.
bool AcquireKeyLock(bool showMessage);
// Gives back the lock when this process still holds it; nothing otherwise
// (the lock was cleared, perhaps taken by another).  Errors are not shown; a
// release that could not be written is tried again by the next release.
void ReleaseKeyLock();
// Clears the lock whoever set it (a lock left by a program that ended).
void ClearKeyLock();
// True when the lock is set in the open account set (by anybody).
bool KeyLockIsSet();
// True while this process holds the lock of the open set.
bool KeyLockHeldHere();
// The set is being detached: whatever was held belongs to that file.
void ForgetKeyLock();

// Who holds the lock, as its row says.
struct KeyLockHolder {
    bool set = false;    // the lock is set
    bool known = false;  // and carries an owner (a lock of an older program does not)
    QString workstation;
    qint64 processId = 0;
    QString user;
    QDateTime since;
    QString record;      // the stored owner text, to clear exactly this holding
};
KeyLockHolder CurrentKeyLockHolder();
// The workstation name is this computer's, as the lock records it.
bool IsThisWorkstation(const QString& workstation);
// The holding names this workstation and a process other than this one
// that no longer runs.
bool HolderIsGone(const KeyLockHolder& holder);
// One line for the administrator: who holds it and since when.
QString DescribeKeyLockHolder(const KeyLockHolder& holder);
// Clears the lock only while it is still the holding described by `shown`
// (taken by nobody else since it was shown).  True when it is free now.
bool ClearKeyLockOf(const KeyLockHolder& shown);

// Holds the key lock for a scope: taken in the constructor, released when
// the guard goes (or by release()).  Take it before the operation's write
// transaction begins, so the lock row is written on its own and is not
// rolled back with the operation.
class KeyLockGuard {
public:
    explicit KeyLockGuard(bool showMessage) : m_held(AcquireKeyLock(showMessage)) {}
    ~KeyLockGuard() { release(); }
    KeyLockGuard(const KeyLockGuard&) = delete;
    KeyLockGuard& operator=(const KeyLockGuard&) = delete;

    bool held() const { return m_held; }
    explicit operator bool() const { return m_held; }
    void release() {
        if (m_held)
            ReleaseKeyLock();
        m_held = false;
    }

private:
    bool m_held;
};

}  // namespace qb::admin
