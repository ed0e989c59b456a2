#pragma once
// The data-exchange wizard: an account set's data out into the interface
// files of the national standard, or a new account set built from such
// files.  Page 0 chooses the direction and the account set, page 1 the
// five files, page 2 shows the run.

#include "exchange/interface_files.h"

#include <QDialog>
#include <array>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace qb::exchange {

class wizport : public QDialog {
    Q_OBJECT
public:
    explicit wizport(QWidget* parent = nullptr);

    // After the wizard: the set to open again ("" when none), as the
    // frame's tag carries it without its "True".
    QString setToReopen() const { return m_reopen; }

    QRadioButton* Opte() const { return m_export; }
    QRadioButton* Opti() const { return m_import; }
    QLineEdit* txtais() const { return m_ais; }
    QLineEdit* Txtimp(int i) const { return m_files[std::size_t(i)]; }
    QPushButton* btnNext() const { return m_next; }
    QPushButton* btnPrev() const { return m_prev; }
    QPushButton* btnCancel() const { return m_cancel; }
    QListWidget* Listpg() const { return m_list; }
    QLabel* status() const { return m_status; }
    int step() const { return m_step; }

    void reject() override;

private:
    void next();
    void previous();
    void browseSet();
    void browseFile(int i);
    void formatFileChosen();
    void run();
    void showStep(int step);

    int m_step = 0;
    QString m_previousSet;
    QString m_reopen;
    bool m_handlingFormat = false;
    QStackedWidget* m_pages;
    QRadioButton* m_export;
    QRadioButton* m_import;
    QLabel* m_aisLabel;
    QLineEdit* m_ais;
    std::array<QLineEdit*, 5> m_files{};
    std::array<QPushButton*, 5> m_browse{};
    QLabel* m_instruction;
    QListWidget* m_list;
    QProgressBar* m_progress;
    QLabel* m_status;
    QPushButton* m_prev;
    QPushButton* m_next;
    QPushButton* m_cancel;
};

// Shows the wizard modally and opens again the set it names afterwards.
void RunDataExchangeWizard();
// What follows the wizard: when the set it names (or, naming none, the one
// open before) is not the one open before, it is opened as the File menu
// opens a set: the other windows closed, its navigator shown.
void AfterDataExchangeWizard(const QString& before, const QString& reopen);

}  // namespace qb::exchange
