#pragma once
// A button of the payroll dialogs that is never the default on its own:
// Enter in the dialog presses the dialog's default button.

#include <QPushButton>
#include <QString>

namespace qb::payroll {

inline QPushButton* MakePayButton(const char* name, const char* caption, QWidget* parent) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

}  // namespace qb::payroll
