#include "app/MainFrame.h"

#include "app/product.h"
#include "common/qt_ui_service.h"
#include "common/progress.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QProgressBar>
#include <QStatusBar>

namespace qb::app {

MainFrame::MainFrame(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(ProductTitle());

    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("MDIArea"));
    setCentralWidget(m_mdi);

    // The message panel takes the room; the progress bar sits right of it and
    // is shown only while a long run is active.
    m_messagePanel = new QLabel(this);
    m_messagePanel->setObjectName(QStringLiteral("StatBar1"));
    m_messagePanel->setMinimumWidth(240);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("Progress"));
    m_progress->setMaximumWidth(240);
    m_progress->setTextVisible(false);
    m_progress->hide();
    statusBar()->addWidget(m_messagePanel, 1);
    statusBar()->addWidget(m_progress, 0);

    m_ui = std::make_unique<common::QtUiService>();
    m_ui->attachStatusBar(m_messagePanel, m_progress);
    m_previousUi = common::InstallUiService(m_ui.get());
    common::SetStatusText(QString());

    resize(1024, 720);
}

void MainFrame::closeEvent(QCloseEvent* event) {
    m_mdi->closeAllSubWindows();
    if (!m_mdi->subWindowList().isEmpty()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

MainFrame::~MainFrame() {
    // Helpers called after the frame is gone must not reach its widgets.
    if (&common::Ui() == m_ui.get()) common::InstallUiService(m_previousUi);
}

}  // namespace qb::app
