#include "common/qt_ui_service.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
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

// Only an Escape that arrives during a poll counts.  One pressed before a
// run (a dialog's cancel, a menu closed) went to its widget and must not
// cancel the next list, which the journal once showed empty after any Esc.
TEST(QtUiService, OnlyAnEscapeArrivingDuringAPollCounts) {
    QtUiService service;
    KeyCounter window;
    window.setFocusPolicy(Qt::StrongFocus);
    window.show();
    window.activateWindow();
    window.setFocus();

    EXPECT_FALSE(service.escapePressed());
    QTest::keyClick(&window, Qt::Key_A);
    EXPECT_FALSE(service.escapePressed());
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(window.escapes, 1);
    EXPECT_FALSE(service.escapePressed());

    // A key still waiting in the queue counts: the poll lets it arrive, notes
    // it and keeps it from the window, whose own Escape (closing a dialog)
    // must not act in the middle of the run.
    QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    EXPECT_TRUE(service.escapePressed());
    EXPECT_TRUE(service.escapePressed());  // until the run is over
    EXPECT_EQ(window.escapes, 1);
    service.resetEscape();
    EXPECT_FALSE(service.escapePressed());
}

// During a long run only the Escape check may take input: a click on a
// command or its shortcut waiting in the queue must not start it half-way.
TEST(QtUiService, APollStartsNoCommand) {
    QtUiService service;
    QWidget window;
    auto* button = new QPushButton("过账", &window);
    QAction action("结账");
    window.addAction(&action);
    action.setShortcut(QKeySequence("Ctrl+N"));
    window.show();
    int clicks = 0, triggers = 0, timers = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    QObject::connect(&action, &QAction::triggered, [&] { ++triggers; });

    const QPoint centre = button->rect().center();
    const QPointF global = button->mapToGlobal(QPointF(centre));
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, QPointF(centre), global,
                                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(centre), global,
                                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    QCoreApplication::postEvent(&action, new QShortcutEvent(action.shortcut(), 0, false));
    QTimer::singleShot(0, [&] { ++timers; });  // other events still run
    EXPECT_FALSE(service.escapePressed());
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(triggers, 0);
    EXPECT_EQ(timers, 1);

    // Outside a poll the same input acts as always.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

// A dialog that a timer opens during a poll runs its own loop and gets its
// keys: the poll holds back input only at its own level.
TEST(QtUiService, ADialogOpenedDuringAPollStillTakesItsKeys) {
    QtUiService service;
    int result = -1;
    bool forced = false;
    QTimer::singleShot(0, [&] {
        QDialog dialog;
        QTimer::singleShot(0, &dialog, [&] {
            QCoreApplication::postEvent(&dialog, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        });
        QTimer::singleShot(5000, &dialog, [&] {
            forced = true;
            dialog.done(7);
        });
        result = dialog.exec();
    });
    // The dialog's Escape was the dialog's: it cancels no run.
    EXPECT_FALSE(service.escapePressed());
    EXPECT_FALSE(forced);
    EXPECT_EQ(result, int(QDialog::Rejected));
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

// The icon follows the kind of the message the style names.
struct IconCase {
    const char* name;
    int style;
    QMessageBox::Icon icon;
};
class QtUiServiceIcons : public testing::TestWithParam<IconCase> {};

TEST_P(QtUiServiceIcons, TheBoxShowsTheIconOfItsKind) {
    QtUiService service;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        icon = box->icon();
        box->defaultButton() ? box->defaultButton()->click() : box->buttons().first()->click();
    });
    service.messageBox("x", GetParam().style, "信息提示");
    EXPECT_EQ(icon, GetParam().icon);
}

INSTANTIATE_TEST_SUITE_P(Kinds, QtUiServiceIcons,
                         testing::Values(IconCase{"error", MsgStyle::Critical, QMessageBox::Critical},
                                         IconCase{"question", MsgStyle::YesNo | MsgStyle::Question,
                                                  QMessageBox::Question},
                                         IconCase{"warning", MsgStyle::Exclamation, QMessageBox::Warning},
                                         IconCase{"information", MsgStyle::Information, QMessageBox::Information},
                                         IconCase{"plain", MsgStyle::OkOnly, QMessageBox::NoIcon}),
                         [](const auto& info) { return std::string(info.param.name); });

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
