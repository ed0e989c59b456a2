#include "tests/fuzz/fuzz_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

namespace qb::fuzz {
namespace {

// Both live until the process ends and are never destroyed: libFuzzer
// leaves through exit(), after which destroying a QCoreApplication in a
// static destructor would run into Qt's own globals already gone.
QCoreApplication* g_app = nullptr;
QString g_scratch;

void dropMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

void removeScratch() {
    if (!g_scratch.isEmpty())
        QDir(g_scratch).removeRecursively();
}

}  // namespace

void Start(int* argc, char*** argv) {
    if (g_app)
        return;
    qInstallMessageHandler(dropMessages);
    g_app = QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(*argc, *argv);
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/qb-fuzz-XXXXXX"));
    scratch.setAutoRemove(false);
    g_scratch = scratch.path();
    std::atexit(removeScratch);
    QDir().mkpath(g_scratch + QStringLiteral("/home"));
    QDir().mkpath(g_scratch + QStringLiteral("/config"));
    qputenv("QUILLBOOK_HOME", QFile::encodeName(g_scratch + QStringLiteral("/home")));
    qputenv("QUILLBOOK_CONFIG", QFile::encodeName(g_scratch + QStringLiteral("/config")));
}

QString ScratchFolder() { return g_scratch + QLatin1Char('/'); }

QString InputFile(const uint8_t* data, size_t size, const char* suffix) {
    const QString path = ScratchFolder() + QStringLiteral("input") + QString::fromLatin1(suffix);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    return path;
}

}  // namespace qb::fuzz
