#pragma once
// dlgAutoTransPeriod: the period chooser of an automatic transfer template.
// The caller gives the list text (setTag) and shows it modally; tag() is
// "OK" when accepted, and listTag() then holds the new list text; "" when
// cancelled.

#include "platform/qt_fwd.h"

#include <QDialog>
#include <QString>

namespace qb::period {

class dlgAutoTransPeriod : public QDialog {
    Q_OBJECT
public:
    dlgAutoTransPeriod(int periodsPerYear, QWidget* parent = nullptr);

    QString tag() const { return m_tag; }
    void setTag(const QString& text);
    QString listTag() const { return m_listTag; }

    QListWidget* lstPeriods() const { return m_list; }
    QPushButton* btnSelect() const { return m_select; }
    QPushButton* btnClear() const { return m_clear; }
    QPushButton* btnOK() const { return m_ok; }
    QPushButton* btnCancel() const { return m_cancel; }

    void accept() override;
    void reject() override;

private:
    int m_periods;
    QString m_tag;
    QString m_listTag;
    QListWidget* m_list = nullptr;
    QPushButton* m_select = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace qb::period
