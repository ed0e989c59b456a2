#pragma once
// frmAcctLimitMsg: the question that the account warnings ask when a saved
// voucher crosses a warning limit or budget.  The warning text, often
// several lines, stands in the read-only box txtMsg; "是" goes on with the
// save (tag "OK"), "否" or Esc stops it.  Enter answers "是", the default
// button, as in the program's other yes/no questions.

#include <QDialog>
#include <QString>
#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace qb::voucher {

class frmAcctLimitMsg : public QDialog {
    Q_OBJECT
public:
    explicit frmAcctLimitMsg(QWidget* parent = nullptr);

    void setMessage(const QString& text);
    // "OK" after "是", empty otherwise.
    QString tag() const { return m_tag; }

    QPlainTextEdit* txtMsg = nullptr;
    QPushButton* cmdYes = nullptr;
    QPushButton* cmdNo = nullptr;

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
