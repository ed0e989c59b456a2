/*
 * Installs the files of a pack into a chosen folder as one transaction, with a window that shows
 * progress and takes a cancel. The constructor reads the pack's list and first settles any
 * interrupted run; install() then checks the input, plans, takes locks and calls runInstallation,
 * which copies the files and commits or rolls back. All of this runs on the window's own thread,
 * with processEvents letting clicks in between files. Those clicks only set m_cancel while m_state
 * is Running, and the working code looks at that flag at fixed points.
 */
#include "setup/frmSPSetup.h"

#include "setup/dlgSelectDir.h"
#include "setup/install_run.h"
#include "setup/setup_messages.h"
#include "common/product.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace setup {
namespace {

const QString kIndent = QStringLiteral("    ");

// Lets the tick take the place of the indent: "    Name" becomes "√  Name".
QString unindented(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == u' ') ++i;
    return text.mid(i);
}

}  // namespace

frmSPSetup::frmSPSetup(SetupPlaces places, QWidget* parent) : QDialog(parent), m_list(std::move(places)) {
    setObjectName(QStringLiteral("frmSPSetup"));
    setWindowTitle(QStringLiteral(QB_PRODUCT_NAME " SP包  安装程序"));
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* Picture1 = new QFrame(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setAutoFillBackground(true);
    QPalette band = Picture1->palette();
    band.setColor(QPalette::Window, Qt::white);
    Picture1->setPalette(band);
    Picture1->setFrameShape(QFrame::StyledPanel);
    lblTitle = new QLabel(Picture1);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.8);
    lblTitle->setFont(titleFont);
    auto* bandLayout = new QHBoxLayout(Picture1);
    bandLayout->setContentsMargins(16, 14, 16, 14);
    bandLayout->addWidget(lblTitle);

    lblTitle_Location = new QLabel(this);
    lblTitle_Location->setObjectName(QStringLiteral("lblTitle_Location"));
    lblTitle_Location1 = new QLabel(QStringLiteral("文件夹定位："), this);
    lblTitle_Location1->setObjectName(QStringLiteral("lblTitle_Location1"));
    txtPath = new QLineEdit(this);
    txtPath->setObjectName(QStringLiteral("txtPath"));
    btnSelectDir = new QPushButton(QStringLiteral("..."), this);
    btnSelectDir->setObjectName(QStringLiteral("btnSelectDir"));
    btnSelectDir->setFixedWidth(btnSelectDir->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
    auto* folderRow = new QGridLayout;
    folderRow->addWidget(lblTitle_Location, 0, 0);
    folderRow->addWidget(lblTitle_Location1, 1, 0);
    // The box and the button span both label rows, so they sit centred beside the two-line label.
    folderRow->addWidget(txtPath, 0, 1, 2, 1, Qt::AlignVCenter);
    folderRow->addWidget(btnSelectDir, 0, 2, 2, 1, Qt::AlignVCenter);
    folderRow->setColumnStretch(1, 1);

    lstSetupContent = new QListWidget(this);
    lstSetupContent->setObjectName(QStringLiteral("lstSetupContent"));
    auto* Label2 = new QLabel(
        QStringLiteral("强烈建议先关闭正在运行的其他软件（特别是" QB_PRODUCT_NAME "软件），再执行本SP的安装。"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    lblProgressTip = new QLabel(QStringLiteral("正在安装："), this);
    lblProgressTip->setObjectName(QStringLiteral("lblProgressTip"));
    // File names and paths from the pack are shown literally; automatic detection could take one
    // for rich text.
    lblProgressTip->setTextFormat(Qt::PlainText);
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    lblProgressTip->hide();
    pbProgress->hide();

    btnOK = new QPushButton(QStringLiteral("安装(&S)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("取  消"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // This button shares its place with btnOK, and lockInput shows one or the other.
    btnClose->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnClose);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 8, 12, 12);
    body->addLayout(folderRow);
    body->addWidget(lstSetupContent, 1);
    body->addWidget(Label2);
    body->addWidget(lblProgressTip);
    body->addWidget(pbProgress);
    body->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Picture1);
    layout->addLayout(body, 1);
    resize(560, 440);

    connect(btnSelectDir, &QPushButton::clicked, this, &frmSPSetup::chooseFolder);
    connect(btnOK, &QPushButton::clicked, this, &frmSPSetup::install);
    connect(btnClose, &QPushButton::clicked, this, &frmSPSetup::closeClicked);

    // The list, the proposed folder and the summary of the components.
    lblTitle->setText(m_list.ReadListValue(QStringLiteral("Setup"), QStringLiteral("Title"),
                                           qb::common::ProductName()));
    const QString location = m_list.ReadListValue(QStringLiteral("Setup"), QStringLiteral("Title_Location"),
                                                  qb::common::ProductName());
    lblTitle_Location->setText(location);
    txtPath->setToolTip(QStringLiteral("指定原") + location + QStringLiteral("软件的安装位置。"));
    m_components = m_list.LoadComponents();
    txtPath->setText(m_list.GetProductPath(QString()));
    // The heading takes row 0, so component c stands in row c + 1. install() and runInstallation
    // find their lines by that offset, and another row added before the components would shift it.
    lstSetupContent->addItem(QStringLiteral("组件更新摘要："));
    for (const clsComponent& c : m_components) lstSetupContent->addItem(kIndent + c.Desc);

    // A run that ended half-way (killed, power lost) is undone, or finished,
    // before anything else; a run of another setup still going is left alone.
    SetupRunLock runLock(m_list.places());
    // The journal is touched only under the lock, because without it the journal may belong to a
    // run still writing to it.
    if (runLock.acquire()) {
        const RecoveryOutcome recovered = RecoverInterruptedInstall(InstallJournalPath(m_list.places()));
        if (!recovered.message.isEmpty()) ShowSetupMessage(this, recovered.message);
    }
    // A pack that brings nothing says so over the window as it appears, and
    // again at 安装.
    if (const QString nothing = nothingToInstall(); !nothing.isEmpty())
        QTimer::singleShot(0, this, [this, nothing] { ShowSetupMessage(this, nothing); });
}

// Gives the reason why the pack cannot install anything, or an empty text as soon as one component
// has a file. A missing list and a list without files get different messages.
QString frmSPSetup::nothingToInstall() const {
    if (!m_list.listFound())
        return QStringLiteral("在") + QDir::toNativeSeparators(m_list.places().packFolder) +
               QStringLiteral("中没有找到安装清单Setup.LST，没有可以安装的文件。");
    for (const clsComponent& c : m_components)
        if (!c.Files.empty()) return QString();
    return QStringLiteral("安装清单Setup.LST中没有列出要安装的文件。");
}

void frmSPSetup::chooseFolder() {
    dlgSelectDir dialog(this);
    // The tree opens at the folder typed so far, or at the pack's folder when that one does not
    // exist.
    dialog.FreshPathInfo(FolderExists(txtPath->text()) ? txtPath->text().trimmed() : m_list.places().packFolder);
    dialog.exec();
    if (dialog.tag() == u"OK") txtPath->setText(dialog.folder().trimmed());
}

// Swaps the window between entering a folder and running. Unlocking leaves the text of btnClose
// alone, as the button is hidden then and the next lock sets it to 取消 again.
void frmSPSetup::lockInput(bool locked) {
    txtPath->setEnabled(!locked);
    btnSelectDir->setEnabled(!locked);
    btnOK->setVisible(!locked);
    btnClose->setVisible(locked);
    btnOK->setDefault(!locked);
    if (!locked) btnOK->setFocus();
    if (locked) {
        btnClose->setText(QStringLiteral("取消"));
        // Takes over the size of the button it replaces, so the shorter text does not make it
        // smaller.
        btnClose->setMinimumSize(btnOK->size());
        btnClose->setDefault(true);  // Enter cancels the run, and closes the window after it
        btnClose->setFocus();
    }
}

// Moves m_state from Idle to Running and on to Done or Failed. A refusal before copying goes back
// to Idle, so the user can correct the folder and try again; from Done or Failed no second run
// starts in this window.
void frmSPSetup::install() {
    if (m_state != State::Idle) return;
    if (const QString nothing = nothingToInstall(); !nothing.isEmpty()) {
        ShowSetupMessage(this, nothing);
        return;
    }
    if (txtPath->text().trimmed().isEmpty()) {
        ShowSetupMessage(this, QStringLiteral("请先指定" QB_PRODUCT_NAME "软件的安装目录。"));
        return;
    }
    if (!FolderExists(txtPath->text())) {
        ShowSetupMessage(this, QStringLiteral("目录") + txtPath->text() + QStringLiteral("无效。"));
        return;
    }
    // One run at a time, and never over what an interrupted run left.
    SetupRunLock runLock(m_list.places());
    if (!runLock.acquire()) {
        ShowSetupMessage(this, QStringLiteral("另一个安装程序正在运行。请等它结束后再安装。"));
        return;
    }
    if (const RecoveryOutcome recovered = RecoverInterruptedInstall(InstallJournalPath(m_list.places()));
        recovered.found) {
        ShowSetupMessage(this, recovered.message);
        // A leftover run that was fully settled does not stop this one; one that was refused or
        // left files unrestored does, so that nothing is installed over them.
        if (recovered.refused || !recovered.unrestored.isEmpty()) return;
    }
    // Nothing is copied before every name, folder and file of the pack has
    // been checked and the sets it replaces are held.  The input is locked
    // while the files are read; a cancel then ends the program at once.
    lockInput(true);
    // Must be set before planning, whose callback handles events: a close arriving then has to
    // become a cancel and not shut the window under the running function.
    m_state = State::Running;
    m_cancel = false;
    const InstallPlan plan = PlanInstallation(m_list, m_components, txtPath->text(), [this](const QString& name) {
        lblProgressTip->setText(QStringLiteral("正在校验：") + name);
        lblProgressTip->show();
        QCoreApplication::processEvents();
        // Returning false stops the planning; the flag may have been set by a click, Esc or the
        // title bar during processEvents just above.
        return !m_cancel;
    });
    lblProgressTip->hide();
    if (plan.cancelled) {
        // The state has to leave Running before close(), because closeEvent turns a close during a
        // run into a cancel and keeps the window open.
        m_state = State::Failed;
        close();
        return;
    }
    // Declared at this level so that the object lives until install() returns, past the copying
    // and any rollback.
    SetUseLocks locks;
    QString refusal = plan.refusal;
    // Locks are requested only for a plan that was accepted, and a refusal from either step takes
    // the same way out.
    if (refusal.isEmpty()) refusal = locks.acquire(plan.files);
    if (!refusal.isEmpty()) {
        m_state = State::Idle;
        lockInput(false);
        ShowSetupMessage(this, refusal);
        return;
    }
    QString failure;
    const bool ok = runInstallation(plan.files, &failure);
    lblProgressTip->hide();
    pbProgress->hide();
    // Tested before ok, because a cancelled run returns false without filling failure, and the
    // message box would come up empty.
    if (m_cancel) {
        m_state = State::Failed;
        close();
        return;
    }
    if (!ok) {
        m_state = State::Failed;
        // The ticks of components finished before the failure are removed, since the rollback
        // covers the whole run and not just the failing component.
        for (int c = 0; c < int(m_components.size()); ++c)
            lstSetupContent->item(c + 1)->setText(kIndent + m_components[size_t(c)].Desc);
        btnClose->setText(QStringLiteral("关闭"));
        ShowSetupMessage(this, failure);
        return;
    }
    m_state = State::Done;
    btnClose->setText(QStringLiteral("完成"));
}

// Copies the planned files in order and returns true once they are committed. On false the
// transaction has been rolled back, and failure holds a message unless the cause was a cancel.
bool frmSPSetup::runInstallation(const std::vector<PlannedFile>& plan, QString* failure) {
    InstallTransaction transaction(InstallJournalPath(m_list.places()));
    // The pointers refer to elements of plan, which the caller keeps unchanged until this function
    // returns.
    std::vector<const PlannedFile*> programs;
    // Runs on across components, because plan is one flat list: with components of 2 and 3 files,
    // the first file of the second component is plan[2]. The plan must therefore hold one entry
    // for each file, in the components' order.
    size_t next = 0;
    for (int c = 0; c < int(m_components.size()); ++c) {
        const clsComponent& component = m_components[size_t(c)];
        lblProgressTip->show();
        pbProgress->show();
        pbProgress->setMinimum(1);
        // A component with a single file would otherwise have the range 1 to 1 and start out full;
        // with 2 the bar moves from 1 to 2 when the file is done. For larger counts, a step beyond
        // the maximum has no effect in QProgressBar.
        pbProgress->setMaximum(component.Files.size() == 1 ? 2 : int(component.Files.size()));
        pbProgress->setValue(1);
        for (int f = 0; f < int(component.Files.size()); ++f, ++next) {
            const PlannedFile& planned = plan[next];
            const clsFile& file = *planned.file;
            lblProgressTip->setText(QStringLiteral("正在安装：") + file.Name + QStringLiteral("到") + planned.target);
            QCoreApplication::processEvents();
            QString reason;
            if (!transaction.install(planned, &reason)) {
                // Undoes the files installed so far, and returns those it could not put back so
                // that the message can name them.
                const QStringList unrestored = transaction.rollback();
                *failure = QStringLiteral("安装") + file.Name + QStringLiteral("没有完成：") + reason +
                           QStringLiteral("。");
                *failure += unrestored.isEmpty()
                                ? QStringLiteral("已恢复安装前的文件。")
                                : QStringLiteral("以下文件不能恢复，原文件保留在其旁边以“.sp-old”结尾的文件中：") +
                                      unrestored.join(QStringLiteral("，"));
                return false;
            }
            if (file.FileActionType == kActionRegister) {
                // Components are not registered on this system.
                lblProgressTip->setText(QStringLiteral("正在注册：") + file.TargetName);
                QCoreApplication::processEvents();
                // This only informs the user: the file stays installed and the run goes on.
                ShowSetupMessage(this, QStringLiteral("注册") + file.TargetName + QStringLiteral("失败。"));
            } else if (file.FileActionType == kActionRun) {
                programs.push_back(&planned);
            }
            pbProgress->setValue(pbProgress->value() + 1);
            QCoreApplication::processEvents();
            // Emitted before the cancel test, so a directly connected slot that closes the window
            // stops the run after this very file.
            Q_EMIT fileDone(c, f);
            // A cancel undoes all components handled so far, ticked ones included, and not only
            // the current one.
            if (m_cancel) {
                transaction.rollback();
                return false;
            }
        }
        QListWidgetItem* line = lstSetupContent->item(c + 1);
        lstSetupContent->setCurrentItem(line);
        line->setText(QStringLiteral("√  ") + unindented(line->text()));
        QCoreApplication::processEvents();
    }
    // From here on the files stay. A program that fails to start below brings up a message but
    // does not change the result.
    transaction.commit();
    // Programs of the pack start once every file is in place, each from its
    // own path with no arguments (never through a shell), without waiting.
    for (const PlannedFile* planned : programs) {
        const clsFile& file = *planned->file;
        lblProgressTip->setText(QStringLiteral("正在执行：") + file.TargetName);
        QCoreApplication::processEvents();
        const QFileInfo target(planned->target);
        if (!target.isExecutable() || !QProcess::startDetached(planned->target, {}, target.absolutePath()))
            ShowSetupMessage(this, QStringLiteral("执行") + file.TargetName + QStringLiteral("失败。"));
    }
    return true;
}

// The one button serves as cancel during a run and as close after it, depending on the state.
void frmSPSetup::closeClicked() {
    if (m_state == State::Running) {
        m_cancel = true;  // seen after the file in progress
        return;
    }
    close();
}

// Esc reaches a dialog through reject() and not through closeEvent, so the guard is needed here
// too; otherwise Esc would hide the window while files are being copied.
void frmSPSetup::reject() {
    if (m_state == State::Running) {
        m_cancel = true;
        return;
    }
    QDialog::reject();
}

void frmSPSetup::closeEvent(QCloseEvent* event) {
    if (m_state == State::Running) {
        // Closed by its title bar during a run: the run is cancelled, and the
        // window closes once the files are put back.
        m_cancel = true;
        event->ignore();
        return;
    }
    // The base class calls reject() for a visible dialog, which passes its own guard because the
    // state is no longer Running.
    QDialog::closeEvent(event);
}

}  // namespace setup
