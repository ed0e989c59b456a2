#pragma once
// The frame of the program's wizards: a stack of pages above the row
// "< 后退" "前进 >" "取消", Enter pressing 前进 (the default button), Esc and
// the title bar's close button going through reject() as 取消 does.  A
// wizard derives from it, adds its pages in order and answers next() (and,
// when going back is more than showing the page before, previous()).
//
// Most wizards end on a run page: the steps of the run in a list, a
// progress bar and a status line.  runStarted() switches to it (后退 off,
// 前进 reads "返回" and waits for the run, 取消 reads "退出") and calls
// the run once the page is painted; runFinished() lets 返回 go back to the
// first page through backToStart().
//
// The first page of the exchange wizards is a choice page: a few lines of
// text, a frame with the two directions and a file row ("...").

#include "platform/qt_fwd.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

namespace qb::common {

class WizardFrame : public QDialog {
    Q_OBJECT
public:
    explicit WizardFrame(QWidget* parent = nullptr);

    QPushButton* btnPrev() const { return m_prev; }
    QPushButton* btnNext() const { return m_next; }
    QPushButton* btnCancel() const { return m_cancel; }
    // The page shown, from 0 in the order the pages were added.
    int page() const { return m_page; }

    // The question 取消, Esc and the close button ask first (OK and Cancel,
    // Cancel the default); none: they close at once.
    void setCloseQuestion(const QString& question, const QString& title);
    void reject() override;

    // A label that wraps its text; a "..." button that is never the default.
    static QLabel* wrappedLabel(const QString& text, QWidget* parent);
    static QPushButton* lookButton(QWidget* parent, const QString& objectName = QString());

protected:
    // Adds a page; its index.
    int addPage(QWidget* page);
    // Shows the page; 后退 is enabled on every page but the first.
    void showPage(int page);
    QStackedWidget* pages() const { return m_pages; }

    // 前进: the wizard's step.
    virtual void next() = 0;
    // 后退: by default the page before, with 前进 reading "前进 >" again.
    virtual void previous();

    // Shows the run page `page` with 后退 off, 前进 reading "返回" and off,
    // 取消 reading "退出", and calls `run` once the page is shown.
    void runStarted(int page, std::function<void()> run);
    // The run is over: 返回 may be pressed.
    void runFinished();
    // 返回: the first page again, the buttons as they were at the start.
    void backToStart();

private:
    QStackedWidget* m_pages;
    QPushButton* m_prev;
    QPushButton* m_next;
    QPushButton* m_cancel;
    int m_page = 0;
    QString m_closeQuestion, m_closeTitle;
};

// The run page: the steps of a run, its progress (0..100) and its status
// line, with the note that 返回 starts again.
class WizardRunPage : public QWidget {
    Q_OBJECT
public:
    explicit WizardRunPage(QWidget* parent = nullptr);

    QListWidget* list() const { return m_list; }
    QProgressBar* bar() const { return m_bar; }
    QLabel* status() const { return m_status; }

    // Empties the list, sets the bar to 0 and says the run is going on.
    void start();
    // As the page is before a run: an empty list and the waiting line.
    void reset();
    // A progress value (a negative one hides the bar) and, when not empty, a
    // line for the list; the window is painted before the run goes on.
    void tell(int value, const QString& line = QString());

private:
    QListWidget* m_list;
    QProgressBar* m_bar;
    QLabel* m_status;
};

// The choice page: lines of text, the frame "数据处理" with two directions
// (the first chosen) and a row of a label, a file box and its "..." button.
class WizardChoicePage : public QWidget {
    Q_OBJECT
public:
    WizardChoicePage(const QStringList& texts, const QString& first, const QString& second, QWidget* parent = nullptr);

    QRadioButton* first() const { return m_first; }
    QRadioButton* second() const { return m_second; }
    QLabel* fileLabel() const { return m_fileLabel; }
    QLineEdit* file() const { return m_file; }
    QPushButton* browse() const { return m_browse; }
    // Shows or hides the file row.
    void setFileRowVisible(bool visible);

private:
    QRadioButton* m_first;
    QRadioButton* m_second;
    QLabel* m_fileLabel;
    QLineEdit* m_file;
    QPushButton* m_browse;
};

}  // namespace qb::common
