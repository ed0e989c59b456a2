#pragma once
// The group data-exchange wizard: receives the group's template into an
// account set, or writes the group report of a period.  Page 0 chooses the
// direction (and the file), page 1 the organisation or the report file and
// period, page 2 shows the run.

#include "exchange/group/group_template.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QWidget;

namespace qb::exchange::group {

class wizDex : public QDialog {
    Q_OBJECT
public:
    // onOpenSet: work on the open account set (no account-set boxes).
    explicit wizDex(bool onOpenSet, QWidget* parent = nullptr);

    QRadioButton* optReport() const { return m_report; }
    QRadioButton* optReceive() const { return m_receive; }
    QLineEdit* txtFile() const { return m_file; }
    QLineEdit* txtXml() const { return m_xml; }
    QSpinBox* year() const { return m_year; }
    QSpinBox* period() const { return m_period; }
    QComboBox* lstOrganisation() const { return m_orgs; }
    QLineEdit* txtTrade() const { return m_trade; }
    QLineEdit* txtSet() const { return m_set; }
    QPushButton* btnNext() const { return m_next; }
    QPushButton* btnPrev() const { return m_prev; }
    QPushButton* btnCancel() const { return m_cancel; }
    QListWidget* steps() const { return m_list; }
    QLabel* status() const { return m_status; }
    int page() const { return m_page; }
    // Runs the work of page 2 now (the timer calls it after painting).
    void run();

    void reject() override;

private:
    void next();
    void previous();
    void modeChanged();
    void organisationChosen(int index);
    void showPage(int page);
    bool openChosenSet(const QString& path, const QString& blank, const QString& missing);

    bool m_onOpenSet;
    int m_page = 0;
    bool m_ran = false;
    std::optional<xml_table::XmlTableDocument> m_template;
    QList<Organisation> m_orgList;
    QString m_tradeNumber;
    bool m_useModel = false;

    QStackedWidget* m_pages;
    QRadioButton* m_report;
    QRadioButton* m_receive;
    QLabel* m_fileLabel;
    QLineEdit* m_file;
    QPushButton* m_fileBrowse;
    QStackedWidget* m_page1;
    QLineEdit* m_xml;
    QSpinBox* m_year;
    QSpinBox* m_period;
    QCheckBox* m_send;
    QComboBox* m_orgs;
    QLabel* m_orgCode;
    QLineEdit* m_trade;
    QLabel* m_tradeCode;
    QLabel* m_setLabel;
    QLineEdit* m_set;
    QPushButton* m_setBrowse;
    QLabel* m_instruction;
    QListWidget* m_list;
    QProgressBar* m_progress;
    QLabel* m_status;
    QPushButton* m_prev;
    QPushButton* m_next;
    QPushButton* m_cancel;
};

// Shows the wizard modally; onOpenSet as the navigator's command has it.
void RunGroupWizard(bool onOpenSet);

}  // namespace qb::exchange::group
