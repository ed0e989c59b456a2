#pragma once
// 接收模板: shows a consolidation template (its reports and items, its
// relations, the group's companies), asks which company this account set
// is, and receives the template into the set.

#include "exchange/consolidation/cs_template.h"
#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb {
class Db;
}

namespace qb::exchange {

class dlgRecvCsModule : public QDialog {
    Q_OBJECT
public:
    // periodsPerYear: the cycle chosen on the options page (12, 4, 2 or 1).
    dlgRecvCsModule(Db& db, int periodsPerYear, QWidget* parent = nullptr);

    // The template shown; set before the dialog is shown.
    void setModuleFileName(const QString& path) { m_moduleFileName = path; }

    // The receipt behind 确定: true when the template was received (the
    // dialog then closes).
    bool ReceiveCsTemplate();
    // Another template through the file chooser (button "..." or F7).
    void btnGetDirectory_Click();

    QLineEdit* fileBox() const { return m_file; }
    QListWidget* reportList() const { return m_reports; }
    QListWidget* itemList() const { return m_items; }
    QPlainTextEdit* relationBox() const { return m_relations; }
    QTableWidget* companyGrid() const { return m_grid; }
    QComboBox* companyList() const { return m_company; }
    QTabWidget* tabs() const { return m_tabs; }
    QPushButton* okButton() const { return m_ok; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showTemplate();
    void fillItems();

    Db& m_db;
    int m_periodsPerYear;
    QString m_moduleFileName;
    QLineEdit* m_file;
    QTabWidget* m_tabs;
    QListWidget* m_reports;
    QListWidget* m_items;
    QPlainTextEdit* m_relations;
    QTableWidget* m_grid;
    QComboBox* m_company;
    QPushButton* m_ok;
    CsTemplate m_tpl;  // the template the lists show
};

}  // namespace qb::exchange
