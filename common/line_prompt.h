#pragma once

#include "platform/qt_fwd.h"
// The face of the one-line prompts (the input box, saving a query scheme):
// the label over the box, and 确定 (the default button) and 取消 at the
// right below them.

namespace qb::common {

struct LinePromptButtons {
    QPushButton* ok = nullptr;      // "btnOK"
    QPushButton* cancel = nullptr;  // "btnCancel"
};

// Lays the label and the box out in the dialog and makes the two buttons;
// their clicks are the caller's to connect.
LinePromptButtons LayOutLinePrompt(QDialog* dialog, QLabel* label, QLineEdit* box);

}  // namespace qb::common
