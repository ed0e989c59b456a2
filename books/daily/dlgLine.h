#pragma once
// dlgLine (科目日报表): the filter of the daily account report.  It stays
// loaded, hidden, while the report window lives; the window reads it at
// every build (filter()).  Only an accepted "确定" changes the account list
// the report uses; every other control keeps what was typed, also after
// "取消".

#include "books/balances/balance_filters.h"
#include "books/daily/daily_report.h"
#include "platform/qt_fwd.h"

namespace qb {
class IntegerBox;
}

namespace qb::books {

inline constexpr char kDailyLevelEmpty[] = "科目级次的值不能为空";
inline constexpr char kDailyDateTooEarly[] = "日期必须在启用账套日期之后！";
inline constexpr char kDailyBadAccountList[] = "科目范围不正确！";

class dlgLine : public BookFilterDialog {
    Q_OBJECT
public:
    explicit dlgLine(Db& db, QWidget* parent = nullptr);

    // The report's filter as the controls stand, with the account list of
    // the last accepted "确定".
    DailyReportFilter filter() const;
    // Checks the controls; on success tags the dialog "OK" and hides it.
    void ok();
    // Parses the account list into the accepted list; false when not valid.
    bool BuildAccountListCondition();

    QDateEdit* txtDate = nullptr;
    IntegerBox* txtAcctLo = nullptr;
    IntegerBox* txtAcctHi = nullptr;
    QComboBox* lstCy = nullptr;
    QLineEdit* txtAcctRange = nullptr;
    QPushButton* btnLookup = nullptr;
    QCheckBox* ckPost = nullptr;
    QCheckBox* ckZero = nullptr;
    QCheckBox* ckObj = nullptr;
    QCheckBox* ckTotal = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void lowChanged();
    void highChanged();
    void updateTotalOption();
    void lookUp();

    DailyAccountList m_accounts;
    QDate m_startDate;  // the first day of the set's start period
};

}  // namespace qb::books
