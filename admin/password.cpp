/*
 * Turns typed passwords into salted digests, checks them against stored values, and derives the
 * fixed user identity. Making and checking a digest both cut the text with PasswordForDigest
 * first, so they agree on which characters count.
 */
#include "admin/password.h"

#include "common/app_session.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "platform/text/gbk_text.h"

#include <sodium.h>

namespace qb::admin {

bool InitPasswordHashing() {
    // sodium_init returns 1 when the library is already initialised, so any non-negative result is
    // success. The static runs it once and remembers a failure too.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

QString PasswordForDigest(const QString& typed) {
    return LeftBytes(typed, 16);
}

QByteArray HashPassword(const QString& password) {
    if (!InitPasswordHashing())
        return {};
    // The cut counts GBK bytes but the digest covers UTF-8: eight Chinese characters fill the 16
    // bytes and are hashed as 24.
    const QByteArray secret = PasswordForDigest(password).toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, secret.constData(), std::size_t(secret.size()),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    return QByteArray(out);
}

QByteArray StoredBytes(const Value& stored) {
    if (stored.isMissing())
        return {};
    if (stored.type() == Value::Type::Blob)
        return stored.toBlob();
    return stored.toText().toUtf8();
}

bool VerifyPassword(const QByteArray& stored, const QString& typed) {
    const QString counted = PasswordForDigest(typed);
    if (stored.isEmpty())
        return counted.isEmpty();
    if (!InitPasswordHashing())
        return false;
    // crypto_pwhash_str_verify reads a NUL-terminated string.
    const QByteArray digest(stored.constData(), qsizetype(qstrnlen(stored.constData(), stored.size())));
    // A digest string with its terminator fits in crypto_pwhash_STRBYTES, so anything longer is
    // refused before libsodium parses it.
    if (digest.isEmpty() || digest.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray secret = counted.toUtf8();
    return crypto_pwhash_str_verify(digest.constData(), secret.constData(),
                                    std::size_t(secret.size())) == 0;
}

bool VerifyPassword(const Value& stored, const QString& typed) {
    return VerifyPassword(StoredBytes(stored), typed);
}

QByteArray ScramblePassword(int number, const QString& name, const QString& secret) {
    InitPasswordHashing();
    // The zero bytes keep the fields apart: without them number 1 with name "23" would give the
    // same input as number 12 with name "3".
    QByteArray input = QByteArray::number(number) + '\0' + ToGbk(name) + '\0' +
                       ToGbk(PasswordForDigest(secret));
    static const unsigned char key[] = "Quillbook user identity";
    QByteArray out(16, '\0');
    // Key, field order, encoding and length all shape the identity; changing one would stop
    // existing rights rows from matching their users.
    crypto_generichash(reinterpret_cast<unsigned char*>(out.data()), 16,
                       reinterpret_cast<const unsigned char*>(input.constData()),
                       std::size_t(input.size()), key, sizeof key - 1);
    return out;
}

bool CheckUserPassword(Db& db, const QString& typed) {
    auto stored = db.scalar(QStringLiteral("SELECT FbinPWD FROM SysUsers WHERE FUser = ?"), {common::CurrentSession.userName});
    // A failed query or an Empty value is refused here; other blank values reach VerifyPassword,
    // which matches them only to an empty password.
    if (!stored || stored->isEmpty()) {
        ClearCurrentError();
        return false;
    }
    return VerifyPassword(*stored, typed);
}

}  // namespace qb::admin
