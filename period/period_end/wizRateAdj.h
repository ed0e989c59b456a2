#pragma once
// 期末调汇: the wizard of the exchange-rate adjustment.  Four pages: the
// introduction, the foreign currencies with their end rates (the rate of a
// row must be above 0 before the row is left), the exchange gain-and-loss
// account with its item, and the options (voucher, its group and summary,
// the table) whose 完成 runs the adjustment.  A refused or failed run
// leaves the wizard on its last page.

#include "period/period_end/rate_adjustment_run.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <QString>
#include <vector>

namespace qb {
class EntryGrid;
}

namespace qb::period {

class wizRateAdj : public QDialog {
    Q_OBJECT
public:
    explicit wizRateAdj(Db& db, QWidget* parent = nullptr);

    int page() const;
    // "Report" after a run that asked for the table.
    const QString& tag() const { return m_tag; }
    const RateAdjustmentResult& result() const { return m_result; }
    RateAdjustmentRequest request() const;

    // The refusals of opening, shown; true when the wizard may open.
    static bool mayOpen(Db& db);

protected:
    // F1 the help topic, F11 and F12 the calculator.
    void keyPressEvent(QKeyEvent* event) override;
    // F7 in the exchange account or its item opens that box's look-up.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void next();
    void previous();
    void showPage(int page);
    bool checkExchangeAccount();
    void exchangeAccountChanged();
    void lookUpExchangeAccount();
    void lookUpItem();
    void rowLeft(int row, int col, int newRow, int newCol);
    bool rateOk(int row);
    void run();

    Db& m_db;
    QStackedWidget* m_pages = nullptr;
    EntryGrid* m_grid = nullptr;
    QLineEdit* m_exchange = nullptr;
    QLabel* m_clsCaption = nullptr;
    QLabel* m_clsName = nullptr;
    QLineEdit* m_item = nullptr;
    QPushButton* m_lookItem = nullptr;
    int m_class = 0;
    QCheckBox* m_makeVoucher = nullptr;
    QComboBox* m_group = nullptr;
    QLineEdit* m_summary = nullptr;
    QCheckBox* m_report = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_prev = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_cancel = nullptr;
    QString m_tag;
    bool m_warning = false;
    RateAdjustmentResult m_result;
    // Each row's stored end rate and the text it was shown as: a rate the
    // user leaves as it is goes to the run exactly as stored.
    struct ShownRate {
        QString text;
        double rate = 0;
    };
    std::vector<ShownRate> m_shownRates;
};

// 期末调汇: the right (0, 2, 16), the wizard, then the adjustment table when
// the run asked for it.
void OpenRateAdjustment();

}  // namespace qb::period
