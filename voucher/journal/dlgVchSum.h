#pragma once
// "凭证汇总": the filter of the voucher summary (date range, voucher group
// and number range, posting state, off-balance accounts).  It stays loaded,
// hidden, while the summary window lives, so the next filter shows the same
// choices.  After "确定" tag() is "OK" and filter() gives the choices.

#include "platform/qt_fwd.h"
#include "voucher/journal/voucher_summary.h"

#include <QDialog>

namespace qb {
class Db;
}

namespace qb::voucher {

inline constexpr char kSummaryDateOrderText[] = "开始日期不能在结束日期之后";
inline constexpr char kSummaryNumberOrderText[] = "开始凭证号不能大于结束凭证号";

class dlgVchSum : public QDialog {
    Q_OBJECT
public:
    explicit dlgVchSum(Db& db, QWidget* parent = nullptr);

    // Clears the tag and shows the dialog modally; true after "确定".
    bool run();
    QString tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }
    VoucherSummaryFilter filter() const;
    // "确定": checks the ranges, then tag "OK" and hide.
    void onOk();

    QLineEdit* txtStartDate = nullptr;
    QLineEdit* txtEndDate = nullptr;
    QComboBox* lstVchGroup = nullptr;
    QLabel* lblStartNum = nullptr;
    QLabel* lblEndNum = nullptr;
    QSpinBox* txtStartNum = nullptr;
    QSpinBox* txtEndNum = nullptr;
    QComboBox* lstRange = nullptr;
    QCheckBox* chkVchSumIncludeTableOutside = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void groupChosen();
    QDate dateOf(const QLineEdit* box) const;

    Db& m_db;
    QString m_tag;
    bool m_groupsInUse = false;
};

}  // namespace qb::voucher
