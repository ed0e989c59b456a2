#pragma once
// The consolidation page of the options dialog: whether this set takes part
// in a consolidation, its internal company code, and the reporting cycle of
// the received template (MMCompany, MMVersion).

#include "platform/result.h"

#include <QString>
#include <QStringList>

namespace qb {
class Db;
}

namespace qb::app {

// The reporting cycles in list order and their periods per year.
struct ConsolidationCycle {
    const char* caption;
    int periodsPerYear;
};
inline constexpr ConsolidationCycle kConsolidationCycles[] = {
    {"月", 12}, {"季", 4}, {"半年", 2}, {"年", 1}};

struct ConsolidationPage {
    bool enabled = false;   // GLPref FClosed: the set's initialisation is over
    QStringList companies;  // MMCompany.FCompanyID in key order
    int cycleIndex = 0;     // into kConsolidationCycles
    QString periodCaption;  // "当前合并报表期间：<year>年第<n>期"
    bool attend = false;    // GLPref 49
    QString companyId;      // GLPref 50
};
ConsolidationPage LoadConsolidationPage(Db& db);

// Stores the settings of an enabled set (inside the caller's transaction):
// with companies, GLPref 49 and 50 from the page, without them 49 false; the
// first MMVersion row (a new one when empty) gets the cycle's periods.
Result<void> SaveConsolidation(Db& db, bool attend, const QString& companyId, int periodsPerYear);

}  // namespace qb::app
