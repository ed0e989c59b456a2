// Where the benchmarks find the shared book generator.  The source folder
// comes from a header the build writes, so that no other object of the
// benchmarks names the folder of this checkout.
#include "bench/bench_set.h"
#include "bench_source_dir.h"

namespace qb::bench {

QString BenchHome::generatorScript() {
    QString script = qEnvironmentVariable("QB_GEN_BOOKS");
    // Beside the repository, or beside the folder of work trees.
    for (const char* where :
         {QB_SOURCE_DIR "/../shared/bench/gen_books.py", QB_SOURCE_DIR "/../../shared/bench/gen_books.py"}) {
        if (script.isEmpty() && QFile::exists(QString::fromUtf8(where)))
            script = QString::fromUtf8(where);
    }
    return script;
}

}  // namespace qb::bench
