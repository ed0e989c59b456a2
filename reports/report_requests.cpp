/*
 * Finds or loads the sheet behind a reference to another report, works out period dates and routes
 * named functions, writing each answer into the request it was given. The dispatcher methods at
 * the end hand a sheet's request to the free functions here, together with the host's database and
 * reporting period. Registered hosts share one process-wide list, through which a reference
 * reaches sheets of other windows. A sheet's spread name decides both whether it is free and which
 * report it holds.
 */
#include "reports/report_requests.h"

#include "common/progress.h"
#include "db/calendar.h"
#include "db/glpref.h"
#include "platform/spreadsheet/sheet.h"
#include "reports/account_formula.h"
#include "reports/formula_figures.h"
#include "reports/report_functions.h"
#include "reports/report_storage.h"

#include <algorithm>

namespace qb::reports {

using spreadsheet::Sheet;

namespace {

// The list is built at the first call, so it exists whatever the order in which other static
// objects start. It holds plain pointers and owns no host: a host has to unregister before it is
// destroyed, or FindReportSheet would call into a dead object.
std::vector<ReportSheetHost*>& hosts() {
    static std::vector<ReportSheetHost*> list;
    return list;
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

void RegisterReportHost(ReportSheetHost* host) {
    // Registering twice keeps the first place in the order, and one unregister is then enough.
    if (std::find(hosts().begin(), hosts().end(), host) == hosts().end())
        hosts().push_back(host);
}

void UnregisterReportHost(ReportSheetHost* host) {
    std::erase(hosts(), host);
}

const std::vector<ReportSheetHost*>& ReportHosts() {
    return hosts();
}

bool IsFreeSheet(const Sheet& sheet) {
    return sheet.spreadName().isEmpty();
}

Sheet* FindReportSheet(ReportSheetHost& host, const QString& name) {
    // Without the free-sheet test an empty name would match every free sheet.
    auto holds = [&](Sheet& s) { return !IsFreeSheet(s) && sameName(s.spreadName(), name); };
    if (holds(host.visibleSheet()))
        return &host.visibleSheet();
    for (int i = 0; i < host.hiddenSheetCount(); ++i) {
        if (holds(host.hiddenSheet(i)))
            return &host.hiddenSheet(i);
    }
    for (ReportSheetHost* other : hosts()) {
        if (other == &host)
            continue;
        if (holds(other->visibleSheet()))
            return &other->visibleSheet();
        for (int i = 0; i < other->hiddenSheetCount(); ++i) {
            if (holds(other->hiddenSheet(i)))
                return &other->hiddenSheet(i);
        }
    }
    return nullptr;
}

void RequestSheetRef(ReportSheetHost& host, Sheet& requesting, spreadsheet::SheetRefRequest& request) {
    const QString name = request.SheetName;
    // A report that refers to itself gets its own handle ahead of the hidden sheets, so no
    // calculateRange starts on the very sheet that raises the request.
    if (sameName(requesting.spreadName(), name) && !IsFreeSheet(requesting)) {
        request.SheetHandle = requesting.sheetHandle();
        return;
    }
    for (int i = 0; i < host.hiddenSheetCount(); ++i) {
        Sheet& hidden = host.hiddenSheet(i);
        if (IsFreeSheet(hidden) || !sameName(hidden.spreadName(), name))
            continue;
        // Only this window's hidden sheets are calculated on demand. A sheet found further down, a
        // visible one or another window's, is handed out with the figures it has.
        if (requesting.calcReferenced())
            hidden.calculateRange(request.CalcArg1, request.CalcArg2);
        request.SheetHandle = hidden.sheetHandle();
        return;
    }
    if (Sheet* found = FindReportSheet(host, name)) {
        request.SheetHandle = found->sheetHandle();
        return;
    }
    // Load the stored report into a hidden sheet.
    int slot = -1;
    // The loop ends at the first free sheet; slot stays -1 when there is none, and a sheet is then
    // added.
    for (int i = 0; i < host.hiddenSheetCount() && slot < 0; ++i) {
        if (IsFreeSheet(host.hiddenSheet(i)))
            slot = i;
    }
    Db& db = host.db();
    // Of several reports with the same name the lowest id is taken.
    auto id = db.scalar(QStringLiteral("SELECT FRptID FROM GLRpt WHERE FRptName = ? COLLATE NOCASE ORDER BY FRptID"),
                        {name});
    if (!id || id->isMissing() || id->isNull())
        return;  // no such report: the request stays as it came
    Sheet& target = slot >= 0 ? host.hiddenSheet(slot) : host.addHiddenSheet();
    // LoadReportData reads the id from the sheet, so it has to be set first.
    target.setReportId(std::int32_t(id->toInt()));
    (void)LoadReportData(db, target);
    if (requesting.calcReferenced())
        target.calculateRange(request.CalcArg1, request.CalcArg2);
    request.SheetHandle = target.sheetHandle();
}

int RequestPeriodDate(Db& db, spreadsheet::PeriodDateRequest& request, int reportPeriod) {
    // Sets the flag in the request and gives the return value together, so both tell the same
    // outcome. Result is left as it came.
    auto refuse = [&] {
        request.ErrorFlag = -1;
        return -1;
    };
    const int kind = request.DateKind;
    // Kinds 1 to 3 take offsets only: zero for the base year or period, negative numbers to go
    // back.
    if (kind >= 1 && kind <= 3 && (request.Year > 0 || request.Period > 0))
        return refuse();
    const int y0 = int(db::GetPrefOfDatabase(db, 5).toInt());
    const int p0 = int(db::GetPrefOfDatabase(db, 6).toInt());
    int currentYear = 0;
    const int n = db::PeriodsInYear(db, currentYear);
    if (request.Year < -1000)
        return refuse();
    // With a current year of 2024, 0 gives 2024 and -1 gives 2023; 98 is read as 1998, and 100 or
    // more is taken as written.
    int y = request.Year <= 0 ? y0 + request.Year : request.Year <= 99 ? 1900 + request.Year : request.Year;
    int p = request.Period;
    if (n <= 0 || p > n)
        return refuse();
    // A period of zero or less counts back from the current period for kind 2 and from the
    // report's period for the others. Report period 3 and -4 give -1, so MoveIntoYear has to run
    // before a date is looked up.
    if (p <= 0)
        p += kind == 2 ? p0 : reportPeriod;
    MoveIntoYear(y, p, n);

    auto lastDay = [&](int year, int period) -> int {
        const QDate d = db::PeriodDate(db, year, period, 2);
        return d.isValid() ? d.day() : 0;
    };
    // The latest day with a posted, undeleted voucher in the period. A failed query, no such
    // voucher and an unreadable date all fall back to the period's first day, and 0 is left when
    // that is not valid either.
    auto voucherDay = [&]() -> int {
        auto v = db.scalar(QStringLiteral("SELECT MAX(FDate) FROM GLVch WHERE IFNULL(FPosted, 0) <> 0 AND "
                                          "IFNULL(FDeleted, 0) = 0 AND FPeriod = ?"),
                           {p});
        if (v && !v->isMissing() && !v->isNull()) {
            // The first ten characters are the ISO date; a time after it is cut off.
            const QDate d = QDate::fromString(v->toText().left(10), Qt::ISODate);
            if (d.isValid())
                return d.day();
        }
        const QDate first = db::PeriodDate(db, y, p, 1);
        return first.isValid() ? first.day() : 0;
    };
    switch (kind) {
    case 1: request.Result = std::int16_t(y); break;
    case 2:
    case 3: request.Result = std::int16_t(p); break;
    case 4:
        if (y != y0)
            return refuse();
        // A period before the current one gives its last day; the current one or a later one goes
        // by its vouchers.
        request.Result = std::int16_t(p < p0 ? lastDay(y, p) : voucherDay());
        break;
    case 5: request.Result = std::int16_t(lastDay(y, p)); break;
    case 6:
        if (y != y0)
            return refuse();
        request.Result = std::int16_t(voucherDay());
        break;
    default: break;
    }
    return 0;
}

void AnswerReportFunction(Db& db, int reportPeriod, spreadsheet::FunctionRequest& request) {
    request.answered = true;
    const QString name = request.Name.trimmed();
    if (name == QLatin1String("RPTDATE")) {
        RequestAcctDataByDate(db, reportPeriod, request.Params, request.NumberResult, request.TextResult);
    } else if (name == QLatin1String("MATCHCHR")) {
        RequestAcctDataByMatchChr(db, reportPeriod, request.Params, request.NumberResult, request.TextResult);
    } else if (name == QLatin1String("CASHIO")) {
        request.TextResult = QString::fromUtf8(kReservedFunctionText);
    } else {
        RequestItemProperty(db, request.Name, request.Params, request.NumberResult, request.TextResult);
    }
}

void ReportRequestDispatcher::sheetReference(Sheet& sheet, spreadsheet::SheetRefRequest& request) {
    // The flag is cleared before the text is set, so the further references of one recalculation
    // leave the status text alone.
    if (m_host.progressDisplay()) {
        m_host.setProgressDisplay(false);
        common::SetStatusText(QString::fromUtf8(kRecalculatingText));
    }
    RequestSheetRef(m_host, sheet, request);
}

void ReportRequestDispatcher::accountData(Sheet&, spreadsheet::AcctDataRequest& request) {
    GetAccountFormulaValue(m_host.db(), request, m_host.reportPeriod(), false);
}

void ReportRequestDispatcher::periodDate(Sheet&, spreadsheet::PeriodDateRequest& request) {
    (void)RequestPeriodDate(m_host.db(), request, m_host.reportPeriod());
}

void ReportRequestDispatcher::function(Sheet&, spreadsheet::FunctionRequest& request) {
    AnswerReportFunction(m_host.db(), m_host.reportPeriod(), request);
}

}  // namespace qb::reports
