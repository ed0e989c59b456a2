#pragma once
// The find and filter dialogs of the opening-data window.  Both stay loaded
// with the window and are hidden between uses, so the find dialog's history
// lists last as long as the window.
//
// 科目查找: an account code and, for an account with an item class, an item
// code of that class.  Each box has a picker (its button, or F7 in the box).
// The class id of the account goes into the tag of the class label (0 when
// it has none).  OK keeps the last sixteen searches of each box.
//
// 科目过滤: a range of account codes; either end may be blank and their
// order is not tested.  Each box has an account picker (button or F7).

#include "platform/qt_fwd.h"

#include <QDialog>
#include <cstdint>

namespace qb {
class Db;
}

namespace qb::opening {

class dlgFindInitAcct : public QDialog {
    Q_OBJECT
public:
    explicit dlgFindInitAcct(Db& db, QWidget* parent = nullptr);
    QString account() const;
    // The item code typed ("" when blank).
    QString item() const;
    // The class of the account found at OK (the class label's tag); 0 when
    // the account has none.
    std::int32_t classId() const;
    QComboBox* lstAcctID() const { return m_acct; }
    QComboBox* lstObjID() const { return m_obj; }
    QLabel* lblClsName() const { return m_clsName; }
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The account typed or picked: its class, and the item line enabled
    // exactly when it has one.
    void accountChanged();
    // The class and item labels, the item box and its picker.
    void setItemLine(bool enabled);
    void lookUpAccount();
    void lookUpItem();

    Db& m_db;
    QComboBox* m_acct;
    QComboBox* m_obj;
    QLabel* m_cls;
    QLabel* m_clsName;
    QLabel* m_objLabel;
    QPushButton* m_lookAcct;
    QPushButton* m_lookObj;
    std::int32_t m_classId = 0;
};

class dlgFilterInitAcct : public QDialog {
    Q_OBJECT
public:
    explicit dlgFilterInitAcct(Db& db, QWidget* parent = nullptr);
    QString startAcct() const;
    QString endAcct() const;
    QLineEdit* txtStartAcct() const { return m_start; }
    QLineEdit* txtEndAcct() const { return m_end; }
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void lookUp(QLineEdit* box);

    Db& m_db;
    QLineEdit* m_start;
    QLineEdit* m_end;
};

}  // namespace qb::opening
