#pragma once
// dlgAnaRptFilter (报表分析选项): the method, the period kind and the periods
// of an analysis.  The window keeps one for its life; the builders read
// conditions().  OK checks the choice (CheckConditions) and asks when a
// comparison's report and base periods are the same.
#include "platform/qt_fwd.h"
#include "reports/analysis/analysis_build.h"

#include <QDialog>

namespace qb::reports::analysis {

class dlgAnaRptFilter : public QDialog {
    Q_OBJECT
public:
    // `periodsPerYear` bounds the period boxes under "期".
    dlgAnaRptFilter(int currentYear, int currentPeriod, int periodsPerYear, QWidget* parent = nullptr);

    void setConditions(const AnalysisConditions& c);
    AnalysisConditions conditions() const;
    // "与上年同期比较" for flow data, "与年初比较" for balances.
    void setFlowData(bool flow);
    QString tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }

    // 0 balance-sheet analysis, 1 profit analysis, 2 custom report: the help
    // topic F1 opens ("Asset", "Profit", "UserDefine").
    int mModuleIndex = 0;

    QButtonGroup* methodGroup() const { return m_method; }
    QButtonGroup* periodKindGroup() const { return m_kind; }
    QCheckBox* crossYearBox() const { return m_cross; }
    QSpinBox* box(const QString& name) const;

    // The labels beside the base period: "基期：", then 第, 年 and 期.
    QList<QLabel*> baseLabels() const { return {m_baseLabel, m_baseFirst, m_baseYear, m_basePeriod}; }

protected:
    // F1 (the dialog's standard keys) opens the help topic of the analysis.
    void showEvent(QShowEvent* event) override;

private:
    void periodKindChanged();
    void methodChanged();
    void compareChanged();
    void crossYearChanged();
    void accept() override;
    void reject() override;
    int periodMax() const;

    int m_year, m_period, m_periods;
    QString m_tag;
    QButtonGroup* m_method = nullptr;
    QButtonGroup* m_kind = nullptr;
    QButtonGroup* m_compare = nullptr;
    QButtonGroup* m_trend = nullptr;
    QCheckBox* m_cross = nullptr;
    QStackedWidget* m_pages = nullptr;
    QStackedWidget* m_trendPanels = nullptr;
    QRadioButton* m_yearKind = nullptr;
    QRadioButton* m_firstCompare = nullptr;
    QList<QLabel*> m_periodLabels;
    QList<QLabel*> m_firstLabels;  // "第", hidden under "年" with the period boxes
    QLabel* m_baseLabel = nullptr;
    QLabel* m_baseFirst = nullptr;
    QLabel* m_baseYear = nullptr;
    QLabel* m_basePeriod = nullptr;
    QList<QSpinBox*> m_periodBoxes;  // hidden under "年" (not txtPeriod2)
};

}  // namespace qb::reports::analysis
