#pragma once
// 导出代发工资文本文件: writes the rows of the bank salary window into a
// text file for the bank.  The settings live in VxwinStd.ini between uses
// and are written back whether the dialog ends with 确定 or 取消.

#include "payroll/bank/bank_file.h"
#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb::payroll {

class dlgLocTxtFile : public QDialog {
    Q_OBJECT
public:
    dlgLocTxtFile(Db& db, QStringList headers, std::vector<QStringList> rows, QWidget* parent = nullptr);

    // The settings as the controls hold them (disabled controls off).
    BankTextSettings settings() const;
    // Writes the file; true when written.  Shows the outcome.
    bool ExportFile(const QString& fileName, int mode);
    void ok();
    void sumPayColumn();

    QLineEdit* txtFileName = nullptr;
    QPushButton* cmdBrowse = nullptr;
    QSpinBox* txtSpaceNum = nullptr;
    QCheckBox* chkUseTab = nullptr;
    QCheckBox* chkUseOther = nullptr;
    QLineEdit* txtOtherChar = nullptr;
    QCheckBox* chkFirstLine = nullptr;
    QLineEdit* txtFirstLine = nullptr;
    QCheckBox* chkPayFormat = nullptr;
    QComboBox* comPayColNum = nullptr;
    QComboBox* comPayColLen = nullptr;
    QComboBox* comNumLen = nullptr;
    QCheckBox* chkHasDian = nullptr;
    QRadioButton* optUseZeroPre = nullptr;
    QRadioButton* Optblank = nullptr;
    QPushButton* cmdSum = nullptr;
    QLabel* lblSum = nullptr;
    QRadioButton* optNever = nullptr;
    QRadioButton* optAppend = nullptr;
    QRadioButton* optCover = nullptr;
    QCheckBox* chkSign = nullptr;
    QComboBox* cmbPaySign = nullptr;
    QLineEdit* txtSign = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void done(int result) override;

private:
    void applyEnabling();
    void browse();

    Db& m_db;
    QStringList m_headers;
    std::vector<QStringList> m_rows;
    std::vector<int> m_widths;
};

}  // namespace qb::payroll
