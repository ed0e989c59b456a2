/*
 * Gives each test a throwaway pack, config folder and product folder, and puts the environment
 * back afterwards. SetUp points two environment variables into the scratch folder before it
 * records the product path, so that the settings store is written there as well. A test then
 * writes its list and adds pack files. Adding a file keeps its digest in a map and rewrites the
 * digest list from the whole map, so a file changed by other means no longer matches its digest.
 */
#pragma once
// A pack in a scratch folder: Setup.LST written in GBK, its files and their
// digests; the program's config folder with the settings store written by
// the program's own writer, and an installed product folder.

#include "platform/profile/settings_store.h"
#include "setup/install_run.h"
#include "setup/setup_list.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iconv.h>
#include <map>

namespace setup::test {

inline QByteArray toGbk(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    iconv_t cd = iconv_open("GBK", "UTF-8");
    QByteArray out(utf8.size() * 2 + 8, '\0');
    char* in = const_cast<char*>(utf8.constData());
    char* o = out.data();
    size_t inLeft = size_t(utf8.size()), outLeft = size_t(out.size());
    iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    // iconv lowers outLeft by what it writes, and the unused tail is cut. Two Chinese characters
    // are 6 bytes of UTF-8: the buffer gets 20, 4 are written, 16 are left over, 4 are kept.
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed ASSERT returns from this helper alone; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// The marker tells a file that cannot be opened from an empty one.
inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class PackFixture : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_oldConfig = qgetenv("QUILLBOOK_CONFIG");
        m_oldHome = qgetenv("QUILLBOOK_HOME");
        qputenv("QUILLBOOK_CONFIG", (path("config") + u'/').toUtf8());
        qputenv("QUILLBOOK_HOME", (path("product") + u'/').toUtf8());
        QDir().mkpath(path("pack"));
        QDir().mkpath(path("product"));
        // What the program's start-up records.
        ASSERT_TRUE(qb::WriteRegistryValue(QStringLiteral("SOFTWARE\\Corvane\\VxPlume_Asb"), QStringLiteral("path"),
                                           path("product") + u'/'));
    }
    void TearDown() override {
        qputenv("QUILLBOOK_CONFIG", m_oldConfig);
        qputenv("QUILLBOOK_HOME", m_oldHome);
    }

    QString path(const QString& relative) const { return m_dir.path() + u'/' + relative; }
    SetupPlaces places() const { return SetupPlaces{path("pack"), ProgramConfigFolder()}; }

    // Setup.LST from its text; files of the pack with their digests.
    void writeList(const QString& text) { writeFile(path("pack/Setup.LST"), toGbk(text)); }
    void addPackFile(const QString& name, const QByteArray& bytes) {
        writeFile(path("pack/") + name, bytes);
        m_digests[name] = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
        writeDigests();
    }
    void writeDigests() {
        QByteArray text;
        // Digest, two spaces, name: the layout sha256sum prints.
        for (const auto& [name, digest] : m_digests) text += digest + "  " + name.toUtf8() + '\n';
        writeFile(path("pack/Setup.SHA256"), text);
    }

    QTemporaryDir m_dir;
    QByteArray m_oldConfig, m_oldHome;
    std::map<QString, QByteArray> m_digests;
};

}  // namespace setup::test
