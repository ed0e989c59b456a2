#pragma once
// frmAcctLimitMsg: the question that the account warnings ask when a saved
// voucher crosses a warning limit or budget.  It opens on the question line
// and its buttons; the warning text, often several lines, stands in the
// read-only box txtMsg that "详细资料" shows and hides.  "是" goes on with the
// save (tag "OK"), "否" (tag "Cancel"), Esc or the close box stops it.  Enter
// answers "是", the default button, as in the program's other yes/no
// questions.

#include "platform/qt_fwd.h"

#include <QDialog>
#include <QString>
#include <functional>

namespace qb::voucher {

class frmAcctLimitMsg : public QDialog {
    Q_OBJECT
public:
    explicit frmAcctLimitMsg(QWidget* parent = nullptr);

    void setMessage(const QString& text);
    // "OK" after "是", "Cancel" after "否", empty when closed otherwise.
    QString tag() const { return m_tag; }

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QPlainTextEdit* txtMsg = nullptr;
    QPushButton* cmdYes = nullptr;
    QPushButton* cmdNo = nullptr;
    QPushButton* cmdDetail = nullptr;

private:
    QString m_tag;
};

// Continue of the entry window: shows the warning modally and answers true
// when the user chose "是".
bool ContinueAfterAccountWarning(QWidget* parent, const QString& text);

// Replaces the modal show (tests): the answerer gets the prepared dialog and
// types and clicks.  Returns the previous answerer; an empty function
// restores the modal show.
using AcctLimitMsgAnswerer = std::function<void(frmAcctLimitMsg&)>;
AcctLimitMsgAnswerer SetAcctLimitMsgAnswerer(AcctLimitMsgAnswerer answerer);

}  // namespace qb::voucher
