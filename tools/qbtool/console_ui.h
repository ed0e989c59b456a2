#pragma once
// The user-interface service of the command-line tool: every box goes to
// stderr; questions are answered Yes (when the tool must go on unattended)
// or with the box's default button.

#include "common/silent_ui_service.h"

#include <QTextStream>

namespace qb::tools {

class ConsoleUi : public common::SilentUiService {
public:
    explicit ConsoleUi(bool answerYes) : m_answerYes(answerYes) {}

    int messageBox(const QString& prompt, int style, const QString& title) override {
        QTextStream(stderr) << title << ": " << prompt << Qt::endl;
        const int buttons = style & 7;
        if (m_answerYes && (buttons == common::MsgStyle::YesNo || buttons == common::MsgStyle::YesNoCancel))
            return common::MsgResult::Yes;
        return common::DefaultButtonResult(style);
    }

private:
    bool m_answerYes;
};

}  // namespace qb::tools
