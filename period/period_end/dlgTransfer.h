#pragma once
// 结转本期损益: the wizard of the profit-and-loss transfer.  Four pages: the
// introduction, the voucher (group, summary, current-year profit account),
// the mapping of each profit-and-loss account onto a profit account with
// its named schemes, and the last page whose 完成 runs the transfer.  While
// the run goes on, Cancel (or Esc, or the close box) asks whether to stop.

#include "period/period_end/pnl_schemes.h"
#include "period/wizard_widgets.h"
#include "platform/qt_fwd.h"

namespace qb {
class EntryGrid;
}

namespace qb::period {

class dlgTransfer : public InterruptibleDialog {
    Q_OBJECT
public:
    explicit dlgTransfer(Db& db, QWidget* parent = nullptr);

    int page() const;
    // The grid's rows as the run reads them.
    std::vector<TransferMappingRow> mappingRows() const;
    const PnlTransferResult& result() const { return m_result; }

    // Scheme list and grid (also what the buttons call).
    void loadSchemeList(const QString& select);
    void loadScheme(const QString& name);
    void fillDefaultMapping();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // F1 the help topic, F11 and F12 the calculator.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void forward();
    void back();
    void showPage(int page);
    void fillGrid(const std::vector<TransferMappingRow>& rows);
    void schemeChosen();
    void saveScheme();
    void saveSchemeAs();
    void deleteScheme();
    void lookUpEarnAccount();
    void run();

    Db& m_db;
    QStackedWidget* m_pages = nullptr;
    QComboBox* m_group = nullptr;
    QLineEdit* m_summary = nullptr;
    QLineEdit* m_earn = nullptr;
    QComboBox* m_schemes = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_saveAs = nullptr;
    QPushButton* m_delete = nullptr;
    EntryGrid* m_grid = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QStringList m_targets;
    bool m_loadingList = false;
    PnlTransferResult m_result;
};

// 结转损益: the right (0, 2, 8), the refusal of a second transfer, the wizard.
void OpenProfitLossTransfer();

}  // namespace qb::period
