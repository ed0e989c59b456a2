/*
 * Builds the buttons of filter dialogs through one helper, so names, captions and Enter behaviour
 * stay uniform. The buttons come back with no click handlers connected.
 */
#include "common/filter_buttons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace qb::common {

namespace {

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, FocusedButtonEnter enter) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    // Push buttons in a dialog are auto-default and take over Enter once focused; switching that
    // off leaves Enter with 确定. MakeButton is passed PressesFocused for 确定 itself, so that button
    // keeps the toolkit's setting.
    if (enter == FocusedButtonEnter::PressesDefault)
        b->setAutoDefault(false);
    return b;
}

}  // namespace

QPushButton* MakeClearAllButton(QWidget* parent, FocusedButtonEnter enter) {
    return MakeButton(parent, "btnClearAll", "全部清除", enter);
}

FilterButtonRow AddFilterButtonRow(QDialog& dialog, QBoxLayout& layout, FocusedButtonEnter enter) {
    FilterButtonRow made;
    made.clearAll = MakeClearAllButton(&dialog, enter);
    made.ok = MakeButton(&dialog, "btnOK", "确定", FocusedButtonEnter::PressesFocused);
    made.ok->setDefault(true);
    made.cancel = MakeButton(&dialog, "btnCancel", "取消", enter);
    auto* row = new QHBoxLayout;
    row->addWidget(made.clearAll);
    row->addStretch();
    row->addWidget(made.ok);
    row->addWidget(made.cancel);
    layout.addLayout(row);
    return made;
}

}  // namespace qb::common
