#pragma once
// "凭证粘贴": the date and group of the vouchers pasted into the journal.
// A date of a closed period (before the current one) is refused.  With
// tag() "OK" the caller reads date() and group().

#include "platform/qt_fwd.h"

#include <QDate>
#include <QDialog>

namespace qb {
class Db;
}

namespace qb::voucher {

class dlgVchPaste : public QDialog {
    Q_OBJECT
public:
    explicit dlgVchPaste(Db& db, QWidget* parent = nullptr);
    QString tag() const { return m_tag; }
    QDate date() const;
    QString group() const;
    // The period test of a date; with showMessage the closed-period message.
    bool checkDate(const QDate& date, bool showMessage);
    void onOk();

    QLabel* lblTitle = nullptr;
    QLineEdit* txtDate = nullptr;
    QComboBox* lstVchGroup = nullptr;
    QLabel* lblPeriod = nullptr;

private:
    Db& m_db;
    QString m_tag;
};

}  // namespace qb::voucher
