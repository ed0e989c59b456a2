#pragma once
// The requests a report's sheets raise while they calculate, and their
// dispatch: account figures (account_formula.h), references to other
// reports, period dates and the named functions RPTDATE, MATCHCHR and PA to
// PT.  The report window is the sheet host: it owns the visible sheet and
// the hidden sheets that hold the reports its formulas refer to, and lists
// itself among the open report windows, so that a reference finds a report
// another window shows.

#include "platform/spreadsheet/sheet_requests.h"

#include <QString>
#include <memory>
#include <vector>

namespace qb {
class Db;
}
namespace qb::spreadsheet {
class Sheet;
}

namespace qb::reports {

// What the dispatch needs of a report window.
class ReportSheetHost {
public:
    virtual ~ReportSheetHost() = default;
    virtual Db& db() = 0;
    // The period the window reports on.
    virtual int reportPeriod() const = 0;
    virtual spreadsheet::Sheet& visibleSheet() = 0;
    // Hidden sheets 0 .. count - 1 (sheet 0 exists from the start).  A new
    // one is added at the end; sheets keep their place while the window
    // lives.
    virtual int hiddenSheetCount() const = 0;
    virtual spreadsheet::Sheet& hiddenSheet(int index) = 0;
    virtual spreadsheet::Sheet& addHiddenSheet() = 0;
    // Set when the user starts a recalculation that shows its progress; the
    // first reference to another report clears it.
    virtual bool progressDisplay() const = 0;
    virtual void setProgressDisplay(bool on) = 0;
};

// The open report windows, in the order they were opened (each registers
// itself while it is open).
void RegisterReportHost(ReportSheetHost* host);
void UnregisterReportHost(ReportSheetHost* host);
const std::vector<ReportSheetHost*>& ReportHosts();

// A sheet is free when it holds no report.
bool IsFreeSheet(const spreadsheet::Sheet& sheet);

// The sheet showing the report: the window's visible sheet, then its
// hidden sheets, then every other open report window's (visible first);
// names compared without letter case.  nullptr when none.
spreadsheet::Sheet* FindReportSheet(ReportSheetHost& host, const QString& name);

// Kind 1: the handle of the sheet holding the report; a stored report not
// held anywhere is loaded into the first free hidden sheet (or a new one).
// A name that is no stored report leaves the request untouched.
void RequestSheetRef(ReportSheetHost& host, spreadsheet::Sheet& requesting, spreadsheet::SheetRefRequest& request);

// Kind 3: the year, a period or a day of the month by DateKind 1 to 6;
// ErrorFlag -1 when refused.  Returns 0, or -1 when refused.
int RequestPeriodDate(Db& db, spreadsheet::PeriodDateRequest& request, int reportPeriod);

// The named functions: the name trimmed and compared exactly for RPTDATE,
// MATCHCHR and the reserved CASHIO; every other name, as passed, is an item
// property function (PA .. PT).  The answer goes into the request's number
// or text; ErrorCode is never written.
void AnswerReportFunction(Db& db, int reportPeriod, spreadsheet::FunctionRequest& request);

inline constexpr char kRecalculatingText[] = "正在重算报表...";
inline constexpr char kReservedFunctionText[] = "#公式非法";

// The request handler of a window's sheets, the visible and the hidden
// alike: every sheet of the host is given it.
class ReportRequestDispatcher : public spreadsheet::SheetRequestHandler {
public:
    explicit ReportRequestDispatcher(ReportSheetHost& host) : m_host(host) {}
    void sheetReference(spreadsheet::Sheet& sheet, spreadsheet::SheetRefRequest& request) override;
    void accountData(spreadsheet::Sheet& sheet, spreadsheet::AcctDataRequest& request) override;
    void periodDate(spreadsheet::Sheet& sheet, spreadsheet::PeriodDateRequest& request) override;
    void function(spreadsheet::Sheet& sheet, spreadsheet::FunctionRequest& request) override;

private:
    ReportSheetHost& m_host;
};

}  // namespace qb::reports
