/*
 * Builds the shared wizard dialog and its two ready-made pages. The buttons call the virtual
 * next() and previous(), and a derived wizard moves through the stack with showPage(). For a run
 * it calls runStarted(), reports through WizardRunPage::tell() from inside the run, and ends with
 * runFinished(). The next button then works again and still calls next(), so the wizard has to see
 * from page() that it is on the run page and call backToStart().
 */
#include "common/wizard_frame.h"

#include "common/messages.h"
#include "common/ui_service.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace qb::common {

namespace {

const QString kNext = QStringLiteral("前进 >");
const QString kWaiting = QStringLiteral("正在处理数据......请稍待");

}  // namespace

WizardFrame::WizardFrame(QWidget* parent) : QDialog(parent) {
    auto* outer = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_prev = new QPushButton(QStringLiteral("< 后退"), this);
    m_next = new QPushButton(kNext, this);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_prev->setObjectName(QStringLiteral("btnPrev"));
    m_next->setObjectName(QStringLiteral("btnNext"));
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    // Enter presses this button; the other two give up autoDefault so that focus on them does not
    // take the default over.
    m_next->setDefault(true);
    m_prev->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_prev);
    buttons->addWidget(m_next);
    buttons->addWidget(m_cancel);
    outer->addLayout(buttons);
    // The steps are the derived wizard's: called through the vtable once
    // the object is whole, never from this constructor.
    connect(m_next, &QPushButton::clicked, this, [this] { next(); });
    connect(m_prev, &QPushButton::clicked, this, [this] { previous(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The wizard opens on page 0, which has nothing before it.
    m_prev->setEnabled(false);
}

void WizardFrame::setCloseQuestion(const QString& question, const QString& title) {
    m_closeQuestion = question;
    m_closeTitle = title;
}

// The cancel button, Esc and the title bar's close button all arrive here. Any answer but OK keeps
// the wizard open. A box that cannot be shown answers its default button, here Cancel, so the
// wizard stays open then too.
void WizardFrame::reject() {
    if (!m_closeQuestion.isEmpty() &&
        ShowMessageBox(m_closeQuestion, MsgStyle::OkCancel | MsgStyle::DefaultButton2 | MsgStyle::Question,
                       m_closeTitle) != MsgResult::Ok)
        return;
    QDialog::reject();
}

QLabel* WizardFrame::wrappedLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

QPushButton* WizardFrame::lookButton(QWidget* parent, const QString& objectName) {
    auto* b = new QPushButton(QStringLiteral("..."), parent);
    if (!objectName.isEmpty())
        b->setObjectName(objectName);
    b->setAutoDefault(false);
    b->setFixedWidth(32);
    return b;
}

int WizardFrame::addPage(QWidget* page) { return m_pages->addWidget(page); }

// The page must be an index returned by addPage(): the stack ignores an unknown one, but m_page
// would still take it.
void WizardFrame::showPage(int page) {
    m_page = page;
    m_pages->setCurrentIndex(page);
    m_prev->setEnabled(page > 0);
}

void WizardFrame::previous() {
    if (m_page <= 0)
        return;
    showPage(m_page - 1);
    // A wizard may have changed the caption on the page just left.
    m_next->setText(kNext);
}

void WizardFrame::runStarted(int page, std::function<void()> run) {
    showPage(page);
    // Must follow showPage(), which enables the button for every page above 0.
    m_prev->setEnabled(false);
    m_next->setText(QStringLiteral("返回"));
    m_next->setEnabled(false);
    m_cancel->setText(QStringLiteral("退出"));
    // The short delay returns to the event loop, so the page is painted before the run occupies
    // the thread. With this as context, the run is dropped if the wizard is destroyed first.
    QTimer::singleShot(50, this, std::move(run));
}

void WizardFrame::runFinished() { m_next->setEnabled(true); }

void WizardFrame::backToStart() {
    showPage(0);
    m_next->setText(kNext);
    m_next->setEnabled(true);
    m_cancel->setText(QStringLiteral("取消"));
}

WizardRunPage::WizardRunPage(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_status = new QLabel(kWaiting, this);
    column->addWidget(m_list);
    column->addWidget(m_bar);
    column->addWidget(m_status);
    column->addWidget(new QLabel(QStringLiteral("单击<返回>按钮可以重新处理数据"), this));
}

void WizardRunPage::start() {
    m_status->setText(QStringLiteral("正在处理数据......请稍候"));
    m_list->clear();
    m_bar->setValue(0);
    // An earlier tell() with a negative value may have hidden the bar.
    m_bar->show();
}

void WizardRunPage::reset() {
    m_list->clear();
    m_status->setText(kWaiting);
}

// tell(40) shows the bar at 40 and adds no line; tell(-1, "x") hides the bar and adds "x".
void WizardRunPage::tell(int value, const QString& line) {
    m_bar->setVisible(value >= 0);
    if (value >= 0)
        m_bar->setValue(value);
    if (!line.isEmpty())
        m_list->addItem(line);
    // Repaints in the middle of a run. Clicks and keys stay queued until the run gives control
    // back, so no button can act inside this call.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

WizardChoicePage::WizardChoicePage(const QStringList& texts, const QString& first, const QString& second,
                                   QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    for (const QString& text : texts)
        column->addWidget(WizardFrame::wrappedLabel(text, this));
    auto* mode = new QGroupBox(QStringLiteral("数据处理"), this);
    auto* modeRow = new QHBoxLayout(mode);
    // Both buttons share the group box as parent, which makes them exclude each other.
    m_first = new QRadioButton(first, mode);
    m_second = new QRadioButton(second, mode);
    modeRow->addWidget(m_first);
    modeRow->addWidget(m_second);
    column->addWidget(mode);
    auto* fileRow = new QHBoxLayout;
    m_fileLabel = new QLabel(this);
    m_file = new QLineEdit(this);
    m_browse = WizardFrame::lookButton(this);
    m_fileLabel->setBuddy(m_file);
    fileRow->addWidget(m_fileLabel);
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(m_browse);
    column->addLayout(fileRow);
    column->addStretch();
    m_first->setChecked(true);
}

// A layout cannot be hidden itself, so its three widgets are switched one by one.
void WizardChoicePage::setFileRowVisible(bool visible) {
    m_fileLabel->setVisible(visible);
    m_file->setVisible(visible);
    m_browse->setVisible(visible);
}

}  // namespace qb::common
