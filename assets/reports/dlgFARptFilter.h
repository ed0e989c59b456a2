#pragma once
// The report chooser 固定资产报表: the report list and, beside it, the
// options of the chosen report.  One instance serves every report window
// (FAReportLauncher::filter()); the windows read its options at each
// refresh, and closing any report window unloads it.

#include "assets/reports/fa_report_options.h"
#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb {
class Db;
}

namespace qb::assets {

class dlgFARptFilter : public QDialog {
    Q_OBJECT
public:
    explicit dlgFARptFilter(Db& db, QWidget* parent = nullptr);

    QString tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }

    // Selects a report by code (the panels follow as for a click).
    void selectReport(int report);
    int selectedReport() const;
    QString selectedTitle() const;
    // Reports the list offers (those whose builder exists); others are
    // left out of the list and cannot be selected.
    static bool reportOffered(int report);

    FAReportOptions options() const;
    void ok();

    QListWidget* lstRpt = nullptr;
    QWidget* picOptions = nullptr;
    QWidget* PicPeriods = nullptr;
    QWidget* picPeriodsList = nullptr;
    QWidget* picScope = nullptr;
    QWidget* picDepr = nullptr;
    QRadioButton* optType[4] = {};
    QLineEdit* txtStartAsset = nullptr;
    QLineEdit* txtEndAsset = nullptr;
    QPushButton* btnLookStartAsset = nullptr;
    QPushButton* btnLookEndAsset = nullptr;
    QLabel* lblStartAsset = nullptr;
    QLabel* lblEndAsset = nullptr;
    QSpinBox* txtStartPeriod = nullptr;
    QSpinBox* txtEndPeriod = nullptr;
    QLabel* lblDateRange = nullptr;
    QCheckBox* optUnposted = nullptr;
    QComboBox* lstPeriodList = nullptr;
    QLabel* lblDateRangeList = nullptr;
    QRadioButton* optPeriodBegin = nullptr;
    QRadioButton* optPeriodEnd = nullptr;
    QCheckBox* chkIncNormal = nullptr;
    QCheckBox* chkIncRetired = nullptr;
    QCheckBox* chkIncService = nullptr;
    QComboBox* cmboCy = nullptr;
    QComboBox* lstPeriodDepr = nullptr;
    QLabel* lblPeriod = nullptr;
    QLabel* lblDateRangeDepr = nullptr;
    QRadioButton* optDeprPeriodBegin = nullptr;
    QRadioButton* optDeprPeriodEnd = nullptr;
    QWidget* picDeprBeginEnd = nullptr;
    QComboBox* cmbAlter = nullptr;
    QLabel* lblAlter = nullptr;
    QWidget* picAlterRange = nullptr;
    QSpinBox* txtStartAlter = nullptr;
    QSpinBox* txtEndAlter = nullptr;
    QRadioButton* optSubTotalByDept = nullptr;
    QRadioButton* optSubTotalByGroup = nullptr;
    QCheckBox* chkHasZeroDepr = nullptr;
    QCheckBox* chkIncluFA = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPanels();
    void scopeClicked(int index);
    void startPeriodChanged();
    void showPeriodRangeLabel();
    void showComboDates(QComboBox* combo, QLabel* label);
    void updateListPeriodChecks();
    void refillAlter();
    void lookAsset(QLineEdit* box);

    Db& m_db;
    QString m_tag;
    int m_current = 1;
    int m_periods = 12;
    bool m_showingPanels = false;
};

}  // namespace qb::assets
