// Interface files of the national data-interface standard: the five files
// those of a set the program exported, one of them made up by the fuzzer;
// each input builds (or is refused) a new set, which is then removed.
//
// An input is the format definition, unless its first line names a data
// file ("#file voucher.dat"): then the rest of the input is that file, the
// others stay as exported.
#include "exchange/interface_import.h"
#include "tests/fuzz/fuzz_set_support.h"
#include "tests/fuzz/fuzz_support.h"

#include <QDir>
#include <QFile>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace {

const QStringList kNames{"def.ini", "account.dat", "cy.dat", "voucher.dat", "bal.dat"};
qb::exchange::InterfaceFiles g_files;
std::array<QByteArray, 5> g_exported;

void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qb::fuzz::StartWithSets(argc, argv);
    const QString folder = qb::fuzz::ScratchFolder() + QStringLiteral("if");
    QDir().mkpath(folder);
    for (int i = 0; i < 5; ++i)
        g_files[std::size_t(i)] = folder + QLatin1Char('/') + kNames[i];
    qb::Db* source = qb::fuzz::MakeSourceSet(qb::fuzz::ScratchFolder() + QStringLiteral("source.AIS"));
    if (!source || !qb::exchange::SaveFormatSetting(*source, g_files)) {
        std::fprintf(stderr, "fuzz_interface_files: no interface files could be written\n");
        std::abort();
    }
    qb::fuzz::CloseSet();
    for (int i = 0; i < 5; ++i) {
        QFile f(g_files[std::size_t(i)]);
        if (f.open(QIODevice::ReadOnly))
            g_exported[std::size_t(i)] = f.readAll();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    int chosen = 0;
    QByteArray bytes = input;
    static const QByteArray kPrefix("#file ");
    if (input.startsWith(kPrefix)) {
        const qsizetype end = input.indexOf('\n');
        const QString name = QString::fromLatin1(input.mid(kPrefix.size(), end < 0 ? -1 : end - kPrefix.size())).trimmed();
        const int at = int(kNames.indexOf(name));
        if (at > 0) {
            chosen = at;
            bytes = end < 0 ? QByteArray() : input.mid(end + 1);
        }
    }
    for (int i = 0; i < 5; ++i)
        write(g_files[std::size_t(i)], i == chosen ? bytes : g_exported[std::size_t(i)]);
    const QString built = qb::fuzz::ScratchFolder() + QStringLiteral("built.AIS");
    (void)qb::exchange::GetFormatSetting(built, g_files);
    qb::fuzz::CloseSet();
    QFile::remove(built);
    return 0;
}
