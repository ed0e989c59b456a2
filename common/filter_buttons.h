#pragma once

#include "platform/qt_fwd.h"
// The buttons of a dialog's condition lists, written once: 全部清除
// (btnClearAll), and the row at the foot of a filter dialog with 全部清除 at
// the left and 确定 (btnOK, the dialog's default) and 取消 (btnCancel) at
// the right.  The caller wires what each button does.

namespace qb::common {

// What Enter does on a focused 全部清除 or 取消: press the dialog's default
// (确定), or press the focused button as a dialog's buttons do unless told.
enum class FocusedButtonEnter { PressesDefault, PressesFocused };

// 全部清除; with PressesDefault never the default, not even when focused.
QPushButton* MakeClearAllButton(QWidget* parent,
                                FocusedButtonEnter enter = FocusedButtonEnter::PressesDefault);

struct FilterButtonRow {
    QPushButton* clearAll = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};
// Adds 全部清除, a stretch, 确定 and 取消 (made in this order, so Tab visits
// them in it) as one row to `layout`.
FilterButtonRow AddFilterButtonRow(QDialog& dialog, QBoxLayout& layout,
                                   FocusedButtonEnter enter = FocusedButtonEnter::PressesDefault);

}  // namespace qb::common
