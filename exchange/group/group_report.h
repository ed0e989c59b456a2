#pragma once
// The group report of one period: the reporting profile, the period's
// vouchers and entries and, for the current year, the balances and
// profit-and-loss amounts, in the group's terms (template account numbers,
// matched organisations), written as an XML table file.

#include "exchange/group/group_template.h"

#include <functional>

namespace qb::exchange::group {

struct ReportRequest {
    QString path;
    int year = 0;
    int period = 0;
};

enum class ReportOutcome {
    Written,
    Failed,
    // The user would not overwrite the existing file: the path is emptied.
    PathRefused,
};

// Writes the report.  Asks before an existing file is replaced; refuses
// (naming them) while detail accounts lack a template account number and,
// when the user agrees, calls `offerIndustryExport` (the industry account
// export).  A failure deletes the file and names the step in the log; the
// account set's own data is never written.
ReportOutcome ExportGroupReport(Db& db, const ReportRequest& request, RunLog& log,
                                const std::function<void()>& offerIndustryExport);

// The currency's name in GLCy; "" when there is no such currency.
QString GetCyName(Db& db, const QString& currency);

}  // namespace qb::exchange::group
