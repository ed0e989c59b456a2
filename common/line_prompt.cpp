/*
 * Gives the caller's dialog its layout and two new buttons, handed back unconnected; the dialog
 * owns both buttons, and its layout takes over the label, the box and the button row.
 */
#include "common/line_prompt.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::common {

LinePromptButtons LayOutLinePrompt(QDialog* dialog, QLabel* label, QLineEdit* box) {
    LinePromptButtons made;
    made.ok = new QPushButton(QStringLiteral("确定"), dialog);
    made.ok->setObjectName(QStringLiteral("btnOK"));
    made.ok->setDefault(true);
    made.cancel = new QPushButton(QStringLiteral("取消"), dialog);
    made.cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(made.ok);
    buttons->addWidget(made.cancel);
    // Installs itself as the dialog's layout, so the dialog must not have one yet.
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(label);
    layout->addWidget(box);
    layout->addLayout(buttons);
    return made;
}

}  // namespace qb::common
