#pragma once
// wizNewDb: the new-account-set wizard.  It collects the company name, the
// company type and its preset chart, the base currency, the account-code
// structure and the calendar, and on "完成" hands them to CreateAccountSet.
// RunNewAccountSetWizard is the command around it.

#include "admin/create_account_set.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <array>

namespace qb::admin {

// Periods a year offered for `days` per period in a 365-day year: the
// smaller count (365 / days), and the larger one when days do not divide 365.
struct DaysPeriodChoice {
    int less = 0;
    int more = 0;
    bool moreShown = false;
};
DaysPeriodChoice DaysPeriodOptions(int days);
// Days of the last period: 365 - (n - 1) * days.
int LastPeriodDays(int days, int periodsPerYear);

// The start years a new set may have: those the period calendar and the
// date boxes of every window show with four digits.
inline constexpr int kFirstStartYear = 1900;
inline constexpr int kLastStartYear = 2099;
// The company name's field, in GBK bytes.
inline constexpr int kCompanyNameMaxBytes = 40;

class wizNewDb : public QDialog {
    Q_OBJECT
public:
    explicit wizNewDb(const QString& path, QWidget* parent = nullptr);

    int page() const { return m_page; }
    // True once "完成" created the set.
    bool created() const { return m_created; }
    // -1 when the page may be left, 0 otherwise (with its message shown).
    int ValidateWizardPage(int page);
    void RefreshPeriodPage();

    QLineEdit* txtCompany() const { return m_txtCompany; }
    QListWidget* lstCoType() const { return m_lstCoType; }
    QCheckBox* optNoPreset() const { return m_optNoPreset; }
    QLineEdit* txtBaseCyID() const { return m_txtBaseCyID; }
    QLineEdit* txtBaseCyName() const { return m_txtBaseCyName; }
    QLineEdit* txtAcLevels() const { return m_txtAcLevels; }
    QLineEdit* txtAcLens(int i) const { return m_txtAcLens[std::size_t(i)]; }
    QRadioButton* optPeriodByMonth() const { return m_optByMonth; }
    QRadioButton* optPeriodByDays() const { return m_optByDays; }
    QLabel* lblPeriodPage() const { return m_lblPeriodPage; }
    QRadioButton* optPeriodByFree() const { return m_optByFree; }
    QLineEdit* txtStartYear() const { return m_txtStartYear; }
    QLineEdit* txtStartPeriod() const { return m_txtStartPeriod; }
    QLineEdit* txtDaysPerPeriod() const { return m_txtDays; }
    QRadioButton* optPeriodsPerYearLess() const { return m_optLess; }
    QRadioButton* optPeriodsPerYearMore() const { return m_optMore; }
    QLabel* lblDaysOfLastPeriod() const { return m_lblLastDays; }
    QLabel* lblStartDate() const { return m_lblStartDate; }
    QLineEdit* txtPeriodNum() const { return m_txtPeriodNum; }
    QPushButton* btnPrev() const { return m_btnPrev; }
    QPushButton* btnNext() const { return m_btnNext; }
    QPushButton* btnCancel() const { return m_btnCancel; }
    QPushButton* btnAcctDetail() const { return m_btnAcctDetail; }

public Q_SLOTS:
    // Escape and the title bar's close: once something was typed, asks
    // before the answers are thrown away.  The 取消 button cancels at once.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPages();
    void fillTypes();
    void onTypeSelected();
    // 详细资料...: the chosen industry's preset chart.
    void showPresetChart();
    void onLevelsChanged();
    void onNext();
    void onPrev();
    void finish();
    void showPage(int page);
    void onFreeChosen();
    void tellPeriodCountEmpty();
    void onDefinePeriods();
    int chosenCoType() const;
    int periodMode() const;
    // The periods a year of the "天数" option chosen (0 when neither is).
    int chosenDaysPeriods() const;

    QString m_path;
    int m_page = 0;
    bool m_periodsDefined = false;
    bool m_refreshSuppressed = true;
    // The start period as chosen (typed, or filled in by the wizard): the
    // box shows the last period of a shorter year while the calendar has
    // one, and the choice again once the calendar holds it.
    int m_chosenStartPeriod = 0;
    bool m_limitingStartPeriod = false;
    bool m_created = false;
    bool m_typed = false;
    int m_coTypeTag = 0;
    int m_level2Minimum = 0;

    QStackedWidget* m_pages = nullptr;
    QLineEdit* m_txtCompany = nullptr;
    QListWidget* m_lstCoType = nullptr;
    QPushButton* m_btnAcctDetail = nullptr;
    QCheckBox* m_optNoPreset = nullptr;
    QLineEdit* m_txtBaseCyID = nullptr;
    QLineEdit* m_txtBaseCyName = nullptr;
    QLineEdit* m_txtAcLevels = nullptr;
    std::array<QLineEdit*, 6> m_txtAcLens{};
    QRadioButton* m_optByMonth = nullptr;
    QRadioButton* m_optByDays = nullptr;
    QRadioButton* m_optByFree = nullptr;
    QLineEdit* m_txtBeginMonth = nullptr;
    QLineEdit* m_txtBeginDay = nullptr;
    QLineEdit* m_txtStartYear = nullptr;
    QLineEdit* m_txtStartPeriod = nullptr;
    QLabel* m_lblStartDate = nullptr;
    QLabel* m_lblPeriodPage = nullptr;
    QLineEdit* m_txtDays = nullptr;
    QRadioButton* m_optLess = nullptr;
    QRadioButton* m_optMore = nullptr;
    QLabel* m_lblLastDays = nullptr;
    QLineEdit* m_txtPeriodNum = nullptr;
    QPushButton* m_btnDefPeriod = nullptr;
    QLabel* m_noPresetNote = nullptr;
    QPushButton* m_btnPrev = nullptr;
    QPushButton* m_btnNext = nullptr;
    QPushButton* m_btnCancel = nullptr;
};

// The command: as the manager database's user "Manager", asks for the new
// file (unless a pending path is given), runs the wizard and opens the new
// set.  The logged-on user is restored on every way out without a new set.
void RunNewAccountSetWizard();

}  // namespace qb::admin
