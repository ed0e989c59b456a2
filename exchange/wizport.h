#pragma once
// The data-exchange wizard: an account set's data out into the interface
// files of the national standard, or a new account set built from such
// files.  Page 0 chooses the direction and the account set, page 1 the
// five files, page 2 shows the run.

#include "common/wizard_frame.h"
#include "exchange/interface_files.h"

#include <array>

namespace qb::exchange {

class wizport : public common::WizardFrame {
    Q_OBJECT
public:
    explicit wizport(QWidget* parent = nullptr);

    // After the wizard: the set to open again ("" when none), as the
    // frame's tag carries it without its "True".
    QString setToReopen() const { return m_reopen; }

    QRadioButton* Opte() const { return m_choice->first(); }
    QRadioButton* Opti() const { return m_choice->second(); }
    QLineEdit* txtais() const { return m_choice->file(); }
    QLineEdit* Txtimp(int i) const { return m_files[std::size_t(i)]; }
    QListWidget* Listpg() const { return m_run->list(); }
    QLabel* status() const { return m_run->status(); }
    int step() const { return page(); }

private:
    void next() override;
    void previous() override;
    void browseSet();
    void browseFile(int i);
    void formatFileChosen();
    void run();

    QString m_previousSet;
    QString m_reopen;
    bool m_handlingFormat = false;
    common::WizardChoicePage* m_choice;
    std::array<QLineEdit*, 5> m_files{};
    std::array<QPushButton*, 5> m_browse{};
    QLabel* m_instruction;
    common::WizardRunPage* m_run;
};

// Shows the wizard modally and opens again the set it names afterwards.
void RunDataExchangeWizard();
// What follows the wizard: when the set it names (or, naming none, the one
// open before) is not the one open before, it is opened as the File menu
// opens a set: the other windows closed, its navigator shown.
void AfterDataExchangeWizard(const QString& before, const QString& reopen);

}  // namespace qb::exchange
