#pragma once
// "凭证检查": the filter of the voucher check tool: the date range (within
// the current period), the voucher group and number range, the preparer
// and whether posted vouchers are examined too.  It stays loaded while the
// check window lives; the window reads filter() at every run.

#include "platform/qt_fwd.h"
#include "voucher/journal/voucher_check.h"

#include <QDialog>

namespace qb {
class Db;
}

namespace qb::voucher {

class dlgVchcheckFilter : public QDialog {
    Q_OBJECT
public:
    explicit dlgVchcheckFilter(Db& db, QWidget* parent = nullptr);

    // Clears the tag and shows the dialog modally; true after "确定".
    bool run();
    QString tag() const { return m_tag; }
    VoucherCheckFilter filter() const;
    // The captions of the check window: "日期：..." and "凭证范围：...".
    QString dateRangeText() const;
    QString numberRangeText() const;

    QLineEdit* txtStartDate = nullptr;
    QLineEdit* txtEndDate = nullptr;
    QComboBox* lstVchGroup = nullptr;
    QSpinBox* txtStartNum = nullptr;
    QSpinBox* txtEndNum = nullptr;
    QLineEdit* txtPreparer = nullptr;
    QCheckBox* chkPosted = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void groupChosen();
    QDate dateOf(const QLineEdit* box) const;
    void keepDatesInOrder(bool startChanged);

    Db& m_db;
    QString m_tag;
    QDate m_first, m_last;
    QList<QLabel*> m_numberLabels;
};

}  // namespace qb::voucher
