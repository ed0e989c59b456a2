#pragma once
// 调汇历史记录: the history of the exchange-rate adjustments (GLRateAdjHist)
// in a book window, after its filter dialog (periods, currency, account
// range), which stays with the window.  The window reloads what the
// dialog held at its last 确定: a 过滤 cancelled leaves the rows, refreshes
// and activations as confirmed.  A double click on a row opens its
// adjustment voucher.

#include "books/balances/balance_filters.h"
#include "books/shell/book_window.h"
#include "period/period_end/rate_history.h"
#include "platform/qt_fwd.h"

#include <optional>

namespace qb {
class IntegerBox;
}

namespace qb::common {
class ColData;
}

namespace qb::period {

// What the filter dialog chooses: the rows' conditions, whether every
// foreign currency is listed, and the currency's name for the captions.
struct RateHistoryChoice {
    RateHistoryFilter filter;
    bool allCurrencies = true;
    QString currencyName;
};

class dlgRateAdjHistFilter : public books::BookFilterDialog {
    Q_OBJECT
public:
    explicit dlgRateAdjHistFilter(Db& db, QWidget* parent = nullptr);
    // The controls as they stand.
    RateHistoryFilter filter() const;
    bool allCurrencies() const;
    QString currencyName() const;
    RateHistoryChoice choice() const;
    // The choice of the last 确定; the controls as they stand until one.
    RateHistoryChoice confirmed() const;

    IntegerBox* txtPeriodFrom = nullptr;
    IntegerBox* txtPeriodTo = nullptr;
    QComboBox* lstCy = nullptr;
    QLineEdit* txtStartAcct = nullptr;
    QLineEdit* txtEndAcct = nullptr;

private:
    void ok();

    std::optional<RateHistoryChoice> m_confirmed;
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
    // Each activation reads the history again, on the confirmed filter.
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
