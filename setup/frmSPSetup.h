#pragma once
// The installer's one window: the pack's title, the product folder, the
// components, and the installation run with its progress and cancel.

#include "platform/qt_fwd.h"
#include "setup/setup_list.h"

#include <QDialog>

#include <vector>

namespace setup {

struct PlannedFile;

class frmSPSetup : public QDialog {
    Q_OBJECT
public:
    explicit frmSPSetup(SetupPlaces places, QWidget* parent = nullptr);

    const std::vector<clsComponent>& components() const { return m_components; }
    bool installed() const { return m_state == State::Done; }

Q_SIGNALS:
    // After each file of the run (indices in list order).
    void fileDone(int component, int file);

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    enum class State { Idle, Running, Done, Failed };
    void chooseFolder();
    void install();
    bool runInstallation(const std::vector<PlannedFile>& plan, QString* failure);
    void closeClicked();
    void lockInput(bool locked);
    // Why the pack installs nothing (no list, or a list without files);
    // empty when it has something to install.
    QString nothingToInstall() const;

    SetupList m_list;
    std::vector<clsComponent> m_components;
    State m_state = State::Idle;
    bool m_cancel = false;

    QLabel* lblTitle;
    QLabel* lblTitle_Location;
    QLabel* lblTitle_Location1;
    QLineEdit* txtPath;
    QPushButton* btnSelectDir;
    QListWidget* lstSetupContent;
    QLabel* lblProgressTip;
    QProgressBar* pbProgress;
    QPushButton* btnOK;
    QPushButton* btnClose;
};

}  // namespace setup
