#pragma once
// 初始数据过滤: which accounts the printout of an account page of the
// initial-data window holds.  The answer is the options; selection
// Cancelled when the user cancelled.

#include "opening/init_print.h"
#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb::opening {

class DlgInitDataFilter : public QDialog {
    Q_OBJECT
public:
    // `kind`: the page printed (the year-to-date choice exists on the
    // currency pages only); `levels`: the set's number of code levels.
    DlgInitDataFilter(InitPageKind kind, int levels, QWidget* parent = nullptr);

    InitPrintOptions options() const { return m_options; }

    void accept() override;
    void reject() override;

    QRadioButton* opt1 = nullptr;
    QRadioButton* opt3 = nullptr;
    QRadioButton* opt4 = nullptr;
    QSpinBox* txtFrom = nullptr;
    QSpinBox* txtTo = nullptr;
    QCheckBox* chkKemu = nullptr;
    QCheckBox* chkLJSYSJFS = nullptr;

private:
    void optionChosen();
    InitPrintOptions m_options;
    QLabel* m_fromLabel = nullptr;
    QLabel* m_toLabel = nullptr;
};

}  // namespace qb::opening
