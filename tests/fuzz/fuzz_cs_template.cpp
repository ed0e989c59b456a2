// Consolidation templates: database files from the parent company, read
// read-only before they are received.
#include "exchange/consolidation/cs_template.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qb::fuzz::Start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = qb::fuzz::InputFile(data, size, ".MSS");
    if (qb::exchange::IsConsolidationTemplate(path)) {
        auto t = qb::exchange::ReadCsTemplate(path);
        if (t) {
            (void)t->motherId();
            (void)t->relationLines();
        }
    }
    return 0;
}
