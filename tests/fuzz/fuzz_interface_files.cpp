// Interface files of the national data-interface standard: the format
// definition made up by the fuzzer, the four data files those of a set the
// program exported; each input builds (or is refused) a new set, which is
// then removed.
#include "exchange/interface_import.h"
#include "tests/fuzz/fuzz_set_support.h"
#include "tests/fuzz/fuzz_support.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>

namespace {

qb::exchange::InterfaceFiles g_files;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qb::fuzz::StartWithSets(argc, argv);
    const QString folder = qb::fuzz::ScratchFolder() + QStringLiteral("if");
    QDir().mkpath(folder);
    const QStringList names{"def.ini", "account.dat", "cy.dat", "voucher.dat", "bal.dat"};
    for (int i = 0; i < 5; ++i)
        g_files[std::size_t(i)] = folder + QLatin1Char('/') + names[i];
    qb::Db* source = qb::fuzz::MakeSourceSet(qb::fuzz::ScratchFolder() + QStringLiteral("source.AIS"));
    if (!source || !qb::exchange::SaveFormatSetting(*source, g_files)) {
        std::fprintf(stderr, "fuzz_interface_files: no interface files could be written\n");
        std::abort();
    }
    qb::fuzz::CloseSet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QFile def(g_files[0]);
    if (def.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        def.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
        def.close();
    }
    const QString built = qb::fuzz::ScratchFolder() + QStringLiteral("built.AIS");
    (void)qb::exchange::GetFormatSetting(built, g_files);
    qb::fuzz::CloseSet();
    QFile::remove(built);
    return 0;
}
