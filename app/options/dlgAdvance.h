#pragma once
// The advanced options dialog "高级配置选项".

class QWidget;

namespace qb::app {

// Shows the advanced options dialog modally over the parent.
void ShowAdvancedOptions(QWidget* parent);

}  // namespace qb::app
