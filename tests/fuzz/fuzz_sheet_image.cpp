// Report images (the spreadsheet engine's own file format, as stored in an
// account set and copied by the report import): loaded, calculated, and
// saved again.
#include "platform/spreadsheet/sheet.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qb::fuzz::Start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    qb::spreadsheet::Sheet sheet;
    if (!sheet.loadImage(bytes))
        return 0;
    sheet.recalculate();
    (void)sheet.image();
    return 0;
}
