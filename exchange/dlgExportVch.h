#pragma once
// The range dialog of the standard voucher file (caption 引出凭证 or
// 引入凭证): which vouchers go out or come in, by posting state, date,
// group and number; on import also renumbering and system-made vouchers.

#include "exchange/std_voucher_file.h"
#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb {
class Db;
}

namespace qb::exchange {

class dlgExportVch : public QDialog {
    Q_OBJECT
public:
    dlgExportVch(Db& db, const QString& title, QWidget* parent = nullptr);

    // The dialog's values into the choice (after 确定).
    void fill(VoucherFileChoice& choice) const;

    QDateEdit* startDate() const { return m_start; }
    QDateEdit* endDate() const { return m_end; }
    QComboBox* groups() const { return m_group; }
    QLineEdit* firstNumber() const { return m_first; }
    QLineEdit* lastNumber() const { return m_last; }
    QCheckBox* renumberBox() const { return m_renumber; }
    QCheckBox* systemMadeBox() const { return m_systemMade; }

    // Shows the dialog modally over the active window; true for 确定.
    static bool Ask(Db& db, const QString& title, VoucherFileChoice& choice);

private:
    void groupChanged();
    void confirm();
    bool importing() const;

    Db& m_db;
    bool m_importing;
    QRadioButton* m_all;
    QRadioButton* m_unposted;
    QRadioButton* m_posted;
    QDateEdit* m_start;
    QDateEdit* m_end;
    QComboBox* m_group;
    QLabel* m_numberLabel;
    QLabel* m_toLabel;
    QLineEdit* m_first;
    QLineEdit* m_last;
    QCheckBox* m_deleted;
    QCheckBox* m_renumber;
    QCheckBox* m_systemMade;
};

}  // namespace qb::exchange
