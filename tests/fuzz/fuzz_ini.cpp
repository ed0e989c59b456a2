// INI files (the layouts of pay slips and bank files, VxwinStd.ini, the
// interface standard's format file): every section and key read.
#include "platform/profile/ini_file.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qb::fuzz::Start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = qb::fuzz::InputFile(data, size, ".ini");
    using namespace qb;
    for (const QString& section : ProfileSections(path))
        for (const QString& key : ProfileKeys(path, section)) {
            (void)ReadProfileString(path, section, key);
            (void)ReadProfileValue(path, section, key);
        }
    return 0;
}
