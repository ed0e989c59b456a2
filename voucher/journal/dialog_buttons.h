#pragma once
// The button row of the journal's small dialogs: 确定 (the default, so
// Enter answers it) and 取消 at the right, below the dialog's contents.

class QBoxLayout;
class QPushButton;
class QString;
class QWidget;

namespace qb::voucher {

struct DialogButtons {
    QPushButton* ok;
    QPushButton* cancel;
};

DialogButtons AddOkCancelRow(QWidget* dialog, QBoxLayout* layout, const QString& okName, const QString& cancelName);

}  // namespace qb::voucher
