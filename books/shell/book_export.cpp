#include "books/shell/book_export.h"

#include "common/export/export_protocol.h"
#include "common/messages.h"

namespace qb::books {

int RunBookExport(common::ExpData& exp, const QString& title, const BookExportRunner& runner, bool detail) {
    Result<int> result = 0;
    if (runner) {
        result = runner(exp, title);
    } else {
        std::int16_t written = 0;
        if (auto r = exp.RunExport(title, written); !r)
            result = r.error();
        else
            result = int(written);
    }
    if (!result) {
        // Never a silent failure: the user must know the file is not there.
        const QString text = QString::fromUtf8(common::kExportFailedText);
        detail ? common::ReportError(text) : common::ShowInfo(text);
        return -1;
    }
    return *result;
}

}  // namespace qb::books
