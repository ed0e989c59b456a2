// XML table files (group and consolidation exchange): parsed, every table
// read, and written back.
#include "platform/xml_table/xml_table.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qb::fuzz::Start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    auto doc = qb::xml_table::XmlTableDocument::parse(bytes, QStringLiteral("input.xml"));
    if (doc.ok())
        (void)doc->toXml();
    return 0;
}
