// Contract exchange files (dBase III), read the way 引入合同 reads them.
#include "contacts/contracts/contract_files.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qb::fuzz::Start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)qb::contacts::ReadContractFile(qb::fuzz::InputFile(data, size, ".DBF"));
    return 0;
}
