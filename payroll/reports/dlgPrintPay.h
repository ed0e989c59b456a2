#pragma once
// dlgPrintPay (工资条打印): prints or previews the pay slips of a period in
// the layout kept per company (column widths, row height, gap, decimals,
// the fonts of texts and of numbers).

#include "payroll/reports/pay_slips.h"
#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb {
class Db;
}

namespace qb::payroll {

// Shows the pay-slip dialog modally (sorter: the filter's choice, -1 none).
void OpenPaySlips(Db& db, int definition, int sorter);

class dlgPrintPay : public QDialog {
    Q_OBJECT
public:
    dlgPrintPay(Db& db, int sorter, QWidget* parent = nullptr);

    QSpinBox* txtPeriod() const { return m_period; }
    QLineEdit* TxtNumPoint() const { return m_decimals; }
    QSlider* SldWidth() const { return m_width; }
    QSlider* SldHeight() const { return m_height; }
    QSlider* SldGap() const { return m_gap; }
    QLabel* LblWidthData() const { return m_widthLabel; }
    QTableWidget* ItemWidthDef() const { return m_table; }
    QPushButton* button(const QString& objectName) const;
    const PaySlipSettings& settings() const { return m_settings; }
    const PaySlips& slips() const { return m_slips; }
    // The settings as the controls show them now.
    PaySlipSettings currentSettings() const;
    // Builds the slips of the chosen period; false (message shown) when none.
    bool BuildSlipData();
    // Print (action 5) or preview (7).
    void printSlips(bool preview);
    // The print-settings key: the form name and its caption.
    static QString printKey() { return QStringLiteral("dlgPrintPay工资条打印"); }

private:
    void chooseFont(bool numbers);

    Db& m_db;
    int m_sorter;
    PaySlips m_slips;
    PaySlipSettings m_settings;
    QSpinBox* m_period = nullptr;
    QLineEdit* m_decimals = nullptr;
    QSlider* m_width = nullptr;
    QSlider* m_height = nullptr;
    QSlider* m_gap = nullptr;
    QLabel* m_widthLabel = nullptr;
    QLabel* m_heightLabel = nullptr;
    QLabel* m_gapLabel = nullptr;
    QLabel* m_textFont = nullptr;
    QLabel* m_numberFont = nullptr;
    QTableWidget* m_table = nullptr;
};

}  // namespace qb::payroll
