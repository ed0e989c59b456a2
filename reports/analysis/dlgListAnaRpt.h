#pragma once
// dlgListAnaRpt (自定义报表分析): the list of the custom analysis reports,
// in report-id order, with 新建, 打开, 删除 and 取消.  打开 (or a double
// click) and 新建 hide the dialog with the tag "Open" or "New"; 取消 with a
// blank tag.  删除 asks, then deletes the report with its rows, rights, saved
// conditions and graph choices, and moves the type ids of the reports after
// it down by one.  Offered only for opening, the dialog hides 新建 and 删除.
#include "platform/qt_fwd.h"
#include "reports/analysis/analysis_store.h"

#include <QDialog>
#include <functional>

namespace qb::reports::analysis {

class dlgListAnaRpt : public QDialog {
    Q_OBJECT
public:
    dlgListAnaRpt(Db& db, bool openOnly, QWidget* parent = nullptr);

    QString tag() const { return m_tag; }
    // The type id the choice gives: 4 + the chosen position, or 4 + the
    // number of reports for a new one.
    int typeId() const;
    // The selected report's id, 0 when none.
    std::int32_t selectedId() const;
    int selectedPosition() const;

    QListWidget* list() const { return lstAnaRpt; }
    QPushButton* button(const QString& name) const;

    // Shows the dialog modally, or hands it to the installed answerer.
    void run();

private:
    void reload(int select);
    void updateButtons();
    void onNew();
    void onOpen();
    void onDelete();
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

    Db& m_db;
    QString m_tag;
    int m_typeId = 0;
    std::vector<AnalysisReportEntry> m_reports;
    QListWidget* lstAnaRpt = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnOpen = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnCancel = nullptr;
};

// Tests answer the list in place of the modal loop; returns the previous.
using ReportListAnswerer = std::function<void(dlgListAnaRpt&)>;
ReportListAnswerer SetReportListAnswerer(ReportListAnswerer answerer);

}  // namespace qb::reports::analysis
