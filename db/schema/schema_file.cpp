#include "db/schema/schema_file.h"

#include "platform/sql/db.h"

#include <QFile>
#include <QCoreApplication>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace qb::db {

Result<void> BuildSchemaFile(const QString& path, const std::function<Result<void>(Db&)>& fill,
                             std::uint32_t version) {
    // Several instances may build the same file at once (programs starting
    // together on one data folder): each builds under a name of its own and
    // renames it over the target in one step, so none meets another's
    // half-made file and the target is always whole.
    // Made with O_EXCL and the mode a new file of this user gets (the umask
    // holds, as for the file SQLite would make).
    QString temp;
    for (int n = 0; temp.isEmpty() && n < 100; ++n) {
        const QString candidate = path + QStringLiteral(".%1-%2.new")
                                             .arg(QCoreApplication::applicationPid())
                                             .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const int fd = ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            temp = candidate;
        } else if (errno != EEXIST) {
            break;
        }
    }
    if (temp.isEmpty())
        return Error{Error::SetupError, QStringLiteral("cannot write %1").arg(path)};
    auto discard = [&temp] {
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-journal"));
    };
    auto build = [&]() -> Result<void> {
        auto opened = Db::open(temp, Db::Options{Db::Mode::Create});
        if (!opened)
            return opened.error();
        Db& db = **opened;
        WriteTransaction tx(db);
        if (!tx.active())
            return tx.beginError();
        if (auto r = fill(db); !r)
            return r;
        if (auto r = tx.commit(); !r)
            return r;
        if (auto r = db.exec(QStringLiteral("PRAGMA user_version = %1").arg(qint64(version))); !r)
            return r.error();
        return {};
    };
    if (auto built = build(); !built) {
        discard();
        return built;
    }
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
        discard();
        return Error{Error::SetupError, QStringLiteral("cannot write %1").arg(path)};
    }
    return {};
}

Result<void> CreateSchemaTables(Db& db, const std::vector<TableDdl>& tables) {
    for (const TableDdl& t : tables) {
        if (auto r = db.execScript(t.ddl); !r)
            return Error{r.error().code, QStringLiteral("%1: %2").arg(t.name, r.error().text)};
    }
    return {};
}

std::uint32_t SchemaFileVersion(const QString& path) {
    auto opened = Db::open(path, Db::Options{Db::Mode::ReadOnly});
    if (!opened)
        return 0;
    auto v = (*opened)->scalar(QStringLiteral("PRAGMA user_version"));
    return v ? std::uint32_t(v->toInt()) : 0;
}

void SchemaFingerprint::add(const QString& text) {
    m_hash.addData(text.toUtf8());
    m_hash.addData(QByteArrayView("\n"));
}

std::uint32_t SchemaFingerprint::result() const {
    const QByteArray digest = m_hash.result();
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | std::uint8_t(digest[i]);
    // user_version is a signed 32-bit number; 0 means "not made by us".
    v &= 0x7fffffffu;
    return v == 0 ? 1 : v;
}

}  // namespace qb::db
