#pragma once
// The edit window of currencies and voucher groups.  Its voucher-group page
// ("新增凭证字" / "凭证字修改") edits one row of a voucher-group list held by
// the window that opens it; its OK checks the row (CheckVoucherGroupEdit)
// and writes it into that list.  Its currency page ("新增币别" / "修改币别")
// edits a currency of the set (code, name, rate, operator) through the
// base-data rules and logs "D005001" / "D005002"; the currency list reaches
// it through the hook RegisterCurrencyEditor installs.

#include "platform/qt_fwd.h"
#include "voucher/voucher_group_edit.h"

#include <QDialog>
#include <array>
#include <functional>

namespace qb {
class Db;
}

namespace qb::voucher {

class dlgEditCy : public QDialog {
    Q_OBJECT
public:
    explicit dlgEditCy(QWidget* parent = nullptr);

    // Switches to the voucher-group page for row `index` of the list (-1: a
    // new row) and fills it from that row.  The list must outlive the page.
    void openVoucherGroupPage(VoucherGroupList& list, int index);

    QLineEdit* txtVchGroup() const { return m_name; }
    // The range box and its picker button of a RangeRule.
    QLineEdit* txtRange(int rule) const { return m_ranges[size_t(rule)]; }
    QPushButton* btnPickRange(int rule) const { return m_pick[size_t(rule)]; }
    QRadioButton* optGroupType(int type) const { return m_types[size_t(type)]; }
    QPushButton* btnVchGroupOK() const { return m_ok; }
    QPushButton* btnVchGroupCancel() const { return m_cancel; }

    // Switches to the currency page for the currency `code` of the set (""
    // for a new one); false when that currency is gone.
    bool openCurrencyPage(Db& db, const QString& code);
    // The code the currency page stored ("" before).
    QString savedCurrency() const { return m_savedCy; }
    QLineEdit* txtCyID() const { return m_cyId; }
    QLineEdit* txtCyName() const { return m_cyName; }
    QLineEdit* txtRate() const { return m_rate; }
    QRadioButton* optMultiply() const { return m_multiply; }
    QRadioButton* optDivide() const { return m_divide; }
    QPushButton* btnCyOK() const { return m_cyOk; }
    QPushButton* btnCyCancel() const { return m_cyCancel; }
    // 确定 of the currency page: true when the currency was stored.
    bool onCurrencyOk();

private:
    void onOk();
    void pickInto(int rule);
    QWidget* buildCurrencyPage();

    QStackedWidget* m_pages = nullptr;
    QLineEdit* m_name = nullptr;
    std::array<QLineEdit*, kRangeRuleCount> m_ranges{};
    std::array<QPushButton*, kRangeRuleCount> m_pick{};
    std::array<QRadioButton*, 4> m_types{};
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    VoucherGroupList* m_list = nullptr;
    int m_index = -1;

    Db* m_db = nullptr;
    QString m_cyCode;  // the currency edited ("" new)
    QString m_savedCy;
    QLineEdit* m_cyId = nullptr;
    QLineEdit* m_cyName = nullptr;
    QLineEdit* m_rate = nullptr;
    QRadioButton* m_multiply = nullptr;
    QRadioButton* m_divide = nullptr;
    QPushButton* m_cyOk = nullptr;
    QPushButton* m_cyCancel = nullptr;
};

// Shows the voucher-group page modally for row `index` (-1: new) of the
// list; true when the row was written into the list.
bool EditVoucherGroup(QWidget* parent, VoucherGroupList& list, int index);

// Replaces the modal show of EditVoucherGroup (tests): the answerer gets the
// prepared window and types and clicks.  Returns the previous answerer; an
// empty function restores the modal show.
using EditCyAnswerer = std::function<void(dlgEditCy&)>;
EditCyAnswerer SetEditCyAnswerer(EditCyAnswerer answerer);

// Shows the currency page modally for the currency `code` ("" new); the
// stored code or "".  The answerer replaces the modal show as above.
QString EditCurrency(QWidget* parent, Db& db, const QString& code);
// Installs EditCurrency as the currency list's editor.
void RegisterCurrencyEditor();

}  // namespace qb::voucher
