// Cash and bank journal files and bank statement files (dBase III): read the
// way 引入 reads them, in each of their layouts.
#include "cashier/journal_files.h"
#include "cashier/statement_files.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qb::fuzz::Start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = qb::fuzz::InputFile(data, size, ".DBF");
    using namespace qb::cashier;
    (void)ReadJournalFile(JournalKind::Cash, path);
    (void)ReadJournalFile(JournalKind::Bank, path);
    (void)ReadStatementFile(path, false);
    (void)ReadStatementFile(path, true);
    return 0;
}
