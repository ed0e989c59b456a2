#pragma once
// The contract reports: the filter dialog dlgFilterCTRpt (合同报表过滤, one
// panel per report), the report list dlgListCTRpt (合同报表) and the report
// window frmCTRpt on the book-window shell.  Printing and export need the
// report's right (113, 1 + id, 256).
//
// One report window exists: OpenContractReports brings it forward.

#include "books/shell/book_launcher.h"
#include "books/shell/book_window.h"
#include "contacts/contracts/contract_report.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <map>

namespace qb::contacts {

inline constexpr char kNoContractPrintRightText[] = "您没有打印合同的权限";

class dlgFilterCTRpt : public QDialog {
    Q_OBJECT
public:
    explicit dlgFilterCTRpt(Db& db, QWidget* parent = nullptr);

    int lCTRptID = 1;
    QString strCTRptName;
    QString tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }
    // Shows the panel of lCTRptID (and fills the type lists once).
    void preparePanels();
    void ok();
    ContractReportFilter filter() const;

    QWidget* Pic[4] = {};
    QComboBox* lstType = nullptr;
    QRadioButton* optUnPosted = nullptr;
    QRadioButton* optPosted = nullptr;
    QRadioButton* optAllPosted = nullptr;
    QRadioButton* OptUnChecked = nullptr;
    QRadioButton* OptChecked = nullptr;
    QRadioButton* OptAllChecked = nullptr;
    QDateEdit* TxtBeginAgentDate = nullptr;
    QDateEdit* TxtEndAgentDate = nullptr;
    QComboBox* lstType1 = nullptr;
    QLineEdit* txtBeginID = nullptr;
    QLineEdit* txtEndID = nullptr;
    QDateEdit* txtBeginAgentDate2 = nullptr;
    QDateEdit* txtEndAgentDate2 = nullptr;
    QCheckBox* optForwardNext = nullptr;
    QPushButton* CmdOK = nullptr;
    QPushButton* CmdClose = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Db& m_db;
    QString m_tag;
    bool m_filled = false;
};

class dlgListCTRpt : public QDialog {
    Q_OBJECT
public:
    explicit dlgListCTRpt(QWidget* parent = nullptr);
    // 打开: the right (113, 1 + id, 2); granted, the filter of that report
    // (modal); true when it was confirmed.
    bool openSelected();
    QListWidget* lstRpt = nullptr;
    QPushButton* btnOpen = nullptr;
    QPushButton* btnCancel = nullptr;
};

class frmCTRpt;
using ContractReportLauncher = books::BookLauncher<frmCTRpt, dlgFilterCTRpt>;

class frmCTRpt : public books::BookWindow {
    Q_OBJECT
public:
    frmCTRpt(Db& db, Db& temp, QWidget* parent = nullptr);
    ~frmCTRpt() override;
    static dlgFilterCTRpt* makeFilterDialog();

    // Reads the filter dialog (report, name, right, columns) and builds.
    void ReadReportFilter();
    void BuildContractReport();
    void InitLdgColWidth(LedgerGrid& grid);
    void OpenOtherReport();
    int exportReport();

    const ContractReportFilter& reportFilter() const { return m_filter; }
    const std::vector<ContractShowRow>& rows() const { return m_rows; }
    QString rowText(int row, QColor* back = nullptr) const;
    QLabel* countLabel() const { return lblVctCount; }

    // Print and preview without the report's print right are refused here
    // ("您没有打印合同的权限").
    bool runChildCommand(const QString& command) override;

protected:
    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;
    QString layoutId() const override;
    void buildAllPages() override;
    void beforeGridPrint(LedgerGrid& source, bool preview) override;
    // The tool band's buttons take the states of their tools.
    void updateToolBand();
    void afterGridPrint(LedgerGrid& source) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void SetReportColumns(LedgerGrid& grid);
    void unload();

    Db& m_temp;
    std::int32_t m_key = 0;
    ContractReportFilter m_filter;
    std::vector<ContractShowRow> m_rows;
    std::map<int, QString> m_types;
    bool m_unloaded = false;
    QLabel* lblVctCount = nullptr;
};

}  // namespace qb::contacts
