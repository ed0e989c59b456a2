#pragma once
// The edit window of currencies and voucher groups.  Its voucher-group page
// ("新增凭证字" / "凭证字修改") edits one row of a voucher-group list held by
// the window that opens it; its OK checks the row (CheckVoucherGroupEdit)
// and writes it into that list.

#include "voucher/voucher_group_edit.h"

#include <QDialog>
#include <array>
#include <functional>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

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

private:
    void onOk();
    void pickInto(int rule);

    QStackedWidget* m_pages = nullptr;
    QLineEdit* m_name = nullptr;
    std::array<QLineEdit*, kRangeRuleCount> m_ranges{};
    std::array<QPushButton*, kRangeRuleCount> m_pick{};
    std::array<QRadioButton*, 4> m_types{};
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    VoucherGroupList* m_list = nullptr;
    int m_index = -1;
};

// Shows the voucher-group page modally for row `index` (-1: new) of the
// list; true when the row was written into the list.
bool EditVoucherGroup(QWidget* parent, VoucherGroupList& list, int index);

// Replaces the modal show of EditVoucherGroup (tests): the answerer gets the
// prepared window and types and clicks.  Returns the previous answerer; an
// empty function restores the modal show.
using EditCyAnswerer = std::function<void(dlgEditCy&)>;
EditCyAnswerer SetEditCyAnswerer(EditCyAnswerer answerer);

}  // namespace qb::voucher
