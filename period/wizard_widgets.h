#pragma once
// Pieces the closing and unposting dialogs share: a wrapped label and the
// row of their two buttons (完成 or 前进 > as the default, then 取消).

#include <QString>

class QBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace qb::period {

QLabel* WrappedLabel(const QString& text, QWidget* parent);

struct OkCancelButtons {
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};
// Adds the row to `layout`: btnOK (default) with `okText`, btnCancel "取消".
OkCancelButtons AddOkCancelRow(QBoxLayout* layout, QWidget* parent, const QString& okText);

}  // namespace qb::period
