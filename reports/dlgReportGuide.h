#pragma once
// dlgReportGuide: the formula wizard (自定义报表公式向导).  Five pages build a
// piece of formula each (account data, a cell of another report, an
// aggregate function, account data between two dates, account data over
// wildcard codes) and insert it into the formula box at the selection; "确定"
// hands the box back with "=" in front.  The texts come from
// report_guide.h.
//
// The caller puts its formula into txtFormula() selected whole, shows the
// dialog modally and reads txtFormula() when tag() is "OK".  OK and Cancel
// only hide it: the report window keeps it between uses, so its pages keep
// their choices.  setAutoTransMode() is the transfer-template editor's mode.

#include "platform/qt_fwd.h"

#include <QDialog>
#include <QString>
#include <array>

namespace qb {
class Db;
}

namespace qb::reports {

class dlgReportGuide : public QDialog {
    Q_OBJECT
public:
    explicit dlgReportGuide(Db& db, QWidget* parent = nullptr);
    ~dlgReportGuide() override;

    QString tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }
    // Caption "自动转账公式设置", first page, the note shown, tag "AutoTrans".
    void setAutoTransMode();

    QLineEdit* txtFormula() const { return m_formula; }
    QTabWidget* tabs() const { return m_tabs; }
    // Page 0.
    QLineEdit* txtStartAcct() const { return m_acct[0]; }
    QLineEdit* txtEndAcct() const { return m_acct[1]; }
    QLineEdit* txtStartObj() const { return m_obj[0]; }
    QLineEdit* txtEndObj() const { return m_obj[1]; }
    QComboBox* lstCls() const { return m_cls[0]; }
    QComboBox* lstCy() const { return m_cy[0]; }
    QComboBox* lstParam() const { return m_param[0]; }
    QComboBox* lstAcctYear() const { return m_year; }
    QComboBox* lstAcctPeriod() const { return m_period; }
    // Page 1.
    QComboBox* lstReport() const { return m_report; }
    QLineEdit* txtCellName() const { return m_cellName; }
    QLabel* lblAutoTransDesc() const { return m_autoTransDesc; }
    // Page 2.
    QComboBox* lstFunction() const { return m_function; }
    QLineEdit* txtParam(int i) const { return m_params.at(size_t(i)); }
    // Page 3.
    QLineEdit* txtStartAcctD() const { return m_acct[2]; }
    QLineEdit* txtEndAcctD() const { return m_acct[3]; }
    QLineEdit* txtStartObjD() const { return m_obj[2]; }
    QLineEdit* txtEndObjD() const { return m_obj[3]; }
    QComboBox* lstClsD() const { return m_cls[1]; }
    QComboBox* lstCyD() const { return m_cy[1]; }
    QComboBox* lstParamD() const { return m_param[1]; }
    QDateEdit* txtStartDate() const { return m_date[0]; }
    QDateEdit* txtEndDate() const { return m_date[1]; }
    QPushButton* btnApply(int page) const { return m_apply.at(size_t(page)); }
    QPushButton* btnClear(int page) const { return m_clear.at(size_t(page)); }
    QPushButton* btnOp(int i) const { return m_ops.at(size_t(i)); }
    QPushButton* btnOK() const { return m_ok; }
    QPushButton* btnCancel() const { return m_cancel; }
    QToolButton* lookUp(int box) const { return m_look.at(size_t(box)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* accountPage();
    QWidget* reportPage();
    QWidget* functionPage();
    QWidget* datePage();
    QWidget* matchPage();
    void fillLists();
    void insertPiece(const QString& piece);
    // The two checks of an account page; false (and the message) when one fails.
    bool checkAccounts(int page);
    void classChanged(int page);
    void lookUpPressed(int box);
    void applyAccount();
    void applyReport();
    void applyFunction();
    void applyDate();
    void applyMatch();
    void accept() override;
    void reject() override;

    Db& m_db;
    QString m_tag;
    // The formula box's last selection or caret (length -1: none yet).
    struct Selection {
        int start = 0;
        int length = -1;
    } m_keptSelection;
    QTabWidget* m_tabs = nullptr;
    QLineEdit* m_formula = nullptr;
    // Boxes by page: [0], [1] the account-data page, [2], [3] the date page.
    std::array<QLineEdit*, 4> m_acct{}, m_obj{};
    std::array<QComboBox*, 2> m_cls{}, m_cy{}, m_param{};
    std::array<QLabel*, 4> m_objLabels{};
    // Look-up buttons of the eight code boxes: accounts 0..3, items 4..7.
    std::array<QToolButton*, 8> m_look{};
    QComboBox* m_year = nullptr;
    QComboBox* m_period = nullptr;
    QComboBox* m_report = nullptr;
    QLineEdit* m_cellName = nullptr;
    QLabel* m_autoTransDesc = nullptr;
    QComboBox* m_function = nullptr;
    std::array<QLineEdit*, 5> m_params{};
    std::array<QDateEdit*, 2> m_date{};
    std::array<QPushButton*, 5> m_apply{}, m_clear{};
    std::array<QPushButton*, 7> m_ops{};
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace qb::reports
