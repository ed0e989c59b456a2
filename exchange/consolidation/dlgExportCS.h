#pragma once
// 数据上报: the ledger period, the reports, the special accounts and the
// equity data of the consolidation data file; writes the file (确定) or a
// temporary one shown in 上报内容浏览 (浏览...), with the relation check of
// the template's relations before.

#include "exchange/consolidation/cs_data_file.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <array>
#include <functional>
#include <memory>

namespace qb {
class Db;
}

namespace qb::exchange {

class CsReportValues;

class dlgExportCS : public QDialog {
    Q_OBJECT
public:
    dlgExportCS(Db& db, const QString& path, QWidget* parent = nullptr);
    ~dlgExportCS() override;

    // 确定 (preview false) and 浏览... (preview true).
    void WriteCsDataFile(bool preview);
    // 勾稽关系检查...
    void btnCheckRelation_Click();
    // The file chooser of the path box (button "..." or F7).
    void btnGetDirectory_Click();
    // The choice the boxes hold now.
    CsExportChoice choice() const;

    QTabWidget* tabs() const { return m_tabs; }
    QListWidget* reportList() const { return m_reports; }
    QCheckBox* checkRelationBox() const { return m_checkRelation; }
    QPushButton* checkRelationButton() const { return m_btnCheck; }
    QLineEdit* specialBox(int i) const { return m_special[size_t(i)]; }
    QLineEdit* investAmountBox() const { return m_invstAmt; }
    QLineEdit* investRateBox() const { return m_invstRate; }
    QLineEdit* bondBox() const { return m_bond; }
    QLineEdit* badDebtsBox() const { return m_badDebts; }
    QLabel* companyIdLabel() const { return m_companyId; }
    QLabel* companyNameLabel() const { return m_companyName; }
    QSpinBox* periodBox() const { return m_period; }
    QLabel* csPeriodLabel() const { return m_csPeriod; }
    QLineEdit* pathBox() const { return m_path; }
    CsReportValues& values() { return *m_values; }
    // The preview window, for tests: called with it open instead of
    // showing it modally.
    void setPreviewHook(std::function<void(QDialog&)> hook) { m_previewHook = std::move(hook); }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void firstActivation();
    void periodChanged();
    void pickAccount(QLineEdit* box);

    Db& m_db;
    QString m_initialPath;
    bool m_activated = false;
    std::unique_ptr<CsReportValues> m_values;
    std::function<void(QDialog&)> m_previewHook;
    QTabWidget* m_tabs;
    QListWidget* m_reports;
    QCheckBox* m_checkRelation;
    QPushButton* m_btnCheck;
    bool m_relationsPassed = false;
    std::array<QLineEdit*, kSpecialBalances> m_special{};
    QLineEdit* m_invstAmt;
    QLineEdit* m_invstRate;
    QLineEdit* m_bond;
    QLineEdit* m_badDebts;
    QLabel* m_companyId;
    QLabel* m_companyName;
    QSpinBox* m_period;
    QLabel* m_csPeriod;
    QLineEdit* m_path;
};

// The command 上报数据: asks for the data file, then shows the window.
void OpenCsDataExport();

}  // namespace qb::exchange
