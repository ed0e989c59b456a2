#pragma once
// The two export dialogs for the group's enterprise product: the set's chart
// as industry accounts (dlgExpTqAcct) and the contact statement with one
// organisation of the group (dlgExpTqTrans).

#include "exchange/group/tq_exports.h"
#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb::exchange::group {

class dlgExpTqAcct : public QDialog {
    Q_OBJECT
public:
    explicit dlgExpTqAcct(Db& db, QWidget* parent = nullptr);
    QLineEdit* txtAcctID() const { return m_code; }
    QLineEdit* txtAcctName() const { return m_name; }
    QLineEdit* Txtxml() const { return m_xml; }
    QCheckBox* chkSend() const { return m_send; }
    void ok();

private:
    Db& m_db;
    QLineEdit* m_code;
    QLineEdit* m_name;
    QLineEdit* m_xml;
    QCheckBox* m_send;
};

class dlgExpTqTrans : public QDialog {
    Q_OBJECT
public:
    explicit dlgExpTqTrans(Db& db, QWidget* parent = nullptr);
    QComboBox* lstFW() const { return m_org; }
    QDateEdit* dateFrom() const { return m_from; }
    QDateEdit* dateTo() const { return m_to; }
    QLineEdit* txtSerialNum() const { return m_serial; }
    QLineEdit* TxtXml() const { return m_xml; }
    QCheckBox* chkSend() const { return m_send; }
    void ok();

private:
    Db& m_db;
    QList<FrameworkEntry> m_orgs;
    QComboBox* m_org;
    QDateEdit* m_from;
    QDateEdit* m_to;
    QLineEdit* m_serial;
    QLineEdit* m_xml;
    QCheckBox* m_send;
};

// The navigator's roads.
void OpenIndustryAccountExport();
void OpenContactStatementExport();

}  // namespace qb::exchange::group
