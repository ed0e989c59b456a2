#pragma once
// MainFrame: the program's one top-level window.  A multiple-document frame
// whose status bar carries the message panel (first panel, "就绪" when idle)
// and, to its right, the progress bar of long runs.  The frame installs the
// Qt user-interface service and hands it these two widgets, so every
// message, status text and progress step of the program lands here.

#include <QMainWindow>
#include <memory>

class QLabel;
class QMdiArea;
class QProgressBar;

namespace qb::common {
class QtUiService;
class UiService;
}  // namespace qb::common

namespace qb::app {

class MainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit MainFrame(QWidget* parent = nullptr);
    ~MainFrame() override;

    QMdiArea* mdiArea() const { return m_mdi; }
    // The status bar's first panel (the message panel) and the progress bar.
    QLabel* statBar1() const { return m_messagePanel; }
    QProgressBar* progress() const { return m_progress; }

protected:
    // Closing the frame unloads its windows first (the navigator closes the
    // account set); a window that refuses keeps the frame open.
    void closeEvent(QCloseEvent* event) override;

private:
    QMdiArea* m_mdi = nullptr;
    QLabel* m_messagePanel = nullptr;
    QProgressBar* m_progress = nullptr;
    std::unique_ptr<common::QtUiService> m_ui;
    common::UiService* m_previousUi = nullptr;
};

}  // namespace qb::app
