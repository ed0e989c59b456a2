#pragma once
// The two dialogs of the import of vouchers from another set: the range
// (dlgImportVch) and the duplicate-number question (dlgImportVchChoice).

#include "exchange/set_voucher_import.h"
#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb {
class Db;
}

namespace qb::exchange {

class dlgImportVch : public QDialog {
    Q_OBJECT
public:
    dlgImportVch(Db& target, const QStringList& groups, const SetVoucherRange& defaults, QWidget* parent = nullptr);
    void fill(SetVoucherRange& range) const;

    QDateEdit* txtStartDate() const { return m_start; }
    QDateEdit* txtEndDate() const { return m_end; }
    QComboBox* lstVchGroup() const { return m_group; }
    QLineEdit* txtStartNum() const { return m_first; }
    QLineEdit* txtEndNum() const { return m_last; }
    QCheckBox* chkReorderVchNum() const { return m_reorder; }

    static bool Ask(Db& target, const QStringList& groups, SetVoucherRange& range);

private:
    void groupChanged();
    void confirm();
    bool refusedDate(QDateEdit* box);

    Db& m_db;
    QRadioButton* m_all;
    QRadioButton* m_posted;
    QRadioButton* m_unposted;
    QDateEdit* m_start;
    QDateEdit* m_end;
    QComboBox* m_group;
    QLabel* m_startLabel;
    QLabel* m_endLabel;
    QLineEdit* m_first;
    QLineEdit* m_last;
    QCheckBox* m_system;
    QCheckBox* m_reorder;
};

// Five answers: 引入 "Yes", 不引入 "No", 全部引入 "YesToAll", 全部不引入
// "NoToAll", 退出(&X) "Exit"; Esc or the close box answers "".
class dlgImportVchChoice : public QDialog {
    Q_OBJECT
public:
    explicit dlgImportVchChoice(const QString& question, QWidget* parent = nullptr);
    QString tag() const { return m_tag; }
    static QString Ask(const QString& question);

private:
    QString m_tag;
};

}  // namespace qb::exchange
