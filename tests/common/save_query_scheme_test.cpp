/*
 * Drives the save-scheme dialog from inside its modal loop. A test sets up the dialog, queues its
 * clicks and checks with WhenShown, then calls exec(), which blocks until one of those clicks
 * closes the dialog; the name and tag are read after that. Message boxes go to the scripted UI,
 * where they can be counted.
 */
#include "common/dlgSaveQueryScheme.h"

#include "tests/support/scripted_ui.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace qb::common {
namespace {

using qb::test::ScopedUi;
using qb::test::ScriptedUi;

// Must be called before exec(): the zero timer fires only once an event loop runs, and here that
// is the dialog's own. The action has to end by closing the dialog, or exec() does not return.
template <typename F>
void WhenShown(F act) {
    QTimer::singleShot(0, [act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<dlgSaveQueryScheme*>(w); d && d->isVisible()) {
                act(*d);
                return;
            }
        ADD_FAILURE() << "no dialog shown";
    });
}

class SaveQuerySchemeDialog : public testing::Test {
protected:
    ScriptedUi ui;
    ScopedUi installed{ui};
};

TEST_F(SaveQuerySchemeDialog, ProposesTheNameAndRefusesABlankOne) {
    dlgSaveQueryScheme dialog;
    dialog.setSchemeType(QStringLiteral("查询方案"));
    dialog.setSchemeName(QStringLiteral("月末凭证"));
    WhenShown([this](dlgSaveQueryScheme& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("保存方案"));
        EXPECT_EQ(d.lblName()->text(), QStringLiteral("查询方案另存为："));
        EXPECT_EQ(d.txtName()->text(), QStringLiteral("月末凭证"));
        EXPECT_EQ(d.txtName()->selectedText(), QStringLiteral("月末凭证"));
        // Three blanks count as no name, so one box appears and the dialog stays open. A name with
        // other characters keeps its leading blank.
        d.txtName()->setText(QStringLiteral("   "));
        d.btnOK()->click();
        ASSERT_EQ(ui.boxes().size(), 1u);
        EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("方案名称必须填写"));
        EXPECT_EQ(ui.lastBox().title, QStringLiteral("信息提示"));
        EXPECT_TRUE(d.isVisible());  // still asking
        d.txtName()->setText(QStringLiteral(" 新方案"));
        d.btnOK()->click();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.tag(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.schemeName(), QStringLiteral(" 新方案"));  // as typed
}

TEST_F(SaveQuerySchemeDialog, CancelGivesAnEmptyNameAndTag) {
    dlgSaveQueryScheme dialog;
    dialog.setSchemeType(QStringLiteral("查询方案"));
    dialog.setSchemeName(QStringLiteral("月末凭证"));
    WhenShown([](dlgSaveQueryScheme& d) { d.btnCancel()->click(); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(dialog.tag(), QString());
    EXPECT_EQ(dialog.schemeName(), QString());
    EXPECT_TRUE(ui.boxes().empty());
}

}  // namespace
}  // namespace qb::common
