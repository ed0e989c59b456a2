#pragma once
// The report window's dialogs: the report manager (会计报表) and the report
// picker (打开报表), the report period (报表期间), inserting and deleting
// cells (插入/删除), the formula bar's result window (计算结果) and the
// rights on one report (报表权限).  Each returns through its Tag: "Open",
// "New" or "OK"; blank when cancelled.

#include "platform/qt_fwd.h"
#include "reports/report_admin.h"
#include "reports/report_storage.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace qb {
class Db;
class IntegerBox;
}
namespace qb::spreadsheet {
class Sheet;
}

namespace qb::reports {

// The date range label of a period box: "(" + the period's range + ")"
// when the year is not made of calendar months and the period is above 0
// (0: the current period); otherwise empty and hidden.
void ShowPeriodDateRange(Db& db, IntegerBox* box, QLabel* label);

// Replaces the report import of the manager (tests, and the exchange
// module, which installs StartReportImport).  True when reports came in.
void SetReportImportHook(std::function<bool()> import);

class dlgListRpt : public QDialog {
    Q_OBJECT
public:
    // enableTools: what "打开" runs on the report window's tools.
    dlgListRpt(Db& db, std::function<void(bool)> enableTools, QWidget* parent = nullptr);
    ~dlgListRpt() override;

    QString Tag;
    QListWidget* lstRpt() const { return m_list; }
    IntegerBox* txtPeriod() const { return m_period; }
    QLabel* lblDateRange() const { return m_range; }
    QPushButton* button(const QString& objectName) const;
    QWidget* picOptions() const { return m_options; }
    // The hidden print sheet (the report last printed or previewed).
    spreadsheet::Sheet& xRpt() { return *m_print; }
    int printLoads() const { return m_loads; }

    void UpdateListButtons();
    void btnOpen_Click();
    void btnNew_Click();
    void btnDelete_Click();
    void btnImport_Click();
    void btnAssign_Click();
    void markType(int type);
    void btnPrintOptions_Click();
    void move(int step);
    void printSelected(int action);
    void printAll();
    // Runs the print action on the sheet; tests replace it.
    std::function<void(spreadsheet::Sheet&, int action)> printAction;

private:
    void fill();
    bool loadForPrint(std::int32_t id, bool always);
    Db& m_db;
    std::function<void(bool)> m_enableTools;
    QListWidget* m_list = nullptr;
    IntegerBox* m_period = nullptr;
    QLabel* m_range = nullptr;
    QWidget* m_options = nullptr;
    std::unique_ptr<spreadsheet::Sheet> m_print;
    int m_loads = 0;
};

class dlgOpenRpt : public QDialog {
    Q_OBJECT
public:
    explicit dlgOpenRpt(Db& db, QWidget* parent = nullptr);
    QString Tag;
    QListWidget* lstRpt() const { return m_list; }
    QPushButton* btnOK() const { return m_ok; }

private:
    void selected();
    Db& m_db;
    QListWidget* m_list = nullptr;
    QPushButton* m_ok = nullptr;
};

class dlgReportPeriod : public QDialog {
    Q_OBJECT
public:
    explicit dlgReportPeriod(Db& db, QWidget* parent = nullptr);
    QString Tag;
    IntegerBox* txtPeriod() const { return m_period; }
    QLabel* lblDateRange() const { return m_range; }
    void accept() override;

private:
    Db& m_db;
    IntegerBox* m_period = nullptr;
    QLabel* m_range = nullptr;
};

class dlgInsDel : public QDialog {
    Q_OBJECT
public:
    dlgInsDel(bool insert, bool singleCell, QWidget* parent = nullptr);
    QString Tag;
    QRadioButton* optCol = nullptr;
    QRadioButton* optRow = nullptr;
    QRadioButton* optEntrieRow = nullptr;
    QRadioButton* optEntrieCol = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};

class FrmCalcEqual : public QDialog {
    Q_OBJECT
public:
    explicit FrmCalcEqual(QWidget* parent = nullptr);
    QLabel* lblResult = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};

class dlgRptRight : public QDialog {
    Q_OBJECT
public:
    dlgRptRight(Db& db, std::int32_t reportId, QWidget* parent = nullptr);
    QListWidget* lstUser() const { return m_users; }
    // optRpt(0) .. optRpt(3): 查看, 打印, 修改, 删除.
    QCheckBox* optRpt(int index) const { return m_boxes[index]; }
    const std::vector<UserReportRight>& rights() const { return m_rights; }
    void accept() override;

private:
    void userSelected();
    void boxClicked(int index, bool checked);
    Db& m_db;
    std::int32_t m_reportId;
    QListWidget* m_users = nullptr;
    QCheckBox* m_boxes[4] = {};
    std::vector<UserReportRight> m_rights;
    bool m_setting = false;
};

}  // namespace qb::reports
