#include "common/qt_ui_service.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace qb::common {
namespace {

// A widget that counts the Escape presses that reach it.
class KeyCounter : public QWidget {
public:
    int escapes = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) ++escapes;
        QWidget::keyPressEvent(event);
    }
};

TEST(QtUiService, StatusAndProgressReachTheAttachedWidgets) {
    QtUiService service;
    service.setStatusText("启动中");  // before attach: remembered only
    service.showProgress(0, 10, 0);
    EXPECT_EQ(service.statusText(), "启动中");

    QLabel panel;
    QProgressBar bar;
    bar.show();
    service.attachStatusBar(&panel, &bar);
    EXPECT_EQ(panel.text(), "启动中");
    EXPECT_TRUE(bar.isHidden());

    service.showProgress(5, 20, 5);
    EXPECT_FALSE(bar.isHidden());
    EXPECT_EQ(bar.minimum(), 5);
    EXPECT_EQ(bar.maximum(), 20);
    EXPECT_EQ(bar.value(), 5);
    service.setProgressValue(12);
    EXPECT_EQ(bar.value(), 12);
    service.setStatusText("就绪");
    EXPECT_EQ(panel.text(), "就绪");
    service.hideProgress();
    EXPECT_TRUE(bar.isHidden());
}

TEST(QtUiService, OutlivedWidgetsAreNotTouched) {
    QtUiService service;
    {
        QLabel panel;
        QProgressBar bar;
        service.attachStatusBar(&panel, &bar);
    }
    service.setStatusText("x");
    service.showProgress(0, 1, 0);
    EXPECT_EQ(service.statusText(), "x");
}

TEST(QtUiService, WaitCursorIsTheOverrideCursor) {
    QtUiService service;
    service.setWaitCursor(true);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    service.setWaitCursor(true);  // no second layer
    service.setWaitCursor(false);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(QtUiService, EscapeIsNotedAndStillReachesTheFocusedWidget) {
    QtUiService service;
    KeyCounter window;
    window.setFocusPolicy(Qt::StrongFocus);
    window.show();
    window.activateWindow();
    window.setFocus();

    EXPECT_FALSE(service.escapePressed());
    QTest::keyClick(&window, Qt::Key_A);
    EXPECT_FALSE(service.escapePressed());

    // A key still waiting in the queue counts: the poll lets it run first.
    QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    EXPECT_TRUE(service.escapePressed());
    EXPECT_EQ(window.escapes, 1);

    service.resetEscape();
    EXPECT_FALSE(service.escapePressed());
}

TEST(QtUiService, BoxShowsStyleAndEnterPressesTheDefaultButton) {
    QtUiService service;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    int buttonCount = 0;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        icon = box->icon();
        title = box->windowTitle();
        buttonCount = int(box->buttons().size());
        box->defaultButton()->click();
    });
    const int result = service.messageBox("是否确认退出", MsgStyle::YesNo | MsgStyle::Question |
                                                            MsgStyle::DefaultButton2,
                                          "系统提示");
    EXPECT_EQ(result, MsgResult::No);
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(title, "系统提示");
    EXPECT_EQ(buttonCount, 2);
}

TEST(QtUiService, BoxAnswersTheButtonClicked) {
    QtUiService service;
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        box->button(QMessageBox::Ignore)->click();
    });
    EXPECT_EQ(service.messageBox("x", MsgStyle::AbortRetryIgnore | MsgStyle::Critical, "t"),
              MsgResult::Ignore);
}

}  // namespace
}  // namespace qb::common
