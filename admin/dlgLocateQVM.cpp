/*
 * Lets the user name the file that serves as the manager database and records that path through
 * the manager connection already open. The constructor fills the path box from the SysAisMngrLoc
 * row, the "..." button replaces its text with a chosen file, and OK checks that the file exists
 * before SetManagerDbLocation stores it. Each change of the text sets m_changed, without which OK
 * does nothing.
 */
#include "admin/dlgLocateQVM.h"

#include "admin/account_register.h"
#include "admin/manager_db.h"
#include "common/file_dialogs.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "platform/profile/app_paths.h"
#include "platform/sql/db.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::admin {

dlgLocateQVM::dlgLocateQVM(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgLocateQVM"));
    setWindowTitle(QStringLiteral("定位账套管理数据库"));
    m_location = new QLineEdit(this);
    m_location->setObjectName(QStringLiteral("txtLocation"));
    m_locate = new QPushButton(QStringLiteral("..."), this);
    m_locate->setObjectName(QStringLiteral("btnLocate"));
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* row = new QHBoxLayout;
    row->addWidget(m_location, 1);
    row->addWidget(m_locate);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("为了启用账套管理功能，必须先指定一个账套管理数据库。"), this));
    layout->addLayout(row);
    layout->addLayout(buttons);
    // Connected before the box gets its first text, so the proposed path already sets m_changed
    // and can be confirmed untouched. Without a manager database the text stays empty, no signal
    // comes, and OK waits for an entry.
    connect(m_location, &QLineEdit::textChanged, this, [this] { m_changed = true; });
    connect(m_locate, &QPushButton::clicked, this, &dlgLocateQVM::onLocate);
    connect(m_ok, &QPushButton::clicked, this, &dlgLocateQVM::onOk);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    QString current;
    if (Db* manager = ManagerDb()) {
        auto v = manager->scalar(QStringLiteral("SELECT FAisMngrLoc FROM SysAisMngrLoc ORDER BY rowid LIMIT 1"));
        // A failed query, a missing row and an empty value all lead to the default file in the
        // data folder.
        if (v && !v->isEmpty())
            current = v->toText();
        else
            current = DataFolder() + QStringLiteral("VxAisMng.QVM");
    }
    m_location->setText(current);  // counts as a change
    common::PrepareForm(this, 818);
}

void dlgLocateQVM::onLocate() {
    common::FileDialogRequest request;
    request.title = QStringLiteral("查找：账套管理数据库");
    request.filter = QStringLiteral("账套管理数据库文件 (VxAisMng.QVM)|VxAisMng.QVM");
    request.defaultExt = QStringLiteral("QVM");
    request.fileName = m_location->text();
    request.fileMustExist = true;
    const common::FileDialogAnswer answer = common::FileDialogs().ask(request);
    if (answer.status == common::FileDialogAnswer::Status::Chosen)
        m_location->setText(answer.fileName);
}

void dlgLocateQVM::onOk() {
    if (!m_changed)
        return;
    const QString path = m_location->text().trimmed();
    // isFile is false for a folder and for an empty path too, so neither can be stored.
    if (!QFileInfo(path).isFile()) {
        common::ShowInfo(QStringLiteral("文件不存在。"));
        m_location->setFocus();
        return;
    }
    if (Db* manager = ManagerDb())
        (void)SetManagerDbLocation(*manager, path);
    accept();
}

}  // namespace qb::admin
