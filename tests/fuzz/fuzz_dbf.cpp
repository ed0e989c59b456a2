// dBase III tables: every field of every record read the way the exchange
// readers read them.
#include "platform/dbf/dbf_table.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qb::fuzz::Start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto table = qb::dbf::DbfTable::open(qb::fuzz::InputFile(data, size, ".DBF"));
    if (!table.ok())
        return 0;
    const qb::dbf::DbfTable& t = **table;
    const auto fields = t.fields();
    for (int r = 0; r < t.recordCount(); ++r) {
        (void)t.isDeleted(r);
        for (const auto& f : fields) {
            (void)t.text(r, f.name);
            (void)t.date(r, f.name);
            (void)t.money(r, f.name);
            (void)t.integer(r, f.name);
            (void)t.logical(r, f.name);
        }
    }
    return 0;
}
