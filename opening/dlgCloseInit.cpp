#include "opening/dlgCloseInit.h"

#include "admin/backup_restore.h"
#include "admin/key_lock.h"
#include "admin/shell_hooks.h"
#include "common/commands/command_table.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "db/current_db.h"
#include "db/glpref.h"
#include "db/oplog.h"
#include "opening/frmInitData.h"
#include "opening/init_inventory.h"
#include "opening/init_open_items.h"
#include "platform/sql/db.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QShowEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace qb::opening {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

const QString kLogId = QStringLiteral("E004001");

}  // namespace

dlgCloseInit::dlgCloseInit(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgCloseInit"));
    setWindowTitle(u("启用账套"));
    // The backup before enabling can be cancelled: the dialog then stays
    // ready, as after a failed backup.
    backup = [] { return admin::RunBackupDialog(false, false); };

    auto* label1 = new QLabel(u("如果你已经完成了对新建账套的初始化工作，现在就可以启用此账套执行日常核算了。"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    auto* label2 = new QLabel(u("账套一经启用，其初始数据就再也没有机会修改了。所以，在启用账套之前，你必须确信你所输入的"
                                "初始数据是否都完全正确无误。现在按取消按钮可以暂时放弃启用新账套"),
                              this);
    label2->setObjectName(QStringLiteral("Label2"));
    m_continue = new QLabel(u("按继续按钮开始准备启用新账套。"), this);
    m_continue->setObjectName(QStringLiteral("lblContinue"));
    // Where the business module is used with the accounts, enabling the set
    // enables the module too: the dialog says so.
    auto* image3 = new QLabel(this);
    image3->setObjectName(QStringLiteral("Image3"));
    image3->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    auto* label3 = new QLabel(u("PlumeAster启用的同时，PlumeFennel将一同启用。"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    const bool joint = db.scalar(QStringLiteral("SELECT FUseMode FROM GLPref")).valueOr(Value(0)).toInt() >= 2;
    image3->setVisible(joint);
    label3->setVisible(joint);
    for (QLabel* l : {label1, label2, label3, m_continue})
        l->setWordWrap(true);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("Progress"));
    m_progress->hide();
    m_ok = new QPushButton(u("继续 >"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setDefault(true);
    m_cancelButton = new QPushButton(u("取消"), this);
    m_cancelButton->setObjectName(QStringLiteral("btnCancel"));
    connect(m_ok, &QPushButton::clicked, this, &dlgCloseInit::proceed);
    connect(m_cancelButton, &QPushButton::clicked, this, &dlgCloseInit::cancel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label1);
    layout->addWidget(label2);
    auto* note = new QHBoxLayout;
    note->addWidget(image3);
    note->addWidget(label3, 1);
    layout->addLayout(note);
    layout->addWidget(m_continue);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);
    setMinimumWidth(520);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

void dlgCloseInit::fitTexts() {
    // The wrapped texts decide the height at the dialog's width: the dialog
    // grows when a text (the outcome, a status) needs more lines than the
    // one before, so no text is cut or drawn over another.
    QLayout* l = layout();
    l->activate();
    const int need = l->hasHeightForWidth() ? l->totalHeightForWidth(width()) : l->totalSizeHint().height();
    if (need > minimumHeight())
        setMinimumHeight(need);
}

void dlgCloseInit::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    fitTexts();
}

void dlgCloseInit::setMessage(const QString& text, const QColor& colour) {
    m_messageSet = true;
    m_continue->setText(text);
    QPalette p = m_continue->palette();
    p.setColor(QPalette::WindowText, colour);
    m_continue->setPalette(p);
    fitTexts();
}

void dlgCloseInit::setStatus(const QString& text) {
    if (!text.isEmpty()) {
        m_continue->setText(text);
        if (m_continue->heightForWidth(m_continue->width()) > m_continue->height())
            fitTexts();
    }
    QApplication::processEvents();  // the cancel button stays live
}

void dlgCloseInit::setRange(int maximum) {
    m_progress->setRange(0, std::max(0, maximum));
    m_progress->setValue(0);
    m_progress->show();
    fitTexts();
}

void dlgCloseInit::setValue(int value) {
    m_progress->setValue(value);
    QApplication::processEvents();
}

void dlgCloseInit::proceed() {
    if (m_state != 1 || m_ok->isHidden())
        return;
    if (!backup || !backup())
        return;  // no backup: still ready
    m_continue->setText(u("为启用新账套做准备..."));
    m_ok->hide();
    QApplication::processEvents();
    db::WriteLog(m_db, kLogId, 1);
    m_messageSet = false;
    const bool enabled = EnableAccountSet(m_db, *this);
    m_state = 2;
    m_progress->hide();
    if (enabled) {
        m_cancelButton->setText(u("完成"));
        m_tag = QStringLiteral("OK");
        m_continue->setText(u("恭喜您！您新建的账套已经可以启用， 按完成按钮后就可以在此账套上执行日常操作了。"));
        fitTexts();
        db::WriteLog(m_db, kLogId, 3);
    } else if (m_cancel) {
        db::WriteLog(m_db, kLogId, 2);
        hide();
        done(QDialog::Rejected);
    } else if (!m_messageSet) {
        // Stopped by a No to a question: the run's progress texts give way
        // to the text it started with.  A refusal keeps its own message.
        m_continue->setText(u("为启用新账套做准备..."));
        fitTexts();
    }
}

void dlgCloseInit::cancel() {
    // From the start of the run (继续 hidden) until its end.
    if (m_ok->isHidden() && m_state != 2) {
        if (common::AskYesNo(u("是否中断启用新账套？"), 0))
            m_cancel = true;
        return;
    }
    hide();
    done(m_tag == QLatin1String("OK") ? QDialog::Accepted : QDialog::Rejected);
}

void dlgCloseInit::reject() {
    cancel();
}

void dlgCloseInit::closeEvent(QCloseEvent* event) {
    // The close box is the cancel button.
    event->ignore();
    cancel();
}

void OpenEnableAccountSet() {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    if (db::GetPrefOfDatabase(*db, 98).toInt() == 2 || db::GetPrefOfDatabase(*db, 97).toBool() ||
        db::GetPrefOfDatabase(*db, 37).toBool()) {
        common::ShowInfo(u("账套已经启用或只使用业务模块，不能在此启用账套。"));
        return;
    }
    // Chosen from a menu, the command leaves the focus in a cell of the
    // opening data being typed: that value is part of what is enabled.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* window = qobject_cast<frmInitData*>(w))
            window->commitOpenEdit();
    if (db::GetPrefOfDatabase(*db, 38).toBool() || db::GetPrefOfDatabase(*db, 39).toBool()) {
        admin::KeyLockGuard lock(true);
        if (lock && db::GetPrefOfDatabase(*db, 39).toBool())
            (void)SumInitInventoryToBalances(*db);
        if (lock && RebuildInitBalances(*db))
            (void)PostOpenItemsToInitBalances(*db);
    }
    bool enabled = false;
    {
        dlgCloseInit dialog(*db, QApplication::activeWindow());
        dialog.exec();
        enabled = dialog.tag() == QLatin1String("OK");
    }
    if (!enabled)
        return;
    // The windows of the opening data are done with; the navigator now
    // offers the daily work instead of the opening data.
    (void)admin::Shell().closeOtherWindows(true);
    common::RefreshNavigator();
}

}  // namespace qb::opening
