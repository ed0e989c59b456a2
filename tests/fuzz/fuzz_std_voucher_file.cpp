// Standard voucher files (dBase III) imported into an account set, as 引入凭证
// reads them: the file's layout and values checked, the vouchers written.
// The set is made fresh again every few hundred inputs so it stays small.
#include "exchange/std_voucher_file.h"
#include "tests/fuzz/fuzz_set_support.h"
#include "tests/fuzz/fuzz_support.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>

namespace {

QString g_pristine;
QString g_work;
qb::Db* g_db = nullptr;
int g_runs = 0;

void freshSet() {
    qb::fuzz::CloseSet();
    QFile::remove(g_work);
    QFile::copy(g_pristine, g_work);
    QFile::setPermissions(g_work, QFile::permissions(g_work) | QFile::WriteOwner);
    g_db = qb::fuzz::OpenSet(g_work);
    if (!g_db) {
        std::fprintf(stderr, "fuzz_std_voucher_file: the scratch set does not open\n");
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qb::fuzz::StartWithSets(argc, argv);
    g_pristine = qb::fuzz::ScratchFolder() + QStringLiteral("pristine.AIS");
    g_work = qb::fuzz::ScratchFolder() + QStringLiteral("work.AIS");
    if (!qb::fuzz::CreateSet(g_pristine)) {
        std::fprintf(stderr, "fuzz_std_voucher_file: no set could be made\n");
        std::abort();
    }
    freshSet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (++g_runs % 300 == 0)
        freshSet();
    const QString folder = qb::fuzz::ScratchFolder() + QStringLiteral("in");
    QDir().mkpath(folder);
    QFile f(folder + QStringLiteral("/VOUCHER.DBF"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
        f.close();
    }
    qb::exchange::VoucherFileChoice choice;
    choice.folder = folder;
    choice.fileName = QStringLiteral("VOUCHER.DBF");
    choice.all = true;
    choice.unpostedOnly = false;
    choice.startDate = QDate(2024, 1, 1);
    choice.endDate = QDate(2024, 12, 31);
    (void)qb::exchange::ReadStdVoucherFile(*g_db, choice);
    return 0;
}
