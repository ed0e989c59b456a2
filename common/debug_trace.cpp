/*
 * Writes tab-joined values to a log file, with one process-wide flag deciding whether a call
 * truncates or appends.
 */
#include "common/debug_trace.h"

#include "platform/profile/app_paths.h"

#include <QFile>
#include <QStringList>

namespace qb::common {

namespace {
bool g_tracedThisRun = false;
}  // namespace

QString TraceFilePath() {
    return DataFolder() + QStringLiteral("log.txt");
}

void TraceToFile(const Value& first, const Value& second, const Value& third, const Value& fourth,
                 const Value& fifth) {
    QStringList fields;
    // Skipped values leave no gap: if the second is empty, the third becomes the second field.
    for (const Value* v : {&first, &second, &third, &fourth, &fifth})
        if (!v->isEmpty())
            fields << v->toText();
    QFile file(TraceFilePath());
    const QIODevice::OpenMode mode =
        QIODevice::WriteOnly | QIODevice::Text | (g_tracedThisRun ? QIODevice::Append : QIODevice::Truncate);
    if (!file.open(mode))
        return;
    // Set only after a successful open, so after a failed first attempt the next call still
    // truncates.
    g_tracedThisRun = true;
    file.write(fields.join(QLatin1Char('\t')).toUtf8());
    file.write("\n");
}

void ResetTraceRun() {
    g_tracedThisRun = false;
}

}  // namespace qb::common
