#pragma once
// dlgTTDueFilter (核销往来业务): the account, item class, item and currency
// whose open items the write-off lists.  OK checks them in order and hides
// with the tag "OK"; Cancel hides.  The command reads it and unloads it.

#include "platform/qt_fwd.h"

#include <QDialog>
#include <cstdint>

namespace qb::contacts {

class dlgTTDueFilter : public QDialog {
    Q_OBJECT
public:
    explicit dlgTTDueFilter(QWidget* parent = nullptr);

    QString tag() const { return m_tag; }
    QString account() const;
    std::int32_t classId() const;  // 0 when no class entry is chosen
    QString item() const;
    QString currency() const;

    QLineEdit *txtAcctID = nullptr, *txtObjID = nullptr;
    QPushButton *btnLookAcct = nullptr, *btnLookObjID = nullptr, *btnOK = nullptr, *btnCancel = nullptr;
    QComboBox *lstCls = nullptr, *lstCy = nullptr;
    QLabel *lblCls = nullptr, *lblObjID = nullptr;

    void ok();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void accountChanged();
    void lookUpItem();
    void setItemControlsEnabled(bool on);

    QString m_tag;
    bool m_filling = false;
};

}  // namespace qb::contacts
