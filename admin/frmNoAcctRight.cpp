/*
 * Shows a modal notice that lists account codes and names in two aligned columns.
 * ShowAccountsWithoutRight builds the window on the stack, adds one line per account and runs it
 * until the user closes it. With no accounts the window is built but not shown. The result tells
 * the caller whether the notice appeared, not how it was closed.
 */
#include "admin/frmNoAcctRight.h"

#include "common/form_helpers.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::admin {

frmNoAcctRight::frmNoAcctRight(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmNoAcctRight"));
    setWindowTitle(QStringLiteral("无权限科目"));
    auto* note = new QLabel(QStringLiteral("因你不具有下列科目的权限，系统无法打开此多栏账。"), this);
    // The lines align code and name in columns: a fixed-pitch font keeps
    // the headings over them.
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // "科目代码" is eight columns wide: nine blanks bring the name heading
    // to column 17, where the names begin.
    auto* headings = new QLabel(QStringLiteral("科目代码") + QString(9, QLatin1Char(' ')) + QStringLiteral("科目名称"), this);
    headings->setFont(fixed);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstbxAcct"));
    m_list->setFont(fixed);
    m_exit = new QPushButton(QStringLiteral("返回"), this);
    m_exit->setObjectName(QStringLiteral("cmdExit"));
    m_exit->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_exit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(headings);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::accept);
    common::PrepareForm(this, 818);
    resize(420, 320);
}

void frmNoAcctRight::addAccount(const QString& code, const QString& name) {
    // leftJustified pads but does not cut: "1001" gets 13 blanks, so its name starts 17 characters
    // in, under the heading. A code longer than 17 characters stays whole and pushes its name to
    // the right.
    m_list->addItem(code.leftJustified(17, QLatin1Char(' ')) + name);
}

int frmNoAcctRight::accountCount() const {
    return m_list->count();
}

void frmNoAcctRight::keyPressEvent(QKeyEvent* event) {
    // A key taken as the help key ends here. The others must reach QDialog, which closes the
    // window on Esc and presses the default button on Enter.
    if (common::HelpOnF1(event->key(), objectName(), QString()))
        return;
    QDialog::keyPressEvent(event);
}

bool ShowAccountsWithoutRight(const std::vector<AccountLine>& accounts, QWidget* parent) {
    frmNoAcctRight window(parent);
    for (const AccountLine& a : accounts)
        window.addAccount(a.code, a.name);
    if (window.accountCount() == 0)
        return false;
    window.exec();
    return true;
}

}  // namespace qb::admin
