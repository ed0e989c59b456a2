/*
 * Builds the window shared by dialogs that work on one account-set file, and checks the path
 * before the work begins. The path box starts with the current account set and may be typed over
 * or filled by the picker. Start hands the trimmed path to the derived class's run() and then goes
 * off; a successful pick in onOpenFile turns it on again. A derived constructor adds its own
 * controls through extraRow().
 */
#include "admin/dlgAisTool.h"

#include "admin/account_set.h"
#include "admin/account_set_commands.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/text_helpers.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::admin {

// The virtual run() is reached by a click on Start, so after the derived constructor has finished,
// not from here.
dlgAisTool::dlgAisTool(const QString& caption, const QString& tooltip, const char* startName,
                       const QString& startText, QWidget* parent)
    : QDialog(parent), m_caption(caption) {
    setWindowTitle(caption);
    m_path = new QLineEdit(CurrentAccountSetPath(), this);
    m_path->setObjectName(QStringLiteral("txtPath"));
    m_openFile = new QPushButton(QStringLiteral("..."), this);
    m_openFile->setObjectName(QStringLiteral("btnOpenFile"));
    m_openFile->setToolTip(tooltip);
    m_start = new QPushButton(startText, this);
    m_start->setObjectName(QLatin1String(startName));
    // Enter in the path box starts the work; the file picker is the first
    // button made and would otherwise take Enter.
    m_start->setDefault(true);
    m_close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    m_close->setObjectName(QStringLiteral("cmdClose"));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("指定账套文件："), this));
    row->addWidget(m_path, 1);
    row->addWidget(m_openFile);
    // Left empty here, yet placed in the layout now, so that whatever a derived class adds later
    // stands between the path and the buttons.
    m_extra = new QVBoxLayout;
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_start);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(m_extra);
    layout->addLayout(buttons);
    connect(m_openFile, &QPushButton::clicked, this, &dlgAisTool::onOpenFile);
    connect(m_start, &QPushButton::clicked, this, &dlgAisTool::onStart);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    common::PrepareForm(this, 818);
}

void dlgAisTool::onOpenFile() {
    QString path = m_path->text();
    if (AskAccountSetFile(path, m_caption)) {
        m_path->setText(path);
        m_start->setEnabled(true);
    }
}

void dlgAisTool::onStart() {
    const QString path = m_path->text().trimmed();
    if (common::IsBlank(path)) {
        common::ShowMessageBox(QStringLiteral("没有指定账套文件！"), 64, QStringLiteral("信息提示"));
        return;
    }
    // isFile() is false for a folder too, so a folder's path gets the same message as a missing
    // file.
    if (!QFileInfo(path).isFile()) {
        common::ShowMessageBox(QStringLiteral("指定的账套文件不存在！"), 64, QStringLiteral("信息提示"));
        return;
    }
    run(path);
    // Reached whatever run() returns; the two early returns above leave Start enabled for another
    // try.
    m_start->setEnabled(false);
}

}  // namespace qb::admin
