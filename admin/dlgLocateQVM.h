#pragma once
// dlgLocateQVM: where the register of account sets lives; its effect is the
// location row of the manager database.

#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb::admin {

class dlgLocateQVM : public QDialog {
    Q_OBJECT
public:
    explicit dlgLocateQVM(QWidget* parent = nullptr);

    QLineEdit* txtLocation() const { return m_location; }
    QPushButton* btnLocate() const { return m_locate; }
    QPushButton* cmdOK() const { return m_ok; }
    QPushButton* cmdCancel() const { return m_cancel; }

private:
    void onLocate();
    void onOk();

    QLineEdit* m_location = nullptr;
    QPushButton* m_locate = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_changed = false;
};

}  // namespace qb::admin
