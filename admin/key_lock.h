#pragma once
// The network key lock: the option SYS_KeyLock of the account set (0 free,
// 1 held), seen by every workstation that has the file open.  The batch
// operations (saving a voucher, posting, unposting, closing, the year-end
// close, the opening-balance checks) take it before they start and give it
// back on every way out:
//
//   if (!AcquireKeyLock(true)) return;      // refused, the user was told
//   ... the operation and its transaction ...
//   ReleaseKeyLock();
//
// Taking it is one conditional update (0 -> 1), so two workstations cannot
// both take it.  This program remembers when it holds the lock, and
// ReleaseKeyLock gives back only a lock held here; ClearKeyLock (the
// administrator's command in the advanced options) clears it whoever holds it.

namespace qb::admin {

inline constexpr char kKeyLockHeldText[] =
    "网络中其他用户正在进行关键操作，当前操作被取消。请联系账套管理员解决，或者进入账套高级选项中撤消关键锁。";
inline constexpr char kKeyLockFailedText[] =
    "设置系统关键锁失败，请确认账套已经过自动升级，或退出系统，稍后重试操作。";
// What the opening-balance grid shows when it finds the lock set.
inline constexpr char kKeyLockShortText[] = "网络中其他用户正在进行关键操作，当前操作被取消。";

// True when the lock was free and is now held here.  With showMessage a
// refusal is reported: the lock held (by anybody, this workstation too), or
// a set without the option row or a refused write.
bool AcquireKeyLock(bool showMessage);
// Gives back the lock when this workstation holds it; nothing otherwise.
void ReleaseKeyLock();
// Clears the lock whoever set it (a lock left by a program that ended).
void ClearKeyLock();
// True when the lock is set in the open account set (by anybody).
bool KeyLockIsSet();
// True while this workstation holds the lock of the open set.
bool KeyLockHeldHere();
// The set is being detached: whatever was held belongs to that file.
void ForgetKeyLock();

}  // namespace qb::admin
