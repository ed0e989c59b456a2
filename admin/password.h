#pragma once
// Password digests and user identities.
//
// A stored password is an Argon2id digest string (libsodium's
// crypto_pwhash_str format, "$argon2id$v=19$..."), salted, so two digests of
// one password differ: a password is checked with VerifyPassword, never by
// comparing digests.  An empty stored value means the empty password (new
// users start without one).  Only the first 16 GBK bytes of a typed password
// count, wherever a digest is made or checked.
//
// ScramblePassword is the fixed 16-byte one-way value that serves as a
// user's identity (SysUsers.FbinPID, the key of the rights tables); it is
// never used for passwords.

#include "platform/value.h"

#include <QByteArray>
#include <QString>

namespace qb {
class Db;
}

namespace qb::admin {

// Prepares the digest library; safe to call more than once.  False when it
// cannot be used (then every digest is refused).
bool InitPasswordHashing();

// The part of a typed password that counts: its first 16 GBK bytes.
QString PasswordForDigest(const QString& typed);

// An Argon2id digest of the password; empty when the library failed.
QByteArray HashPassword(const QString& password);

// True when `typed` is the password of the stored digest.  A blank stored
// value (Null, Empty, empty text or blob) accepts only the empty password.
bool VerifyPassword(const Value& stored, const QString& typed);
bool VerifyPassword(const QByteArray& stored, const QString& typed);

// True when the password is the current user's (his SysUsers row in the
// set, by VerifyPassword); false when the row is missing or unreadable.
bool CheckUserPassword(Db& db, const QString& typed);

// The stored value as bytes (a text column or a blob column).
QByteArray StoredBytes(const Value& stored);

// A deterministic 16-byte value of the user number, the name and a secret
// (texts taken in GBK).
QByteArray ScramblePassword(int number, const QString& name, const QString& secret);

}  // namespace qb::admin
