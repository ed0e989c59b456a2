#pragma once
// File writers of the export pull protocol: one row at a time.
#include "common/export/export_protocol.h"

#include <memory>

namespace qb::common {

struct ExportColumn {
    QString caption;
    std::int32_t width = 80;
    std::int32_t type = ExportType::Text;
    int decimals = 2;  // of the amounts (Money cells) in the column
};

class ExportWriter {
public:
    virtual ~ExportWriter() = default;
    // Creates the file and writes the caption row (none when captionRow is
    // off: the first row written is the file's first row).
    virtual Result<void> open(const QString& path, const QString& title,
                              const std::vector<ExportColumn>& columns, bool captionRow = true) = 0;
    virtual Result<void> writeRow(const ColData& row) = 0;
    virtual Result<void> close() = 0;
};

std::unique_ptr<ExportWriter> MakeExportWriter(ExportFormat format);

// One CSV field: quoted when it holds the separator, a quote or a line break.
QString CsvField(const QString& text);

}  // namespace qb::common
