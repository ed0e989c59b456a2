#include "voucher/frmAcctLimitMsg.h"

#include <QApplication>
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
    QTimer::singleShot(0, [key, shown] {
        auto* dlg = qobject_cast<frmAcctLimitMsg*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        if (shown) *shown = dlg->txtMsg->toPlainText();
        EXPECT_TRUE(dlg->txtMsg->isReadOnly());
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
    for (const Case& c : {Case{"cmdYes", true, "OK"}, Case{"cmdNo", false, ""}}) {
        QString tag = QStringLiteral("unset");
        SetAcctLimitMsgAnswerer([&](frmAcctLimitMsg& dlg) {
            EXPECT_EQ(dlg.txtMsg->toPlainText(), kWarning);
            EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("信息提示"));
            QTest::mouseClick(dlg.findChild<QPushButton*>(QString::fromLatin1(c.button)), Qt::LeftButton);
            tag = dlg.tag();
        });
        EXPECT_EQ(ContinueAfterAccountWarning(nullptr, kWarning), c.goesOn) << c.button;
        EXPECT_EQ(tag, QString::fromLatin1(c.tag)) << c.button;
        SetAcctLimitMsgAnswerer({});
    }
    // Closed without an answer: the save stops.
    SetAcctLimitMsgAnswerer([](frmAcctLimitMsg& dlg) { dlg.reject(); });
    EXPECT_FALSE(ContinueAfterAccountWarning(nullptr, kWarning));
    SetAcctLimitMsgAnswerer({});
}

TEST(AcctLimitMsg, TabMovesBetweenTextAndButtons) {
    frmAcctLimitMsg dlg;
    dlg.setMessage(kWarning);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    dlg.txtMsg->setFocus();
    QTest::keyClick(dlg.txtMsg, Qt::Key_Tab);
    EXPECT_EQ(dlg.txtMsg->toPlainText(), kWarning);  // nothing typed
    EXPECT_NE(QApplication::focusWidget(), dlg.txtMsg);
}

}  // namespace
}  // namespace qb::voucher
