#pragma once
// 调汇历史记录: the history of the exchange-rate adjustments (GLRateAdjHist)
// in a book window, after its filter dialog (periods, currency, account
// range), which stays with the window and is read at every reload.  A
// double click on a row opens its adjustment voucher.

#include "books/balances/balance_filters.h"
#include "books/shell/book_window.h"
#include "period/period_end/rate_history.h"
#include "platform/qt_fwd.h"

namespace qb {
class IntegerBox;
}

namespace qb::common {
class ColData;
}

namespace qb::period {

class dlgRateAdjHistFilter : public books::BookFilterDialog {
    Q_OBJECT
public:
    explicit dlgRateAdjHistFilter(Db& db, QWidget* parent = nullptr);
    RateHistoryFilter filter() const;
    bool allCurrencies() const;
    QString currencyName() const;

    IntegerBox* txtPeriodFrom = nullptr;
    IntegerBox* txtPeriodTo = nullptr;
    QComboBox* lstCy = nullptr;
    QLineEdit* txtStartAcct = nullptr;
    QLineEdit* txtEndAcct = nullptr;

private:
    void ok();
};

class frmRateAdjHist : public books::BookWindow {
    Q_OBJECT
public:
    frmRateAdjHist(Db& db, dlgRateAdjHistFilter* filter, QWidget* parent = nullptr);

    dlgRateAdjHistFilter& filterDialog() { return *m_filter; }
    const RateHistoryReport& report() const { return m_report; }
    void LoadRateHistoryRows();
    void SetRateHistoryColumnFormats();
    void SetRateHistoryColumnWidths();
    QString ProvideRateHistoryRow(int r, QColor* back);
    void ExpData_LoadData(std::int32_t nRow, common::ColData& colData);
    // The voucher of the grid row, opened for viewing.
    void drillDown(int row);

protected:
    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;
    QString layoutId() const override { return m_layoutId; }
    void buildAllPages() override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Each activation reads the history again from the filter's controls.
    void activated();

    bool m_activationHooked = false;
    dlgRateAdjHistFilter* m_filter = nullptr;
    RateHistoryReport m_report;
    QString m_layoutId;
    bool m_keepDecimals = true;
};

// 调汇历史记录: with `checkRight` (the navigator) the right (110, 13, 2) and
// the log "F004026"; an open window comes to the front.
void OpenRateAdjustmentHistory(bool checkRight = true);

}  // namespace qb::period
