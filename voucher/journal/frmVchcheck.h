#pragma once
// "凭证检查": the voucher check tool's report (voucher_check.h) in a ledger
// grid, one row per report line, printed and previewed through the grid; a
// double click on the number range shows the raw text instead (and back).
// One check window at a time; a document window of the frame.

#include "common/child_commands.h"
#include "common/ledger_layouts.h"
#include "platform/qt_fwd.h"

#include <QStringList>
#include <QWidget>

namespace qb {
class CommandBar;
class Db;
class LedgerGrid;
}  // namespace qb

namespace qb::voucher {

class dlgVchcheckFilter;

inline constexpr char kCheckCaption[] = "凭证检查";

// The voucher menu's "凭证检查(&C)": the right (0, 1, 64), an open check
// window brought to the front, else the filter and the window (log F004018).
void OpenVoucherCheck();

class frmVchcheck : public QWidget, public common::ChildCommands {
    Q_OBJECT
public:
    // The window takes the filter dialog over (it stays hidden while the
    // window lives).
    frmVchcheck(Db& db, dlgVchcheckFilter* filter, QWidget* parent = nullptr);

    // Runs the check with the dialog's settings and shows the report.
    void RefreshVoucherCheck();
    // Commands by tool name: Print, ButtonPrint, PrintPre, PrintSetup,
    // Filter, Close.  False for any other name.
    bool runCommand(const QString& tool);
    QString rowText(int row);
    // Switches between the grid and the raw text.
    void toggleRawText();

    QString report() const { return m_report; }
    LedgerGrid& grid() { return *ldg; }
    QPlainTextEdit* rawText() { return txtErrMsg; }
    QLabel* numberRangeLabel() { return lblNumRange; }
    dlgVchcheckFilter& filterDialog() { return *m_filter; }
    CommandBar* bar() { return m_bar; }

    // ChildCommands
    bool runChildCommand(const QString& command) override;
    bool childCommandEnabled(const QString& command) const override;
    CommandBar* childBar() override { return m_bar; }
    bool offersFilter() const override { return true; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void print(int action);
    QString printKey() const;

    Db& m_db;
    dlgVchcheckFilter* m_filter = nullptr;
    LedgerGrid* ldg = nullptr;
    QPlainTextEdit* txtErrMsg = nullptr;
    QLabel* lblDateRange = nullptr;
    QLabel* lblNumRange = nullptr;
    CommandBar* m_bar = nullptr;
    QString m_report;
    QStringList m_lines;
    // The heading of the report shown: the preparer it was run for, not
    // what a cancelled filter was left holding.
    QString m_heading = QStringLiteral(" 凭证检查结果|");
    bool m_built = false;
};

}  // namespace qb::voucher
