#pragma once
// The fund daily report (资金日报表, frmTRDayRpt with dlgTRDayRptFilter) and
// the fund period report (资金月报表, frmTRPeriodRpt with
// dlgTRPeriodRptFilter) on the book-window shell.  The rows come from
// BuildFundReport (fund_report.h); the grid asks for each row's text.  The
// filter dialog stays with its window; the window builds from the settings
// the user last confirmed in it, and "过滤" shows it again with the choices
// kept.

#include "books/balances/balance_filters.h"
#include "books/shell/book_launcher.h"
#include "books/shell/book_window.h"
#include "cashier/fund_report.h"
#include "platform/qt_fwd.h"

namespace qb {
class IntegerBox;
}

namespace qb::common {
class ColData;
class ExpData;
}  // namespace qb::common

namespace qb::cashier {

inline constexpr char kStartAccountMissingText[] = "起始现金银行科目不存在。";
inline constexpr char kEndAccountMissingText[] = "结束现金银行科目不存在。";

// The filter of both reports: the account range, the currency entry and
// the date (daily) or the periods of the current year (period report).
class dlgTRDayRptFilter : public books::BookFilterDialog {
    Q_OBJECT
public:
    dlgTRDayRptFilter(Db& db, bool periodReport, QWidget* parent = nullptr);
    bool periodReport() const { return m_period; }
    // Blank boxes take the first cash and the last bank account; an unknown
    // code keeps the dialog open.
    void ok();
    // The report's settings as the controls stand.
    FundReportSettings settings() const;
    // " And (FAcctID>='a' And FAcctID <=  'b') " as the dialog has always
    // shown the range.
    QString strSqlAcct() const;

    QLineEdit* txtStartAcctID = nullptr;
    QLineEdit* txtEndAcctID = nullptr;
    QComboBox* lstCy = nullptr;
    QDateEdit* txtDate = nullptr;
    IntegerBox* txtStartPeriod = nullptr;
    IntegerBox* txtEndPeriod = nullptr;
    QLabel* lblDateRange = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void startPeriodChanged();
    void endPeriodChanged();
    void updateRangeLabel();

    bool m_period = false;
    int m_lowestPeriod = 1;
};

class dlgTRPeriodRptFilter : public dlgTRDayRptFilter {
    Q_OBJECT
public:
    explicit dlgTRPeriodRptFilter(Db& db, QWidget* parent = nullptr) : dlgTRDayRptFilter(db, true, parent) {}
};

class frmTRDayRpt : public books::BookWindow {
    Q_OBJECT
public:
    frmTRDayRpt(Db& db, dlgTRDayRptFilter* filter, QWidget* parent = nullptr);
    ~frmTRDayRpt() override;
    static dlgTRDayRptFilter* makeFilterDialog();

    dlgTRDayRptFilter& filterDialog() { return *m_filter; }
    const FundReport& report() const { return m_report; }
    bool periodReport() const { return m_filter->periodReport(); }

    void firstBuild();
    // Takes the filter dialog's settings (at the first build and when the
    // user confirms 过滤): refresh, print and export keep to them whatever
    // a cancelled 过滤 left in the dialog.
    void readFilter();
    void setColumns();
    void resetColumnWidths();
    void build();
    QString rowText(int r, QColor* back);
    void describeExport(common::ExpData& exp);
    void ExpData_LoadData(std::int32_t nRow, common::ColData& colData);

protected:
    frmTRDayRpt(Db& db, dlgTRDayRptFilter* filter, books::BookWindowSetup setup, QWidget* parent);
    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;
    QString layoutId() const override { return m_layoutId; }
    QString columnCaption(int col) override;
    void buildAllPages() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void init();
    // The grid's shape and layout id of the settings taken.
    void shapeGrid();
    void filterCommand();
    bool keepGoing(int done, int total);

    dlgTRDayRptFilter* m_filter = nullptr;
    FundReportSettings m_settings;
    FundReport m_report;
    int m_previousKind = 999;
    QString m_layoutId;
    QString m_header1;
};

class frmTRPeriodRpt : public frmTRDayRpt {
    Q_OBJECT
public:
    frmTRPeriodRpt(Db& db, dlgTRDayRptFilter* filter, QWidget* parent = nullptr);
    static dlgTRDayRptFilter* makeFilterDialog();
};

using FundDailyLauncher = books::BookLauncher<frmTRDayRpt, dlgTRDayRptFilter>;
using FundPeriodLauncher = books::BookLauncher<frmTRPeriodRpt, dlgTRDayRptFilter>;

// 资金日报表 / 资金月报表: the right (114, 0, 2), an open window brought
// forward, else the filter and the window (log F006073 / F006084).
void OpenFundDailyReport();
void OpenFundPeriodReport();

}  // namespace qb::cashier
