// The service pack's list file Setup.LST: the components and their files as
// the installer reads them before it copies anything.
#include "setup/setup_list.h"
#include "tests/fuzz/fuzz_support.h"

#include <QDir>
#include <QFile>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qb::fuzz::Start(argc, argv);
    QDir().mkpath(qb::fuzz::ScratchFolder() + QStringLiteral("pack"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString pack = qb::fuzz::ScratchFolder() + QStringLiteral("pack/");
    QFile f(pack + QStringLiteral("Setup.LST"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    f.write(reinterpret_cast<const char*>(data), qint64(size));
    f.close();
    setup::SetupList list({pack, qb::fuzz::ScratchFolder() + QStringLiteral("config/")});
    (void)list.MaxComponentCount();
    (void)list.MaxFileCount();
    (void)list.LoadComponents();
    return 0;
}
