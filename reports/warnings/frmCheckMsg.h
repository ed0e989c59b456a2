#pragma once
// frmCheckMsg (预警信息): the result of the limit check of the unposted
// vouchers, shown read-only; "确定", Enter or Esc closes it.

#include "platform/qt_fwd.h"

#include <QDialog>
#include <functional>

namespace qb::reports {

class frmCheckMsg : public QDialog {
    Q_OBJECT
public:
    explicit frmCheckMsg(QWidget* parent = nullptr);
    void setMessage(const QString& text);

    QPlainTextEdit* txtMsg = nullptr;
    QPushButton* Command1 = nullptr;
};

// Shows the window modally, or hands it to the observer a test installed.
void ShowCheckMsg(frmCheckMsg& window);
using CheckMsgObserver = std::function<void(frmCheckMsg&)>;
CheckMsgObserver SetCheckMsgObserver(CheckMsgObserver observer);

}  // namespace qb::reports
