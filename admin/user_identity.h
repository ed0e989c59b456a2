#pragma once
// User identities (SysUsers.FbinPID): the 16-byte digest of a user's name
// and the security code typed when he was made, so the same name and code
// give the same identity in every account set.  Every rights row (GLRight,
// GLUserAccess, GLRptRight, GLAnaRptRight) is keyed by it.
//
// The manager database's built-in user "Manager" is made without a typed
// code: his identity is derived from his name and the empty code, the same
// in every installation, so the sets he creates stay his wherever they go.

#include <QByteArray>
#include <QString>

namespace qb {
class Db;
}

namespace qb::admin {

inline constexpr char kBuiltInUser[] = "Manager";

QByteArray UserIdentity(const QString& name, const QString& securityCode);
QByteArray BuiltInUserIdentity();

// Gives the built-in user's row of the manager database its identity when
// it has none (databases made before identities were given).
void EnsureManagerIdentity(qb::Db& manager);

// On an account set: the built-in user's row gets his identity when it has
// none, and rights rows keyed by the bytes of a user's name (what the
// upgrade of old rights words writes, and what earlier creations wrote) are
// keyed by that user's identity.  One transaction; nothing is written when
// nothing needs it.  Errors are skipped (the next opening tries again).
void RekeyRightsByIdentity(qb::Db& set);

}  // namespace qb::admin
