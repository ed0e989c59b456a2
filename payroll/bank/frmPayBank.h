#pragma once
// 银行代发工资文件: one row per employee paid through the bank in the
// chosen period, the columns of the layout cut to their widths.  A row whose
// value did not fit is red, and the alert "警报：数据越界！" blinks while any
// row of the build did not fit.  文件格式 edits the layout (dlgPayBankDef),
// the text export writes the file for the bank (dlgLocTxtFile).

#include "books/shell/book_window.h"
#include "payroll/bank/bank_file.h"
#include "platform/qt_fwd.h"

namespace qb::payroll {

class frmPayBank : public books::BookWindow {
    Q_OBJECT
public:
    frmPayBank(Db& db, int period, QWidget* parent = nullptr);

    // Builds the rows for the shown period (LoadBankFile).
    void LoadBankFile();
    // The row text of the grid: the header or a data row, "|" after each cell.
    QString ProvideBankRow(int r, QColor* back);
    int period() const { return m_period; }
    // Chooses a period as the period box does.
    void choosePeriod(int period);
    bool outOfRange() const { return m_outOfRange; }
    const BankFileRows& rows() const { return m_rows; }
    // The cell texts of a data row (0-based).
    QStringList cellTexts(int dataRow) const;
    // 引出: the question about cut values, then the export.
    void exportRows();
    // 导出代发工资文本文件.
    void exportText();
    // 文件格式.
    void editLayout();

    QComboBox* lstPeriod = nullptr;
    QCheckBox* notOnlyBank = nullptr;
    QLabel* lblNotOnlyBank = nullptr;
    QLabel* LAlert = nullptr;

protected:
    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;
    QString layoutId() const override { return QStringLiteral("rptBank"); }
    void buildAllPages() override;
    void beforeGridPrint(LedgerGrid& source, bool preview) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_period = 0;
    BankFileRows m_rows;
    std::vector<bool> m_cutRows;
    bool m_outOfRange = false;
    QTimer* m_blink = nullptr;
};

// The window for the period (an open one comes to the front and shows it);
// refuses "无文件格式设置信息。" when no layout is stored.
void OpenPayBankFile(int period);

}  // namespace qb::payroll
