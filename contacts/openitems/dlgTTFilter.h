#pragma once
// dlgTTFilter (往来对账单): the conditions of the contact statement.  OK
// checks the account and hides with the tag "OK"; Cancel hides.  The
// statement window reads the dialog at every build, so it stays loaded
// while the window is open.
//
// A closing date in an earlier fiscal year opens the same company's set of
// that year as the open set (refused while a document window is open: it
// works on the set that would close under it); unloading the dialog opens
// again the year that was open before.

#include "contacts/openitems/statement_builder.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <functional>

namespace qb::contacts {

class dlgTTFilter : public QDialog {
    Q_OBJECT
public:
    explicit dlgTTFilter(QWidget* parent = nullptr);
    ~dlgTTFilter() override;

    QString tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }

    // The conditions as the builder takes them.
    StatementFilter filter() const;

    // The year rule, run when the date leaves its box.
    void dateLeft();
    // Whether a document window is open (the year switch is refused then);
    // the launcher installs the frame's answer.
    std::function<bool()> documentWindowsOpen;

    QDateEdit* txtDate = nullptr;
    QLineEdit* txtAcctID = nullptr;
    QPushButton* btnLookAcct = nullptr;
    QComboBox *lstCls = nullptr, *lstCy = nullptr;
    QLineEdit* txtObjID[2] = {nullptr, nullptr};
    QPushButton* btnLookObjID[2] = {nullptr, nullptr};
    QLabel *lblObjID = nullptr, *lblObjTo = nullptr;
    QRadioButton* optSort[2] = {nullptr, nullptr};
    QCheckBox *chkPrintSubTotal = nullptr, *optPosted = nullptr, *optDue = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillLists();
    void accountChanged();
    void classChosen();
    void sortChosen();
    void lookUpItem(int index);
    void ok();

    QString m_tag;
    bool m_firstPaint = true;
    // The year open before the first switch to an earlier one (0: none).
    int m_originalYear = 0;
};

}  // namespace qb::contacts
