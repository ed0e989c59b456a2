#pragma once
// The group data-exchange wizard: receives the group's template into an
// account set, or writes the group report of a period.  Page 0 chooses the
// direction (and the file), page 1 the organisation or the report file and
// period, page 2 shows the run.

#include "common/wizard_frame.h"
#include "exchange/group/group_template.h"
#include "platform/qt_fwd.h"

#include <optional>

namespace qb::exchange::group {

class wizDex : public common::WizardFrame {
    Q_OBJECT
public:
    // onOpenSet: work on the open account set (no account-set boxes).
    explicit wizDex(bool onOpenSet, QWidget* parent = nullptr);

    QRadioButton* optReport() const { return m_choice->first(); }
    QRadioButton* optReceive() const { return m_choice->second(); }
    QLineEdit* txtFile() const { return m_choice->file(); }
    QLineEdit* txtXml() const { return m_xml; }
    QSpinBox* year() const { return m_year; }
    QSpinBox* period() const { return m_period; }
    QComboBox* lstOrganisation() const { return m_orgs; }
    QLineEdit* txtTrade() const { return m_trade; }
    QLineEdit* txtSet() const { return m_set; }
    QListWidget* steps() const { return m_run->list(); }
    QLabel* status() const { return m_run->status(); }
    // Runs the work of page 2 now (the timer calls it after painting).
    void run();

private:
    void next() override;
    void previous() override;
    void modeChanged();
    void organisationChosen(int index);
    bool openChosenSet(const QString& path, const QString& blank, const QString& missing);
    // Whether the user is an administrator of the open set; says so if not.
    bool administrator();

    bool m_onOpenSet;
    bool m_ran = false;
    std::optional<xml_table::XmlTableDocument> m_template;
    QList<Organisation> m_orgList;
    QString m_tradeNumber;
    bool m_useModel = false;

    common::WizardChoicePage* m_choice;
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
    common::WizardRunPage* m_run;
};

// Shows the wizard modally; onOpenSet as the navigator's command has it.
void RunGroupWizard(bool onOpenSet);

}  // namespace qb::exchange::group
