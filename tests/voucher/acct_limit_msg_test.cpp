/*
 * Drives the account-limit warning the way a save meets it, through ContinueAfterAccountWarning,
 * and also as a bare dialog. The call blocks until the dialog is answered, so the answer is
 * arranged beforehand: by a queued key press, or by an answerer that receives the dialog in its
 * place. An installed answerer outlasts the call and has to be cleared again. The last two tests
 * build the dialog themselves to check folding and focus.
 */
#include "voucher/frmAcctLimitMsg.h"

#include "common/product.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace qb::voucher {
namespace {

const QString kWarning = QString::fromUtf8("科目 1001 库存现金 余额超出预警上限。\n是否继续保存？");

// The dialog runs modally as in the program; a timer presses the key once it
// is up.
bool AnswerWithKey(Qt::Key key, QString* shown = nullptr) {
    // Queued before the blocking call below; the zero timer fires only once the dialog's own event
    // loop runs.
    QTimer::singleShot(0, [key, shown] {
        auto* dlg = qobject_cast<frmAcctLimitMsg*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        if (shown) *shown = dlg->txtMsg->toPlainText();
        EXPECT_TRUE(dlg->txtMsg->isReadOnly());
        // The key goes to the focused widget, as real typing would, or to the dialog when nothing
        // holds the focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dlg, key);
    });
    return ContinueAfterAccountWarning(nullptr, kWarning);
}

TEST(AcctLimitMsg, EnterGoesOnEscStops) {
    QString shown;
    EXPECT_TRUE(AnswerWithKey(Qt::Key_Return, &shown));
    EXPECT_EQ(shown, kWarning);
    EXPECT_FALSE(AnswerWithKey(Qt::Key_Escape));
}

TEST(AcctLimitMsg, ButtonsSetTheTag) {
    struct Case { const char* button; bool goesOn; const char* tag; };
    for (const Case& c : {Case{"Command1", true, "OK"}, Case{"Command2", false, "Cancel"}}) {
        // A start value neither button sets, so an answerer that never ran fails the tag check.
        QString tag = QStringLiteral("unset");
        SetAcctLimitMsgAnswerer([&](frmAcctLimitMsg& dlg) {
            EXPECT_EQ(dlg.txtMsg->toPlainText(), kWarning);
            EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8(QB_PRODUCT_NAME "软件"));
            QTest::mouseClick(dlg.findChild<QPushButton*>(QString::fromLatin1(c.button)), Qt::LeftButton);
            tag = dlg.tag();
        });
        EXPECT_EQ(ContinueAfterAccountWarning(nullptr, kWarning), c.goesOn) << c.button;
        EXPECT_EQ(tag, QString::fromLatin1(c.tag)) << c.button;
        // The answerer refers to this iteration's `tag`, so it must be gone before that variable
        // is.
        SetAcctLimitMsgAnswerer({});
    }
    // Closed without an answer: the save stops.
    SetAcctLimitMsgAnswerer([](frmAcctLimitMsg& dlg) { dlg.reject(); });
    EXPECT_FALSE(ContinueAfterAccountWarning(nullptr, kWarning));
    SetAcctLimitMsgAnswerer({});
}

// The window opens on the question and its buttons; "详细资料" shows the
// lines and, pressed again, hides them.
TEST(AcctLimitMsg, DetailsShowAndHideTheLines) {
    frmAcctLimitMsg dlg;
    dlg.setMessage(kWarning);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(dlg.Label1->text(), QString::fromUtf8("凭证中有些科目、核算项目或预算的金额超过预警范围！是否继续？"));
    EXPECT_TRUE(dlg.Label1->isVisible());
    EXPECT_FALSE(dlg.txtMsg->isVisible());
    const int folded = dlg.height();
    auto* details = dlg.findChild<QPushButton*>(QStringLiteral("Command3"));
    ASSERT_TRUE(details);
    EXPECT_EQ(details->text(), QString::fromUtf8("详细资料"));
    QTest::mouseClick(details, Qt::LeftButton);
    // Lets the pending layout and resize happen before the height is read.
    QApplication::processEvents();
    EXPECT_TRUE(dlg.txtMsg->isVisible());
    EXPECT_GT(dlg.height(), folded);
    QTest::mouseClick(details, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(dlg.txtMsg->isVisible());
    EXPECT_EQ(dlg.height(), folded);
}

TEST(AcctLimitMsg, TabMovesBetweenTextAndButtons) {
    frmAcctLimitMsg dlg;
    dlg.setMessage(kWarning);
    dlg.show();
    // Tab moves the focus only within an active window.
    QApplication::setActiveWindow(&dlg);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    // The text starts hidden and cannot take the focus until it is unfolded.
    dlg.cmdDetail->click();
    dlg.txtMsg->setFocus();
    QTest::keyClick(dlg.txtMsg, Qt::Key_Tab);
    EXPECT_EQ(dlg.txtMsg->toPlainText(), kWarning);  // nothing typed
    EXPECT_NE(QApplication::focusWidget(), dlg.txtMsg);
}

}  // namespace
}  // namespace qb::voucher
