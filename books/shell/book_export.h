#pragma once
// How the book windows run the export protocol (common::ExpData): one
// runner for the file, one report of a failure.

#include "platform/result.h"

#include <QString>
#include <functional>

namespace qb::common {
class ExpData;
}

namespace qb::books {

// How an export meets its file: the protocol's own run (the save dialog)
// unless replaced (tests).  1 written, 0 cancelled; an error when the file
// could not be written.
using BookExportRunner = std::function<Result<int>(common::ExpData& exp, const QString& title)>;
// Runs the export through `runner` (empty: the protocol's own); a failure is
// reported ("引出数据失败…", with the error when `detail` and detailed errors
// are on) and gives -1.  1 written, 0 cancelled.
int RunBookExport(common::ExpData& exp, const QString& title, const BookExportRunner& runner = {},
                  bool detail = true);

}  // namespace qb::books
